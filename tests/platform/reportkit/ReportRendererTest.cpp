/*
 * Checks what ReportRenderer produces from a recording: PDF text and paper size, page ranges with
 * copies, rendered images, and where drawn text ends. It also checks that PrinterFile tells a
 * whole PDF from a damaged one. PDFs are read back through the poppler command-line tools, run by
 * runTool. pdfWords and recordedWords reduce pages to sorted word lists so text can be compared
 * without caring about layout order. inkRight finds how far ink reaches, for checks on text
 * position and margins. The last test runs the sample report through canvas, report file, images
 * and both PDF routes and expects identical pages.
 */
#include "SampleReport.h"

#include "platform/reportkit/PrinterFile.h"
#include "platform/reportkit/ReportCanvas.h"
#include "platform/reportkit/ReportError.h"
#include "platform/reportkit/ReportFile.h"
#include "platform/reportkit/ReportFonts.h"
#include "platform/reportkit/ReportRenderer.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>

using namespace reportkit;

namespace {

// Waits up to 60 seconds. A timeout or nonzero exit is recorded as a test failure, but whatever
// standard output there is is still returned.
QByteArray runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// The words of each page of a PDF, as pdftotext reads them, sorted.
std::vector<QStringList> pdfWords(const QString &pdf)
{
    QString text = QString::fromUtf8(
        runTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}));
    // pdftotext ends each page with a form feed, so splitting leaves an empty piece after the last
    // page, which is dropped.
    QStringList pages = text.split(QLatin1Char('\f'));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    std::vector<QStringList> out;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString &page : pages) {
        QStringList words = page.split(blanks, Qt::SkipEmptyParts);
        // Sorting makes the comparison independent of the order in which -layout puts words that
        // share a line.
        words.sort();
        out.push_back(words);
    }
    return out;
}

QStringList recordedWords(const ReportRecording &rec, int page)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    // page counts from 0 here, unlike the 1-based page numbers given to print.
    QStringList words = rec.pageText(page).split(blanks, Qt::SkipEmptyParts);
    words.sort();
    return words;
}

// Right end of the ink in a rendered image (rightmost non-white column).
int inkRight(const QImage &image)
{
    // Scans columns from the right and returns the first holding a pixel darker than grey 160, or
    // -1 for an image with no ink.
    for (int x = image.width() - 1; x >= 0; --x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 160)
                return x;
    return -1;
}

} // namespace

TEST(ReportRenderer, PdfTextIsTheRecordedText)
{
    qmktest::TempFolder folder;
    ReportRecording rec = SampleReport::record(130);
    const QString pdf = folder.file("001RP.PDF");
    ReportRenderer::savePdf(rec, pdf);
    std::vector<QStringList> pages = pdfWords(pdf);
    ASSERT_EQ(int(pages.size()), rec.pageCount());
    for (int p = 0; p < rec.pageCount(); ++p)
        EXPECT_EQ(pages[size_t(p)], recordedWords(rec, p)) << "page " << p + 1;
    // The PDF page has the report's paper size (letter = 612 x 792 points).
    QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {pdf}));
    // 612 × 792 points is 8.5 × 11 inches at 72 points per inch.
    EXPECT_TRUE(info.contains(QStringLiteral("612 x 792 pts"))) << info.toStdString();
}

TEST(ReportRenderer, PrintsAPageRangeWithCopies)
{
    qmktest::TempFolder folder;
    ReportRecording rec = SampleReport::record(130);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file("printed.pdf"));
    // Prints pages 2 to 3 twice. The output has the range whole each time, 2, 3, 2, 3, not each
    // page repeated, hence the recorded indices 1, 2, 1, 2.
    ReportRenderer::print(rec, printer, 2, 3, 2);
    std::vector<QStringList> pages = pdfWords(folder.file("printed.pdf"));
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_EQ(pages[0], recordedWords(rec, 1));
    EXPECT_EQ(pages[1], recordedWords(rec, 2));
    EXPECT_EQ(pages[2], recordedWords(rec, 1));
    EXPECT_EQ(pages[3], recordedWords(rec, 2));
}

