// The text format that export writes and import reads: the line reader, the encoding, the refusals
// of lines that cannot go in, the files export must not write over, and the round trip.
#include "exchange/ConfigSetFile.h"
#include "exchange/ExchangeText.h"
#include "exchange/ExportFieldList.h"
#include "exchange/ExportRun.h"
#include "exchange/ImportGroupTables.h"
#include "exchange/ImportLineParser.h"
#include "exchange/ImportLineReader.h"
#include "exchange/ImportTextRun.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/InstalledDataFolder.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "ExchangeDataFolder.h"

#include <QBuffer>
#include <QFile>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using exchange::ExportNoteLines;
using exchange::ExportRun;
using exchange::ExportSettings;
using exchange::ExchangeText;
using exchange::ImportLineReader;
using exchange::ImportTextRun;

// --- reading lines ---

struct ReadLine
{
    QByteArray bytes;
    QByteArray ending;
    bool tooLong;
    bool operator==(const ReadLine &) const = default;
};

std::vector<ReadLine> readAll(const QByteArray &data, qsizetype limit, bool *utf8 = nullptr)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    ImportLineReader reader(buffer, limit);
    std::vector<ReadLine> out;
    ImportLineReader::Line line;
    while (reader.next(line)) {
        EXPECT_EQ(line.number, qint64(out.size() + 1));
        out.push_back({line.bytes, line.ending, line.tooLong});
    }
    if (utf8)
        *utf8 = reader.startsWithUtf8Mark();
    return out;
}

