#include "SampleReport.h"

#include "platform/reportkit/ReportFonts.h"
#include "platform/reportkit/ReportPdf.h"
#include "platform/reportkit/ReportRenderer.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPrinter>
#include <QProcess>
#include <QRawFont>
#include <QRegularExpression>

#include <algorithm>
#include <functional>

using namespace reportkit;

namespace {

QByteArray runTool(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    EXPECT_EQ(p.exitCode(), 0) << program.toStdString() << ": " << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// The pages of a PDF as poppler draws them, in grey at 72 dots per inch.
std::vector<QImage> pdfPages(const QString &pdf, const QString &prefix)
{
    runTool(QStringLiteral("pdftoppm"),
            {QStringLiteral("-r"), QStringLiteral("72"), QStringLiteral("-gray"), QStringLiteral("-png"), pdf,
             prefix});
    QFileInfo info(prefix);
    QStringList files =
        QDir(info.path()).entryList({info.fileName() + QStringLiteral("-*.png")}, QDir::Files, QDir::Name);
    std::vector<QImage> pages;
    for (const QString &f : files)
        pages.push_back(QImage(info.path() + QLatin1Char('/') + f).convertToFormat(QImage::Format_Grayscale8));
    return pages;
}

// The largest difference in mean grey over 6 x 6 pixel blocks: text, rules and
// boxes a pixel out of place, missing or in another colour show up; shading
// at glyph edges does not.
int blockDifference(const QImage &a, const QImage &b)
{
    const int block = 6;
    int worst = 0;
    for (int y = 0; y + block <= a.height(); y += block) {
        for (int x = 0; x + block <= a.width(); x += block) {
            int sa = 0, sb = 0;
            for (int dy = 0; dy < block; ++dy) {
                const uchar *ra = a.constScanLine(y + dy) + x;
                const uchar *rb = b.constScanLine(y + dy) + x;
                for (int dx = 0; dx < block; ++dx) {
                    sa += ra[dx];
                    sb += rb[dx];
                }
            }
            worst = std::max(worst, std::abs(sa - sb) / (block * block));
        }
    }
    return worst;
}

QStringList pdfWords(const QString &pdf)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString text = QString::fromUtf8(runTool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}));
    return text.split(blanks, Qt::SkipEmptyParts);
}

// A page with what reports draw besides plain rows: shading under boxed
// text, coloured rules, underlined and italic text, and characters beyond
// plain ASCII that the report faces hold.
ReportRecording shapesAndStyles()
{
    ReportRecording rec;
    rec.title = QStringLiteral("Shapes");
    rec.orientation = Orientation::Landscape;
    ReportFont plain;
    plain.size = 12;
    ReportFont underlined = plain;
    underlined.underline = true;
    ReportFont italic;
    italic.name = QStringLiteral("Times New Roman");
    italic.italic = true;
    italic.bold = true;
    italic.size = 14;
    ReportFont mono;
    mono.name = QStringLiteral("Courier New");
    mono.size = 10;
    const quint32 fPlain = rec.fontIndex(plain), fUnder = rec.fontIndex(underlined),
                  fItalic = rec.fontIndex(italic), fMono = rec.fontIndex(mono);
    ReportPage page;
    page.rects.push_back({1.0, 1.0, 4.0, 0.5, 0.02, 0xff000000, 0xffc0c0c0, true, true});
    page.rects.push_back({6.0, 1.0, 2.0, 1.0, 0.0, 0xff000000, 0xff404040, false, true});
    page.rects.push_back({6.0, 2.5, 2.0, 1.0, 0.05, 0xff2040a0, 0xffffffff, true, false});
    page.lines.push_back({1.0, 4.0, 10.0, 4.0, 0.03, 0xffa00000});
    page.lines.push_back({1.0, 4.5, 4.0, 7.5, 0.01, 0xff000000});
    page.texts.push_back({1.1, 1.35, fPlain, 0xff000000, QStringLiteral("Boxed (and shaded) \\ text")});
    page.texts.push_back({1.0, 3.0, fUnder, 0xff000000, QStringLiteral("Underlined heading")});
    page.texts.push_back({1.0, 3.5, fItalic, 0xff0000c0, QStringLiteral("Zoë Müller-Łukasz, €1.234,50")});
    page.texts.push_back({5.0, 5.0, fMono, 0xff000000, QStringLiteral("A100007  $1,037.00")});
    rec.pages.push_back(page);
    return rec;
}

struct PdfCase
{
    const char *name;
    std::function<ReportRecording()> make;
};

void PrintTo(const PdfCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReportPdfPages : public ::testing::TestWithParam<PdfCase>
{ };

} // namespace

