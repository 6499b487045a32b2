#include "platform/dbf/Table.h"

#include "platform/dbf/FileSetCommit.h"
#include "platform/dbf/LockLayout.h"

#include "platform/dbf/FileResolver.h"
#include "platform/dbf/Filter.h"
#include "platform/dbf/KeyExpression.h"
#include "platform/dbf/MemoFile.h"
#include "platform/dbf/PosixFile.h"
#include "platform/dbf/ProductionIndex.h"
#include "platform/dbf/StepHook.h"
#include "platform/dbf/TagIndex.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>

#include <cmath>
#include <fcntl.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <cstring>
#include <utility>

namespace dbf {

namespace {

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

quint32 le32(const char *p)
{
    auto u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

quint16 le16(const char *p)
{
    auto u = reinterpret_cast<const unsigned char *>(p);
    return quint16(u[0] | u[1] << 8);
}

void putLe32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xff);
}

void putLe16(char *p, quint16 v)
{
    p[0] = char(v & 0xff);
    p[1] = char(v >> 8);
}

// Code page 1252, the Windows ANSI code page the tables are written in.
const char16_t kCp1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                  0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                  0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                  0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

QString decodeText(const char *p, qsizetype n)
{
    QString s = QString::fromLatin1(p, n);
    qsizetype i = 0;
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
    static const double kPow10[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    // Both operands are exact, so the quotient is the correctly rounded value of the text.
    const double v = double(mantissa) / kPow10[decimals];
    return negative ? -v : v;
}

bool isBlank(const char *p, int n)
{
    if (n > 0 && p[n - 1] != ' ' && p[n - 1] != '\0')
        return false;
    for (int i = 0; i < n; ++i)
        if (p[i] != ' ' && p[i] != '\0')
            return false;
    return true;
}

bool validFieldName(const QString &name)
{
    if (name.isEmpty() || name.size() > 10)
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const QChar c = name[i];
        const bool ok = (c >= 'A' && c <= 'Z') || c == '_' || (i > 0 && c >= '0' && c <= '9');
        if (!ok)
            return false;
    }
    return true;
}

// A pack writes the new table and memo file beside the old ones first, then a mark, then
// copies them over the old files; the mark says the copies are complete.
struct PackFiles
{
    QString table, memo, newTable, newMemo, mark;
};

PackFiles packFiles(const QString &tablePath, const QString &memoPath)
{
    PackFiles f;
    f.table = tablePath;
    f.memo = memoPath;
    f.newTable = tablePath + QStringLiteral(".packing");
    f.newMemo = memoPath.isEmpty() ? QString() : memoPath + QStringLiteral(".packing");
    f.mark = tablePath + QStringLiteral(".packed");
    return f;
}

void writeWholeFile(const QString &path, const QByteArray &data)
{
    PosixFile f;
    f.open(path, true, true);
    f.writeAt(0, data);
    f.sync();
}

void syncFolder(const QString &path)
{
    const int fd = ::open(QFileInfo(path).absolutePath().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Copies the packed files over the table's files (the caller has the table alone) and removes
// them and the mark. Running it again after a crash gives the same result.
void finishPack(PosixFile &table, const PackFiles &files)
{
    if (!files.newMemo.isEmpty() && QFileInfo::exists(files.newMemo)) {
        PosixFile source;
        source.open(files.newMemo, false);
        const QByteArray image = source.readAt(0, source.size());
        PosixFile memo;
        memo.open(files.memo, true);
        memo.writeAt(0, image);
        memo.truncate(image.size());
        memo.sync();
    }
    PosixFile source;
    source.open(files.newTable, false);
    const QByteArray image = source.readAt(0, source.size());
    source.close();
    table.writeAt(0, image);
    table.truncate(image.size());
    table.sync();
    QFile::remove(files.mark);
    syncFolder(files.table);
    QFile::remove(files.newTable);
    if (!files.newMemo.isEmpty())
        QFile::remove(files.newMemo);
}

// The mark names the files the pack was made from (device and inode): only those may be
// overwritten by its packed copies. Marks of older versions name none and are trusted.
QByteArray packMark(const PosixFile &table, const QString &memoPath)
{
    QByteArray mark = "packed\ntable " + table.identity() + '\n';
    if (!memoPath.isEmpty()) {
        PosixFile memo;
        memo.open(memoPath, false);
        mark += "memo " + memo.identity() + '\n';
    }
    return mark;
}

bool packMarkBelongsTo(const PackFiles &files, const PosixFile &table)
{
    QFile mark(files.mark);
    if (!mark.open(QIODevice::ReadOnly))
        return true; // unreadable: the packed table decides, as for an older mark
    const QList<QByteArray> lines = mark.read(4096).split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("table ") && line.mid(6) != table.identity())
            return false;
        if (line.startsWith("memo ") && !files.memo.isEmpty()) {
            PosixFile memo;
            try {
                memo.open(files.memo, false);
            } catch (const DbfError &) {
                return false; // the memo file it was made from is gone
            }
            if (line.mid(5) != memo.identity())
                return false;
        }
    }
    return true;
}

bool onNetworkFileSystem(const QString &path)
{
    struct statfs fs;
    if (::statfs(path.toLocal8Bit().constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
        return true;
    default:
        return false;
    }
}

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
        pending.insert(pending.end(), std::make_move_iterator(changes.begin()), std::make_move_iterator(changes.end()));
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

} // namespace

struct Table::Impl
{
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
        case State::Append:
            return buf;
        case State::SetKey:
            return keyBuf;
        default:
            return rec ? row : blankRow;
        }
    }

    QByteArray raw(const QByteArray &r, int f) const { return r.mid(offsets[size_t(f)], defs[f].length); }

    void parseHeader(const QByteArray &h)
    {
        knownCount = le32(h.constData() + 4);
        knownGen = le32(h.constData() + kChangeCounterOffset);
    }

    void loadLayout();
    void dropRowsPastCount();
    void attachIndex(bool mustExist);
    void loadTagDefs(const QList<TagDef> &list);
    void sync();
    void catchUp();
    void dropIndexes();
    void ensureTag(int t);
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
    bool moveFirst();
    bool moveLast();
    bool moveNext();
    bool movePrior();
    void writeField(int f, const QVariant &value);
    QByteArray &writable(int f);
    QByteArray searchKey(const QVariantList &values, bool exact) const;
    QVariantList keyBufferValues() const;
    void writeHeaderCounters(quint32 count, quint32 gen);
    void logChange(quint32 recno);
    void patchOwnTags(quint32 recno, const char *rec);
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

// ---------------------------------------------------------------------------------------------
// Opening

void Table::Impl::loadLayout()
{
    const qint64 size = dbf.size();
    if (size < 32)
        fail(QStringLiteral("not a dBASE table (the file is shorter than a table header)"));
    header = dbf.readExactly(0, 32, QStringLiteral("the table header is cut short"));
    version = quint8(header[0]);
    switch (version) {
    case 0x03: case 0x04: case 0x83: case 0x8B: case 0x8E: case 0x30: case 0xF5:
        break;
    default:
        fail(QStringLiteral("not a dBASE table (unknown version byte 0x%1)").arg(version, 2, 16, QLatin1Char('0')));
    }
    headerLen = le16(header.constData() + 8);
    recordLen = le16(header.constData() + 10);
    parseHeader(header);
    if (headerLen < 32 + 32 + 1 || headerLen > size)
        fail(QStringLiteral("the header length %1 does not fit the file").arg(headerLen));
    const QByteArray h = dbf.readExactly(0, headerLen, QStringLiteral("the table header is cut short"));
    defs.clear();
    offsets.clear();
    byName.clear();
    hasMemoFields = false;
    int offset = 1;
    int pos = 32;
    for (; pos + 32 <= headerLen && h[pos] != '\x0d'; pos += 32) {
        const char *d = h.constData() + pos;
        const QByteArray nameBytes = QByteArray(d, int(qstrnlen(d, 11)));
        FieldDef f;
        f.name = QString::fromLatin1(nameBytes).trimmed().toUpper();
        const char type = d[11];
        f.length = quint8(d[16]);
        f.decimals = quint8(d[17]);
        switch (type) {
        case 'C': f.type = FieldType::Character; break;
        case 'N': case 'F': f.type = FieldType::Numeric; break;
        case 'D': f.type = FieldType::Date; break;
        case 'L': f.type = FieldType::Logical; break;
        case 'M': f.type = FieldType::Memo; hasMemoFields = true; break;
        default:
            fail(QStringLiteral("field %1 has a type the program does not know (%2)")
                     .arg(f.name, QString(QChar::fromLatin1(type))));
        }
        if (f.name.isEmpty() || f.length == 0)
            fail(QStringLiteral("the field list in the header is damaged"));
        if (f.type == FieldType::Date && f.length != 8)
            fail(QStringLiteral("date field %1 has length %2").arg(f.name).arg(f.length));
        byName.insert(f.name, int(defs.size()));
        defs.append(f);
        offsets.push_back(offset);
        offset += f.length;
    }
    if (pos >= headerLen || h[pos] != '\x0d')
        fail(QStringLiteral("the field list in the header has no end mark"));
    if (defs.isEmpty())
        fail(QStringLiteral("the table has no fields"));
    if (offset != recordLen)
        fail(QStringLiteral("the record length in the header (%1) does not match its fields (%2)")
                 .arg(recordLen)
                 .arg(offset));
    // Rows are written before the header counts them, so the size is taken after the header.
    if (qint64(headerLen) + qint64(knownCount) * recordLen > dbf.size())
        fail(QStringLiteral("the file is shorter than its header says (%1 records); it was cut short or damaged")
                 .arg(knownCount));
    blankRow = QByteArray(recordLen, ' ');
}

