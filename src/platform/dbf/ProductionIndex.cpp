/*
 * Reads and writes the .mdx file, which has three regions: a 4096-byte header, a log of four-byte
 * record numbers, and the stored tags. The stored tags are a directory of 64-byte slots followed
 * by the tag bytes, each tag followed by one crc per block. Header and slot codecs check their own
 * crcs, and any mismatch makes a read return false instead of raising. readTag either maps a tag
 * in place under a shared lock recorded in mHeld, or reads it whole. releaseRun, writeTag and
 * writeHeader consult mHeld and the other holders' locks through unused() before reusing or
 * cutting bytes.
 */
#include "platform/dbf/ProductionIndex.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/StepHook.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#include <zlib.h>

namespace dbf {

namespace {

// Eight bytes at offset 0; readCounters and decodeHeader treat a file without them as not ours.
constexpr char kSignature[8] = {'Q', 'M', 'K', 'M', 'D', 'X', '\x1a', '\x01'};
constexpr quint32 kVersion = 1;
constexpr int kMaxTags = 47;

// Unaligned little-endian read, so the format is the same on any host byte order.
quint32 le32(const char *p)
{
    auto u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

QByteArray bytes32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (8 * i)) & 0xff);
    return b;
}

quint32 crc32(const QByteArray &data)
{
    return quint32(::crc32_z(0, reinterpret_cast<const Bytef *>(data.constData()), size_t(data.size())));
}

// Each text is a two-byte little-endian length, low byte first, then its UTF-8 bytes;
// decodeHeader's readText reads the same shape.
void appendText(QByteArray &out, const QString &text)
{
    QByteArray u = text.toUtf8();
    out.append(char(u.size() & 0xff));
    out.append(char((u.size() >> 8) & 0xff));
    out.append(u);
}

// The stored tags start past the largest log, so a log append never reaches them.
constexpr qint64 kTagDirectory = ProductionIndex::HeaderSize + qint64(ProductionIndex::MaxLogEntries) * 4;
// The directory holds kMaxTags slots of this size, so kTagArea ends right after slot 46.
constexpr qint64 kSlotSize = 64;
constexpr qint64 kTagArea = kTagDirectory + kMaxTags * kSlotSize;
// Stored tags start on a page, so each block of a tag checked in place is one page of the file.
constexpr qint64 kRunArea = (kTagArea + MappedRun::BlockSize - 1) / MappedRun::BlockSize * MappedRun::BlockSize;
// The slot's mark names the layout of the stored tags: tags of another layout count as missing.
constexpr char kSlotMagic[4] = {'Q', 'T', 'G', '2'};

// Low word first: bytes p..p+3 are bits 0-31, p+4..p+7 are bits 32-63.
quint64 le64(const char *p)
{
    return quint64(le32(p)) | quint64(le32(p + 4)) << 32;
}

void put32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xff);
}

quint32 crc32(const char *data, qint64 size)
{
    return quint32(::crc32_z(0, reinterpret_cast<const Bytef *>(data), size_t(size)));
}

// The name is upper-cased, so tags differing only in letter case match; the NUL keeps name "AB"
// with expression "C" apart from "A" with "BC".
quint32 definitionCrc(const TagDef &def)
{
    return crc32(def.name.toUpper().toUtf8() + '\0' + def.expression.toUtf8());
}

qint64 blockCount(qint64 length)
{
    return (length + MappedRun::BlockSize - 1) / MappedRun::BlockSize;
}

// One crc per block, the last one covering only the remainder. A length of one and a half blocks
// gives two crcs, eight bytes.
QByteArray blockCrcs(const char *data, qint64 length)
{
    QByteArray out(blockCount(length) * 4, Qt::Uninitialized);
    for (qint64 b = 0; b < blockCount(length); ++b) {
        const qint64 at = b * MappedRun::BlockSize;
        put32(out.data() + b * 4, crc32(data + at, std::min(MappedRun::BlockSize, length - at)));
    }
    return out;
}

