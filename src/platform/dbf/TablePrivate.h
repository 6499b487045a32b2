// Private part of dbf::Table, shared by the files that define its members: Table.cpp (open,
// close and the cursor), TableCodec.cpp (the field codec), TableChanges.cpp (keeping up with the
// changes of other workstations) and TablePack.cpp (pack). Nothing outside those files includes it.
#pragma once

#include "platform/dbf/Table.h"

#include "platform/dbf/Filter.h"
#include "platform/dbf/KeyExpression.h"
#include "platform/dbf/LockLayout.h"
#include "platform/dbf/MemoFile.h"
#include "platform/dbf/PosixFile.h"
#include "platform/dbf/ProductionIndex.h"
#include "platform/dbf/TagIndex.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <iterator>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace dbf {

namespace detail {

constexpr qint64 kOpenMarker = locks::OpenMarker;
constexpr qint64 kWriteLock = locks::WriteLock;
constexpr qint64 kRecordLockBase = locks::RecordLockBase;
// Bytes 16..19 of the header (reserved for multi-user use in dBASE IV) count the posts, so a
// cursor can tell cheaply whether anyone changed the table since its last look.
constexpr int kChangeCounterOffset = 16;
constexpr int kMdxFlagOffset = 28;
constexpr int kLanguageDriverOffset = 29;
constexpr char kLanguageDriverAnsi = 0x03; // Windows ANSI (code page 1252)
constexpr qint64 kReadWindow = 256 * 1024;

inline quint32 le32(const char *p)
{
    auto u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

inline quint16 le16(const char *p)
{
    auto u = reinterpret_cast<const unsigned char *>(p);
    return quint16(u[0] | u[1] << 8);
}

inline void putLe32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xff);
}

inline void putLe16(char *p, quint16 v)
{
    p[0] = char(v & 0xff);
    p[1] = char(v >> 8);
}

// A pack writes the new table and memo file beside the old ones first, then a mark, then
// copies them over the old files; the mark says the copies are complete.
struct PackFiles
{
    QString table, memo, newTable, newMemo, mark;
};

PackFiles packFiles(const QString &tablePath, const QString &memoPath);
// Copies the packed files over the table's files (the caller has the table alone) and removes
// them and the mark. Running it again after a crash gives the same result.
void finishPack(PosixFile &table, const PackFiles &files);
bool packMarkBelongsTo(const PackFiles &files, const PosixFile &table);

using KeyChanges = std::vector<std::pair<quint32, std::optional<QByteArray>>>;

struct Tag
{
    TagDef def;
    KeyExpression expr;
    std::unique_ptr<TagIndex> index; // built when first needed
    // Changes to tags the cursor is not moving on wait here and are sorted in as one batch when
    // the tag is next used, so a long run of appends does not reorder every tag on every row.
    KeyChanges pending;

    void change(KeyChanges changes, bool now)
    {
        if (!index)
            return;
        if (now) {
            settle();
            index->update(changes);
            return;
        }
        pending.insert(pending.end(), std::make_move_iterator(changes.begin()),
                       std::make_move_iterator(changes.end()));
        if (pending.size() > 4096 && pending.size() > size_t(index->size()) * 2) {
            index.reset(); // cheaper to compute again than to patch
            pending.clear();
        }
    }
    void settle()
    {
        if (index && !pending.empty())
            index->update(pending);
        pending.clear();
    }
};

} // namespace detail

struct Table::Impl
{
    using Tag = detail::Tag;

    PosixFile dbf;
    MemoFile memo;
    ProductionIndex mdx;
    QString path;
    bool exclusive = false;
    bool networkFolder = false;
    State state = State::Inactive;

    // Layout
    quint8 version = 0;
    int headerLen = 0;
    int recordLen = 0;
    QList<FieldDef> defs;
    std::vector<int> offsets;
    QHash<QString, int> byName;
    bool hasMemoFields = false;
    QByteArray blankRow;

    // What this cursor last saw of the file
    QByteArray header; // first 32 bytes
    quint32 knownCount = 0;
    quint32 knownGen = 0;
    bool wrote = false;

    // Read-ahead of records, valid until the change counter moves
    QByteArray cache;
    QByteArray spare;
    const char *cacheData = nullptr; // the read-ahead rows: in cache, or in place in the file's mapping
    quint32 cacheFirst = 0;
    quint32 cacheCount = 0;
    quint32 lastFetched = 0;
    int visibleCount = -1;

    // Current row
    quint32 rec = 0;
    QByteArray row;
    QByteArray rowHold; // keeps the read-ahead block that row points into alive
    QByteArray curKey;
    bool atEof = true;
    bool atBof = true;
    int cachedPos = -1;
    quint64 cachedVersion = 0;

    // Edit buffer
    QByteArray buf;
    QMap<int, QByteArray> pendingMemo; // by field: memos are written in field order
    bool lockHeld = false;
    quint32 lockedRec = 0;
    QByteArray keyBuf;
    QSet<int> keyFieldsSet;