// A post writes its row before the header counts it; a process killed in between leaves a row
// past the count, which this engine ignores but other dBASE readers count. With the table
// alone it goes.
void Table::Impl::dropRowsPastCount()
{
    const qint64 end = qint64(headerLen) + qint64(knownCount) * recordLen;
    const qint64 size = dbf.size();
    if (size <= end || (size == end + 1 && dbf.readAt(end, 1) == "\x1a"))
        return;
    try {
        dbf.truncate(end);
        dbf.writeAt(end, QByteArray("\x1a"));
        dbf.sync();
    } catch (const DbfError &) {
        // A table on a read-only medium cannot lose the row; it stays ignored, as before.
    }
}

void Table::Impl::loadTagDefs(const QList<TagDef> &list)
{
    const QString current = cur >= 0 ? tags[size_t(cur)].def.name : QString();
    std::vector<Tag> fresh;
    for (const TagDef &def : list) {
        Tag t;
        t.def = def;
        t.expr = KeyExpression::parse(def.expression, defs, mdx.path());
        fresh.push_back(std::move(t));
    }
    tags = std::move(fresh);
    cur = -1;
    for (size_t i = 0; i < tags.size(); ++i)
        if (!current.isEmpty() && tags[i].def.name.compare(current, Qt::CaseInsensitive) == 0)
            cur = int(i);
    cachedPos = -1;
}

void Table::Impl::attachIndex(bool mustExist)
{
    const QString mdxPath = FileResolver::sibling(path, QStringLiteral(".mdx"));
    ProductionIndex::Header h;
    bool ok = ProductionIndex::isUsable(mdxPath);
    if (ok) {
        try {
            mdx.open(mdxPath, true);
        } catch (const DbfError &) {
            mdx.open(mdxPath, false);
        }
        ok = mdx.readHeader(&h);
    }
    if (!ok) {
        mdx.close();
        if (mustExist)
            fail(QStringLiteral("its production index %1 is missing or damaged; clear the table's index flag "
                                "to open it without the index")
                     .arg(QFileInfo(mdxPath).fileName()));
        return;
    }
    hasMdx = true;
    mdxEpoch = h.epoch;
    logPos = h.logCount;
    loadTagDefs(h.tags);
}

// ---------------------------------------------------------------------------------------------
// Keeping up with other cursors

void Table::Impl::sync()
{
    if (exclusive)
        return;
    if (networkFolder) {
        // NFS and SMB clients keep file data in their own cache; taking a lock makes them drop
        // it, so every look at the table goes through the lock there.
        dbf.lock(kWriteLock, 1, PosixFile::Lock::Shared);
        try {
            catchUp();
        } catch (...) {
            dbf.unlock(kWriteLock, 1);
            throw;
        }
        dbf.unlock(kWriteLock, 1);
        return;
    }
    QByteArray h = dbf.readExactly(0, 32, QStringLiteral("the table header is cut short"));
    if (le32(h.constData() + 4) == knownCount && le32(h.constData() + kChangeCounterOffset) == knownGen
        && bool(h[kMdxFlagOffset]) == hasMdx)
        return;
    dbf.lock(kWriteLock, 1, PosixFile::Lock::Shared);
    try {
        catchUp();
    } catch (...) {
        dbf.unlock(kWriteLock, 1);
        throw;
    }
    dbf.unlock(kWriteLock, 1);
}

void Table::Impl::dropIndexes()
{
    for (Tag &t : tags) {
        t.index.reset();
        t.pending.clear();
    }
    cachedPos = -1;
}

// Brings this cursor up to date with the file; the caller holds the write lock (either kind).
void Table::Impl::catchUp()
{
    const QByteArray h = dbf.readExactly(0, 32, QStringLiteral("the table header is cut short"));
    const quint32 count = le32(h.constData() + 4);
    const quint32 gen = le32(h.constData() + kChangeCounterOffset);
    const quint32 oldCount = knownCount;
    const bool changed = count != knownCount || gen != knownGen;
    header = h;
    if (count > knownCount && qint64(headerLen) + qint64(count) * recordLen > dbf.size())
        fail(QStringLiteral("the file is shorter than its header says (%1 records, %2 bytes); it was cut short or damaged")
                 .arg(count).arg(dbf.size()));
    if (changed)
        invalidateCaches();
    if (!hasMdx && h[kMdxFlagOffset]) // another workstation added the first tag
        attachIndex(false);
    QList<quint32> recnos;
    bool rebuild = count < oldCount;
    if (hasMdx) {
        ProductionIndex::Header mh;
        // The tag definitions are read again only when the index was rewritten (new epoch).
        const bool quick = mdx.readCounters(&mh) && mh.epoch == mdxEpoch && !mdxDamaged;
        if (!quick && !mdx.readHeader(&mh)) {
            mdxDamaged = true;
            rebuild = true;
        } else if (mh.epoch != mdxEpoch) {
            mdxEpoch = mh.epoch;
            logPos = mh.logCount;
            loadTagDefs(mh.tags);
            mdxDamaged = false;
        } else if (mh.logCount != logPos) {
            if (mh.logCount < logPos || !mdx.readLog(logPos, mh.logCount, &recnos))
                rebuild = true;
            logPos = mh.logCount;
        }
    }
    knownCount = count;
    knownGen = gen;
    if (rebuild) {
        dropIndexes();
        return;
    }
    // Rows past the count this cursor knew are new whether or not the log names them.
    for (quint32 r = oldCount + 1; r <= count; ++r)
        recnos.append(r);
    applyChanges(recnos);
}

std::optional<QByteArray> Table::Impl::keyOfRecord(const Tag &tag, const char *p) const
{
    if (p[0] == '*')
        return std::nullopt;
    QByteArray key = tag.expr.evaluate([&](int f) {
        return QByteArray::fromRawData(p + offsets[size_t(f)], defs[f].length);
    });
    key.detach(); // a key made of one field may still point into the record buffer
    return key;
}

void Table::Impl::applyChanges(const QList<quint32> &recnos)
{
    bool any = false;
    for (const Tag &t : tags)
        any = any || t.index;
    if (!any || recnos.isEmpty())
        return;
    QSet<quint32> seen;
    std::vector<std::pair<quint32, QByteArray>> rows;
    for (quint32 r : recnos) {
        if (r == 0 || seen.contains(r))
            continue;
        seen.insert(r);
        rows.emplace_back(r, r <= knownCount ? readRecordFresh(r) : QByteArray());
    }
    for (size_t i = 0; i < tags.size(); ++i) {
        Tag &t = tags[i];
        if (!t.index)
            continue;
        KeyChanges changes;
        changes.reserve(rows.size());
        for (const auto &[r, bytes] : rows)
            changes.emplace_back(r, bytes.isEmpty() ? std::nullopt : keyOfRecord(t, bytes.constData()));
        t.change(std::move(changes), int(i) == cur);
    }
}

