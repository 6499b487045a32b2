/*
 * Reads a practice-system table file held wholly in memory and lets callers walk and search its
 * live rows. parse() checks the header and column descriptors, lists the records not marked
 * deleted and samples them for signs of encryption; every later read points into that one byte
 * copy. Rows are visited in record order or in an index's order, built on first use by sorting
 * per-row keys, and findKey/findNearest binary-search those keys with probes converted from
 * QVariant values. Each field read goes through current(), which checks column and position, and
 * every failure throws PracticeError naming the file.
 */
#include "platform/practice/Table.h"

#include "platform/practice/IndexCatalogue.h"
#include "platform/practice/PracticeError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace practice {

namespace {

// Layout of the table file.
constexpr qint64 HeaderSize = 400;
// One descriptor of this size per column follows the header directly, so the first record's offset
// fixes the column count.
constexpr qint64 DescriptorSize = 200;
constexpr int NameLength = 128;
constexpr int TypeAt = 129;
constexpr int LengthAt = 135;
constexpr int RecordCountAt = 24;
constexpr int FirstRecordAt = 32;
constexpr int RecordLengthAt = 36;
// Each record starts with a header whose first byte is its live or deleted mark; column offsets
// count from the record's start, past this header.
constexpr int RecordHeaderSize = 5;
constexpr quint8 LiveMark = 0x04;
constexpr quint8 DeletedMark = 0x05;
// Compared with sizeof, which counts the terminating NUL, so the byte after the text must be zero
// as well.
constexpr char Signature[] = "Advantage Table";

// An integer column holding this value is empty: asInteger reads it as 0, and valueKey uses it for
// a null search value so that both meet in index order.
constexpr qint32 EmptyInteger = INT_MIN;
constexpr qint64 MsPerDay = 86400000;

// Little-endian values assembled byte by byte, so a field at any offset can be read whatever its
// alignment.
quint16 u16(const char *p)
{
    const auto *b = reinterpret_cast<const quint8 *>(p);
    return quint16(b[0] | (b[1] << 8));
}

quint32 u32(const char *p)
{
    const auto *b = reinterpret_cast<const quint8 *>(p);
    return quint32(b[0]) | (quint32(b[1]) << 8) | (quint32(b[2]) << 16) | (quint32(b[3]) << 24);
}

// The unsigned bits reinterpreted as signed, so stored negatives stay negative.
qint32 i32(const char *p)
{
    return qint32(u32(p));
}

double f64(const char *p)
{
    double v;
    std::memcpy(&v, p, sizeof v);
    return v; // the file is little-endian, as is every machine we build for
}

// Windows-1252 differs from Latin-1 only in 0x80-0x9F.
const char16_t Cp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Takes the Latin-1 path when no byte falls in 0x80-0x9F; otherwise maps those bytes through the
// table above and keeps every other byte as its Latin-1 character.
QString decode8Bit(const char *p, qsizetype n)
{
    bool plain = true;
    for (qsizetype i = 0; i < n && plain; ++i)
        plain = (quint8(p[i]) & 0xE0) != 0x80;
    if (plain)
        return QString::fromLatin1(p, n);
    QString s(n, Qt::Uninitialized);
    QChar *out = s.data();
    for (qsizetype i = 0; i < n; ++i) {
        const quint8 c = quint8(p[i]);
        out[i] = (c & 0xE0) == 0x80 ? QChar(Cp1252High[c - 0x80]) : QChar(c);
    }
    return s;
}

// Length of a blank- or NUL-padded value without its padding.
qsizetype trimmedLength(const char *p, qsizetype n)
{
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    return n;
}

// Reads n/2 little-endian units and drops trailing units that are 0 or blank; with n odd the last
// byte is ignored, though parse refuses odd lengths for these columns.
QString decodeUtf16(const char *p, qsizetype n)
{
    qsizetype units = n / 2;
    while (units > 0) {
        const quint16 u = u16(p + 2 * (units - 1));
        if (u != 0 && u != ' ')
            break;
        --units;
    }
    QString s(units, Qt::Uninitialized);
    for (qsizetype i = 0; i < units; ++i)
        s[i] = QChar(u16(p + 2 * i));
    return s;
}

// fixedLength is checked by parse against each descriptor's length.
struct TypeInfo
{
    FieldType type;
    int fixedLength; // 0: any length
    const char *name;
};

// Any code not listed becomes Unsupported, which parse accepts and lists but every typed read
// refuses.
TypeInfo typeInfo(int code)
{
    switch (code) {
    case 1: return {FieldType::Logical, 1, "logical"};
    case 3: return {FieldType::Date, 4, "date"};
    case 4: return {FieldType::Character, 0, "character"};
    case 20: return {FieldType::CiCharacter, 0, "case-insensitive character"};
    case 26: return {FieldType::UnicodeCharacter, 0, "Unicode character"};
    case 10: return {FieldType::Double, 8, "double"};
    case 11: return {FieldType::Integer, 4, "integer"};
    case 12: return {FieldType::ShortInteger, 2, "short integer"};
    case 13: return {FieldType::Time, 4, "time"};
    case 14: return {FieldType::Timestamp, 8, "timestamp"};
    case 15: return {FieldType::AutoIncrement, 4, "auto-increment"};
    default: return {FieldType::Unsupported, 0, "unsupported"};
    }
}

bool isText(FieldType t)
{
    return t == FieldType::Character || t == FieldType::CiCharacter || t == FieldType::UnicodeCharacter;
}

// Computed once: every date read is checked against them.
qint64 firstJulianDay()
{
    static const qint64 day = QDate(1, 1, 1).toJulianDay();
    return day;
}

qint64 lastJulianDay()
{
    static const qint64 day = QDate(9999, 12, 31).toJulianDay();
    return day;
}

// One part of an index key. Numbers, dates, times and logicals compare as integers.
struct KeyPart
{
    qint64 i = 0;
    double d = 0;
    QString s;
};

// Logical, date, time, timestamp and the integer types all compare as integers; Double and the
// text types have their own kinds.
enum class KeyKind { Integer, Double, Text };

KeyKind keyKind(FieldType t)
{
    if (t == FieldType::Double)
        return KeyKind::Double;
    return isText(t) ? KeyKind::Text : KeyKind::Integer;
}

// Text compares case-sensitively by UTF-16 code unit; case-insensitive columns are upper-cased
// before they get here, in rowKey and valueKey alike.
int compareParts(KeyKind kind, const KeyPart &a, const KeyPart &b)
{
    switch (kind) {
    case KeyKind::Integer: return a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    case KeyKind::Double: {
        // NaN sorts first, so that the order is total.
        const bool an = std::isnan(a.d), bn = std::isnan(b.d);
        if (an || bn)
            return an == bn ? 0 : (an ? -1 : 1);
        return a.d < b.d ? -1 : (a.d > b.d ? 1 : 0);
    }
    case KeyKind::Text: return a.s.compare(b.s);
    }
    return 0;
}

// rows and keys stay parallel: part k of the i-th row in index order is keys[i * width + k], and
// kinds[k] says how that part compares.
struct Index
{
    QStringList keyFields;
    std::vector<int> keyColumns;
    std::vector<KeyKind> kinds;
    // Stays false until build() succeeds; defineIndex replaces the whole entry, so a redefined
    // index is built afresh.
    bool built = false;
    std::vector<quint32> rows; // record numbers (0-based) in index order
    std::vector<KeyPart> keys; // rows.size() * keyColumns.size(), in index order
};

} // namespace

