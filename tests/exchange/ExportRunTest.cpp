/*
 * Runs whole exports against copies of the group tables and checks three things: the written file,
 * the EXPORTED marks left in the tables and the outcome each run reports. The fixture empties the
 * accounts table, adds one carrier row and points the output at out.txt in the data folder. Its
 * helpers add accounts, user-field rows and notes, read the marks back as text and build settings
 * with only chosen items ticked. Some tests drive ExportRun step by step, opening the group tables
 * and formatting the current account or its notes; others call run and inspect its result. The
 * last test loads and saves ExportSettings through its configuration file.
 */
#include "exchange/ExportRun.h"
#include "exchange/ExportSettings.h"

#include "core/AppState.h"
#include "core/DateFormat.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/richtext/Memo.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/InstalledDataFolder.h"
#include "support/TestSupport.h"
#include "ExchangeDataFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

using exchange::ExportNoteLines;
using exchange::ExportRun;
using exchange::ExportSettings;
using Layout = ExportSettings::Layout;
using Records = ExportSettings::Records;

// A box 1000 characters wide, so no note line in these tests wraps and each text line of a note
// gives one output line.
ExportNoteLines wideNoteBox()
{
    return ExportNoteLines(1000, [](const QString &s) { return int(s.size()); });
}

class ExportRunTest : public qmktest::ExchangeDataFolder
{
protected:
    void SetUp() override
    {
        // Returns at once if the base set-up failed, so nothing below touches its data folder.
        ASSERT_NO_FATAL_FAILURE(ExchangeDataFolder::SetUp());
        // The groups start with a placeholder account; these tests write their own accounts.
        qmktest::deleteAllRows(dir + "Working_Accounts.dbf");
        // The one carrier row. Its CARRIER key is the one the test account's first policy names,
        // while "Gone Carrier" on the second policy matches no row.
        carriers.open(dir + "Carriers.dbf");
        carriers.append();
        carriers.setText("CARRIER", "Acme Health1");
        carriers.setText("NAME", "Acme Health");
        carriers.setMemo("ADDRESS", "PO Box 9\r\nDallas TX");
        carriers.setText("PHONE", "555-0100");
        carriers.setText("FAX", "555-0199");
        carriers.post();
        // Every run writes here unless a test sets its own outputFile.
        settings.outputFile = dir + "out.txt";
    }

    void TearDown() override
    {
        carriers.close();
        ExchangeDataFolder::TearDown();
    }

    // Adds one account row, where each extra pair sets a field by name. Fields left out keep a new
    // row's values; EXPORTED, for one, reads back as null.
    void addAccount(const QString &number, const QString &name,
                    std::initializer_list<std::pair<const char *, QVariant>> values = {})
    {
        dbf::Table t;
        t.open(dir + "Working_Accounts.dbf");
        t.append();
        t.setText("ACTNUMBER", number);
        t.setText("ACTNAME", name);
        for (const auto &[field, value] : values)
            t.setValue(field, value);
        t.post();
    }

    // Adds a Working_Fields row tied to an account by ACTNUMBER.
    void addUserRow(const QString &number, std::initializer_list<std::pair<const char *, QVariant>> values)
    {
        dbf::Table t;
        t.open(dir + "Working_Fields.dbf");
        t.append();
        t.setText("ACTNUMBER", number);
        for (const auto &[field, value] : values)
            t.setValue(field, value);
        t.post();
    }

    // DATE is fixed so expected lines can spell it 11/02/2026. A QByteArray is stored as memo
    // bytes unchanged, other non-empty text as memo text, and an empty value leaves NOTE
    // unwritten. A null exported value leaves the mark null.
    void addNote(const QString &number, const QString &desc, const QVariant &text,
                 const QVariant &exported = QVariant())
    {
        dbf::Table t;
        t.open(dir + "Working_Notes.dbf");
        t.append();
        t.setText("ACTNUMBER", number);
        t.setText("NOTEDESC", desc);
        t.setDate("DATE", QDate(2026, 11, 2));
        if (text.typeId() == QMetaType::QByteArray)
            t.setMemoBytes("NOTE", text.toByteArray());
        else if (!text.toString().isEmpty())
            t.setMemo("NOTE", text.toString());
        t.setValue("EXPORTED", exported);
        t.post();
    }

