// Change tracking between workstations for dbf::Table: every post counts itself in the table
// header and logs its record in the production index, so a cursor can tell cheaply whether
// another workstation (or another cursor) changed the table and bring its read-ahead and its
// tags up to date with only the rows that changed.
#include "platform/dbf/TablePrivate.h"

namespace dbf {

using namespace detail;

// ---------------------------------------------------------------------------------------------
// Keeping up with other cursors

void Table::Impl::sync()
{
    if (exclusive)
        return;
    // Catching up happens under the shared write lock, so that no post is seen half done.
    const auto catchUpLocked = [this] {
        dbf.lock(kWriteLock, 1, PosixFile::Lock::Shared);
        try {
            catchUp();
        } catch (...) {
            dbf.unlock(kWriteLock, 1);
            throw;
        }
        dbf.unlock(kWriteLock, 1);
    };
    if (networkFolder) {
        // NFS and SMB clients keep file data in their own cache; taking a lock makes them drop
        // it, so every look at the table goes through the lock there.
        catchUpLocked();
        return;
    }
    QByteArray h = dbf.readExactly(0, 32, QStringLiteral("the table header is cut short"));
    if (le32(h.constData() + 4) == knownCount && le32(h.constData() + kChangeCounterOffset) == knownGen
        && bool(h[kMdxFlagOffset]) == hasMdx)
        return;
    catchUpLocked();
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
        fail(QStringLiteral(
                 "the file is shorter than its header says (%1 records, %2 bytes); it was cut short or damaged")
                 .arg(count)
                 .arg(dbf.size()));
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
    QByteArray key =
        tag.expr.evaluate([&](int f) { return QByteArray::fromRawData(p + offsets[size_t(f)], defs[f].length); });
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

// Computes a tag from every row of the table. The rows are read in place where the file is
// mapped, and each key goes straight into the tag's slot, so the build allocates nothing per row.
void Table::Impl::buildTag(const Tag &tag, TagIndex *index)
{
    index->reset(knownCount, tag.expr.keyLength());
    const auto putRows = [&](const char *rows, quint32 first, quint32 n) {
        for (quint32 i = 0; i < n; ++i) {
            const char *p = rows + qint64(i) * recordLen;
            if (p[0] == '*')
                continue;
            index->put(first + i, tag.expr.evaluate([&](int f) {
                return QByteArray::fromRawData(p + offsets[size_t(f)], defs[f].length);
            }));
        }
    };
    const qint64 chunkRecords = qMax<qint64>(1, (1 << 20) / recordLen);
    QByteArray chunk;
    for (quint32 first = 1; first <= knownCount; first += quint32(chunkRecords)) {
        const quint32 n = quint32(qMin<qint64>(chunkRecords, knownCount - first + 1));
        const qint64 at = headerLen + qint64(first - 1) * recordLen;
        if (const char *mapped = dbf.view(at, qint64(n) * recordLen)) {
            putRows(mapped, first, n);
            dbf.checkMapped(); // the file may have been cut short under the mapping
            continue;
        }
        chunk.resize(qint64(n) * recordLen);
        if (dbf.readInto(at, chunk.data(), chunk.size()) != chunk.size())
            fail(QStringLiteral("the table is cut short"));
        putRows(chunk.constData(), first, n);
    }
    index->finish();
}

// Takes the tag stored in the production index when it was built at this epoch and every change
// since is in the log, and brings it up to date with those rows only. On a local disk the stored
// tag is used where it lies, and copied only when a change must be applied to it. The caller holds
// the write lock (either kind) and has caught up.
bool Table::Impl::adoptStoredTag(int t, TagIndex *index)
{
    if (!hasMdx || mdxDamaged)
        return false;
    const Tag &tag = tags[size_t(t)];
    ProductionIndex::StoredTag stored;
    if (!mdx.readTag(t, tag.def, mdxEpoch, &stored, !networkFolder))
        return false;
    // Every post logs its row and counts itself once; a post that did not log (the table was
    // opened without its index, or the post was cut short) leaves the two counts apart.
    if (stored.logCount > logPos || stored.recordCount > knownCount
        || quint32(knownGen - stored.changeCounter) != logPos - stored.logCount)
        return false;
    QList<quint32> recnos;
    if (!mdx.readLog(stored.logCount, logPos, &recnos))
        return false;
    if (stored.run) {
        // A block that fails its check later makes the tag compute itself from the rows this
        // cursor knows, as a tag without a stored order would.
        const QString name = tag.def.name;
        auto recompute = [this, name](TagIndex *fresh) {
            for (const Tag &own : tags)
                if (own.def.name == name) {
                    buildTag(own, fresh);
                    return;
                }
            fail(QStringLiteral("index tag %1 was removed by another workstation").arg(name));
        };
        if (!index->adoptInPlace(std::move(stored.run), stored.count, stored.recordCount, stored.width,
                                 std::move(recompute)))
            return false;
    } else if (!index->adopt(stored.bytes, stored.count, stored.recordCount, stored.width)) {
        return false;
    }
    for (quint32 r = stored.recordCount + 1; r <= knownCount; ++r)
        recnos.append(r);
    QSet<quint32> seen;
    KeyChanges changes;
    for (quint32 r : recnos) {
        if (r == 0 || r > knownCount || seen.contains(r))
            continue;
        seen.insert(r);
        const QByteArray bytes = readRecordFresh(r);
        changes.emplace_back(r, keyOfRecord(tag, bytes.constData()));
    }
    index->update(changes);
    return true;
}

// Stores a tag just computed, so the next cursor to open it need not read every row. Only when
// nothing changed since it was built, and never waiting for another workstation: a busy table
// simply computes the tag again next time.
void Table::Impl::storeTag(int t, const TagIndex &index, quint32 epoch, quint32 log, quint32 count, quint32 gen)
{
    // A small table computes its tags faster than it could read them back: its index file stays
    // as it was.
    constexpr quint32 kStoreFromRows = 1024;
    if (!hasMdx || mdxDamaged || !mdx.isWritable() || count < kStoreFromRows)
        return;
    const bool locked = !exclusive;
    if (locked && !dbf.tryLock(kWriteLock, 1, PosixFile::Lock::Exclusive))
        return;
    try {
        const QByteArray h = dbf.readExactly(0, 32, QStringLiteral("the table header is cut short"));
        ProductionIndex::Header mh;
        if (le32(h.constData() + 4) == count && le32(h.constData() + kChangeCounterOffset) == gen
            && mdx.readCounters(&mh) && mh.epoch == epoch && mh.logCount == log) {
            ProductionIndex::StoredTag stored;
            stored.epoch = epoch;
            stored.logCount = log;
            stored.recordCount = count;
            stored.changeCounter = gen;
            stored.count = quint32(index.size());
            stored.width = index.width();
            stored.bytes = index.serialize();
            mdx.writeTag(t, tags[size_t(t)].def, stored);
        }
    } catch (const DbfError &) {
        // Storing is only a shortcut for later opens; a medium that refuses it costs nothing now.
    }
    if (locked)
        dbf.unlock(kWriteLock, 1);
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
    int built = -1;
    quint32 builtEpoch = 0, builtLog = 0, builtCount = 0, builtGen = 0;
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
            auto index = std::make_unique<TagIndex>();
            if (!adoptStoredTag(now, index.get())) {
                buildTag(tag, index.get());
                built = now;
                builtEpoch = mdxEpoch;
                builtLog = logPos;
                builtCount = knownCount;
                builtGen = knownGen;
            }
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
    if (built >= 0)
        storeTag(built, *tags[size_t(built)].index, builtEpoch, builtLog, builtCount, builtGen);
}

// ---------------------------------------------------------------------------------------------
// Telling the others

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

} // namespace dbf
