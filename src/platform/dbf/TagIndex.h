#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <optional>
#include <utility>
#include <vector>

namespace dbf {

// One tag held in memory: the rows of a table ordered by (key, record number), so that equal keys
// keep record order. Keys compare as plain bytes. Deleted rows are not in a tag.
//
// The keys live in one block of fixed-width slots by record number (a length, then the key bytes;
// a row not in the tag has no length), so that a tag of many rows costs two allocations, and the
// whole tag can be stored beside the table and read back as it stands.
class TagIndex
{
public:
    // Starts a tag over for rows 1..recordCount whose keys are width bytes (longer keys widen it).
    void reset(quint32 recordCount, int width);
    // Gives a row its key while building; finish() then orders the rows that have one.
    void put(quint32 recno, QByteArrayView key);
    void finish();

    // A row's key changed (nullopt: the row left the tag, e.g. deleted).
    void update(const std::vector<std::pair<quint32, std::optional<QByteArray>>> &changes);

    // The tag as bytes (the order, then the key slots) and back; adopt() is false when the bytes
    // do not make a whole tag of the given shape.
    QByteArray serialize() const;
    bool adopt(const QByteArray &bytes, quint32 count, quint32 recordCount, int width);
    int width() const { return mWidth; }
    quint32 recordCount() const { return mRecords; }

    int size() const { return int(mOrder.size()); }
    quint32 recnoAt(int pos) const { return mOrder[size_t(pos)]; }
    QByteArrayView keyAt(int pos) const { return view(mOrder[size_t(pos)]); }
    bool contains(quint32 recno) const { return recno <= mRecords && lengthOf(recno) != kAbsent; }
    QByteArray keyOf(quint32 recno) const { return view(recno).toByteArray(); }
    // First position whose entry is >= (key, recno).
    int positionOf(QByteArrayView key, quint32 recno) const;
    // First position whose key is >= key.
    int lowerBound(QByteArrayView key) const;
    // First position past the entries whose key starts with prefix (from lowerBound(prefix)).
    int prefixEnd(QByteArrayView prefix) const;
    // Bumped on every change, so a cursor knows when its cached position is stale.
    quint64 version() const { return mVersion; }

private:
    static constexpr quint16 kAbsent = 0xffff;
    int slotSize() const { return 2 + mWidth; }
    const char *slot(quint32 recno) const { return mKeys.data() + size_t(recno) * size_t(slotSize()); }
    char *slot(quint32 recno) { return mKeys.data() + size_t(recno) * size_t(slotSize()); }
    quint16 lengthOf(quint32 recno) const;
    QByteArrayView view(quint32 recno) const;
    void store(quint32 recno, const std::optional<QByteArrayView> &key);
    void grow(quint32 recno, int width);
    bool less(quint32 a, quint32 b) const;

    std::vector<char> mKeys; // slots by record number, 0..mRecords
    quint32 mRecords = 0;
    int mWidth = 0;
    std::vector<quint32> mOrder;
    quint64 mVersion = 0;
};

} // namespace dbf