// A print to a file is put in place only when the printer wrote it whole: a printed PDF is whole;
// one cut anywhere, or missing a block of its middle (a write that failed while later ones went
// on), is not. The printer keeps the file name it was given, and no work file stays beside it.
TEST(PrinterFile, TellsAWholePdfFromACutOne)
{
    qmktest::TempFolder folder;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file("whole.pdf"));
    ReportRenderer::print(SampleReport::record(130), printer, 1, 3);
    // Printing must leave the printer's output name as given, and no other file, hidden ones
    // included, may remain in the folder.
    EXPECT_EQ(printer.outputFileName(), folder.file("whole.pdf"));
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"whole.pdf"});
    QFile file(folder.file("whole.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    const qsizetype n = whole.size();
    // A file over 20000 bytes keeps n/3 + 4096 well inside it, so the lost block really comes from
    // the middle.
    ASSERT_GT(n, 20000);
    EXPECT_TRUE(PrinterFile::isWholePdf(whole));
    // clang-format off
    const struct { const char *name; QByteArray bytes; } cases[] = {
        {"nothing", QByteArray()},
        {"cut in its last line", whole.left(n - 3)},
        {"cut before its trailer", whole.left(whole.lastIndexOf("trailer"))},
        {"cut in half", whole.left(n / 2)},
        {"a block of its middle lost", whole.left(n / 3) + whole.mid(n / 3 + 4096)},
    };
    // clang-format on
    for (const auto &c : cases)
        EXPECT_FALSE(PrinterFile::isWholePdf(c.bytes)) << c.name;
}

TEST(ReportRenderer, PrinterRunPrintsTheChosenRange)
{
    qmktest::TempFolder folder;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file("run.pdf"));
    printer.setPrintRange(QPrinter::PageRange);
    // Only page 3 is chosen, so the run writes one page, whose text is recorded page index 2.
    printer.setFromTo(3, 3);
    ReportCanvas canvas;
    SampleReport sample;
    sample.rows = 130;
    sample.attach(canvas);
    canvas.setPrinter(&printer);
    ASSERT_TRUE(canvas.execute());
    std::vector<QStringList> pages = pdfWords(folder.file("run.pdf"));
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0], recordedWords(canvas.recording(), 2));
}

// font is the face to lay out with, and justify the tab alignment under test.
struct InkCase
{
    const char *font;
    Justify justify;
};

// Prints the font name only, so instances differing only in justify print alike.
static void PrintTo(const InkCase &c, std::ostream *os)
{
    *os << c.font;
}

class ReportRendererInk : public ::testing::TestWithParam<InkCase>
{ };

// What is drawn ends where the layout measured it would: a right-justified
// amount ends at the cell's edge in the image and in the PDF.
TEST_P(ReportRendererInk, DrawnTextEndsWhereTheLayoutPutIt)
{
    ReportCanvas canvas;
    canvas.setOnPrint([](ReportCanvas &c) {
        c.setFont(QString::fromLatin1(GetParam().font), 11);
        c.setTab(2.0, GetParam().justify, 4.0, 0);
        c.setYPos(3.0);
        c.print(QStringLiteral("\tTotal Balance $1,234,567.89"));
    });
    ASSERT_TRUE(canvas.execute());
    const ReportRecording &rec = canvas.recording();
    const ReportTextRun &run = rec.pages[0].texts.at(0);
    // The run's end is recomputed from its start and measured width. With right justification it
    // must land on 6.0 inches, the tab's 2.0 plus 4.0.
    const double end = run.x + ReportFonts::textWidth(rec.fonts[0], run.text);
    if (GetParam().justify == Justify::Right) {
        EXPECT_NEAR(end, 6.0, 1e-9);
    }

    const double dpi = 300;
    QImage image = ReportRenderer::renderPage(rec, 0, dpi);
    // 2550 × 3300 pixels is letter paper at 300 dpi. A tolerance of 0.02 inch allows 6 pixels.
    EXPECT_EQ(image.size(), QSize(2550, 3300));
    EXPECT_NEAR(inkRight(image) / dpi, end, 0.02);

    qmktest::TempFolder folder;
    ReportRenderer::savePdf(rec, folder.file("ink.pdf"));
    QString html = QString::fromUtf8(runTool(
        QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), folder.file("ink.pdf"), QStringLiteral("-")}));
    // Takes the right edge of the amount's box from pdftotext's bounding-box output, in points,
    // and divides by 72 for inches.
    QRegularExpression word(QStringLiteral("xMax=\"([0-9.]+)\"[^>]*>\\$1,234,567.89<"));
    QRegularExpressionMatch m = word.match(html);
    ASSERT_TRUE(m.hasMatch()) << html.toStdString();
    EXPECT_NEAR(m.captured(1).toDouble() / 72, end, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, ReportRendererInk,
    ::testing::Values(InkCase{"Arial", Justify::Right}, InkCase{"Times New Roman", Justify::Right},
                      InkCase{"Courier New", Justify::Right}, InkCase{"Arial", Justify::Center}),
    [](const auto &info) {
        // Spaces are removed and the alignment appended, so "Times New Roman" with Right gives
        // "TimesNewRomanRight", a valid test name.
        QString name = QString::fromLatin1(info.param.font).remove(QLatin1Char(' '));
        name += info.param.justify == Justify::Right ? QStringLiteral("Right") : QStringLiteral("Centre");
        return name.toStdString();
    });