// Everything a Table knows, kept behind a pointer so a Table moves cheaply. order, orderIndex and
// pos together form the cursor; columnByName, spellings and recent serve name lookups.
struct Table::Data
{
    QString fileName;
    // The whole file; records and every field pointer point into it, so it must not change after
    // parse().
    QByteArray bytes;
    const char *records = nullptr; // first record
    qint64 recordLength = 0;
    std::vector<Column> columns;
    QHash<QString, int> columnByName;      // lower-case name
    mutable QHash<QString, int> spellings; // names as callers wrote them, to spare the lower-casing
    // Names recently looked up, placed by the address of their characters: a caller reading
    // field after field of row after row passes the same strings each time, so a lookup is
    // mostly one comparison of a few characters.
    struct Recent
    {
        const QChar *address = nullptr;
        QString name; // a copy of its own, compared in full
        int column = -1;
    };
    mutable std::array<Recent, 64> recent;
    // recordCount() and every index are built from this list, so deleted records never appear in
    // any order.
    std::vector<quint32> live;        // record numbers (0-based) not deleted, in record order
    // std::map keeps its nodes in place, so order and orderIndex may point into an entry until
    // that entry is erased.
    std::map<QString, Index> indexes; // by upper-case name
    QString currentIndex;
    // Either &live or the current index's rows; pos is a position in it, and pos == size() means
    // end of table.
    const std::vector<quint32> *order = nullptr;
    const Index *orderIndex = nullptr;
    size_t pos = 0;

    [[noreturn]] void fail(const QString &cause) const { throw PracticeError(fileName, cause); }

    void parse();
    bool looksPlain() const;
    const char *current(int column) const;
    quint32 currentRecord() const { return (*order)[pos]; }
    [[noreturn]] void damaged(quint32 record, int column, const QString &what) const;
    void checkColumn(int column) const;
    [[noreturn]] void wrongType(int column, const char *wanted) const;
    // A number kept in a text column: blank text counts as 0; text that read (the number's own
    // parser) refuses is a failure naming the column and the text.
    template <typename Read>
    auto numberInText(int column, const QString &stored, const char *wanted, Read read) const
    {
        const QString text = stored.trimmed();
        bool ok = true;
        // decltype takes read's return type, so blank text gives a 0 of that type (qint64 or
        // double) and ok stays true.
        const auto v = text.isEmpty() ? decltype(read(text, &ok))(0) : read(text, &ok);
        if (!ok)
            fail(QStringLiteral("field %1 holds \"%2\", which is not %3")
                     .arg(columns[size_t(column)].name, text, QLatin1String(wanted)));
        return v;
    }
    qint64 julianDay(quint32 record, int column, const char *p) const;
    qint64 milliseconds(quint32 record, int column, const char *p) const;
    KeyPart rowKey(quint32 record, int column) const;
    KeyPart valueKey(const QVariant &value, int column) const;
    Index &indexNamed(const QString &name);
    void build(Index &index);
    const Index &searchIndex(const QVariantList &values) const;
    std::vector<KeyPart> probe(const Index &index, const QVariantList &values) const;
    size_t lowerBound(const Index &index, const std::vector<KeyPart> &probe) const;
};