    // EXPORTED of every row of a group table, by ACTNUMBER (notes: ACTNUMBER/NOTEDESC).
    QMap<QString, QString> marks(const char *suffix)
    {
        // If two rows share a key, the later row read wins.
        QMap<QString, QString> out;
        dbf::Table t;
        t.open(dir + "Working" + suffix);
        for (t.first(); !t.eof(); t.next()) {
            QString key = t.text("ACTNUMBER");
            if (t.hasField("NOTEDESC"))
                key += "/" + t.text("NOTEDESC");
            // Null reads "-", so a row never marked differs from one reset to false.
            out[key] = t.isNull("EXPORTED") ? "-" : t.boolean("EXPORTED") ? "T" : "F";
        }
        return out;
    }

    QString output() const
    {
        QFile f(settings.outputFile);
        // A missing file reads "<no file>", so it cannot be taken for a file written empty.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<no file>");
    }

    // Copies the fixture settings with only the listed account items ticked and the given layout.
    // An empty list ticks none.
    ExportSettings only(std::initializer_list<int> items, Layout layout = Layout::Delimited) const
    {
        ExportSettings s = settings;
        s.accountFields.fill(false);
        for (int i : items)
            s.accountFields[size_t(i)] = true;
        s.layout = layout;
        return s;
    }

    // Same as only, for notes, also switching the database to Notes.
    ExportSettings notesOnly(std::initializer_list<int> items, Layout layout = Layout::Delimited) const
    {
        ExportSettings s = settings;
        s.database = ExportSettings::Database::Notes;
        s.noteFields.fill(false);
        for (int i : items)
            s.noteFields[size_t(i)] = true;
        s.layout = layout;
        return s;
    }

    dbf::Table carriers;
    ExportSettings settings;
};

TEST_F(ExportRunTest, AccountColumnsByRule)
{
    // One account carries every kind of value the cases read: a two-line address, an amount, a
    // date, a first policy whose carrier exists, a second whose carrier does not, and a two-line
    // status note. A zero amount shows it is written as "0".
    addAccount("A-1", "Adams, Ann",
               {{"PATADDRESS", "12 Oak St\r\nSpringfield"},
                {"TOTALCHGS", 1234.5},
                {"ADMITDATE", QDate(2026, 3, 5)},
                {"POLICY1CAR", "Acme Health1"},
                {"POLICY2", "P-2"},
                {"POLICY2CAR", "Gone Carrier"},
                {"STATNOTE", "Line one\r\nLine two"},
                {"STATTYPE", 3},
                {"MISCNUM1", 0.0}});
    addUserRow("A-1", {{"STRING1", "x \"y\""}, {"BOOL1", true}, {"BOOL2", false}, {"NUM1", 3.0}});

    // A column of 255 blanks, the width the fixed layout gives carrier and address columns.
    const QString b255 = QString(255, ' ');
    struct Case
    {
        const char *name;
        ExportSettings s;
        QString expected;
    };
    // Fixed widths traced from the expected texts: the money column is 12 wide, so "1234.5" gets
    // six blanks. The date fills 10, and the unset logical is 5 blanks, 27 in all. "True 3"
    // followed by 11 blanks is a 5-wide logical, then a 12-wide number.
    const std::vector<Case> cases = {
        {"number and name", only({0, 1}), "\"A-1\",\"Adams, Ann\""},
        {"patient address on one line", only({3}), "\"12 Oak St  Springfield\""},
        {"money, short date, unset logical", only({7, 8, 37}), "\"1234.5\",\"03/05/2026\",\"\""},
        {"zero amount and unset date", only({60, 61}), "\"0\",\"\""},
        {"carrier found by its key", only({13, 14, 15, 16, 17}),
         "\"\",\"Acme Health\",\"PO Box 9  Dallas TX\",\"555-0100\",\"555-0199\""},
        {"carrier key no carrier has", only({21, 22, 23}), "\"P-2\",\"\",\"\""},
        {"user fields with a quote inside", only({41, 46, 47, 48, 51, 52}),
         "\"x \"\"y\"\"\",\"True\",\"False\",\"\",\"3\",\"\""},
        {"status note keeps its lines, codes as numbers", only({56, 57}), "\"Line one\r\nLine two\",\"3\""},
        {"no item ticked", only({}), ""},
        {"fixed: number column is the field size", only({0}, Layout::FixedWidth), "A-1" + QString(77, ' ')},
        // Money is N(12,2): its column is the 12 it is stored with, so no amount is cut.
        {"fixed: money, date, logical", only({7, 8, 37}, Layout::FixedWidth), "1234.5      03/05/2026     "},
        {"fixed: carrier columns are 255 wide", only({14, 22}, Layout::FixedWidth),
         "Acme Health" + QString(244, ' ') + b255},
        {"fixed: address lines joined", only({3}, Layout::FixedWidth),
         ("12 Oak St  Springfield" + b255).left(255)},
        {"fixed: user logical and number", only({46, 51}, Layout::FixedWidth), "True 3           "},
    };
    for (const Case &c : cases) {
        // A fresh run for each case, since each case carries its own settings.
        ExportRun run(c.s, &carriers, wideNoteBox());
        ASSERT_TRUE(run.OpenGroupTables("Working"));
        // The table holds only A-1, so the first row is the account built above, and ExportAccount
        // gives exactly one line for it.
        run.TblAccount.first();
        EXPECT_EQ(run.ExportAccount(), QStringList{c.expected}) << c.name;
        // No case may report a value problem, however empty or missing its values.
        EXPECT_EQ(run.valueProblem(), QString()) << c.name;
    }
}