void Table::Impl::ensureTag(int t)
{
    if (tags[size_t(t)].index && !mdxDamaged) {
        tags[size_t(t)].settle();
        return;
    }
    const QString name = tags[size_t(t)].def.name;
    const bool locked = !exclusive;
    if (locked)
        dbf.lock(kWriteLock, 1, PosixFile::Lock::Shared);
    try {
        if (locked)
            catchUp(); // may read the tag list again (another workstation rewrote the index)
        int now = -1;
        for (size_t i = 0; i < tags.size(); ++i)
            if (tags[i].def.name == name)
                now = int(i);
        if (now < 0)
            fail(QStringLiteral("index tag %1 was removed by another workstation").arg(name));
        Tag &tag = tags[size_t(now)];
        if (!tag.index) {
            std::vector<TagIndex::Entry> entries;
            entries.reserve(knownCount);
            const qint64 chunkRecords = qMax<qint64>(1, (1 << 20) / recordLen);
            for (quint32 first = 1; first <= knownCount; first += quint32(chunkRecords)) {
                const quint32 n = quint32(qMin<qint64>(chunkRecords, knownCount - first + 1));
                const QByteArray chunk = dbf.readExactly(headerLen + qint64(first - 1) * recordLen,
                                                         qint64(n) * recordLen,
                                                         QStringLiteral("the table is cut short"));
                for (quint32 i = 0; i < n; ++i) {
                    auto key = keyOfRecord(tag, chunk.constData() + qint64(i) * recordLen);
                    if (key)
                        entries.push_back({first + i, std::move(*key)});
                }
            }
            auto index = std::make_unique<TagIndex>();
            index->build(std::move(entries), knownCount);
            tag.index = std::move(index);
            cachedPos = -1;
        }
    } catch (...) {
        if (locked)
            dbf.unlock(kWriteLock, 1);
        throw;
    }
    if (locked)
        dbf.unlock(kWriteLock, 1);
}

// ---------------------------------------------------------------------------------------------
// Reading rows

QByteArray Table::Impl::readRecordFresh(quint32 r) const
{
    return dbf.readExactly(headerLen + qint64(r - 1) * recordLen, recordLen,
                           QStringLiteral("record %1 is cut short; the file was truncated").arg(r));
}

const char *Table::Impl::record(quint32 r)
{
    if (r >= cacheFirst && r < cacheFirst + cacheCount && cacheCount) {
        if (cacheData != cache.constData())
            dbf.checkMapped(); // rows read in place: the file may have been cut short since
        return cacheData + qint64(r - cacheFirst) * recordLen;
    }
    quint32 n = 1;
    if (r == lastFetched + 1 || r == 1) // reading in record order: read ahead
        n = quint32(qMin<qint64>(qMax<qint64>(1, kReadWindow / recordLen), knownCount - r + 1));
    // On a local disk the rows are read in place from the page cache.
    if (const char *mapped = dbf.view(headerLen + qint64(r - 1) * recordLen, qint64(n) * recordLen)) {
        cacheData = mapped;
        cacheFirst = r;
        cacheCount = n;
        lastFetched = r + n - 1;
        return mapped;
    }
    // Large blocks are read into the previous block's buffer once no row points into it any
    // more: fresh memory for every block costs more than reading it.
    const qint64 bytes = qint64(n) * recordLen;
    QByteArray block;
    if (n > 1 && spare.isDetached() && spare.capacity() >= bytes)
        block = std::move(spare);
    spare = std::move(cache);
    block.resize(bytes);
    if (dbf.readInto(headerLen + qint64(r - 1) * recordLen, block.data(), bytes) != bytes)
        fail(QStringLiteral("record %1 is cut short; the file was truncated").arg(r));
    cache = std::move(block);
    cacheData = cache.constData();
    cacheFirst = r;
    cacheCount = n;
    lastFetched = r + n - 1;
    return cache.constData();
}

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
        } else if (c == ' ' || c == '\0') {
            for (int k = i; k < len; ++k)
                ok = ok && (d[k] == ' ' || d[k] == '\0');
            break;
        } else {
            ok = false;
        }
    }
    if (!ok)
        fail(QStringLiteral("field %1 holds a damaged memo pointer").arg(defs[f].name));
    if (!digits || block == 0)
        return 0;
    if (!memo.isOpen())
        fail(QStringLiteral("the table has no memo file"));
    return quint32(block);
}

