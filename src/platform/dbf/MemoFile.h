#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include "platform/dbf/PosixFile.h"

#include <optional>

namespace dbf {

// The memo file (.dbt) of a table: memo bodies kept in blocks, the table's memo fields holding
// the number of the first block. Two styles are read: dBASE IV (each memo starts with a block
// header giving its length) and dBASE III (the memo ends with 0x1A 0x1A). New memos are written
// in the file's own style, always at the end; the space of replaced memos comes back with a pack.
class MemoFile
{
public:
    enum class Style { DBase3, DBase4 };

    MemoFile() = default;
    ~MemoFile();
    MemoFile(const MemoFile &) = delete;
    MemoFile &operator=(const MemoFile &) = delete;

    static void create(const QString &path, Style style);
    void open(const QString &path, Style style, bool writable);
    void close();
    bool isOpen() const { return mFile.isOpen(); }
    // Lets reads come straight from the page cache (files on a local disk only).
    void setMappable(bool on) { mFile.setMappable(on); }
    // Raises the usual DbfError when a memo read in place was cut short under the reader.
    void checkMapped() const { mFile.checkMapped(); }
    QString path() const { return mFile.path(); }
    Style style() const { return mStyle; }

    // The memo whose first block is the given one. A DbfError names the file when the block or
    // the memo's length lies outside the file.
    QByteArray read(quint32 block);
    // The same memo without a copy where it lies in the read-ahead window; the view holds until
    // the next read of this memo file.
    QByteArrayView view(quint32 block);
    // Appends a memo and returns its first block. The caller holds the table's write lock.
    quint32 append(const QByteArray &data);
    // Appends several memos with one write; returns their first blocks in order.
    QList<quint32> appendAll(const QList<QByteArray> &memos);
    // Forgets cached blocks (another workstation may have written).
    void invalidate();
    void sync();
    // The whole content of a memo file holding just the given memos (pack), and each memo's block.
    QByteArray image(const QList<QByteArray> &memos, QList<quint32> *blocks) const;

private:
    QByteArray readAt(qint64 offset, qint64 length);
    qint64 checkedStart(quint32 block);
    std::optional<QByteArrayView> cachedBody(qint64 start);
    qint64 fileSize(bool refresh);
    quint32 nextFreeBlock();
    QByteArray headerBlock(quint32 nextBlock) const;
    void writeNextFree(quint32 block);
    QByteArray encode(const QByteArray &data) const;

    PosixFile mFile;
    Style mStyle = Style::DBase4;
    int mBlockSize = 512;
    qint64 mSize = -1;
    qint64 mCacheOffset = -1;
    QByteArray mCache;
    QByteArray mScratch; // holds a memo read outside the window for view()
};

} // namespace dbf
