#include "platform/dbf/TagIndex.h"

#include <algorithm>
#include <cstring>

namespace dbf {

namespace {

int compareKeys(const QByteArray &a, const QByteArray &b)
{
    const int n = int(std::min(a.size(), b.size()));
    const int c = n ? std::memcmp(a.constData(), b.constData(), size_t(n)) : 0;
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace

bool TagIndex::less(quint32 a, quint32 b) const
{
    const int c = compareKeys(mKeys[a], mKeys[b]);
    return c < 0 || (c == 0 && a < b);
}

void TagIndex::grow(quint32 recno)
{
    if (recno >= mKeys.size()) {
        mKeys.resize(size_t(recno) + 1);
        mPresent.resize(size_t(recno) + 1, 0);
    }
}

void TagIndex::build(std::vector<Entry> entries, quint32 recordCount)
{
    mKeys.assign(size_t(recordCount) + 1, QByteArray());
    mPresent.assign(size_t(recordCount) + 1, 0);
    mOrder.clear();
    mOrder.reserve(entries.size());
    for (Entry &e : entries) {
        grow(e.recno);
        mKeys[e.recno] = std::move(e.key);
        mPresent[e.recno] = 1;
        mOrder.push_back(e.recno);
    }
    std::sort(mOrder.begin(), mOrder.end(), [this](quint32 a, quint32 b) { return less(a, b); });
    ++mVersion;
}

void TagIndex::update(const std::vector<std::pair<quint32, std::optional<QByteArray>>> &changes)
{
    if (changes.empty())
        return;
    ++mVersion;
    // Many changes at once (another workstation appended a batch): re-sort once instead of
    // moving the order for every row.
    if (changes.size() > 64 && changes.size() * 16 > mOrder.size()) {
        for (const auto &[recno, key] : changes) {
            grow(recno);
            mPresent[recno] = key.has_value();
            mKeys[recno] = key.value_or(QByteArray());
        }
        mOrder.clear();
        for (quint32 r = 0; r < mPresent.size(); ++r)
            if (mPresent[r])
                mOrder.push_back(r);
        std::sort(mOrder.begin(), mOrder.end(), [this](quint32 a, quint32 b) { return less(a, b); });
        return;
    }
    for (const auto &[recno, key] : changes) {
        grow(recno);
        if (mPresent[recno]) {
            auto it = std::lower_bound(mOrder.begin(), mOrder.end(), recno,
                                       [this](quint32 a, quint32 b) { return less(a, b); });
            if (it != mOrder.end() && *it == recno)
                mOrder.erase(it);
            mPresent[recno] = 0;
        }
        if (key) {
            mKeys[recno] = *key;
            mPresent[recno] = 1;
            auto it = std::lower_bound(mOrder.begin(), mOrder.end(), recno,
                                       [this](quint32 a, quint32 b) { return less(a, b); });
            mOrder.insert(it, recno);
        } else {
            mKeys[recno] = QByteArray();
        }
    }
}

int TagIndex::positionOf(const QByteArray &key, quint32 recno) const
{
    auto it = std::lower_bound(mOrder.begin(), mOrder.end(), recno, [&](quint32 a, quint32 r) {
        const int c = compareKeys(mKeys[a], key);
        return c < 0 || (c == 0 && a < r);
    });
    return int(it - mOrder.begin());
}

int TagIndex::lowerBound(const QByteArray &key) const
{
    auto it = std::lower_bound(mOrder.begin(), mOrder.end(), key,
                               [&](quint32 a, const QByteArray &k) { return compareKeys(mKeys[a], k) < 0; });
    return int(it - mOrder.begin());
}

int TagIndex::prefixEnd(const QByteArray &prefix) const
{
    auto it = std::partition_point(mOrder.begin(), mOrder.end(), [&](quint32 a) {
        const QByteArray &k = mKeys[a];
        return compareKeys(k, prefix) < 0 || k.startsWith(prefix);
    });
    return int(it - mOrder.begin());
}

} // namespace dbf