QString Table::Impl::textOf(const char *p, int f)
{
    if (std::as_const(defs)[f].type == FieldType::Memo) {
        if (state == State::Edit || state == State::Append) {
            auto it = pendingMemo.constFind(f);
            if (it != pendingMemo.constEnd() && p == buf.constData())
                return decodeText(it->constData(), it->size());
        }
        const QByteArrayView m = memoView(p, f);
        QString text = decodeText(m.data(), m.size());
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
    switch (p[offsets[size_t(f)]]) {
    case 'T': case 't': case 'Y': case 'y': return true;
    case 'F': case 'f': case 'N': case 'n': return false;
    default: return std::nullopt;
    }
}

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

bool Table::Impl::visible(const char *p)
{
    if (p[0] == '*')
        return false;
    if (filtered && hasFilter)
        return filterObj.matches([&](int f) { return typed(p, f, true); });
    return true;
}

void Table::Impl::setRow(quint32 r, const char *p)
{
    rec = r;
    if (cacheCount && cacheData == cache.constData() && p >= cache.constData()
        && p + recordLen <= cache.constData() + cache.size()) {
        rowHold = cache; // shares the block; row is a view into it
        row = QByteArray::fromRawData(p, recordLen);
    } else if (cacheCount && cacheData != cache.constData()) {
        // A row read in place is copied, so it stays as it was read until the cursor moves.
        rowHold.clear();
        if (row.size() != recordLen || !row.isDetached())
            row = QByteArray(recordLen, Qt::Uninitialized);
        std::memcpy(row.data(), p, size_t(recordLen));
        dbf.checkMapped();
        // Every row starts with its deletion flag; anything else read in place is the zeros past
        // the end of a file cut short inside its last page.
        if (p[0] != ' ' && p[0] != '*' && headerLen + qint64(r) * recordLen > dbf.size())
            fail(QStringLiteral("record %1 is cut short; the file was truncated").arg(r));
    } else {
        rowHold.clear();
        row = QByteArray(p, recordLen);
    }
    if (cur >= 0 && tags[size_t(cur)].index && tags[size_t(cur)].index->contains(r))
        curKey = tags[size_t(cur)].index->keyOf(r);
    else if (cur >= 0)
        curKey = keyOfRecord(tags[size_t(cur)], p).value_or(QByteArray());
    atEof = atBof = false;
}

// ---------------------------------------------------------------------------------------------
// Moving

bool Table::Impl::syncMaster()
{
    // A row being edited or added stays put; the detail follows its master once it is posted.
    if (!master || state != State::Browse)
        return false;
    const bool hasRow = master->isOpen() && master->recNo();
    const QVariant v = hasRow ? master->value(masterField) : QVariant();
    const QVariant key = v.isValid() ? v : QVariant(QString());
    if (masterApplied && key == masterValue && hasRow == !rangeEmpty)
        return false;
    masterApplied = true;
    masterValue = key;
    if (cur < 0)
        return false; // the link waits for the cursor's tag
    rangeKey = searchKey({key}, true);
    rangeEmpty = !hasRow; // a master without rows has no detail rows
    ranged = true;
    cachedPos = -1;
    moveFirst();
    return true;
}

void Table::Impl::rangeBounds(int *lo, int *hi)
{
    TagIndex &ix = *tags[size_t(cur)].index;
    if (ranged && rangeEmpty) {
        *lo = *hi = 0;
    } else if (ranged) {
        *lo = ix.lowerBound(rangeKey);
        *hi = ix.prefixEnd(rangeKey);
    } else {
        *lo = 0;
        *hi = ix.size();
    }
}

// Position of the current row in the current tag, or of the place it would take.
int Table::Impl::currentPos()
{
    TagIndex &ix = *tags[size_t(cur)].index;
    if (cachedPos >= 0 && cachedVersion == ix.version() && cachedPos < ix.size() && ix.recnoAt(cachedPos) == rec)
        return cachedPos;
    const QByteArray key = ix.contains(rec) ? ix.keyOf(rec) : curKey;
    const int pos = ix.positionOf(key, rec);
    cachedVersion = ix.version();
    cachedPos = pos;
    return pos;
}

// Steps from the given start through the rows of the current order (natural order, or the current
// tag within its range) until one is visible, and makes it the current row.
bool Table::Impl::scanTo(Start start)
{
    const int step = (start == Start::First || start == Start::AfterCurrent) ? 1 : -1;
    if (cur < 0) {
        qint64 r = 1;
        switch (start) {
        case Start::First: r = 1; break;
        case Start::Last: r = knownCount; break;
        case Start::AfterCurrent: r = qint64(rec) + 1; break;
        case Start::BeforeCurrent: r = qMin<qint64>(qint64(rec) - 1, knownCount); break;
        }
        for (; r >= 1 && r <= qint64(knownCount); r += step) {
            const char *p = record(quint32(r));
            if (visible(p)) {
                setRow(quint32(r), p);
                return true;
            }
        }
        return false;
    }
    ensureTag(cur);
    int lo, hi;
    rangeBounds(&lo, &hi);
    TagIndex &ix = *tags[size_t(cur)].index;
    int pos = lo;
    switch (start) {
    case Start::First: pos = lo; break;
    case Start::Last: pos = hi - 1; break;
    case Start::AfterCurrent:
        pos = currentPos();
        if (pos < ix.size() && ix.recnoAt(pos) == rec)
            ++pos;
        pos = qMax(pos, lo);
        break;
    case Start::BeforeCurrent: pos = qMin(currentPos(), hi) - 1; break;
    }
    return walkTag(pos, step, lo, hi);
}

// Walks the current tag from pos by step within [lo, hi), and, when a prefix is given, only over
// keys starting with it, until a visible row; that row becomes current.
bool Table::Impl::walkTag(int pos, int step, int lo, int hi, const QByteArray &prefix)
{
    TagIndex &ix = *tags[size_t(cur)].index;
    for (; pos >= lo && pos < hi && (prefix.isNull() || ix.keyAt(pos).startsWith(prefix)); pos += step) {
        const quint32 r = ix.recnoAt(pos);
        const char *p = record(r);
        if (visible(p)) {
            setRow(r, p);
            cachedPos = pos;
            cachedVersion = ix.version();
            return true;
        }
    }
    return false;
}

bool Table::Impl::moveFirst()
{
    if (scanTo(Start::First))
        return true;
    rec = 0;
    atEof = atBof = true;
    return false;
}

bool Table::Impl::moveLast()
{
    if (scanTo(Start::Last))
        return true;
    rec = 0;
    atEof = atBof = true;
    return false;
}

bool Table::Impl::moveNext()
{
    if (rec == 0)
        return moveFirst();
    if (scanTo(Start::AfterCurrent))
        return true;
    atEof = true;
    return false;
}

bool Table::Impl::movePrior()
{
    if (rec == 0)
        return moveLast();
    if (scanTo(Start::BeforeCurrent))
        return true;
    atBof = true;
    return false;
}

// ---------------------------------------------------------------------------------------------
// Writing

QByteArray &Table::Impl::writable(int)
{
    if (state == State::SetKey)
        return keyBuf;
    if (state != State::Edit && state != State::Append)
        fail(QStringLiteral("the table is not in edit or append state"));
    return buf;
}

void Table::Impl::writeField(int f, const QVariant &value)
{
    QByteArray &target = writable(f);
    const FieldDef &def = defs[f];
    char *d = target.data() + offsets[size_t(f)];
    const int n = def.length;
    if (state == State::SetKey)
        keyFieldsSet.insert(f);
    const bool null = !value.isValid() || value.isNull()
                      || (value.typeId() == QMetaType::QDate && !value.toDate().isValid());
    switch (def.type) {
    case FieldType::Character: {
        QByteArray b = null ? QByteArray() : encodeText(value.toString());
        std::memset(d, ' ', size_t(n));
        std::memcpy(d, b.constData(), size_t(qMin<qsizetype>(n, b.size())));
        return;
    }
    case FieldType::Memo: {
        if (state == State::SetKey)
            fail(QStringLiteral("memo field %1 cannot be part of a key").arg(def.name));
        QByteArray b;
        if (!null)
            b = value.typeId() == QMetaType::QByteArray ? value.toByteArray() : encodeText(value.toString());
        pendingMemo.insert(f, b);
        return;
    }
    case FieldType::Numeric: {
        std::memset(d, ' ', size_t(n));
        if (null)
            return;
        bool ok = true;
        double v = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok) : value.toDouble(&ok);
        if (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())
            return;
        if (!ok || !std::isfinite(v))
            fail(QStringLiteral("%1 is not a number for field %2").arg(value.toString(), def.name));
        QByteArray text = QByteArray::number(v, 'f', def.decimals);
        if (text == "-0" || (text.startsWith("-0.") && text.count('0') == text.size() - 2))
            text.remove(0, 1);
        if (text.size() > n)
            fail(QStringLiteral("the value %1 does not fit field %2 (%3 characters)")
                     .arg(QString::fromLatin1(text), def.name)
                     .arg(n));
        std::memcpy(d + (n - text.size()), text.constData(), size_t(text.size()));
        return;
    }
    case FieldType::Date: {
        std::memset(d, ' ', size_t(n));
        if (null)
            return;
        QDate date = value.toDate();
        if (value.typeId() == QMetaType::QString)
            date = QDate::fromString(value.toString(), QStringLiteral("yyyyMMdd"));
        if (!date.isValid())
            fail(QStringLiteral("%1 is not a date for field %2").arg(value.toString(), def.name));
        if (date.year() < 1 || date.year() > 9999)
            fail(QStringLiteral("the date %1 does not fit field %2").arg(date.toString(Qt::ISODate), def.name));
        const QByteArray text = date.toString(QStringLiteral("yyyyMMdd")).toLatin1();
        std::memcpy(d, text.constData(), 8);
        return;
    }
    case FieldType::Logical:
        d[0] = null ? '?' : (value.toBool() ? 'T' : 'F');
        if (value.typeId() == QMetaType::QString && !null) {
            const QString s = value.toString().trimmed().toUpper();
            d[0] = (s == "T" || s == "Y" || s == "TRUE" || s == "1") ? 'T' : 'F';
        }
        return;
    }
}

void Table::Impl::writeHeaderCounters(quint32 count, quint32 gen)
{
    const QDate today = QDate::currentDate();
    header[1] = char(today.year() - 1900);
    header[2] = char(today.month());
    header[3] = char(today.day());
    putLe32(header.data() + 4, count);
    putLe32(header.data() + kChangeCounterOffset, gen);
    dbf.writeAt(0, header.left(20));
    knownCount = count;
    knownGen = gen;
    wrote = true;
}

void Table::Impl::logChange(quint32 recno)
{
    if (!hasMdx)
        return;
    if (mdxDamaged) { // repair the header with the tags this cursor knows
        QList<TagDef> list;
        for (const Tag &t : tags)
            list.append(t.def);
        mdx.writeHeader(list, ++mdxEpoch);
        logPos = 0;
        mdxDamaged = false;
        dropIndexes();
    }
    quint32 epoch = mdxEpoch;
    const quint32 count = mdx.appendLog(logPos, recno, &epoch);
    if (count == 0) { // the log started over; every other cursor recomputes its tags
        mdxEpoch = epoch;
        logPos = 0;
    } else {
        logPos = count;
    }
}

void Table::Impl::patchOwnTags(quint32 recno, const char *p)
{
    for (size_t i = 0; i < tags.size(); ++i) {
        Tag &t = tags[i];
        if (t.index)
            t.change({{recno, keyOfRecord(t, p)}}, int(i) == cur);
    }
    if (cur >= 0 && recno == rec)
        curKey = keyOfRecord(tags[size_t(cur)], p).value_or(QByteArray());
    cachedPos = -1;
}

void Table::Impl::lockRecord(quint32 r)
{
    if (lockHeld && lockedRec == r)
        return;
    if (!dbf.tryLock(kRecordLockBase + r, 1, PosixFile::Lock::Exclusive))
        throw DbfError::lockConflict(path, QStringLiteral("record %1 is locked by another user").arg(r));
    lockHeld = true;
    lockedRec = r;
}

void Table::Impl::unlockRecord()
{
    if (lockHeld)
        dbf.unlock(kRecordLockBase + lockedRec, 1);
    lockHeld = false;
    lockedRec = 0;
}

QByteArray Table::Impl::searchKey(const QVariantList &values, bool exact) const
{
    const KeyExpression &expr = tags[size_t(cur)].expr;
    QByteArray key = expr.keyFor(values);
    // An exact search on every part of a text key matches the whole padded key, not a prefix.
    if (exact && expr.type() == KeyExpression::Type::Character && values.size() >= expr.partCount())
        key = key.leftJustified(expr.keyLength(), ' ');
    return key;
}

QVariantList Table::Impl::keyBufferValues() const
{
    QVariantList values;
    const KeyExpression &expr = tags[size_t(cur)].expr;
    for (int f : expr.fieldIndexes()) {
        if (!keyFieldsSet.contains(f))
            break;
        const char *p = keyBuf.constData();
        const_cast<Impl *>(this)->typed(p, f, true);
        values.append(const_cast<Impl *>(this)->typed(p, f, true));
    }
    return values;
}

