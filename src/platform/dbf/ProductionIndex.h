#pragma once

#include "platform/dbf/FieldDef.h"
#include "platform/dbf/PosixFile.h"
#include "platform/dbf/TagIndex.h"

#include <QList>
#include <QString>

namespace dbf {

// The production index file (.mdx) of a table, in our own format: a signed header with the tag
// definitions, then a log of the record numbers changed since the log was last reset; the log lets
// cursors of other workstations patch the tags they hold instead of recomputing them. A file
// without our signature, or with a damaged header, counts as missing.
//
// Past the largest possible log lie the stored tags: a directory of one slot per tag, then the
// tags themselves (the order and the keys of every row, as a cursor built them, followed by one
// crc per block), each stamped with the epoch, log count and table counters it was built at. On a
// local disk a cursor reads a stored tag in place through the file's mapping and holds a shared
// lock on its bytes meanwhile; a writer never reuses or cuts bytes another holds, so a tag in use
// never changes under its reader. A cursor that opens a tag adopts
// the stored one and applies only the rows logged or appended since, instead of reading every
// row. A stored tag is only a shortcut: one that does not check out (damaged, another epoch,
// counters that do not add up) is ignored and the tag is computed from the rows. A new epoch cuts
// the file back to its header, which drops the stored tags with the log. Builds that know nothing
// of stored tags read the header and log as before and never write past the log.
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
    // Stored tags may be read in place (local disks only).
    void setMappable(bool on) { mFile.setMappable(on); }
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
    bool isWritable() const { return mWritable; }

    // A stored tag: the tag's bytes (TagIndex::serialize) and the counters it was built at.
    struct StoredTag
    {
        quint32 epoch = 0;
        quint32 logCount = 0;
        quint32 recordCount = 0;   // the table's record count
        quint32 changeCounter = 0; // the table's change counter
        quint32 count = 0;         // rows in the tag
        int width = 0;
        QByteArray bytes;               // read and checked whole
        std::unique_ptr<MappedRun> run; // or in place, checked block by block as it is read
    };
    // The stored tag of the tag at this place in the header, when it is there, of this
    // definition and epoch, and its block checks are whole. In place when asked and the file is
    // mapped (the run then holds its bytes until it goes), else read and checked whole. The
    // caller holds the table's write lock (either kind).
    bool readTag(int slot, const TagDef &def, quint32 epoch, StoredTag *stored, bool inPlace);
    // Stores a tag; the caller holds the table's write lock exclusively and has checked that the
    // counters are still the ones it was built at. The tag's bytes are written before its slot,
    // so a write cut short leaves the slot as it was (or one whose check fails).
    void writeTag(int slot, const TagDef &def, const StoredTag &stored);

private:
    static QByteArray encodeHeader(const QList<TagDef> &tags, quint32 epoch, quint32 logCount);
    static bool decodeHeader(const QByteArray &bytes, Header *header);

    void releaseRun(quint64 opened, qint64 offset, qint64 length);
    // True when no cursor (this one or another) reads bytes in [offset, offset + length) in place.
    bool unused(qint64 offset, qint64 length) const;

    PosixFile mFile;
    bool mWritable = false;
    // Counts opens, so that a run released after the file was opened again unlocks nothing.
    quint64 mOpened = 0;
    std::vector<std::pair<qint64, qint64>> mHeld; // runs this file reads in place
};

// Clears the production-index flag (byte 28) of a .dbf, so that the table opens without its
// .mdx. Raises DbfError on input/output errors.
void clearMdxFlag(const QString &dbfPath);
// True when the table's .mdx exists and is usable (ours and undamaged).
bool hasProductionIndex(const QString &dbfPath);

} // namespace dbf
