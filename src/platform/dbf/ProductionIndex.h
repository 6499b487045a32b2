#pragma once

#include "platform/dbf/FieldDef.h"
#include "platform/dbf/PosixFile.h"

#include <QList>
#include <QString>

namespace dbf {

// The production index file (.mdx) of a table, in our own format: a signed header with the tag
// definitions, then a log of the record numbers changed since the log was last reset. The keys
// themselves are computed from the table when a cursor first needs a tag, so they always agree
// with the rows; the log lets cursors of other workstations patch the tags they hold instead of
// recomputing them. A file without our signature, or with a damaged header, counts as missing.
class ProductionIndex
{
public:
    static constexpr qint64 HeaderSize = 4096;
    // Past this many entries the log starts over (a new epoch); cursors then recompute their tags.
    static constexpr quint32 MaxLogEntries = 1u << 16;
    // The limit in force: MaxLogEntries, or a smaller one from QMK_DBF_MDX_LOG_LIMIT (tests use it
    // to make the log start over often).
    static quint32 logLimit();

    struct Header
    {
        quint32 epoch = 0;
        quint32 logCount = 0;
        QList<TagDef> tags;
    };

    // True when the file exists and is one of ours, undamaged.
    static bool isUsable(const QString &mdxPath);
    static void create(const QString &mdxPath, const QList<TagDef> &tags, quint32 epoch);

    void open(const QString &mdxPath, bool writable);
    void close();
    bool isOpen() const { return mFile.isOpen(); }
    QString path() const { return mFile.path(); }

    // False when the header is not ours or damaged.
    bool readHeader(Header *header) const;
    // Reads only the epoch and the log count (no tags); false when the file is not ours.
    bool readCounters(Header *header) const;
    // Record numbers logged at entries [from, to); false when the log is cut short.
    bool readLog(quint32 from, quint32 to, QList<quint32> *recnos) const;
    // Logs a changed record after the given count of entries; returns the new count, or 0 when
    // the log was reset to a new epoch (then *epoch holds it). The caller holds the table's write lock.
    quint32 appendLog(quint32 logCount, quint32 recno, quint32 *epoch);
    // Writes a fresh header with the given tags and an empty log.
    void writeHeader(const QList<TagDef> &tags, quint32 epoch);
    void sync();

private:
    static QByteArray encodeHeader(const QList<TagDef> &tags, quint32 epoch, quint32 logCount);
    static bool decodeHeader(const QByteArray &bytes, Header *header);

    PosixFile mFile;
};

// Clears the production-index flag (byte 28) of a .dbf, so that the table opens without its
// .mdx. Raises DbfError on input/output errors.
void clearMdxFlag(const QString &dbfPath);
// True when the table's .mdx exists and is usable (ours and undamaged).
bool hasProductionIndex(const QString &dbfPath);

} // namespace dbf
