// dbf::Table: creating, opening and closing a table, and the cursor (moving, the read-ahead of
// rows, editing and record locks, tags, ranges, master links and filters). The field codec, the
// change tracking between workstations and pack have their own files (TableCodec.cpp,
// TableChanges.cpp, TablePack.cpp); the private part they share is in TablePrivate.h.
#include "platform/dbf/TablePrivate.h"

#include "platform/dbf/FileResolver.h"
#include "platform/dbf/FileSetCommit.h"
#include "platform/dbf/StepHook.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QThread>

#include <cmath>
#include <cstring>
#include <sys/statfs.h>

namespace dbf {

using namespace detail;

namespace {

// How long a shared open waits for a table that another workstation has alone.
constexpr qint64 kSharedOpenWaitMs = 10000;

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

bool onNetworkFileSystem(const QString &path)
{
    // Set by tests, to run the network folders' way (no mapping) on a local disk.
    if (qEnvironmentVariableIsSet("QMK_DBF_NETWORK_FOLDER"))
        return true;
    struct statfs fs;
    if (::statfs(path.toLocal8Bit().constData(), &fs) != 0)
        return false;
    switch (static_cast<unsigned long>(fs.f_type)) {
    case 0x6969UL:     // NFS
    case 0x517BUL:     // SMB
    case 0xFF534D42UL: // CIFS
    case 0xFE534D42UL: // SMB2
        return true;
    default: return false;
    }
}

} // namespace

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
    case 0x03:
    case 0x04:
    case 0x83:
    case 0x8B:
    case 0x8E:
    case 0x30:
    case 0xF5: break;
    default:
        fail(
            QStringLiteral("not a dBASE table (unknown version byte 0x%1)").arg(version, 2, 16, QLatin1Char('0')));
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
        case 'N':
        case 'F': f.type = FieldType::Numeric; break;
        case 'D': f.type = FieldType::Date; break;
        case 'L': f.type = FieldType::Logical; break;
        case 'M':
            f.type = FieldType::Memo;
            hasMemoFields = true;
            break;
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
    // Posts are counted one at a time under the write lock, so a post cut off leaves at most one
    // row past the count. More is a count damaged too low: those rows are someone's accounts, so
    // they stay, and a pack refuses rather than drop them without a word.
    if (size - end > qint64(recordLen) + 1) {
        rowsPastCount = quint32((size - end) / recordLen);
        return;
    }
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
        mdx.setMappable(!networkFolder);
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
        // Every row starts with its deletion flag; anything else read in place, or NULs inside
        // the row, may be the zeros past the end of a file cut short inside its last page: a row
        // that is not whole is an error, never a row made of part of it.
        if (((p[0] != ' ' && p[0] != '*') || std::memchr(p, 0, size_t(recordLen)))
            && headerLen + qint64(r) * recordLen > dbf.size())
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
    // The size is asked each time: a stored order that turns out damaged is computed again, and
    // may then hold fewer rows (deleted since).
    for (; pos >= lo && pos < hi && pos < ix.size() && (prefix.isNull() || ix.keyAt(pos).startsWith(prefix));
         pos += step) {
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

// The first (or last) visible row; a table without one leaves the cursor on no row, at both ends.
bool Table::Impl::moveToEnd(Start start)
{
    if (scanTo(start))
        return true;
    rec = 0;
    atEof = atBof = true;
    return false;
}

bool Table::Impl::moveFirst()
{
    return moveToEnd(Start::First);
}
bool Table::Impl::moveLast()
{
    return moveToEnd(Start::Last);
}

// The next visible row forward (or back); from no row that is the first (or last). Past the end the
// cursor stays where it was, at that end.
bool Table::Impl::moveStep(bool forward)
{
    if (rec == 0)
        return forward ? moveFirst() : moveLast();
    if (scanTo(forward ? Start::AfterCurrent : Start::BeforeCurrent))
        return true;
    (forward ? atEof : atBof) = true;
    return false;
}

bool Table::Impl::moveNext()
{
    return moveStep(true);
}
bool Table::Impl::movePrior()
{
    return moveStep(false);
}

// ---------------------------------------------------------------------------------------------
// Record locks and search keys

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
        case FieldType::Date:
            f.length = 8;
            f.decimals = 0;
            break;
        case FieldType::Logical:
            f.length = 1;
            f.decimals = 0;
            break;
        case FieldType::Memo:
            f.length = 10;
            f.decimals = 0;
            memo = true;
            break;
        default: throw DbfError(target, QStringLiteral("field %1 has an unknown type").arg(f.name));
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

// Opens the table's file and takes the open marker the way the open asks; false, with the reason
// in `conflict` and the file closed again, while another cursor's open keeps it out.
bool Table::Impl::openFile(bool exclusive, QString &conflict)
{
    try {
        dbf.open(path, true);
    } catch (const DbfError &) {
        dbf.open(path, false); // a read-only file still reads; a write then fails clearly
    }
    const PackFiles pack = packFiles(path, FileResolver::sibling(path, QStringLiteral(".dbt")));
    if (QFileInfo::exists(pack.mark)) {
        // A pack stopped while copying its finished files over this table: finish it first,
        // but only when the mark is this table's. A table put in place by a restore, an
        // update or another program is a different file, which the packed copy would undo.
        if (!dbf.tryLock(kOpenMarker, 1, PosixFile::Lock::Exclusive)) {
            conflict = QStringLiteral("the table is being packed by another workstation");
            dbf.close();
            return false;
        }
        if (!packMarkBelongsTo(pack, dbf)) {
            FileSetCommit::clearPackMarks(path);
        } else {
            if (!QFileInfo::exists(pack.newTable))
                fail(QStringLiteral("an interrupted pack left its mark but not its packed table"));
            finishPack(dbf, pack);
        }
    }
    if (dbf.tryLock(kOpenMarker, 1, exclusive ? PosixFile::Lock::Exclusive : PosixFile::Lock::Shared))
        return true;
    conflict = exclusive ? QStringLiteral("the table is in use by another workstation or window")
                         : QStringLiteral("the table is opened exclusively elsewhere");
    dbf.close();
    return false;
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
    // A table another workstation has alone is usually being packed or rebuilt, which takes a
    // moment: a shared open waits for it a little before it gives up, so that workstations
    // started together all come up. The file is opened again at each try, since what ends the
    // other's hold may have put another file in place under the name.
    QElapsedTimer waited;
    waited.start();
    try {
        QString conflict;
        while (!m.openFile(exclusive, conflict)) {
            if (exclusive || waited.elapsed() >= kSharedOpenWaitMs)
                throw DbfError::lockConflict(m.path, conflict);
            QThread::msleep(20);
            if (FileSetCommit::pending(folder))
                FileSetCommit::recover(folder);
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
        // Nothing of the failed open may stay behind: rows read ahead (possibly in place from a
        // mapping that goes with the file), tags or counts would be taken for the next table's.
        m.memo.close();
        m.mdx.close();
        m.dbf.close();
        Table *master = m.master;
        const QString masterField = m.masterField;
        d = std::make_unique<Impl>();
        d->master = master;
        d->masterField = masterField;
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

bool Table::isOpen() const
{
    return d->state != State::Inactive;
}
QString Table::path() const
{
    return d->path;
}
Table::State Table::state() const
{
    return d->state;
}
QList<FieldDef> Table::fields() const
{
    return d->defs;
}
int Table::fieldCount() const
{
    return int(d->defs.size());
}

int Table::fieldIndex(const QString &name) const
{
    auto it = d->byName.constFind(name.toUpper());
    return it == d->byName.constEnd() ? -1 : *it;
}

bool Table::hasField(const QString &name) const
{
    return fieldIndex(name) >= 0;
}

// ---- navigation ----

// Moving away from a row that is being edited or added posts it first, as the grids expect; a
// search key being typed is dropped.
static void leaveEditing(Table &t)
{
    switch (t.state()) {
    case Table::State::Edit:
    case Table::State::Append: t.post(); break;
    case Table::State::SetKey: t.cancel(); break;
    default: break;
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

// Stops at the first visible row instead of counting them all. The rows are looked at without
// the cursor's read-ahead, so the current row and its edit buffer stay exactly as they were.
bool Table::isEmpty() const
{
    Impl &m = *d;
    if (m.state == State::Inactive)
        return true;
    m.sync(); // other workstations' appends and deletes count, as in recordCount
    m.syncMaster();
    const bool filtering = m.filtered && m.hasFilter;
    if (m.cur >= 0) {
        m.ensureTag(m.cur);
        int lo, hi;
        m.rangeBounds(&lo, &hi);
        if (!filtering)
            return lo == hi;
        TagIndex &ix = *m.tags[size_t(m.cur)].index;
        for (int pos = lo; pos < hi && pos < ix.size(); ++pos) {
            const QByteArray row = m.readRecordFresh(ix.recnoAt(pos));
            if (m.visible(row.constData()))
                return false;
        }
        return true;
    }
    if (m.visibleCount >= 0)
        return m.visibleCount == 0;
    const qint64 window = qMax<qint64>(1, kReadWindow / m.recordLen);
    QByteArray block;
    for (quint32 first = 1; first <= m.knownCount; first += quint32(window)) {
        const quint32 n = quint32(qMin<qint64>(window, m.knownCount - first + 1));
        const qint64 at = m.headerLen + qint64(first - 1) * m.recordLen;
        const char *rows = m.dbf.view(at, qint64(n) * m.recordLen);
        if (!rows) {
            block.resize(qint64(n) * m.recordLen);
            if (m.dbf.readInto(at, block.data(), block.size()) != block.size())
                m.fail(QStringLiteral("record %1 is cut short; the file was truncated").arg(first));
            rows = block.constData();
        }
        bool seen = false;
        for (quint32 i = 0; i < n && !seen; ++i)
            seen = m.visible(rows + qint64(i) * m.recordLen);
        if (rows != block.constData())
            m.dbf.checkMapped();
        if (seen)
            return false;
    }
    m.visibleCount = 0;
    return true;
}

quint64 Table::changeStamp() const
{
    Impl &m = *d;
    if (m.state == State::Inactive)
        return 0;
    m.sync();
    return (quint64(m.knownGen) << 32) | m.knownCount;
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
        for (int pos = lo; pos < hi && pos < ix.size(); ++pos)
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

quint32 Table::recNo() const
{
    return d->rec;
}
Bookmark Table::bookmark() const
{
    return d->rec;
}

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
    // An appended row lies past the counted rows until the header counts it: should the post
    // fail before that, the file is cut back to what it held, so that no reader finds the row.
    qint64 sizeBefore = -1;
    QByteArray tailBefore;
    try {
        m.catchUp();
        recno = appending ? m.knownCount + 1 : m.rec;
        if (appending) {
            sizeBefore = m.dbf.size();
            const qint64 rowStart = m.headerLen + qint64(recno - 1) * m.recordLen;
            if (sizeBefore > rowStart)
                tailBefore = m.dbf.readAt(rowStart, sizeBefore - rowStart);
        }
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
        sizeBefore = -1; // the row is the table's now
        m.invalidateCaches();
        m.patchOwnTags(recno, out.constData());
    } catch (...) {
        if (sizeBefore >= 0) {
            try {
                const qint64 rowStart = m.headerLen + qint64(recno - 1) * m.recordLen;
                m.dbf.truncate(sizeBefore);
                if (!tailBefore.isEmpty())
                    m.dbf.writeAt(rowStart, tailBefore);
            } catch (const DbfError &) {
                // The count still leaves the row out; the next lone open cuts it off.
            }
        }
        m.dbf.unlock(kWriteLock, 1);
        m.backToStored();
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

// A post that failed part-way (a full disk, a lost network folder) may have written some of its
// pieces: the memo, the log, even the row. The cursor goes back to browsing the row as the files
// now hold it and lets go of the row's lock, so that the next move does not post the same edit
// again and no other workstation waits on a row nobody is editing any more; the tags are worked
// out again from the stored rows when next used.
void Table::Impl::backToStored()
{
    unlockRecord();
    pendingMemo.clear();
    buf.clear();
    state = State::Browse;
    invalidateCaches();
    dropIndexes();
    try {
        if (rec && rec <= knownCount) {
            const QByteArray r = readRecordFresh(rec);
            setRow(rec, r.constData());
        }
    } catch (const DbfError &) {
        // The row is read again at the next move; the post's own error is the one to report.
    }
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
            m.dropIndexes(); // a tag read in place must not outlive the mapping it reads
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

// Readies the current tag for a search and finds where the key would stand in it, within the range.
Table::Impl::KeySearch Table::Impl::startKeySearch(const QVariantList &values, bool exact)
{
    requireOpen();
    if (cur < 0)
        fail(QStringLiteral("no index tag is selected for a key search"));
    sync();
    syncMaster();
    ensureTag(cur);
    KeySearch s;
    s.key = searchKey(values, exact);
    rangeBounds(&s.lo, &s.hi);
    s.from = qMax(s.lo, tags[size_t(cur)].index->lowerBound(s.key));
    return s;
}

bool Table::findKey(const QVariantList &values)
{
    leaveEditing(*this);
    Impl &m = *d;
    const Impl::KeySearch s = m.startKeySearch(values, true);
    return m.walkTag(s.from, 1, s.lo, s.hi, s.key.isNull() ? QByteArray("") : s.key);
}

void Table::findNearest(const QVariantList &values)
{
    leaveEditing(*this);
    Impl &m = *d;
    const Impl::KeySearch s = m.startKeySearch(values, false);
    if (m.walkTag(s.from, 1, s.lo, s.hi))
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

QString Table::filter() const
{
    return d->filterText;
}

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

bool Table::isFiltered() const
{
    return d->filtered;
}

} // namespace dbf