TEST(ImportLineReaderTest, EveryLineEndAndTheLengthLimit)
{
    const struct
    {
        const char *name;
        QByteArray data;
        qsizetype limit;
        std::vector<ReadLine> lines;
    } cases[] = {
        {"empty file", "", 100, {}},
        {"LF", "a\nb\n", 100, {{"a", "\n", false}, {"b", "\n", false}}},
        {"CR LF", "a\r\nb\r\n", 100, {{"a", "\r\n", false}, {"b", "\r\n", false}}},
        {"lone CR", "a\rb\rc", 100, {{"a", "\r", false}, {"b", "\r", false}, {"c", "", false}}},
        {"mixed and blank lines",
         "a\r\n\nb\r\rc",
         100,
         {{"a", "\r\n", false}, {"", "\n", false}, {"b", "\r", false}, {"", "\r", false}, {"c", "", false}}},
        {"CR LF split over the end of a buffer",
         QByteArray(64 * 1024 - 1, 'x') + "\r\ny",
         1 << 20,
         {{QByteArray(64 * 1024 - 1, 'x'), "\r\n", false}, {"y", "", false}}},
        {"a line at the limit", "abcd\nabcde\nz", 4, {{"abcd", "\n", false}, {"", "\n", true}, {"z", "", false}}},
        {"too long without any line end", QByteArray(300000, 'q'), 1000, {{"", "", true}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(readAll(c.data, c.limit), c.lines) << c.name;

    bool utf8 = false;
    EXPECT_EQ(readAll("\xEF\xBB\xBFZo\xC3\xAB\n", 100, &utf8),
              (std::vector<ReadLine>{{"Zo\xC3\xAB", "\n", false}}));
    EXPECT_TRUE(utf8);
    readAll("Zo\xEB\n", 100, &utf8);
    EXPECT_FALSE(utf8);
}

TEST(ImportLineParserTest, ARecordGoesOnOnlyInsideAnOpenEnclosedValue)
{
    exchange::ImportLayout l;
    l.separator = ",";
    l.delimiter = "\"";
    l.fields = QStringList{"Blank Field 1,0,0"};
    const exchange::ImportLineParser p(l);
    const struct
    {
        const char *line;
        bool open;
    } cases[] = {
        {"", false},
        {"a,b", false},
        {"\"a\",b", false},
        {"a,\"b", true},
        {"a,\"b\"\"", true}, // a doubled delimiter does not close
        {"a,\"b\"\"\"", false},
        {"a,\"\"", false}, // an empty enclosed value
        {"a,b\"c", false}, // a delimiter inside a plain value opens nothing
        {"\"x,y\",\"z", true},
        // Only a delimiter followed by the separator or the end closes: one followed by anything
        // else is part of the value.
        {"a,\"Bad name,100", true},
        {"a,\"b\"x", true},
        {"a,\"b\"x\",c", false},
        {"a,\"He said \"hi\" there\"", false},
        // Blanks may stand between a closing delimiter and the separator or the end.
        {"\"Spaced\" ,400", false},
        {"a,\"500\" ", false},
        {"a,\"b\" x", true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(p.endsInsideValue(QString::fromLatin1(c.line)), c.open) << c.line;

    // A line after one left inside a value: it closes the value, leaves it open, or opens a
    // value of its own first (the open delimiter was a stray one).
    using Continued = exchange::ImportLineParser::Continued;
    const struct
    {
        const char *line;
        Continued continued;
    } next[] = {
        {"a,b,c", Continued::StillOpen},
        {"end\",300", Continued::Closed},
        {"end\" ,300", Continued::Closed},
        {"end\"", Continued::Closed},
        {"said \"hi\" there", Continued::StillOpen},
        {"end\",\"next", Continued::StillOpen}, // closed, and a new value opened that goes on
        {"S6002,\"Good\",200", Continued::OpensAnother},
        {"\"A2\",\"Ann\"", Continued::OpensAnother},
        {"\"\"doubled", Continued::StillOpen},
    };
    for (const auto &c : next)
        EXPECT_EQ(p.continuedValue(QString::fromLatin1(c.line)), c.continued) << c.line;
    l.fixedLength = true;
    EXPECT_FALSE(exchange::ImportLineParser(l).endsInsideValue("a,\"b"));
}

// --- the encoding ---

TEST(ExchangeTextTest, Windows1252BothWays)
{
    // Every byte has its character, and goes back to the same byte.
    QByteArray all(256, 0);
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    QByteArray back;
    ASSERT_TRUE(ExchangeText::encode(ExchangeText::decode(all), back));
    EXPECT_EQ(back, all);

    const struct
    {
        QByteArray bytes;
        QString text;
    } cases[] = {
        {"\x92", QStringLiteral("\u2019")},
        {"\x93quoted\x94", QStringLiteral("\u201Cquoted\u201D")},
        {"\x96", QStringLiteral("\u2013")},
        {"\x80", QStringLiteral("\u20AC")},
        {"Zo\xEB \xC5ngstr\xF6m", QStringLiteral("Zo\u00EB \u00C5ngstr\u00F6m")},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ExchangeText::decode(c.bytes), c.text);
        QByteArray bytes;
        EXPECT_TRUE(ExchangeText::encode(c.text, bytes));
        EXPECT_EQ(bytes, c.bytes);
    }

    // What the code page has not is named, never turned into "?".
    QByteArray bytes;
    QString unheld;
    EXPECT_FALSE(ExchangeText::encode(QStringLiteral("Ok \u0141ukasz"), bytes, &unheld));
    EXPECT_EQ(unheld, QStringLiteral("\u0141"));
    EXPECT_EQ(ExchangeText::describe(unheld), QStringLiteral("'\u0141' (U+0141)"));
    EXPECT_EQ(ExchangeText::firstUnheld(QStringLiteral("a\U0001F600b")), QStringLiteral("\U0001F600"));
    EXPECT_EQ(ExchangeText::describe(QStringLiteral("\U0001F600")), QStringLiteral("'\U0001F600' (U+1F600)"));
}

TEST(ConfigSetFileTest, TabAndBlankSeparatorsSurviveTheSetFile)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("Tabbed.SET");
    for (const QString &c :
         {QStringLiteral("\t"), QStringLiteral(" "), QStringLiteral(";"), QStringLiteral(",")}) {
        exchange::ConfigSetSettings s;
        s.FieldSeparator = c;
        s.FieldDelimiter = c == QLatin1String(",") ? QStringLiteral("\t") : QStringLiteral("'");
        exchange::ConfigSetFile::writeSettings(path, s);
        const exchange::ConfigSetSettings r = exchange::ConfigSetFile::readSettings(path);
        EXPECT_EQ(r.FieldSeparator, s.FieldSeparator);
        EXPECT_EQ(r.FieldDelimiter, s.FieldDelimiter);
    }

    // A set written by hand: a tab written as itself, as the word Tab or as \t reads as a tab,
    // and is written back in a form that reads as a tab again.
    const struct
    {
        const char *name;
        QByteArray line;
        QString separator;
    } cases[] = {
        {"a tab as itself", "FieldSeparator=\t", "\t"}, {"the word", "FieldSeparator=Tab", "\t"},
        {"backslash t", "FieldSeparator=\\t", "\t"},    {"a blank as itself", "FieldSeparator= ", " "},
        {"a semicolon", "FieldSeparator=;", ";"},       {"missing", "GroupName=Working", ","},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("[Settings]\r\nDatabase=1\r\n" + c.line
                    + "\r\nFieldDelimiter=\"\r\n[Fields]\r\n"
                      "Field1=Account Number,0,0\r\n");
        }
        const exchange::ConfigSetSettings read = exchange::ConfigSetFile::readSettings(path);
        EXPECT_EQ(read.FieldSeparator, c.separator);
        EXPECT_EQ(read.FieldDelimiter, "\"");
        exchange::ConfigSetFile::writeSettings(path, read);
        EXPECT_EQ(exchange::ConfigSetFile::readSettings(path).FieldSeparator, c.separator);
        EXPECT_EQ(exchange::ConfigSetFile::readImportFields(path), QStringList({"Account Number,0,0"}));
    }
}

// --- a data folder with one group for the import and export tests ---

class ExchangeFolderTest : public qmktest::ExchangeDataFolder
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ExchangeDataFolder::SetUp());
        qmk::appState().CurrentUserNo = "001";
        qmk::Clock::setToday(QDate(2026, 6, 1));
        emptyGroup();
    }
    void TearDown() override
    {
        tables.close();
        qmk::Clock::reset();
        ExchangeDataFolder::TearDown();
    }
    void emptyGroup()
    {
        tables.close();
        qmktest::emptyGroupTables(dir, "Working");
    }
    QString writeFile(const QByteArray &bytes, const QString &name = "in.txt")
    {
        return qmktest::writeImportFile(dir + name, bytes);
    }
    ImportTextRun::Result import(const exchange::ImportLayout &layout, const QString &path,
                                 ImportTextRun::Overwrite overwrite = ImportTextRun::Overwrite::Always)
    {
        tables.close();
        EXPECT_TRUE(tables.OpenGroupTables("Working"));
        ImportTextRun run(tables, layout, overwrite, "001");
        run.setMaxLineBytes(maxLine);
        const ImportTextRun::Result r = run.run(path, ImportTextRun::countLines(path), {});
        tables.close();
        return r;
    }
    QStringList accountNumbers()
    {
        dbf::Table t;
        t.open(dir + "Working_Accounts.dbf");
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.text("ACTNUMBER");
        return out;
    }

    exchange::ImportGroupTables tables;
    qsizetype maxLine = 0;
};

