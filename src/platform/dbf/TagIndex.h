#pragma once

#include <QByteArray>

#include <optional>
#include <utility>
#include <vector>

namespace dbf {

// One tag held in memory: the rows of a table ordered by (key, record number), so that equal keys
// keep record order. Keys compare as plain bytes. Deleted rows are not in a tag.
class TagIndex
{
public:
    struct Entry
    {
        quint32 recno;
        QByteArray key;
    };

    // Replaces the contents; the entries may come in any order.
    void build(std::vector<Entry> entries, quint32 recordCount);
    // A row's key changed (nullopt: the row left the tag, e.g. deleted).
    void update(const std::vector<std::pair<quint32, std::optional<QByteArray>>> &changes);

    int size() const { return int(mOrder.size()); }
    quint32 recnoAt(int pos) const { return mOrder[size_t(pos)]; }
    const QByteArray &keyAt(int pos) const { return mKeys[mOrder[size_t(pos)]]; }
    bool contains(quint32 recno) const { return recno < mPresent.size() && mPresent[recno]; }
    const QByteArray &keyOf(quint32 recno) const { return mKeys[recno]; }
    // First position whose entry is >= (key, recno).
    int positionOf(const QByteArray &key, quint32 recno) const;
    // First position whose key is >= key.
    int lowerBound(const QByteArray &key) const;
    // First position past the entries whose key starts with prefix (from lowerBound(prefix)).
    int prefixEnd(const QByteArray &prefix) const;
    // Bumped on every change, so a cursor knows when its cached position is stale.
    quint64 version() const { return mVersion; }

private:
    bool less(quint32 a, quint32 b) const;
    void grow(quint32 recno);

    std::vector<QByteArray> mKeys; // by record number
    std::vector<char> mPresent;
    std::vector<quint32> mOrder;
    quint64 mVersion = 0;
};

} // namespace dbf
