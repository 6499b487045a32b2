#include "exchange/ConfigSetFile.h"
#include "exchange/ImportGroupTables.h"
#include "exchange/ImportTextRun.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "platform/dbf/DbfError.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "ExchangeDataFolder.h"

#include <QFile>
#include <gtest/gtest.h>

namespace {

using exchange::ImportTextRun;

QString fixture(const QString &name)
{
    return qmktest::sourcePath("tests/exchange/fixtures/import/" + name);
}

class ImportTextRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(qmktest::useInstalledDataFolderCopy(folder.path()));
        qmk::DateFormat::setShortFormat("MM/dd/yyyy");
        qmk::Clock::setToday(QDate(2026, 6, 1));
        emptyGroup();
        ASSERT_TRUE(tables.OpenGroupTables("Working"));
    }
    // The delivered group holds a sample account; these tests start from an empty group.
    void emptyGroup() { qmktest::emptyGroupTables(folder.path(), "Working"); }
    void TearDown() override
    {
        tables.close();
        qmk::DateFormat::setShortFormat(QString());
        qmk::Clock::reset();
    }

    exchange::ImportLayout accountLayout()
    {
        exchange::ImportLayout l;
        l.fields = exchange::ConfigSetFile::readImportFields(fixture("Accounts.SET"));
        return l;
    }

    QString writeFile(const QByteArray &text) { return qmktest::writeImportFile(folder.file("in.txt"), text); }

    // ACTNUMBER|ACTNAME|TOTALCHGS of every account, in record order.
    QStringList accounts()
    {
        dbf::Table t;
        t.open(folder.file("Working_Accounts.dbf"));
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.text("ACTNUMBER") + "|" + t.text("ACTNAME") + "|" + t.text("TOTALCHGS").trimmed();
        return out;
    }
    int rowCount(const QString &file)
    {
        dbf::Table t;
        t.open(folder.file(file));
        return t.recordCount();
    }

    qmktest::TempIni ini;
    qmktest::TempFolder folder;
    ui::ScriptedDialogs dialogs;
    exchange::ImportGroupTables tables;
};

TEST_F(ImportTextRunTest, CountsLinesAndRefusesFilesItCannotRead)
{
    const struct
    {
        QByteArray text;
        int lines;
    } cases[] = {{"", 0}, {"a", 1}, {"a\n", 1}, {"a\r\nb\r\n", 2}, {"a\n\nb", 3}};
    for (const auto &c : cases)
        EXPECT_EQ(ImportTextRun::countLines(writeFile(c.text)), c.lines) << c.text.constData();
    EXPECT_EQ(ImportTextRun::countLines(folder.file("missing.txt")), -1);
    EXPECT_EQ(ImportTextRun::countLines(folder.path()), -1);
}

