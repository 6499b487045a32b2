/*
 * Unit tests for the label layer: the stock table and its six edit texts, parsing of typed edits,
 * paper sizes, round trips of the label settings through an INI file, and the lines a LabelJob
 * builds. Drawing tests pass a job through run(), which executes it on a recording canvas. They
 * then inspect the recorded text runs, whose positions are in inches. The queue tests use a
 * fixture whose shared table holds four rows, of which only the third is ticked.
 */
#include "letters/LabelJob.h"
#include "letters/LabelPrintQueue.h"
#include "letters/LabelSettings.h"
#include "letters/LabelStock.h"

#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/reportkit/ReportCanvas.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/IniContents.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "LetterToolsDataFolder.h"

#include <gtest/gtest.h>

using letters::LabelAddressee;
using letters::LabelJob;
using letters::LabelPaperSize;
using letters::LabelPrintQueue;
using letters::LabelSettings;
using letters::LabelStock;

namespace {

struct StockCase
{
    // Stock name as passed to LabelStock::find.
    const char *name;
    QStringList edits; // left, top, pitch H, pitch V, columns, rows
    // Expected label size in inches once the stock is applied to a sheet.
    double labelWidth, labelHeight;
};

TEST(LabelsStock, EveryStockFillsTheEditsInShortestForm)
{
    // Expected edits are in shortest form: "0.5" and "1", never padded decimals. Stock 5660 has a
    // left margin of 0 and a label width equal to its pitch of 2.833, so its labels touch.
    const StockCase cases[] = {
        {"Avery Address 5160", {"0.188", "0.5", "2.75", "1", "3", "10"}, 2.625, 1},
        {"Avery Address 5161", {"0.156", "0.5", "4.188", "1", "2", "10"}, 4, 1},
        {"Avery Address 5162", {"0.156", "0.833", "4.188", "1.333", "2", "7"}, 4, 1.333},
        {"Avery Address 5660", {"0", "0.5", "2.833", "1", "3", "10"}, 2.833, 1},
        {"Avery Address 5661", {"0", "0.5", "4.25", "1", "2", "10"}, 4.25, 1},
        {"Avery Shipping 5163", {"0.156", "0.5", "4.188", "2", "2", "5"}, 4, 2},
        {"Avery Shipping 5164", {"0.156", "0.5", "4.188", "3.333", "2", "3"}, 4, 3.333},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto stock = LabelStock::find(QString::fromLatin1(c.name));
        ASSERT_TRUE(stock.has_value());
        reportkit::ReportLabelSheet sheet;
        stock->applyTo(sheet);
        EXPECT_EQ(LabelStock::editTexts(sheet), c.edits);
        EXPECT_DOUBLE_EQ(sheet.labelWidth, c.labelWidth);
        EXPECT_DOUBLE_EQ(sheet.labelHeight, c.labelHeight);
    }
    // The custom entry has no stock behind it, though names() lists it last among its 11 entries.
    EXPECT_FALSE(LabelStock::find(LabelStock::CustomName).has_value());
    EXPECT_EQ(LabelStock::names().size(), 11);
    EXPECT_EQ(LabelStock::names().last(), QStringLiteral("Custom Label Size"));
}

TEST(LabelsStock, EditsStopAtTheFirstTextThatIsNoNumber)
{
    struct Case
    {
        QStringList texts;
        int taken;
        QStringList after;
    };
    // applyEdits takes texts in order until the first one that is not an acceptable number and
    // returns that count. Later fields keep the starting layout (left 1, top 0.5, pitch 4.125 ×
    // 2.5, 2 × 4). For example, "abc" stops after one, "2.5" columns stops after four, and an
    // empty first text takes none. Padded " 0.4 " is accepted. Rows of 0 or 51 and 65536 columns
    // are refused, while 50 columns are taken.
    const Case cases[] = {
        {{".25", "0.75", "3", "1.5", "2", "6"}, 6, {"0.25", "0.75", "3", "1.5", "2", "6"}},
        {{"0.3", "abc", "3", "1.5", "2", "6"}, 1, {"0.3", "0.5", "4.125", "2.5", "2", "4"}},
        {{"0.3", "0.6", "3", "1.5", "2.5", "6"}, 4, {"0.3", "0.6", "3", "1.5", "2", "4"}},
        {{"", "0.6", "3", "1.5", "2", "6"}, 0, {"1", "0.5", "4.125", "2.5", "2", "4"}},
        {{" 0.4 ", "0.6", "3", "1.5", "3", "0"}, 5, {"0.4", "0.6", "3", "1.5", "3", "4"}},
        // Counts past any stock would overflow the count of labels on a sheet.
        {{"0.3", "0.6", "3", "1.5", "65536", "65536"}, 4, {"0.3", "0.6", "3", "1.5", "2", "4"}},
        {{"0.3", "0.6", "3", "1.5", "50", "51"}, 5, {"0.3", "0.6", "3", "1.5", "50", "4"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.texts.join(QLatin1Char('|')).toStdString());
        reportkit::ReportLabelSheet sheet; // the window's starting layout
        EXPECT_EQ(LabelStock::applyEdits(sheet, c.texts), c.taken);
        EXPECT_EQ(LabelStock::editTexts(sheet), c.after);
    }
}

TEST(LabelsPaper, SizesSetTheirPaperAndEnvelopePositions)
{
    struct Case
    {
        const char *name;
        QString width, height;
        bool wide;
        QSizeF paper;
    };
    // Named sizes ignore the typed texts, as Letter with "x" and "y" shows. Envelopes, given wide
    // 9.5 × 4.125, come back with the smaller side first. A custom size follows the texts in
    // either orientation, and unreadable texts fall back to Letter.
    const Case cases[] = {
        {"Letter (8 1/2in x 11in)", "x", "y", false, {8.5, 11}},
        {"Legal (8 1/2in x 14in)", "8.5", "14", false, {8.5, 14}},
        {"Envelope #10 (4 1/8in x 9 1/2in)", "9.5", "4.125", true, {4.125, 9.5}},
        {"Envelope Monarch (3 7/8in x 7 1/2in)", "7.5", "3.875", true, {3.875, 7.5}},
        {"Custom Page Size", "5", "7", false, {5, 7}},
        {"Custom Page Size", "7", "5", true, {5, 7}},
        {"Custom Page Size", "five", "7", false, {8.5, 11}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const auto paper = LabelPaperSize::paperFor(QString::fromLatin1(c.name), c.width, c.height, c.wide);
        ASSERT_TRUE(paper.has_value());
        EXPECT_NEAR(paper->width(), c.paper.width(), 1e-9);
        EXPECT_NEAR(paper->height(), c.paper.height(), 1e-9);
    }
    // A name outside the list gives no paper at all.
    EXPECT_FALSE(LabelPaperSize::paperFor(QStringLiteral("A4"), "8", "11", false).has_value());
    const auto env = LabelPaperSize::find(QStringLiteral("Envelope #10 (4 1/8in x 9 1/2in)"));
    ASSERT_TRUE(env.has_value());
    EXPECT_TRUE(env->envelope);
    // Envelope entries carry their delivery and return positions as texts, in inches.
    EXPECT_EQ(QStringList({env->deliveryLeft, env->deliveryTop, env->returnLeft, env->returnTop}),
              QStringList({"3.75", "2.25", ".25", ".25"}));
}

TEST(LabelsSettings, DefaultsWhenMissingAndEveryKeyComesBack)
{
    qmktest::TempFolder folder;
    ini::IniFile ini(folder.file(QStringLiteral("QMK.INI")));
    // A file with no keys loads as a default-built LabelSettings.
    EXPECT_EQ(LabelSettings::load(ini), LabelSettings{});
    LabelSettings s;
    s.paperSize = QStringLiteral("Custom Page Size");
    s.width = QStringLiteral("9.5");
    s.height = QStringLiteral("4.125");
    s.tall = false;
    s.wide = true;
    s.marginLeft = QStringLiteral("0.3");
    s.rows = QStringLiteral("7");
    s.labelType = QStringLiteral("Avery Shipping 5163");
    s.labelFont = {QStringLiteral("Courier New"), 12};
    s.returnFont = {QStringLiteral("Times New Roman"), 9};
    s.dontPrintReturn = false;
    s.delFromTop = QStringLiteral("2.5");
    s.returnFromLeft = QStringLiteral("0.4");
    s.save(ini);
    EXPECT_EQ(LabelSettings::load(ini), s);
    // The boolean is stored as "1", and the font size under its own FontLabelSize key.
    EXPECT_EQ(ini.readString(QStringLiteral("PaperSettings"), QStringLiteral("Wide")), QStringLiteral("1"));
    EXPECT_EQ(ini.readString(QStringLiteral("LabelSettings"), QStringLiteral("FontLabelSize")),
              QStringLiteral("12"));
}

// A workstation's QMK.INI with every label key set to something other than its default: each
// key must be found under its stored spelling, and saving must write the same keys back.
TEST(LabelsSettings, AWorkstationsStoredKeysAreReadAndWrittenBackUnchanged)
{
    qmktest::TempFolder folder;
    qmktest::writeText(folder.file("stored.ini"),
                       "[PaperSettings]\nSize=Custom Page Size\nWidth=9.5\nHeight=4.125\n"
                       "Tall=0\nWide=1\n"
                       "[LabelSettings]\nMarginLeft=0.3\nMarginTop=0.25\nSpacingH=4\n"
                       "SpacingV=2\nColumns=2\nRows=5\nLabelType=Avery Shipping 5163\n"
                       "FontLabel=Courier New\nFontLabelSize=12\nFontDelivery=Verdana\n"
                       "FontDeliverySize=14\nFontReturn=Times New Roman\nFontReturnSize=9\n"
                       "DontPrintReturn=0\n"
                       "[EnvelopeSettings]\nDelFromLeft=3.75\nDelFromTop=2.25\n"
                       "ReturnFromLeft=0.4\nReturnFromTop=0.5\n");
    // Every field is loaded from the stored spellings and saved to a second file. Both files are
    // compared as iniContents reads them.
    const LabelSettings stored = LabelSettings::load(ini::IniFile(folder.file("stored.ini")));
    ini::IniFile written(folder.file("written.ini"));
    stored.save(written);
    EXPECT_EQ(qmktest::iniContents(folder.file("written.ini")), qmktest::iniContents(folder.file("stored.ini")));
}

TEST(LabelsJob, LinesOfLabelsEnvelopesAndReturnAddress)
{
    const LabelAddressee full{true, "Jane Roe", "Acme Health Plan", "PO Box 12\r\nDallas, TX  75201\n"};
    // Label lines get a two-space indent and an "Attn: " line when there is a contact. CRLF and LF
    // both split the address, and a trailing newline adds no empty line. Delivery lines are the
    // same without the indent.
    EXPECT_EQ(LabelJob::labelLines(full),
              QStringList({"  Attn: Jane Roe", "  Acme Health Plan", "  PO Box 12", "  Dallas, TX  75201"}));
    EXPECT_EQ(LabelJob::deliveryLines(full),
              QStringList({"Attn: Jane Roe", "Acme Health Plan", "PO Box 12", "Dallas, TX  75201"}));
    const LabelAddressee noContact{true, "", "Acme", "1 Main St\n2nd floor"};
    EXPECT_EQ(LabelJob::labelLines(noContact), QStringList({"  Acme", "  1 Main St", "  2nd floor"}));
    // With no contact, name or address there is nothing to print.
    EXPECT_TRUE(LabelJob::labelLines(LabelAddressee{true, "", "", ""}).isEmpty());
}

// Runs a job on a canvas and returns what it drew.
reportkit::ReportRecording run(const LabelJob &job, bool *completed = nullptr)
{
    // The lambda holds the job by reference; the job outlives it because the recording is taken
    // before run() returns.
    reportkit::ReportCanvas canvas;
    canvas.setOnPrint([&job](reportkit::ReportCanvas &c) { job.draw(c); });
    // execute() returns false when the job aborts, as the envelope warning test shows.
    const bool ok = canvas.execute();
    if (completed)
        *completed = ok;
    return canvas.takeRecording();
}

// Left end of the first text run whose text starts with the given words.
const reportkit::ReportTextRun *runStarting(const reportkit::ReportPage &page, const QString &text)
{
    // Returns the first match in page order. The pointer aims into page.texts, so it is valid only
    // while that recording lives.
    for (const auto &r : page.texts)
        if (r.text.startsWith(text))
            return &r;
    return nullptr;
}

TEST(LabelsJob, LabelsFillTheSheetRowByRowAndStartNewSheets)
{
    LabelJob job;
    LabelStock::find(QStringLiteral("Avery Address 5160"))->applyTo(job.sheet);
    // A 5160 sheet holds 3 × 10 = 30 labels, so the 31st must open a second page.
    for (int i = 1; i <= 31; ++i)
        job.rows.push_back({true, QString(), QStringLiteral("Name %1").arg(i), QString()});
    const auto rec = run(job);
    ASSERT_EQ(rec.pageCount(), 2);
    struct Case
    {
        int label; // from 1
        int page;
        double left, top; // corner of the label
    };
    // Label corners follow margin plus pitch. Label 2 is at 0.188 + 2.75 = 2.938, label 4 starts
    // row two at 0.5 + 1 = 1.5, and label 30 is at column 3, row 10: 5.688, 0.5 + 9 × 1 = 9.5.
    const Case cases[] = {{1, 0, 0.188, 0.5}, {2, 0, 2.938, 0.5},  {3, 0, 5.688, 0.5},
                          {4, 0, 0.188, 1.5}, {30, 0, 5.688, 9.5}, {31, 1, 0.188, 0.5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const auto *r = runStarting(rec.pages[c.page], QStringLiteral("  Name %1").arg(c.label));
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->text, QStringLiteral("  Name %1").arg(c.label));
        // Text starts at the text area (0.08 border) and 0.05 below its top.
        EXPECT_NEAR(r->x, c.left + 0.08, 1e-6);
        // The base line must fall within a quarter inch below the text area's top offset.
        EXPECT_GT(r->y, c.top + 0.08 + 0.05);
        EXPECT_LT(r->y, c.top + 0.08 + 0.05 + 0.25);
    }
}

TEST(LabelsJob, OverLongLinesWrapInsideTheLabelKeepingTheIndent)
{
    LabelJob job;
    LabelStock::find(QStringLiteral("Avery Address 5160"))->applyTo(job.sheet);
    job.rows.push_back(
        {true, QString(),
         QStringLiteral("Northern Regional Consolidated Health Insurance Plan of Greater Springfield"),
         QStringLiteral("PO Box 12")});
    const auto rec = run(job);
    ASSERT_EQ(rec.pageCount(), 1);
    const auto &texts = rec.pages[0].texts;
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts.back().text, QStringLiteral("  PO Box 12"));
    QString name;
    // Every run except the last belongs to the wrapped name and keeps the two-space indent. Joined
    // without the indent, the runs rebuild the name word for word.
    for (size_t i = 0; i + 1 < texts.size(); ++i) {
        EXPECT_TRUE(texts[i].text.startsWith(QStringLiteral("  "))) << texts[i].text.toStdString();
        name += texts[i].text.mid(2) + QLatin1Char(' ');
    }
    EXPECT_EQ(name.simplified(), job.rows[0].name);
}

// A label with more lines than its stock holds: the font steps down to the floor first, and only
// the lines that still do not fit are left off, from the bottom, and counted. Every line's base
// line stays inside its label.
TEST(LabelsJob, AFullLabelPrintsSmallerThenLosesItsLastLinesAndIsCounted)
{
    const auto addressOf = [](int lines) {
        QStringList out;
        for (int i = 1; i <= lines; ++i)
            out << QStringLiteral("Line %1").arg(i);
        return out.join(QLatin1Char('\n'));
    };
    const struct
    {
        const char *stock;
        int addressLines;
        bool smaller; // printed below the chosen size
        int cut;      // labels counted as cut
        const char *lastLine;
    } cases[] = {
        {"Avery Address 5160", 2, false, 0, "  Line 2"},
        {"Avery Address 5160", 5, true, 0, "  Line 5"},
        {"Avery Address 5160", 12, true, 1, nullptr},
        {"Avery Shipping 5164", 12, false, 0, "  Line 12"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1, %2 lines").arg(QLatin1String(c.stock)).arg(c.addressLines).toStdString());
        LabelJob job;
        const auto stock = LabelStock::find(QLatin1String(c.stock));
        stock->applyTo(job.sheet);
        job.rows.push_back(
            {true, QStringLiteral("Claims"), QStringLiteral("Acme Health"), addressOf(c.addressLines)});
        // A second label follows, so its first run marks where the first label's runs end.
        job.rows.push_back({true, QString(), QStringLiteral("Next Label"), QString()});
        const auto rec = run(job);
        ASSERT_EQ(rec.pageCount(), 1);
        EXPECT_EQ(job.cutLabels(), c.cut);
        if (c.cut) {
            EXPECT_EQ(LabelJob::cutMessage(c.cut),
                      "1 label had more lines than fit on the label; the lines that did not fit were left off.");
        }
        const auto &texts = rec.pages[0].texts;
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.front().text, QStringLiteral("  Attn: Claims"));
        // A run names its font by key, and the recording's font table gives that font's size.
        const double size = rec.fonts.at(texts.front().font).size;
        EXPECT_EQ(size < job.settings.labelFont.size, c.smaller) << size;
        EXPECT_GE(size, LabelJob::MinLabelFontSize);
        QString last;
        for (const auto &r : texts) {
            if (r.text == QStringLiteral("  Next Label"))
                break;
            // marginTop + labelHeight is the bottom of the first label's row.
            EXPECT_LT(r.y, stock->marginTop + stock->labelHeight) << r.text.toStdString();
            last = r.text;
        }
        if (c.lastLine) {
            EXPECT_EQ(last, QLatin1String(c.lastLine));
        } else {
            // When lines are cut, the last address line must be the one left off.
            EXPECT_NE(last, QStringLiteral("  Line 12"));
        }
    }
}

TEST(LabelsJob, EnvelopesCarryReturnAddressUnlessSwitchedOff)
{
    LabelJob job;
    job.kind = LabelJob::Kind::Envelopes;
    job.returnAddress = {"Lakeside Family Medical Group", "Springfield, IL  62704"};
    job.settings.delFromLeft = QStringLiteral("3.75");
    job.settings.delFromTop = QStringLiteral("2.25");
    job.settings.returnFromLeft = QStringLiteral(".25");
    job.settings.returnFromTop = QStringLiteral(".25");
    // The same job is printed twice, once with the return address on and once off, giving one page
    // per row.
    job.rows = {{true, "Jane Roe", "Acme Health Plan", "PO Box 12"}, {true, "", "Second Plan", ""}};
    for (bool dontPrint : {false, true}) {
        SCOPED_TRACE(dontPrint);
        job.settings.dontPrintReturn = dontPrint;
        const auto rec = run(job);
        ASSERT_EQ(rec.pageCount(), 2);
        const auto *attn = runStarting(rec.pages[0], QStringLiteral("Attn: Jane Roe"));
        ASSERT_NE(attn, nullptr);
        EXPECT_NEAR(attn->x, 3.75, 1e-6);
        EXPECT_GT(attn->y, 2.25);
        EXPECT_EQ(runStarting(rec.pages[1], QStringLiteral("Second Plan")) != nullptr, true);
        // The return address is looked for on the second page as well, so it must print on every
        // envelope.
        const auto *ret = runStarting(rec.pages[1], QStringLiteral("Lakeside"));
        EXPECT_EQ(ret == nullptr, dontPrint);
        if (ret) {
            EXPECT_NEAR(ret->x, 0.25, 1e-6);
        }
    }
}

TEST(LabelsJob, EnvelopePositionThatIsNoNumberAbortsWithWarning)
{
    ui::ScriptedDialogs dialogs;
    LabelJob job;
    job.kind = LabelJob::Kind::Envelopes;
    // Only the return top is unreadable, and that alone must abort the whole print.
    job.settings.returnFromTop = QStringLiteral("top");
    job.rows = {{true, "", "Acme", ""}};
    bool completed = true;
    run(job, &completed);
    EXPECT_FALSE(completed);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"Invalid Value in Envelope settings."});
}