// ---------------------------------------------------------------------------------------------
// Table

Table::Table()
    : d(std::make_unique<Impl>())
{
}

Table::~Table()
{
    try {
        close();
    } catch (...) {
        // Only the final flush of posted rows can fail here; those rows were written through at
        // their post, and a destructor has nobody to tell. Callers that must know call close().
    }
}

void Table::create(const QString &path, const QList<FieldDef> &fields, const QList<TagDef> &tags)
{
    const QString target = FileResolver::resolve(path);
    if (fields.isEmpty())
        throw DbfError(target, QStringLiteral("a table needs at least one field"));
    if (fields.size() > 255)
        throw DbfError(target, QStringLiteral("a table holds at most 255 fields"));
    QList<FieldDef> defs;
    QSet<QString> names;
    int recordLen = 1;
    bool memo = false;
    for (FieldDef f : fields) {
        f.name = f.name.toUpper();
        if (!validFieldName(f.name))
            throw DbfError(target, QStringLiteral("%1 is not a valid field name").arg(f.name));
        if (names.contains(f.name))
            throw DbfError(target, QStringLiteral("field %1 is declared twice").arg(f.name));
        names.insert(f.name);
        switch (f.type) {
        case FieldType::Character:
            if (f.length < 1 || f.length > 254)
                throw DbfError(target, QStringLiteral("field %1 needs a length of 1 to 254").arg(f.name));
            f.decimals = 0;
            break;
        case FieldType::Numeric:
            if (f.length < 1 || f.length > 20 || f.decimals < 0 || (f.decimals > 0 && f.decimals > f.length - 2))
                throw DbfError(target, QStringLiteral("field %1 has an invalid size").arg(f.name));
            break;
        case FieldType::Date: f.length = 8; f.decimals = 0; break;
        case FieldType::Logical: f.length = 1; f.decimals = 0; break;
        case FieldType::Memo: f.length = 10; f.decimals = 0; memo = true; break;
        default:
            throw DbfError(target, QStringLiteral("field %1 has an unknown type").arg(f.name));
        }
        recordLen += f.length;
        defs.append(f);
    }
    if (recordLen > 65535)
        throw DbfError(target, QStringLiteral("the record is longer than 65535 bytes"));
    for (const TagDef &t : tags)
        KeyExpression::parse(t.expression, defs, target); // a bad key fails before any file is written

    const int headerLen = 32 + 32 * int(defs.size()) + 1;
    QByteArray h(headerLen, '\0');
    h[0] = char(memo ? 0x8B : 0x03);
    const QDate today = QDate::currentDate();
    h[1] = char(today.year() - 1900);
    h[2] = char(today.month());
    h[3] = char(today.day());
    putLe16(h.data() + 8, quint16(headerLen));
    putLe16(h.data() + 10, quint16(recordLen));
    h[kMdxFlagOffset] = char(tags.isEmpty() ? 0 : 1);
    h[kLanguageDriverOffset] = kLanguageDriverAnsi;
    for (int i = 0; i < defs.size(); ++i) {
        char *p = h.data() + 32 + 32 * i;
        const QByteArray name = defs[i].name.toLatin1();
        std::memcpy(p, name.constData(), size_t(name.size()));
        p[11] = char(defs[i].type);
        p[16] = char(defs[i].length);
        p[17] = char(defs[i].decimals);
    }
    h[headerLen - 1] = '\x0d';
    h.append('\x1a');

    PosixFile f;
    f.open(target, true, true);
    f.writeAt(0, h);
    f.sync();
    f.close();

    const QString dbtPath = FileResolver::sibling(target, QStringLiteral(".dbt"));
    const QString mdxPath = FileResolver::sibling(target, QStringLiteral(".mdx"));
    if (memo)
        MemoFile::create(dbtPath, MemoFile::Style::DBase4);
    else if (QFileInfo::exists(dbtPath))
        QFile::remove(dbtPath);
    if (!tags.isEmpty())
        ProductionIndex::create(mdxPath, tags, quint32(QDateTime::currentSecsSinceEpoch()));
    else if (QFileInfo::exists(mdxPath))
        QFile::remove(mdxPath);
}

void Table::open(const QString &path, bool exclusive)
{
    close();
    Impl &m = *d;
    // A restore or update that stopped half way is finished before any of its tables is read.
    const QString folder = QFileInfo(path).absolutePath();
    if (FileSetCommit::pending(folder))
        FileSetCommit::recover(folder);
    m.path = FileResolver::resolve(path);
    if (!QFileInfo::exists(m.path))
        throw DbfError(m.path, QStringLiteral("the table file does not exist"));
    try {
        try {
            m.dbf.open(m.path, true);
        } catch (const DbfError &) {
            m.dbf.open(m.path, false); // a read-only file still reads; a write then fails clearly
        }
        const PackFiles pack = packFiles(m.path, FileResolver::sibling(m.path, QStringLiteral(".dbt")));
        if (QFileInfo::exists(pack.mark)) {
            // A pack stopped while copying its finished files over this table: finish it first,
            // but only when the mark is this table's. A table put in place by a restore, an
            // update or another program is a different file, which the packed copy would undo.
            if (!m.dbf.tryLock(kOpenMarker, 1, PosixFile::Lock::Exclusive))
                throw DbfError::lockConflict(m.path, QStringLiteral("the table is being packed by another workstation"));
            if (!packMarkBelongsTo(pack, m.dbf)) {
                FileSetCommit::clearPackMarks(m.path);
            } else {
                if (!QFileInfo::exists(pack.newTable))
                    m.fail(QStringLiteral("an interrupted pack left its mark but not its packed table"));
                finishPack(m.dbf, pack);
            }
        }
        if (!m.dbf.tryLock(kOpenMarker, 1, exclusive ? PosixFile::Lock::Exclusive : PosixFile::Lock::Shared)) {
            throw DbfError::lockConflict(m.path, exclusive ? QStringLiteral("the table is in use by another workstation or window")
                                                           : QStringLiteral("the table is opened exclusively elsewhere"));
        }
        m.exclusive = exclusive;
        m.networkFolder = onNetworkFileSystem(m.path);
        m.dbf.setMappable(!m.networkFolder);
        m.loadLayout();
        if (exclusive)
            m.dropRowsPastCount();
        if (m.hasMemoFields) {
            const QString dbtPath = FileResolver::sibling(m.path, QStringLiteral(".dbt"));
            if (!QFileInfo::exists(dbtPath))
                m.fail(QStringLiteral("its memo file %1 is missing").arg(QFileInfo(dbtPath).fileName()));
            const auto style = m.version == 0x83 ? MemoFile::Style::DBase3 : MemoFile::Style::DBase4;
            try {
                m.memo.open(dbtPath, style, true);
            } catch (const DbfError &) {
                m.memo.open(dbtPath, style, false);
            }
            m.memo.setMappable(!m.networkFolder);
        }
        if (m.header[kMdxFlagOffset])
            m.attachIndex(true);
        m.state = State::Browse;
        m.moveFirst();
    } catch (...) {
        m.memo.close();
        m.mdx.close();
        m.dbf.close();
        m.state = State::Inactive;
        m.hasMdx = false;
        m.tags.clear();
        throw;
    }
}

void Table::close()
{
    Impl &m = *d;
    if (m.state == State::Inactive)
        return;
    if (m.state != State::Browse)
        cancel();
    std::exception_ptr error;
    if (m.wrote) {
        try {
            flush();
        } catch (...) {
            error = std::current_exception();
        }
    }
    Table *master = m.master;
    QString masterField = m.masterField;
    m.memo.close();
    m.mdx.close();
    m.dbf.close();
    // The master link is part of how the cursor was set up, not of the open table: it stays.
    d = std::make_unique<Impl>();
    d->master = master;
    d->masterField = masterField;
    if (error)
        std::rethrow_exception(error);
}

bool Table::isOpen() const { return d->state != State::Inactive; }
bool Table::isExclusive() const { return d->exclusive; }
QString Table::path() const { return d->path; }
Table::State Table::state() const { return d->state; }
QList<FieldDef> Table::fields() const { return d->defs; }
int Table::fieldCount() const { return int(d->defs.size()); }

int Table::fieldIndex(const QString &name) const
{
    auto it = d->byName.constFind(name.toUpper());
    return it == d->byName.constEnd() ? -1 : *it;
}

bool Table::hasField(const QString &name) const { return fieldIndex(name) >= 0; }

// ---- navigation ----

