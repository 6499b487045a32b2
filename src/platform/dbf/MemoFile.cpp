#include "platform/dbf/MemoFile.h"

#include "platform/dbf/DbfError.h"

#include <QFileInfo>

namespace dbf {

namespace {

constexpr int kDefaultBlock = 512;
constexpr qint64 kCacheWindow = 256 * 1024;

quint32 le32(const char *p)
{
    auto u = reinterpret_cast<const unsigned char *>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

void putLe32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xff);
}

} // namespace

MemoFile::~MemoFile() = default;

QByteArray MemoFile::headerBlock(quint32 nextBlock) const
{
    QByteArray h(mBlockSize, '\0');
    putLe32(h.data(), nextBlock);
    if (mStyle == Style::DBase3) {
        h[16] = 0x03;
    } else {
        // dBASE IV keeps the table's base name and the block size in the header.
        QByteArray base = QFileInfo(mFile.path()).completeBaseName().toLatin1().left(8);
        std::memcpy(h.data() + 8, base.constData(), size_t(base.size()));
        h[20] = char(mBlockSize & 0xff);
        h[21] = char((mBlockSize >> 8) & 0xff);
    }
    return h;
}

void MemoFile::create(const QString &path, Style style)
{
    MemoFile m;
    m.mStyle = style;
    m.mFile.open(path, true, true);
    m.mFile.writeAt(0, m.headerBlock(1));
    m.mFile.sync();
}

void MemoFile::open(const QString &path, Style style, bool writable)
{
    close();
    mStyle = style;
    mBlockSize = kDefaultBlock;
    mFile.open(path, writable);
    QByteArray h = mFile.readAt(0, 32);
    if (h.size() < 22)
        mFile.fail(QStringLiteral("the memo file is shorter than its header"));
    if (style == Style::DBase4) {
        int bs = quint8(h[20]) | quint8(h[21]) << 8;
        if (bs >= 64 && bs % 64 == 0)
            mBlockSize = bs;
    }
    invalidate();
}

void MemoFile::close()
{
    mFile.close();
    invalidate();
}

void MemoFile::invalidate()
{
    mSize = -1;
    mCacheOffset = -1;
    mCache.clear();
}

qint64 MemoFile::fileSize(bool refresh)
{
    if (refresh || mSize < 0)
        mSize = mFile.size();
    return mSize;
}

QByteArray MemoFile::readAt(qint64 offset, qint64 length)
{
    if (mCacheOffset >= 0 && offset >= mCacheOffset && offset + length <= mCacheOffset + mCache.size())
        return mCache.mid(int(offset - mCacheOffset), int(length));
    if (length > kCacheWindow / 2)
        return mFile.readAt(offset, length);
    // Reading near the last window (a scan, whose rows keep their memos close together) reads
    // far ahead, starting a little before so the memos of one row stay in one window; a jump
    // elsewhere reads a few blocks.
    const qint64 slack = 64 * 1024;
    const bool near =
        mCacheOffset >= 0 && offset >= mCacheOffset - slack && offset < mCacheOffset + mCache.size() + slack;
    const qint64 start = near ? qMax<qint64>(0, offset - 16 * 1024) : offset;
    const qint64 want = near ? kCacheWindow : qMax<qint64>(length, 4096);
    mCache.resize(want); // keeps the buffer of the last window
    mCache.resize(mFile.readInto(start, mCache.data(), want));
    mCacheOffset = start;
    return mCache.mid(int(offset - start), int(length));
}

qint64 MemoFile::checkedStart(quint32 block)
{
    const qint64 start = qint64(block) * mBlockSize;
    if (block == 0 || start >= fileSize(false)) {
        if (block == 0 || start >= fileSize(true))
            mFile.fail(QStringLiteral("a memo points to block %1, past the end of the memo file").arg(block));
    }
    return start;
}

// Most memos lie inside the cached window: their body is taken straight from it.
std::optional<QByteArrayView> MemoFile::cachedBody(qint64 start)
{
    // On a local disk the memo is read in place from the page cache.
    if (const char *h = mFile.view(start, 8)) {
        if (quint8(h[0]) == 0xff && quint8(h[1]) == 0xff && h[2] == 0x08 && h[3] == 0x00) {
            const qint64 length = le32(h + 4);
            if (length >= 8) {
                if (const char *body = mFile.view(start, length))
                    return QByteArrayView(body + 8, length - 8);
            }
        }
        return std::nullopt;
    }
    if (mCacheOffset < 0 || start < mCacheOffset || start + 8 > mCacheOffset + mCache.size())
        return std::nullopt;
    const char *h = mCache.constData() + (start - mCacheOffset);
    if (quint8(h[0]) != 0xff || quint8(h[1]) != 0xff || h[2] != 0x08 || h[3] != 0x00)
        return std::nullopt;
    const qint64 length = le32(h + 4);
    if (length < 8 || start + length > fileSize(false) || start + length > mCacheOffset + mCache.size())
        return std::nullopt;
    return QByteArrayView(h + 8, length - 8);
}