exchange::ImportLayout delimited(const QStringList &labels, const QString &sep = ",", const QString &delim = "\"")
{
    exchange::ImportLayout l;
    l.separator = sep;
    l.delimiter = delim;
    for (const QString &label : labels)
        l.fields << label + ",0,0";
    return l;
}

// --- lines that cannot go in ---

TEST_F(ExchangeFolderTest, LinesThatCannotGoInAreRefusedByNumberAndTheOthersGoIn)
{
    const QStringList labels{"Account Number", "Account Name", "Admission Date", "Total Charges"};
    struct Case
    {
        const char *name;
        exchange::ImportLayout layout;
        QByteArray file;
        QStringList imported;
        QStringList refusals; // the start of each refusal, in order
    };
    exchange::ImportLayout zeroColumns;
    zeroColumns.fixedLength = true;
    zeroColumns.fields = QStringList{"Account Number,0,0", "Account Name,1,10"};
    exchange::ImportLayout backwards;
    backwards.fixedLength = true;
    backwards.fields = QStringList{"Account Number,6,3", "Account Name,1,10"};
    // clang-format off
    const std::vector<Case> cases = {
        {"blank lines", delimited(labels), "A1,One\r\n\r\n   \r\nA2,Two\r\n", {"A1", "A2"}, {"Line 2 is blank", "Line 3 is blank"}},
        {"no account number", delimited(labels), ",Nobody\nA1,One\n", {"A1"}, {"Line 1 gives no account number"}},
        {"fixed columns 0,0", zeroColumns, "A1   Smith\nA2   Jones\n", {}, {"Line 1 gives no account number", "Line 2 gives no account number"}},
        {"fixed columns ending before they start", backwards, "A1   Smith\n", {}, {"Line 1 gives no account number"}},
        {"a date that is no date", delimited(labels), "A1,One,13/45/2026\nA2,Two,01/02/2026\n", {"A2"},
         {"Line 1 was not imported: '13/45/2026' is not a valid value for Admission Date."}},
        {"an amount that is no number", delimited(labels), "A1,One,,-\nA2,Two,,5\n", {"A2"},
         {"Line 1 was not imported: Total Charges: '-' is not a valid amount."}},
        // None of the lines a value that never closes ran on over is taken for a record.
        {"a value that never closes", delimited(labels), "A1,\"One\nA2,Two\r\nA3,Three\n", {},
         {"Line 1 has a value that opens with the delimiter \" and is never closed; lines 1 to 3 were not imported."}},
        {"a value over the limit of a record",
         delimited({"Account Number", "Account Status Note"}),
         "A1,\"" + QByteArray(700, 'n') + "\n," + QByteArray(700, 'n') + "\"\nA2,\"ok\"\n",
         {"A2"},
         {"Lines 1 to 2 are one record longer than 1000 characters; none of them was imported."}},
        {"lone CR line ends", delimited(labels), "A1,One\rA2,Two\rA3,Three", {"A1", "A2", "A3"}, {}},
        {"an unclosed quote before good lines",
         delimited({"Account Number", "Account Name", "Total Charges"}),
         "S6001,\"Bad name,100\nS6002,\"Good\",200\nS6003,Fine,300\n",
         {"S6003"},
         {"Line 1 has a value whose delimiters \" do not enclose it whole; lines 1 to 2 were not imported."}},
        {"an unclosed quote on the last line", delimited(labels), "A1,One\nA2,\"Two\n\n", {"A1"},
         {"Line 2 has a value that opens with the delimiter \" and is never closed"}},
        // A middle line with as many values as a record is still part of the value.
        {"a value over lines holding separators goes in whole", delimited({"Account Number", "Account Status Note", "Total Charges"}),
         "S7003,\"line one\na,b,c\nend\",300\nS7004,Next,5\n", {"S7003", "S7004"}, {}},
        {"a value over the most lines a value may take goes in whole", delimited({"Account Number", "Account Status Note", "Total Charges"}),
         "S7005,\"first\n" + QByteArray("a,b,c\n").repeated(ImportTextRun::MaxLinesInValue - 1) + "end\",300\n", {"S7005"}, {}},
        {"blanks after a closing delimiter", delimited({"Account Number", "Account Name", "Total Charges"}), "A1,\"Spaced\" ,400\nA2,Two,\"500\" \n",
         {"A1", "A2"}, {}},
        // Two carriers share the name: the line says neither key, and neither is taken.
        {"a carrier name two carriers have", delimited({"Account Number", "Account Name", "Insurance Policy 2 Carrier"}), "A1,One,Twin Health\nA2,Two,TWIN2\n",
         {"A2"}, {"Line 1 was not imported: Insurance Policy 2 Carrier: 'Twin Health' is the name of 2 carriers (TWIN1, " "TWIN2)"}},
        {"a value over lines that closes goes in", delimited({"Account Number", "Account Status Note", "Total Charges"}),
         "A1,\"first, line\nsecond \"quoted\" line\",5\nA2,\"x\",6\n", {"A2"},
         {"Line 1 has a value whose delimiters \" do not enclose it whole; lines 1 to 2 were not imported."}},
        {"amounts and numbers without a digit",
         delimited({"Account Number", "Total Charges", "Amount Recovered"}),
         "A1,N/A,1\nA2,ood,\nA3,5,N/A\nA4,,\n",
         {"A4"},
         {"Line 1 was not imported: Total Charges: 'N/A' is not a valid amount.",
          "Line 2 was not imported: Total Charges: 'ood' is not a valid amount.",
          "Line 3 was not imported: 'N/A' is not a valid value for Amount Recovered."}},
        {"empty lines closing the file", delimited(labels), "A1,One\r\n\r\n  \r\n\r\n", {"A1"}, {}},
        {"a UTF-8 file with a character the tables cannot keep", delimited(labels), "\xEF\xBB\xBF" "A1,Zo\xC3\xAB\nA2,\xC5\x81ukasz\n", {"A1"},
         {"Line 2 was not imported: Account Name holds the character '\u0141' (U+0141)"}},
    };
    // clang-format on
    {
        dbf::Table carriers;
        carriers.open(dir + "Carriers.dbf");
        for (const char *key : {"TWIN1", "TWIN2"}) {
            carriers.append();
            carriers.setText("CARRIER", key);
            carriers.setText("NAME", "Twin Health");
            carriers.post();
        }
    }
    maxLine = 1000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        emptyGroup();
        const ImportTextRun::Result r = import(c.layout, writeFile(c.file));
        EXPECT_EQ(accountNumbers(), c.imported);
        EXPECT_EQ(r.imported, c.imported.size());
        EXPECT_EQ(r.refused, c.refusals.size());
        ASSERT_EQ(r.refusals.size(), c.refusals.size());
        for (int i = 0; i < c.refusals.size(); ++i)
            EXPECT_TRUE(r.refusals[i].startsWith(c.refusals[i])) << r.refusals[i].toStdString();
        EXPECT_EQ(r.complete(), c.refusals.isEmpty());
        EXPECT_EQ(tables.TblAccount.isOpen(), false);
    }

    // A refused line adds no carrier and changes no existing account.
    emptyGroup();
    import(delimited({"Account Number", "Account Name"}), writeFile("A1,Kept\n"));
    const auto r =
        import(delimited({"Account Number", "Account Name", "Insurance Policy 1 Carrier", "Admission Date"}),
               writeFile("A1,Changed,New Carrier Co,99/99/9999\n"));
    EXPECT_EQ(r.refused, 1);
    dbf::Table t;
    t.open(dir + "Working_Accounts.dbf");
    t.first();
    EXPECT_EQ(t.text("ACTNAME"), "Kept");
    dbf::Table carriers;
    carriers.open(dir + "Carriers.dbf");
    for (carriers.first(); !carriers.eof(); carriers.next())
        EXPECT_NE(carriers.text("CARRIER"), "New Carrier Co");
}

