/*
 * Tests how Table reads table files: a fixture file from the source tree, tables built in memory
 * with AdtWriter, and copies of those bytes damaged on purpose. Most tests pass bytes to
 * Table::fromBytes under a file name, which every error message must quote. They then read the
 * current row with the as-accessors after first or next. The local put16 and put32 patch
 * little-endian header fields in place, and expectError checks both the file name and the cause of
 * a PracticeError. The last test checks the text layout of dumpTable.
 */
#include "AdtWriter.h"

#include "platform/practice/Practice.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTextStream>

#include <gtest/gtest.h>

#include <climits>
#include <ctime>
#include <cstring>
#include <functional>

using practice::FieldType;
using practice::PracticeError;
using practice::Table;

namespace {

// A real table file kept with the tests, unlike the tables the other tests build with AdtWriter.
QString fixturePath()
{
    return qmktest::sourcePath("tests/platform/practice/fixtures/AbrGru.ADT");
}

// Overwrites the four bytes at 'at' with v, lowest byte first, the order the header fields use.
void put32(QByteArray &b, int at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

void put16(QByteArray &b, int at, quint16 v)
{
    b[at] = char(v & 0xFF);
    b[at + 1] = char(v >> 8);
}

// Expects a PracticeError whose message names the file and contains the cause.
template <typename F> void expectError(F &&f, const QString &file, const QString &cause)
{
    try {
        f();
        // Reached only when f returns normally. Exceptions other than PracticeError are not caught
        // here.
        ADD_FAILURE() << "no error; expected: " << cause.toStdString();
    } catch (const PracticeError &e) {
        EXPECT_TRUE(e.message().contains(file)) << e.what();
        EXPECT_TRUE(e.message().contains(cause)) << e.what() << " / expected: " << cause.toStdString();
    }
}

} // namespace

TEST(PracticeTable, ReadsTheRealFixture)
{
    Table t = Table::open(QFileInfo(fixturePath()).path(), "abrgru");
    ASSERT_EQ(t.columnCount(), 20);
    EXPECT_EQ(t.recordCount(), 9);
    const practice::Column &lastColumn = t.column(19);
    // Columns are laid out back to back, so the end of the last one gives the record length of 106
    // bytes.
    EXPECT_EQ(lastColumn.offset + lastColumn.length, 106); // the record length
    EXPECT_EQ(t.column(t.requireColumn("mwstausgl")).type, FieldType::Double);
    EXPECT_EQ(t.column(t.requireColumn("OPKENNZ")).type, FieldType::Logical);
    EXPECT_EQ(t.column(t.requireColumn("AbrKennz")).type, FieldType::ShortInteger);

    // The descriptors also store each column's offset: our layout must agree with it.
    QFile raw(fixturePath());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    for (int c = 0; c < t.columnCount(); ++c) {
        // Descriptor c starts at 400 + 200·c and holds the column offset at bytes 131 and 132,
        // lowest byte first.
        const int stored = quint8(bytes[400 + 200 * c + 131]) | (quint8(bytes[400 + 200 * c + 132]) << 8);
        EXPECT_EQ(t.column(c).offset, stored) << t.column(c).name.toStdString();
    }

    t.first();
    EXPECT_EQ(t.asInteger("AbrGruId"), 1);
    EXPECT_EQ(t.asText("such"), "WGK");
    EXPECT_FALSE(t.asBool("OpKennz"));
    int row = 0;
    for (t.first(); !t.eof(); t.next()) {
        ++row;
        EXPECT_EQ(t.recordNumber(), row);
        EXPECT_DOUBLE_EQ(t.asFloat("MwstAusgl"), 0.0);
        EXPECT_FALSE(t.isEmpty("MwstAusgl"));
        // MwstGrup is empty in rows 1 to 8 and holds a value only in row 9, yet asInteger reads 0
        // for the empty rows as well.
        EXPECT_EQ(t.isEmpty("MwstGrup"), row < 9) << row;
        EXPECT_EQ(t.asInteger("MwstGrup"), 0);
        // For the empty rows, value() returns an invalid QVariant rather than 0.
        EXPECT_FALSE(t.value("MwstGrup").isValid() && row < 9);
    }
    EXPECT_EQ(row, 9);
    t.last();
    EXPECT_EQ(t.recordNumber(), 9);
    // Row 9 holds a real 0, returned as a qint64.
    EXPECT_EQ(t.value("MwstGrup"), QVariant(qint64(0)));
}

TEST(PracticeTable, FindsFilesWhateverTheCaseOfTheirNames)
{
    qmktest::TempFolder folder;
    AdtWriter w({{"A", 11, 4}});
    // The same bytes are saved under two names, one with a lowercase extension.
    w.save(folder.file("CLAIM.adt"));
    w.save(folder.file("Other.ADT"));
    // A name matches whatever its case and with or without the extension. locate returns the
    // file's path as it is on disk.
    EXPECT_EQ(Table::locate(folder.path(), "claim"), folder.file("CLAIM.adt"));
    EXPECT_EQ(Table::locate(folder.path(), "Claim.ADT"), folder.file("CLAIM.adt"));
    EXPECT_EQ(Table::locate(folder.path(), "OTHER"), folder.file("Other.ADT"));
    EXPECT_TRUE(Table::locate(folder.path(), "missing").isEmpty());
    // A name that leads out of the folder is not found.
    EXPECT_TRUE(Table::locate(folder.path(), "../x/claim").isEmpty());
    expectError([&] { Table::open(folder.path(), "MWPAT.ADT"); }, "MWPAT.ADT", "not found");
}

TEST(PracticeTable, ReadsEveryFieldType)
{
    AdtWriter w({{"Insured #1", 4, 8},
                 {"Date From", 3, 4},
                 {"Stamp", 14, 8},
                 {"At", 13, 4},
                 {"Count", 12, 2},
                 {"Entry Number", 15, 4},
                 {"Amount", 10, 8},
                 {"Case Number", 11, 4},
                 {"Paid", 1, 1},
                 {"Name", 20, 12},
                 {"Wide", 26, 10}});
    const QDateTime stamp(QDate(2024, 2, 29), QTime(13, 45, 7, 250), Qt::UTC);
    // Row 1 fills every column. The text ends in a space that must be trimmed on reading, Name
    // gets raw bytes ending in zeros, and 4000000000 needs the unsigned 32-bit range of code 15.
    w.addRow({QString::fromUtf8("Ré€ "), QDate(2024, 3, 1), stamp, QTime(8, 30), -7, 4000000000LL, 19.99, -42,
              true, QByteArray("Smith\0\0\0", 8), QString::fromUtf8("Zoë")});
    // Row 2 has no values, so the writer stores each type's empty value.
    w.addRow({});
    // Row 3 stores zeros and empty text, and 'y' in the logical column, where the writer keeps its
    // first character.
    w.addRow({"", QVariant(), QVariant(), QTime(0, 0), 0, 1, 0.0, 0, "y", "", ""});

    Table t = Table::fromBytes(w.bytes(), "types.ADT");
    t.first();
    // Field names are matched without regard to case.
    EXPECT_EQ(t.asText("insured #1"), QString::fromUtf8("Ré€"));
    EXPECT_EQ(t.asDate("DATE FROM"), QDate(2024, 3, 1));
    EXPECT_EQ(t.asDateTime("Stamp"), stamp);
    // A timestamp can also be read as a date.
    EXPECT_EQ(t.asDate("Stamp"), QDate(2024, 2, 29));
    EXPECT_EQ(t.asTime("At"), QTime(8, 30));
    EXPECT_EQ(t.asInteger("Count"), -7);
    EXPECT_EQ(t.asInteger("Entry Number"), 4000000000LL);
    EXPECT_DOUBLE_EQ(t.asFloat("Amount"), 19.99);
    // asMoney scales by 10000: the double 19.99 gives 199900, and the integer -42 gives -420000.
    EXPECT_EQ(t.asMoney("Amount"), 199900);
    EXPECT_EQ(t.asMoney("Case Number"), -420000);
    EXPECT_EQ(t.asInteger("Case Number"), -42);
    EXPECT_TRUE(t.asBool("Paid"));
    // The trailing zero bytes are not part of the text.
    EXPECT_EQ(t.asText("Name"), "Smith");
    EXPECT_EQ(t.asText("Wide"), QString::fromUtf8("Zoë"));
    for (int c = 0; c < t.columnCount(); ++c)
        EXPECT_FALSE(t.isEmpty(c)) << c;

    // The empty value of each type.
    t.next();
    // At, Count, Entry Number and Amount are left out because the writer stores 0 for them even
    // when null, and 0 is a value.
    for (const char *f : {"Insured #1", "Date From", "Stamp", "Case Number", "Paid", "Name", "Wide"})
        EXPECT_TRUE(t.isEmpty(f)) << f;
    EXPECT_FALSE(t.asDate("Date From").isValid());
    EXPECT_FALSE(t.asDateTime("Stamp").isValid());
    EXPECT_EQ(t.asInteger("Case Number"), 0);
    EXPECT_FALSE(t.asBool("Paid"));
    EXPECT_EQ(t.asText("Insured #1"), "");
    EXPECT_FALSE(t.value("Date From").isValid());

    t.next();
    EXPECT_FALSE(t.isEmpty("Case Number")); // 0 is a value, only the lowest integer is empty
    // 'y' reads as true.
    EXPECT_TRUE(t.asBool("Paid"));
    t.next();
    // Three rows were written, so the third next moves past the end.
    EXPECT_TRUE(t.eof());
}

TEST(PracticeTable, TimestampsKeepTheirStoredClockTimeAcrossDaylightSaving)
{
    // 2:30 on the night clocks jump from 2:00 to 3:00 does not exist as local time; the
    // stored value must still read back unchanged.
    const QByteArray previous = qgetenv("TZ");
    // The zone is set and tzset is called before the table is read. The previous setting is
    // restored right after the read, and TZ is unset again if it was unset before.
    qputenv("TZ", "America/New_York");
    tzset();
    AdtWriter w({{"Stamp", 14, 8}});
    w.addRow({QDateTime(QDate(2024, 3, 10), QTime(2, 30), Qt::UTC)});
    Table t = Table::fromBytes(w.bytes(), "dst.ADT");
    t.first();
    const QDateTime read = t.asDateTime("Stamp");
    if (previous.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previous);
    tzset();
    EXPECT_EQ(read.date(), QDate(2024, 3, 10));
    EXPECT_EQ(read.time(), QTime(2, 30));
}

TEST(PracticeTable, SkipsDeletedRecordsInEveryOrder)
{
    // Three of the five records are deleted, among them the first and the last in record order.
    AdtWriter w({{"Code", 4, 5}});
    w.addRow({"D"});
    w.addRow({"A"}, true);
    w.addRow({"C"});
    w.addRow({"B"}, true);
    w.addRow({"E"}, true);
    // Named like the providers table, whose PRIMARY index orders by Code.
    Table t = Table::fromBytes(w.bytes(), "MWPHY.ADT");
    // recordCount counts only live records.
    EXPECT_EQ(t.recordCount(), 2);
    QStringList seen;
    for (t.first(); !t.eof(); t.next())
        seen << t.asText("Code");
    EXPECT_EQ(seen, QStringList({"D", "C"}));
    t.setIndex("PRIMARY");
    seen.clear();
    for (t.first(); !t.eof(); t.next())
        seen << t.asText("Code");
    EXPECT_EQ(seen, QStringList({"C", "D"}));
    EXPECT_FALSE(t.findKey({"A"}));
    // Under the index, last gives the highest live code, D, although the deleted E was written
    // last.
    t.last();
    EXPECT_EQ(t.asText("Code"), "D");
}

TEST(PracticeTable, DamagedHeadersGiveClearErrors)
{
    AdtWriter w({{"Chart Number", 4, 8}, {"Case Number", 11, 4}});
    w.addRow({"SMITH000", 1});
    w.addRow({"JONES000", 2});
    w.addRow({"BROWN000", 3});
    // The undamaged table has two columns, a record length of 5 + 8 + 4 = 17, its first record at
    // 800 and three records. Each case damages its own copy.
    const QByteArray good = w.bytes();
    const int first = AdtWriter::firstRecordOffset(2);
    struct Case
    {
        const char *what;
        std::function<void(QByteArray &)> damage;
        const char *cause;
    };
    // Record count at 24, first record offset at 32, record length at 36; descriptor c starts at
    // 400 + 200·c, its length at byte 135. Examples: first - 100 = 700 lies inside the second
    // descriptor; 400 leaves room for none; 9 is less than the 17 bytes the columns need.
    const Case cases[] = {
        {"too short", [](QByteArray &b) { b.truncate(100); }, "too short"},
        {"empty file", [](QByteArray &b) { b.clear(); }, "too short"},
        {"foreign file", [](QByteArray &b) { b[0] = 'X'; }, "not a practice-system table"},
        {"count beyond the file", [](QByteArray &b) { put32(b, 24, 1000); }, "truncated or damaged"},
        {"the one record cut short",
         [&](QByteArray &b) {
             put32(b, 24, 1);
             // The file now ends 10 bytes into the single 17-byte record the header counts.
             b.truncate(first + 10);
         },
         "the header counts 1 record of 17 bytes"},
        {"count and length overflowing",
         [](QByteArray &b) {
             // Both fields are at their maximum, so count × length overflows 32 bits.
             put32(b, 24, 0xFFFFFFFF);
             put32(b, 36, 0xFFFFFFFF);
         },
         "truncated or damaged"},
        {"length beyond the file", [](QByteArray &b) { put32(b, 36, 200); }, "truncated or damaged"},
        {"zero record length", [](QByteArray &b) { put32(b, 36, 0); }, "record length of 0"},
        {"columns longer than the record", [](QByteArray &b) { put32(b, 36, 9); }, "more than the record length"},
        {"first record inside a descriptor", [&](QByteArray &b) { put32(b, 32, quint32(first - 100)); },
         "whole column descriptors"},
        {"no descriptors", [](QByteArray &b) { put32(b, 32, 400); }, "whole column descriptors"},
        {"first record past the end", [](QByteArray &b) { put32(b, 32, 400 + 200 * 1000); }, "past the end"},
        {"first record offset overflowing", [](QByteArray &b) { put32(b, 32, 0xFFFFFFF0u); }, "first record"},
        {"column of length 0", [](QByteArray &b) { put16(b, 400 + 135, 0); }, "length 0"},
        {"column lengths overflowing", [](QByteArray &b) { put16(b, 400 + 135, 0xFFFF); },
         "more than the record length"},
        {"integer of the wrong size", [](QByteArray &b) { put16(b, 600 + 135, 3); },
         "is integer but 3 bytes long"},
        {"column without a name", [](QByteArray &b) { std::memset(b.data() + 600, 0, 128); },
         "column 2 has no name"},
        {"unknown record mark", [&](QByteArray &b) { b[first + 2 * 17] = 0x00; },
         "record 3 has an unknown record mark"},
    };
    // Each case damages a fresh copy of the good bytes.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArray bytes = good;
        c.damage(bytes);
        expectError([&] { Table::fromBytes(bytes, "MWCAS.ADT"); }, "MWCAS.ADT", c.cause);
    }
}

