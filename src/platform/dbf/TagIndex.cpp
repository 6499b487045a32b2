/*
 * Holds one tag in memory: a slot per record number (a two-byte little-endian length, where
 * kAbsent means no key, then the key bytes padded to mWidth) plus mOrder, the keyed record numbers
 * sorted by (key bytes, record number). A tag is built with reset(), put() and finish(), changed
 * with update(), and saved and restored with serialize() and adopt(). A tag used in place reads
 * its order and slots from a MappedRun instead, checking each block's crc the first time it is
 * touched. Public reads run through guarded(), which recomputes the tag when the run proves
 * damaged and copies it into memory after a number of reads; every swap goes through takeFrom(),
 * which raises mVersion.
 */
#include "platform/dbf/TagIndex.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

#include <zlib.h>

namespace dbf {

namespace {

// Compares the common prefix with memcmp, and on a tie the shorter key sorts first, so "AB" <
// "ABC". memcmp is skipped when either side is empty, since an empty view may have no data
// pointer.
int compareKeys(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const int c = n ? std::memcmp(a.data(), b.data(), size_t(n)) : 0;
    if (c != 0)
        return c;
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

} // namespace

const char *TagIndex::runBytes(qint64 from, qint64 length) const
{
    const MappedRun &run = *mRun;
    // A range outside the run is treated like a damaged block, so guarded() recovers rather than
    // reading past the mapping.
    if (from < 0 || length <= 0 || from + length > run.length)
        throw RunDamaged{};
    // These are the blocks the range touches: from 4090 with length 10 ends at byte 4099, so
    // blocks 0 and 1 are both checked.
    const qint64 first = from / MappedRun::BlockSize;
    const qint64 last = (from + length - 1) / MappedRun::BlockSize;
    for (qint64 b = first; b <= last; ++b) {
        if (mChecked[size_t(b)])
            continue;
        const qint64 at = b * MappedRun::BlockSize;
        // The last block of the run may be shorter than BlockSize.
        const qint64 n = std::min(MappedRun::BlockSize, run.length - at);
        const auto crc = quint32(::crc32_z(0, reinterpret_cast<const Bytef *>(run.data + at), size_t(n)));
        // faulted() is asked as well, because a file cut short reads as zeros that the crc alone
        // need not catch.
        if (crc != run.blockCrcs[size_t(b)] || run.faulted())
            throw RunDamaged{};
        // mChecked is mutable, so a block that passed is never hashed again by this tag.
        mChecked[size_t(b)] = 1;
    }
    return run.data + from;
}

const char *TagIndex::runSlot(quint32 recno) const
{
    // The run holds mRunCount four-byte record numbers first, then the slots. With a count of 3
    // and width 8, slot 2 starts at 12 + 2 * 10 = 32.
    return runBytes(qint64(mRunCount) * 4 + qint64(recno) * slotSize(), slotSize());
}

quint32 TagIndex::runOrderAt(int pos) const
{
    quint32 r;
    std::memcpy(&r, runBytes(qint64(pos) * 4, 4), 4);
    r = qFromLittleEndian(r);
    // Record number 0 and numbers above mRecords never appear in a good order, so either one
    // counts as damage.
    if (r == 0 || r > mRecords)
        throw RunDamaged{};
    return r;
}

quint16 TagIndex::lengthOf(quint32 recno) const
{
    quint16 len;
    std::memcpy(&len, slot(recno), 2);
    len = qFromLittleEndian(len);
    // Lengths are only checked in place. In memory, every slot was written by store() or accepted
    // by wellFormed().
    if (mRun && len != kAbsent && len > mWidth)
        throw RunDamaged{};
    return len;
}

QByteArrayView TagIndex::view(quint32 recno) const
{
    // A record past the slots reads as absent instead of indexing beyond mKeys.
    if (recno > mRecords)
        return {};
    const char *s = slot(recno);
    quint16 len;
    std::memcpy(&len, s, 2);
    len = qFromLittleEndian(len);
    if (len == kAbsent)
        return {};
    if (mRun && len > mWidth)
        throw RunDamaged{};
    return QByteArrayView(s + 2, len);
}

template <class Read> auto TagIndex::guarded(Read read) const -> decltype(read())
{
    // mReadsLeft counts guarded reads down. At zero, the run is copied into memory, which also
    // clears mRun, so the decrement below zero never counts again.
    if (mRun && mReadsLeft-- == 0)
        const_cast<TagIndex *>(this)->materialize(); // never a const object, as in recover()
    // A read is accepted only if the file was not cut short while it ran. Otherwise the tag is
    // recomputed and the read is made again, for as long as the tag stays in place.
    while (mRun) {
        try {
            auto result = read();
            if (!mRun->faulted())
                return result;
        } catch (const RunDamaged &) {
            // A block failed its crc or the file was cut short under the mapping: the keys are
            // computed again from the table below and the read is answered from those.
        }
        recover();
    }
    // An in-memory tag cannot be damaged this way, so the read runs directly.
    return read();
}

void TagIndex::recover() const
{
    const Recompute recompute = mRecompute; // takeFrom() drops the one held here
    TagIndex fresh;
    recompute(&fresh); // a failure leaves this tag as it was; the next read tries again
    // Never a const object: tags are held by the cursor and only looked at through const.
    const_cast<TagIndex *>(this)->takeFrom(std::move(fresh));
}

void TagIndex::takeFrom(TagIndex &&other)
{
    // The new version is above both old ones, so a cursor never mistakes the swapped tag for
    // either.
    const quint64 version = std::max(mVersion, other.mVersion) + 1;
    mKeys = std::move(other.mKeys);
    mOrder = std::move(other.mOrder);
    mRecords = other.mRecords;
    mWidth = other.mWidth;
    // Replacing mRun destroys the previous MappedRun, whose destructor calls its release.
    mRun = std::move(other.mRun);
    mChecked = std::move(other.mChecked);
    mRunCount = other.mRunCount;
    mRecompute = std::move(other.mRecompute);
    mReadsLeft = other.mReadsLeft;
    mVersion = version;
}

void TagIndex::materialize()
{
    if (!mRun)
        return;
    try {
        // Checks every block before anything is copied. The copy is then confirmed with faulted()
        // and wellFormed() before it replaces the run; any failure falls back to recover().
        const char *all = runBytes(0, mRun->length); // every block checked
        const qint64 orderBytes = qint64(mRunCount) * 4;
        std::vector<quint32> order(mRunCount);
        if (mRunCount)
            std::memcpy(order.data(), all, size_t(orderBytes));
        std::vector<char> keys(all + orderBytes, all + mRun->length);
        if (!mRun->faulted()) {
            TagIndex copy;
            copy.mOrder = std::move(order);
            copy.mKeys = std::move(keys);
            copy.mRecords = mRecords;
            copy.mWidth = mWidth;
            if (copy.wellFormed()) {
                takeFrom(std::move(copy));
                return;
            }
        }
    } catch (const RunDamaged &) {
        // A block failed its crc, or the file was cut short, while the run was copied in: the
        // keys are computed again from the table instead.
    }
    recover();
}

void TagIndex::grow(quint32 recno, int width)
{
    // Nothing changes when the record already has a slot and the key fits its width.
    if (recno <= mRecords && width <= mWidth)
        return;
    const quint32 records = std::max(recno, mRecords);
    const int newWidth = std::max(width, mWidth);
    if (newWidth == mWidth) {
        const size_t old = mKeys.size();
        // There are records + 1 slots because slot 0 exists (and stays absent). New slots are
        // marked absent here.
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
    // Keys are copied into a fresh layout at the new width. mOrder holds record numbers, so it
    // stays valid.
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
    // Clearing a record that has no slot is a no-op. Storing a key first makes room for it through
    // grow(). The non-const slot() addresses mKeys only, so this runs only on an in-memory tag.
    if (key)
        grow(recno, int(key->size()));
    else if (recno > mRecords)
        return;
    char *s = slot(recno);
    const quint16 len = qToLittleEndian(key ? quint16(key->size()) : kAbsent);
    std::memcpy(s, &len, 2);
    // An empty key stores length 0, which stays distinct from kAbsent.
    if (key && !key->isEmpty())
        std::memcpy(s + 2, key->data(), size_t(key->size()));
}

void TagIndex::reset(quint32 recordCount, int width)
{
    // The width is capped at kAbsent - 1, so a real length can never read as absent.
    mWidth = std::max(0, std::min(width, int(kAbsent) - 1));
    mRecords = recordCount;
    // Filling with 0xff makes every length kAbsent.
    mKeys.assign(size_t(recordCount + 1) * size_t(slotSize()), char(0xff)); // every length kAbsent
    mOrder.clear();
    mRun.reset();
    mChecked.clear();
    mRunCount = 0;
    mRecompute = {};
    ++mVersion;
}

void TagIndex::put(quint32 recno, QByteArrayView key)
{
    store(recno, key);
}

bool TagIndex::less(quint32 a, quint32 b) const
{
    const int c = compareKeys(view(a), view(b));
    // Ties are broken by record number, so the order is strict and equal keys keep record order.
    return c < 0 || (c == 0 && a < b);
}

void TagIndex::finish()
{
    mOrder.clear();
    // The scan starts at 1 because slot 0 never holds a key.
    for (quint32 r = 1; r <= mRecords; ++r)
        if (lengthOf(r) != kAbsent)
            mOrder.push_back(r);
    std::sort(mOrder.begin(), mOrder.end(), [this](quint32 a, quint32 b) { return less(a, b); });
    ++mVersion;
}

QByteArray TagIndex::serialize() const
{
    // mOrder is copied raw in host order; this check makes that order little-endian.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "stored tags keep record numbers little-endian");
    if (mRun)
        return {};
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
    // For example, a count of 2, recordCount 3 and width 4 need 8 + 4 * 6 = 32 bytes.
    const qint64 keyBytes = qint64(recordCount + 1) * (2 + width);
    if (bytes.size() != orderBytes + keyBytes)
        return false;
    // The tag is built and checked in a copy, so a rejected adopt leaves this tag unchanged.
    TagIndex copy;
    copy.mOrder.resize(count);
    if (count)
        std::memcpy(copy.mOrder.data(), bytes.constData(), size_t(orderBytes));
    copy.mKeys.assign(bytes.constData() + orderBytes, bytes.constData() + bytes.size());
    copy.mRecords = recordCount;
    copy.mWidth = width;
    if (!copy.wellFormed())
        return false;
    takeFrom(std::move(copy));
    return true;
}

// The order must name distinct rows that have keys: anything else is not a tag of ours.
bool TagIndex::wellFormed() const
{
    // Checks that every length fits the width, slot 0 is absent, the order has exactly one entry
    // per keyed row, and each entry is a distinct keyed record in range.
    std::vector<char> seen(size_t(mRecords) + 1, 0);
    quint32 keyed = 0;
    for (quint32 r = 1; r <= mRecords; ++r) {
        const quint16 len = lengthOf(r);
        if (len != kAbsent && len > mWidth)
            return false;
        keyed += len != kAbsent;
    }
    if (keyed != mOrder.size() || lengthOf(0) != kAbsent)
        return false;
    for (quint32 r : mOrder) {
        if (r == 0 || r > mRecords || seen[r] || lengthOf(r) == kAbsent)
            return false;
        seen[r] = 1;
    }
    return true;
}

bool TagIndex::adoptInPlace(std::unique_ptr<MappedRun> run, quint32 count, quint32 recordCount, int width,
                            Recompute recompute)
{
    // faulted and recompute are required because guarded() depends on both. When the result is
    // false, a non-null run is destroyed here, which runs its release.
    if (!run || !run->faulted || !recompute || width < 0 || width >= int(kAbsent) || count > recordCount)
        return false;
    const qint64 orderBytes = qint64(count) * 4;
    const qint64 keyBytes = qint64(recordCount + 1) * (2 + width);
    // This rounds up: a length of 10000 gives 3 blocks.
    const qint64 blocks = (run->length + MappedRun::BlockSize - 1) / MappedRun::BlockSize;
    if (run->length != orderBytes + keyBytes || qint64(run->blockCrcs.size()) != blocks)
        return false;
    TagIndex placed;
    placed.mRecords = recordCount;
    placed.mWidth = width;
    placed.mRunCount = count;
    placed.mChecked.assign(size_t(blocks), 0);
    // At least 256 reads are allowed before copying, or count / 16 for larger tags; a count of
    // 100000 allows 6250.
    placed.mReadsLeft = std::max<quint32>(256, count / 16);
    placed.mRun = std::move(run);
    placed.mRecompute = std::move(recompute);
    takeFrom(std::move(placed));
    return true;
}

void TagIndex::update(const std::vector<std::pair<quint32, std::optional<QByteArray>>> &changes)
{
    // An empty batch leaves the version unchanged and does not copy an in-place tag.
    if (changes.empty())
        return;
    materialize(); // a tag used in place is copied now, for its first change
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
            // The row is found while its old key is still in its slot, because less() reads keys
            // from the slots; it is cleared only after it is erased.
            auto it = std::lower_bound(mOrder.begin(), mOrder.end(), recno,
                                       [this](quint32 a, quint32 b) { return less(a, b); });
            if (it != mOrder.end() && *it == recno)
                mOrder.erase(it);
            store(recno, std::nullopt);
        }
        if (key) {
            // The new key is stored before the search, so less() places the row by that key and
            // mOrder stays sorted.
            store(recno, QByteArrayView(*key));
            auto it = std::lower_bound(mOrder.begin(), mOrder.end(), recno,
                                       [this](quint32 a, quint32 b) { return less(a, b); });
            mOrder.insert(it, recno);
        }
    }
}

template <class Before> int TagIndex::search(Before before) const
{
    // Returns the first position where before() is false; before() must hold for a leading run of
    // positions and then fail for all the rest.
    int lo = 0;
    int hi = size();
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (before(orderAt(mid)))
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

quint32 TagIndex::recnoAt(int pos) const
{
    // The range check runs inside the read, because a recompute can leave fewer rows than the
    // caller saw.
    return guarded([&] { return pos >= 0 && pos < size() ? orderAt(pos) : 0u; });
}

QByteArrayView TagIndex::keyAt(int pos) const
{
    return guarded([&] { return pos >= 0 && pos < size() ? view(orderAt(pos)) : QByteArrayView(); });
}

bool TagIndex::contains(quint32 recno) const
{
    return guarded([&] { return recno <= mRecords && lengthOf(recno) != kAbsent; });
}

QByteArray TagIndex::keyOf(quint32 recno) const
{
    return guarded([&] { return view(recno).toByteArray(); });
}

int TagIndex::positionOf(QByteArrayView key, quint32 recno) const
{
    return guarded([&] {
        return search([&](quint32 a) {
            const int c = compareKeys(view(a), key);
            return c < 0 || (c == 0 && a < recno);
        });
    });
}

int TagIndex::lowerBound(QByteArrayView key) const
{
    return guarded([&] { return search([&](quint32 a) { return compareKeys(view(a), key) < 0; }); });
}

int TagIndex::prefixEnd(QByteArrayView prefix) const
{
    return guarded([&] {
        return search([&](quint32 a) {
            const QByteArrayView k = view(a);
            // Keys below the prefix or starting with it count as before, so for keys "AA", "AB",
            // "B" and prefix "A" the result is 2.
            return compareKeys(k, prefix) < 0 || k.startsWith(prefix);
        });
    });
}

} // namespace dbf