TEST(ReportRenderer, LandscapePagesKeepTheirPaper)
{
    ReportCanvas canvas;
    canvas.setOrientation(Orientation::Landscape);
    canvas.setOnPrint([](ReportCanvas &c) {
        // Landscape swaps letter paper, making the page 11 inches wide. At 100 dpi that is 1100 ×
        // 850 pixels, and 792 × 612 points in the PDF.
        EXPECT_EQ(c.pageWidth(), 11);
        c.printRight(QStringLiteral("right edge"), 10.5);
    });
    ASSERT_TRUE(canvas.execute());
    QImage image = ReportRenderer::renderPage(canvas.recording(), 0, 100);
    EXPECT_EQ(image.size(), QSize(1100, 850));
    qmktest::TempFolder folder;
    ReportRenderer::savePdf(canvas.recording(), folder.file("wide.pdf"));
    QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {folder.file("wide.pdf")}));
    EXPECT_TRUE(info.contains(QStringLiteral("792 x 612 pts"))) << info.toStdString();
}

TEST(ReportRenderer, PdfIntoAMissingFolderIsReported)
{
    qmktest::TempFolder folder;
    // The subfolder "gone" is never created, so saving must throw rather than fail silently.
    EXPECT_THROW(ReportRenderer::savePdf(SampleReport::record(3), folder.file("gone/Report.pdf")), ReportError);
}

// The finished report: three pages drawn through the canvas preview, print to
// PDF and read back from the report file with identical pages.
TEST(ReportRenderer, SampleReportPreviewsPrintsAndReadsBackAlike)
{
    qmktest::TempFolder folder;
    const QString file = folder.file("001RP.RPT");
    ReportCanvas canvas;
    SampleReport sample;
    sample.rows = 130;
    sample.attach(canvas);
    canvas.setFileName(file);
    ASSERT_TRUE(canvas.execute());
    const ReportRecording &drawn = canvas.recording();
    ASSERT_EQ(drawn.pageCount(), 3);

    ReportRecording fromFile = ReportFile::read(file);
    ASSERT_EQ(fromFile, drawn);

    for (int p = 0; p < 3; ++p) {
        QImage preview = ReportRenderer::renderPage(drawn, p, 96);
        QImage again = ReportRenderer::renderPage(fromFile, p, 96);
        EXPECT_EQ(preview, again) << "page " << p + 1;
        // 816 × 1056 pixels is letter paper at 96 dpi. Both recordings must render pixel-for-pixel
        // alike.
        EXPECT_EQ(preview.size(), QSize(816, 1056));
        // Ink where the rows are, none in the bottom margin under the footer.
        EXPECT_GE(inkRight(preview.copy(0, 160, 816, 700)), 0);
        QImage below = preview.copy(0, 1056 - 20, 816, 20);
        EXPECT_EQ(inkRight(below), -1) << "page " << p + 1;
    }

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file("printed.pdf"));
    // Printing and saving the same read-back recording must give the same words per page, and both
    // must match the recording.
    ReportRenderer::print(fromFile, printer, 1, 3, 1);
    ReportRenderer::savePdf(fromFile, folder.file("saved.pdf"));
    std::vector<QStringList> printed = pdfWords(folder.file("printed.pdf"));
    std::vector<QStringList> saved = pdfWords(folder.file("saved.pdf"));
    ASSERT_EQ(printed.size(), 3u);
    EXPECT_EQ(printed, saved);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(printed[size_t(p)], recordedWords(drawn, p));
}
