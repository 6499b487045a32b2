#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace dbf {

// A stored tag read in place from the production index's mapping: the tag's bytes (the order,
// then the key slots) with one crc per block. A block is checked the first time it is read, so a
// search touches only the few pages it needs. The run keeps the tag's place in the file reserved
// (release() hands it back) so that no workstation reuses or cuts it while it is read.
struct MappedRun
{
    static constexpr qint64 BlockSize = 4096;

    const char *data = nullptr;
    qint64 length = 0;
    std::vector<quint32> blockCrcs;
    // True when the file was cut short under the mapping since (its pages then read as zeros).
    std::function<bool()> faulted;
    std::function<void()> release;

    MappedRun() = default;
    MappedRun(const MappedRun &) = delete;
    MappedRun &operator=(const MappedRun &) = delete;
    ~MappedRun()
    {
        if (release)
            release();
    }
};

// One tag held in memory: the rows of a table ordered by (key, record number), so that equal keys
// keep record order. Keys compare as plain bytes. Deleted rows are not in a tag.
//
// The keys live in one block of fixed-width slots by record number (a length, then the key bytes;
// a row not in the tag has no length), so that a tag of many rows costs two allocations, and the
// whole tag can be stored beside the table and read back as it stands.
//
// A stored tag may also be used in place (adoptInPlace): nothing is copied until the first change
// must be applied. A block of it that fails its check, or a file cut short under it, makes the tag
// compute itself from the rows (through the function it was given) and the read is made again on
// that order, so a caller never sees a row the stored tag got wrong.
class TagIndex
{
public:
    // Computes the tag from the table's rows into the given (empty) index; may throw.
    using Recompute = std::function<void(TagIndex *)>;

    // Starts a tag over for rows 1..recordCount whose keys are width bytes (longer keys widen it).
    void reset(quint32 recordCount, int width);
    // Gives a row its key while building; finish() then orders the rows that have one.
    void put(quint32 recno, QByteArrayView key);
    void finish();

    // A row's key changed (nullopt: the row left the tag, e.g. deleted).
    void update(const std::vector<std::pair<quint32, std::optional<QByteArray>>> &changes);

    // The tag as bytes (the order, then the key slots) and back; adopt() is false when the bytes
    // do not make a whole tag of the given shape. serialize() gives nothing for a tag in place.
    QByteArray serialize() const;
    bool adopt(const QByteArray &bytes, quint32 count, quint32 recordCount, int width);
    // Uses a stored tag where it lies; false when the run is not of the given shape.
    bool adoptInPlace(std::unique_ptr<MappedRun> run, quint32 count, quint32 recordCount, int width,
                      Recompute recompute);
    bool inPlace() const { return bool(mRun); }
    int width() const { return mWidth; }
    quint32 recordCount() const { return mRecords; }

    int size() const { return mRun ? int(mRunCount) : int(mOrder.size()); }
    // Positions past size() (the tag computed itself again, with rows fewer) name no row: 0.
    quint32 recnoAt(int pos) const;
    QByteArrayView keyAt(int pos) const;
    bool contains(quint32 recno) const;
    QByteArray keyOf(quint32 recno) const;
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
    struct RunDamaged
    { };

    int slotSize() const { return 2 + mWidth; }
    const char *slot(quint32 recno) const
    {
        if (mRun) [[unlikely]]
            return runSlot(recno);
        return mKeys.data() + size_t(recno) * size_t(slotSize());
    }
    char *slot(quint32 recno) { return mKeys.data() + size_t(recno) * size_t(slotSize()); }
    quint32 orderAt(int pos) const
    {
        if (mRun) [[unlikely]]
            return runOrderAt(pos);
        return mOrder[size_t(pos)];
    }
    const char *runSlot(quint32 recno) const;
    quint32 runOrderAt(int pos) const;
    quint16 lengthOf(quint32 recno) const;
    QByteArrayView view(quint32 recno) const;
    void store(quint32 recno, const std::optional<QByteArrayView> &key);
    void grow(quint32 recno, int width);
    bool less(quint32 a, quint32 b) const;
    template <class Before> int search(Before before) const;
    // In place: the run's bytes [from, from + length), checked; throws RunDamaged.
    const char *runBytes(qint64 from, qint64 length) const;
    // Runs a read; when the stored tag lets it down, computes the tag and runs it again.
    template <class Read> auto guarded(Read read) const -> decltype(read());
    void recover() const;
    // Copies a tag used in place into memory (checking all of it).
    void materialize();
    void takeFrom(TagIndex &&other);
    bool wellFormed() const;

    std::vector<char> mKeys; // slots by record number, 0..mRecords
    quint32 mRecords = 0;
    int mWidth = 0;
    std::vector<quint32> mOrder;
    quint64 mVersion = 0;

    // In place
    std::unique_ptr<MappedRun> mRun;
    mutable std::vector<char> mChecked; // by block
    quint32 mRunCount = 0;
    // Reads through the mapping cost more than reads from memory (a page each): a tag searched
    // this often is copied, which its reads then repay.
    mutable quint32 mReadsLeft = 0;
    Recompute mRecompute;
};

} // namespace dbf