QByteArrayView MemoFile::view(quint32 block)
{
    const qint64 start = checkedStart(block);
    if (const std::optional<QByteArrayView> body = cachedBody(start))
        return *body;
    mScratch = read(block);
    return mScratch;
}

QByteArray MemoFile::read(quint32 block)
{
    const qint64 start = checkedStart(block);
    const qint64 size = fileSize(false);
    if (const std::optional<QByteArrayView> body = cachedBody(start)) {
        QByteArray copy = body->toByteArray();
        mFile.checkMapped();
        return copy;
    }
    QByteArray head = readAt(start, qMin<qint64>(mBlockSize, size - start));
    if (head.size() >= 8 && quint8(head[0]) == 0xff && quint8(head[1]) == 0xff && head[2] == 0x08
        && head[3] == 0x00) {
        const qint64 length = le32(head.constData() + 4);
        if (length < 8 || start + length > size)
            mFile.fail(QStringLiteral("the memo at block %1 claims %2 bytes, more than the memo file holds")
                           .arg(block)
                           .arg(length));
        if (length <= head.size())
            return head.mid(8, int(length - 8));
        QByteArray body = readAt(start + 8, length - 8);
        if (body.size() != length - 8)
            mFile.fail(QStringLiteral("the memo at block %1 is cut short").arg(block));
        return body;
    }
    // A dBASE IV memo always starts with its block header; a pointer to any other block points
    // into the middle of another memo (a damaged table), whose bytes are not this memo.
    if (mStyle == Style::DBase4)
        mFile.fail(
            QStringLiteral("the memo at block %1 does not start with a memo header; the memo pointer is damaged")
                .arg(block));
    // dBASE III: the memo runs to its end marker (or the end of the file).
    QByteArray out;
    qint64 pos = start;
    while (pos < size) {
        QByteArray chunk = readAt(pos, qMin<qint64>(kCacheWindow / 4, size - pos));
        if (chunk.isEmpty())
            break;
        const qsizetype scanFrom = qMax<qsizetype>(0, out.size() - 1);
        out += chunk;
        qsizetype end = out.indexOf("\x1a\x1a", scanFrom);
        if (end >= 0) {
            out.truncate(end);
            return out;
        }
        pos += chunk.size();
    }
    // A lone end-of-file byte also ends a memo for some writers.
    qsizetype end = out.indexOf('\x1a');
    if (end >= 0)
        out.truncate(end);
    return out;
}

quint32 MemoFile::nextFreeBlock()
{
    QByteArray h = mFile.readExactly(0, 4, QStringLiteral("the memo file header is cut short"));
    quint32 next = le32(h.constData());
    // Never trust a header pointing into memos already written: start after the file's end.
    const qint64 size = fileSize(true);
    const quint32 byEnd = quint32((size + mBlockSize - 1) / mBlockSize);
    if (next < byEnd)
        next = byEnd;
    if (next == 0)
        next = 1;
    return next;
}

void MemoFile::writeNextFree(quint32 block)
{
    QByteArray b(4, '\0');
    putLe32(b.data(), block);
    mFile.writeAt(0, b);
}

QByteArray MemoFile::encode(const QByteArray &data) const
{
    QByteArray body;
    if (mStyle == Style::DBase4) {
        body.reserve(data.size() + 9);
        body.append("\xff\xff\x08\x00", 4);
        QByteArray len(4, '\0');
        putLe32(len.data(), quint32(data.size() + 8));
        body.append(len);
        body.append(data);
        // Readers that take the length as counting the body alone stop at this unit separator.
        body.append('\x1f');
    } else {
        body = data;
        body.append("\x1a\x1a", 2);
    }
    const qsizetype padded = (body.size() + mBlockSize - 1) / mBlockSize * mBlockSize;
    body.append(QByteArray(padded - body.size(), '\0'));
    return body;
}

quint32 MemoFile::append(const QByteArray &data)
{
    return appendAll({data}).first();
}

QList<quint32> MemoFile::appendAll(const QList<QByteArray> &memos)
{
    QList<quint32> blocks;
    if (memos.isEmpty())
        return blocks;
    const quint32 first = nextFreeBlock();
    quint32 next = first;
    QByteArray bodies;
    for (const QByteArray &m : memos) {
        const QByteArray body = encode(m);
        blocks.append(next);
        next += quint32(body.size() / mBlockSize);
        bodies += body;
    }
    // The bodies go first: a crash before the header moves on leaves them as unused space.
    mFile.writeAt(qint64(first) * mBlockSize, bodies);
    writeNextFree(next);
    invalidate();
    return blocks;
}

void MemoFile::sync()
{
    if (mFile.isOpen())
        mFile.sync();
}

QByteArray MemoFile::image(const QList<QByteArray> &memos, QList<quint32> *blocks) const
{
    blocks->clear();
    QByteArray all;
    quint32 next = 1;
    for (const QByteArray &m : memos) {
        const QByteArray body = encode(m);
        blocks->append(next);
        next += quint32(body.size() / mBlockSize);
        all += body;
    }
    return headerBlock(next) + all;
}

} // namespace dbf
