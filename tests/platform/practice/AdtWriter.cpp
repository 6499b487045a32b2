/*
 * Builds table files in memory from column specs and rows. The constructor sums the column lengths
 * into the record length. addRow encodes one record per call and appends it to mRecords. bytes()
 * puts a header and one 200-byte descriptor per column in front of the records, computing the
 * descriptor offsets the same way addRow lays out fields. save writes bytes() to disk, and all
 * multi-byte integers are stored lowest byte first.
 */
#include "AdtWriter.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QTime>

#include <climits>
#include <cstring>
#include <stdexcept>

namespace {

// Stores the low 16 bits of v, low byte first; any higher bits are dropped.
void put16(char *p, quint32 v)
{
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}

// Low half first, so 0x12345678 becomes the bytes 78 56 34 12.
void put32(char *p, quint32 v)
{
    put16(p, v & 0xFFFF);
    put16(p + 2, v >> 16);
}

// Three characters outside Latin-1 get their single Windows-1252 byte, code points below 0x100
// pass through unchanged, and anything else becomes '?'.
QByteArray toCp1252(const QString &text)
{
    QByteArray out;
    for (QChar c : text) {
        switch (c.unicode()) {
        case 0x20AC: out += char(0x80); break;
        case 0x201C: out += char(0x93); break;
        case 0x201D: out += char(0x94); break;
        default: out += char(c.unicode() < 0x100 ? c.unicode() : '?');
        }
    }
    return out;
}

} // namespace

AdtWriter::AdtWriter(const QList<ColumnSpec> &columns)
    : mColumns(columns)
{
    // mRecordLength starts at 5 for the record prefix, so columns of 8 and 4 bytes give 17.
    for (const ColumnSpec &c : columns)
        mRecordLength += c.length;
}

void AdtWriter::addRow(const QVariantList &values, bool deleted)
{
    QByteArray rec(mRecordLength, '\0');
    // The first prefix byte marks the record: 0x05 for deleted, 0x04 for live. The other four
    // prefix bytes stay zero.
    rec[0] = char(deleted ? 0x05 : 0x04);
    int offset = 5;
    for (int i = 0; i < mColumns.size(); ++i) {
        const ColumnSpec &col = mColumns[i];
        // A row shorter than the column list gets null for each missing column, so that column's
        // empty value is written.
        const QVariant v = i < values.size() ? values[i] : QVariant();
        char *p = rec.data() + offset;
        const bool null = v.isNull();
        switch (col.typeCode) {
        case 1:
            *p = null
                ? ' '
                : (v.typeId() == QMetaType::QString ? v.toString().at(0).toLatin1() : (v.toBool() ? 'T' : 'F'));
            break;
        case 3:
            // A QDate is stored as its Julian day. Any other value is stored as the raw integer,
            // which lets tests write day numbers that are not valid dates.
            put32(p,
                  null ? 0
                       : (v.typeId() == QMetaType::QDate ? quint32(v.toDate().toJulianDay())
                                                         : quint32(v.toLongLong())));
            break;
        case 13:
            // There is no null check here: a null QVariant gives toInt 0, the same value as
            // midnight.
            put32(p, quint32(v.typeId() == QMetaType::QTime ? v.toTime().msecsSinceStartOfDay() : v.toInt()));
            break;
        case 14:
            // A null timestamp leaves all 8 bytes zero. Otherwise the Julian day is written first,
            // then the milliseconds since midnight.
            if (!null) {
                const QDateTime dt = v.toDateTime();
                put32(p, quint32(dt.date().toJulianDay()));
                put32(p + 4, quint32(dt.time().msecsSinceStartOfDay()));
            }
            break;
        case 10: {
            const double d = v.toDouble();
            // Copies the double's bytes in host order. A null value is also written, as 0.0.
            std::memcpy(p, &d, 8);
            break;
        }
        // Null is written as the lowest 32-bit integer, so a stored 0 stays a real value.
        case 11: put32(p, null ? quint32(INT_MIN) : quint32(qint32(v.toLongLong()))); break;
        // Truncated to 16 bits in two's complement: -7 becomes 0xFFF9.
        case 12: put16(p, quint32(quint16(qint16(v.toInt())))); break;
        case 15: put32(p, quint32(v.toLongLong())); break;
        case 26: {
            const QString s = v.toString();
            // Writes UTF-16 code units, two bytes each, as many as fit whole. A length of 10 holds
            // five, so "Zoë" uses six bytes and the rest stay zero.
            for (int k = 0; k < s.size() && 2 * k + 1 < col.length; ++k)
                put16(p + 2 * k, s.at(k).unicode());
            break;
        }
        default: {
            const QByteArray raw = v.typeId() == QMetaType::QByteArray ? v.toByteArray() : toCp1252(v.toString());
            const bool text = col.typeCode == 4 || col.typeCode == 20;
            // Text columns of codes 4 and 20 are padded with spaces; other types keep zero padding
            // after the copied bytes.
            if (text)
                std::memset(p, ' ', size_t(col.length));
            // A value longer than the column is cut to the column length.
            std::memcpy(p, raw.constData(), size_t(std::min<qsizetype>(raw.size(), col.length)));
            break;
        }
        }
        offset += col.length;
    }
    mRecords += rec;
    ++mCount;
}

QByteArray AdtWriter::bytes() const
{
    // The header is zero-filled and sized 400 plus 200 per column, so the first record follows
    // right after the last descriptor.
    QByteArray out(firstRecordOffset(int(mColumns.size())), '\0');
    std::memcpy(out.data(), "Advantage Table", 15);
    // Header fields: record count at byte 24, first record offset at 32, record length at 36.
    put32(out.data() + 24, quint32(mCount));
    put32(out.data() + 32, quint32(out.size()));
    put32(out.data() + 36, quint32(mRecordLength));
    int offset = 5;
    for (int i = 0; i < mColumns.size(); ++i) {
        char *desc = out.data() + 400 + 200 * i;
        // At most 127 name bytes are copied, so the name is always followed by zeros inside its
        // descriptor.
        const QByteArray name = toCp1252(mColumns[i].name).left(127);
        std::memcpy(desc, name.constData(), size_t(name.size()));
        put16(desc + 129, quint32(mColumns[i].typeCode));
        // Offsets start at 5 and grow by the same running sum addRow uses.
        put16(desc + 131, quint32(offset));
        put16(desc + 135, quint32(mColumns[i].length));
        offset += mColumns[i].length;
    }
    return out + mRecords;
}

void AdtWriter::save(const QString &path) const
{
    QFile f(path);
    // Any failure to open or write throws, with the path in the message.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes()) < 0)
        throw std::runtime_error(("cannot write " + path).toStdString());
}
