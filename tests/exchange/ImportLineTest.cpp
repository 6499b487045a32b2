/*
 * Checks the import line parser, which splits a line into labelled values by separator and
 * delimiter or by fixed columns, and the record writer, which stores those values in the account,
 * fields, notes and carriers tables. Each writer test creates new group tables from the catalogue
 * templates in a temporary folder. A fixed short date format and a fixed today make dates and
 * two-digit years parse the same on every run. A line is imported in two passes of
 * ReadRecordFields, the first before any row is appended and the second after the account and
 * fields rows are appended or put in edit, with the holders cleared before each pass. The tables'
 * contents and the writer's problems list are then compared.
 */
#include "exchange/ImportLineParser.h"
#include "exchange/ImportRecordWriter.h"

#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/TableCatalogue.h"
#include "platform/dbf/Table.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using exchange::ImportLabels;
using exchange::ImportLayout;
using exchange::ImportLineParser;
using exchange::ImportRecordWriter;

// Keeps only the text of each value, in order, for comparing with a QStringList.
QStringList texts(const QList<ImportLineParser::Value> &values)
{
    QStringList out;
    for (const auto &v : values)
        out << v.text;
    return out;
}

// Builds a layout of fieldCount placeholder fields; the count caps how many values a line yields,
// as the a,b,c,d case with 2 fields shows.
ImportLayout variableLayout(int fieldCount, const QString &sep = ",", const QString &delim = "'")
{
    ImportLayout l;
    l.separator = sep;
    l.delimiter = delim;
    for (int i = 1; i <= fieldCount; ++i)
        l.fields << QStringLiteral("Blank Field %1,0,0").arg(i);
    return l;
}

TEST(ImportLineSplitTest, SeparatedValues)
{
    const struct
    {
        const char *line;
        int fields;
        QStringList values;
        const char *sep;
        const char *delim;
    } cases[] = {
        {"'Smith, John',1234,'100.00'", 9, {"Smith, John", "1234", "100.00"}, ",", "'"},
        {"a,,b", 9, {"a", "", "b"}, ",", "'"},
        {"a,b,", 9, {"a", "b"}, ",", "'"},
        {"", 9, {}, ",", "'"},
        {"a,b,c,d", 2, {"a", "b"}, ",", "'"},
        {"x|'y|z'|w", 9, {"x", "y|z", "w"}, "|", "'"},
        // A doubled delimiter inside an enclosed value is one delimiter, as the export writes it.
        {"'it''s',1", 9, {"it's", "1"}, ",", "'"},
        {"\"He said \"\"hi\"\"\",2", 9, {"He said \"hi\"", "2"}, ",", "\""},
        {"\"\"\"\",\"\"", 9, {"\"", ""}, ",", "\""},
        {"\"a\r\nb\",c", 9, {"a\r\nb", "c"}, ",", "\""},
        // Tab-separated values.
        {"a\tb c\t\"d\te\"", 9, {"a", "b c", "d\te"}, "\t", "\""},
        // A delimiter inside or at the end of a plain value is data, as a standard reader reads it.
        {"ab',c", 9, {"ab'", "c"}, ",", "'"},
        {"C1,12\",say \"\"hi\"\"", 9, {"C1", "12\"", "say \"\"hi\"\""}, ",", "\""},
        // An unclosed delimiter takes the rest of the line.
        {"1,'open value,2", 9, {"1", "open value,2"}, ",", "'"},
        // No separator: the whole line is one value.
        {"a,b", 9, {"a,b"}, "", "'"},
        {"\"q\",r", 9, {"q", "r"}, ",", "\""},
        // Blanks after a closing delimiter belong to no value; a blank separator is not skipped.
        {"\"Spaced\" ,400", 9, {"Spaced", "400"}, ",", "\""},
        {"a,\"500\" ", 9, {"a", "500"}, ",", "\""},
        {"\"a b\" c", 9, {"a b", "c"}, " ", "\""},
    };
    // Each case gets its own parser, so only its own separator, delimiter and field count apply.
    for (const auto &c : cases) {
        const ImportLineParser p(variableLayout(c.fields, c.sep, c.delim));
        EXPECT_EQ(texts(p.values(QString::fromLatin1(c.line))), c.values) << c.line;
    }
}

