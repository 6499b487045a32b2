/*
 * Exercises the report canvas: font metrics, tab cells and box lines, positioned printing, line
 * counting, memo wrapping across pages, page callbacks, abort handling, status text and label
 * sheets. Most tests install callbacks on a ReportCanvas, call execute(), and inspect the
 * ReportRecording, whose pages hold text runs, lines and rectangles in inches, with each run
 * pointing into a shared font table. Expected positions are recomputed with the same ReportFonts
 * metrics the canvas uses. The checks take the default font as Arial 10, the default margins as
 * 0.5 inch and the page as 8.5 by 11 inches.
 */
#include "SampleReport.h"

#include "platform/reportkit/ReportCanvas.h"
#include "platform/reportkit/ReportError.h"
#include "platform/reportkit/ReportFonts.h"
#include "platform/reportkit/ReportLabelSheet.h"
#include "platform/reportkit/ReportMemoBuffer.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFile>
#include <QLabel>
#include <QPrinter>
#include <QTimer>

#include "support/CaseName.h"
#include "support/TestSupport.h"

#include <cmath>
#include <functional>

using namespace reportkit;

namespace {

// Tight tolerance, because the expected values come from the same metric functions as the canvas,
// so only rounding noise separates them.
constexpr double kEps = 1e-9;

// Runs a one-page report whose body is draw() and returns its recording.
ReportRecording drawOnePage(const std::function<void(ReportCanvas &)> &draw)
{
    // A fresh canvas per call, so no font, tab or margin state carries over between cases;
    // execute() must succeed or the case fails here.
    ReportCanvas canvas;
    canvas.setOnPrint(draw);
    EXPECT_TRUE(canvas.execute());
    return canvas.takeRecording();
}

// Tests use arial(10) as the canvas default font, for example to check line spacing and box
// height, so any change to that default shows up in those expectations.
ReportFont arial(double size)
{
    ReportFont f;
    f.name = QStringLiteral("Arial");
    f.size = size;
    return f;
}

} // namespace

// --- fonts: the metric source resolves the report names on this machine.