// In-memory form of one directory slot; offset and length are 64-bit and stored as two 32-bit
// halves.
struct Slot
{
    quint32 defCrc = 0;
    ProductionIndex::StoredTag tag;
    quint64 offset = 0;
    quint64 length = 0;
    quint32 crc = 0;
};

// Layout: magic, then eleven 32-bit fields, then at 52 a crc of bytes 0-51. Bytes 56-63 stay zero.
QByteArray encodeSlot(const Slot &s)
{
    QByteArray b(kSlotSize, '\0');
    char *p = b.data();
    std::memcpy(p, kSlotMagic, 4);
    put32(p + 4, s.defCrc);
    put32(p + 8, s.tag.epoch);
    put32(p + 12, s.tag.logCount);
    put32(p + 16, s.tag.recordCount);
    put32(p + 20, s.tag.changeCounter);
    put32(p + 24, s.tag.count);
    put32(p + 28, quint32(s.tag.width));
    put32(p + 32, quint32(s.offset));
    put32(p + 36, quint32(s.offset >> 32));
    put32(p + 40, quint32(s.length));
    put32(p + 44, quint32(s.length >> 32));
    put32(p + 48, s.crc);
    put32(p + 52, crc32(p, 52));
    return b;
}

// Returns false for a short buffer, another magic (another layout or a never-written slot) or a
// crc mismatch. *s is only filled on success.
bool decodeSlot(const QByteArray &b, Slot *s)
{
    if (b.size() < kSlotSize || !b.startsWith(QByteArrayView(kSlotMagic, 4)))
        return false;
    const char *p = b.constData();
    if (crc32(p, 52) != le32(p + 52))
        return false;
    s->defCrc = le32(p + 4);
    s->tag.epoch = le32(p + 8);
    s->tag.logCount = le32(p + 12);
    s->tag.recordCount = le32(p + 16);
    s->tag.changeCounter = le32(p + 20);
    s->tag.count = le32(p + 24);
    s->tag.width = int(le32(p + 28));
    s->offset = le64(p + 32);
    s->length = le64(p + 40);
    s->crc = le32(p + 48);
    return true;
}

} // namespace

// Layout: signature, then version at 8, epoch at 12, log count at 16, tag count at 20, definition
// length at 24, crc at 28, definitions from 32. The crc leaves out epoch and log count, so
// appendLog can rewrite the count at 16 alone.
QByteArray ProductionIndex::encodeHeader(const QList<TagDef> &tags, quint32 epoch, quint32 logCount)
{
    QByteArray defs;
    for (const TagDef &t : tags) {
        appendText(defs, t.name);
        appendText(defs, t.expression);
    }
    // The check comes after encoding, since only the encoded size shows whether the definitions
    // fit in the header.
    if (tags.size() > kMaxTags || defs.size() > HeaderSize - 32)
        throw DbfError(QString(), QStringLiteral("too many index tags"));
    QByteArray h(kSignature, 8);
    h += bytes32(kVersion);
    h += bytes32(epoch);
    h += bytes32(logCount);
    h += bytes32(quint32(tags.size()));
    h += bytes32(quint32(defs.size()));
    h += bytes32(crc32(bytes32(kVersion) + bytes32(quint32(tags.size())) + defs));
    h += defs;
    h.append(QByteArray(HeaderSize - h.size(), '\0'));
    return h;
}

