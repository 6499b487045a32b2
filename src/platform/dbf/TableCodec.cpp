// The field codec of dbf::Table: turns the bytes of a row into typed values (text in code page
// 1252, numbers, dates, logicals, memo references) and typed values back into bytes, for the
// current row, the edit buffer and the search key. Kept apart from the cursor so that the
// format of a field is read and written in one place.
#include "platform/dbf/TablePrivate.h"

#include <cmath>
#include <cstring>

namespace dbf {

using namespace detail;

namespace {

// Code page 1252, the Windows ANSI code page the tables are written in.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Starts from a Latin-1 reading, which is already right for every byte outside 0x80 to 0x9F; those
// bytes are then replaced from kCp1252High by their offset from 0x80. The result has one character
// per byte, so s[i] is the character of byte i.
QString decodeText(const char *p, qsizetype n)
{
    QString s = QString::fromLatin1(p, n);
    qsizetype i = 0;
    // The second loop resumes at the start of the first 8-byte word with a high bit set; every
    // byte before it is below 0x80 and needs no replacing.
    for (; i + 8 <= n; i += 8) { // plain ASCII needs no second look
        quint64 w;
        std::memcpy(&w, p + i, 8);
        if (w & 0x8080808080808080ULL)
            break;
    }
    for (; i < n; ++i) {
        const quint8 c = quint8(p[i]);
        if (c >= 0x80 && c < 0xa0)
            s[i] = QChar(kCp1252High[c - 0x80]);
    }
    return s;
}

// Writes one byte per UTF-16 unit: ASCII and 0xA0 to 0xFF map to themselves, characters found in
// kCp1252High to 0x80 plus their index, and anything else to '?'. A surrogate pair therefore
// becomes two '?' bytes.
QByteArray encodeText(const QString &s)
{
    QByteArray out(s.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        char b = '?';
        if (c < 0x80 || (c >= 0xa0 && c <= 0xff)) {
            b = char(c);
        } else {
            for (int k = 0; k < 32; ++k) {
                // Table entries whose value itself lies in 0x80 to 0x9F, such as 0x0081, are never
                // matched, so those characters are written as '?'.
                if (kCp1252High[k] == c && !(c >= 0x80 && c < 0xa0)) {
                    b = char(0x80 + k);
                    break;
                }
            }
        }
        out[i] = b;
    }
    return out;
}

// The first character the tables' code page has no byte for (it would be stored as "?"), or an
// empty string when every character has one.
QString firstUnencodable(const QString &s)
{
    // Uses the same test as encodeText, so a non-empty result means encodeText would write a '?'
    // for that character.
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t c = s[i].unicode();
        if (c < 0x80 || (c >= 0xa0 && c <= 0xff))
            continue;
        bool found = false;
        for (int k = 0; k < 32 && !found; ++k)
            found = kCp1252High[k] == c && !(c >= 0x80 && c < 0xa0);
        if (found)
            continue;
        // A surrogate pair is returned whole so the message shows the real character rather than
        // half of it.
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate())
            return s.mid(i, 2);
        return s.mid(i, 1);
    }
    return QString();
}

// Drops trailing blanks and NULs. The word pass only skips all-blank words; the byte loop then
// trims NULs and the rest. E.g. "AB" followed by 10 blanks: one word is skipped (n 4), then two
// more blanks give 2.
qsizetype trimmedLength(const char *p, qsizetype n)
{
    // Wide text fields are mostly blank: skip blanks eight at a time.
    while (n >= 8) {
        quint64 w;
        std::memcpy(&w, p + n - 8, 8);
        if (w != 0x2020202020202020ULL)
            break;
        n -= 8;
    }
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return n;
}