void Table::Data::parse()
{
    const qint64 size = bytes.size();
    const char *base = bytes.constData();
    // Checked before any fixed-offset header read, so those reads stay inside the bytes.
    if (size < HeaderSize)
        fail(QStringLiteral("the file is too short to be a table (%1 bytes)").arg(size));
    if (std::memcmp(base, Signature, sizeof Signature) != 0)
        fail(QStringLiteral("the file is not a practice-system table"));

    const qint64 count = u32(base + RecordCountAt);
    const qint64 first = u32(base + FirstRecordAt);
    recordLength = u32(base + RecordLengthAt);
    // first must leave room for at least one descriptor and sit on a whole number of them: 1000 =
    // 400 + 3 × 200 gives three columns, while 950 is refused.
    if (first < HeaderSize + DescriptorSize || (first - HeaderSize) % DescriptorSize != 0)
        fail(QStringLiteral("the header gives the first record at offset %1, which does not "
                            "follow whole column descriptors")
                 .arg(first));
    if (first > size)
        fail(QStringLiteral("the header gives the first record at offset %1, past the end of "
                            "the file (%2 bytes)")
                 .arg(first)
                 .arg(size));
    // The length must exceed the 5-byte record header, so every record has at least one data byte
    // and the division below never divides by zero.
    if (recordLength <= RecordHeaderSize)
        fail(QStringLiteral("the header gives a record length of %1").arg(recordLength));
    // Division avoids overflow in count × recordLength: with 2000 bytes, the first record at 600
    // and records of 100 bytes, 14 fit, so a count of 15 is refused.
    if (count > (size - first) / recordLength)
        fail(QStringLiteral("the header counts %1 of %2 bytes, but the file ends after %3 bytes: it is "
                            "truncated or damaged")
                 .arg(count == 1 ? QStringLiteral("1 record") : QStringLiteral("%1 records").arg(count))
                 .arg(recordLength)
                 .arg(size));

    const qint64 columnCount = (first - HeaderSize) / DescriptorSize;
    // Offsets pile up in descriptor order, starting after the record header.
    qint64 offset = RecordHeaderSize;
    columns.reserve(size_t(columnCount));
    for (qint64 c = 0; c < columnCount; ++c) {
        const char *desc = base + HeaderSize + c * DescriptorSize;
        // The name ends at the first NUL within its 128 bytes, or takes all 128 when there is
        // none.
        const char *nameEnd = static_cast<const char *>(std::memchr(desc, 0, NameLength));
        const qsizetype nameLength = nameEnd ? nameEnd - desc : NameLength;
        Column col;
        col.name = decode8Bit(desc, nameLength);
        col.typeCode = u16(desc + TypeAt);
        col.length = u16(desc + LengthAt);
        col.offset = int(offset);
        const TypeInfo info = typeInfo(col.typeCode);
        col.type = info.type;
        const QString which = QStringLiteral("column %1").arg(c + 1);
        if (col.name.trimmed().isEmpty())
            fail(which + QStringLiteral(" has no name"));
        if (col.length == 0)
            fail(which + QStringLiteral(" (%1) has length 0").arg(col.name));
        if (info.fixedLength != 0 && col.length != info.fixedLength)
            fail(which
                 + QStringLiteral(" (%1) is %2 but %3 bytes long")
                       .arg(col.name, QLatin1String(info.name))
                       .arg(col.length));
        if (col.type == FieldType::UnicodeCharacter && col.length % 2 != 0)
            fail(which + QStringLiteral(" (%1) is Unicode text of an odd length").arg(col.name));
        offset += col.length;
        // With offset never past recordLength and count fitting the file, every field of every
        // counted record lies inside bytes, which the reads rely on.
        if (offset > recordLength)
            fail(QStringLiteral("the columns need more than the record length of %1 bytes").arg(recordLength));
        columnByName.insert(col.name.toLower(), int(c)); // later duplicates lose below
        columns.push_back(col);
    }
    // With duplicate names the first column wins, as a lookup from the front would find.
    for (int c = int(columns.size()) - 1; c >= 0; --c)
        columnByName.insert(columns[size_t(c)].name.toLower(), c);

    records = base + first;
    live.reserve(size_t(count));
    // Each counted record must carry one of the two marks; any other byte refuses the whole table,
    // not just that record.
    for (qint64 r = 0; r < count; ++r) {
        const quint8 mark = quint8(records[r * recordLength]);
        if (mark == LiveMark)
            live.push_back(quint32(r));
        else if (mark != DeletedMark)
            fail(QStringLiteral("record %1 has an unknown record mark (0x%2): the table is "
                                "encrypted or damaged")
                     .arg(r + 1)
                     .arg(mark, 2, 16, QLatin1Char('0')));
    }
    order = &live;
    // Runs after live is filled, because it samples live records.
    if (!looksPlain())
        fail(QStringLiteral("the records do not hold plain values: the table is encrypted or damaged"));
}

// An encrypted table may keep its record marks; its dates and logical values then hold
// noise, which a few records show at once (a random 32-bit day number is almost never a
// date). One damaged value is not enough: most sampled records must fail.
bool Table::Data::looksPlain() const
{
    // Samples the first 16 live records, counting only those with a logical, date or timestamp
    // column. More than half implausible refuses the table: of 16 checked, 8 bad still pass and 9
    // fail. A table with no such columns or no live rows passes.
    constexpr size_t Sample = 16;
    const size_t n = std::min(live.size(), Sample);
    size_t checked = 0, implausible = 0;
    for (size_t r = 0; r < n; ++r) {
        const char *rec = records + qint64(live[r]) * recordLength;
        bool any = false, bad = false;
        for (const Column &col : columns) {
            const char *p = rec + col.offset;
            switch (col.type) {
            case FieldType::Logical:
                any = true;
                // strchr also finds the terminating NUL: an empty logical is plain too.
                bad = bad || std::strchr("TtYy1FfNn0 ?", *p) == nullptr;
                break;
            case FieldType::Date:
            case FieldType::Timestamp: {
                any = true;
                const qint64 day = i32(p);
                // 0 is an empty date; anything else must lie from 1 January of year 1 through 31
                // December 9999, as julianDay also demands when a date is read.
                bad = bad || (day != 0 && (day < firstJulianDay() || day > lastJulianDay()));
                if (col.type == FieldType::Timestamp) {
                    const qint64 ms = i32(p + 4);
                    bad = bad || ms < 0 || ms >= MsPerDay;
                }
                break;
            }
            default: break;
            }
        }
        checked += any ? 1 : 0;
        implausible += bad ? 1 : 0;
    }
    return checked == 0 || implausible * 2 <= checked;
}

