/*
 * Parses a filter text into a list of typed conditions and tests records against them. Parser
 * walks the text once with a position cursor: it finds each field name in the field list (ignoring
 * case), reads the comparison and the quoted literal, then converts the literal to the field's
 * type. Any failure throws DbfError quoting the whole text and the cause. Filter::parse keeps the
 * conditions and the distinct field indexes in shared const data, so copies of a Filter share one
 * parse. matches asks the caller's callback for each condition's field value and stops at the
 * first condition that does not hold.
 */
#include "platform/dbf/Filter.h"

#include "platform/dbf/DbfError.h"

#include <QRegularExpression>

#include <cmath>
#include <vector>

namespace dbf {

namespace {

enum class Op { Less, LessOrEqual, Greater, GreaterOrEqual, Equal, NotEqual };

// One parsed "FIELD op 'literal'"; only the member that matches type is filled and read.
struct Condition
{
    int field = -1;
    FieldType type = FieldType::Character;
    Op op = Op::Equal;
    QString text; // Character, Memo: without trailing blanks
    double number = 0;
    QDate date; // null: the blank date
    bool logical = false;
};

// isSpace also strips tabs and line breaks; "ab  " gives "ab", and an all-blank string gives an
// empty one.
QString withoutTrailingBlanks(QString s)
{
    qsizetype n = s.size();
    while (n > 0 && s.at(n - 1).isSpace())
        --n;
    s.truncate(n);
    return s;
}

// Uses only operator<, so it works for double, bool and QDate alike, and returns -1, 0 or 1.
template <typename T> int threeWay(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Invalid, null, unreadable or non-finite values count as 0, so a blank numeric field equals the
// literal '0'. A string is trimmed first, so " 12.5 " reads as 12.5.
double numberOf(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return 0;
    bool ok = false;
    const double x = v.typeId() == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
    return ok && std::isfinite(x) ? x : 0;
}

int compareDates(const QDate &a, const QDate &b)
{
    const bool aBlank = !a.isValid();
    const bool bBlank = !b.isValid();
    // A blank side sorts first: a blank and b valid gives threeWay(false, true) = -1, and two
    // blanks give 0.
    if (aBlank || bBlank)
        return threeWay(!aBlank, !bBlank);
    return threeWay(a, b);
}

int compareValue(const Condition &c, const QVariant &value)
{
    switch (c.type) {
    case FieldType::Character:
    case FieldType::Memo: {
        const QString s = withoutTrailingBlanks(value.toString());
        // Compares UTF-16 code units with case kept; the sign is then folded to -1, 0 or 1 for
        // holds().
        const int r = s.compare(c.text, Qt::CaseSensitive);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    case FieldType::Numeric: return threeWay(numberOf(value), c.number);
    case FieldType::Date: return compareDates(value.toDate(), c.date);
    case FieldType::Logical: return threeWay(value.toBool(), c.logical);
    }
    // setLiteral refuses every other field type, so no parsed condition reaches this.
    return 0;
}

bool holds(Op op, int cmp)
{
    switch (op) {
    case Op::Less: return cmp < 0;
    case Op::LessOrEqual: return cmp <= 0;
    case Op::Greater: return cmp > 0;
    case Op::GreaterOrEqual: return cmp >= 0;
    case Op::Equal: return cmp == 0;
    case Op::NotEqual: return cmp != 0;
    }
    return false;
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == '_';
}

// Keeps references to parse()'s arguments, so it lives only for that call; mPos is the 0-based
// cursor, and error positions are mPos + 1.
class Parser
{
public:
    Parser(const QString &text, const QList<FieldDef> &fields, const QString &file,
           const std::function<QDate(const QString &)> &parseDate)
        : mText(text)
        , mFields(fields)
        , mFile(file)
        , mParseDate(parseDate)
    {
    }

    std::vector<Condition> parseAll()
    {
        std::vector<Condition> conditions;
        skipBlanks();
        if (atEnd())
            fail(QStringLiteral("it is empty"));
        for (;;) {
            conditions.push_back(parseCondition());
            skipBlanks();
            if (atEnd())
                return conditions;
            // Only AND may join conditions: in "A='1' OR B='2'" the error points at the O.
            if (!takeAnd())
                fail(QStringLiteral("AND expected at position %1").arg(mPos + 1));
        }
    }

private:
    [[noreturn]] void fail(const QString &cause) const
    {
        throw DbfError(mFile, QStringLiteral("bad filter \"%1\": %2").arg(mText, cause));
    }

    bool atEnd() const { return mPos >= mText.size(); }

    void skipBlanks()
    {
        while (!atEnd() && mText.at(mPos).isSpace())
            ++mPos;
    }

    // The word must end after AND, so in "A='1' ANDY='2'" ANDY is not split into AND and Y, and
    // the AND check fails.
    bool takeAnd()
    {
        if (mText.mid(mPos, 3).compare(QLatin1String("AND"), Qt::CaseInsensitive) != 0)
            return false;
        if (mPos + 3 < mText.size() && isNameChar(mText.at(mPos + 3)))
            return false;
        mPos += 3;
        return true;
    }

    Condition parseCondition()
    {
        skipBlanks();
        const int start = mPos;
        while (!atEnd() && isNameChar(mText.at(mPos)))
            ++mPos;
        if (mPos == start)
            fail(atEnd() ? QStringLiteral("a field name is missing at the end")
                         : QStringLiteral("a field name is expected at position %1").arg(start + 1));
        const QString name = mText.mid(start, mPos - start);
        Condition c;
        // Stored names are compared trimmed and without case; the first match wins.
        for (int i = 0; i < mFields.size() && c.field < 0; ++i)
            if (mFields.at(i).name.trimmed().compare(name, Qt::CaseInsensitive) == 0)
                c.field = i;
        if (c.field < 0)
            fail(QStringLiteral("there is no field %1").arg(name));
        c.type = mFields.at(c.field).type;
        c.op = parseOp();
        const QString literal = parseLiteral();
        setLiteral(c, name, literal);
        return c;
    }

    // The two-character operators come first in the table, so "<=" is not read as "<" followed by
    // a stray "=".
    Op parseOp()
    {
        skipBlanks();
        const QString two = mText.mid(mPos, 2);
        static const struct
        {
            const char *text;
            Op op;
        } ops[] = {
            {"<=", Op::LessOrEqual}, {">=", Op::GreaterOrEqual}, {"<>", Op::NotEqual},
            {"<", Op::Less},         {">", Op::Greater},         {"=", Op::Equal},
        };
        for (const auto &o : ops) {
            const QLatin1String t(o.text);
            if (two.startsWith(t)) {
                mPos += t.size();
                return o.op;
            }
        }
        fail(QStringLiteral("a comparison (=, <>, <, <=, >, >=) is expected at position %1").arg(mPos + 1));
    }

    // A doubled quote stands for one quote ('O''Brien' gives O'Brien); there are no other escapes.
    QString parseLiteral()
    {
        skipBlanks();
        if (atEnd() || mText.at(mPos) != '\'')
            fail(QStringLiteral("a value in single quotes is expected at position %1").arg(mPos + 1));
        const int start = mPos++;
        QString value;
        for (;;) {
            if (atEnd())
                fail(QStringLiteral("the value starting at position %1 has no closing quote").arg(start + 1));
            const QChar ch = mText.at(mPos++);
            if (ch != '\'') {
                value.append(ch);
            } else if (!atEnd() && mText.at(mPos) == '\'') {
                value.append(ch);
                ++mPos;
            } else {
                return value;
            }
        }
    }

    void setLiteral(Condition &c, const QString &name, const QString &literal)
    {
        switch (c.type) {
        case FieldType::Character:
        case FieldType::Memo: c.text = withoutTrailingBlanks(literal); return;
        case FieldType::Numeric: {
            // Accepts "12", "12.", ".5" and "-3.25" after trimming, but not exponents, separators
            // or inner blanks.
            static const QRegularExpression plain(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
            const QString t = literal.trimmed();
            bool ok = plain.match(t).hasMatch();
            if (ok)
                c.number = t.toDouble(&ok);
            if (!ok || !std::isfinite(c.number))
                fail(QStringLiteral("'%1' is not a number for the field %2").arg(literal, name));
            return;
        }
        case FieldType::Date: {
            // An empty or blank literal leaves c.date null, which compareDates treats as the blank
            // date.
            if (literal.trimmed().isEmpty())
                return; // the blank date
            c.date = mParseDate ? mParseDate(literal.trimmed()) : Filter::parseShortDate(literal);
            if (!c.date.isValid())
                fail(QStringLiteral("'%1' is not a date for the field %2").arg(literal, name));
            return;
        }
        case FieldType::Logical: {
            const QString t = literal.trimmed().toUpper();
            if (t == "T" || t == "Y")
                c.logical = true;
            else if (t == "F" || t == "N")
                c.logical = false;
            else
                fail(QStringLiteral("'%1' is not T, F, Y or N for the field %2").arg(literal, name));
            return;
        }
        }
        // Reached for every field type the switch does not list.
        fail(QStringLiteral("the field %1 cannot be filtered").arg(name));
    }

    const QString &mText;
    const QList<FieldDef> &mFields;
    const QString &mFile;
    const std::function<QDate(const QString &)> &mParseDate;
    int mPos = 0;
};

} // namespace

struct Filter::Data
{
    QString text;
    std::vector<Condition> conditions;
    // Distinct field indexes, in order of first use.
    QList<int> fieldIndexes;
};

Filter::Filter() = default;

Filter Filter::parse(const QString &text, const QList<FieldDef> &fields, const QString &file,
                     std::function<QDate(const QString &)> parseDate)
{
    auto data = std::make_shared<Data>();
    data->text = text;
    // parseAll throws before f receives any data, so a text that does not parse never yields a
    // partial filter.
    data->conditions = Parser(text, fields, file, parseDate).parseAll();
    for (const Condition &c : data->conditions)
        if (!data->fieldIndexes.contains(c.field))
            data->fieldIndexes.append(c.field);
    Filter f;
    f.d = std::move(data);
    return f;
}

bool Filter::matches(const std::function<QVariant(int fieldIndex)> &typedValue) const
{
    // A default-constructed Filter has no data and accepts every record.
    if (!d)
        return true;
    // Conditions are joined by AND; the callback is called once per condition checked, so a field
    // used twice is fetched twice.
    for (const Condition &c : d->conditions)
        if (!holds(c.op, compareValue(c, typedValue(c.field))))
            return false;
    return true;
}

QString Filter::text() const
{
    return d ? d->text : QString();
}

QList<int> Filter::fieldIndexes() const
{
    return d ? d->fieldIndexes : QList<int>{};
}

QDate Filter::parseShortDate(const QString &text, const QDate &today)
{
    // Month first, then day; the year is two or four digits.
    static const QRegularExpression shortDate(QStringLiteral("^([0-9]{1,2})/([0-9]{1,2})/([0-9]{2}|[0-9]{4})$"));
    const QRegularExpressionMatch m = shortDate.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2) {
        // With today in 2030, first is 1980: '45' gives 45 + 1900 = 1945, below 1980, so it
        // becomes 2045; '95' gives 1995.
        const int first = today.year() - 50; // the hundred years a two-digit year stands in
        year += first - first % 100;
        if (year < first)
            year += 100;
    }
    // QDate is invalid for an impossible month or day, such as 2/30/24, and setLiteral then
    // reports the literal as no date.
    return QDate(year, m.captured(1).toInt(), m.captured(2).toInt());
}

} // namespace dbf