TEST(ImportLineSplitTest, FixedColumns)
{
    ImportLayout l;
    l.fixedLength = true;
    // Columns are 1-based and inclusive: 1..4 gives A001 and 5..10 gives 'John  ' with its blanks.
    // 12..20 runs past the 17-character line and gives x12.50, and an end before its start (8,7)
    // or a start beyond the line (40) gives an empty value.
    l.fields = QStringList{"Account Number,1,4", "Patient Name,5,10", "Total Charges,12,20", "Blank Field 1,8,7",
                           "Admission Date,40,50"};
    const ImportLineParser p(l);
    const QList<ImportLineParser::Value> v = p.values("A001John   x12.50");
    ASSERT_EQ(v.size(), 5);
    EXPECT_EQ(v[0].label, "Account Number");
    EXPECT_EQ(texts(v), QStringList({"A001", "John  ", "x12.50", "", ""}));
    // Field numbers are 1-based here, so field 3 is Total Charges; a number past the five fields
    // gives 0.
    EXPECT_EQ(p.FieldStartColumn(3), 12);
    EXPECT_EQ(p.FieldEndColumn(3), 20);
    EXPECT_EQ(p.FieldEndColumn(9), 0);
}

class ImportLineWriterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Dates parse month first against a fixed today; TearDown restores both globals.
        qmk::DateFormat::setShortFormat("M/d/yyyy");
        qmk::Clock::setToday(QDate(2026, 6, 1));
        const auto &cat = qmk::TableCatalogue::instance();
        dbf::Table::create(folder.file("T_Accounts.dbf"), cat.groupTemplate(qmk::GroupTable::Accounts).fields,
                           cat.groupTemplate(qmk::GroupTable::Accounts).tags);
        dbf::Table::create(folder.file("T_Fields.dbf"), cat.groupTemplate(qmk::GroupTable::Fields).fields,
                           cat.groupTemplate(qmk::GroupTable::Fields).tags);
        dbf::Table::create(folder.file("T_Notes.dbf"), cat.groupTemplate(qmk::GroupTable::Notes).fields,
                           cat.groupTemplate(qmk::GroupTable::Notes).tags);
        const qmk::TableLayout &carriersLayout = cat.table("Carriers");
        dbf::Table::create(folder.file("Carriers.dbf"), carriersLayout.fields, carriersLayout.tags);
        account.open(folder.file("T_Accounts.dbf"));
        fields.open(folder.file("T_Fields.dbf"));
        notes.open(folder.file("T_Notes.dbf"));
        carriers.open(folder.file("Carriers.dbf"));
        carriers.setCurrentTag("CARRIER");
    }
    void TearDown() override
    {
        qmk::DateFormat::setShortFormat(QString());
        qmk::Clock::reset();
    }

    // Runs both passes of one line on a new account (or on the current one with edit).
    QString importAccount(ImportRecordWriter &w, const QString &line, bool edit = false)
    {
        // Pass 1 runs before any row exists and yields the account number.
        w.holders().clear();
        w.ReadRecordFields(line, 1, rows());
        const QString number = w.accountNumber();
        // Cleared again so that pass 2 starts with no holders.
        w.holders().clear();
        if (edit) {
            account.edit();
        } else {
            account.append();
        }
        fields.append();
        w.ReadRecordFields(line, 2, rows());
        fields.post();
        account.post();
        return number;
    }
    // The last member is the user code the writer stores in new accounts, checked as USER below.
    exchange::ImportRows rows() { return {&account, &fields, &notes, &carriers, "007"}; }

    // One line per carrier row in table order: key, name, address memo, phone and fax, joined by
    // |.
    QStringList carrierRows()
    {
        QStringList out;
        dbf::Table t;
        t.open(folder.file("Carriers.dbf"));
        for (t.first(); !t.eof(); t.next())
            out << t.text("CARRIER") + "|" + t.text("NAME") + "|" + t.memo("ADDRESS") + "|" + t.text("PHONE") + "|"
                    + t.text("FAX");
        return out;
    }

    qmktest::TempFolder folder;
    dbf::Table account, fields, notes, carriers;
};

