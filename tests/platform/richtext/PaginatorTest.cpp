/*
 * Checks that Paginator's page layout matches what actually leaves the program. PDFs written by
 * writePdf or printed through a QPrinter are read back with pdfinfo and pdftotext, and their page
 * counts and per-page text are compared with pageCount and pageText. Images from renderPage are
 * scanned for the first dark pixel to check margins, orientation and the first page's top margin.
 * Each letter is built as RTF and loaded with loadMemo, so the paper size and margins come from
 * the RTF's twip values. Text is compared with whitespace collapsed, so line and page breaks from
 * pdftotext don't matter.
 */
#include "DocumentDump.h"

#include "platform/richtext/Memo.h"
#include "platform/richtext/PageSetup.h"
#include "platform/richtext/Paginator.h"
#include "platform/richtext/RtfWriter.h"

#include "support/TestSupport.h"

#include <QPrinter>
#include <QProcess>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using richtext::PageSetup;
using richtext::Paginator;

namespace {

QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    // Waits at most 60 s. On a timeout or a program that fails to start, the result is an empty
    // string, so pdfPages gives -1 and the text checks fail instead of hanging.
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

int pdfPages(const QString &pdf)
{
    const QString info = run("pdfinfo", {pdf});
    // pdfinfo prints a line such as "Pages:          3". mid(6) drops the six characters of
    // "Pages:" and trimmed removes the padding. If no such line appears, the result is -1.
    for (const QString &line : info.split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return -1;
}

QString words(const QString &text)
{
    // simplified turns every run of whitespace, including newlines and pdftotext's page-end form
    // feed, into one space and trims both ends. This lets the PDF's line breaks compare equal to
    // pageText's paragraph breaks.
    return text.simplified();
}

// A letter of numbered paragraphs long enough for several pages, with a page break.
void makeLetter(QTextDocument *doc, int paragraphs)
{
    // The paper is 12240 x 15840 twips, which is 8.5 x 11 inches. Margins are 1800 twips on the
    // left and right and 1440 (one inch) on the top and bottom. \fs24 is in half-points, so the
    // text is 12 pt.
    QByteArray rtf = "{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}\\paperw12240\\paperh15840\\margl1800\\margr1800"
                     "\\margt1440\\margb1440\\f0\\fs24 ";
    for (int i = 1; i <= paragraphs; ++i) {
        // The \page goes before paragraph paragraphs - 2. With 40 paragraphs, paragraphs 38, 39
        // and 40 start a new page.
        if (i == paragraphs - 2)
            rtf += "\\page ";
        rtf += "Paragraph " + QByteArray::number(i)
            + " of the appeal letter, long enough to wrap onto a second "
              "line on the page so that lines and paragraphs both count.\\par\n";
    }
    rtf += "}";
    richtext::loadMemo(rtf, doc);
}

int firstInkRow(const QImage &img)
{
    // Scans rows top down and returns the first row holding a pixel darker than mid grey (qGray
    // below 128). Returns -1 for a blank image.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 128)
                return y;
    return -1;
}

int firstInkColumn(const QImage &img)
{
    for (int x = 0; x < img.width(); ++x)
        for (int y = 0; y < img.height(); ++y)
            if (qGray(img.pixel(x, y)) < 128)
                return x;
    return -1;
}

} // namespace

TEST(Paginator, PdfHasTheSamePagesAndTextAsTheLayout)
{
    QTextDocument doc;
    // Setting QMK_TEST_SMALL shortens the letter to 40 paragraphs, which must still reach three
    // pages.
    makeLetter(&doc, qEnvironmentVariableIsSet("QMK_TEST_SMALL") ? 40 : 70);
    Paginator pages(&doc);
    ASSERT_GE(pages.pageCount(), 3);
    qmktest::TempFolder tmp;
    const QString pdf = tmp.file("letter.pdf");
    QString error;
    ASSERT_TRUE(pages.writePdf(pdf, &error)) << error.toStdString();
    EXPECT_EQ(pdfPages(pdf), pages.pageCount());
    // pdftotext numbers pages from 1, so page p is taken alone with -f and -l set to p + 1 and
    // written to stdout ("-").
    for (int p = 0; p < pages.pageCount(); ++p) {
        const QString pdfText =
            run("pdftotext", {"-f", QString::number(p + 1), "-l", QString::number(p + 1), pdf, "-"});
        EXPECT_EQ(words(pdfText).toStdString(), words(pages.pageText(p)).toStdString()) << "page " << p + 1;
    }
    // The forced break: the last three paragraphs start a page of their own.
    EXPECT_TRUE(
        pages.pageText(pages.pageCount() - 1).startsWith("Paragraph " + QString::number(doc.blockCount() - 2)));
}

TEST(Paginator, PrintsAPageRangeOnTheLettersPaper)
{
    QTextDocument doc;
    makeLetter(&doc, 40);
    PageSetup a4;
    // 11906 x 16838 twips is 595.3 x 841.9 points, which pdfinfo reports rounded as "595 x 842".
    a4.paperWidth = 11906;
    a4.paperHeight = 16838;
    Paginator pages(&doc, a4);
    ASSERT_GE(pages.pageCount(), 3);
    qmktest::TempFolder tmp;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(tmp.file("range.pdf"));
    // Pages 2 to 3 give a two-page PDF whose first page must hold the text of pageText(1).
    ASSERT_TRUE(pages.print(&printer, 2, 3));
    EXPECT_EQ(pdfPages(tmp.file("range.pdf")), 2);
    const QString info = run("pdfinfo", {tmp.file("range.pdf")});
    EXPECT_TRUE(info.contains("595 x 842")) << info.toStdString(); // A4 in points
    const QString first = run("pdftotext", {"-f", "1", "-l", "1", tmp.file("range.pdf"), "-"});
    EXPECT_EQ(words(first), words(pages.pageText(1)));
}

TEST(Paginator, MarginsOrientationAndFirstPageTop)
{
    QTextDocument doc;
    // The left margin is 2880 twips (2 in) and the top margin is 2160 twips (1.5 in). Lines
    // starting with "IIII" put vertical strokes right at the left margin.
    richtext::loadMemo("{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\paperw12240\\paperh15840\\margl2880\\margr1440"
                       "\\margt2160\\margb1440\\f0\\fs24 IIII Top line\\par second\\par}",
                       &doc);
    {
        Paginator pages(&doc);
        EXPECT_EQ(pages.pageCount(), 1);
        // At 72 dpi one pixel is one point, or 20 twips. Letter paper is then 612 x 792 pixels,
        // the ink starts near column 144, and it starts near row 108. The row tolerance of 12
        // covers the space between the line's top and the glyph tops.
        const QImage page = pages.renderPage(0, 72);
        EXPECT_EQ(page.size(), QSize(612, 792));
        EXPECT_NEAR(firstInkColumn(page), 2880 / 20, 3);
        EXPECT_NEAR(firstInkRow(page), 2160 / 20, 12);
        // Moving only the first page's top margin must not change the page count of this two-line
        // letter.
        pages.setFirstPageTopMargin(1);
        EXPECT_LT(firstInkRow(pages.renderPage(0, 72)), 14) << "the header starts at the top edge";
        EXPECT_EQ(pages.pageCount(), 1);
    }
    // The setup is read back from the document, and only the orientation is changed, which must
    // swap the rendered width and height.
    PageSetup wide = PageSetup::of(&doc);
    wide.landscape = true;
    Paginator landscape(&doc, wide);
    EXPECT_EQ(landscape.renderPage(0, 72).size(), QSize(792, 612));
}

TEST(Paginator, TablesAndPicturesArePrinted)
{
    QTextDocument doc;
    richtext::loadMemo(richtexttest::fixture("word-letter.rtf"), &doc);
    Paginator pages(&doc);
    // The fixture has a page break before "Page two text.", which is why there are two pages.
    EXPECT_EQ(pages.pageCount(), 2);
    EXPECT_TRUE(pages.pageText(0).contains("Initial hospital care"));
    EXPECT_TRUE(pages.pageText(1).startsWith("Page two text."));
    // The blue logo is drawn near the top of page 1.
    const QImage page = pages.renderPage(0, 96);
    bool blue = false;
    // Only the top 200 rows at 96 dpi are searched. The colour must match exactly, so only the
    // logo's solid interior counts, not its anti-aliased edges.
    for (int y = 0; y < 200 && !blue; ++y)
        for (int x = 0; x < page.width() && !blue; ++x)
            blue = page.pixelColor(x, y) == QColor(0x20, 0x40, 0xa0);
    EXPECT_TRUE(blue);
}

// A letter whose header starts at the paper's top edge: page 1 holds everything down
// to its bottom margin, so a letter that fits there is one page in print, preview
// and PDF alike; later pages keep the letter's top margin.
TEST(Paginator, FirstPageFromTheTopEdgeHoldsMoreText)
{
    // Lines of 14 pt (in exact 280-twip lines) on a page with 1 inch top and bottom margins:
    // 12960 twips hold 46 lines below the top margin, 51 from the top edge.
    auto letter = [](int lines) {
        QByteArray rtf =
            "{\\rtf1{\\fonttbl{\\f0 Liberation Sans;}}\\paperw12240\\paperh15840\\margl1440\\margr1440"
            "\\margt1440\\margb1440\\f0\\fs24\\sl-280\\slmult0 ";
        for (int i = 1; i <= lines; ++i)
            rtf += "Line " + QByteArray::number(i) + "\\par\n";
        return rtf + "}";
    };
    struct Case
    {
        int lines;
        int pagesFromMargin;
        int pagesFromEdge;
    };
    // 280-twip lines give these counts. With 45 lines, everything fits below the margin (limit
    // 46). With 50 lines, the letter needs two pages from the margin but fits in the 51 lines
    // available from the edge. With 120 lines, the letter needs three pages either way: 46 + 46 =
    // 92 from the margin and 51 + 46 = 97 from the edge.
    for (const Case &c : {Case{45, 1, 1}, Case{50, 2, 1}, Case{120, 3, 3}}) {
        SCOPED_TRACE(c.lines);
        QTextDocument doc;
        richtext::loadMemo(letter(c.lines), &doc);
        // Both Paginators share one document. Only the second one moves page 1's top margin, so
        // the pair shows the effect of that setting alone.
        Paginator plain(&doc);
        EXPECT_EQ(plain.pageCount(), c.pagesFromMargin);
        Paginator pages(&doc);
        pages.setFirstPageTopMargin(1);
        ASSERT_EQ(pages.pageCount(), c.pagesFromEdge);
        // Every line is on exactly one page, in order, and page 2 starts below its top margin.
        QStringList all;
        for (int p = 0; p < pages.pageCount(); ++p)
            all += pages.pageText(p).split('\n');
        EXPECT_EQ(all.size(), c.lines);
        EXPECT_EQ(all.last(), "Line " + QString::number(c.lines));
        if (pages.pageCount() > 1) {
            // With page 1 starting at the top edge, it must hold the roughly 51 lines that fit
            // there.
            EXPECT_GE(pages.pageText(0).split('\n').size(), 50);
            // Page 2's ink must sit near the 1440-twip top margin (row 72 at 72 dpi). This shows
            // that only page 1 starts at the edge.
            EXPECT_NEAR(firstInkRow(pages.renderPage(1, 72)), 1440 / 20, 12);
        }
        qmktest::TempFolder tmp;
        ASSERT_TRUE(pages.writePdf(tmp.file("p.pdf")));
        EXPECT_EQ(pdfPages(tmp.file("p.pdf")), pages.pageCount());
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(tmp.file("printed.pdf"));
        // With no page range given, print writes every page, so the printed PDF must match
        // pageText page for page, just as writePdf does.
        ASSERT_TRUE(pages.print(&printer));
        for (int p = 0; p < pages.pageCount(); ++p) {
            const QString pdfText =
                run("pdftotext",
                    {"-f", QString::number(p + 1), "-l", QString::number(p + 1), tmp.file("printed.pdf"), "-"});
            EXPECT_EQ(words(pdfText), words(pages.pageText(p))) << "page " << p + 1;
        }
    }
}