struct FontCase
{
    // The face name as the reports write it.
    const char *name;
    // The family the name must resolve to on this machine.
    const char *family;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
static void PrintTo(const FontCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReportFontsMapping : public ::testing::TestWithParam<FontCase>
{ };

// Checks three routes to the same face: the family name ReportFonts reports, the face Qt actually
// matched for the drawing font (QFontInfo reports the real match, not the request), and a plain
// QFont built from the report name alone.
TEST_P(ReportFontsMapping, ResolvesToMetricCompatibleFace)
{
    ReportFont f;
    f.name = QString::fromLatin1(GetParam().name);
    EXPECT_EQ(ReportFonts::resolvedFamily(f), QString::fromLatin1(GetParam().family));
    QFontInfo info(ReportFonts::drawingFont(f, 100));
    EXPECT_EQ(info.family(), QString::fromLatin1(GetParam().family));
    // The name as the reports write it resolves too, through the substitution.
    QFont byName(f.name);
    EXPECT_EQ(QFontInfo(byName).family(), QString::fromLatin1(GetParam().family));
}

INSTANTIATE_TEST_SUITE_P(Names, ReportFontsMapping,
                         ::testing::Values(FontCase{"Arial", "Liberation Sans"},
                                           FontCase{"Times New Roman", "Liberation Serif"},
                                           FontCase{"Courier New", "Liberation Mono"}),
                         qmktest::NamedCases());

TEST(ReportFonts, DesignMetricsScaleWithSize)
{
    // Liberation Mono: every glyph is 0.6 em wide (1229/2048).
    ReportFont mono;
    mono.name = QStringLiteral("Courier New");
    mono.size = 12;
    // Worked number: Liberation Mono is 1229/2048 ≈ 0.6001 em per glyph, and 12 pt is 12/72 inch,
    // so ten glyphs are 10 × 0.6001 × 0.1667 ≈ 1.0002 inches; textWidth therefore returns inches.
    EXPECT_NEAR(ReportFonts::textWidth(mono, u"ABCDEFGHIJ"), 10 * 1229.0 / 2048 * 12 / 72, 1e-6);
    // Arial-compatible line height is 1.149 em, the same at every size.
    EXPECT_NEAR(ReportFonts::lineHeight(arial(9)) / ReportFonts::lineHeight(arial(18)), 0.5, 1e-12);
    // At 72 pt the em is one inch, so the line height in inches equals the 1.149 em figure
    // directly.
    EXPECT_NEAR(ReportFonts::lineHeight(arial(72)), 1.149, 0.002);
    // Bold is wider than regular.
    ReportFont bold = arial(10);
    bold.bold = true;
    // Bold widths come from a different face's metrics, so the bold flag must reach the width
    // lookup.
    EXPECT_GT(ReportFonts::textWidth(bold, u"Balance"), ReportFonts::textWidth(arial(10), u"Balance"));
}

// --- primitives, one table.

struct PrimitiveCase
{
    // Used for the test name and for printing the case.
    const char *name;
    // Body of a one-page report.
    std::function<void(ReportCanvas &)> draw;
    // Assertions on the finished recording.
    std::function<void(const ReportRecording &)> check;
};

static void PrintTo(const PrimitiveCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReportCanvasPrimitive : public ::testing::TestWithParam<PrimitiveCase>
{ };

TEST_P(ReportCanvasPrimitive, Draws)
{
    // Every primitive case must fit on one page, so a case that overflows fails here before its
    // own checks run.
    ReportRecording rec = drawOnePage(GetParam().draw);
    ASSERT_EQ(rec.pageCount(), 1);
    GetParam().check(rec);
}

// A run holds an index into the recording's font table rather than a font, so the width is looked
// up through that table.
static double widthAt(const ReportRecording &rec, const ReportTextRun &run)
{
    return ReportFonts::textWidth(rec.fonts[run.font], run.text);
}

static std::vector<PrimitiveCase> primitiveCases()
{
    return {
        {"LeftInCell",
         [](ReportCanvas &c) {
             // The arguments give the cell's left edge, justification, width and inner margin:
             // with a cell at 1.0 and a margin of 0.1, left-justified text starts at 1.1.
             c.setTab(1.0, Justify::Left, 2.0, 0.1);
             c.print(QStringLiteral("\tAB"));
         },
         [](const ReportRecording &r) {
             ASSERT_EQ(r.pages[0].texts.size(), 1u);
             EXPECT_NEAR(r.pages[0].texts[0].x, 1.1, kEps);
         }},
        {"RightInCell",
         [](ReportCanvas &c) {
             c.setTab(1.0, Justify::Right, 2.0, 0.1);
             c.print(QStringLiteral("\t$1,234.56"));
         },
         [](const ReportRecording &r) {
             const ReportTextRun &t = r.pages[0].texts.at(0);
             // Right justification ends the text at 1.0 + 2.0 − 0.1 = 2.9.
             EXPECT_NEAR(t.x + widthAt(r, t), 2.9, kEps);
         }},
        {"CentreInCell",
         [](ReportCanvas &c) {
             c.setTab(1.0, Justify::Center, 2.0, 0.1);
             c.print(QStringLiteral("\tStatus Report"));
         },
         [](const ReportRecording &r) {
             const ReportTextRun &t = r.pages[0].texts.at(0);
             // Centring ignores the margin because it applies on both sides: the midpoint is 1.0 +
             // 2.0 / 2 = 2.0.
             EXPECT_NEAR(t.x + widthAt(r, t) / 2, 2.0, kEps);
         }},
        {"TextBeforeFirstTabAndPastLastTab",
         [](ReportCanvas &c) {
             c.setMarginLeft(0.75);
             c.home();
             c.setTab(2.0, Justify::Left, 1.0, 0);
             // Text before the first tab starts at the left margin after home(), 0.75 here; text
             // after the last tab continues at that cell's end, 2.0 + 1.0 = 3.0.
             c.print(QStringLiteral("lead\tcell\tafter"));
         },
         [](const ReportRecording &r) {
             ASSERT_EQ(r.pages[0].texts.size(), 3u);
             EXPECT_NEAR(r.pages[0].texts[0].x, 0.75, kEps);
             EXPECT_NEAR(r.pages[0].texts[1].x, 2.0, kEps);
             EXPECT_NEAR(r.pages[0].texts[2].x, 3.0, kEps); // follows the end of the last cell
         }},
        {"BoxLinesOnEmptyCells",
         [](ReportCanvas &c) {
             // BoxLineAll gives four lines and BoxLineBottom one, hence five lines in total,
             // recorded as top, bottom, left and right of the first cell, then the second cell's
             // bottom.
             c.setTab(1.0, Justify::Left, 2.0, 0, BoxLineAll);
             c.setTab(3.0, Justify::Left, 1.0, 0, BoxLineBottom);
             // The extra argument on this tab yields one filled rectangle starting at the cell's
             // left edge, even though the cell has no text.
             c.setTab(4.0, Justify::Left, 1.0, 0, BoxLineNone, 20);
             c.print(QStringLiteral("\t\t\t"));
         },
         [](const ReportRecording &r) {
             const ReportPage &p = r.pages[0];
             EXPECT_TRUE(p.texts.empty());
             ASSERT_EQ(p.lines.size(), 5u);
             const ReportLine &top = p.lines[0];
             const ReportLine &bottom = p.lines[1];
             EXPECT_NEAR(top.x1, 1.0, kEps);
             EXPECT_NEAR(top.x2, 3.0, kEps);
             // Box height is one line of the default font, and the first line's box starts at the
             // top margin.
             EXPECT_NEAR(bottom.y1 - top.y1, ReportFonts::lineHeight(arial(10)), kEps);
             EXPECT_NEAR(top.y1, 0.5, kEps);        // the first line's top is the top margin
             EXPECT_NEAR(p.lines[2].x1, 1.0, kEps); // left
             EXPECT_NEAR(p.lines[3].x1, 3.0, kEps); // right
             EXPECT_NEAR(p.lines[4].y1, bottom.y1, kEps);
             EXPECT_NEAR(p.lines[4].x1, 3.0, kEps);
             ASSERT_EQ(p.rects.size(), 1u); // the shade
             EXPECT_TRUE(p.rects[0].filled);
             EXPECT_NEAR(p.rects[0].left, 4.0, kEps);
         }},
        {"FontAndColourOfRuns",
         [](ReportCanvas &c) {
             c.setFont(QStringLiteral("Times New Roman"), 14);
             c.setBold(true);
             c.setItalic(true);
             c.setUnderline(true);
             c.setFontColor(Qt::red);
             c.print(QStringLiteral("Heading"));
         },
         [](const ReportRecording &r) {
             const ReportTextRun &t = r.pages[0].texts.at(0);
             const ReportFont &f = r.fonts.at(t.font);
             EXPECT_EQ(f.name, QStringLiteral("Times New Roman"));
             EXPECT_EQ(f.size, 14);
             EXPECT_TRUE(f.bold && f.italic && f.underline);
             // Colour is stored on the run as an ARGB value, while bold, italic and underline live
             // in the font table entry.
             EXPECT_EQ(t.colour, QColor(Qt::red).rgba());
         }},
        {"PrintAtPositions",
         [](ReportCanvas &c) {
             // printLeft starts at x, printCenter centres on x and printRight ends at x, all on
             // the current line's baseline; printXY places text at an absolute position.
             c.printLeft(QStringLiteral("L"), 1.0);
             c.printCenter(QStringLiteral("Centre"), 4.25);
             c.printRight(QStringLiteral("Right"), 8.0);
             c.printXY(2.0, 5.0, QStringLiteral("XY"));
         },
         [](const ReportRecording &r) {
             const auto &t = r.pages[0].texts;
             ASSERT_EQ(t.size(), 4u);
             EXPECT_NEAR(t[0].x, 1.0, kEps);
             EXPECT_NEAR(t[1].x + widthAt(r, t[1]) / 2, 4.25, kEps);
             EXPECT_NEAR(t[2].x + widthAt(r, t[2]), 8.0, kEps);
             EXPECT_DOUBLE_EQ(t[0].y, t[2].y);
             EXPECT_NEAR(t[3].x, 2.0, kEps);
             EXPECT_NEAR(t[3].y, 5.0, kEps);
         }},
        {"NewLineAndLinesPerInch",
         [](ReportCanvas &c) {
             c.printLn(QStringLiteral("one"));
             c.printLn(QStringLiteral("two"));
             // Until this call the spacing is the font's line height; after it, lines are 1/6 inch
             // apart.
             c.setLinesPerInch(6);
             c.printLn(QStringLiteral("three"));
             c.print(QStringLiteral("four"));
         },
         [](const ReportRecording &r) {
             const auto &t = r.pages[0].texts;
             ASSERT_EQ(t.size(), 4u);
             EXPECT_NEAR(t[1].y - t[0].y, ReportFonts::lineHeight(arial(10)), kEps);
             EXPECT_NEAR(t[3].y - t[2].y, 1.0 / 6, kEps);
             // The run after printLn starts back at the left margin, 0.5 by default.
             EXPECT_NEAR(t[3].x, 0.5, kEps); // new lines start at the left margin
         }},
        {"FooterLeftCentreRight",
         [](ReportCanvas &c) {
             c.setMarginLeft(0.45);
             c.setMarginRight(0.25);
             c.setMarginBottom(0.4);
             // Footers sit between the margins: left at 0.45, right ending at 8.5 − 0.25 = 8.25,
             // and centred at (0.45 + 8.25) / 2 = 4.35.
             c.printFooter(QStringLiteral("Date: 12/14/2026"), Justify::Left);
             c.printFooter(QStringLiteral("Middle"), Justify::Center);
             c.printFooter(QStringLiteral("Page 1"), Justify::Right);
         },
         [](const ReportRecording &r) {
             const auto &t = r.pages[0].texts;
             ASSERT_EQ(t.size(), 3u);
             EXPECT_NEAR(t[0].x, 0.45, kEps);
             EXPECT_NEAR(t[2].x + widthAt(r, t[2]), 8.25, kEps);
             EXPECT_NEAR(t[1].x + widthAt(r, t[1]) / 2, (0.45 + 8.25) / 2, kEps);
             EXPECT_DOUBLE_EQ(t[0].y, t[2].y);
             // The footer line's descent ends within its line box above the margin.
             EXPECT_LT(t[0].y + ReportFonts::descent(arial(10)), 11 - 0.4);
             // Together these bound the footer baseline to one line box whose descent ends just
             // above 11 − 0.4 = 10.6.
             EXPECT_GT(t[0].y, 11 - 0.4 - ReportFonts::lineHeight(arial(10)));
         }},
        {"LinesAndRectangles",
         [](ReportCanvas &c) {
             c.setPenWidth(0.02);
             c.drawLine(0.45, 1.0, 8.05, 1.0);
             c.rectangle(3, 4, 1, 2);
         },
         [](const ReportRecording &r) {
             ASSERT_EQ(r.pages[0].lines.size(), 1u);
             // The pen width set earlier is stored on the line, and the colour is opaque black.
             EXPECT_EQ(r.pages[0].lines[0], (ReportLine{0.45, 1.0, 8.05, 1.0, 0.02, 0xff000000}));
             ASSERT_EQ(r.pages[0].rects.size(), 1u);
             // The recorded rectangle takes its left from the third argument and its height from
             // the fourth.
             EXPECT_NEAR(r.pages[0].rects[0].left, 1, kEps);
             EXPECT_NEAR(r.pages[0].rects[0].height, 2, kEps);
         }},
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportCanvasPrimitive, ::testing::ValuesIn(primitiveCases()),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ReportCanvas, TabSetsAreSavedAndRestored)
{
    ReportCanvas c;
    c.setTab(0.45, Justify::Left, 1.9, 0.02, BoxLineBottom);
    c.setTab(2.45, Justify::Right, 2.45, 0.02);
    // A copy of the tab set, so later edits on the canvas cannot change the expected value.
    const auto first = c.tabs();
    c.saveTabs(1);
    c.clearTabs();
    EXPECT_TRUE(c.tabs().empty());
    c.setTab(2.45, Justify::Left, 8.05, 0.02);
    c.saveTabs(10);
    c.restoreTabs(1);
    EXPECT_EQ(c.tabs(), first);
    c.restoreTabs(10);
    ASSERT_EQ(c.tabs().size(), 1u);
    EXPECT_EQ(c.tabs()[0].width, 8.05);
    // Saving again replaces the set; restoring does not share it with the canvas.
    c.setTab(9, Justify::Left, 1, 0);
    c.restoreTabs(10);
    EXPECT_EQ(c.tabs().size(), 1u);

    // Slots run from 1 to 10; restoring a slot never saved, or saving to 0 or 11, throws
    // ReportError.
    EXPECT_THROW(c.restoreTabs(3), ReportError);
    EXPECT_THROW(c.saveTabs(0), ReportError);
    EXPECT_THROW(c.saveTabs(11), ReportError);
}

TEST(ReportCanvas, RestoringATabSetStartsAgainAtItsFirstCell)
{
    ReportRecording rec = drawOnePage([](ReportCanvas &c) {
        c.setTab(1, Justify::Left, 1, 0);
        c.setTab(2, Justify::Left, 1, 0);
        c.saveTabs(2);
        c.print(QStringLiteral("\ta"));
        c.restoreTabs(2);
        c.print(QStringLiteral("\tb"));
    });
    ASSERT_EQ(rec.pages[0].texts.size(), 2u);
    // Without the reset on restore, "\tb" would land in the second cell at 2 instead of the first
    // at 1.
    EXPECT_NEAR(rec.pages[0].texts[1].x, 1, kEps);
}

TEST(ReportCanvas, LinesLeftAtTopMiddleAndBottom)
{
    // Top margin 1 and bottom margin 1 on letter paper leave 9 inches; at
    // 6 lines per inch that is 54 whole lines.
    std::vector<int> seen;
    drawOnePage([&](ReportCanvas &c) {
        c.setMarginTop(1);
        c.setMarginBottom(1);
        c.setLinesPerInch(6);
        c.home();
        // Worked example: 54 right after home; 54 − 20 = 34; 34 − 33 = 1; then 0, and it stays 0
        // after a further newLine rather than going negative.
        seen.push_back(c.linesLeft());
        for (int i = 0; i < 20; ++i)
            c.newLine();
        seen.push_back(c.linesLeft());
        for (int i = 0; i < 33; ++i)
            c.newLine();
        seen.push_back(c.linesLeft());
        c.newLine();
        seen.push_back(c.linesLeft());
        c.newLine();
        seen.push_back(c.linesLeft());
        // A larger font fits fewer lines in the same room.
        c.setLinesPerInch(0);
        c.setFont(QStringLiteral("Arial"), 20);
        c.home();
        seen.push_back(c.linesLeft());
    });
    int arial20 = int(std::floor(9 / ReportFonts::lineHeight(arial(20))));
    EXPECT_EQ(seen, (std::vector<int>{54, 34, 1, 0, 0, arial20}));
}

TEST(ReportCanvas, MemoWrapsIntoItsColumnAndContinuesOnTheNextPage)
{
    QStringList words;
    for (int i = 0; i < 400; ++i)
        words << QStringLiteral("word%1").arg(i);
    const QString note = words.join(QLatin1Char(' '));
    int needed = 0;
    ReportCanvas c;
    c.setOnPrintHeader([](ReportCanvas &canvas) {
        canvas.print(QStringLiteral("Header"));
        canvas.newLine();
    });
    c.setOnPrint([&](ReportCanvas &canvas) {
        for (int i = 0; i < 40; ++i)
            canvas.newLine();
        ReportMemoBuffer memo;
        memo.setText(note);
        memo.setPrintStart(2.47);
        memo.setPrintEnd(4.9);
        // lineCount needs the canvas because wrapping depends on the current font's widths.
        needed = memo.lineCount(canvas);
        EXPECT_GT(needed, canvas.linesLeft()); // does not fit on this page
        // printAll keeps printing across page breaks; the header callback runs on each new page,
        // which is why "Header" runs are skipped below.
        memo.printAll(canvas);
        EXPECT_TRUE(memo.empty(canvas));
    });
    ASSERT_TRUE(c.execute());
    const ReportRecording &rec = c.recording();
    ASSERT_GE(rec.pageCount(), 2);
    QStringList printed;
    int lines = 0;
    for (const ReportPage &p : rec.pages) {
        for (const ReportTextRun &t : p.texts) {
            if (t.text == QStringLiteral("Header"))
                continue;
            ++lines;
            EXPECT_NEAR(t.x, 2.47, kEps);
            EXPECT_LE(t.x + widthAt(rec, t), 4.9 + kEps);
            EXPECT_LT(t.y, 11 - 0.5); // nothing below the bottom margin
            printed << t.text.split(QLatin1Char(' '));
        }
    }
    // The number of lines actually drawn across pages must equal what lineCount predicted before
    // printing.
    EXPECT_EQ(lines, needed);
    EXPECT_EQ(printed, words); // every word once, in order, across the pages
}

TEST(ReportCanvas, WrapKeepsLineBreaksAndBreaksOverlongWords)
{
    ReportCanvas c;
    c.setFont(QStringLiteral("Courier New"), 12);                      // every character equally wide
    // The extra 1e-9 keeps exactly ten characters within the limit despite rounding.
    const double w = c.textWidth(QStringLiteral("0123456789")) + 1e-9; // ten characters
    // "aaaa bbbb" is nine characters and fits; adding " cccc" would make fourteen, so the break
    // falls at that space.
    EXPECT_EQ(c.wrapText(QStringLiteral("aaaa bbbb cccc"), w),
              (QStringList{QStringLiteral("aaaa bbbb"), QStringLiteral("cccc")}));
    // CRLF and LF both end a line, a blank line becomes an empty entry, and a trailing newline
    // adds no extra empty line.
    EXPECT_EQ(c.wrapText(QStringLiteral("one\r\n\r\ntwo\n"), w),
              (QStringList{QStringLiteral("one"), QString(), QStringLiteral("two")}));
    // A word longer than the width is cut at the width: 25 letters give 10, 10 and 5.
    EXPECT_EQ(c.wrapText(QStringLiteral("abcdefghijklmnopqrstuvwxy"), w),
              (QStringList{QStringLiteral("abcdefghij"), QStringLiteral("klmnopqrst"), QStringLiteral("uvwxy")}));
    EXPECT_TRUE(c.wrapText(QString(), w).isEmpty());
}

TEST(ReportCanvas, RunCallsHeaderBodyAndFooterOnEveryPage)
{
    ReportCanvas canvas;
    SampleReport sample;
    sample.rows = 130;
    sample.attach(canvas);
    ASSERT_TRUE(canvas.execute());
    const ReportRecording &rec = canvas.recording();
    ASSERT_EQ(rec.pageCount(), 3);
    EXPECT_EQ(
        sample.events,
        (QStringList{"before", "header 1", "body 1", "footer 1", "header 2", "footer 2", "header 3", "footer 3"}));
    for (int p = 0; p < 3; ++p) {
        QString text = rec.pageText(p);
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1").arg(p + 1))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Status Report")));
        EXPECT_TRUE(text.contains(QStringLiteral("Date: 12/14/2026")));
    }
    // Every row once, in order, and none below the footer.
    QStringList numbers;
    for (const ReportPage &p : rec.pages)
        for (const ReportTextRun &t : p.texts)
            if (t.text.startsWith(QLatin1Char('A')) && t.text.size() == 7 && t.text[1].isDigit())
                numbers << t.text;
    ASSERT_EQ(numbers.size(), 130);
    EXPECT_EQ(numbers.first(), SampleReport::accountNumber(0));
    EXPECT_EQ(numbers.last(), SampleReport::accountNumber(129));
    // A second run starts over.
    ASSERT_TRUE(canvas.execute());
    // Three pages rather than six shows execute() clears the previous recording.
    EXPECT_EQ(canvas.recording().pageCount(), 3);
}

TEST(ReportCanvas, NewPageInsideHeaderIsRefused)
{
    ReportCanvas c;
    c.setOnPrintHeader([](ReportCanvas &canvas) { canvas.newPage(); });
    // Starting a page from inside the header is refused with ReportError thrown out of execute(),
    // and the run is left stopped.
    EXPECT_THROW(c.execute(), ReportError);
    EXPECT_FALSE(c.running());
    // Drawing is only allowed during a run.
    EXPECT_THROW(c.print(QStringLiteral("outside a run")), ReportError);
}

struct AbortCase
{
    // Test name.
    const char *name;
    // Optional, and skipped when null; runs inside the before-print callback.
    std::function<void(ReportCanvas &)> beforePrint;
    // The report body.
    std::function<void(ReportCanvas &)> body;
    // The callback events expected, in order.
    QStringList events;
};

static void PrintTo(const AbortCase &c, std::ostream *os)
{
    *os << c.name;
}

class ReportCanvasAbort : public ::testing::TestWithParam<AbortCase>
{ };

TEST_P(ReportCanvasAbort, StopsAtTheNextStepAndWritesNothing)
{
    qmktest::TempFolder folder;
    // A report file already holds content, and the test requires an aborted run to leave it
    // untouched.
    const QString file = folder.file("001RP.RPT");
    {
        QFile previous(file);
        ASSERT_TRUE(previous.open(QIODevice::WriteOnly));
        previous.write("previous report");
    }
    QStringList events;
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(folder.file("printed.pdf"));
    ReportCanvas c;
    c.setFileName(file);
    c.setPrinter(&printer);
    c.setOnBeforePrint([&](ReportCanvas &canvas) {
        events << QStringLiteral("before");
        if (GetParam().beforePrint)
            GetParam().beforePrint(canvas);
    });
    c.setOnPrintHeader(
        [&](ReportCanvas &canvas) { events << QStringLiteral("header %1").arg(canvas.currentPage()); });
    c.setOnPrintFooter(
        [&](ReportCanvas &canvas) { events << QStringLiteral("footer %1").arg(canvas.currentPage()); });
    c.setOnPrint([&](ReportCanvas &canvas) {
        events << QStringLiteral("body");
        GetParam().body(canvas);
        events << QStringLiteral("body returned");
    });
    // An aborted run makes execute() return false and leaves aborted() true.
    EXPECT_FALSE(c.execute());
    EXPECT_TRUE(c.aborted());
    EXPECT_EQ(events, GetParam().events);
    QFile previous(file);
    ASSERT_TRUE(previous.open(QIODevice::ReadOnly));
    EXPECT_EQ(previous.readAll(), QByteArray("previous report"));
    // No PDF is created, so the printer output file is never opened.
    EXPECT_FALSE(QFile::exists(folder.file("printed.pdf"))); // nothing printed
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportCanvasAbort,
                         ::testing::Values(AbortCase{"InBeforePrint",
                                                     [](ReportCanvas &c) { c.abort(); },
                                                     [](ReportCanvas &) {},
                                                     {"before"}},
                                           AbortCase{"BodyKeepsDrawing",
                                                     nullptr,
                                                     [](ReportCanvas &c) {
                                                         // newPage already produced footer 1 and header 2,
                                                         // but after abort no footer 2 is recorded.
                                                         c.newPage();
                                                         c.abort();
                                                         // The body does not look at aborted(); its next step ends the run,
                                                         // even through a handler that catches std::exception.
                                                         try {
                                                             // "body returned" is absent from the expected
                                                             // events, so the step that ends the run is not
                                                             // something this std::exception handler catches.
                                                             for (int i = 0; i < 1000; ++i)
                                                                 c.printLn(QStringLiteral("row"));
                                                         } catch (const std::exception &) {
                                                         }
                                                     },
                                                     {"before", "header 1", "body", "footer 1", "header 2"}},
                                           AbortCase{"BodyReturns",
                                                     nullptr,
                                                     [](ReportCanvas &c) { c.abort(); },
                                                     {"before", "header 1", "body", "body returned"}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(ReportCanvas, AbortFromAButtonWhileTheRunLetsMessagesThrough)
{
    ReportCanvas c;
    // With event processing on, the zero-delay timer below can fire during the run's drawing
    // calls, and that is the only way the abort can arrive.
    c.setProcessEvents(true);
    int rows = 0;
    c.setOnPrint([&](ReportCanvas &canvas) {
        // What a Cancel button's click does, delivered as a window message.
        QTimer::singleShot(0, [&canvas] { canvas.abort(); });
        for (rows = 0; rows < 100000; ++rows) {
            canvas.printLn(QStringLiteral("row"));
            // A new page starts while at least one line is left, so rows never run past the bottom
            // margin.
            if (canvas.linesLeft() < 2)
                canvas.newPage();
        }
    });
    EXPECT_FALSE(c.execute());
    // Fewer than 100000 rows shows the queued abort ended the loop mid-run.
    EXPECT_LT(rows, 100000);
}

TEST(ReportCanvas, StatusTextFillsItsPlaceHolders)
{
    QLabel label;
    ReportCanvas c;
    c.setStatusLabel(&label);
    c.setStatusDevice(QStringLiteral("Office Laser"), QStringLiteral("usb://1"));
    // In the format, \r becomes a newline, %d the device name, %t the second device string and %p
    // the current page.
    c.setStatusFormat(QStringLiteral("Printing\rDocument\ron the\r%d\ron %t\rpage %p"));
    QStringList seen;
    c.setOnPrint([&](ReportCanvas &canvas) {
        seen << label.text();
        canvas.newPage();
        // The label is refreshed on each new page, so it shows page 2 here.
        seen << label.text();
    });
    ASSERT_TRUE(c.execute());
    EXPECT_EQ(seen,
              (QStringList{"Printing\nDocument\non the\nOffice Laser\non usb://1\npage 1",
                           "Printing\nDocument\non the\nOffice Laser\non usb://1\npage 2"}));
    // %% yields a literal %, and refreshStatus applies a new format outside a run.
    c.setStatusFormat(QStringLiteral("\rReport Completed! 100%%"));
    c.refreshStatus();
    EXPECT_EQ(label.text(), QStringLiteral("\nReport Completed! 100%"));
}

// --- label sheets

TEST(ReportLabelSheet, PositionsFillRowByRowAndSheetsFollow)
{
    ReportLabelSheet sheet; // Avery 5160
    sheet.columns = 3;
    sheet.rows = 10;
    sheet.labelWidth = 2.625;
    sheet.labelHeight = 1;
    sheet.pitchH = 2.75;
    sheet.pitchV = 1;
    sheet.marginLeft = 0.188;
    sheet.marginTop = 0.5;
    EXPECT_EQ(sheet.perSheet(), 30);
    EXPECT_EQ(sheet.labelRect(0), QRectF(0.188, 0.5, 2.625, 1));
    // Labels fill row by row: index 4 on a three-column sheet is row 1, column 1, so x = 0.188 +
    // 2.75 and y = 0.5 + 1.
    EXPECT_EQ(sheet.labelRect(4).topLeft(), QPointF(0.188 + 2.75, 1.5));
    // The text area is inset 0.08 on every side: 0.188 + 0.08 = 0.268, and the width shrinks by
    // 0.16.
    EXPECT_EQ(sheet.textArea(0), QRectF(0.268, 0.58, 2.625 - 0.16, 1 - 0.16));
    EXPECT_EQ(sheet.sheetOf(29), 0);
    EXPECT_EQ(sheet.sheetOf(30), 1);
    // Indexes wrap modulo perSheet, so label 30 takes the same place on the next sheet.
    EXPECT_EQ(sheet.labelRect(30), sheet.labelRect(0));
    // startPosition counts from 1: position 29 is slot 28, row 9 and column 1, which leaves slots
    // 28 and 29, so label 2 starts sheet 1 at its first slot.
    sheet.startPosition = 29; // two positions left on the first sheet
    EXPECT_EQ(sheet.labelRect(0).topLeft(), QPointF(0.188 + 2.75, 9.5));
    EXPECT_EQ(sheet.sheetOf(2), 1);
    EXPECT_EQ(sheet.labelRect(2).topLeft(), QPointF(0.188, 0.5));
}

TEST(ReportLabelSheet, PrintsLabelsAndStartsAPagePerFullSheet)
{
    ReportLabelSheet sheet;
    sheet.columns = 2;
    sheet.rows = 2;
    int left = 9;
    ReportCanvas c;
    c.setOnPrint([&](ReportCanvas &canvas) {
        // The first callback says whether more labels remain; the second draws one label into its
        // text area; the return value counts the labels drawn.
        int drawn = sheet.printLabels(
            canvas, [&] { return left > 0; },
            [&](ReportCanvas &cv, const QRectF &area) {
                cv.setFont(QStringLiteral("Arial"), 10);
                cv.printBlock(area.left(), area.top() + 0.05,
                              {QStringLiteral("  Attn: Claims %1").arg(left), QStringLiteral("  PO Box 1")});
                --left;
            });
        EXPECT_EQ(drawn, 9);
    });
    ASSERT_TRUE(c.execute());
    const ReportRecording &rec = c.recording();
    // Two by two gives four labels per sheet, so nine labels need 4 + 4 + 1, one page per sheet.
    ASSERT_EQ(rec.pageCount(), 3); // 4 + 4 + 1
    // The last page holds one label, whose two block lines make two runs.
    EXPECT_EQ(rec.pages[2].texts.size(), 2u);
    const ReportTextRun &first = rec.pages[0].texts[0];
    // The expected x values imply a default left margin of 1 inch, a horizontal pitch of 4.125 and
    // the 0.08 text inset; the leading spaces stay inside the run text and do not move x.
    EXPECT_NEAR(first.x, 1.08, kEps);
    EXPECT_GT(first.y, 0.5 + 0.08 + 0.05);
    EXPECT_NEAR(rec.pages[0].texts[2].x, 1 + 4.125 + 0.08, kEps); // second column
}