// Reads the number of a numeric field (blank padded, optional sign and decimals) without
// allocating; exotic forms (exponents) go to the general converter.
double parseNumber(const char *p, int n, bool *ok)
{
    int i = 0;
    while (i < n && p[i] == ' ')
        ++i;
    int end = n;
    while (end > i && (p[end - 1] == ' ' || p[end - 1] == '\0'))
        --end;
    bool negative = false;
    if (i < end && (p[i] == '-' || p[i] == '+'))
        negative = p[i++] == '-';
    // Fast path for up to 15 digits, which a double holds exactly. E.g. " -12.50" gives mantissa
    // 1250 and decimals 2, so 1250 / 100 = 12.5, returned as -12.5. A field with no digits, such
    // as "-" or ".", sets ok to false.
    quint64 mantissa = 0;
    int digits = 0;
    int decimals = 0;
    bool point = false;
    for (int k = i; k < end; ++k) {
        const char c = p[k];
        if (c >= '0' && c <= '9') {
            if (++digits > 15)
                return QByteArray(p + i, end - i).toDouble(ok) * (negative ? -1 : 1);
            mantissa = mantissa * 10 + quint64(c - '0');
            if (point)
                ++decimals;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            return QByteArray(p, n).trimmed().toDouble(ok);
        }
    }
    *ok = digits > 0;
    static const double kPow10[] = {1,   1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Both operands are exact, so the quotient is the correctly rounded value of the text.
    const double v = double(mantissa) / kPow10[decimals];
    return negative ? -v : v;
}

// The last byte is tested first, since a right-aligned number ends in a digit and is rejected at
// once. An empty field (n 0) counts as blank.
bool isBlank(const char *p, int n)
{
    if (n > 0 && p[n - 1] != ' ' && p[n - 1] != '\0')
        return false;
    for (int i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\0')
            return false;
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Reading typed values

QByteArray Table::Impl::memoBody(const char *p, int f)
{
    const quint32 block = memoBlock(p, f);
    return block ? memo.read(block) : QByteArray();
}

QByteArrayView Table::Impl::memoView(const char *p, int f)
{
    const quint32 block = memoBlock(p, f);
    return block ? memo.view(block) : QByteArrayView();
}

// Turns a memo field into a block number, with 0 meaning no memo. A 4-byte field is read as a
// binary little-endian value. Wider fields are read as decimal digits with leading blanks or NULs
// and trailing blanks only: "    42" gives 42, while "4 2", a value above 0xFFFFFFFF or a NUL
// after the digits goes to fail.
quint32 Table::Impl::memoBlock(const char *p, int f)
{
    const int len = defs[f].length;
    const char *d = p + offsets[size_t(f)];
    if (len == 4) // some writers keep the block number as a binary integer
        return le32(d);
    // The block number: digits, blank padded (some writers pad with zeros or NULs).
    qulonglong block = 0;
    bool digits = false;
    bool ok = true;
    for (int i = 0; i < len; ++i) {
        const char c = d[i];
        if (c >= '0' && c <= '9') {
            block = block * 10 + qulonglong(c - '0');
            digits = true;
            if (block > 0xffffffffULL)
                ok = false;
        } else if ((c == ' ' || c == '\0') && !digits) {
            continue;
        } else if (c == ' ') {
            // Blanks only after the digits: NULs there are the zeros past the end of a file cut
            // inside the row, and the digits before them only the start of another block number.
            for (int k = i; k < len; ++k)
                ok = ok && d[k] == ' ';
            break;
        } else {
            ok = false;
        }
    }
    if (!ok)
        fail(QStringLiteral("field %1 holds a damaged memo pointer").arg(defs[f].name));
    // A blank field or block 0 means no memo, and is accepted even when no memo file is open.
    if (!digits || block == 0)
        return 0;
    if (!memo.isOpen())
        fail(QStringLiteral("the table has no memo file"));
    return quint32(block);
}

QString Table::Impl::textOf(const char *p, int f)
{
    // For a memo being edited, the pending text is returned only when p is the edit buffer itself,
    // so reads of the stored row still show the stored memo.
    if (std::as_const(defs)[f].type == FieldType::Memo) {
        if (state == State::Edit || state == State::Append) {
            auto it = pendingMemo.constFind(f);
            if (it != pendingMemo.constEnd() && p == buf.constData())
                return decodeText(it->constData(), it->size());
        }
        const QByteArrayView m = memoView(p, f);
        QString text = decodeText(m.data(), m.size());
        // checkMapped runs only after the mapped bytes have been copied into text.
        memo.checkMapped();
        return text;
    }
    const char *d = p + offsets[size_t(f)];
    return decodeText(d, trimmedLength(d, std::as_const(defs)[f].length));
}

std::optional<double> Table::Impl::numberOf(const char *p, int f) const
{
    const char *d = p + offsets[size_t(f)];
    const int n = std::as_const(defs)[f].length;
    if (isBlank(d, n))
        return std::nullopt;
    bool ok = false;
    const double v = parseNumber(d, n, &ok);
    if (!ok)
        return std::nullopt;
    return v;
}

// Accepts exactly eight digits, read as year (4), month (2) and day (2); any other byte gives a
// null date. Digits that name no day, such as "00000000", give QDate(0, 0, 0), which is invalid.
QDate Table::Impl::dateOf(const char *p, int f) const
{
    const char *d = p + offsets[size_t(f)];
    if (std::as_const(defs)[f].length != 8 || isBlank(d, 8))
        return {};
    int parts[3] = {0, 0, 0};
    const int widths[3] = {4, 2, 2};
    int pos = 0;
    for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < widths[i]; ++k, ++pos) {
            if (d[pos] < '0' || d[pos] > '9')
                return {};
            parts[i] = parts[i] * 10 + (d[pos] - '0');
        }
    }
    return QDate(parts[0], parts[1], parts[2]); // invalid (null) for a damaged date
}

std::optional<bool> Table::Impl::logicalOf(const char *p, int f) const
{
    // Only the first byte of the field is read; '?', a blank or any other byte is unknown.
    switch (p[offsets[size_t(f)]]) {
    case 'T':
    case 't':
    case 'Y':
    case 'y': return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n': return false;
    default: return std::nullopt;
    }
}

// forFilter keeps values comparable: empty text stays an empty string, an unknown date becomes a
// null QDate, an unknown logical becomes false, and numbers stay doubles. Without it, empty text,
// unknown dates and unknown logicals become an invalid QVariant.
QVariant Table::Impl::typed(const char *p, int f, bool forFilter)
{
    const FieldDef &def = std::as_const(defs)[f];
    switch (def.type) {
    case FieldType::Character:
    case FieldType::Memo: {
        QString t = textOf(p, f);
        if (t.isEmpty() && !forFilter)
            return {};
        return t;
    }
    case FieldType::Numeric: {
        const std::optional<double> v = numberOf(p, f);
        if (!v)
            return {};
        // Fields with no decimals come back as int when they fit, e.g. "   42" gives int 42;
        // larger magnitudes stay double.
        if (def.decimals == 0 && !forFilter && std::fabs(*v) < 2147483647.0)
            return int(std::llround(*v));
        return *v;
    }
    case FieldType::Date: {
        const QDate date = dateOf(p, f);
        if (!date.isValid())
            return forFilter ? QVariant(QDate()) : QVariant();
        return date;
    }
    case FieldType::Logical: {
        const std::optional<bool> b = logicalOf(p, f);
        if (!b)
            return forFilter ? QVariant(false) : QVariant();
        return *b;
    }
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// Writing typed values

QByteArray &Table::Impl::writable(int)
{
    // While a search key is being set, writes go to keyBuf; in any state other than Edit or Append
    // they go to fail.
    if (state == State::SetKey)
        return keyBuf;
    if (state != State::Edit && state != State::Append)
        fail(QStringLiteral("the table is not in edit or append state"));
    return buf;
}

// Text the tables' code page cannot hold is refused, naming the field and the character, rather
// than stored with a "?" in its place: what was typed would be changed without a word.
void Table::Impl::refuseUnencodable(const FieldDef &def, const QString &text)
{
    const QString bad = firstUnencodable(text);
    if (!bad.isEmpty())
        fail(QStringLiteral("field %1 cannot hold the character \"%2\" (U+%3): the tables have no such character")
                 .arg(def.name, bad)
                 .arg(bad.toUcs4().value(0), 4, 16, QLatin1Char('0')));
}

void Table::Impl::writeField(int f, const QVariant &value)
{
    QByteArray &target = writable(f);
    const FieldDef &def = defs[f];
    char *d = target.data() + offsets[size_t(f)];
    const int n = def.length;
    // Records which fields the key being set covers.
    if (state == State::SetKey)
        keyFieldsSet.insert(f);
    // An invalid or null QVariant, or an invalid QDate, clears the field.
    const bool null =
        !value.isValid() || value.isNull() || (value.typeId() == QMetaType::QDate && !value.toDate().isValid());
    switch (def.type) {
    case FieldType::Character: {
        // Encoding is checked only for real edits; a key with an unencodable character is written
        // with '?' in its place.
        if (!null && state != State::SetKey)
            refuseUnencodable(def, value.toString());
        QByteArray b = null ? QByteArray() : encodeText(value.toString());
        // Blank fill, then copy truncated to the width: at width 5, "ab" is stored as "ab" plus
        // three blanks, and "abcdefg" as "abcde".
        std::memset(d, ' ', size_t(n));
        std::memcpy(d, b.constData(), size_t(qMin<qsizetype>(n, b.size())));
        return;
    }
    case FieldType::Memo: {
        if (state == State::SetKey)
            fail(QStringLiteral("memo field %1 cannot be part of a key").arg(def.name));
        QByteArray b;
        if (!null && value.typeId() != QMetaType::QByteArray)
            refuseUnencodable(def, value.toString());
        if (!null)
            b = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : encodeText(value.toString());
        // Memo text waits in pendingMemo rather than in the row; raw QByteArray values skip the
        // encoding check, and a null value is kept as an empty array.
        pendingMemo.insert(f, b);
        return;
    }
    case FieldType::Numeric: {
        // Blanks go first, so a null value, or text that is empty after trimming, leaves the field
        // blank.
        std::memset(d, ' ', size_t(n));
        if (null)
            return;
        bool ok = true;
        double v =
            value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return;
        if (!ok || !std::isfinite(v))
            fail(QStringLiteral("%1 is not a number for field %2").arg(value.toString(), def.name));
        QByteArray text = QByteArray::number(v, 'f', def.decimals);
        // A negative value that rounds to zero loses its sign: -0.001 with 2 decimals formats as
        // "-0.00", which has three zeros in five characters, and is stored as "0.00".
        if (text == "-0" || (text.startsWith("-0.") && text.count('0') == text.size() - 2))
            text.remove(0, 1);
        if (text.size() > n)
            fail(QStringLiteral("the value %1 does not fit field %2 (%3 characters)")
                     .arg(QString::fromLatin1(text), def.name)
                     .arg(n));
        // Right-aligned: width 8 and "12.50" give three blanks, then "12.50".
        std::memcpy(d + (n - text.size()), text.constData(), size_t(text.size()));
        return;
    }
    case FieldType::Date: {
        std::memset(d, ' ', size_t(n));
        if (null)
            return;
        QDate date = value.toDate();
        // Text is accepted only in the stored yyyyMMdd form.
        if (value.typeId() == QMetaType::QString)
            date = QDate::fromString(value.toString(), QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            fail(QStringLiteral("%1 is not a date for field %2").arg(value.toString(), def.name));
        // Years outside 1 to 9999 would not give eight digits.
        if (date.year() < 1 || date.year() > 9999)
            fail(QStringLiteral("the date %1 does not fit field %2").arg(date.toString(Qt::ISODate), def.name));
        const QByteArray text = date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        std::memcpy(d, text.constData(), 8);
        return;
    }
    case FieldType::Logical:
        // A null logical is written as '?', which logicalOf reads back as unknown. Text is judged
        // by its word: "yes" and "false" both give 'F'.
        d[0] = null ? '?' : (value.toBool() ? 'T' : 'F');
        if (value.typeId() == QMetaType::QString && !null) {
            const QString s = value.toString().trimmed().toUpper();
            d[0] = (s == "T" || s == "Y" || s == "TRUE" || s == "1") ? 'T' : 'F';
        }
        return;
    }
}

// ---------------------------------------------------------------------------------------------
// Table: field reads and writes

// ---- field reads ----

QVariant Table::value(int f) const
{
    Impl &m = *d;
    return m.typed(m.active().constData(), m.checked(f), false);
}

QVariant Table::value(const QString &field) const
{
    return value(d->field(field));
}

// Returns the field as stored rather than as typed: dates as yyyyMMdd, logicals as T or F, and
// numbers as their trimmed characters. Unknown dates and logicals come back as an empty string.
QString Table::text(int f) const
{
    Impl &m = *d;
    const char *p = m.active().constData();
    switch (std::as_const(m.defs)[m.checked(f)].type) {
    case FieldType::Character:
    case FieldType::Memo: return m.textOf(p, f);
    case FieldType::Date: {
        const QDate date = m.dateOf(p, f);
        return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString();
    }
    case FieldType::Logical: {
        const std::optional<bool> b = m.logicalOf(p, f);
        return b ? (*b ? QStringLiteral("T") : QStringLiteral("F")) : QString();
    }
    case FieldType::Numeric:
        return QString::fromLatin1(
            QByteArray(p + m.offsets[size_t(f)], std::as_const(m.defs)[f].length).trimmed());
    }
    return {};
}

QString Table::text(const QString &field) const
{
    return text(d->field(field));
}

// Blank numbers and unknown logicals give 0. Other types parse their text, and text that is no
// number also gives 0.
double Table::number(int f) const
{
    Impl &m = *d;
    const char *p = m.active().constData();
    switch (std::as_const(m.defs)[m.checked(f)].type) {
    case FieldType::Numeric: return m.numberOf(p, f).value_or(0.0);
    case FieldType::Logical: return m.logicalOf(p, f).value_or(false) ? 1 : 0;
    default: return text(f).trimmed().toDouble();
    }
}

double Table::number(const QString &field) const
{
    return number(d->field(field));
}

int Table::integer(int f) const
{
    // llround rounds halves away from zero: 2.5 gives 3, -2.5 gives -3.
    return int(std::llround(number(f)));
}

int Table::integer(const QString &field) const
{
    return integer(d->field(field));
}

QDate Table::date(int f) const
{
    Impl &m = *d;
    // Fields of other types go through the QVariant conversion of value.
    if (std::as_const(m.defs)[m.checked(f)].type != FieldType::Date)
        return value(f).toDate();
    return m.dateOf(m.active().constData(), f);
}

QDate Table::date(const QString &field) const
{
    return date(d->field(field));
}

bool Table::boolean(int f) const
{
    Impl &m = *d;
    if (std::as_const(m.defs)[m.checked(f)].type != FieldType::Logical)
        return value(f).toBool();
    return m.logicalOf(m.active().constData(), f).value_or(false);
}

bool Table::boolean(const QString &field) const
{
    return boolean(d->field(field));
}

QString Table::memo(const QString &field) const
{
    return text(d->field(field));
}

QByteArray Table::memoBytes(const QString &field) const
{
    Impl &m = *d;
    const int f = m.field(field);
    if (m.defs[f].type != FieldType::Memo)
        m.fail(QStringLiteral("field %1 is not a memo field").arg(m.defs[f].name));
    // In Edit or Append the pending bytes take priority even when empty, so a cleared memo reads
    // as empty before it is posted.
    if (m.state == State::Edit || m.state == State::Append) {
        auto it = m.pendingMemo.constFind(f);
        if (it != m.pendingMemo.constEnd())
            return *it;
    }
    return m.memoBody(m.active().constData(), f);
}

bool Table::isNull(const QString &field) const
{
    // Null follows typed: empty text, a blank or unreadable number, a damaged date and an unknown
    // logical all count as null.
    return !value(field).isValid();
}

// ---- field writes ----

void Table::setText(const QString &field, const QString &value)
{
    d->writeField(d->field(field), value);
}
void Table::setInteger(const QString &field, int value)
{
    d->writeField(d->field(field), value);
}
void Table::setNumber(const QString &field, double value)
{
    d->writeField(d->field(field), value);
}
void Table::setDate(const QString &field, const QDate &value)
{
    // An invalid date clears the field.
    d->writeField(d->field(field), value.isValid() ? QVariant(value) : QVariant());
}
void Table::setBoolean(const QString &field, bool value)
{
    d->writeField(d->field(field), value);
}
void Table::setMemo(const QString &field, const QString &value)
{
    d->writeField(d->field(field), value);
}
void Table::setMemoBytes(const QString &field, const QByteArray &value)
{
    d->writeField(d->field(field), QVariant(value));
}
void Table::setValue(const QString &field, const QVariant &value)
{
    d->writeField(d->field(field), value);
}
void Table::setNull(const QString &field)
{
    d->writeField(d->field(field), QVariant());
}

// Copies by field name, skipping fields this table lacks and values that are null in the source,
// so those fields keep their current content here. Memos move as raw bytes into memo fields and
// are decoded to text for other targets; an empty memo is not copied.
void Table::copyFieldsFrom(const Table &source)
{
    const QList<FieldDef> src = source.fields();
    for (int i = 0; i < src.size(); ++i) {
        const int target = fieldIndex(src[i].name);
        if (target < 0)
            continue;
        if (src[i].type == FieldType::Memo) {
            const QByteArray bytes = source.memoBytes(src[i].name);
            if (!bytes.isEmpty())
                d->writeField(target,
                              d->defs[target].type == FieldType::Memo
                                  ? QVariant(bytes)
                                  : QVariant(decodeText(bytes.constData(), bytes.size())));
            continue;
        }
        const QVariant v = source.value(i);
        if (v.isValid())
            d->writeField(target, v);
    }
}

} // namespace dbf