TEST_F(ExportRunTest, AllThenNotYetExportedThenReset)
{
    // B-2 is added first, yet the file lists A-1, B-2, C-3, each line ending in CR LF. A run over
    // all records marks every account true, C-3's false included.
    addAccount("B-2", "Baker");
    addAccount("A-1", "Adams");
    addAccount("C-3", "Cole", {{"EXPORTED", false}});
    addNote("A-1", "n", "text");
    ExportRun first(only({0, 1}), &carriers, wideNoteBox());
    const ExportRun::Result r = first.run("Working", {});
    ASSERT_EQ(r.outcome, ExportRun::Outcome::Written);
    EXPECT_EQ(r.recordsWritten, 3);
    EXPECT_EQ(output(), "\"A-1\",\"Adams\"\r\n\"B-2\",\"Baker\"\r\n\"C-3\",\"Cole\"\r\n");
    EXPECT_EQ(marks("_Accounts.dbf"), (QMap<QString, QString>{{"A-1", "T"}, {"B-2", "T"}, {"C-3", "T"}}));
    EXPECT_EQ(marks("_Notes.dbf"), (QMap<QString, QString>{{"A-1/n", "-"}}))
        << "an accounts export leaves notes alone";

    // With every account now marked, the not-exported choice finds none and still rewrites the
    // file empty.
    ExportSettings notYet = only({0, 1});
    notYet.records = Records::NotExported;
    EXPECT_EQ(ExportRun(notYet, &carriers, wideNoteBox()).run("Working", {}).recordsWritten, 0);
    EXPECT_EQ(output(), "");

    // A note already marked true. The reset is then seen to turn both true and null into false.
    addNote("B-2", "m", "text", true);
    ASSERT_TRUE(ExportRun(settings, &carriers, wideNoteBox()).resetExported("Working", {}));
    EXPECT_EQ(marks("_Accounts.dbf"), (QMap<QString, QString>{{"A-1", "F"}, {"B-2", "F"}, {"C-3", "F"}}));
    EXPECT_EQ(marks("_Notes.dbf"), (QMap<QString, QString>{{"A-1/n", "F"}, {"B-2/m", "F"}}));
}