TEST_F(ImportLineWriterTest, ValuesConvertToTheirFieldTypesOrLeaveTheFieldAlone)
{
    const struct
    {
        const char *field;
        const char *value;
        bool ok;
        QVariant stored; // invalid = empty field
    } cases[] = {
        {"ACTNAME", "  Smith  ", true, QString("  Smith")},
        {"PATPHONE", "0123456789012345678", true, QString("012345678901234")},
        {"MISCNUM1", " 12.5 ", true, 12.5},
        {"MISCNUM1", "", true, QVariant()},
        {"MISCNUM1", "12,50", false, 7.0},
        {"STATTYPE", "3", true, 3},
        {"STATTYPE", "3.5", false, 7},
        {"STATTYPE", "123456", false, 7},
        {"ADMITDATE", "01/02/05", true, QDate(2005, 1, 2)},
        {"ADMITDATE", "01/02/76", true, QDate(1976, 1, 2)},
        {"ADMITDATE", "01/02/75", true, QDate(2075, 1, 2)},
        {"ADMITDATE", "1/2/2024", true, QDate(2024, 1, 2)},
        {"ADMITDATE", "    ", true, QVariant()},
        {"ADMITDATE", "02/30/05", false, QDate(2000, 7, 7)},
        {"ADMITDATE", "soon", false, QDate(2000, 7, 7)},
        {"EXPORTED", "t", true, true},
        {"EXPORTED", "FALSE", true, false},
        {"EXPORTED", "Y", false, true},
        {"NOSUCHFIELD", "x", false, QVariant()},
    };
    // Each case works on a new appended row that is cancelled at the end, so no case sees
    // another's values.
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " <- '" + c.value + "'");
        account.append();
        // Every field starts with a value, to see whether a failed conversion leaves it.
        account.setNumber("MISCNUM1", 7);
        account.setInteger("STATTYPE", 7);
        account.setDate("ADMITDATE", QDate(2000, 7, 7));
        account.setBoolean("EXPORTED", true);
        // From the table: trailing blanks are dropped but leading ones kept, and PATPHONE keeps
        // its first 15 characters. The years 05 and 75 land in 2005 and 2075 but 76 in 1976, and a
        // failed conversion such as 12,50 or Y returns false and leaves the preset value.
        EXPECT_EQ(ImportRecordWriter::assignText(account, c.field, c.value), c.ok);
        // An unknown field only returns false and has no value to compare.
        if (account.hasField(c.field)) {
            const QVariant v = account.value(c.field);
            // Numbers are compared as doubles, whether the field gives back an integer or a
            // double.
            if (!c.stored.isValid())
                EXPECT_FALSE(v.isValid());
            else if (c.stored.typeId() == QMetaType::Double || c.stored.typeId() == QMetaType::Int)
                EXPECT_DOUBLE_EQ(v.toDouble(), c.stored.toDouble());
            else
                EXPECT_EQ(v, c.stored);
        }
        account.cancel();
    }
}

TEST_F(ImportLineWriterTest, NewAccountIsCompletedFromItsHolders)
{
    ImportLayout l;
    l.separator = ",";
    l.delimiter = "\"";
    l.fields = QStringList{"Account Number",
                           "Patient First Name",
                           "Patient Last Name",
                           "Patient City",
                           "Patient State",
                           "Patient Zip",
                           "Patient Address Line One",
                           "Total Charges",
                           "Insurance Policy 1 Carrier",
                           "Insurance Policy 1 Address Line One",
                           "Insurance Policy 1 Phone",
                           "Insurance Policy 3 Carrier",
                           "Insurance Policy 3 Address Line One",
                           "User Defined String Field 2",
                           "User Defined On/Off Field 1"};
    ImportRecordWriter w(l);
    // The amount is quoted because it holds a comma, and its parentheses make it negative, so
    // (1,234.50) is stored as -1234.5.
    const QString number = importAccount(
        w,
        "A1,John,Smith,Austin,TX,78701, 12 Main St ,\"(1,234.50)\",Acme Health,,555-1000,Blue Shield,   ,"
        "extra,t");
    EXPECT_EQ(number, "A1");
    account.first();
    EXPECT_EQ(account.text("ACTNUMBER"), "A1");
    // With no account name given, both names are built from the first and last names.
    EXPECT_EQ(account.text("ACTNAME"), "John Smith");
    EXPECT_EQ(account.text("PATNAME"), "John Smith");
    // Address line one is trimmed and followed by 'City, ST zip' on a second line.
    EXPECT_EQ(account.memo("PATADDRESS"), "12 Main St\r\nAustin, TX 78701");
    EXPECT_DOUBLE_EQ(account.number("TOTALCHGS"), -1234.5);
    // A new account gets 1 for status type, denial type and priority and no follow-up date.
    EXPECT_EQ(account.integer("STATTYPE"), 1);
    EXPECT_EQ(account.integer("DENIALTYPE"), 1);
    EXPECT_EQ(account.integer("PRIORITY"), 1);
    EXPECT_EQ(account.text("USER"), "007");
    EXPECT_TRUE(account.isNull("FUDATE"));
    EXPECT_EQ(account.text("POLICY1CAR"), "Acme Health");
    EXPECT_EQ(account.text("POLICY3CAR"), "Blue Shield");
    fields.first();
    EXPECT_EQ(fields.text("STRING2"), "extra");
    EXPECT_TRUE(fields.boolean("BOOL1")); // "t" begins "True"
    EXPECT_TRUE(w.problems().isEmpty());
    // Policy 1 joins its address lines trimmed; policy 3 keeps a line of blanks as it is.
    EXPECT_EQ(carrierRows(),
              QStringList({"Acme Health|Acme Health||555-1000|", "Blue Shield|Blue Shield|   \r\n||"}));

    // A later line naming the same carrier adds none.
    importAccount(w, "A2,,,,,,,1,Acme Health,Other Street");
    EXPECT_EQ(carrierRows().size(), 2);
    // A key that only begins an existing key is a carrier of its own.
    importAccount(w, "A3,,,,,,,1,Acme");
    EXPECT_EQ(carrierRows().size(), 3);
    EXPECT_EQ(carrierRows().last(), "Acme|Acme|||");
}