TEST_F(ExchangeFolderTest, AValueOpenOverTooManyLinesIsRefusedWithEveryLineReadForItAndEveryLineIsCounted)
{
    // The value runs on to where a standard CSV reader closes it (the quote of "ok" on the last
    // line): every line read for it is refused with it, and nothing of it becomes an account.
    const int more = ImportTextRun::MaxLinesInValue + 5;
    const QByteArray file = "A1,\"open\n" + QByteArray(",more text,\n").repeated(more) + "A2,\"ok\"\n\n\n";
    const ImportTextRun::Result r = import(delimited({"Account Number", "Account Status Note"}), writeFile(file));
    EXPECT_TRUE(accountNumbers().isEmpty()) << accountNumbers().join(' ').toStdString();
    EXPECT_EQ(r.refusals,
              QStringList{QStringLiteral("Line 1 has a value that opens with the delimiter \" and is not closed "
                                         "within %1 lines; lines 1 to %2 were not imported.")
                              .arg(1 + ImportTextRun::MaxLinesInValue)
                              .arg(more + 2)});
    // Lines are counted as the file numbers them, the closing empty lines too.
    EXPECT_EQ(r.lines, more + 4);
    EXPECT_EQ(r.lines, ImportTextRun::countLines(dir + "in.txt"));

    // A record over three lines is one record, and the count is still of lines.
    const ImportTextRun::Result spread =
        import(delimited({"Account Number", "Account Status Note"}), writeFile("B1,\"one\ntwo\nthree\"\nB2,x\n"));
    EXPECT_TRUE(spread.complete());
    EXPECT_EQ(spread.imported, 2);
    EXPECT_EQ(spread.lines, 4);
}

