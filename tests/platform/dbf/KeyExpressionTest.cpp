/*
 * Tests how index key expressions are parsed against a fixed field list, evaluated over records,
 * and used to build search keys. keyOf feeds evaluate a callback that returns each field's raw
 * bytes padded to its stored width, so the tests compare keys bytewise as an index would. The
 * tests cover sort order against dBASE, random numeric and date values, the exact text of
 * functions, the error causes, partial search keys from keyFor, and what a parsed expression
 * reports about itself. Every parse goes through parsed(), so each DbfError should name File.
 */
#include "platform/dbf/DbfError.h"
#include "platform/dbf/KeyExpression.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QHash>

#include <random>

using dbf::DbfError;
using dbf::FieldDef;
using dbf::FieldType;
using dbf::KeyExpression;

namespace {

// Passed as the table name to every parse; the error test checks that DbfError::file() returns
// exactly this.
const QString File = QStringLiteral("G_Notes.dbf");

// The comment numbers are the indexes evaluate passes to its callback and fieldIndexes returns.
// For example, DATE is 3 and NOTEDESC is 6, which ListsItsFields expects.
QList<FieldDef> fields()
{
    return {
        {"ACTNUMBER", FieldType::Character, 10, 0}, // 0
        {"ACTNAME", FieldType::Character, 12, 0},   // 1
        {"TOTALCHGS", FieldType::Numeric, 12, 2},   // 2
        {"DATE", FieldType::Date, 8, 0},            // 3
        {"MISCBOOL", FieldType::Logical, 1, 0},     // 4
        {"NOTE", FieldType::Memo, 10, 0},           // 5
        {"NOTEDESC", FieldType::Character, 6, 0},   // 6
        {"CATIDENT", FieldType::Character, 4, 0},   // 7
        {"SUBIDENT", FieldType::Character, 4, 0},   // 8
        {"STATTYPE", FieldType::Numeric, 3, 0},     // 9
    };
}

// A record given as field name -> bytes as stored; absent fields are blank.
using Record = QHash<QString, QByteArray>;

QByteArray keyOf(const KeyExpression &e, const Record &r)
{
    const QList<FieldDef> defs = fields();
    // evaluate asks for fields by index, so defs must stay in the same order as the list given to
    // parse.
    return e.evaluate([&](int i) {
        const FieldDef &f = defs.at(i);
        QByteArray raw = r.value(f.name);
        // Numbers are right-justified and everything else is space-filled on the right, to the
        // field length. For example, "2" in the 12-wide TOTALCHGS becomes eleven spaces then "2".
        // Longer values are passed on whole, so any cutting to width is left to the expression.
        if (f.type == FieldType::Numeric)
            raw = raw.rightJustified(f.length, ' ');
        else if (raw.size() < f.length)
            raw.append(f.length - raw.size(), ' ');
        return raw;
    });
}

KeyExpression parsed(const QString &text)
{
    // Parses against the same list keyOf pads with, so field indexes agree between parse and
    // evaluate.
    return KeyExpression::parse(text, fields(), File);
}

// Records listed in the order their keys must sort; '=' before a record means
// its key must equal the previous one.
struct OrderCase
{
    const char *expression;
    // The marker on the first record is never read, because it has nothing before it to compare
    // with.
    QList<QPair<char, Record>> records;
};

// dBASE order here means bytewise order of the keys. Blank numbers and "-0.00" must key like 0.00,
// blank dates sort first, and trailing spaces in text do not count.
TEST(KeyExpression, KeysSortAsDbaseSortsTheRecords)
{
    // clang-format off
    const QList<OrderCase> cases = {
        {"TOTALCHGS",
         {{'<', {{"TOTALCHGS", "-1000.50"}}},
          {'<', {{"TOTALCHGS", "-2.00"}}},
          {'<', {{"TOTALCHGS", "-0.01"}}},
          {'<', {{"TOTALCHGS", "0.00"}}},
          {'=', {{"TOTALCHGS", ""}}}, // blank counts as 0
          {'=', {{"TOTALCHGS", "-0.00"}}},
          {'<', {{"TOTALCHGS", "0.5"}}},
          {'<', {{"TOTALCHGS", "2"}}},
          {'<', {{"TOTALCHGS", "10"}}},
          {'<', {{"TOTALCHGS", "999999.99"}}}}},
        {"DATE", {{'<', {{"DATE", ""}}}, {'<', {{"DATE", "19991231"}}}, {'<', {{"DATE", "20000101"}}}, {'<', {{"DATE", "20031215"}}}}},
        {"ACTNAME",
         {{'<', {{"ACTNAME", ""}}},
          {'<', {{"ACTNAME", "ALPHA"}}},
          {'=', {{"ACTNAME", "ALPHA   "}}},
          {'<', {{"ACTNAME", "ALPHA B"}}},
          {'<', {{"ACTNAME", "ALPHAB"}}},
          {'<', {{"ACTNAME", "Alpha"}}}, // case-sensitive: capitals first
          {'<', {{"ACTNAME", "alpha"}}}}},
        {"UPPER(ACTNAME)", {{'<', {{"ACTNAME", "alpha"}}}, {'=', {{"ACTNAME", "ALPHA"}}}, {'=', {{"ACTNAME", "Alpha"}}}, {'<', {{"ACTNAME", "beta"}}}}},
        {"MISCBOOL",
         {{'<', {{"MISCBOOL", "F"}}},
          {'=', {{"MISCBOOL", " "}}},
          {'=', {{"MISCBOOL", "?"}}},
          {'=', {{"MISCBOOL", "n"}}},
          {'<', {{"MISCBOOL", "T"}}},
          {'=', {{"MISCBOOL", "y"}}}}},
        // Month-first text, as dBASE's DTOC gives it: January 2004 before December 1999.
        {"DTOC(DATE)+NOTEDESC",
         {{'<', {{"DATE", ""}, {"NOTEDESC", "Zed"}}},
          {'<', {{"DATE", "20040102"}, {"NOTEDESC", "Call"}}},
          {'<', {{"DATE", "20040102"}, {"NOTEDESC", "Fax"}}},
          {'<', {{"DATE", "19991231"}, {"NOTEDESC", "Call"}}}}},
        {"DTOS(DATE)+NOTEDESC",
         {{'<', {{"DATE", ""}, {"NOTEDESC", "Zed"}}},
          {'<', {{"DATE", "19991231"}, {"NOTEDESC", "Call"}}},
          {'<', {{"DATE", "20040102"}, {"NOTEDESC", "Call"}}},
          {'<', {{"DATE", "20040102"}, {"NOTEDESC", "Fax"}}}}},
        {"CATIDENT+SUBIDENT+ACTNAME",
         {{'<', {{"CATIDENT", "A"}, {"SUBIDENT", "Z"}, {"ACTNAME", "Z"}}},
          {'<', {{"CATIDENT", "AB"}, {"SUBIDENT", ""}, {"ACTNAME", "Z"}}},
          {'<', {{"CATIDENT", "AB"}, {"SUBIDENT", "A"}, {"ACTNAME", "A"}}},
          {'<', {{"CATIDENT", "AB"}, {"SUBIDENT", "A"}, {"ACTNAME", "B"}}}}},
        {"STR(STATTYPE,3)+ACTNUMBER",
         {{'<', {{"STATTYPE", "2"}, {"ACTNUMBER", "Z"}}},
          {'<', {{"STATTYPE", "10"}, {"ACTNUMBER", "A"}}},
          {'<', {{"STATTYPE", "10"}, {"ACTNUMBER", "B"}}}}},
    };
    // clang-format on
    for (const OrderCase &c : cases) {
        SCOPED_TRACE(c.expression);
        const KeyExpression e = parsed(c.expression);
        QByteArray previous;
        for (int i = 0; i < c.records.size(); ++i) {
            const QByteArray key = keyOf(e, c.records[i].second);
            // Every key must fill the declared width, whatever the input, or the index entries
            // would not line up.
            EXPECT_EQ(key.size(), e.keyLength()) << "record " << i;
            if (i > 0) {
                if (c.records[i].first == '=')
                    EXPECT_EQ(previous, key) << "record " << i;
                else
                    EXPECT_LT(previous, key) << "record " << i;
            }
            // Updated after a '=' as well, so a run of equal records is each compared to its
            // neighbour.
            previous = key;
        }
    }
}

// The fixed seed makes any failing pair repeat on the next run.
TEST(KeyExpression, NumericAndDateKeysFollowTheValuesForRandomRecords)
{
    std::mt19937 random(20261214);
    std::uniform_real_distribution<double> amount(-1e7, 1e7);
    const KeyExpression byAmount = parsed("TOTALCHGS");
    for (int i = 0; i < 2000; ++i) {
        // Rounded to cents so that formatting with two decimals gives back exactly the value being
        // compared.
        const double a = std::round(amount(random) * 100) / 100;
        // Every seventh pair uses b = -a (including the first, i = 0), so keys of a value and its
        // negation are checked against each other.
        const double b = i % 7 == 0 ? -a : std::round(amount(random) * 100) / 100;
        const QByteArray ka = keyOf(byAmount, {{"TOTALCHGS", QByteArray::number(a, 'f', 2)}});
        const QByteArray kb = keyOf(byAmount, {{"TOTALCHGS", QByteArray::number(b, 'f', 2)}});
        // Bytewise key order must follow numeric order across signs and magnitudes, and equal
        // amounts must give equal keys.
        ASSERT_EQ(a < b, ka < kb) << a << " " << b;
        ASSERT_EQ(a == b, ka == kb) << a << " " << b;
    }
    const KeyExpression byDate = parsed("DTOS(DATE)");
    // Days between 1900 and 2099 are drawn as Julian day numbers, so every draw is a valid date.
    std::uniform_int_distribution<qint64> day(QDate(1900, 1, 1).toJulianDay(), QDate(2099, 12, 31).toJulianDay());
    for (int i = 0; i < 2000; ++i) {
        const QDate a = QDate::fromJulianDay(day(random));
        const QDate b = QDate::fromJulianDay(day(random));
        const QByteArray ka = keyOf(byDate, {{"DATE", a.toString("yyyyMMdd").toLatin1()}});
        const QByteArray kb = keyOf(byDate, {{"DATE", b.toString("yyyyMMdd").toLatin1()}});
        ASSERT_EQ(a < b, ka < kb);
    }
}

// STR rounds halves away from zero: 2.50 gives 3 and -2.50 gives -3, in a default width of 10.
// With STR(x,5,2), "123.46" needs 6 characters, so a decimal is dropped to give "123.5". When the
// whole number still does not fit, as when 999.6 rounds to 1000 in width 3, the width is filled
// with asterisks. A result that rounds to zero loses its minus sign.
TEST(KeyExpression, FunctionsGiveDbaseText)
{
    const struct
    {
        const char *expression;
        Record record;
        QByteArray key;
    } cases[] = {
        {"DTOC(DATE)", {{"DATE", "20030315"}}, "03/15/03"},
        {"DTOC(DATE)", {{"DATE", ""}}, "  /  /  "},
        {"DTOC(DATE)", {{"DATE", "2003031X"}}, "  /  /  "}, // damaged date reads blank
        {"DTOS(DATE)", {{"DATE", "20030315"}}, "20030315"},
        {"DTOS(DATE)", {{"DATE", ""}}, "        "},
        {"STR(TOTALCHGS)", {{"TOTALCHGS", "1250.50"}}, "      1251"},
        {"STR(TOTALCHGS)", {{"TOTALCHGS", "2.50"}}, "         3"},
        {"STR(TOTALCHGS)", {{"TOTALCHGS", "-2.50"}}, "        -3"},
        {"STR(TOTALCHGS)", {{"TOTALCHGS", ""}}, "         0"},
        {"STR(TOTALCHGS,8,2)", {{"TOTALCHGS", "1.005"}}, "    1.01"},
        {"STR(TOTALCHGS,8,2)", {{"TOTALCHGS", "-0.001"}}, "    0.00"},
        {"STR(TOTALCHGS,5,2)", {{"TOTALCHGS", "123.456"}}, "123.5"}, // decimals give way first
        {"STR(TOTALCHGS,3)", {{"TOTALCHGS", "999.6"}}, "***"},
        {"STR(TOTALCHGS,2)", {{"TOTALCHGS", "-9.6"}}, "**"},
        {"STR(TOTALCHGS,4)", {{"TOTALCHGS", "9999"}}, "9999"},
        {"STR( TOTALCHGS , 6 , 1 )", {{"TOTALCHGS", "99.95"}}, " 100.0"},
        {"UPPER(ACTNAME)", {{"ACTNAME", "m\xfcller o'x"}}, "M\xdcLLER O'X  "},
        {"upper(actname)", {{"ACTNAME", "ab"}}, "AB          "},
        {"CATIDENT+'-'+SUBIDENT", {{"CATIDENT", "AB"}, {"SUBIDENT", "X"}}, "AB  -X   "},
        {"  CATIDENT +  (SUBIDENT) ", {{"CATIDENT", "AB"}, {"SUBIDENT", "X"}}, "AB  X   "},
        {"ACTNUMBER", {{"ACTNUMBER", "12345678901234"}}, "1234567890"}, // never wider than the field
        {"DTOC(DATE)+NOTEDESC", {{"DATE", "20031201"}, {"NOTEDESC", "Call"}}, "12/01/03Call  "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expression);
        // Each case parses afresh, so no state carries over between expressions.
        EXPECT_EQ(keyOf(parsed(c.expression), c.record), c.key);
    }
}

TEST(KeyExpression, ReportsWhatIsWrongWithABadExpression)
{
    // Nesting 200 parentheses and 40 UPPER calls must both be refused, not parsed without limit.
    const QString deep = QString("(").repeated(200) + "ACTNAME" + QString(")").repeated(200);
    const QString deepCalls = QString("UPPER(").repeated(40) + "ACTNAME" + QString(")").repeated(40);
    // Joins 100 copies of the 12-wide ACTNAME into a 1200-byte key, which must be refused as too
    // long.
    const QString tooLong = QStringList(QList<QString>(100, "ACTNAME")).join('+');
    const struct
    {
        QString expression;
        const char *cause;
    } cases[] = {
        {"", "empty"},
        {"   ", "empty"},
        {"NOSUCH", "no field NOSUCH"},
        {"ACTNAME+NOSUCH", "no field NOSUCH"},
        {"ACTNAME+", "ends"},
        {"+ACTNAME", "unexpected"},
        {"ACTNAME ACTNUMBER", "unexpected"},
        {"ACTNAME;DROP", "unexpected"},
        {"ACTNAME+TOTALCHGS", "joins text only"},
        {"DATE+NOTEDESC", "joins text only"},
        {"DTOC(ACTNAME)", "DTOC() takes a date"},
        {"DTOS(TOTALCHGS)", "DTOS() takes a date"},
        {"UPPER(TOTALCHGS)", "UPPER() takes text"},
        {"STR(ACTNAME)", "STR() takes a number"},
        {"STR(TOTALCHGS,0)", "length"},
        {"STR(TOTALCHGS,21)", "length"},
        {"STR(TOTALCHGS,5,x)", "decimals"},
        {"STR(TOTALCHGS,5,2,1)", "\")\" expected"},
        {"NOTE", "memo field NOTE"},
        {"UPPER(NOTE)", "memo field NOTE"},
        {"LEFT(ACTNAME,3)", "no function LEFT"},
        {"(ACTNAME", "\")\" expected"},
        {"ACTNAME)", "unexpected"},
        {"'abc", "no closing quote"},
        {"''", "key is empty"},
        {deep, "nested too deeply"},
        {deepCalls, "nested too deeply"},
        {tooLong, "longer than"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expression.toStdString());
        // A successful parse counts as a failure. A refused one must name File and give a cause
        // containing the expected words.
        try {
            parsed(c.expression);
            ADD_FAILURE() << "parsed";
        } catch (const DbfError &e) {
            EXPECT_EQ(e.file(), File);
            EXPECT_TRUE(e.cause().contains(QLatin1String(c.cause))) << e.cause().toStdString();
        }
    }
}

// keyFor takes one value per joined part, in order. Parts before the last are padded or cut to
// their width, and the last text value is used as given. Fewer values give a prefix key for
// searching on leading parts.
TEST(KeyExpression, FindKeysMatchTheRecordsKeys)
{
    const Record note{{"DATE", "20030315"}, {"NOTEDESC", "Follow"}};
    const KeyExpression byDateDesc = parsed("DTOC(DATE)+NOTEDESC");
    EXPECT_EQ(byDateDesc.partCount(), 2);
    EXPECT_EQ(byDateDesc.keyFor({QDate(2003, 3, 15)}), "03/15/03");
    EXPECT_EQ(byDateDesc.keyFor({QDate(2003, 3, 15), "Follow"}), keyOf(byDateDesc, note));
    EXPECT_EQ(byDateDesc.keyFor({"03/15/03", "Fol"}), "03/15/03Fol"); // text stands as given
    // A partial last value gives a prefix of the full record key, which is what lets a seek on the
    // first letters find the row.
    EXPECT_TRUE(keyOf(byDateDesc, note).startsWith(byDateDesc.keyFor({QDate(2003, 3, 15), "Fol"})));

    const KeyExpression byLetter = parsed("CATIDENT+SUBIDENT+ACTNAME");
    EXPECT_EQ(byLetter.keyFor({"AB", "X", "Let"}), "AB  X   Let");
    EXPECT_EQ(byLetter.keyFor({"AB"}), "AB");
    // "ABCDEF" is cut to CATIDENT's 4 bytes before "X" is added, giving "ABCDX".
    EXPECT_EQ(byLetter.keyFor({"ABCDEF", "X"}), "ABCDX"); // a full part never spills into the next
    EXPECT_EQ(byLetter.keyFor({}), "");

    const KeyExpression byAmount = parsed("TOTALCHGS");
    // A double, a numeric string and an int must each give the same bytes as the stored field
    // text.
    EXPECT_EQ(byAmount.keyFor({1250.5}), keyOf(byAmount, {{"TOTALCHGS", "1250.50"}}));
    EXPECT_EQ(byAmount.keyFor({QString("1250.5")}), keyOf(byAmount, {{"TOTALCHGS", "1250.50"}}));
    EXPECT_EQ(byAmount.keyFor({-3}), keyOf(byAmount, {{"TOTALCHGS", "-3"}}));

    const KeyExpression byDate = parsed("DATE");
    EXPECT_EQ(byDate.keyFor({QDate(2003, 3, 15)}), "20030315");
    // An invalid QDate keys as blanks, like an empty date field.
    EXPECT_EQ(byDate.keyFor({QDate()}), "        ");
    EXPECT_EQ(parsed("MISCBOOL").keyFor({true}), "T");
    // STR(STATTYPE,3) formats 2 as "  2", and the text "A1" follows unpadded because it is the
    // last part.
    EXPECT_EQ(parsed("STR(STATTYPE,3)+ACTNUMBER").keyFor({2, "A1"}), "  2A1");
    EXPECT_EQ(parsed("UPPER(ACTNAME)").keyFor({"SMI"}), "SMI");

    const struct
    {
        const char *expression;
        QVariantList values;
    } bad[] = {
        {"CATIDENT+SUBIDENT", {"A", "B", "C"}},
        {"CATIDENT+'-'+SUBIDENT", {"AB", 5}},
        {"DATE", {"someday"}},
        {"TOTALCHGS", {"abc"}},
        {"CATIDENT+SUBIDENT", {"A", QVariant::fromValue(QList<int>{1})}},
    };
    // Each case must throw DbfError from keyFor: there are more values than parts, or a value does
    // not fit its part.
    for (const auto &c : bad) {
        SCOPED_TRACE(c.expression);
        EXPECT_THROW(parsed(c.expression).keyFor(c.values), DbfError);
    }
}

TEST(KeyExpression, ListsItsFields)
{
    // Field names match without regard to case, and a field used twice is listed once. That gives
    // {3, 6}, and a key length of 8 from DTOC, 6 from NOTEDESC and 6 from UPPER, which is 20.
    const KeyExpression e = parsed("dtoc(DATE) + NOTEDESC+UPPER(notedesc)");
    EXPECT_EQ(e.fieldIndexes(), (QList<int>{3, 6}));
    // text() keeps the spelling and spacing given to parse.
    EXPECT_EQ(e.text(), "dtoc(DATE) + NOTEDESC+UPPER(notedesc)");
    EXPECT_EQ(e.type(), KeyExpression::Type::Character);
    EXPECT_EQ(e.keyLength(), 20);
    // A bare field keeps its own type, so a numeric or date tag reports that type and not
    // Character.
    EXPECT_EQ(parsed("TOTALCHGS").type(), KeyExpression::Type::Numeric);
    EXPECT_EQ(parsed("DATE").type(), KeyExpression::Type::Date);
}

} // namespace