TEST_F(ExportRunTest, RecordChoiceTakesOnlyMatchingAccountsAndMarksOnlyThose)
{
    // One account each marked true, marked false and never marked; a never-marked account counts
    // as not exported.
    addAccount("A-1", "Adams", {{"EXPORTED", true}});
    addAccount("B-2", "Baker", {{"EXPORTED", false}});
    addAccount("C-3", "Cole");
    struct Case
    {
        Records records;
        QString lines;
    };
    for (const Case &c : std::vector<Case>{
             {Records::All, "A-1|B-2|C-3"}, {Records::Exported, "A-1"}, {Records::NotExported, "B-2|C-3"}}) {
        ExportSettings s = only({0});
        s.records = c.records;
        ExportRun run(s, &carriers, wideNoteBox());
        ASSERT_TRUE(run.OpenGroupTables("Working"));
        QStringList taken;
        // Steps through the accounts by hand. An account outside the choice adds no line, so once
        // the quotes are removed the joined list holds only the taken numbers.
        for (run.TblAccount.first(); !run.TblAccount.eof(); run.TblAccount.next())
            taken << run.ExportAccount();
        EXPECT_EQ(taken.join('|').remove('"'), c.lines) << int(c.records);
    }
    ExportSettings s = only({0});
    s.records = Records::NotExported;
    // Only B-2 and C-3 are written, yet all three end marked, A-1 because it was already true.
    ASSERT_EQ(ExportRun(s, &carriers, wideNoteBox()).run("Working", {}).recordsWritten, 2);
    EXPECT_EQ(marks("_Accounts.dbf"), (QMap<QString, QString>{{"A-1", "T"}, {"B-2", "T"}, {"C-3", "T"}}));
}

TEST_F(ExportRunTest, NoteLinesRepeatColumnsBlankForEachTextLine)
{
    // Three notes: plain text with three lines, one holding a comma; text saved in the rich memo
    // form; and no text at all.
    addAccount("A-1", "Adams");
    addNote("A-1", "Call", "first line\r\nsecond, line\r\nthird");
    QTextDocument rich;
    rich.setPlainText("rich one\nrich two");
    addNote("A-1", "Rich", richtext::Memo::save(&rich));
    addNote("A-1", "Empty", QString());
    struct Case
    {
        const char *name;
        ExportSettings s;
        QStringList expected;
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"number and text", notesOnly({0, 4}), {"A-1,first line", ",\"second, line\"", ",third", "A-1,rich one", ",rich two", "A-1"}},
        {"every column", notesOnly({0, 1, 2, 3, 4}),
         {"A-1,Call,11/02/2026,,first line", ",,,,\"second, line\"", ",,,,third", "A-1,Rich,11/02/2026,,rich one", ",,,,rich two", "A-1,Empty,11/02/2026,"}},
        {"without the text one line a note", notesOnly({1}), {"Call", "Rich", "Empty"}},
        {"fixed width",
         notesOnly({1, 4}, Layout::FixedWidth),
         {"Call" + QString(38, ' ') + "first line", QString(42, ' ') + "second, line", QString(42, ' ') + "third",
          "Rich" + QString(38, ' ') + "rich one", QString(42, ' ') + "rich two", "Empty" + QString(37, ' ')}},
    };
    // clang-format on
    for (const Case &c : cases) {
        // In fixed width the description column is 42 wide, so "Call" gets 38 blanks and each
        // later text line starts after 42 blanks. A note with no text still gives one line of its
        // columns alone, as "Empty" does.
        ExportRun run(c.s, &carriers, wideNoteBox());
        ASSERT_TRUE(run.OpenGroupTables("Working"));
        // Notes are gathered for the current account, A-1, the only one.
        run.TblAccount.first();
        EXPECT_EQ(run.ExportNotes(), c.expected) << c.name;
    }
}

