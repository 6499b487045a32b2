/*
 * Checks the data delivered in the source tree's "data" folder, which DeliveredData reads as rows
 * of field names mapped to text values. It also checks the row-file format itself. The parse tests
 * feed inline text or temporary files. The rest load every Global and Template table listed by
 * TableCatalogue and check several things: that each value fits its field definition, that
 * required single rows and system rows exist, that the letter library's categories and merge
 * keywords agree, and that rich-text memos are balanced, plain ASCII and link only to web
 * addresses.
 */
#include "core/DeliveredData.h"
#include "core/TableCatalogue.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

using qmk::DeliveredData;
using qmk::DeliveredDataError;
using qmk::TableCatalogue;
using qmk::TableKind;
using qmk::TableLayout;

namespace {

// Each test builds its own reader over the source tree's data folder.
DeliveredData delivered()
{
    return DeliveredData(qmktest::sourcePath("data"));
}

// Global tables first, then Template tables. These are the kinds whose delivered rows are checked
// here.
QList<const TableLayout *> deliveredTables()
{
    return TableCatalogue::instance().tablesOfKind(TableKind::Global)
        + TableCatalogue::instance().tablesOfKind(TableKind::Template);
}

// The captions a letter may use in a merge keyword.
QSet<QString> keywordCaptions()
{
    // There are 25 fixed captions plus generated ones. Three policies with nine parts each give 27
    // (for example "Insurance Policy #2 File Date"). Then come five string and five numeric fields
    // and three long string fields, for 65 in all.
    QSet<QString> c{"Account Number",
                    "Account Name",
                    "Patient Name",
                    "Patient Address",
                    "Patient Phone",
                    "Responsible Party Name",
                    "Responsible Party Phone",
                    "Total Charges",
                    "Admission Date",
                    "Discharge Date",
                    "Procedure Codes",
                    "Discharge Diagnosis",
                    "Attending Physician",
                    "Provider Number",
                    "Provider Name",
                    "Provider Address",
                    "Provider City",
                    "Provider State",
                    "Provider Zip",
                    "Provider Phone",
                    "Provider Fax",
                    "Current Date",
                    "Current Time",
                    "User Name",
                    "User Title"};
    for (int p = 1; p <= 3; ++p)
        for (const char *what : {"Number", "Carrier", "Address", "Phone", "Fax", "File Date", "Effective Date",
                                 "Employer", "Contact"})
            c << QStringLiteral("Insurance Policy #%1 %2").arg(p).arg(what);
    for (int n = 1; n <= 5; ++n)
        c << QStringLiteral("String Field %1").arg(n) << QStringLiteral("Numeric Field %1").arg(n);
    for (int n = 1; n <= 3; ++n)
        c << QStringLiteral("Long String Field %1").arg(n);
    return c;
}

// Lines starting with '#' are comments, and blank lines end a row. The text before the first colon
// is the field name, upper-cased ("b" becomes "B"). A leading space of the value is dropped but a
// trailing one is kept ("two words "). Later colons stay in the value ("x: y"), and a trailing CR
// is removed. An empty value is still a present field.
TEST(DeliveredData, ParsesRowBlocks)
{
    const auto rows = DeliveredData::parse("# comment\n"
                                           "A: one\n"
                                           "b:two words \n"
                                           "\n\n"
                                           "# between rows\n"
                                           "A:\n"
                                           "C: x: y\r\n",
                                           "t.txt");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].value("A"), "one");
    EXPECT_EQ(rows[0].value("B"), "two words ");
    EXPECT_EQ(rows[1].value("A"), "");
    EXPECT_TRUE(rows[1].contains("A"));
    EXPECT_EQ(rows[1].value("C"), "x: y");
}

// A line without a colon, an empty field name and a field repeated within one row each throw.
TEST(DeliveredData, RejectsMalformedRowFiles)
{
    for (const char *text : {"no colon here\n", ": value without field\n", "A: 1\nA: 2\n"})
        EXPECT_THROW(DeliveredData::parse(text, "t.txt"), DeliveredDataError) << text;
}