// Moving away from a row that is being edited or added posts it first, as the grids expect; a
// search key being typed is dropped.
static void leaveEditing(Table &t)
{
    switch (t.state()) {
    case Table::State::Edit:
    case Table::State::Append:
        t.post();
        break;
    case Table::State::SetKey:
        t.cancel();
        break;
    default:
        break;
    }
}

void Table::first()
{
    leaveEditing(*this);
    d->requireOpen();
    d->sync();
    if (!d->syncMaster())
        d->moveFirst();
}

void Table::last()
{
    leaveEditing(*this);
    d->requireOpen();
    d->sync();
    d->syncMaster();
    d->moveLast();
}

void Table::next()
{
    leaveEditing(*this);
    d->requireOpen();
    if (!d->readAheadHolds(d->rec + 1))
        d->sync();
    if (!d->syncMaster())
        d->moveNext();
}

void Table::prior()
{
    leaveEditing(*this);
    d->requireOpen();
    if (!d->readAheadHolds(d->rec - 1))
        d->sync();
    if (!d->syncMaster())
        d->movePrior();
}

bool Table::eof() const
{
    if (d->state == State::Inactive)
        return true;
    d->syncMaster();
    return d->atEof;
}

bool Table::bof() const
{
    if (d->state == State::Inactive)
        return true;
    d->syncMaster();
    return d->atBof;
}

bool Table::isEmpty() const
{
    return recordCount() == 0;
}

int Table::recordCount() const
{
    Impl &m = *d;
    if (m.state == State::Inactive)
        return 0;
    m.sync();
    m.syncMaster();
    if (m.cur >= 0) {
        m.ensureTag(m.cur);
        int lo, hi;
        m.rangeBounds(&lo, &hi);
        if (!(m.filtered && m.hasFilter))
            return hi - lo;
        int n = 0;
        TagIndex &ix = *m.tags[size_t(m.cur)].index;
        for (int pos = lo; pos < hi; ++pos)
            n += m.visible(m.record(ix.recnoAt(pos))) ? 1 : 0;
        return n;
    }
    if (m.visibleCount >= 0)
        return m.visibleCount;
    if (!(m.filtered && m.hasFilter)) {
        for (Tag &tag : m.tags) { // any tag in memory lists exactly the rows not deleted
            if (tag.index) {
                tag.settle();
                return m.visibleCount = tag.index->size();
            }
        }
    }
    int n = 0;
    for (quint32 r = 1; r <= m.knownCount; ++r)
        n += m.visible(m.record(r)) ? 1 : 0;
    m.visibleCount = n;
    return n;
}

quint32 Table::recNo() const { return d->rec; }
Bookmark Table::bookmark() const { return d->rec; }

bool Table::gotoBookmark(Bookmark bookmark)
{
    leaveEditing(*this);
    Impl &m = *d;
    m.requireOpen();
    m.sync();
    m.syncMaster();
    if (bookmark == 0 || bookmark > m.knownCount)
        return false;
    const QByteArray r = m.readRecordFresh(bookmark);
    if (!m.visible(r.constData()))
        return false;
    if (m.cur >= 0) {
        m.ensureTag(m.cur);
        TagIndex &ix = *m.tags[size_t(m.cur)].index;
        if (!ix.contains(bookmark))
            return false;
        if (m.ranged && (m.rangeEmpty || !ix.keyOf(bookmark).startsWith(m.rangeKey)))
            return false;
    }
    m.setRow(bookmark, r.constData());
    m.cachedPos = -1;
    return true;
}

bool Table::gotoCursor(const Table &other)
{
    if (!other.isOpen() || !other.recNo())
        return false;
    if (QFileInfo(other.path()).canonicalFilePath() != QFileInfo(path()).canonicalFilePath())
        throw DbfError(path(), QStringLiteral("the other cursor is on another table (%1)").arg(other.path()));
    return gotoBookmark(other.recNo());
}

void Table::refresh()
{
    Impl &m = *d;
    m.requireOpen();
    m.sync();
    if (m.rec && m.rec <= m.knownCount && m.state == State::Browse) {
        const QByteArray r = m.readRecordFresh(m.rec);
        if (r[0] != '*') {
            m.setRow(m.rec, r.constData());
            return;
        }
        if (!m.moveNext())
            m.movePrior();
    }
}

// ---- field reads ----

QVariant Table::value(int f) const
{
    Impl &m = *d;
    return m.typed(m.active().constData(), m.checked(f), false);
}

QVariant Table::value(const QString &field) const { return value(d->field(field)); }

QString Table::text(int f) const
{
    Impl &m = *d;
    const char *p = m.active().constData();
    switch (std::as_const(m.defs)[m.checked(f)].type) {
    case FieldType::Character:
    case FieldType::Memo:
        return m.textOf(p, f);
    case FieldType::Date: {
        const QDate date = m.dateOf(p, f);
        return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString();
    }
    case FieldType::Logical: {
        const std::optional<bool> b = m.logicalOf(p, f);
        return b ? (*b ? QStringLiteral("T") : QStringLiteral("F")) : QString();
    }
    case FieldType::Numeric:
        return QString::fromLatin1(QByteArray(p + m.offsets[size_t(f)], std::as_const(m.defs)[f].length).trimmed());
    }
    return {};
}

QString Table::text(const QString &field) const { return text(d->field(field)); }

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

double Table::number(const QString &field) const { return number(d->field(field)); }

int Table::integer(int f) const
{
    return int(std::llround(number(f)));
}

int Table::integer(const QString &field) const { return integer(d->field(field)); }

QDate Table::date(int f) const
{
    Impl &m = *d;
    if (std::as_const(m.defs)[m.checked(f)].type != FieldType::Date)
        return value(f).toDate();
    return m.dateOf(m.active().constData(), f);
}

QDate Table::date(const QString &field) const { return date(d->field(field)); }

bool Table::boolean(int f) const
{
    Impl &m = *d;
    if (std::as_const(m.defs)[m.checked(f)].type != FieldType::Logical)
        return value(f).toBool();
    return m.logicalOf(m.active().constData(), f).value_or(false);
}

bool Table::boolean(const QString &field) const { return boolean(d->field(field)); }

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
    if (m.state == State::Edit || m.state == State::Append) {
        auto it = m.pendingMemo.constFind(f);
        if (it != m.pendingMemo.constEnd())
            return *it;
    }
    return m.memoBody(m.active().constData(), f);
}

bool Table::isNull(const QString &field) const
{
    return !value(field).isValid();
}

// ---- field writes ----

void Table::setText(const QString &field, const QString &value) { d->writeField(d->field(field), value); }
void Table::setInteger(const QString &field, int value) { d->writeField(d->field(field), value); }
void Table::setNumber(const QString &field, double value) { d->writeField(d->field(field), value); }
void Table::setDate(const QString &field, const QDate &value)
{
    d->writeField(d->field(field), value.isValid() ? QVariant(value) : QVariant());
}
void Table::setBoolean(const QString &field, bool value) { d->writeField(d->field(field), value); }
void Table::setMemo(const QString &field, const QString &value) { d->writeField(d->field(field), value); }
void Table::setMemoBytes(const QString &field, const QByteArray &value)
{
    d->writeField(d->field(field), QVariant(value));
}
void Table::setValue(const QString &field, const QVariant &value) { d->writeField(d->field(field), value); }
void Table::setNull(const QString &field) { d->writeField(d->field(field), QVariant()); }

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
                d->writeField(target, d->defs[target].type == FieldType::Memo ? QVariant(bytes)
                                                                              : QVariant(decodeText(bytes.constData(), bytes.size())));
            continue;
        }
        const QVariant v = source.value(i);
        if (v.isValid())
            d->writeField(target, v);
    }
}

// ---- editing ----

void Table::append()
{
    Impl &m = *d;
    m.requireOpen();
    if (m.state != State::Browse)
        m.fail(QStringLiteral("the table is already being edited"));
    m.sync();
    m.syncMaster();
    m.buf = m.blankRow;
    m.pendingMemo.clear();
    m.state = State::Append;
    if (m.master && m.masterApplied) {
        // A new detail row belongs to the master's current row.
        const int linkField = m.cur >= 0 && !m.tags[size_t(m.cur)].expr.fieldIndexes().isEmpty()
                                  ? m.tags[size_t(m.cur)].expr.fieldIndexes().first()
                                  : -1;
        if (linkField >= 0)
            m.writeField(linkField, m.masterValue);
    }
}