TEST_F(ExportRunTest, NotesExportMarksTheNotesWrittenNotTheAccounts)
{
    // old is already marked, new unmarked, and other marked false, so the not-exported choice
    // writes new and other only.
    addAccount("A-1", "Adams");
    addAccount("B-2", "Baker");
    addNote("A-1", "old", "x", true);
    addNote("A-1", "new", "y");
    addNote("B-2", "other", "z", false);
    ExportSettings s = notesOnly({0, 1});
    s.records = Records::NotExported;
    // A null carrier table, which stops an accounts run, is accepted for notes.
    const ExportRun::Result r = ExportRun(s, nullptr, wideNoteBox()).run("Working", {});
    ASSERT_EQ(r.outcome, ExportRun::Outcome::Written) << "notes need no carriers";
    EXPECT_EQ(output(), "A-1,new\r\nB-2,other\r\n");
    // Every note of the listed accounts ends marked, old included, while the accounts keep their
    // null marks.
    EXPECT_EQ(marks("_Notes.dbf"),
              (QMap<QString, QString>{{"A-1/old", "T"}, {"A-1/new", "T"}, {"B-2/other", "T"}}));
    EXPECT_EQ(marks("_Accounts.dbf"), (QMap<QString, QString>{{"A-1", "-"}, {"B-2", "-"}}));
}

TEST_F(ExportRunTest, FailedOrStoppedRunLeavesTheOldFileAndMarksNothing)
{
    addAccount("A-1", "Adams");
    addAccount("B-2", "Baker");
    {
        // An old export that every failing run below must leave as it was.
        QFile old(settings.outputFile);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous export\r\n");
    }
    // Returning false from the progress call stops the run, here once the second account is
    // reached.
    const auto stopAtSecond = [](const ExportRun::Progress &p) { return p.position < 2; };
    EXPECT_EQ(ExportRun(only({0}), &carriers, wideNoteBox()).run("Working", stopAtSecond).outcome,
              ExportRun::Outcome::Stopped);
    // An accounts run without a carrier table reports NoCarriers.
    EXPECT_EQ(ExportRun(only({0}), nullptr, wideNoteBox()).run("Working", {}).outcome,
              ExportRun::Outcome::NoCarriers);
    // A prefix that names no tables. The run must show one message naming the file it could not
    // open and set the TableOpenFailed flag.
    EXPECT_EQ(ExportRun(only({0}), &carriers, wideNoteBox()).run("Work1ng", {}).outcome,
              ExportRun::Outcome::TablesNotOpened);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"Unable to open the file: " + dir + "Work1ng_Letters.dbf"});
    EXPECT_TRUE(qmk::appState().TableOpenFailed);
    // Removing a single group table is enough to stop the run as well.
    ASSERT_TRUE(QFile::remove(dir + "Working_Letters.dbf"));
    EXPECT_EQ(ExportRun(only({0}), &carriers, wideNoteBox()).run("Working", {}).outcome,
              ExportRun::Outcome::TablesNotOpened);

    EXPECT_EQ(output(), "previous export\r\n");
    EXPECT_EQ(marks("_Accounts.dbf"), (QMap<QString, QString>{{"A-1", "-"}, {"B-2", "-"}}));
    // Hidden files are listed too, so any leftover named after out.txt would show up.
    EXPECT_EQ(QDir(dir).entryList({"out.txt*"}, QDir::Files | QDir::Hidden), QStringList{"out.txt"})
        << "no temporary left";

    ExportSettings nowhere = only({0});
    // A folder that does not exist, so the output file cannot be made and the result must carry an
    // error text.
    nowhere.outputFile = dir + "no such folder/out.txt";
    const ExportRun::Result r = ExportRun(nowhere, &carriers, wideNoteBox()).run("Working", {});
    EXPECT_EQ(r.outcome, ExportRun::Outcome::CannotCreate);
    EXPECT_FALSE(r.error.isEmpty());
}

