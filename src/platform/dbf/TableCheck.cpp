/*
 * Decides from the header bytes and the file size alone whether a file has the shape of a table.
 * It returns a sentence naming the first problem found, or an empty string when there is none. The
 * checks run in this order: size, first byte, header and record lengths, each 32-byte field
 * descriptor, the end mark, the record length against the field widths, and last whether the file
 * holds as many records as its header counts. Any DbfError raised while opening or reading becomes
 * the answer through its cause.
 */
#include "platform/dbf/TableCheck.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/PosixFile.h"

namespace dbf {

namespace {

quint32 le32(const char *p)
{
    auto u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

int le16(const char *p)
{
    auto u = reinterpret_cast<const unsigned char *>(p);
    return int(u[0]) | int(u[1]) << 8;
}

} // namespace

QString TableCheck::problem(const QString &dbfPath)
{
    PosixFile f;
    try {
        f.open(dbfPath, false);
        const qint64 size = f.size();
        // 65 bytes is the smallest table that can pass: the 32-byte header, one 32-byte field
        // descriptor and the one-byte end mark.
        if (size < 32 + 32 + 1)
            return QStringLiteral("it is not a table: the file is shorter than a table header");
        const QByteArray h = f.readAt(0, 32);
        switch (quint8(h[0])) {
        case 0x03:
        case 0x04:
        case 0x83:
        case 0x8B:
        case 0x8E:
        case 0x30:
        case 0xF5: break;
        default: return QStringLiteral("it is not a table: its first byte is no table version");
        }
        // The record count is read as a little-endian 32-bit value at offset 4. The header length
        // (offset 8) and record length (offset 10) are read as 16-bit values.
        const quint32 count = le32(h.constData() + 4);
        const int headerLen = le16(h.constData() + 8);
        const int recordLen = le16(h.constData() + 10);
        if (headerLen < 65 || headerLen > size || recordLen < 2)
            return QStringLiteral("its header is damaged");
        const QByteArray fields = f.readAt(32, headerLen - 32);
        // sum starts at 1 for the one byte each record holds beyond its fields; e.g. fields of
        // widths 10 and 8 need a record length of 19.
        int sum = 1;
        int pos = 0;
        for (; pos + 32 <= fields.size() && fields[pos] != '\x0d'; pos += 32) {
            const char type = fields[pos + 11];
            const int length = quint8(fields[pos + 16]);
            if (!QByteArrayView("CNFDLM").contains(type) || length == 0 || fields[pos] == '\0')
                return QStringLiteral("its field list is damaged");
            sum += length;
        }
        // pos == 0 means the end mark came before any field, so a table with no fields is refused
        // as well.
        if (pos >= fields.size() || fields[pos] != '\x0d' || pos == 0)
            return QStringLiteral("its field list has no end mark");
        if (sum != recordLen)
            return QStringLiteral("its record length does not match its fields");
        // Computed in 64 bits so that a large record count times the record length cannot
        // overflow.
        if (qint64(headerLen) + qint64(count) * recordLen > size)
            return QStringLiteral("it is shorter than its header says (%1 records); it was cut short").arg(count);
    } catch (const DbfError &e) {
        return e.cause();
    }
    return QString();
}

} // namespace dbf
