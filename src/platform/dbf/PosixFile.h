#pragma once

#include <QByteArray>
#include <QString>

#include <utility>
#include <vector>

namespace dbf {

// An open file of a table with positioned reads and writes straight to the operating system
// (nothing is kept back in a private buffer, so other processes see a write at once) and
// Linux open-file-description byte-range locks. Those locks belong to this open file, not to
// the process: two handles in one process conflict like two workstations would, closing another
// handle never drops them, and they vanish when the process ends in any way.
class PosixFile
{
public:
    PosixFile() = default;
    ~PosixFile();
    PosixFile(const PosixFile &) = delete;
    PosixFile &operator=(const PosixFile &) = delete;

    void open(const QString &path, bool writable, bool create = false);
    void close();
    bool isOpen() const { return mFd >= 0; }
    QString path() const { return mPath; }

    // Reads up to length bytes; fewer only at the end of the file.
    QByteArray readAt(qint64 offset, qint64 length) const;
    qint64 readInto(qint64 offset, char *buffer, qint64 length) const;
    // Reads exactly length bytes or raises a DbfError with the given cause.
    QByteArray readExactly(qint64 offset, qint64 length, const QString &cause) const;
    // Reading straight from the page cache through a read-only shared mapping, which sees every
    // write to the file at once like a positioned read does, without copying. Only for files on a
    // local disk (a network client's mapping may lag behind the server). view() gives the bytes
    // in place, or nullptr when the range is not in the file (the caller then reads the usual
    // way, which reports the fault); a pointer stays valid until close(). The program shortens
    // tables only under an exclusive open (pack), but another program may cut a file under a
    // reader: a page that vanished then reads as zeros instead of raising SIGBUS, and
    // checkMapped() (called by the reader right after it used mapped bytes) turns that into the
    // usual DbfError.
    void setMappable(bool on) { mMappable = on; }
    const char *view(qint64 offset, qint64 length) const;
    void checkMapped() const;
    // The same question without raising: true once a page of the mapping was found cut short.
    bool mappingFaulted() const;
    // Which file this is on the disk (device and inode): survives renames, changes when a file
    // of the same name replaces it.
    QByteArray identity() const;
    void writeAt(qint64 offset, const QByteArray &data);
    qint64 size() const;
    void truncate(qint64 size);
    void sync(); // fdatasync

    enum class Lock { Shared, Exclusive };
    // Takes a lock without waiting; false when another holder conflicts.
    bool tryLock(qint64 start, qint64 length, Lock type);
    // Takes a lock, waiting for a short critical section of another holder to end; raises a
    // DbfError when it does not end within a generous time.
    void lock(qint64 start, qint64 length, Lock type);
    void unlock(qint64 start, qint64 length);
    // True when another holder has a lock that would conflict with an exclusive one; leaves all
    // locks as they are.
    bool isLockedByOther(qint64 start, qint64 length) const;

    [[noreturn]] void fail(const QString &cause) const;

private:
    void unmapAll();

    QString mPath;
    int mFd = -1;
    bool mMappable = false;
    mutable const char *mMap = nullptr;
    mutable qint64 mMapLength = 0;
    mutable qint64 mMapValid = 0; // bytes known to be in the file
    struct Mapping
    {
        const char *address;
        qint64 length;
        int slot; // in the list the SIGBUS handler looks at
    };
    mutable std::vector<Mapping> mOldMaps;
    mutable int mMapSlot = -1;
};

} // namespace dbf