TEST_F(ExchangeFolderTest, WindowsBytesAndLongLinesAndPipes)
{
    // Typographic quotes, dashes and the euro of Windows-1252 arrive as themselves.
    import(delimited({"Account Number", "Account Name"}),
           writeFile("W1,O\x92"
                     "Brien \x93"
                     "Bud\x94 \x96 \x80"
                     "5\n"));
    dbf::Table t;
    t.open(dir + "Working_Accounts.dbf");
    t.first();
    EXPECT_EQ(t.text("ACTNAME"), QStringLiteral("O\u2019Brien \u201CBud\u201D \u2013 \u20AC5"));
    t.close();

    // A line over the limit is refused by number and read past without being kept.
    maxLine = 1000;
    emptyGroup();
    const auto r = import(delimited({"Account Number", "Account Name"}),
                          writeFile("L1,One\n" + QByteArray(5'000'000, 'x') + "\nL3,Three\n"));
    EXPECT_EQ(accountNumbers(), QStringList({"L1", "L3"}));
    ASSERT_EQ(r.refusals.size(), 1);
    EXPECT_EQ(r.refusals[0], "Line 2 is longer than 1000 characters and was not imported.");

    // A pipe named as the import file is not read (reading it would wait for a writer forever).
    const QString fifo = dir + "pipe.txt";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(ImportTextRun::countLines(fifo), -1);
    ASSERT_TRUE(tables.OpenGroupTables("Working"));
    ImportTextRun run(tables, delimited({"Account Number"}), ImportTextRun::Overwrite::Always, "001");
    EXPECT_THROW(run.run(fifo, 0, {}), std::runtime_error);
}

// --- what export must not write over, and values that do not fit ---

class ExportGuardTest : public ExchangeFolderTest
{
protected:
    ExportRun::Result exportTo(const QString &file,
                               ExportSettings::Layout layout = ExportSettings::Layout::Delimited)
    {
        ExportSettings s;
        s.outputFile = file;
        s.layout = layout;
        s.accountFields.fill(false);
        s.accountFields[0] = s.accountFields[1] = s.accountFields[56] = true;
        dbf::Table carriers;
        carriers.open(dir + "Carriers.dbf");
        ExportRun run(s, &carriers, ExportNoteLines(1000, [](const QString &t) { return int(t.size()); }));
        return run.run("Working", {});
    }
    void addAccount(const QString &number, const QString &name, const QString &statusNote)
    {
        dbf::Table t;
        t.open(dir + "Working_Accounts.dbf");
        t.append();
        t.setText("ACTNUMBER", number);
        t.setText("ACTNAME", name);
        t.setMemo("STATNOTE", statusNote);
        t.post();
    }
};

TEST_F(ExportGuardTest, FilesOfTheDataFolderAreNeverWrittenOver)
{
    addAccount("E1", "Evans", "");
    const QByteArray table = [&] {
        QFile f(dir + "Working_Accounts.dbf");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (const char *name : {"Working_Accounts.dbf", "working_accounts.DBF", "Carriers.dbt", "Working_Notes.mdx",
                             "qmkglobal.ini", "QMKExport.CFG", "AccountImport.set", "Anything.NDX"}) {
        const ExportRun::Result r = exportTo(dir + name);
        EXPECT_EQ(r.outcome, ExportRun::Outcome::FileRefused) << name;
        EXPECT_TRUE(r.error.contains(name)) << r.error.toStdString();
    }
    // A link outside the folder's own names that points at a table is refused as well.
    ASSERT_TRUE(QFile::link(dir + "Working_Accounts.dbf", folder.path() + "innocent.txt"));
    EXPECT_EQ(exportTo(folder.path() + "innocent.txt").outcome, ExportRun::Outcome::FileRefused);
    QFile f(dir + "Working_Accounts.dbf");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), table);

    // Text files in the data folder, and any file elsewhere, are fine.
    EXPECT_EQ(exportTo(dir + "QMKExport.Txt").outcome, ExportRun::Outcome::Written);
    EXPECT_EQ(exportTo(folder.path() + "Working_Accounts.dbf").outcome, ExportRun::Outcome::Written);
}