TEST_F(ImportTextRunTest, ExistingAccountsFollowTheChoice)
{
    const struct
    {
        const char *name;
        ImportTextRun::Overwrite overwrite;
        bool answer;
        QStringList rows;
        int prompts;
    } cases[] = {
        {"never",
         ImportTextRun::Overwrite::Never,
         false,
         {"A100|John Smith|1234.50", "A200|Mary Jones|-45.00"},
         0},
        {"always",
         ImportTextRun::Overwrite::Always,
         false,
         {"A100|John Smith|10.00", "A200|Mary Jones|-45.00"},
         0},
        {"prompt, yes",
         ImportTextRun::Overwrite::Prompt,
         true,
         {"A100|John Smith|10.00", "A200|Mary Jones|-45.00"},
         1},
        {"prompt, no",
         ImportTextRun::Overwrite::Prompt,
         false,
         {"A100|John Smith|1234.50", "A200|Mary Jones|-45.00"},
         1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        tables.close();
        emptyGroup();
        ASSERT_TRUE(tables.OpenGroupTables("Working"));
        ImportTextRun run(tables, accountLayout(), c.overwrite, "005");
        QStringList asked;
        ImportTextRun::Hooks hooks;
        hooks.replaceExisting = [&](const QString &n) {
            asked << n;
            return c.answer;
        };
        EXPECT_EQ(run.run(fixture("accounts.txt"), 3, hooks).lines, 3);
        // The account name stays as the first line made it: only an empty name is filled.
        EXPECT_EQ(accounts(), c.rows);
        EXPECT_EQ(asked.size(), c.prompts);
        EXPECT_EQ(rowCount("Working_Fields.dbf"), 2);
    }

    dbf::Table t;
    t.open(folder.file("Working_Accounts.dbf"));
    t.first();
    EXPECT_EQ(t.integer("STATTYPE"), 1);
    EXPECT_EQ(t.text("USER"), "005");
    EXPECT_EQ(t.text("POLICY1CAR"), "Acme Health");
    dbf::Table f;
    f.open(folder.file("Working_Fields.dbf"));
    f.first();
    EXPECT_EQ(f.text("ACTNUMBER"), "A100");
}

TEST_F(ImportTextRunTest, FixedColumnsAndNotes)
{
    exchange::ImportLayout fixed;
    fixed.fixedLength = true;
    fixed.fields = exchange::ConfigSetFile::readImportFields(fixture("Fixed.SET"));
    ImportTextRun(tables, fixed, ImportTextRun::Overwrite::Always, "000").run(fixture("fixed.txt"), 3, {});
    dbf::Table t;
    t.open(folder.file("Working_Accounts.dbf"));
    t.first();
    EXPECT_EQ(t.text("ACTNAME"), "Brown, Alice");
    EXPECT_EQ(t.text("PATPHONE"), "555-0101");
    EXPECT_EQ(t.date("FUDATE"), QDate(2026, 1, 15));
    t.last();
    EXPECT_EQ(t.text("ACTNUMBER"), "F00003");
    EXPECT_EQ(t.text("ACTNAME"), "Short");
    EXPECT_TRUE(t.isNull("FUDATE"));

    // Every note line appends, whether or not its account or an equal note exists.
    exchange::ImportLayout notes;
    notes.database = exchange::ImportLabels::Database::Notes;
    notes.fields = QStringList{"Patient Account Number", "Date Note Created", "Note Description", "Note Detail"};
    const QString path = writeFile("F00001,02/01/2026,Called,Left word\nF00001,02/01/2026,Called,Left word\n"
                                   "ZZZ,02/02/2026,Mail,Sent\n");
    EXPECT_EQ(ImportTextRun(tables, notes, ImportTextRun::Overwrite::Never, "000").run(path, 3, {}).imported, 3);
    EXPECT_EQ(rowCount("Working_Notes.dbf"), 3);
    EXPECT_EQ(rowCount("Working_Accounts.dbf"), 3);
}

TEST_F(ImportTextRunTest, CancelAndErrorsKeepWhatWasPostedAndLeaveNoRowLocked)
{
    ImportTextRun::Hooks hooks;
    int polled = 0;
    hooks.cancelled = [&] { return ++polled > 1; };
    ImportTextRun(tables, accountLayout(), ImportTextRun::Overwrite::Always, "000")
        .run(fixture("accounts.txt"), 3, hooks);
    EXPECT_EQ(accounts(), QStringList({"A100|John Smith|1234.50"}));

    // An amount that is not a number refuses its line, named; the lines after it go in.
    const QString path = writeFile("B1,One,Ann,5\nB2,Two,Ben,(n/a)\nB3,Three,Cy,7\n");
    ImportTextRun run(tables, accountLayout(), ImportTextRun::Overwrite::Always, "000");
    const ImportTextRun::Result r = run.run(path, 3, {});
    EXPECT_EQ(r.imported, 2);
    EXPECT_EQ(r.refused, 1);
    ASSERT_EQ(r.refusals.size(), 1);
    EXPECT_TRUE(r.refusals[0].startsWith("Line 2 ")) << r.refusals[0].toStdString();
    EXPECT_TRUE(r.refusals[0].contains("Total Charges")) << r.refusals[0].toStdString();
    EXPECT_FALSE(r.complete());
    EXPECT_EQ(rowCount("Working_Accounts.dbf"), 3);
    EXPECT_EQ(rowCount("Working_Fields.dbf"), 3);
    EXPECT_NE(tables.TblAccount.state(), dbf::Table::State::Append);
    EXPECT_NE(tables.TblFields.state(), dbf::Table::State::Append);
}

TEST_F(ImportTextRunTest, LockedAccountEndsTheImportWithAnEngineError)
{
    dbf::Table other;
    other.open(folder.file("Working_Accounts.dbf"));
    other.append();
    other.setText("ACTNUMBER", "A100");
    other.post();
    other.first();
    other.edit(); // another workstation holds the account

    ImportTextRun run(tables, accountLayout(), ImportTextRun::Overwrite::Always, "000");
    const ImportTextRun::Result r = run.run(fixture("accounts.txt"), 3, {});
    EXPECT_TRUE(r.stopped.startsWith("Line 1: ")) << r.stopped.toStdString();
    EXPECT_EQ(r.imported, 0);
    other.cancel();
    EXPECT_EQ(rowCount("Working_Accounts.dbf"), 1);
}

} // namespace