const char *Table::Data::current(int column) const
{
    checkColumn(column);
    // Checked after the column, so a bad column is reported even at end of table.
    if (pos >= order->size())
        fail(QStringLiteral("there is no current row (end of table)"));
    // Inside bytes for any live record, as parse checked the record count and column offsets.
    return records + qint64((*order)[pos]) * recordLength + columns[size_t(column)].offset;
}

void Table::Data::checkColumn(int column) const
{
    // The message counts columns from 1.
    if (column < 0 || size_t(column) >= columns.size())
        fail(QStringLiteral("the table has no column %1").arg(column + 1));
}

void Table::Data::damaged(quint32 record, int column, const QString &what) const
{
    // Records are counted from 1 in the message, as recordNumber() counts them.
    fail(QStringLiteral("record %1, field %2 %3: the table is encrypted or damaged")
             .arg(qint64(record) + 1)
             .arg(columns[size_t(column)].name, what));
}

void Table::Data::wrongType(int column, const char *wanted) const
{
    const Column &col = columns[size_t(column)];
    // Unsupported types get their own message with the stored code, since they have no type name
    // to report.
    if (col.type == FieldType::Unsupported)
        fail(QStringLiteral("field %1 has a type this reader does not support (code %2)")
                 .arg(col.name)
                 .arg(col.typeCode));
    fail(QStringLiteral("field %1 is %2 and cannot be read as %3")
             .arg(col.name, QLatin1String(typeInfo(col.typeCode).name), QLatin1String(wanted)));
}

qint64 Table::Data::julianDay(quint32 record, int column, const char *p) const
{
    const qint64 day = i32(p);
    // Returns 0 for an empty date, which callers turn into a null value.
    if (day != 0 && (day < firstJulianDay() || day > lastJulianDay()))
        damaged(record, column, QStringLiteral("holds no valid date (day %1)").arg(day));
    return day;
}

qint64 Table::Data::milliseconds(quint32 record, int column, const char *p) const
{
    const qint64 ms = i32(p);
    // Time has no empty value: 0 is midnight and is valid.
    if (ms < 0 || ms >= MsPerDay)
        damaged(record, column, QStringLiteral("holds no valid time of day (%1 ms)").arg(ms));
    return ms;
}

// The key of a row for one index column; dates and timestamps are checked as when read.
KeyPart Table::Data::rowKey(quint32 record, int column) const
{
    const Column &col = columns[size_t(column)];
    const char *p = records + qint64(record) * recordLength + col.offset;
    KeyPart k;
    switch (col.type) {
    case FieldType::Logical: {
        const char c = *p;
        // Only the true characters give 1; false, blank and unknown marks all give 0, so empty and
        // false logicals sort together.
        k.i = (c == 'T' || c == 't' || c == 'Y' || c == 'y' || c == '1') ? 1 : 0;
        break;
    }
    case FieldType::Date:
    case FieldType::Time:
    // Raw values, so an empty integer keeps INT_MIN and sorts before every stored number.
    case FieldType::Integer: k.i = i32(p); break;
    // Day and milliseconds folded into one number, so rows sort by day and then time of day;
    // valueKey builds its probes the same way.
    case FieldType::Timestamp: k.i = qint64(i32(p)) * MsPerDay + i32(p + 4); break;
    // The cast through qint16 restores the sign of stored negatives.
    case FieldType::ShortInteger: k.i = qint16(u16(p)); break;
    case FieldType::AutoIncrement: k.i = u32(p); break;
    case FieldType::Double: k.d = f64(p); break;
    case FieldType::Character: k.s = decode8Bit(p, trimmedLength(p, col.length)); break;
    // Upper-cased so that these columns sort and match without regard to case.
    case FieldType::CiCharacter: k.s = decode8Bit(p, trimmedLength(p, col.length)).toUpper(); break;
    case FieldType::UnicodeCharacter: k.s = decodeUtf16(p, col.length); break;
    case FieldType::Unsupported: break;
    }
    return k;
}