bool ProductionIndex::decodeHeader(const QByteArray &h, Header *header)
{
    if (h.size() < HeaderSize || std::memcmp(h.constData(), kSignature, 8) != 0)
        return false;
    if (le32(h.constData() + 8) != kVersion)
        return false;
    const quint32 count = le32(h.constData() + 20);
    const quint32 defsLen = le32(h.constData() + 24);
    // Bounding both counts before mid() keeps a damaged length from reading past the header.
    if (count > quint32(kMaxTags) || defsLen > quint32(HeaderSize - 32))
        return false;
    const QByteArray defs = h.mid(32, int(defsLen));
    if (crc32(bytes32(kVersion) + bytes32(count) + defs) != le32(h.constData() + 28))
        return false;
    Header out;
    out.epoch = le32(h.constData() + 12);
    out.logCount = le32(h.constData() + 16);
    int pos = 0;
    // Each read checks that its length prefix and its text lie within defs; a cut-off definition
    // makes the whole header count as damaged.
    auto readText = [&](QString *text) {
        if (pos + 2 > defs.size())
            return false;
        const int len = quint8(defs[pos]) | quint8(defs[pos + 1]) << 8;
        pos += 2;
        if (pos + len > defs.size())
            return false;
        *text = QString::fromUtf8(defs.constData() + pos, len);
        pos += len;
        return true;
    };
    for (quint32 i = 0; i < count; ++i) {
        TagDef t;
        // A tag with an empty name is treated as damage.
        if (!readText(&t.name) || !readText(&t.expression) || t.name.isEmpty())
            return false;
        out.tags.append(t);
    }
    *header = out;
    return true;
}

// Opens read-only, so a usable check never needs write access.
bool ProductionIndex::isUsable(const QString &mdxPath)
{
    if (!QFileInfo::exists(mdxPath))
        return false;
    try {
        ProductionIndex p;
        p.open(mdxPath, false);
        Header h;
        return p.readHeader(&h);
    } catch (const DbfError &) {
        // An index file that cannot be opened or read is not usable; the caller says whether the
        // table may open without it.
        return false;
    }
}

void ProductionIndex::create(const QString &mdxPath, const QList<TagDef> &tags, quint32 epoch)
{
    PosixFile f;
    f.open(mdxPath, true, true);
    f.writeAt(0, encodeHeader(tags, epoch, 0));
    f.sync();
}

// mWritable is cleared first and set only after a successful open, so a throwing open leaves the
// index not writable. Bumping mOpened makes runs from an earlier open release nothing.
void ProductionIndex::open(const QString &mdxPath, bool writable)
{
    mWritable = false;
    mHeld.clear();
    ++mOpened;
    mFile.open(mdxPath, writable);
    mWritable = writable;
}

// Closing the file drops its locks, so mHeld is cleared without unlocking. The counter bump stops
// later releases from unlocking ranges of a next open.
void ProductionIndex::close()
{
    mFile.close();
    mHeld.clear();
    ++mOpened;
    mWritable = false;
}

bool ProductionIndex::readTag(int slot, const TagDef &def, quint32 epoch, StoredTag *stored, bool inPlace)
{
    if (slot < 0 || slot >= kMaxTags)
        return false;
    Slot s;
    if (!decodeSlot(mFile.readAt(kTagDirectory + slot * kSlotSize, kSlotSize), &s))
        return false;
    // Rejects slots of another definition or epoch, pointing before the run area, empty, or too
    // long for a QByteArray.
    if (s.defCrc != definitionCrc(def) || s.tag.epoch != epoch || s.offset < quint64(kRunArea) || s.length == 0
        || s.length > quint64(std::numeric_limits<qint32>::max()))
        return false;
    const qint64 offset = qint64(s.offset);
    const qint64 length = qint64(s.length);
    // The block crcs sit right after the tag bytes; their own crc in the slot must match before
    // any of them is trusted.
    const QByteArray crcs = mFile.readAt(offset + length, blockCount(length) * 4);
    if (crcs.size() != blockCount(length) * 4 || crc32(crcs) != s.crc)
        return false;
    // Once any page was found cut short, mapped reads are no longer tried and the tag is read
    // whole.
    const char *mapped = inPlace && !mFile.mappingFaulted() ? mFile.view(offset, length) : nullptr;
    // The lock keeps the bytes as they are for as long as the run reads them: writers look for it
    // before they reuse or cut the file. It is shared, so it never waits for anyone.
    if (mapped && !mFile.tryLock(offset, length, PosixFile::Lock::Shared))
        mapped = nullptr;
    if (mapped) {
        auto run = std::make_unique<MappedRun>();
        run->data = mapped;
        run->length = length;
        run->blockCrcs.resize(size_t(blockCount(length)));
        for (size_t b = 0; b < run->blockCrcs.size(); ++b)
            run->blockCrcs[b] = le32(crcs.constData() + b * 4);
        const PosixFile *file = &mFile;
        run->faulted = [file] { return file->mappingFaulted(); };
        // The captured open count lets releaseRun tell whether the file was reopened since this
        // run began.
        run->release = [this, opened = mOpened, offset, length] { releaseRun(opened, offset, length); };
        mHeld.emplace_back(offset, length);
        *stored = std::move(s.tag);
        stored->run = std::move(run);
        return true;
    }
    // A full read is checked against every block crc at once, unlike a run, which checks blocks as
    // they are read.
    QByteArray bytes = mFile.readAt(offset, length);
    if (bytes.size() != length || blockCrcs(bytes.constData(), length) != crcs)
        return false;
    *stored = std::move(s.tag);
    stored->bytes = std::move(bytes);
    return true;
}