// A disk that fills while the export is written (a file-size limit, in a child process): the run
// says the file could not be written, the old file stays whole, and no account is marked as
// exported, since none of them is in a file.
TEST_F(ExportRunTest, ADiskThatFillsKeepsTheOldFileAndMarksNothing)
{
    // Accounts N-000 to N-199 with 30-letter names. Each delimited line is 7 + 1 + 32 + 2 = 42
    // bytes, so the whole file is 8400, about twice the 4096 the child may write.
    for (int i = 0; i < 200; ++i)
        addAccount(QStringLiteral("N-%1").arg(i, 3, 10, QLatin1Char('0')), QString(30, QLatin1Char('a' + i % 26)));
    {
        QFile old(settings.outputFile);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("previous export\r\n");
    }
    const QMap<QString, QString> before = marks("_Accounts.dbf");
    // Room for half of the export of 200 accounts; the export changes no table before its file is
    // in place.
    const int outcome = qmktest::inChildWithFilesUpTo(4096, [&] {
        ExportSettings s = only({0, 1});
        s.outputFile = settings.outputFile;
        const ExportRun::Result r = ExportRun(s, &carriers, wideNoteBox()).run("Working", {});
        // The child's exit code tells the parent what happened: 0 for the expected failure and
        // message, 2 if the run said it wrote, 3 for anything else.
        return r.outcome == ExportRun::Outcome::WriteFailed
                && r.error == QStringLiteral("the file would be larger than this system allows")
            ? 0
            : r.outcome == ExportRun::Outcome::Written ? 2
                                                       : 3;
    });
    EXPECT_EQ(outcome, 0) << "2: reported written, 3: another outcome";
    EXPECT_EQ(output(), "previous export\r\n");
    // Marks read before the child ran must be unchanged.
    EXPECT_EQ(marks("_Accounts.dbf"), before);
    EXPECT_EQ(QDir(dir).entryList({"out.txt*"}, QDir::Files | QDir::Hidden), QStringList{"out.txt"})
        << "no temporary left";
}

TEST_F(ExportRunTest, RowHeldByAnotherWorkstationIsWrittenButKeepsItsMark)
{
    addAccount("A-1", "Adams");
    addAccount("B-2", "Baker");
    // A second handle on the same table puts B-2 in edit, holding that row while the run goes.
    // cancel releases it afterwards.
    dbf::Table holder;
    holder.open(dir + "Working_Accounts.dbf");
    holder.setCurrentTag("ACTNUMBER");
    ASSERT_TRUE(holder.findKey({"B-2"}));
    holder.edit();
    const ExportRun::Result r = ExportRun(only({0}), &carriers, wideNoteBox()).run("Working", {});
    holder.cancel();
    EXPECT_EQ(r.outcome, ExportRun::Outcome::Written);
    EXPECT_EQ(r.recordsWritten, 2);
    // B-2 is still written but counted as unmarked, and keeps its null mark.
    EXPECT_EQ(r.recordsUnmarked, 1);
    EXPECT_EQ(output(), "\"A-1\"\r\n\"B-2\"\r\n");
    EXPECT_EQ(marks("_Accounts.dbf"), (QMap<QString, QString>{{"A-1", "T"}, {"B-2", "-"}}));
}

TEST_F(ExportRunTest, NoColumnTickedStillWritesAndMarksEachRecordAndLostIndexesComeBack)
{
    addAccount("B-2", "Baker");
    addAccount("A-1", "Adams");
    // Deletes the accounts index; the run must still succeed, and the index file must exist again
    // afterwards.
    ASSERT_TRUE(QFile::remove(dir + "Working_Accounts.mdx"));
    const ExportRun::Result r = ExportRun(only({}), &carriers, wideNoteBox()).run("Working", {});
    ASSERT_EQ(r.outcome, ExportRun::Outcome::Written);
    // With no item ticked, each account still gives an empty line ending in CR LF.
    EXPECT_EQ(output(), "\r\n\r\n");
    EXPECT_EQ(marks("_Accounts.dbf"), (QMap<QString, QString>{{"A-1", "T"}, {"B-2", "T"}}));
    EXPECT_TRUE(QFile::exists(dir + "Working_Accounts.mdx"));
}