TEST(PracticeTable, EveryTruncationOfAFileIsReported)
{
    AdtWriter w({{"Code", 4, 5}, {"Date From", 3, 4}});
    w.addRow({"A", QDate(2020, 1, 1)});
    w.addRow({"B", QDate(2021, 1, 1)});
    const QByteArray good = w.bytes();
    EXPECT_NO_THROW(Table::fromBytes(good, "ok.ADT"));
    // Every proper prefix, from 0 bytes up to one byte short, must be rejected.
    for (int n = 0; n < good.size(); ++n)
        EXPECT_THROW(Table::fromBytes(good.left(n), "cut.ADT"), PracticeError) << n;

    qmktest::TempFolder folder;
    QFile f(folder.file("MWTRN.ADT"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The file on disk is three bytes short, and the error must give its real file name.
    f.write(good.left(good.size() - 3));
    f.close();
    expectError([&] { Table::open(folder.path(), "mwtrn"); }, "MWTRN.ADT", "truncated or damaged");
}

TEST(PracticeTable, EncryptedRecordsAreRefused)
{
    AdtWriter w({{"Chart Number", 4, 8}, {"Date From", 3, 4}});
    for (int i = 0; i < 5; ++i)
        w.addRow({QString("CHART%1").arg(i), QDate(2020, 1, 1 + i)});
    QByteArray bytes = w.bytes();
    // Scrambled record data, as an encrypted table holds it.
    for (qsizetype i = AdtWriter::firstRecordOffset(2); i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ 0x5A);
    // Here the record marks are scrambled as well.
    expectError([&] { Table::fromBytes(bytes, "MWPAT.ADT"); }, "MWPAT.ADT", "encrypted or damaged");

    // Scrambled values behind plain record marks.
    bytes = w.bytes();
    // The marks stay 0x04, while each value byte is XORed with a key that changes with its place
    // in the record.
    for (int r = 0; r < 5; ++r) {
        for (int i = 5; i < w.recordLength(); ++i) {
            const qsizetype at = AdtWriter::firstRecordOffset(2) + r * w.recordLength() + i;
            bytes[at] = char(bytes[at] ^ (0x5A + 31 * i));
        }
    }
    expectError([&] { Table::fromBytes(bytes, "MWPAT.ADT"); }, "MWPAT.ADT", "encrypted or damaged");

    // One damaged date among plain records still opens; reading it is what fails.
    bytes = w.bytes();
    // Record 3's date sits after the 5-byte prefix and the 8-byte chart, and 7 is stored there in
    // place of the written day.
    put32(bytes, AdtWriter::firstRecordOffset(2) + 2 * w.recordLength() + 5 + 8, 7);
    Table t = Table::fromBytes(bytes, "MWPAT.ADT");
    t.first();
    // Record 1 still reads; only reading record 3 fails, and the message names the record and the
    // field.
    EXPECT_EQ(t.asDate("Date From"), QDate(2020, 1, 1));
    t.next();
    t.next();
    expectError([&] { t.asDate("Date From"); }, "MWPAT.ADT", "record 3, field Date From holds no valid date");
}

TEST(PracticeTable, ImpossibleValuesAreReportedNotReturned)
{
    AdtWriter w({{"Date From", 3, 4}, {"Stamp", 14, 8}, {"Paid", 1, 1}, {"At", 13, 4}});
    w.addRow({QDate(2020, 1, 1), QDateTime(QDate(2020, 1, 1), QTime(1, 0)), true, QTime(1, 0)});
    // Row 2 holds the date -5, no timestamp, 'x' as the logical value, and 86400000 ms. That is a
    // full 24 hours, one past the last millisecond of a day.
    w.addRow({-5, QVariant(), "x", 86400000});
    Table t = Table::fromBytes(w.bytes(), "odd.ADT");
    t.first();
    t.next();
    expectError([&] { t.asDate("Date From"); }, "odd.ADT", "record 2, field Date From holds no valid date");
    expectError([&] { t.asBool("Paid"); }, "odd.ADT", "field Paid holds no logical value");
    expectError([&] { t.asTime("At"); }, "odd.ADT", "holds no valid time of day");
    // Building the index reads the date of every row, so the bad date makes setIndex itself fail.
    t.defineIndex("BYDATE", {"Date From"});
    expectError([&] { t.setIndex("BYDATE"); }, "odd.ADT", "holds no valid date");
}

TEST(PracticeTable, NumbersKeptAsTextAreReadOrRefusedWithTheirText)
{
    struct Case
    {
        const char *text;
        bool whole;     // reads as a whole number
        qint64 integer; // asInteger when it does
        bool number;    // reads as a number
        double value;   // asFloat when it does
    };
    // Blank text reads as 0, '1.5' reads only as a number, and '12ab' reads as neither.
    const Case cases[] = {
        {" 42 ", true, 42, true, 42.0}, {"", true, 0, true, 0.0}, // blank text counts as 0
        {"-7", true, -7, true, -7.0},   {"1.5", false, 0, true, 1.5}, {"12ab", false, 0, false, 0.0},
    };
    AdtWriter w({{"Code", 4, 6}});
    for (const Case &c : cases)
        w.addRow({QString::fromLatin1(c.text)});
    Table t = Table::fromBytes(w.bytes(), "MWTXT.ADT");
    t.first();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        // Errors quote the trimmed text.
        const QString shown = QStringLiteral("field Code holds \"%1\"").arg(QString::fromLatin1(c.text).trimmed());
        if (c.whole)
            EXPECT_EQ(t.asInteger("Code"), c.integer);
        else
            expectError([&] { t.asInteger("Code"); }, "MWTXT.ADT",
                        shown + QStringLiteral(", which is not a whole number"));
        if (c.number)
            EXPECT_DOUBLE_EQ(t.asFloat("Code"), c.value);
        else
            expectError([&] { t.asFloat("Code"); }, "MWTXT.ADT",
                        shown + QStringLiteral(", which is not a number"));
        t.next();
    }
}

TEST(PracticeTable, MisuseIsReportedWithTheFieldName)
{
    // Code 7 is written as raw zero bytes and reads back as Unsupported.
    AdtWriter w({{"Code", 4, 5}, {"Notes", 7, 9}, {"Amount", 10, 8}});
    w.addRow({"A", QByteArray("\0\0\0\0\0\0\0\0\0", 9), 1.5});
    Table t = Table::fromBytes(w.bytes(), "MWINS.ADT");
    t.first();
    EXPECT_EQ(t.column(1).type, FieldType::Unsupported);
    EXPECT_EQ(t.asText("Code"), "A"); // the other columns stay readable
    expectError([&] { t.asText("Notes"); }, "MWINS.ADT",
                "field Notes has a type this reader does not support (code 7)");
    expectError([&] { t.isEmpty("Notes"); }, "MWINS.ADT", "does not support");
    expectError([&] { t.asDate("Code"); }, "MWINS.ADT", "field Code is character and cannot be read as a date");
    expectError([&] { t.asBool("Amount"); }, "MWINS.ADT", "cannot be read as a logical value");
    expectError([&] { t.asInteger("Nme"); }, "MWINS.ADT", "has no field Nme");
    // 'A' is character text that is not a whole number.
    expectError([&] { t.asInteger("Code"); }, "MWINS.ADT", "not a whole number");
    expectError([&] { t.findKey({"A"}); }, "MWINS.ADT", "needs an index");
    expectError([&] { t.setIndex("IDXNAME"); }, "MWINS.ADT", "has no index IDXNAME");
    // Defining an index on the unsupported field is accepted; it is setIndex that fails.
    t.defineIndex("BYNOTES", {"Notes"});
    expectError([&] { t.setIndex("BYNOTES"); }, "MWINS.ADT", "does not support");
    // The only row has been passed, so no row is current.
    t.next();
    expectError([&] { t.asText("Code"); }, "MWINS.ADT", "no current row");
}

TEST(PracticeTable, DumpsColumnsAndRows)
{
    qmktest::TempFolder folder;
    AdtWriter w({{"Code", 4, 5}, {"Date From", 3, 4}, {"Amount", 10, 8}, {"Case Number", 11, 4}});
    // The tab inside the text must be escaped in the dump.
    w.addRow({"A\tB", QDate(2024, 3, 1), 12.5, 7});
    w.addRow({"gone", QDate(2024, 3, 2), 1.0, 8}, true);
    // The null date and the null integer print as empty fields, and the double prints as -0.25.
    w.addRow({"", QVariant(), -0.25, QVariant()});
    w.save(folder.file("MWX.ADT"));
    QString text;
    QTextStream out(&text);
    practice::dumpTable(folder.file("MWX.ADT"), out);
    // The deleted row is left out, so the dump shows 'records 2' and two rows.
    EXPECT_EQ(text,
              "table " + folder.file("MWX.ADT")
                  + "\n"
                    "columns 4, records 2\n"
                    "column Code\tcharacter\t5\n"
                    "column Date From\tdate\t4\n"
                    "column Amount\tdouble\t8\n"
                    "column Case Number\tinteger\t4\n"
                    "Code\tDate From\tAmount\tCase Number\n"
                    "A\\tB\t2024-03-01\t12.5\t7\n"
                    "\t\t-0.25\t\n");
}