// Removes only the first matching range, so two runs over the same bytes each give back one entry.
void ProductionIndex::releaseRun(quint64 opened, qint64 offset, qint64 length)
{
    if (opened != mOpened || !mFile.isOpen())
        return; // closed since: its locks went with the file
    const auto it = std::find(mHeld.begin(), mHeld.end(), std::make_pair(offset, length));
    if (it == mHeld.end())
        return;
    mHeld.erase(it);
    mFile.unlock(offset, length);
}

// A length of 0 stands for everything from offset on: any held range ending past offset counts as
// in use.
bool ProductionIndex::unused(qint64 offset, qint64 length) const
{
    for (const auto &[at, n] : mHeld)
        if (length == 0 ? at + n > offset : (at < offset + length && offset < at + n))
            return false;
    return !mFile.isLockedByOther(offset, length);
}

void ProductionIndex::writeTag(int slot, const TagDef &def, const StoredTag &stored)
{
    // An empty or out-of-range store is ignored silently.
    if (slot < 0 || slot >= kMaxTags || stored.bytes.isEmpty())
        return;
    Slot s;
    s.defCrc = definitionCrc(def);
    s.tag.epoch = stored.epoch;
    s.tag.logCount = stored.logCount;
    s.tag.recordCount = stored.recordCount;
    s.tag.changeCounter = stored.changeCounter;
    s.tag.count = stored.count;
    s.tag.width = stored.width;
    s.length = quint64(stored.bytes.size());
    const QByteArray crcs = blockCrcs(stored.bytes.constData(), stored.bytes.size());
    s.crc = crc32(crcs);
    // The place the tag had before is used again when the new one fits and no cursor reads the
    // old one in place, so that the file does not grow with every store; otherwise the tag goes
    // at the end.
    const qint64 need = stored.bytes.size() + crcs.size();
    Slot old;
    // The old place counts as its tag bytes plus its crcs. It must hold the new tag bytes and crcs
    // and be unheld by anyone, this process included.
    if (decodeSlot(mFile.readAt(kTagDirectory + slot * kSlotSize, kSlotSize), &old)
        && old.offset >= quint64(kRunArea) && old.length <= quint64(std::numeric_limits<qint32>::max())
        && qint64(old.length) + blockCount(qint64(old.length)) * 4 >= need
        && unused(qint64(old.offset), qint64(old.length) + blockCount(qint64(old.length)) * 4))
        s.offset = old.offset;
    else
        s.offset = quint64((std::max(mFile.size(), kRunArea) + MappedRun::BlockSize - 1) / MappedRun::BlockSize
                           * MappedRun::BlockSize);
    // Appended tags start on a block boundary at or past kRunArea, so their blocks line up with
    // pages for in-place reads.
    mFile.writeAt(qint64(s.offset), stored.bytes);
    mFile.writeAt(qint64(s.offset) + stored.bytes.size(), crcs);
    // Test hook between writing the bytes and writing the slot, where an interrupted store can be
    // simulated.
    reachStep("mdx-tag-bytes-written");
    mFile.writeAt(kTagDirectory + slot * kSlotSize, encodeSlot(s));
}

bool ProductionIndex::readHeader(Header *header) const
{
    return decodeHeader(mFile.readAt(0, HeaderSize), header);
}