class LabelsQueue : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        useFreshDataFolder(folder);
        ASSERT_TRUE(LabelPrintQueue::open(queue));
        for (int i = 1; i <= 4; ++i)
            LabelPrintQueue::add(queue, {i == 3, QString(), QStringLiteral("Row %1").arg(i), QString()});
    }
    qmktest::TempFolder folder;
    dbf::Table queue;
};

TEST_F(LabelsQueue, TicksAreStoredForEveryoneAndTheCursorStaysPut)
{
    queue.first();
    queue.next(); // "Row 2"
    // Ticking writes through to the file, since a separate handle sees all four, and the cursor
    // stays on the row it was on.
    LabelPrintQueue::setAllIncluded(queue, true);
    EXPECT_EQ(queue.text(QStringLiteral("NAME")), QStringLiteral("Row 2"));
    dbf::Table other;
    ASSERT_TRUE(LabelPrintQueue::open(other));
    EXPECT_EQ(LabelPrintQueue::tickedRows(other).size(), 4u);
    LabelPrintQueue::setAllIncluded(queue, false);
    EXPECT_TRUE(LabelPrintQueue::tickedRows(other).empty());
}

TEST_F(LabelsQueue, OnlyTickedRowsInQueueOrder)
{
    const auto rows = LabelPrintQueue::tickedRows(queue);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].name, QStringLiteral("Row 3"));
}

TEST_F(LabelsQueue, RemoveAllEmptiesTheSharedQueue)
{
    LabelPrintQueue::removeAll(queue);
    dbf::Table other;
    ASSERT_TRUE(LabelPrintQueue::open(other));
    EXPECT_TRUE(other.isEmpty());
}

TEST_F(LabelsQueue, ARowLockedElsewhereStopsMarkingWithAClearError)
{
    dbf::Table other;
    ASSERT_TRUE(LabelPrintQueue::open(other));
    other.first();
    other.edit(); // another workstation is editing "Row 1"
    queue.first();
    // Another handle's edit locks "Row 1". Marking must throw DbfError and leave this handle in
    // Browse rather than mid-edit.
    EXPECT_THROW(LabelPrintQueue::setAllIncluded(queue, true), dbf::DbfError);
    EXPECT_EQ(queue.state(), dbf::Table::State::Browse);
    // Cancelling releases the other handle's lock before the table closes.
    other.cancel();
}

} // namespace
