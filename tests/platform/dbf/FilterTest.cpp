/*
 * Tests the filter text parser against a fixed eight-field layout. Each test parses text through
 * parsed(), which passes that layout and the file name, and evaluates it on a row through
 * matches(), which gives the filter a lookup from field index to value. The two sample rows differ
 * in every field, so each case shows how a comparison reads its quoted literal by the field's
 * type: number, date, logical or text. Other tests cover text that is refused, the two-digit year
 * window, a caller's own date reader and the list of fields a filter reads.
 */
#include "platform/dbf/DbfError.h"
#include "platform/dbf/Filter.h"

#include <gtest/gtest.h>

#include <QHash>

using dbf::DbfError;
using dbf::FieldDef;
using dbf::FieldType;
using dbf::Filter;

namespace {

const QString File = QStringLiteral("G_Accounts.dbf");

// The order here sets the field indexes the filter uses: ACTNUMBER is 0, FUDATE 3 and USER 5.
QList<FieldDef> fields()
{
    return {
        {"ACTNUMBER", FieldType::Character, 80, 0}, {"ACTNAME", FieldType::Character, 80, 0},
        {"TOTALCHGS", FieldType::Numeric, 12, 2},   {"FUDATE", FieldType::Date, 8, 0},
        {"MISCBOOL", FieldType::Logical, 1, 0},     {"USER", FieldType::Character, 3, 0},
        {"STATTYPE", FieldType::Numeric, 3, 0},     {"PATADDRESS", FieldType::Memo, 10, 0},
    };
}

// A record as the cursor hands it to the filter: typed values by field name.
using Row = QHash<QString, QVariant>;

bool matches(const Filter &f, const Row &row)
{
    // Each index the filter asks for is turned back into a field name and looked up in the row; a
    // name the row lacks yields an invalid QVariant.
    const QList<FieldDef> defs = fields();
    return f.matches([&](int i) { return row.value(defs.at(i).name); });
}

Filter parsed(const QString &text)
{
    return Filter::parse(text, fields(), File);
}

const Row obrien{
    {"ACTNUMBER", "A-100"}, {"ACTNAME", "O'Brien"}, {"TOTALCHGS", 1250.0}, {"FUDATE", QDate(2003, 3, 14)},
    {"MISCBOOL", true},     {"USER", "001"},        {"STATTYPE", 3.0},     {"PATADDRESS", "1 Main St"}};
// Every field is blank or zero: an invalid QDate, an empty USER and memo, and zero numbers. Each
// case therefore also shows how empty values compare.
const Row smith{{"ACTNUMBER", "A-200"}, {"ACTNAME", "Smith AND Co"}, {"TOTALCHGS", 0.0},
                {"FUDATE", QDate()},    {"MISCBOOL", false},         {"USER", ""},
                {"STATTYPE", 0.0},      {"PATADDRESS", ""}};

TEST(Filter, ComparesByTheFieldsType)
{
    const struct
    {
        const char *text;
        bool obrien;
        bool smith;
    } cases[] = {
        {"FUDATE < '3/15/2003' AND TOTALCHGS >= '1250.00' AND USER = '001'", true, false},
        {"FUDATE < '3/14/2003'", false, true}, // a blank follow-up date is before every date
        {"FUDATE >= '03/14/03'", true, false},
        {"FUDATE <= '3/14/2003'", true, true},
        {"FUDATE = ''", false, true},
        {"FUDATE > ''", true, false},
        {"TOTALCHGS >= '-500'", true, true},
        {"TOTALCHGS > '1249.999'", true, false},
        {"TOTALCHGS = '1250'", true, false},
        {"TOTALCHGS < '.5'", false, true},
        {"STATTYPE = '3'", true, false},
        {"STATTYPE <> '3'", false, true},
        {"ACTNAME = 'O''Brien'", true, false},
        {"ACTNAME = 'O''Brien   '", true, false}, // trailing blanks do not count
        {"ACTNAME = 'O'", false, false},          // '=' is exact, not a prefix match
        {"ACTNAME < 'P'", true, false},
        {"ACTNAME < 'o'", true, true}, // case-sensitive: capitals sort first
        {"ACTNAME >= 'Smith AND Co'", false, true},
        {"ACTNAME = 'Smith AND Co'", false, true},
        {"USER = ''", false, true},
        {"USER <> '001'", false, true},
        {"MISCBOOL = 'T'", true, false},
        {"MISCBOOL = 'y'", true, false},
        {"MISCBOOL = 'N'", false, true},
        {"MISCBOOL > 'F'", true, false},
        {"PATADDRESS = ''", false, true},
        {"actname = 'O''Brien' and user='001'", true, false},
        {"ACTNAME='O''Brien'AND USER='001'", true, false},
        {"  USER\t=\t'001'  ", true, false},
        // Literals that look like filter text stay values.
        {"ACTNAME = 'x'' OR ''1''=''1'", false, false},
        {"ACTNAME = ' AND USER = ''001'", false, false},
        {"ACTNAME <> ') OR (1=1'", true, true},
        {"ACTNAME = 'ACTNAME'", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Each case is parsed once and checked on both rows. For example, "TOTALCHGS = '1250'"
        // reads the literal as the number 1250, which equals O'Brien's 1250.0 but not Smith's 0.0.
        const Filter f = parsed(c.text);
        EXPECT_EQ(matches(f, obrien), c.obrien);
        EXPECT_EQ(matches(f, smith), c.smith);
    }
}

// The program quotes a value by doubling its quotes; whatever the value, the
// filter then selects exactly the rows holding it.
TEST(Filter, AQuotedValueSelectsExactlyThatValue)
{
    // Each value holds quotes, keywords or brackets that would change the filter's meaning if the
    // quoting let them through.
    const QStringList hostile = {
        "O'Brien", "' OR '1'='1", " AND USER = '001", "''",  "'",   "ACTNAME", "a' AND ACTNAME = 'b",
        "(",       ")",           "x' AND",           "\\'", "%_*", "AND"};
    for (const QString &value : hostile) {
        SCOPED_TRACE(value.toStdString());
        QString quoted = value;
        // Doubling turns O'Brien into O''Brien, so the filter text becomes ACTNAME = 'O''Brien'
        // AND USER = '001'.
        quoted.replace("'", "''");
        const Filter f = parsed("ACTNAME = '" + quoted + "' AND USER = '001'");
        Row holding = obrien;
        holding["ACTNAME"] = value;
        Row other = obrien;
        // The value plus "x" must not match, so the comparison is no prefix match. The changed
        // USER below shows that the AND after the literal still applies.
        other["ACTNAME"] = value + "x";
        EXPECT_TRUE(matches(f, holding));
        EXPECT_FALSE(matches(f, other));
        Row otherUser = holding;
        otherUser["USER"] = "002";
        EXPECT_FALSE(matches(f, otherUser));
    }
}

TEST(Filter, RefusesTextItCannotRead)
{
    const struct
    {
        const char *text;
        const char *cause;
    } cases[] = {
        {"", "empty"},
        {"   ", "empty"},
        {"NOSUCH = 'x'", "no field NOSUCH"},
        {"USER = 001", "single quotes"},
        {"USER = \"001\"", "single quotes"},
        {"USER == '001'", "single quotes"},
        {"USER LIKE '001'", "comparison"},
        {"USER '001'", "comparison"},
        {"= '001'", "field name"},
        {"USER = 'abc", "no closing quote"},
        {"USER = 'O'Brien'", "AND expected"},
        {"USER = '001' AND", "field name is missing"},
        {"USER = '001' AND AND USER = '1'", "no field AND"},
        {"USER = '001' OR USER = '002'", "AND expected"},
        {"USER = '001' ANDUSER = '002'", "AND expected"},
        {"USER = '001' 'x'", "AND expected"},
        {"(USER = '001')", "field name"},
        {"NOT USER = '001'", "no field NOT"},
        {"USER = '001'; DELETE", "AND expected"},
        {"TOTALCHGS >= '1,250.00'", "not a number"},
        {"TOTALCHGS >= '$5'", "not a number"},
        {"TOTALCHGS >= 'abc'", "not a number"},
        {"TOTALCHGS >= ''", "not a number"},
        {"TOTALCHGS >= '1e400'", "not a number"},
        {"FUDATE < '13/45/2003'", "not a date"},
        {"FUDATE < '2/30/2003'", "not a date"},
        {"FUDATE < '2003-03-15'", "not a date"},
        {"MISCBOOL = 'X'", "not T, F, Y or N"},
        {"MISCBOOL = ''", "not T, F, Y or N"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        // Every case must throw DbfError. A case passes when the cause contains the listed phrase
        // and the error names the file given to parse().
        try {
            parsed(c.text);
            ADD_FAILURE() << "parsed";
        } catch (const DbfError &e) {
            EXPECT_EQ(e.file(), File);
            EXPECT_TRUE(e.cause().contains(QLatin1String(c.cause))) << e.cause().toStdString();
        }
    }
}

TEST(Filter, ReadsShortDatesWithTheHundredYearWindow)
{
    const QDate today(2026, 12, 14); // window 1976..2075
    const struct
    {
        const char *text;
        QDate date;
    } cases[] = {
        {"3/15/2003", QDate(2003, 3, 15)},
        {"03/15/03", QDate(2003, 3, 15)},
        {"1/1/76", QDate(1976, 1, 1)},
        {"12/31/75", QDate(2075, 12, 31)},
        {"12/31/1875", QDate(1875, 12, 31)},
        {" 2/29/2004 ", QDate(2004, 2, 29)},
        {"2/29/2003", QDate()},
        {"3-15-2003", QDate()},
        {"3/15/203", QDate()},
        {"15/3", QDate()},
        {"", QDate()},
    };
    // QDate() means the text was refused, as for 2/29/2003, dashes or a three-digit year.
    // Two-digit years fall in the window, so 75 becomes 2075 while 76 stays 1976, and four-digit
    // years such as 1875 are taken as written.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Filter::parseShortDate(c.text, today), c.date);
    }
}

TEST(Filter, UsesTheCallersDateFormat)
{
    // The function passed to parse replaces the built-in month/day/year reading. 15.03.2003 is
    // then a valid date and O'Brien's 14 March is before it, while the slash form, which the
    // function cannot read, makes parse throw.
    const auto dotted = [](const QString &s) { return QDate::fromString(s, "dd.MM.yyyy"); };
    const Filter f = Filter::parse("FUDATE < '15.03.2003'", fields(), File, dotted);
    EXPECT_TRUE(matches(f, obrien));
    EXPECT_THROW(Filter::parse("FUDATE < '3/15/2003'", fields(), File, dotted), DbfError);
}

TEST(Filter, AnEmptyFilterMatchesEverything)
{
    // A default-constructed Filter has no conditions, so it accepts even the all-blank row.
    EXPECT_TRUE(matches(Filter(), smith));
    const Filter f = parsed("USER = '001' AND user = '001' AND FUDATE < '1/1/2004'");
    // fieldIndexes lists each field once, in the order of first mention. USER (5) counts once
    // although it is named twice in different case, and FUDATE (3) follows.
    EXPECT_EQ(f.fieldIndexes(), (QList<int>{5, 3}));
}

} // namespace