// Reads only the first 20 bytes. Epoch and log count are outside the header crc, so they are
// checked only by signature and version.
bool ProductionIndex::readCounters(Header *header) const
{
    const QByteArray h = mFile.readAt(0, 20);
    if (h.size() < 20 || std::memcmp(h.constData(), kSignature, 8) != 0 || le32(h.constData() + 8) != kVersion)
        return false;
    header->epoch = le32(h.constData() + 12);
    header->logCount = le32(h.constData() + 16);
    return true;
}

// Example: from 3 to 5 reads 8 bytes at 4096 + 12 and yields two record numbers. An empty range
// succeeds with an empty list.
bool ProductionIndex::readLog(quint32 from, quint32 to, QList<quint32> *recnos) const
{
    recnos->clear();
    if (to <= from)
        return true;
    if (to - from > MaxLogEntries)
        return false;
    QByteArray raw = mFile.readAt(HeaderSize + qint64(from) * 4, qint64(to - from) * 4);
    if (raw.size() != qint64(to - from) * 4)
        return false;
    recnos->reserve(int(to - from));
    for (int i = 0; i < raw.size(); i += 4)
        recnos->append(le32(raw.constData() + i));
    return true;
}

// Read once per process on first call. A missing, non-numeric, zero or too large value gives
// MaxLogEntries.
quint32 ProductionIndex::logLimit()
{
    static const quint32 limit = [] {
        bool ok = false;
        const uint v = qEnvironmentVariable("QMK_DBF_MDX_LOG_LIMIT").toUInt(&ok);
        return ok && v > 0 && v < MaxLogEntries ? quint32(v) : MaxLogEntries;
    }();
    return limit;
}

// Example: count 10 writes the number at 4096 + 40 and then count 11 at offset 16. The entry goes
// first, so a reader never sees a count covering an unwritten entry.
quint32 ProductionIndex::appendLog(quint32 logCount, quint32 recno, quint32 *epoch)
{
    // At the limit the record is not logged: the new epoch makes every cursor recompute its tags
    // anyway.
    if (logCount >= logLimit()) {
        Header h;
        if (!readHeader(&h))
            mFile.fail(QStringLiteral("the production index header is damaged"));
        *epoch = h.epoch + 1;
        writeHeader(h.tags, *epoch);
        return 0;
    }
    mFile.writeAt(HeaderSize + qint64(logCount) * 4, bytes32(recno));
    mFile.writeAt(16, bytes32(logCount + 1));
    return logCount + 1;
}

void ProductionIndex::writeHeader(const QList<TagDef> &tags, quint32 epoch)
{
    QByteArray h;
    try {
        h = encodeHeader(tags, epoch, 0);
    } catch (const DbfError &e) {
        // Turns an encoding failure into the file's own DbfError, so the message carries this
        // file.
        mFile.fail(e.cause());
    }
    mFile.writeAt(0, h);
    // The log and the stored tags go with the old epoch; the stored tags' bytes stay while a
    // cursor reads them in place (their slots name the old epoch, so nobody adopts them again)
    // and are cut at a later epoch.
    if (unused(kRunArea, 0))
        mFile.truncate(HeaderSize);
}

void ProductionIndex::sync()
{
    if (mFile.isOpen())
        mFile.sync();
}

// Opens the table itself, not the .mdx, and rewrites only byte 28.
void clearMdxFlag(const QString &dbfPath)
{
    PosixFile f;
    f.open(FileResolver::resolve(dbfPath), true);
    if (f.size() < 32)
        f.fail(QStringLiteral("not a dBASE table (the header is cut short)"));
    f.writeAt(28, QByteArray(1, '\0'));
    f.close();
}

// The .mdx is the table's sibling after path resolution, so the check sees the same file the table
// would open.
bool hasProductionIndex(const QString &dbfPath)
{
    return ProductionIndex::isUsable(
        FileResolver::sibling(FileResolver::resolve(dbfPath), QStringLiteral(".mdx")));
}

} // namespace dbf
