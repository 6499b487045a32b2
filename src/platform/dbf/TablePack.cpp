// Pack for dbf::Table: removes deleted rows and compacts the memo file, writing the packed
// files beside the old ones with a mark before overwriting, so that a pack stopped half way is
// finished by the next open (Table.cpp calls finishPack for that).
#include "platform/dbf/TablePrivate.h"

#include "platform/dbf/StepHook.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace dbf {

using namespace detail;

namespace {

void writeWholeFile(const QString &path, const QByteArray &data)
{
    PosixFile f;
    f.open(path, true, true);
    f.writeAt(0, data);
    f.sync();
}

void syncFolder(const QString &path)
{
    const int fd =
        ::open(QFileInfo(path).absolutePath().toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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

} // namespace

namespace detail {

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
        reachStep("pack-memo-copied");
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

} // namespace detail

void Table::pack()
{
    Impl &m = *d;
    m.requireOpen();
    if (!m.exclusive)
        m.fail(QStringLiteral("the table must be opened exclusively to pack it"));
    if (m.rowsPastCount)
        m.fail(QStringLiteral(
                   "the file holds %1 rows past the %2 its header counts (the count is damaged); the table "
                   "was not packed, which would lose them")
                   .arg(m.rowsPastCount)
                   .arg(m.knownCount));
    cancel();
    QList<QByteArray> kept;
    QList<QByteArray> memos;          // bodies in the order they will be written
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
    // The orders this cursor reads in place go first: while it reads them the new epoch may not cut
    // the old stored orders away.
    m.dropIndexes();
    if (m.hasMdx) {
        QList<TagDef> list = tags();
        m.mdx.writeHeader(list, ++m.mdxEpoch);
        m.logPos = 0;
        m.mdxDamaged = false;
    }
    m.invalidateCaches();
    flush();
    m.rec = 0;
    m.moveFirst();
}

} // namespace dbf