TEST_F(ExportGuardTest, FixedWidthCutsLongValuesToTheirColumnsAndSaysWhichAndAnUnheldCharacterStops)
{
    addAccount("E1", "Evans", "short");
    addAccount("E2", "Fox", "far longer than ten");
    addAccount("E3", "Gray", "Called payer\r\nwaiting on reply");
    {
        dbf::Table t;
        t.open(dir + "Working_Accounts.dbf");
        t.first();
        t.edit();
        t.setNumber("TOTALCHGS", 999999999.99); // the widest amount an N(12,2) holds
        t.post();
    }
    ExportSettings s;
    s.outputFile = dir + "out.txt";
    s.layout = ExportSettings::Layout::FixedWidth;
    s.accountFields.fill(false);
    s.accountFields[0] = s.accountFields[7] = s.accountFields[56] = true;
    dbf::Table carriers;
    carriers.open(dir + "Carriers.dbf");
    const ExportRun::Result wide =
        ExportRun(s, &carriers, ExportNoteLines(1000, [](const QString &t) { return int(t.size()); }))
            .run("Working", {});
    ASSERT_EQ(wide.outcome, ExportRun::Outcome::Written) << wide.error.toStdString();
    EXPECT_EQ(wide.cuts, (QList<QPair<QString, int>>{{"Account Status Note", 2}}));
    EXPECT_EQ(wide.cutReport(), QStringList({"2 values of Account Status Note were cut to their column."}));
    // Every line keeps the layout: the amount whole in its stored width, the notes cut to 10.
    QFile out(dir + "out.txt");
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = out.readAll().split('\n');
    const QByteArray number = QByteArray("E1").leftJustified(80, ' ');
    EXPECT_EQ(lines.value(0), number + "999999999.99" + "short     \r");
    EXPECT_EQ(lines.value(1), QByteArray("E2").leftJustified(80, ' ') + "            " + "far longer\r");
    EXPECT_EQ(lines.value(2), QByteArray("E3").leftJustified(80, ' ') + "            " + "Called pay\r");
    dbf::Table marked;
    marked.open(dir + "Working_Accounts.dbf");
    for (marked.first(); !marked.eof(); marked.next())
        EXPECT_TRUE(marked.boolean("EXPORTED"));

    writeFile("old contents", "out.txt");
    // A rich-text status note may hold what the code page has not.
    emptyGroup();
    addAccount("E3", "Lukas", "");
    {
        dbf::Table t;
        t.open(dir + "Working_Accounts.dbf");
        t.first();
        t.edit();
        t.setMemoBytes("STATNOTE", "{\\rtf1\\ansi \\u321?ukasz}");
        t.post();
    }
    const ExportRun::Result unheld = exportTo(dir + "out.txt");
    EXPECT_EQ(unheld.outcome, ExportRun::Outcome::ValueProblem);
    EXPECT_TRUE(
        unheld.error.startsWith(QStringLiteral("Account E3 (Lukas): Account Status Note holds the character "
                                               "'\u0141' (U+0141)")))
        << unheld.error.toStdString();

    // Nothing was written over the old file, and nothing was marked as exported.
    QFile f(dir + "out.txt");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "old contents");
    dbf::Table t;
    t.open(dir + "Working_Accounts.dbf");
    for (t.first(); !t.eof(); t.next())
        EXPECT_TRUE(t.isNull("EXPORTED") || !t.boolean("EXPORTED"));
}

// --- the round trip ---

// Export columns and the import labels that read them back, with the table and field they hold.
struct Column
{
    int exportItem;
    const char *label;
    bool userField;
    const char *field;
};

const std::vector<Column> &roundTripColumns()
{
    static const std::vector<Column> columns = {
        {0, "Account Number", false, "ACTNUMBER"},
        {1, "Account Name", false, "ACTNAME"},
        {2, "Patient Name", false, "PATNAME"},
        {4, "Patient Phone", false, "PATPHONE"},
        {5, "Responsible Party", false, "RESPPARTY"},
        {6, "Responsible Party Phone", false, "RESPPHONE"},
        {7, "Total Charges", false, "TOTALCHGS"},
        {8, "Admission Date", false, "ADMITDATE"},
        {9, "Discharge Date", false, "DISCGDATE"},
        {10, "Procedure Code", false, "PROCCODE"},
        {11, "Discharge Diagnosis", false, "DISCGDIAG"},
        {12, "Attending Physician", false, "ATTENDPHY"},
        {13, "Insurance Policy 1 Number", false, "POLICY1"},
        {18, "Insurance Policy 1 Filing Date", false, "POLICY1DAT"},
        {19, "Insurance Policy 1 Effective Date", false, "POLICY1EFF"},
        {20, "Insurance Policy 1 Employer", false, "POLICY1EMP"},
        {21, "Insurance Policy 2 Number", false, "POLICY2"},
        {37, "Account Exported Status", false, "EXPORTED"},
        {38, "User Defined Long String Field 1", true, "LONG1"},
        {41, "User Defined String Field 1", true, "STRING1"},
        {42, "User Defined String Field 2", true, "STRING2"},
        {46, "User Defined On/Off Field 1", true, "BOOL1"},
        {47, "User Defined On/Off Field 2", true, "BOOL2"},
        {51, "User Defined Numeric Field 1", true, "NUM1"},
        {56, "Account Status Note", false, "STATNOTE"},
        {57, "Account Status Type", false, "STATTYPE"},
        {58, "Assigned User", false, "USER"},
        {59, "Follow-up Date", false, "FUDATE"},
        {60, "Amount Recovered", false, "MISCNUM1"},
        {61, "Date Recovered", false, "MISCDATE"},
        {62, "Denial Type", false, "DENIALTYPE"},
        {63, "Priority Level", false, "PRIORITY"},
        {64, "PLACEDATE", false, "PLACEDATE"},
    };
    return columns;
}

class RoundTripTest : public ExchangeFolderTest
{
protected:
    void addAccount(std::initializer_list<std::pair<const char *, QVariant>> account,
                    std::initializer_list<std::pair<const char *, QVariant>> user)
    {
        dbf::Table t;
        t.open(dir + "Working_Accounts.dbf");
        t.append();
        for (const auto &[field, value] : account)
            t.setValue(field, value);
        t.post();
        dbf::Table f;
        f.open(dir + "Working_Fields.dbf");
        f.append();
        f.setValue("ACTNUMBER", t.text("ACTNUMBER"));
        for (const auto &[field, value] : user)
            f.setValue(field, value);
        f.post();
    }

