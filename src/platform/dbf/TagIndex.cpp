#include "platform/dbf/TagIndex.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace dbf {

namespace {

int compareKeys(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), size_t(n)) : 0;
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace

quint16 TagIndex::lengthOf(quint32 recno) const
{
    quint16 len;
    std::memcpy(&len, slot(recno), 2);
    return qFromLittleEndian(len);
}

QByteArrayView TagIndex::view(quint32 recno) const
{
    if (recno > mRecords)
        return {};
    const quint16 len = lengthOf(recno);
    if (len == kAbsent)
        return {};
    return QByteArrayView(slot(recno) + 2, len);
}

void TagIndex::grow(quint32 recno, int width)
{
    if (recno <= mRecords && width <= mWidth)
        return;
    const quint32 records = std::max(recno, mRecords);
    const int newWidth = std::max(width, mWidth);
    if (newWidth == mWidth) {
        const size_t old = mKeys.size();
        mKeys.resize(size_t(records + 1) * size_t(slotSize()));
        for (size_t at = old; at < mKeys.size(); at += size_t(slotSize())) {
            const quint16 absent = qToLittleEndian(kAbsent);
            std::memcpy(mKeys.data() + at, &absent, 2);
        }
        mRecords = records;
        return;
    }
    // A longer key than the expression promised: lay the slots out again at the new width.
    TagIndex wider;
    wider.reset(records, newWidth);
    for (quint32 r = 0; r <= mRecords; ++r)
        if (lengthOf(r) != kAbsent)
            wider.store(r, view(r));
    mKeys = std::move(wider.mKeys);
    mRecords = records;
    mWidth = newWidth;
}

void TagIndex::store(quint32 recno, const std::optional<QByteArrayView> &key)
{
    if (key)
        grow(recno, int(key->size()));
    else if (recno > mRecords)
        return;
    char *s = slot(recno);
    const quint16 len = qToLittleEndian(key ? quint16(key->size()) : kAbsent);
    std::memcpy(s, &len, 2);
    if (key && !key->isEmpty())
        std::memcpy(s + 2, key->data(), size_t(key->size()));
}

void TagIndex::reset(quint32 recordCount, int width)
{
    mWidth = std::max(0, std::min(width, int(kAbsent) - 1));
    mRecords = recordCount;
    mKeys.assign(size_t(recordCount + 1) * size_t(slotSize()), char(0xff)); // every length kAbsent
    mOrder.clear();
    ++mVersion;
}

void TagIndex::put(quint32 recno, QByteArrayView key)
{
    store(recno, key);
}

bool TagIndex::less(quint32 a, quint32 b) const
{
    const int c = compareKeys(view(a), view(b));
    return c < 0 || (c == 0 && a < b);
}

void TagIndex::finish()
{
    mOrder.clear();
    for (quint32 r = 1; r <= mRecords; ++r)
        if (lengthOf(r) != kAbsent)
            mOrder.push_back(r);
    std::sort(mOrder.begin(), mOrder.end(), [this](quint32 a, quint32 b) { return less(a, b); });
    ++mVersion;
}

QByteArray TagIndex::serialize() const
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "stored tags keep record numbers little-endian");
    const qsizetype orderBytes = qsizetype(mOrder.size()) * 4;
    QByteArray out(orderBytes + qsizetype(mKeys.size()), Qt::Uninitialized);
    if (orderBytes)
        std::memcpy(out.data(), mOrder.data(), size_t(orderBytes));
    if (!mKeys.empty())
        std::memcpy(out.data() + orderBytes, mKeys.data(), mKeys.size());
    return out;
}

bool TagIndex::adopt(const QByteArray &bytes, quint32 count, quint32 recordCount, int width)
{
    if (width < 0 || width >= int(kAbsent) || count > recordCount)
        return false;
    const qint64 orderBytes = qint64(count) * 4;
    const qint64 keyBytes = qint64(recordCount + 1) * (2 + width);
    if (bytes.size() != orderBytes + keyBytes)
        return false;
    std::vector<quint32> order(count);
    if (count)
        std::memcpy(order.data(), bytes.constData(), size_t(orderBytes));
    std::vector<char> keys(bytes.constData() + orderBytes, bytes.constData() + bytes.size());
    mOrder = std::move(order);
    mKeys = std::move(keys);
    mRecords = recordCount;
    mWidth = width;
    // The order must name distinct rows that have keys: anything else is not a tag of ours.
    std::vector<char> seen(size_t(recordCount) + 1, 0);
    quint32 keyed = 0;
    for (quint32 r = 1; r <= mRecords; ++r) {
        const quint16 len = lengthOf(r);
        if (len != kAbsent && len > mWidth)
            return false;
        keyed += len != kAbsent;
    }
    if (keyed != count || lengthOf(0) != kAbsent)
        return false;
    for (quint32 r : mOrder) {
        if (r == 0 || r > mRecords || seen[r] || lengthOf(r) == kAbsent)
            return false;
        seen[r] = 1;
    }
    ++mVersion;
    return true;
}

void TagIndex::update(const std::vector<std::pair<quint32, std::optional<QByteArray>>> &changes)
{
    if (changes.empty())
        return;
    ++mVersion;
    // Many changes at once (another workstation appended a batch): re-sort once instead of
    // moving the order for every row.
    if (changes.size() > 64 && changes.size() * 16 > mOrder.size()) {
        for (const auto &[recno, key] : changes)
            store(recno, key ? std::optional<QByteArrayView>(*key) : std::nullopt);
        finish();
        return;
    }
    for (const auto &[recno, key] : changes) {
        if (contains(recno)) {
            auto it = std::lower_bound(mOrder.begin(), mOrder.end(), recno,
                                       [this](quint32 a, quint32 b) { return less(a, b); });
            if (it != mOrder.end() && *it == recno)
                mOrder.erase(it);
            store(recno, std::nullopt);
        }
        if (key) {
            store(recno, QByteArrayView(*key));
            auto it = std::lower_bound(mOrder.begin(), mOrder.end(), recno,
                                       [this](quint32 a, quint32 b) { return less(a, b); });
            mOrder.insert(it, recno);
        }
    }
}

int TagIndex::positionOf(QByteArrayView key, quint32 recno) const
{
    auto it = std::lower_bound(mOrder.begin(), mOrder.end(), recno, [&](quint32 a, quint32 r) {
        const int c = compareKeys(view(a), key);
        return c < 0 || (c == 0 && a < r);
    });
    return int(it - mOrder.begin());
}

int TagIndex::lowerBound(QByteArrayView key) const
{
    auto it = std::lower_bound(mOrder.begin(), mOrder.end(), key,
                               [&](quint32 a, QByteArrayView k) { return compareKeys(view(a), k) < 0; });
    return int(it - mOrder.begin());
}

int TagIndex::prefixEnd(QByteArrayView prefix) const
{
    auto it = std::partition_point(mOrder.begin(), mOrder.end(), [&](quint32 a) {
        const QByteArrayView k = view(a);
        return compareKeys(k, prefix) < 0 || k.startsWith(prefix);
    });
    return int(it - mOrder.begin());
}

} // namespace dbf