TEST_F(ImportLineWriterTest, CompletionRules)
{
    const struct
    {
        const char *name;
        QStringList fields;
        const char *line;
        const char *actName;
        const char *patName;
        const char *address;
        QVariant total;
    } cases[] = {
        {"account name given keeps the patient name empty",
         {"Account Number", "Account Name", "Patient First Name", "Patient Last Name", "Total Charges"},
         // An empty amount leaves the charges empty, as an export of empty charges writes them.
         "B1,Doe Jane,John,Smith,\"\"",
         "Doe Jane",
         "",
         "",
         QVariant()},
        {"only one name part fills nothing",
         {"Account Number", "Patient First Name"},
         "B2,John",
         "",
         "",
         "",
         QVariant()},
        {"a given third line wins over city, state and zip",
         {"Account Number", "Patient Address Line Three", "Patient City", "Patient State", "Patient Zip"},
         "B3,PO Box 5,Austin,TX,78701",
         "",
         "",
         "PO Box 5",
         QVariant()},
        {"blank lines are left out",
         {"Account Number", "Patient Address Line One", "Patient Address Line Two", "Patient Address Line Three"},
         "B4,   ,Suite 2,",
         "",
         "",
         "Suite 2",
         QVariant()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        ImportLayout l;
        l.fields = c.fields;
        ImportRecordWriter w(l);
        importAccount(w, c.line);
        // Rows pile up across cases, so each case reads the last one.
        account.last();
        EXPECT_EQ(account.text("ACTNAME"), c.actName);
        EXPECT_EQ(account.text("PATNAME"), c.patName);
        EXPECT_EQ(account.memo("PATADDRESS"), c.address);
        // Only whether TOTALCHGS is empty is compared.
        EXPECT_EQ(account.value("TOTALCHGS").isValid(), c.total.isValid());
    }
}

TEST_F(ImportLineWriterTest, OverwriteKeepsUnnamedFieldsButEmptiesTotalsAndBadAmountsStopTheLine)
{
    ImportLayout first;
    first.fields = QStringList{"Account Number", "Procedure Code", "Total Charges", "Account Status Type"};
    ImportRecordWriter w1(first);
    importAccount(w1, "C1,99213,50.00,4");

    ImportLayout second;
    second.fields = QStringList{"Account Number", "Discharge Diagnosis"};
    ImportRecordWriter w2(second);
    account.first();
    // The second import edits the existing C1 row and names other fields.
    importAccount(w2, "C1,J45", true);
    account.first();
    // Fields the second layout does not name keep their values, while TOTALCHGS is emptied.
    EXPECT_EQ(account.text("PROCCODE"), "99213");
    EXPECT_EQ(account.text("DISCGDIAG"), "J45");
    EXPECT_EQ(account.integer("STATTYPE"), 4);
    EXPECT_TRUE(account.isNull("TOTALCHGS"));

    ImportRecordWriter w3(first);
    // Pass 2 runs alone on a new row.
    w3.holders().clear();
    account.append();
    // An amount that is not a number is a problem of the line, named, and the account is not completed.
    EXPECT_NO_THROW(w3.ReadRecordFields("C2,1,(n/a),1", 2, rows()));
    EXPECT_EQ(w3.problems(), QStringList({"Total Charges: '(n/a)' is not a valid amount."}));
    // The incomplete row is dropped.
    account.cancel();
}

TEST_F(ImportLineWriterTest, NoteLinesFillTheNoteRow)
{
    ImportLayout l;
    l.database = ImportLabels::Database::Notes;
    l.fields = QStringList{"Patient Account Number", "Date Note Created", "Note Description", "Note Detail",
                           "Account Name"};
    ImportRecordWriter w(l);
    // As with accounts, pass 1 runs before the notes row is appended.
    w.ReadRecordFields("N1,3/4/2026,Called,Left a message,Ignored", 1, rows());
    notes.append();
    w.ReadRecordFields("N1,3/4/2026,Called,Left a message,Ignored", 2, rows());
    notes.post();
    notes.first();
    EXPECT_EQ(notes.text("ACTNUMBER"), "N1");
    // 3/4/2026 is read month first under the format set in SetUp.
    EXPECT_EQ(notes.date("DATE"), QDate(2026, 3, 4));
    EXPECT_EQ(notes.text("NOTEDESC"), "Called");
    // The detail is stored with a trailing CRLF.
    EXPECT_EQ(notes.memo("NOTE"), "Left a message\r\n");
    // A note import writes no account row, though the layout names Account Name.
    EXPECT_EQ(account.recordCount(), 0);
}

} // namespace