// A search value as a key part of the column's kind; text is converted the way the
// column's type reads it, so that a chart number typed as text finds an integer key.
KeyPart Table::Data::valueKey(const QVariant &value, int column) const
{
    const Column &col = columns[size_t(column)];
    KeyPart k;
    // A null and an invalid QVariant are treated alike: each searches for the column's empty
    // value.
    const bool null = value.isNull() || !value.isValid();
    auto badValue = [&]() {
        fail(QStringLiteral("the search value \"%1\" does not fit field %2").arg(value.toString(), col.name));
    };
    // Text is trimmed before conversion, so " 42 " finds key 42 while "4a" is refused with the
    // value and field named; a null value gives emptyValue.
    auto asInt = [&](qint64 emptyValue) -> qint64 {
        if (null)
            return emptyValue;
        bool ok = false;
        const qint64 v = value.typeId() == QMetaType::QString ? value.toString().trimmed().toLongLong(&ok)
                                                              : value.toLongLong(&ok);
        if (!ok)
            badValue();
        return v;
    };
    switch (col.type) {
    // Converted by QVariant::toBool, then folded to 1 or 0 as rowKey folds stored marks.
    case FieldType::Logical: k.i = null ? 0 : (value.toBool() ? 1 : 0); break;
    case FieldType::Date:
    case FieldType::Timestamp: {
        qint64 day = 0, ms = 0;
        if (!null) {
            // A QDateTime gives both day and time; a QDate gives midnight, an invalid one the
            // empty day 0; any other value is taken as a day number.
            if (value.typeId() == QMetaType::QDateTime) {
                day = value.toDateTime().date().toJulianDay();
                ms = value.toDateTime().time().msecsSinceStartOfDay();
            } else if (value.typeId() == QMetaType::QDate) {
                day = value.toDate().isValid() ? value.toDate().toJulianDay() : 0;
            } else {
                day = asInt(0);
            }
        }
        // A date key drops the milliseconds, as a stored date has none.
        k.i = col.type == FieldType::Date ? day : day * MsPerDay + ms;
        break;
    }
    case FieldType::Time:
        // A non-QTime value is taken as milliseconds, a null one as 0, which is midnight.
        k.i = value.typeId() == QMetaType::QTime ? value.toTime().msecsSinceStartOfDay() : asInt(0);
        break;
    // A null value gives INT_MIN, the stored empty mark, so it finds rows whose integer is empty.
    case FieldType::Integer: k.i = asInt(EmptyInteger); break;
    case FieldType::ShortInteger:
    case FieldType::AutoIncrement: k.i = asInt(0); break;
    case FieldType::Double: {
        bool ok = true;
        k.d = null ? 0.0
                   : (value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                           : value.toDouble(&ok));
        if (!ok)
            badValue();
        break;
    }
    case FieldType::Character:
    case FieldType::CiCharacter:
    case FieldType::UnicodeCharacter: {
        QString s = null ? QString() : value.toString();
        // Trailing blanks and NULs are chopped as trimmedLength and decodeUtf16 drop them from
        // stored values, so "AB  " finds a row holding "AB".
        while (!s.isEmpty() && (s.back() == QLatin1Char(' ') || s.back() == QChar(0)))
            s.chop(1);
        k.s = col.type == FieldType::CiCharacter ? s.toUpper() : s;
        break;
    }
    case FieldType::Unsupported: break;
    }
    return k;
}

Index &Table::Data::indexNamed(const QString &name)
{
    // Names are kept upper-case, so "primary" and "PRIMARY" share one entry.
    const QString key = name.toUpper();
    // An index from defineIndex is found here first and so takes the place of the catalogue's.
    auto it = indexes.find(key);
    if (it == indexes.end()) {
        const QStringList fields = IndexCatalogue::keyFields(fileName, name);
        if (fields.isEmpty())
            fail(QStringLiteral("the table has no index %1").arg(name));
        it = indexes.emplace(key, Index{fields, {}, {}, false, {}, {}}).first;
    }
    return it->second;
}

// Runs once per index: resolves key fields through columnByName, so a duplicated name means its
// first column, computes every live row's key, then sorts row positions by those keys.
void Table::Data::build(Index &index)
{
    if (index.built)
        return;
    // Cleared because an earlier build may have thrown halfway and left them partly filled.
    index.keyColumns.clear();
    index.kinds.clear();
    for (const QString &field : index.keyFields) {
        const int c = columnByName.value(field.toLower(), -1);
        if (c < 0)
            fail(QStringLiteral("the index key field %1 is not in the table").arg(field));
        if (columns[size_t(c)].type == FieldType::Unsupported)
            fail(QStringLiteral("the index key field %1 has a type this reader does not support").arg(field));
        index.keyColumns.push_back(c);
        index.kinds.push_back(keyKind(columns[size_t(c)].type));
    }
    const size_t width = index.keyColumns.size();
    const size_t n = live.size();
    std::vector<KeyPart> keys(n * width);
    for (size_t r = 0; r < n; ++r) {
        for (size_t k = 0; k < width; ++k) {
            const int c = index.keyColumns[k];
            const FieldType t = columns[size_t(c)].type;
            if (t == FieldType::Date || t == FieldType::Timestamp || t == FieldType::Time) {
                // A damaged date must not slip into the order unnoticed.
                const char *p = records + qint64(live[r]) * recordLength + columns[size_t(c)].offset;
                if (t == FieldType::Time)
                    milliseconds(live[r], c, p);
                else
                    julianDay(live[r], c, p);
                if (t == FieldType::Timestamp)
                    milliseconds(live[r], c, p + 4);
            }
            keys[r * width + k] = rowKey(live[r], c);
        }
    }
    std::vector<quint32> positions(n);
    for (size_t r = 0; r < n; ++r)
        positions[r] = quint32(r);
    // stable_sort keeps rows with equal keys in record order, so next() walks duplicates as they
    // are stored.
    std::stable_sort(positions.begin(), positions.end(), [&](quint32 a, quint32 b) {
        for (size_t k = 0; k < width; ++k) {
            const int cmp = compareParts(index.kinds[k], keys[a * width + k], keys[b * width + k]);
            if (cmp != 0)
                return cmp < 0;
        }
        return false;
    });
    index.rows.resize(n);
    index.keys.resize(n * width);
    // Rows and keys are laid out in sorted order together, so a position found by searching keys
    // is also a position in rows for pos.
    for (size_t i = 0; i < n; ++i) {
        index.rows[i] = live[positions[i]];
        for (size_t k = 0; k < width; ++k)
            index.keys[i * width + k] = std::move(keys[positions[i] * width + k]);
    }
    // Set only on success; after a throw the index stays unbuilt and the next setIndex tries
    // again.
    index.built = true;
}