// rows("DenialTypes.dbf") reads tables/DenialTypes.txt under the folder. Values accept the escapes
// \t, \n and \\, and \@ gives a literal leading @. A value starting with @ names a file to read.
// It is refused when it points outside the folder (by "../" or an absolute path) or does not
// exist. An unknown escape or a field the layout lacks also throws.
TEST(DeliveredData, RejectsUnknownFieldsAndEscapesLeavingTheFolder)
{
    qmktest::TempFolder dir;
    QDir().mkpath(dir.file("tables"));
    const struct
    {
        const char *text;
        bool ok;
        const char *value;
    } cases[] = {
        {"DENIALNO: 1\nDENIALDESC: a\\tb\\nc\\\\d\n", true, "a\tb\nc\\d"},
        {"DENIALNO: 1\nDENIALDESC: \\@home\n", true, "@home"},
        {"DENIALNO: 1\nNOSUCH: x\n", false, nullptr},
        {"DENIALNO: 1\nDENIALDESC: bad \\q escape\n", false, nullptr},
        {"DENIALNO: 1\nDENIALDESC: @../outside.txt\n", false, nullptr},
        {"DENIALNO: 1\nDENIALDESC: @/etc/passwd\n", false, nullptr},
        {"DENIALNO: 1\nDENIALDESC: @missing.txt\n", false, nullptr},
    };
    for (const auto &c : cases) {
        // Truncate keeps the tail of a longer earlier case from staying in the file.
        QFile f(dir.file("tables/DenialTypes.txt"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.text);
        f.close();
        // A new reader per case reads the file as just written.
        DeliveredData data(dir.path());
        if (!c.ok) {
            EXPECT_THROW(data.rows("DenialTypes.dbf"), DeliveredDataError) << c.text;
            continue;
        }
        const auto rows = data.rows("DenialTypes.dbf");
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].value("DENIALDESC"), QString(c.value));
    }
    EXPECT_THROW(DeliveredData(dir.path()).rows("Menu.dbf"), DeliveredDataError); // no file at all
}

// Every delivered value must fit its field, or the table would silently cut or refuse it.
TEST(DeliveredData, EveryTableHasRowsThatFitTheirFields)
{
    const DeliveredData data = delivered();
    for (const TableLayout *t : deliveredTables()) {
        QList<DeliveredData::Row> rows;
        ASSERT_NO_THROW(rows = data.rows(t->fileName)) << t->fileName.toStdString();
        for (const DeliveredData::Row &row : rows) {
            for (auto it = row.begin(); it != row.end(); ++it) {
                // The pointer is used unchecked. Parsing refuses fields the layout lacks, as the
                // test above shows, so every key names a field.
                const dbf::FieldDef &f = *t->field(it.key());
                const std::string where = (t->fileName + "." + f.name + " = " + it.value().left(40)).toStdString();
                switch (f.type) {
                case dbf::FieldType::Character: EXPECT_LE(it.value().size(), f.length) << where; break;
                case dbf::FieldType::Numeric: {
                    bool ok = false;
                    it.value().toDouble(&ok);
                    EXPECT_TRUE(ok) << where;
                    EXPECT_LE(it.value().size(), f.length) << where;
                    const int dot = it.value().indexOf('.');
                    // This counts the digits after the dot, with no dot counting as zero. For
                    // example, "12.345" in a field with 2 decimals gives 3 and fails.
                    EXPECT_LE(dot < 0 ? 0 : it.value().size() - dot - 1, f.decimals) << where;
                    break;
                }
                case dbf::FieldType::Logical: EXPECT_TRUE(it.value() == "T" || it.value() == "F") << where; break;
                case dbf::FieldType::Date:
                    // Delivered dates are written as ISO text, year-month-day.
                    EXPECT_TRUE(QDate::fromString(it.value(), Qt::ISODate).isValid()) << where;
                    break;
                // Memo values have no length to check.
                case dbf::FieldType::Memo: break;
                }
            }
        }
    }
}