    // Production index
    bool hasMdx = false;
    bool mdxDamaged = false;
    quint32 mdxEpoch = 0;
    quint32 logPos = 0;
    std::vector<Tag> tags;
    int cur = -1;

    // Range, master link, filter
    bool ranged = false;
    bool rangeEmpty = false;
    QByteArray rangeKey;
    Table *master = nullptr;
    QString masterField;
    QVariant masterValue;
    bool masterApplied = false;
    Filter filterObj;
    QString filterText;
    bool hasFilter = false;
    bool filtered = false;

    // ---- helpers ----
    [[noreturn]] void fail(const QString &cause) const { throw DbfError(path, cause); }

    void requireOpen() const
    {
        if (state == State::Inactive)
            throw DbfError(path, QStringLiteral("the table is not open"));
    }

    int field(const QString &name) const
    {
        auto it = byName.constFind(name);
        if (it != byName.constEnd())
            return *it;
        it = byName.constFind(name.toUpper());
        if (it != byName.constEnd())
            return *it;
        fail(QStringLiteral("the table has no field named %1").arg(name));
    }

    const QByteArray &active() const
    {
        switch (state) {
        case State::Edit:
        case State::Append: return buf;
        case State::SetKey: return keyBuf;
        default: return rec ? row : blankRow;
        }
    }

    QByteArray raw(const QByteArray &r, int f) const { return r.mid(offsets[size_t(f)], defs[f].length); }

    void parseHeader(const QByteArray &h)
    {
        knownCount = detail::le32(h.constData() + 4);
        knownGen = detail::le32(h.constData() + detail::kChangeCounterOffset);
    }

    void loadLayout();
    bool openFile(bool exclusive, QString &conflict);
    void dropRowsPastCount();
    quint32 rowsPastCount = 0; // whole rows past a count damaged too low (kept; no pack)
    void attachIndex(bool mustExist);
    void loadTagDefs(const QList<TagDef> &list);
    void sync();
    void catchUp();
    void dropIndexes();
    void ensureTag(int t);
    void buildTag(const Tag &tag, TagIndex *index);
    bool adoptStoredTag(int t, TagIndex *index);
    void storeTag(int t, const TagIndex &index, quint32 epoch, quint32 log, quint32 count, quint32 gen);
    void applyChanges(const QList<quint32> &recnos);
    std::optional<QByteArray> keyOfRecord(const Tag &tag, const char *rec) const;
    const char *record(quint32 r);
    QByteArray readRecordFresh(quint32 r) const;
    bool visible(const char *rec);
    QVariant typed(const char *rec, int f, bool forFilter);
    QString textOf(const char *rec, int f);
    std::optional<double> numberOf(const char *rec, int f) const;
    QDate dateOf(const char *rec, int f) const;
    std::optional<bool> logicalOf(const char *rec, int f) const;
    int checked(int f) const
    {
        if (f < 0 || f >= defs.size())
            fail(QStringLiteral("field number %1 does not exist").arg(f));
        return f;
    }
    QByteArray memoBody(const char *rec, int f);
    QByteArrayView memoView(const char *rec, int f);
    quint32 memoBlock(const char *rec, int f);
    void setRow(quint32 r, const char *p);
    bool syncMaster();
    void rangeBounds(int *lo, int *hi);
    int currentPos();
    enum class Start { First, Last, AfterCurrent, BeforeCurrent };
    bool scanTo(Start start);
    bool walkTag(int pos, int step, int lo, int hi, const QByteArray &prefix = QByteArray());
    bool moveToEnd(Start start);
    bool moveStep(bool forward);
    bool moveFirst();
    bool moveLast();
    bool moveNext();
    bool movePrior();
    void writeField(int f, const QVariant &value);
    void refuseUnencodable(const FieldDef &def, const QString &text);
    QByteArray &writable(int f);
    QByteArray searchKey(const QVariantList &values, bool exact) const;
    struct KeySearch
    {
        QByteArray key;
        int lo = 0;
        int hi = 0;
        int from = 0; // the first position whose key is not below the search key
    };
    KeySearch startKeySearch(const QVariantList &values, bool exact);
    QVariantList keyBufferValues() const;
    void writeHeaderCounters(quint32 count, quint32 gen);
    void logChange(quint32 recno);
    void patchOwnTags(quint32 recno, const char *rec);
    void backToStored();
    void lockRecord(quint32 r);
    void unlockRecord();
    // A scan in record order reads rows in blocks; the rows of a block already read come from it
    // without asking the file again whether anything changed. Every other move asks first.
    bool readAheadHolds(quint32 r) const
    {
        return cur < 0 && rec && r && cacheCount > 1 && r >= cacheFirst && r < cacheFirst + cacheCount;
    }
    void invalidateCaches()
    {
        cache.clear();
        cacheFirst = cacheCount = 0;
        lastFetched = 0;
        visibleCount = -1;
        memo.invalidate();
    }
};

} // namespace dbf