// Each file below was read with Python's csv module (Excel's dialect, as /usr/bin/python3 reads
// it): every account the import stores is one of the records it gives, value for value, and the
// lines of a record it cannot take whole are refused together and named.
TEST_F(ImportTextRunTest, EveryStoredAccountIsARecordAStandardReaderSees)
{
    exchange::ImportLayout layout;
    layout.fields = QStringList{"Account Number,0,0", "Account Name,0,0", "Account Status Note,0,0"};
    const QByteArray overLimit = "N1,Nov,\"para one\n"
        + QByteArray("more text, and more\n").repeated(ImportTextRun::MaxLinesInValue) + "end\",305\nN2,Two,ok\n";
    struct Case
    {
        const char *name;
        QByteArray file;
        QStringList stored; // ACTNUMBER|ACTNAME|STATNOTE, as csv gives the record
        QStringList refusals;
    };
    // clang-format off
    const Case cases[] = {
        // csv: one record over lines 1 to 52, then ['N2', 'Two', 'ok'].
        {"a value over more lines than allowed", overLimit, {"N2|Two|ok"},
         {QStringLiteral("Line 1 has a value that opens with the delimiter \" and is not closed within %1 lines; "
                         "lines 1 to %2 were not imported.").arg(ImportTextRun::MaxLinesInValue + 1).arg(ImportTextRun::MaxLinesInValue + 2)}},
        // csv: ['N1', 'Nov', 'para one\nsee ,quoted" word'] (its delimiters do not enclose the value
        // whole: taken as it is split here, it would not be that record), then ['end"', '450'].
        {"a delimiter that closes a value before its end", "N1,Nov,\"para one\nsee ,\"quoted\" word\nend\",450\n",
         {"end\"|450|"},
         {"Line 1 has a value whose delimiters \" do not enclose it whole; lines 1 to 2 were not imported."}},
        // csv: ['C1', '12"', 'say ""hi""'], ['C2', 'Two', 'x"'].
        {"plain values ending in a delimiter", "C1,12\",say \"\"hi\"\"\nC2,Two,x\"\n",
         {"C1|12\"|say \"\"hi\"\"", "C2|Two|x\""}, {}},
        // csv: ['A1', 'Ann', 'one\ntwo, "2"'], ['A2', 'Bob', ''].
        {"a value over lines that closes", "A1,Ann,\"one\ntwo, \"\"2\"\"\"\nA2,Bob,\n",
         {"A1|Ann|one\ntwo, \"2\"", "A2|Bob|"}, {}},
        // csv: ['B1', 'abcdef', '1'], ['B2', 'Fine', '']: the first record's delimiters do not enclose
        // its name whole.
        {"text after a closing delimiter", "B1,\"abc\"def,1\nB2,Fine\n", {"B2|Fine|"},
         {"Line 1 has a value whose delimiters \" do not enclose it whole; it was not imported."}},
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tables.close();
        emptyGroup();
        ASSERT_TRUE(tables.OpenGroupTables("Working"));
        ImportTextRun run(tables, layout, ImportTextRun::Overwrite::Always, "001");
        const ImportTextRun::Result r = run.run(writeFile(c.file), -1, {});
        EXPECT_EQ(r.refusals, c.refusals);
        EXPECT_EQ(r.imported, c.stored.size());
        tables.close();
        dbf::Table t;
        t.open(folder.file("Working_Accounts.dbf"));
        QStringList stored;
        for (t.first(); !t.eof(); t.next())
            stored << t.text("ACTNUMBER") + "|" + t.text("ACTNAME") + "|" + t.memo("STATNOTE");
        EXPECT_EQ(stored, c.stored);
        t.close();
        ASSERT_TRUE(tables.OpenGroupTables("Working"));
    }
}