TEST(DeliveredData, SingleRowTablesAndSystemRowsAreThere)
{
    const DeliveredData data = delivered();
    for (const char *t : {"config", "stattype", "plevels"})
        EXPECT_EQ(data.rows(t).size(), 1) << t;

    // Named status and priority slots come first, with no gap.
    for (const auto &[table, prefix] : {std::pair{"stattype", "STATTYPE"}, std::pair{"plevels", "LEVEL"}}) {
        // Each of the 20 slots is checked in order, and once a blank slot is seen a later named
        // one fails. With slots 1 to 3 named, 4 blank and 5 named, the check fails at 5. Slot 1
        // must always be named.
        const auto row = data.rows(table).value(0);
        bool gap = false;
        for (int n = 1; n <= 20; ++n) {
            const bool named = !row.value(prefix + QString::number(n)).trimmed().isEmpty();
            EXPECT_FALSE(gap && named) << table << " slot " << n;
            gap = gap || !named;
        }
        EXPECT_FALSE(row.value(prefix + QString("1")).isEmpty());
    }

    QStringList groups;
    for (const auto &row : data.rows("AccountGroups"))
        groups << row.value("ACTGRPNAME");
    EXPECT_EQ(groups, QStringList({"Working", "Resolved"}));

    const auto users = data.rows("users");
    ASSERT_EQ(users.size(), 1);
    // The single delivered user is number "000" at level "10" and has an empty password.
    EXPECT_EQ(users[0].value("EMPMSNUM"), "000");
    EXPECT_EQ(users[0].value("EMPLEVEL"), "10");
    EXPECT_TRUE(users[0].value("EMPPASS").isEmpty()) << "no built-in password";

    QStringList keys;
    for (const auto &row : data.rows("Menu"))
        keys << row.value("MENU_KEY");
    QStringList expected;
    // Menu keys must be "1" to "14" in exactly this order.
    for (int k = 1; k <= 14; ++k)
        expected << QString::number(k);
    EXPECT_EQ(keys, expected);

    const auto accounts = data.rows("AccountGroups_Accounts");
    const auto fields = data.rows("AccountGroups_Fields");
    ASSERT_EQ(accounts.size(), 1);
    ASSERT_EQ(fields.size(), 1);
    // The default group holds one account and one field row that share the account number, and no
    // notes or letters.
    EXPECT_EQ(accounts[0].value("ACTNAME"), "[Default Patient Account]");
    EXPECT_EQ(fields[0].value("ACTNUMBER"), accounts[0].value("ACTNUMBER"));
    EXPECT_TRUE(data.rows("AccountGroups_Notes").isEmpty());
    EXPECT_TRUE(data.rows("AccountGroups_Letters").isEmpty());

    // New accounts start on denial type, status and priority 1: each must name a row.
    QSet<int> denials;
    // Denial numbers must be unique, must include 1, and must number at least twelve.
    for (const auto &row : data.rows("DenialTypes")) {
        const int no = row.value("DENIALNO").toInt();
        EXPECT_FALSE(denials.contains(no)) << no;
        denials << no;
    }
    EXPECT_TRUE(denials.contains(1));
    EXPECT_GE(denials.size(), 12);
}

// The character after each backslash is skipped, so escaped braces and "\\" do not count. The
// check fails as soon as depth goes below zero, so "}{" fails even though the counts match. It
// passes only when depth ends at zero.
bool bracesBalance(const QString &rtf)
{
    int depth = 0;
    for (int i = 0; i < rtf.size(); ++i) {
        if (rtf[i] == '\\') {
            ++i;
            continue;
        }
        if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}' && --depth < 0)
            return false;
    }
    return depth == 0;
}