    // Every compared field of every account, by account number, as "FIELD=value" lines.
    QMap<QString, QStringList> snapshot()
    {
        QMap<QString, QStringList> out;
        dbf::Table a;
        a.open(dir + "Working_Accounts.dbf");
        dbf::Table u;
        u.open(dir + "Working_Fields.dbf");
        u.setCurrentTag("ACTNUMBER");
        for (a.first(); !a.eof(); a.next()) {
            const bool haveUser = u.findKey({a.text("ACTNUMBER")});
            QStringList fields;
            for (const Column &c : roundTripColumns()) {
                dbf::Table &t = c.userField ? u : a;
                QString v = "<null>";
                if (c.userField && !haveUser)
                    v = "<no row>";
                else if (!t.isNull(c.field))
                    v = t.value(c.field).toString();
                fields << QString(c.field) + "=" + v;
            }
            out[a.text("ACTNUMBER")] = fields;
        }
        return out;
    }

    void fillGroup()
    {
        addAccount({{"ACTNUMBER", "Q\"1"},
                    {"ACTNAME", "Smith, \"Jack\""},
                    {"PATNAME", QStringLiteral("Zo\u00EB \u00C5ngstr\u00F6m")},
                    {"PATPHONE", "555-0101"},
                    {"RESPPARTY", QStringLiteral("O\u2019Brien \u201CBud\u201D \u2013 \u20AC5")},
                    {"PROCCODE", "99213,,99214"},
                    {"TOTALCHGS", 1234.5},
                    {"ADMITDATE", QDate(2026, 3, 5)},
                    {"POLICY1", "P\"1,"},
                    {"POLICY1DAT", QDate(2025, 12, 31)},
                    {"EXPORTED", false},
                    {"STATNOTE", "Line one\r\nLine \"two\", end\r\n\r\n\"quoted\" last"},
                    {"STATTYPE", 3},
                    {"USER", "007"},
                    {"MISCNUM1", 12.25},
                    {"DENIALTYPE", 4},
                    {"PRIORITY", 2},
                    {"PLACEDATE", QDate(2026, 1, 2)}},
                   {{"LONG1", "x \"y\", z"},
                    {"STRING1", QStringLiteral("\u00F1and\u00FA")},
                    {"BOOL1", true},
                    {"BOOL2", false},
                    {"NUM1", 3.0}});
        addAccount({{"ACTNUMBER", "A2"},
                    {"ACTNAME", "\"Quoted\""},
                    {"PATNAME", "End\""},
                    {"RESPPARTY", "\"\""},
                    {"TOTALCHGS", -45.0},
                    {"EXPORTED", true},
                    {"STATTYPE", 1},
                    {"USER", "001"},
                    {"DENIALTYPE", 1},
                    {"PRIORITY", 1}},
                   {{"STRING2", ","}});
        addAccount({{"ACTNUMBER", "A3"},
                    {"TOTALCHGS", 0.0},
                    {"STATNOTE", "\r\n"},
                    {"STATTYPE", 2},
                    {"USER", "002"},
                    {"DENIALTYPE", 3},
                    {"PRIORITY", 5}},
                   {});
    }

    ExportRun::Result exportGroup(ExportSettings::Layout layout)
    {
        ExportSettings s;
        s.outputFile = dir + "roundtrip.txt";
        s.layout = layout;
        s.accountFields.fill(false);
        for (const Column &c : roundTripColumns())
            s.accountFields[size_t(c.exportItem)] = true;
        dbf::Table carriers;
        carriers.open(dir + "Carriers.dbf");
        ExportRun run(s, &carriers, ExportNoteLines(1000, [](const QString &t) { return int(t.size()); }));
        return run.run("Working", {});
    }
};