void Table::edit()
{
    Impl &m = *d;
    m.requireOpen();
    if (m.state == State::Edit)
        return;
    if (m.state != State::Browse)
        m.fail(QStringLiteral("the table is already being edited"));
    m.sync();
    if (!m.rec)
        m.fail(QStringLiteral("there is no current row to edit"));
    m.lockRecord(m.rec);
    try {
        const QByteArray r = m.readRecordFresh(m.rec);
        if (r[0] == '*')
            m.fail(QStringLiteral("record %1 was deleted by another user").arg(m.rec));
        m.row = r;
        m.buf = r;
    } catch (...) {
        m.unlockRecord();
        throw;
    }
    m.pendingMemo.clear();
    m.state = State::Edit;
}

void Table::post()
{
    Impl &m = *d;
    m.requireOpen();
    if (m.state == State::SetKey) {
        m.state = State::Browse;
        return;
    }
    if (m.state != State::Edit && m.state != State::Append)
        m.fail(QStringLiteral("the table is not in edit or append state"));
    const bool appending = m.state == State::Append;
    m.dbf.lock(kWriteLock, 1, PosixFile::Lock::Exclusive);
    quint32 recno = 0;
    try {
        m.catchUp();
        recno = appending ? m.knownCount + 1 : m.rec;
        QList<int> memoFields;
        QList<QByteArray> memoBodies;
        for (auto it = m.pendingMemo.constBegin(); it != m.pendingMemo.constEnd(); ++it) {
            std::memset(m.buf.data() + m.offsets[size_t(it.key())], ' ', size_t(m.defs[it.key()].length));
            if (it->isEmpty())
                continue;
            memoFields.append(it.key());
            memoBodies.append(*it);
        }
        if (!memoBodies.isEmpty() && !m.memo.isOpen())
            m.fail(QStringLiteral("the table has no memo file"));
        const QList<quint32> blocks = m.memo.appendAll(memoBodies);
        for (int i = 0; i < blocks.size(); ++i) {
            char *p = m.buf.data() + m.offsets[size_t(memoFields[i])];
            const int len = m.defs[memoFields[i]].length;
            const QByteArray block = QByteArray::number(blocks[i]);
            if (len == 4)
                putLe32(p, blocks[i]);
            else
                std::memcpy(p + (len - block.size()), block.constData(), size_t(block.size()));
        }
        m.logChange(recno);
        QByteArray out = m.buf;
        out[0] = ' ';
        if (appending)
            out.append('\x1a');
        m.dbf.writeAt(m.headerLen + qint64(recno - 1) * m.recordLen, out);
        m.writeHeaderCounters(appending ? recno : m.knownCount, m.knownGen + 1);
        m.invalidateCaches();
        m.patchOwnTags(recno, out.constData());
    } catch (...) {
        m.dbf.unlock(kWriteLock, 1);
        throw;
    }
    m.dbf.unlock(kWriteLock, 1);
    m.unlockRecord();
    m.pendingMemo.clear();
    m.state = State::Browse;
    m.setRow(recno, m.buf.constData());
    m.row[0] = ' ';
    m.cachedPos = -1;
}

void Table::cancel()
{
    Impl &m = *d;
    if (m.state == State::Inactive)
        return;
    m.unlockRecord();
    m.pendingMemo.clear();
    m.buf.clear();
    m.state = State::Browse;
}

void Table::deleteRecord()
{
    Impl &m = *d;
    m.requireOpen();
    if (m.state == State::Append) {
        cancel();
        return;
    }
    if (m.state == State::SetKey)
        m.state = State::Browse;
    m.sync();
    if (!m.rec)
        m.fail(QStringLiteral("there is no current row to delete"));
    m.lockRecord(m.rec);
    const quint32 recno = m.rec;
    m.dbf.lock(kWriteLock, 1, PosixFile::Lock::Exclusive);
    try {
        m.catchUp();
        m.logChange(recno);
        m.dbf.writeAt(m.headerLen + qint64(recno - 1) * m.recordLen, QByteArray(1, '*'));
        m.writeHeaderCounters(m.knownCount, m.knownGen + 1);
        m.invalidateCaches();
        QByteArray gone = m.row;
        gone[0] = '*';
        m.patchOwnTags(recno, gone.constData());
    } catch (...) {
        m.dbf.unlock(kWriteLock, 1);
        m.unlockRecord();
        throw;
    }
    m.dbf.unlock(kWriteLock, 1);
    m.unlockRecord();
    m.pendingMemo.clear();
    m.state = State::Browse;
    // The cursor moves on to the next row, or back to the one before at the end.
    if (!m.moveNext()) {
        if (!m.movePrior()) {
            m.rec = 0;
            m.atEof = m.atBof = true;
        } else {
            m.atEof = true;
        }
    }
}

void Table::flush()
{
    Impl &m = *d;
    if (m.state == State::Inactive)
        return;
    m.dbf.sync();
    m.memo.sync();
    m.mdx.sync();
    m.wrote = false;
}

bool Table::isRecordLocked() const
{
    Impl &m = *d;
    if (m.state == State::Inactive || !m.rec)
        return false;
    return m.dbf.isLockedByOther(kRecordLockBase + m.rec, 1);
}

bool Table::holdsRecordLock() const
{
    return d->lockHeld && d->lockedRec == d->rec && d->rec;
}

// ---- tags ----

QList<TagDef> Table::tags() const
{
    QList<TagDef> out;
    for (const Tag &t : d->tags)
        out.append(t.def);
    return out;
}

void Table::addTag(const QString &name, const QString &expression)
{
    Impl &m = *d;
    m.requireOpen();
    const QString tagName = name.trimmed().toUpper();
    if (!validFieldName(tagName))
        m.fail(QStringLiteral("%1 is not a valid tag name").arg(name));
    KeyExpression::parse(expression, m.defs, m.path);
    m.dbf.lock(kWriteLock, 1, PosixFile::Lock::Exclusive);
    try {
        m.catchUp();
        if (!m.hasMdx || m.mdxDamaged) {
            const QString mdxPath = FileResolver::sibling(m.path, QStringLiteral(".mdx"));
            m.mdx.close();
            ProductionIndex::create(mdxPath, {}, quint32(QDateTime::currentSecsSinceEpoch()));
            m.mdx.open(mdxPath, true);
            ProductionIndex::Header h;
            m.mdx.readHeader(&h);
            m.mdxEpoch = h.epoch;
            m.tags.clear();
            m.cur = -1;
            m.hasMdx = true;
            m.mdxDamaged = false;
            m.header[kMdxFlagOffset] = 1;
            m.dbf.writeAt(kMdxFlagOffset, QByteArray(1, '\x01'));
        }
        QList<TagDef> list = tags();
        bool replaced = false;
        for (TagDef &t : list) {
            if (t.name.compare(tagName, Qt::CaseInsensitive) == 0) {
                t.expression = expression;
                replaced = true;
            }
        }
        if (!replaced)
            list.append({tagName, expression});
        m.mdx.writeHeader(list, ++m.mdxEpoch);
        m.logPos = 0;
        m.loadTagDefs(list);
        m.writeHeaderCounters(m.knownCount, m.knownGen + 1);
    } catch (...) {
        m.dbf.unlock(kWriteLock, 1);
        throw;
    }
    m.dbf.unlock(kWriteLock, 1);
}

void Table::setCurrentTag(const QString &name)
{
    leaveEditing(*this);
    Impl &m = *d;
    m.requireOpen();
    m.sync(); // the tag list may have changed on another workstation
    int found = -1;
    if (!name.isEmpty()) {
        for (size_t i = 0; i < m.tags.size(); ++i)
            if (m.tags[i].def.name.compare(name, Qt::CaseInsensitive) == 0)
                found = int(i);
        if (found < 0)
            m.fail(QStringLiteral("the production index has no tag named %1").arg(name));
    }
    if (found == m.cur)
        return;
    m.cur = found;
    m.ranged = false;
    m.masterApplied = false;
    m.cachedPos = -1;
    if (m.cur >= 0) {
        m.ensureTag(m.cur);
        const TagIndex &ix = *m.tags[size_t(m.cur)].index;
        if (m.rec && ix.contains(m.rec))
            m.curKey = ix.keyOf(m.rec);
    }
}