// Each subcategory must name an existing category and have a unique SUBIDENT. Each letter's
// CATIDENT must be the category of its subcategory. Letter names must be unique, and there must be
// at least one letter per denial type.
TEST(DeliveredData, LetterLibraryIsConsistentAndLettersMergeCleanly)
{
    const DeliveredData data = delivered();
    QSet<QString> categories;
    for (const auto &row : data.rows("Categories"))
        categories << row.value("CATIDENT");
    QMap<QString, QString> categoryOfSub;
    for (const auto &row : data.rows("SubCategories")) {
        EXPECT_TRUE(categories.contains(row.value("CATIDENT"))) << row.value("SUBIDENT").toStdString();
        EXPECT_FALSE(categoryOfSub.contains(row.value("SUBIDENT"))) << "SUBIDENT unique in the table";
        categoryOfSub.insert(row.value("SUBIDENT"), row.value("CATIDENT"));
    }
    const QSet<QString> captions = keywordCaptions();
    // The lazy match makes "[~A~] x [~B~]" yield A and B, rather than one caption running from the
    // first "[~" to the last "~]".
    const QRegularExpression token(QStringLiteral("\\[~(.*?)~\\]"));
    QSet<QString> names;
    const auto letters = data.rows("MasterLetters");
    EXPECT_GE(letters.size(), data.rows("DenialTypes").size());
    for (const auto &row : letters) {
        const QString name = row.value("LETTERNAME");
        EXPECT_FALSE(names.contains(name)) << "LETTERNAME unique: " << name.toStdString();
        names << name;
        EXPECT_EQ(categoryOfSub.value(row.value("SUBIDENT")), row.value("CATIDENT")) << name.toStdString();
        const QString rtf = row.value("LETTER");
        // Every letter must open with this exact RTF header: code page 1252, default font 0, then
        // the font table.
        EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl")) << name.toStdString();
        EXPECT_TRUE(bracesBalance(rtf)) << name.toStdString();
        QSet<QString> used;
        for (auto it = token.globalMatch(rtf); it.hasNext();) {
            const QString caption = it.next().captured(1);
            EXPECT_TRUE(captions.contains(caption))
                << name.toStdString() << ": [~" << caption.toStdString() << "~]";
            used << caption;
        }
        // Distinct captions are counted, because a caption repeated in the letter is stored once
        // in the set.
        EXPECT_GE(used.size(), 8) << name.toStdString();
        for (const char *part :
             {"Enclosures", "Sincerely", "[~Account Number~]", "[~Insurance Policy #1 Carrier~]"})
            EXPECT_TRUE(rtf.contains(part)) << name.toStdString() << " lacks " << part;
    }
}

TEST(DeliveredData, RichTextMemosAreCleanAndLinksAreWeb)
{
    const DeliveredData data = delivered();
    const struct
    {
        const char *table;
        const char *field;
    } memos[] = {{"Agencies", "INFO"}, {"MasterForms", "FORM"},     {"config", "HEADER"},
                 {"config", "FOOTER"}, {"AccountGroups", "HEADER"}, {"AccountGroups", "FOOTER"}};
    const QRegularExpression link(QStringLiteral("HYPERLINK \"([^\"]*)\""));
    int links = 0;
    for (const auto &m : memos) {
        for (const auto &row : data.rows(m.table)) {
            const QString rtf = row.value(m.field);
            EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi")) << m.table;
            EXPECT_TRUE(bracesBalance(rtf)) << m.table;
            for (QChar c : rtf)
                EXPECT_LT(c.unicode(), 128) << m.table << ": RTF escapes characters beyond ASCII";
            // The counter runs across all memos, so at least four links must exist in total, not
            // four in each.
            for (auto it = link.globalMatch(rtf); it.hasNext(); ++links)
                EXPECT_TRUE(it.next().captured(1).startsWith("https://")) << m.table;
        }
    }
    EXPECT_GE(links, 4);
    EXPECT_GE(data.rows("MasterForms").size(), 3);
}

} // namespace
