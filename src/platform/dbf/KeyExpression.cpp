/*
 * Compiles an index key expression into a typed tree and turns records or search values into key
 * bytes. Parser reads fields, quoted text, numbers, parentheses, '+' joins and DTOC, DTOS, UPPER
 * and STR, and checks types and a fixed byte width as it builds Nodes. evaluateNode walks the tree
 * with a callback that returns each field's raw stored bytes, and keyBytes turns the root's Value
 * into the stored key form, with numbers as 8 order-keeping bytes. parse keeps the tree, the
 * fields and the top-level '+' parts in shared data. keyFor builds a search key part by part from
 * caller values through that same evaluation, so search keys line up with record keys.
 */
#include "platform/dbf/KeyExpression.h"

#include "platform/dbf/DbfError.h"

#include <QDate>
#include <QSet>

#include <cmath>
#include <cstring>
#include <vector>

namespace dbf {

namespace {

// Nesting deeper than this is no real key; refusing it keeps parsing and
// evaluation far from the stack limit whatever text arrives.
constexpr int MaxDepth = 32;
// Longer text is refused before any parsing starts.
constexpr int MaxExpressionLength = 1000;
// Limits on STR()'s optional length and decimals arguments.
constexpr int StrMaxLength = 20;
constexpr int StrMaxDecimals = 18;

using Type = KeyExpression::Type;

// The width of a Character node is fixed at parse time, so every record's key has the same length.
struct Node
{
    enum Kind { Field, Text, Number, Concat, Dtoc, Dtos, Upper, Str };
    Kind kind = Field;
    Type type = Type::Character;
    int width = 0;      // bytes of a Character result
    int field = -1;     // Field
    QByteArray text;    // Text
    double number = 0;  // Number
    int strLength = 10; // Str
    int strDecimals = 0;
    // Concat holds two or more parts; each function node holds its single argument.
    std::vector<Node> kids;
};

// Only the member that matches the node's type is meaningful.
struct Value
{
    QByteArray bytes; // Character; Date as YYYYMMDD or 8 blanks
    double number = 0;
    bool logical = false;
};

const QByteArray BlankDate(8, ' ');

// Cuts or pads with spaces to exactly width bytes: "AB" at width 4 gives "AB  ".
QByteArray fitted(QByteArray bytes, int width)
{
    if (bytes.size() > width)
        bytes.truncate(width);
    else if (bytes.size() < width)
        bytes.append(width - bytes.size(), ' ');
    return bytes;
}

// Any non-digit within the first 8 bytes, blanks and padding included, gives the blank date; the
// digits are not checked for a real date.
QByteArray dateFromRaw(const QByteArray &raw)
{
    QByteArray d = fitted(raw, 8);
    for (char c : d)
        if (c < '0' || c > '9')
            return BlankDate;
    return d;
}

double numberFromRaw(const QByteArray &raw)
{
    bool ok = false;
    const double v = raw.trimmed().toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

// Only the first byte counts; anything other than T, t, Y or y, blank included, is false.
bool logicalFromRaw(const QByteArray &raw)
{
    const char c = raw.isEmpty() ? ' ' : raw.at(0);
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

// Upper-cases ASCII and the Latin-1 letters, byte for byte, so the width stays.
QByteArray upperBytes(QByteArray b)
{
    for (char &ch : b) {
        const auto c = static_cast<unsigned char>(ch);
        // Subtracting 0x20 maps each Latin-1 small letter to its capital; 0xF7 is no letter and is
        // skipped.
        if ((c >= 'a' && c <= 'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7))
            ch = static_cast<char>(c - 0x20);
    }
    return b;
}

// |v| rounded half away from zero to `decimals` places, as plain decimal text.
// Works on the 15 significant digits a stored numeric field can carry, so 1.005
// rounds to 1.01 as it does in the table, not to the binary neighbour 1.00.
QByteArray roundedDecimal(double v, int decimals, bool *negative)
{
    // 14 places in 'e' form give 15 significant digits: one digit, the point, 14 digits, then the
    // exponent.
    const QByteArray e = QByteArray::number(std::fabs(v), 'e', 14); // d.dddddddddddddde±XX
    std::string digits;
    digits.push_back(e.at(0));
    const int ePos = e.indexOf('e');
    digits.append(e.constData() + 2, ePos - 2);
    // 1.005 gives exponent 0, so point = 1; 0.05 gives exponent -2, so point = -1, meaning a zero
    // stands between the decimal point and the first digit.
    int point = e.mid(ePos + 1).toInt() + 1; // digits before the decimal point
    // 1.005 at 2 decimals: keep = 3, digits "100500000000000", digits[3] is '5', so "100" rounds
    // up to "101", which prints as 1.01.
    const int keep = point + decimals;
    // The first significant digit lies beyond the rounding digit, so the value rounds to zero.
    // With keep == 0 the next branch still rounds up: 0.6 at 0 decimals gives "1".
    if (keep < 0) {
        digits.clear();
    } else if (keep < static_cast<int>(digits.size())) {
        const bool up = digits[keep] >= '5';
        digits.resize(keep);
        if (up) {
            int i = keep - 1;
            // The carry runs through nines: 9.996 at 2 decimals keeps "999", which turns into
            // "000" and then "1000" with point 2, giving 10.00.
            while (i >= 0 && digits[i] == '9')
                digits[i--] = '0';
            if (i >= 0) {
                ++digits[i];
            } else {
                digits.insert(digits.begin(), '1');
                ++point;
            }
        }
    }
    // Positions outside the kept digits read as '0', which supplies the zeros after the point and
    // the trailing zeros.
    auto digitAt = [&](int i) { return i >= 0 && i < static_cast<int>(digits.size()) ? digits[i] : '0'; };
    QByteArray out;
    for (int i = 0; i < point; ++i)
        if (!out.isEmpty() || digitAt(i) != '0')
            out.append(digitAt(i));
    if (out.isEmpty())
        out = "0";
    bool nonZero = out != "0";
    if (decimals > 0) {
        out.append('.');
        for (int i = 0; i < decimals; ++i) {
            const char c = digitAt(point + i);
            nonZero = nonZero || c != '0';
            out.append(c);
        }
    }
    *negative = v < 0 && nonZero;
    return out;
}

// dBASE STR(): right-justified in `length`; decimals are given up before the
// whole part, and a whole part that does not fit fills the width with '*'.
QByteArray strText(double v, int length, int decimals)
{
    if (!std::isfinite(v))
        return QByteArray(length, '*');
    // STR(123.456, 5, 2): "123.46" is 6 bytes, so one decimal is dropped and "123.5" fits.
    for (int dec = decimals; dec >= 0; --dec) {
        bool negative = false;
        QByteArray s = roundedDecimal(v, dec, &negative);
        if (negative)
            s.prepend('-');
        if (s.size() <= length)
            return QByteArray(length - s.size(), ' ') + s;
    }
    // No decimals left and still too wide: 123456 in length 5 gives "*****".
    return QByteArray(length, '*');
}

// Numbers as 8 bytes whose byte order is their numeric order: the IEEE bits
// big-endian, the sign bit flipped for positives and every bit for negatives.
QByteArray numericKey(double v)
{
    // -0 == 0 holds, and assigning 0.0 clears the sign bit, so both zeros give one key.
    if (v == 0)
        v = 0.0; // -0 sorts with 0
    quint64 bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    // 1.0 (0x3FF0...) becomes 0xBFF0... and -1.0 (0xBFF0...) becomes 0x400F..., so -1 sorts below
    // 1. Inverting every bit of a negative makes larger magnitudes sort lower.
    bits = (bits & (quint64(1) << 63)) ? ~bits : bits ^ (quint64(1) << 63);
    QByteArray out(8, '\0');
    // Written most significant byte first, so comparing the bytes compares the numbers.
    for (int i = 7; i >= 0; --i) {
        out[i] = static_cast<char>(bits & 0xFF);
        bits >>= 8;
    }
    return out;
}

// The recursion depth follows the tree, which the parser keeps within MaxDepth.
Value evaluateNode(const Node &n, const std::function<QByteArray(int)> &raw)
{
    Value v;
    switch (n.kind) {
    case Node::Field: {
        const QByteArray r = raw(n.field);
        switch (n.type) {
        case Type::Character: v.bytes = fitted(r, n.width); break;
        case Type::Numeric: v.number = numberFromRaw(r); break;
        case Type::Date: v.bytes = dateFromRaw(r); break;
        case Type::Logical: v.logical = logicalFromRaw(r); break;
        }
        break;
    }
    case Node::Text: v.bytes = n.text; break;
    case Node::Number: v.number = n.number; break;
    case Node::Concat:
        v.bytes.reserve(n.width);
        for (const Node &k : n.kids)
            v.bytes += evaluateNode(k, raw).bytes;
        break;
    case Node::Dtoc: {
        const QByteArray d = evaluateNode(n.kids.front(), raw).bytes;
        // YYYYMMDD gives MM/DD/YY, 8 bytes as its width promises; the blank date gives slashes
        // between blanks.
        v.bytes = d == BlankDate ? QByteArray("  /  /  ") : d.mid(4, 2) + '/' + d.mid(6, 2) + '/' + d.mid(2, 2);
        break;
    }
    case Node::Dtos: v.bytes = evaluateNode(n.kids.front(), raw).bytes; break;
    case Node::Upper: v.bytes = upperBytes(evaluateNode(n.kids.front(), raw).bytes); break;
    case Node::Str: v.bytes = strText(evaluateNode(n.kids.front(), raw).number, n.strLength, n.strDecimals); break;
    }
    return v;
}

// Date keys are the YYYYMMDD text, so their bytes sort by date, and a blank date's spaces sort
// before any digit.
QByteArray keyBytes(const Node &root, const Value &v)
{
    switch (root.type) {
    case Type::Character: return v.bytes;
    case Type::Numeric: return numericKey(v.number);
    case Type::Date: return v.bytes;
    case Type::Logical: return v.logical ? QByteArray("T") : QByteArray("F");
    }
    return {};
}

// Depth-first, each field once, in order of first use.
void collectFields(const Node &n, QList<int> &out)
{
    if (n.kind == Node::Field && !out.contains(n.field))
        out.append(n.field);
    for (const Node &k : n.kids)
        collectFields(k, out);
}

const char *typeName(Type t)
{
    switch (t) {
    case Type::Character: return "text";
    case Type::Numeric: return "a number";
    case Type::Date: return "a date";
    case Type::Logical: return "a logical value";
    }
    return "";
}

// Recursive descent: a sum is terms joined by '+'; a term is a parenthesised sum, quoted text, a
// number, a field name, or a name followed by '(' arguments ')'.
class Parser
{
public:
    Parser(const QString &text, const QList<FieldDef> &fields, const QString &file)
        : mText(text)
        , mFields(fields)
        , mFile(file)
    {
    }

    Node parseAll()
    {
        if (mText.size() > MaxExpressionLength)
            fail(QStringLiteral("it is longer than %1 characters").arg(MaxExpressionLength));
        if (mText.trimmed().isEmpty())
            fail(QStringLiteral("it is empty"));
        Node root = parseSum(0);
        skipBlanks();
        if (mPos < mText.size())
            fail(QStringLiteral("unexpected \"%1\" at position %2").arg(mText.mid(mPos, 10)).arg(mPos + 1));
        // A key of only empty text, such as '', is refused.
        if (root.type == Type::Character && root.width == 0)
            fail(QStringLiteral("the key is empty"));
        if (root.type == Type::Character && root.width > KeyExpression::MaxKeyLength)
            fail(QStringLiteral("the key is %1 characters long; at most %2 are possible")
                     .arg(root.width)
                     .arg(KeyExpression::MaxKeyLength));
        return root;
    }

    [[noreturn]] void fail(const QString &cause) const
    {
        throw DbfError(mFile, QStringLiteral("bad key expression \"%1\": %2").arg(mText, cause));
    }

private:
    void skipBlanks()
    {
        while (mPos < mText.size() && mText.at(mPos).isSpace())
            ++mPos;
    }

    bool take(QChar c)
    {
        skipBlanks();
        if (mPos < mText.size() && mText.at(mPos) == c) {
            ++mPos;
            return true;
        }
        return false;
    }

    void expect(QChar c)
    {
        if (!take(c)) {
            if (mPos >= mText.size())
                fail(QStringLiteral("\"%1\" expected at the end").arg(c));
            fail(QStringLiteral("\"%1\" expected at position %2").arg(c).arg(mPos + 1));
        }
    }

    // depth grows only at parentheses and function arguments; '+' chains loop instead of
    // recursing, so MaxDepth bounds the stack.
    Node parseSum(int depth)
    {
        if (depth > MaxDepth)
            fail(QStringLiteral("it is nested too deeply"));
        Node first = parseTerm(depth);
        skipBlanks();
        // A single term keeps its own type, so one numeric or date field makes a numeric or date
        // key.
        if (mPos >= mText.size() || mText.at(mPos) != '+')
            return first;
        Node sum;
        sum.kind = Node::Concat;
        sum.type = Type::Character;
        sum.kids.push_back(std::move(first));
        while (take('+'))
            sum.kids.push_back(parseTerm(depth));
        for (const Node &k : sum.kids) {
            if (k.type != Type::Character)
                fail(QStringLiteral("\"+\" joins text only, not %1").arg(typeName(k.type)));
            sum.width += k.width;
            // The total width is checked as it grows, so the message names the limit even when
            // later parts would add more.
            if (sum.width > KeyExpression::MaxKeyLength)
                fail(QStringLiteral("the key is longer than %1 characters").arg(KeyExpression::MaxKeyLength));
        }
        return sum;
    }

    Node parseTerm(int depth)
    {
        skipBlanks();
        if (mPos >= mText.size())
            fail(QStringLiteral("it ends where a field name was expected"));
        const QChar c = mText.at(mPos);
        if (c == '(') {
            ++mPos;
            Node inner = parseSum(depth + 1);
            expect(')');
            return inner;
        }
        if (c == '\'' || c == '"')
            return parseText(c);
        // No sign may start a term, so '-5' fails as unexpected input.
        if (c.isDigit() || c == '.')
            return parseNumber();
        if (c.isLetter() || c == '_') {
            const QString name = parseName();
            // A name followed (after blanks) by '(' is a function call; any other name is a field.
            if (take('('))
                return parseFunction(name, depth);
            return fieldNode(name);
        }
        fail(QStringLiteral("unexpected \"%1\" at position %2").arg(c).arg(mPos + 1));
    }

    QString parseName()
    {
        const int start = mPos;
        while (mPos < mText.size() && (mText.at(mPos).isLetterOrNumber() || mText.at(mPos) == '_'))
            ++mPos;
        return mText.mid(start, mPos - start);
    }

    Node parseText(QChar quote)
    {
        const int start = ++mPos;
        // No escapes: the text ends at the next quote of the same kind, so the other quote kind
        // may appear inside.
        while (mPos < mText.size() && mText.at(mPos) != quote)
            ++mPos;
        if (mPos >= mText.size())
            fail(QStringLiteral("the text starting at position %1 has no closing quote").arg(start));
        Node n;
        n.kind = Node::Text;
        n.text = mText.mid(start, mPos - start).toLatin1();
        n.width = n.text.size();
        ++mPos;
        return n;
    }

    Node parseNumber()
    {
        const int start = mPos;
        while (mPos < mText.size() && (mText.at(mPos).isDigit() || mText.at(mPos) == '.'))
            ++mPos;
        bool ok = false;
        Node n;
        n.kind = Node::Number;
        n.type = Type::Numeric;
        n.number = mText.mid(start, mPos - start).toDouble(&ok);
        // Several dots, as in "1.2.3", fail here.
        if (!ok)
            fail(QStringLiteral("\"%1\" is not a number").arg(mText.mid(start, mPos - start)));
        return n;
    }

    Node fieldNode(const QString &name)
    {
        for (int i = 0; i < mFields.size(); ++i) {
            const FieldDef &f = mFields.at(i);
            if (f.name.trimmed().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            Node n;
            n.kind = Node::Field;
            n.field = i;
            switch (f.type) {
            case FieldType::Character:
                n.type = Type::Character;
                n.width = f.length;
                break;
            case FieldType::Numeric: n.type = Type::Numeric; break;
            case FieldType::Date: n.type = Type::Date; break;
            case FieldType::Logical: n.type = Type::Logical; break;
            case FieldType::Memo: fail(QStringLiteral("the memo field %1 cannot be part of a key").arg(name));
            default: fail(QStringLiteral("the field %1 has a type that cannot be part of a key").arg(name));
            }
            // Only Character fields reach this check; their width must lie between 1 and
            // MaxKeyLength.
            if (n.type == Type::Character && (n.width <= 0 || n.width > KeyExpression::MaxKeyLength))
                fail(QStringLiteral("the field %1 has an unusable length").arg(name));
            return n;
        }
        fail(QStringLiteral("there is no field %1").arg(name));
    }

    Node parseFunction(const QString &name, int depth)
    {
        // Function names are matched without case; each argument is a full sum, one level deeper.
        const QString upper = name.toUpper();
        Node n;
        n.type = Type::Character;
        auto argument = [&](Type wanted) {
            Node arg = parseSum(depth + 1);
            if (arg.type != wanted)
                fail(QStringLiteral("%1() takes %2, not %3").arg(upper, typeName(wanted), typeName(arg.type)));
            n.kids.push_back(std::move(arg));
        };
        if (upper == "DTOC" || upper == "DTOS") {
            n.kind = upper == "DTOC" ? Node::Dtoc : Node::Dtos;
            // DTOC and DTOS both give 8 bytes.
            n.width = 8;
            argument(Type::Date);
        } else if (upper == "UPPER") {
            n.kind = Node::Upper;
            argument(Type::Character);
            n.width = n.kids.front().width;
        } else if (upper == "STR") {
            n.kind = Node::Str;
            argument(Type::Numeric);
            // STR(n) uses length 10 and no decimals; a second and third argument set the length
            // and the decimals.
            if (take(','))
                n.strLength = wholeNumber(1, StrMaxLength, "length");
            if (take(','))
                n.strDecimals = wholeNumber(0, StrMaxDecimals, "number of decimals");
            n.width = n.strLength;
        } else {
            fail(QStringLiteral("there is no function %1()").arg(name));
        }
        expect(')');
        return n;
    }

    int wholeNumber(int low, int high, const char *what)
    {
        skipBlanks();
        const int start = mPos;
        while (mPos < mText.size() && mText.at(mPos).isDigit())
            ++mPos;
        bool ok = false;
        // An empty digit run fails toInt, so a missing number is refused as well.
        const int v = mText.mid(start, mPos - start).toInt(&ok);
        if (!ok || v < low || v > high)
            fail(QStringLiteral("the %1 of STR() must be a whole number from %2 to %3")
                     .arg(QLatin1String(what))
                     .arg(low)
                     .arg(high));
        return v;
    }

    const QString &mText;
    const QList<FieldDef> &mFields;
    const QString &mFile;
    int mPos = 0;
};

} // namespace

struct KeyExpression::Data
{
    QString text;
    QString file;
    Node root;
    QList<FieldDef> fields;
    QList<int> fieldIndexes;
    // Points into root's kids inside this same shared Data, which is not changed after parse, so
    // the pointers stay valid for every copy.
    std::vector<const Node *> parts; // top-level '+' parts of a text key
};

KeyExpression::KeyExpression() = default;

KeyExpression KeyExpression::parse(const QString &expression, const QList<FieldDef> &fields, const QString &file)
{
    auto data = std::make_shared<Data>();
    // The text is trimmed before parsing, so error positions count from its first non-blank
    // character.
    data->text = expression.trimmed();
    data->file = file;
    data->fields = fields;
    data->root = Parser(data->text, fields, file).parseAll();
    collectFields(data->root, data->fieldIndexes);
    // A parenthesised sum inside a sum stays one part, because only the root's own kids are split.
    if (data->root.kind == Node::Concat)
        for (const Node &k : data->root.kids)
            data->parts.push_back(&k);
    else
        data->parts.push_back(&data->root);
    KeyExpression e;
    e.d = std::move(data);
    return e;
}

// rawField gives the stored bytes of the field at that index.
QByteArray KeyExpression::evaluate(const std::function<QByteArray(int fieldIndex)> &rawField) const
{
    if (!d)
        return {};
    return keyBytes(d->root, evaluateNode(d->root, rawField));
}

namespace {

// A typed find value in the form the field stores it, so the key is computed
// by the very code that computes the records' keys.
QByteArray rawFromValue(const FieldDef &f, const QVariant &v, bool *ok)
{
    *ok = true;
    // A null value becomes blanks at least 8 long, which read as a blank date, 0, false or blank
    // text.
    if (!v.isValid() || v.isNull())
        return QByteArray(qMax(f.length, 8), ' ');
    switch (f.type) {
    case FieldType::Character:
    case FieldType::Memo:
        if (v.typeId() == QMetaType::QByteArray)
            return v.toByteArray();
        *ok = v.canConvert<QString>();
        return v.toString().toLatin1();
    case FieldType::Numeric: {
        const double x = v.toDouble(ok);
        // 17 significant digits give the double back exactly when numberFromRaw reads it.
        return QByteArray::number(x, 'g', 17);
    }
    case FieldType::Date: {
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
            const QDate date = v.toDate();
            return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")).toLatin1() : BlankDate;
        }
        const QByteArray s = v.toString().toLatin1();
        *ok = s.trimmed().isEmpty() || dateFromRaw(s) != BlankDate;
        return s;
    }
    case FieldType::Logical: *ok = v.canConvert<bool>(); return v.toBool() ? "T" : "F";
    }
    *ok = false;
    return {};
}

} // namespace

QByteArray KeyExpression::keyFor(const QVariantList &values) const
{
    if (!d)
        return {};
    auto fail = [this](const QString &cause) {
        throw DbfError(d->file, QStringLiteral("cannot search the key \"%1\": %2").arg(d->text, cause));
    };
    const int partCount = static_cast<int>(d->parts.size());
    // Fewer values than parts is allowed and gives a leading part of a key, for a partial search.
    if (values.size() > partCount)
        fail(QStringLiteral("%1 values given for %2 parts").arg(values.size()).arg(partCount));
    QByteArray key;
    for (int i = 0; i < values.size(); ++i) {
        const Node &part = *d->parts[i];
        const QVariant &value = values.at(i);
        const bool isText = value.typeId() == QMetaType::QString || value.typeId() == QMetaType::QByteArray;
        QByteArray bytes;
        // Text for a text part is used as the key bytes directly, without UPPER or any other
        // function of the part applied.
        if (part.type == Type::Character && isText) {
            bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : value.toString().toLatin1();
        } else {
            QList<int> used;
            collectFields(part, used);
            // A typed value needs a part built on exactly one field, so DTOS(D) takes a QDate, but
            // a part that joins two fields does not.
            if (used.size() != 1)
                fail(QStringLiteral("part %1 needs its text, not a typed value").arg(i + 1));
            bool ok = false;
            const QByteArray raw = rawFromValue(d->fields.at(used.front()), value, &ok);
            if (!ok)
                fail(QStringLiteral("\"%1\" does not fit the field %2")
                         .arg(value.toString(), d->fields.at(used.front()).name));
            // The callback returns the same raw bytes for any index, which is correct since the
            // part reads only one field.
            bytes = keyBytes(part, evaluateNode(part, [&raw](int) { return raw; }));
        }
        // Parts before the last are fitted to their width so later parts line up; the last part is
        // only cut when too long, so "SM" stays a prefix of every key that starts with SM.
        if (part.type == Type::Character && (i + 1 < values.size() || bytes.size() > part.width))
            bytes = fitted(bytes, part.width);
        key += bytes;
    }
    return key;
}

QList<int> KeyExpression::fieldIndexes() const
{
    return d ? d->fieldIndexes : QList<int>{};
}

QString KeyExpression::text() const
{
    return d ? d->text : QString();
}

KeyExpression::Type KeyExpression::type() const
{
    return d ? d->root.type : Type::Character;
}

// Numeric and date keys are 8 bytes and logical keys 1; text keys take the root's parsed width.
int KeyExpression::keyLength() const
{
    if (!d)
        return 0;
    switch (d->root.type) {
    case Type::Character: return d->root.width;
    case Type::Numeric: return 8;
    case Type::Date: return 8;
    case Type::Logical: return 1;
    }
    return 0;
}

int KeyExpression::partCount() const
{
    return d ? static_cast<int>(d->parts.size()) : 0;
}

} // namespace dbf