void Table::setOrderByFields(const QString &fieldList)
{
    Impl &m = *d;
    m.requireOpen();
    QList<int> wanted;
    const QStringList names = fieldList.split(QRegularExpression(QStringLiteral("[;+,]")), Qt::SkipEmptyParts);
    for (const QString &name : names)
        wanted.append(m.field(name.trimmed()));
    if (wanted.isEmpty()) {
        setCurrentTag(QString());
        return;
    }
    // A tag on exactly these fields, a plain one (field names joined by +) first.
    QString best;
    for (const Tag &t : m.tags) {
        if (t.expr.fieldIndexes() != wanted)
            continue;
        const bool plain = !t.def.expression.contains('(');
        if (best.isEmpty() || plain)
            best = t.def.name;
        if (plain)
            break;
    }
    if (best.isEmpty())
        m.fail(QStringLiteral("no index tag orders the table by %1").arg(fieldList));
    setCurrentTag(best);
}

QString Table::currentTag() const
{
    return d->cur >= 0 ? d->tags[size_t(d->cur)].def.name : QString();
}

bool Table::findKey(const QVariantList &values)
{
    leaveEditing(*this);
    Impl &m = *d;
    m.requireOpen();
    if (m.cur < 0)
        m.fail(QStringLiteral("no index tag is selected for a key search"));
    m.sync();
    m.syncMaster();
    m.ensureTag(m.cur);
    const QByteArray key = m.searchKey(values, true);
    int lo, hi;
    m.rangeBounds(&lo, &hi);
    const int from = qMax(lo, m.tags[size_t(m.cur)].index->lowerBound(key));
    return m.walkTag(from, 1, lo, hi, key.isNull() ? QByteArray("") : key);
}

void Table::findNearest(const QVariantList &values)
{
    leaveEditing(*this);
    Impl &m = *d;
    m.requireOpen();
    if (m.cur < 0)
        m.fail(QStringLiteral("no index tag is selected for a key search"));
    m.sync();
    m.syncMaster();
    m.ensureTag(m.cur);
    const QByteArray key = m.searchKey(values, false);
    int lo, hi;
    m.rangeBounds(&lo, &hi);
    if (m.walkTag(qMax(lo, m.tags[size_t(m.cur)].index->lowerBound(key)), 1, lo, hi))
        return;
    m.moveLast();
    m.atEof = true;
}

void Table::setKey()
{
    Impl &m = *d;
    m.requireOpen();
    if (m.state != State::Browse && m.state != State::SetKey)
        m.fail(QStringLiteral("finish the edit before searching"));
    if (m.cur < 0)
        m.fail(QStringLiteral("no index tag is selected for a key search"));
    m.keyBuf = m.blankRow;
    m.keyFieldsSet.clear();
    m.state = State::SetKey;
}

bool Table::gotoKey()
{
    Impl &m = *d;
    if (m.state != State::SetKey)
        m.fail(QStringLiteral("call setKey before gotoKey"));
    const QVariantList values = m.keyBufferValues();
    m.state = State::Browse;
    if (values.isEmpty())
        return false;
    return findKey(values);
}

void Table::gotoNearest()
{
    Impl &m = *d;
    if (m.state != State::SetKey)
        m.fail(QStringLiteral("call setKey before gotoNearest"));
    const QVariantList values = m.keyBufferValues();
    m.state = State::Browse;
    findNearest(values);
}

void Table::setRange(const QVariantList &values)
{
    leaveEditing(*this);
    Impl &m = *d;
    m.requireOpen();
    if (m.cur < 0)
        m.fail(QStringLiteral("a range needs an index tag"));
    m.sync();
    m.ensureTag(m.cur);
    m.rangeKey = m.searchKey(values, true);
    m.ranged = true;
    m.rangeEmpty = false;
    m.cachedPos = -1;
    m.moveFirst();
}

void Table::cancelRange()
{
    leaveEditing(*this);
    Impl &m = *d;
    m.ranged = false;
    m.rangeEmpty = false;
    m.master = nullptr;
    m.masterApplied = false;
    if (m.state != State::Inactive) {
        m.sync();
        m.moveFirst();
    }
}

void Table::setMasterLink(Table *master, const QString &masterField)
{
    leaveEditing(*this);
    Impl &m = *d;
    m.requireOpen();
    if (!master) {
        cancelRange();
        return;
    }
    if (m.cur < 0)
        m.fail(QStringLiteral("a detail table needs an index tag on its link field"));
    m.master = master;
    m.masterField = masterField;
    m.masterApplied = false;
    m.sync();
    m.syncMaster();
}

// ---- filters ----

void Table::setFilter(const QString &text, std::function<QDate(const QString &)> parseDate)
{
    leaveEditing(*this);
    Impl &m = *d;
    m.requireOpen();
    if (text.trimmed().isEmpty()) {
        m.hasFilter = false;
        m.filterText.clear();
        m.filterObj = Filter();
    } else {
        m.filterObj = Filter::parse(text, m.defs, m.path, std::move(parseDate));
        m.filterText = text;
        m.hasFilter = true;
    }
    m.visibleCount = -1;
    if (m.filtered) {
        m.sync();
        m.moveFirst();
    }
}

QString Table::filter() const { return d->filterText; }

void Table::setFiltered(bool on)
{
    Impl &m = *d;
    if (m.filtered == on)
        return;
    m.filtered = on;
    m.visibleCount = -1;
    if (m.state == State::Browse) {
        m.sync();
        m.moveFirst();
    }
}

bool Table::isFiltered() const { return d->filtered; }

// ---- pack ----

void Table::pack()
{
    Impl &m = *d;
    m.requireOpen();
    if (!m.exclusive)
        m.fail(QStringLiteral("the table must be opened exclusively to pack it"));
    cancel();
    QList<QByteArray> kept;
    QList<QByteArray> memos; // bodies in the order they will be written
    QList<QPair<int, int>> memoSlots; // (kept row, field)
    for (quint32 r = 1; r <= m.knownCount; ++r) {
        QByteArray rec = m.readRecordFresh(r);
        if (rec[0] == '*')
            continue;
        for (int f = 0; f < m.defs.size(); ++f) {
            if (m.defs[f].type != FieldType::Memo)
                continue;
            const QByteArray body = m.memoBody(rec.constData(), f);
            std::memset(rec.data() + m.offsets[size_t(f)], ' ', size_t(m.defs[f].length));
            if (!body.isEmpty()) {
                memos.append(body);
                memoSlots.append({int(kept.size()), f});
            }
        }
        kept.append(rec);
    }
    QByteArray memoImage;
    if (m.memo.isOpen()) {
        QList<quint32> blocks;
        memoImage = m.memo.image(memos, &blocks);
        for (int i = 0; i < blocks.size(); ++i) {
            QByteArray &rec = kept[memoSlots[i].first];
            const int f = memoSlots[i].second;
            const int len = m.defs[f].length;
            char *p = rec.data() + m.offsets[size_t(f)];
            if (len == 4) {
                putLe32(p, blocks[i]);
            } else {
                const QByteArray b = QByteArray::number(blocks[i]);
                std::memcpy(p + (len - b.size()), b.constData(), size_t(b.size()));
            }
        }
    }
    QByteArray table = m.dbf.readExactly(0, m.headerLen, QStringLiteral("the table header is cut short"));
    const QDate today = QDate::currentDate();
    table[1] = char(today.year() - 1900);
    table[2] = char(today.month());
    table[3] = char(today.day());
    putLe32(table.data() + 4, quint32(kept.size()));
    putLe32(table.data() + kChangeCounterOffset, m.knownGen + 1);
    table.reserve(m.headerLen + qsizetype(kept.size()) * m.recordLen + 1);
    for (const QByteArray &rec : kept)
        table += rec;
    table.append('\x1a');

    // The packed files are complete on disk, with a mark saying so, before the table is
    // overwritten: a crash while overwriting is finished by the next open (finishPack).
    const PackFiles files = packFiles(m.path, m.memo.isOpen() ? m.memo.path() : QString());
    writeWholeFile(files.newTable, table);
    if (!files.newMemo.isEmpty())
        writeWholeFile(files.newMemo, memoImage);
    writeWholeFile(files.mark, packMark(m.dbf, m.memo.isOpen() ? m.memo.path() : QString()));
    syncFolder(m.path);
    reachStep("pack-marked");
    m.memo.close();
    finishPack(m.dbf, files);

    m.knownCount = quint32(kept.size());
    m.knownGen += 1;
    m.header = table.left(32);
    if (!files.newMemo.isEmpty())
        m.memo.open(files.memo, m.memo.style(), true);
    if (m.hasMdx) {
        QList<TagDef> list = tags();
        m.mdx.writeHeader(list, ++m.mdxEpoch);
        m.logPos = 0;
        m.mdxDamaged = false;
    }
    m.dropIndexes();
    m.invalidateCaches();
    flush();
    m.rec = 0;
    m.moveFirst();
}

} // namespace dbf