const Index &Table::Data::searchIndex(const QVariantList &values) const
{
    if (!orderIndex)
        fail(QStringLiteral("a key search needs an index"));
    // Leading fields only, from one up to the index's field count: IDXCLAIM takes 1 to 3 values.
    if (values.isEmpty() || size_t(values.size()) > orderIndex->keyColumns.size())
        fail(QStringLiteral("index %1 takes 1 to %2 key values, not %3")
                 .arg(currentIndex)
                 .arg(orderIndex->keyColumns.size())
                 .arg(values.size()));
    return *orderIndex;
}

std::vector<KeyPart> Table::Data::probe(const Index &index, const QVariantList &values) const
{
    std::vector<KeyPart> parts;
    // Value k is converted for the index's k-th key column.
    for (qsizetype k = 0; k < values.size(); ++k)
        parts.push_back(valueKey(values[k], index.keyColumns[size_t(k)]));
    return parts;
}

// First position whose leading key parts are not less than the probe.
size_t Table::Data::lowerBound(const Index &index, const std::vector<KeyPart> &probe) const
{
    const size_t width = index.keyColumns.size();
    size_t lo = 0, hi = index.rows.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        int cmp = 0;
        // Only the probe's parts are compared, so a shorter probe matches a prefix: in IDXCLAIM,
        // the single value 17 gives the first row of claim 17 in index order.
        for (size_t k = 0; k < probe.size() && cmp == 0; ++k)
            cmp = compareParts(index.kinds[k], index.keys[mid * width + k], probe[k]);
        if (cmp < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// --- Table ---

Table::Table(std::unique_ptr<Data> data)
    : d(std::move(data))
{
}

// A moved-from Table holds no Data; after a move it may only be destroyed or assigned to.
Table::Table(Table &&other) noexcept = default;
Table &Table::operator=(Table &&other) noexcept = default;
Table::~Table() = default;

QString Table::locate(const QString &folder, const QString &name)
{
    // A name holding a slash is refused, so only a plain name in folder is looked up.
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return {};
    // A name with no suffix gets ".ADT": "mwcla" then matches a file spelled MWCLA.ADT in any
    // case.
    const QString wanted = QFileInfo(name).suffix().isEmpty() ? name + QStringLiteral(".ADT") : name;
    const QDir dir(folder);
    const QStringList entries = dir.entryList(QDir::Files | QDir::Hidden);
    for (const QString &entry : entries) {
        if (entry.compare(wanted, Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}

Table Table::open(const QString &folder, const QString &name)
{
    const QString path = locate(folder, name);
    if (path.isEmpty())
        throw PracticeError(QDir(folder).filePath(name), QStringLiteral("the table was not found"));
    return openFile(path);
}

Table Table::openFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw PracticeError(path, QStringLiteral("the table cannot be opened (%1)").arg(file.errorString()));
    // Read at once: the practice system may change the file meanwhile, and a copy in
    // memory can never be read past its end.
    QByteArray bytes = file.readAll();
    // readAll returns whatever it read; only the error state tells a short read from a whole one.
    if (file.error() != QFileDevice::NoError)
        throw PracticeError(path, QStringLiteral("the table cannot be read (%1)").arg(file.errorString()));
    return fromBytes(bytes, path);
}

Table Table::fromBytes(const QByteArray &bytes, const QString &fileName)
{
    auto data = std::make_unique<Data>();
    data->fileName = fileName;
    data->bytes = bytes;
    // parse() throws before any Table exists, so a Table that is returned has passed every check
    // in parse().
    data->parse();
    return Table(std::move(data));
}

QString Table::fileName() const
{
    return d->fileName;
}
int Table::columnCount() const
{
    return int(d->columns.size());
}

const Column &Table::column(int column) const
{
    d->checkColumn(column);
    return d->columns[size_t(column)];
}

int Table::columnIndex(const QString &name) const
{
    // The low address bits, alike in aligned buffers, are dropped before the slot is chosen modulo
    // 64.
    Data::Recent &slot = d->recent[(quintptr(name.constData()) >> 4) % d->recent.size()];
    // A hit needs the same address and the same characters, so a buffer reused for another name
    // cannot return a wrong column.
    if (slot.address == name.constData() && slot.name.size() == name.size()
        && std::memcmp(slot.name.constData(), name.constData(), size_t(name.size()) * sizeof(QChar)) == 0)
        return slot.column;
    int c;
    const auto known = d->spellings.constFind(name);
    if (known != d->spellings.constEnd()) {
        c = known.value();
    } else {
        c = d->columnByName.value(name.toLower(), -1);
        // Unknown names are cached nowhere and give -1.
        if (c < 0)
            return c;
        d->spellings.insert(name, c);
    }
    // Built from the raw characters, so the slot's copy has its own buffer and holds the name
    // after the caller's string is gone.
    slot = {name.constData(), QString(name.constData(), name.size()), c};
    return c;
}

int Table::requireColumn(const QString &name) const
{
    const int c = columnIndex(name);
    if (c < 0)
        d->fail(QStringLiteral("the table has no field %1").arg(name));
    return c;
}

int Table::recordCount() const
{
    // Live rows only, so deleted records make this smaller than the header's count.
    return int(d->live.size());
}

// Replaces any index of that name, case ignored, including a catalogue one, with an unbuilt entry.
// Key fields are checked only when setIndex builds it.
void Table::defineIndex(const QString &name, const QStringList &keyFields)
{
    if (name.isEmpty() || keyFields.isEmpty())
        d->fail(QStringLiteral("an index needs a name and key fields"));
    const QString key = name.toUpper();
    // If it is the current index, the order first goes back to record order so that order never
    // points into the erased entry.
    if (d->currentIndex.compare(name, Qt::CaseInsensitive) == 0)
        setIndex(QString());
    d->indexes.erase(key);
    d->indexes.emplace(key, Index{keyFields, {}, {}, false, {}, {}});
}

// A failure in indexNamed or build throws before the cursor changes, so the previous order and
// position remain; success always moves to the first row.
void Table::setIndex(const QString &name)
{
    if (name.isEmpty()) {
        d->order = &d->live;
        d->orderIndex = nullptr;
        d->currentIndex.clear();
    } else {
        Index &index = d->indexNamed(name);
        d->build(index);
        d->order = &index.rows;
        d->orderIndex = &index;
        d->currentIndex = name;
    }
    d->pos = 0;
}

QString Table::index() const
{
    return d->currentIndex;
}

void Table::first()
{
    d->pos = 0;
}
void Table::last()
{
    // On an empty order pos stays 0, which already counts as end of table.
    d->pos = d->order->empty() ? 0 : d->order->size() - 1;
}

void Table::next()
{
    // Stops at the end; further calls leave the cursor there.
    if (d->pos < d->order->size())
        ++d->pos;
}

bool Table::eof() const
{
    return d->pos >= d->order->size();
}

int Table::recordNumber() const
{
    // The row's place among all records in the file, deleted ones included and counted from 1, not
    // its place in the current order; 0 at end.
    return eof() ? 0 : int((*d->order)[d->pos]) + 1;
}

// Matches the given leading key parts exactly; on false the cursor stays where it was, on true it
// is on the first matching row in index order.
bool Table::findKey(const QVariantList &values)
{
    const Index &index = d->searchIndex(values);
    const std::vector<KeyPart> probe = d->probe(index, values);
    const size_t at = d->lowerBound(index, probe);
    if (at >= index.rows.size())
        return false;
    const size_t width = index.keyColumns.size();
    for (size_t k = 0; k < probe.size(); ++k) {
        if (compareParts(index.kinds[k], index.keys[at * width + k], probe[k]) != 0)
            return false;
    }
    d->pos = at;
    return true;
}

// Moves to the first row at or after the probe, even to the end; false only when every row's key
// is less.
bool Table::findNearest(const QVariantList &values)
{
    const Index &index = d->searchIndex(values);
    const std::vector<KeyPart> probe = d->probe(index, values);
    d->pos = d->lowerBound(index, probe);
    return !eof();
}

bool Table::isEmpty(int column) const
{
    const char *p = d->current(column);
    const Column &col = d->columns[size_t(column)];
    switch (col.type) {
    case FieldType::Logical: return *p == ' ' || *p == '\0' || *p == '?';
    case FieldType::Date:
    case FieldType::Timestamp: return i32(p) == 0;
    case FieldType::Integer: return i32(p) == EmptyInteger;
    case FieldType::Character:
    case FieldType::CiCharacter:
    case FieldType::UnicodeCharacter: return trimmedLength(p, col.length) == 0;
    case FieldType::Double:
    case FieldType::ShortInteger:
    case FieldType::Time:
    // These types have no empty value, so they are never empty; unsupported types throw below.
    case FieldType::AutoIncrement: return false;
    case FieldType::Unsupported: break;
    }
    d->wrongType(column, "a value");
}

qint64 Table::asInteger(int column) const
{
    const char *p = d->current(column);
    const Column &col = d->columns[size_t(column)];
    switch (col.type) {
    case FieldType::Integer: {
        const qint32 v = i32(p);
        // An empty integer reads as 0; isEmpty() tells it from a stored 0.
        return v == EmptyInteger ? 0 : v;
    }
    case FieldType::ShortInteger: return qint16(u16(p));
    case FieldType::AutoIncrement: return u32(p);
    case FieldType::Double: {
        const double v = f64(p);
        // Non-finite or outside the range of qint64 counts as damage; otherwise rounded half away
        // from zero, so 2.5 gives 3 and -2.5 gives -3.
        if (!std::isfinite(v) || std::fabs(v) >= 9.2e18)
            d->damaged(d->currentRecord(), column, QStringLiteral("holds no number that fits an integer"));
        return qint64(std::llround(v));
    }
    case FieldType::Character:
    case FieldType::CiCharacter:
    case FieldType::UnicodeCharacter:
        // Blank text gives 0; "12 " gives 12, while "12.5" is refused because toLongLong takes
        // whole numbers only.
        return d->numberInText(column, asText(column), "a whole number",
                               [](const QString &text, bool *ok) { return text.toLongLong(ok); });
    // Logical, date, time, timestamp and unsupported columns all throw here.
    default: d->wrongType(column, "an integer");
    }
}

double Table::asFloat(int column) const
{
    const char *p = d->current(column);
    const Column &col = d->columns[size_t(column)];
    switch (col.type) {
    case FieldType::Double: return f64(p);
    case FieldType::Integer:
    case FieldType::ShortInteger:
    // Goes through asInteger, so an empty integer gives 0.0.
    case FieldType::AutoIncrement: return double(asInteger(column));
    case FieldType::Character:
    case FieldType::CiCharacter:
    case FieldType::UnicodeCharacter:
        return d->numberInText(column, asText(column), "a number",
                               [](const QString &text, bool *ok) { return text.toDouble(ok); });
    default: d->wrongType(column, "a number");
    }
}

qint64 Table::asMoney(int column) const
{
    const double v = asFloat(column);
    // Ten-thousandths in 64 bits reach about 9.2e14.
    if (!std::isfinite(v) || std::fabs(v) >= 9.0e14)
        d->damaged(d->currentRecord(), column, QStringLiteral("holds no amount of money"));
    // Rounded to ten-thousandths: 12.34 gives 123400.
    return qint64(std::llround(v * 10000.0));
}

QString Table::asText(int column) const
{
    const char *p = d->current(column);
    const Column &col = d->columns[size_t(column)];
    // Text columns give their stored text, with blank text as empty; other types give empty when
    // isEmpty() says so, otherwise a formatted value.
    switch (col.type) {
    case FieldType::Character:
    case FieldType::CiCharacter: return decode8Bit(p, trimmedLength(p, col.length));
    case FieldType::UnicodeCharacter: return decodeUtf16(p, col.length);
    // wrongType throws, so this case never reaches default.
    case FieldType::Unsupported: d->wrongType(column, "text");
    default: break;
    }
    if (isEmpty(column))
        return {};
    switch (col.type) {
    case FieldType::Logical: return asBool(column) ? QStringLiteral("T") : QStringLiteral("F");
    case FieldType::Date: return asDate(column).toString(Qt::ISODate);
    case FieldType::Time: return asTime(column).toString(QStringLiteral("HH:mm:ss.zzz"));
    case FieldType::Timestamp: return asDateTime(column).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // 15 significant digits, enough to show a stored amount such as 0.1 as "0.1".
    case FieldType::Double: return QString::number(asFloat(column), 'g', 15);
    default: return QString::number(asInteger(column));
    }
}

QDate Table::asDate(int column) const
{
    const char *p = d->current(column);
    const FieldType t = d->columns[size_t(column)].type;
    // A timestamp gives its day; an empty date gives a null QDate, and a day outside years 1 to
    // 9999 throws.
    if (t != FieldType::Date && t != FieldType::Timestamp)
        d->wrongType(column, "a date");
    const qint64 day = d->julianDay(d->currentRecord(), column, p);
    return day == 0 ? QDate() : QDate::fromJulianDay(day);
}

QTime Table::asTime(int column) const
{
    const char *p = d->current(column);
    const FieldType t = d->columns[size_t(column)].type;
    // A time column, or the second half of a timestamp; a time column holding 0 reads as midnight,
    // since it has no empty value.
    if (t == FieldType::Time)
        return QTime::fromMSecsSinceStartOfDay(int(d->milliseconds(d->currentRecord(), column, p)));
    if (t == FieldType::Timestamp)
        return QTime::fromMSecsSinceStartOfDay(int(d->milliseconds(d->currentRecord(), column, p + 4)));
    d->wrongType(column, "a time");
}

QDateTime Table::asDateTime(int column) const
{
    const char *p = d->current(column);
    const FieldType t = d->columns[size_t(column)].type;
    if (t != FieldType::Date && t != FieldType::Timestamp)
        d->wrongType(column, "a date and time");
    // An empty date gives an invalid QDateTime; a date column gives midnight, as its milliseconds
    // are taken as 0.
    const qint64 day = d->julianDay(d->currentRecord(), column, p);
    if (day == 0)
        return {};
    const qint64 ms = t == FieldType::Timestamp ? d->milliseconds(d->currentRecord(), column, p + 4) : 0;
    // The stored wall-clock value exactly: as local time it could shift across a
    // daylight-saving change.
    constexpr qint64 UnixEpochDay = 2440588;
    // Day 2440589 at 3,600,000 ms gives 86,400,000 + 3,600,000 ms since the epoch, which is
    // 1970-01-02 01:00 UTC.
    return QDateTime::fromMSecsSinceEpoch((day - UnixEpochDay) * MsPerDay + ms, Qt::UTC);
}

bool Table::asBool(int column) const
{
    const char *p = d->current(column);
    if (d->columns[size_t(column)].type != FieldType::Logical)
        d->wrongType(column, "a logical value");
    // Unlike rowKey, which folds every unknown mark to false, an unknown mark here is reported as
    // damage.
    switch (*p) {
    case 'T':
    case 't':
    case 'Y':
    case 'y':
    case '1': return true;
    case 'F':
    case 'f':
    case 'N':
    case 'n':
    case '0':
    case ' ':
    case '\0':
    case '?': return false;
    default: d->damaged(d->currentRecord(), column, QStringLiteral("holds no logical value"));
    }
}

QVariant Table::value(int column) const
{
    // Empty fields give an invalid QVariant; unsupported columns throw from isEmpty() before any
    // typed read.
    if (isEmpty(column))
        return {};
    switch (d->columns[size_t(column)].type) {
    case FieldType::Logical: return asBool(column);
    case FieldType::Date: return asDate(column);
    case FieldType::Time: return asTime(column);
    case FieldType::Timestamp: return asDateTime(column);
    case FieldType::Double: return asFloat(column);
    case FieldType::Integer:
    case FieldType::ShortInteger:
    // All integer types come back as qint64, an empty integer having returned invalid above.
    case FieldType::AutoIncrement: return asInteger(column);
    default: return asText(column);
    }
}

} // namespace practice