TEST_F(RoundTripTest, WhatExportWritesImportReadsBackUnchanged)
{
    for (const auto layout : {ExportSettings::Layout::Delimited, ExportSettings::Layout::FixedWidth}) {
        const bool fixed = layout == ExportSettings::Layout::FixedWidth;
        SCOPED_TRACE(fixed ? "fixed width" : "delimited");
        emptyGroup();
        fillGroup();
        const QMap<QString, QStringList> before = snapshot();
        ASSERT_EQ(before.size(), 3);

        exchange::ImportLayout set;
        if (fixed) {
            // Status notes hold line breaks, which a fixed-width line cannot: this run leaves them out.
            dbf::Table a;
            a.open(dir + "Working_Accounts.dbf");
            for (a.first(); !a.eof(); a.next()) {
                a.edit();
                a.setNull("STATNOTE");
                a.post();
            }
        }
        const QMap<QString, QStringList> expected = snapshot();
        const ExportRun::Result written = exportGroup(layout);
        ASSERT_EQ(written.outcome, ExportRun::Outcome::Written) << written.error.toStdString();

        if (fixed) {
            // Columns are as many bytes as their widths, accents or not.
            dbf::Table a;
            a.open(dir + "Working_Accounts.dbf");
            dbf::Table u;
            u.open(dir + "Working_Fields.dbf");
            int start = 1;
            for (const Column &c : roundTripColumns()) {
                const dbf::Table &t = c.userField ? u : a;
                const dbf::FieldDef def = t.fields().at(t.fieldIndex(c.field));
                // Numbers take their stored width when it is above 10, so no amount is cut.
                const int width = def.type == dbf::FieldType::Character ? def.length
                    : def.type == dbf::FieldType::Logical               ? 5
                    : def.type == dbf::FieldType::Numeric               ? std::max(10, int(def.length))
                                                                        : 10;
                set.fields << QStringLiteral("%1,%2,%3").arg(c.label).arg(start).arg(start + width - 1);
                start += width;
            }
            set.fixedLength = true;
            QFile f(dir + "roundtrip.txt");
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            for (const QByteArray &line : f.readAll().split('\n')) {
                if (!line.isEmpty()) {
                    EXPECT_EQ(line.size(), start - 1 + 1); // the columns and the CR before the LF
                }
            }
        } else {
            for (const Column &c : roundTripColumns())
                set.fields << QString(c.label) + ",0,0";
        }

        emptyGroup();
        const ImportTextRun::Result read = import(set, dir + "roundtrip.txt");
        EXPECT_TRUE(read.complete()) << read.refusals.join("\n").toStdString() << read.stopped.toStdString();
        EXPECT_EQ(read.imported, 3);
        const QMap<QString, QStringList> after = snapshot();
        ASSERT_EQ(after.keys(), expected.keys());
        for (const QString &key : expected.keys())
            EXPECT_EQ(after[key], expected[key]) << key.toStdString();
    }
}

TEST_F(RoundTripTest, CarriersEmptyChargesAndAddressesComeBackAsTheyWere)
{
    emptyGroup();
    {
        dbf::Table c;
        c.open(dir + "Carriers.dbf");
        for (const auto &[key, name] : {std::pair{"ACME", "Acme Health Plan"}, std::pair{"BLUE", "Blue Shield"}}) {
            c.append();
            c.setText("CARRIER", key);
            c.setText("NAME", name);
            c.post();
        }
    }
    const auto carrierCount = [this] {
        dbf::Table c;
        c.open(dir + "Carriers.dbf");
        return c.recordCount();
    };
    const int carriersBefore = carrierCount();
    addAccount({{"ACTNUMBER", "R1"},
                {"ACTNAME", "One"},
                {"POLICY1CAR", "ACME"},
                {"POLICY2CAR", "BLUE"},
                {"PATADDRESS", "12 Main St\r\nAustin, TX 78701"}},
               {});
    addAccount({{"ACTNUMBER", "R2"},
                {"ACTNAME", "Two"},
                {"POLICY1CAR", "BLUE"},
                {"TOTALCHGS", 10.5},
                {"PATADDRESS", "PO Box 9"}},
               {});

    // Account Number, Patient Address, Total Charges, the carriers of policies 1 and 2.
    ExportSettings s;
    s.outputFile = dir + "roundtrip.txt";
    s.accountFields.fill(false);
    for (const int item : {0, 3, 7, 14, 22})
        s.accountFields[size_t(item)] = true;
    {
        dbf::Table carriers;
        carriers.open(dir + "Carriers.dbf");
        ExportRun run(s, &carriers, ExportNoteLines(1000, [](const QString &t) { return int(t.size()); }));
        ASSERT_EQ(run.run("Working", {}).outcome, ExportRun::Outcome::Written);
    }
    emptyGroup();
    const ImportTextRun::Result read =
        import(delimited({"Account Number", "Patient Address Line One", "Total Charges",
                          "Insurance Policy 1 Carrier", "Insurance Policy 2 Carrier"}),
               dir + "roundtrip.txt");
    EXPECT_TRUE(read.complete()) << read.refusals.join("\n").toStdString();

    const struct
    {
        const char *number;
        const char *policy1, *policy2;
        QVariant charges;
        const char *address;
    } expected[] = {
        // The file holds an address on one line, two blanks where its line break was.
        {"R1", "ACME", "BLUE", QVariant(), "12 Main St  Austin, TX 78701"},
        {"R2", "BLUE", "", 10.5, "PO Box 9"},
    };
    dbf::Table a;
    a.open(dir + "Working_Accounts.dbf");
    a.setCurrentTag("ACTNUMBER");
    for (const auto &e : expected) {
        SCOPED_TRACE(e.number);
        ASSERT_TRUE(a.findKey({QString(e.number)}));
        EXPECT_EQ(a.text("POLICY1CAR"), e.policy1);
        EXPECT_EQ(a.text("POLICY2CAR"), e.policy2);
        EXPECT_EQ(a.isNull("TOTALCHGS"), !e.charges.isValid());
        if (e.charges.isValid()) {
            EXPECT_EQ(a.number("TOTALCHGS"), e.charges.toDouble());
        }
        EXPECT_EQ(a.memo("PATADDRESS"), e.address);
    }
    // Every carrier was found by its name: none was added.
    EXPECT_EQ(carrierCount(), carriersBefore);
}

} // namespace