TEST_F(ExportRunTest, ProgressCountsEveryAccountInNameOrder)
{
    addAccount("B-2", "Baker");
    addAccount("A-1", "Adams");
    QStringList seen;
    // Only the Writing phase is recorded. Positions count from 1 up to the total, Adams before
    // Baker although Baker was added first, and returning true lets the run go on.
    ExportRun(only({0}), &carriers, wideNoteBox()).run("Working", [&](const ExportRun::Progress &p) {
        if (p.phase == ExportRun::Progress::Phase::Writing)
            seen << QString("%1/%2 %3").arg(p.position).arg(p.total).arg(p.accountName);
        return true;
    });
    EXPECT_EQ(seen, (QStringList{"1/2 Adams", "2/2 Baker"}));
}

TEST(ExportSettingsFile, LoadDefaultsOddValuesAndRoundTrip)
{
    qmktest::TempFolder folder;
    // The app state is reset and pointed at the temporary folder, which the default output path is
    // built from. It is reset again at the end so later tests do not inherit it.
    qmk::appState().reset();
    qmk::appState().setDataFolder(folder.path());
    const QString path = folder.file("QMKExport.CFG");

    // No file exists yet, so every setting is its default and every item is ticked.
    const ExportSettings fresh = ExportSettings::load(path);
    EXPECT_EQ(fresh.database, ExportSettings::Database::Accounts);
    EXPECT_EQ(fresh.records, Records::All);
    EXPECT_EQ(fresh.layout, Layout::Delimited);
    EXPECT_EQ(fresh.outputFile, folder.path() + "QMKExport.Txt");
    EXPECT_EQ(fresh.fieldDelimiter, "\"");
    EXPECT_TRUE(std::all_of(fresh.accountFields.begin(), fresh.accountFields.end(), [](bool b) { return b; }));
    EXPECT_TRUE(std::all_of(fresh.noteFields.begin(), fresh.noteFields.end(), [](bool b) { return b; }));

    struct Case
    {
        const char *key;
        const char *value;
        Records records;
    };
    // Records 2 and 3 pick Exported and NotExported; 7 and 0 fall back to All.
    for (const Case &c : std::vector<Case>{{"Records", "2", Records::Exported},
                                           {"Records", "3", Records::NotExported},
                                           {"Records", "7", Records::All},
                                           {"Records", "0", Records::All}}) {
        ini::IniFile(path).writeString("Settings", c.key, c.value);
        EXPECT_EQ(ExportSettings::load(path).records, c.records) << c.value;
    }
    // A blank output file name falls back to the default in the data folder.
    ini::IniFile(path).writeString("Settings", "OutputFile", "   ");
    EXPECT_EQ(ExportSettings::load(path).outputFile, folder.path() + "QMKExport.Txt");

    ExportSettings s;
    s.database = ExportSettings::Database::Notes;
    s.records = Records::NotExported;
    s.layout = Layout::FixedWidth;
    s.outputFile = "/tmp/x/out.txt";
    s.fieldDelimiter = "'";
    // Unticks account items 0 and 64 and note item 4, so the round trip carries values that differ
    // from the defaults.
    s.accountFields[0] = false;
    s.accountFields[64] = false;
    s.noteFields[4] = false;
    s.save(path);
    const ini::IniFile file(path);
    // The saved file must hold no FieldDelimiter entry for this delimiter and must write Database
    // as "2". In the Account section, key 64 holds "0" and key 1 holds "1".
    EXPECT_FALSE(file.valueExists("Settings", "FieldDelimiter"));
    EXPECT_EQ(file.readString("Settings", "Database"), "2");
    EXPECT_EQ(file.readString("Account", "64"), "0");
    EXPECT_EQ(file.readString("Account", "1"), "1");

    // A delimiter written by hand must be read back along with every saved value.
    ini::IniFile(path).writeString("Settings", "FieldDelimiter", "~");
    const ExportSettings back = ExportSettings::load(path);
    EXPECT_EQ(back.database, s.database);
    EXPECT_EQ(back.records, s.records);
    EXPECT_EQ(back.layout, s.layout);
    EXPECT_EQ(back.outputFile, s.outputFile);
    EXPECT_EQ(back.fieldDelimiter, "~");
    EXPECT_EQ(back.accountFields, s.accountFields);
    EXPECT_EQ(back.noteFields, s.noteFields);
    qmk::appState().reset();
}

} // namespace