// The saved PDF looks like the same pages printed through the painter: same
// paper, text, rules and boxes in the same places, and its text reads back.
TEST_P(ReportPdfPages, SavedPdfLooksLikeThePrintedPages)
{
    qmktest::TempFolder folder;
    const ReportRecording rec = GetParam().make();
    const QString saved = folder.file("saved.pdf");
    ReportRenderer::savePdf(rec, saved);
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file("printed.pdf"));
    ReportRenderer::print(rec, printer, 1, rec.pageCount(), 1);

    std::vector<QImage> ours = pdfPages(saved, folder.file("saved"));
    std::vector<QImage> theirs = pdfPages(folder.file("printed.pdf"), folder.file("printed"));
    ASSERT_EQ(int(ours.size()), rec.pageCount());
    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t p = 0; p < ours.size(); ++p) {
        ASSERT_EQ(ours[p].size(), theirs[p].size()) << "page " << p + 1;
        EXPECT_LE(blockDifference(ours[p], theirs[p]), 40) << "page " << p + 1;
        // Ink, not a blank page.
        EXPECT_LT(*std::min_element(ours[p].constBits(), ours[p].constBits() + ours[p].sizeInBytes()), 100);
    }
    EXPECT_EQ(pdfWords(saved), pdfWords(folder.file("printed.pdf")));

    // Every face is embedded, as a subset.
    QString fonts = QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {saved}));
    QStringList rows = fonts.split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(rows.isEmpty()) << fonts.toStdString();
    for (const QString &row : rows) {
        EXPECT_TRUE(row.contains(QRegularExpression(QStringLiteral("\\byes\\s+yes\\s+yes\\b"))))
            << row.toStdString();
        EXPECT_TRUE(row.contains(QLatin1Char('+'))) << row.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Reports, ReportPdfPages,
                         ::testing::Values(PdfCase{"SampleReport", [] { return SampleReport::record(130); }},
                                           PdfCase{"ShapesAndStyles", shapesAndStyles}),
                         [](const auto &info) { return std::string(info.param.name); });

// A character the report's face lacks is drawn by the painter from another
// installed face, so it still appears and reads back.
TEST(ReportPdf, CharacterMissingFromTheFaceStillReadsBack)
{
    ReportRecording rec = SampleReport::record(3);
    ReportFont font;
    ASSERT_FALSE(QRawFont::fromFont(ReportFonts::drawingFont(font, 100)).supportsCharacter(QChar(0x2713)));
    rec.pages[0].texts.push_back(
        {1.0, 5.0, rec.fontIndex(font), 0xff000000, QStringLiteral("Checked \u2713 done")});
    EXPECT_FALSE(ReportPdf::toBytes(rec).has_value());

    qmktest::TempFolder folder;
    ReportRenderer::savePdf(rec, folder.file("check.pdf"));
    EXPECT_TRUE(pdfWords(folder.file("check.pdf")).contains(QStringLiteral("\u2713")));
}

// Every printable character of the report faces' Latin-1 range reads back
// from the PDF as drawn, whatever bytes its glyph number takes in the page.
TEST(ReportPdf, EveryLatin1CharacterReadsBack)
{
    ReportRecording rec;
    ReportFont font;
    const quint32 f = rec.fontIndex(font);
    ReportPage page;
    QStringList expected;
    QString word;
    double y = 1;
    for (char16_t c = 0x21; c <= 0xff; ++c) {
        if ((c >= 0x7f && c <= 0xa0) || c == 0xad) // controls, no-break space, soft hyphen
            continue;
        word += QChar(c);
        if (word.size() == 12 || c == 0xff) {
            page.texts.push_back({1.0, y, f, 0xff000000, word});
            expected << word;
            word.clear();
            y += 0.25;
        }
    }
    rec.pages.push_back(page);
    ASSERT_TRUE(ReportPdf::toBytes(rec).has_value());
    qmktest::TempFolder folder;
    ReportRenderer::savePdf(rec, folder.file("latin1.pdf"));
    EXPECT_EQ(pdfWords(folder.file("latin1.pdf")), expected);
}

// A face the report set but never drew with is left out of the file.
TEST(ReportPdf, OnlyTheFacesDrawnAreEmbedded)
{
    ReportRecording rec = SampleReport::record(3);
    ReportFont unused;
    unused.name = QStringLiteral("Courier New");
    rec.fontIndex(unused);
    ASSERT_TRUE(ReportPdf::toBytes(rec).has_value());
    qmktest::TempFolder folder;
    ReportRenderer::savePdf(rec, folder.file("fonts.pdf"));
    QString fonts = QString::fromUtf8(runTool(QStringLiteral("pdffonts"), {folder.file("fonts.pdf")}));
    EXPECT_FALSE(fonts.contains(QStringLiteral("Mono"))) << fonts.toStdString();
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << fonts.toStdString();
}

// An empty report still makes a one-page PDF of its paper.
TEST(ReportPdf, EmptyReportIsOneBlankPage)
{
    ReportRecording rec;
    rec.paperSize = QSizeF(8.5, 14);
    qmktest::TempFolder folder;
    ReportRenderer::savePdf(rec, folder.file("empty.pdf"));
    QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {folder.file("empty.pdf")}));
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    EXPECT_TRUE(info.contains(QStringLiteral("612 x 1008 pts"))) << info.toStdString();
}
