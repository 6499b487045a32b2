#include "platform/dbf/PosixFile.h"

#include "platform/dbf/DbfError.h"

#include <QThread>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbf {

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The mappings of table and memo files, for the SIGBUS handler. A file cut short by another
// program (or a disk that went away) makes a read through its mapping past the new end raise
// SIGBUS, which would end the whole program; the handler puts a page of zeros there instead
// and marks the mapping, and the reader reports the fault as the usual DbfError.
struct MapSlot
{
    std::atomic<std::uintptr_t> start{0};
    std::atomic<std::size_t> length{0};
    std::atomic<bool> faulted{false};
};
constexpr int kMapSlots = 4096;
MapSlot gMapSlots[kMapSlots];
std::uintptr_t gPageSize = 4096;
struct sigaction gPreviousBus;

void onSigbus(int sig, siginfo_t *info, void *context)
{
    const auto address = reinterpret_cast<std::uintptr_t>(info->si_addr);
    for (MapSlot &slot : gMapSlots) {
        const std::uintptr_t start = slot.start.load(std::memory_order_acquire);
        if (start == 0 || address < start || address >= start + slot.length.load(std::memory_order_acquire))
            continue;
        void *page = reinterpret_cast<void *>(address & ~(gPageSize - 1));
        if (::mmap(page, gPageSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
            slot.faulted.store(true, std::memory_order_release);
            return; // the read runs again and finds zeros
        }
        break;
    }
    // Not a page of ours: whoever handled SIGBUS before decides, else the default ends the process.
    if ((gPreviousBus.sa_flags & SA_SIGINFO) && gPreviousBus.sa_sigaction) {
        gPreviousBus.sa_sigaction(sig, info, context);
        return;
    }
    if (gPreviousBus.sa_handler != SIG_DFL && gPreviousBus.sa_handler != SIG_IGN) {
        gPreviousBus.sa_handler(sig);
        return;
    }
    ::signal(SIGBUS, SIG_DFL); // the read faults again and ends the process as it would have
}

void installSigbusHandler()
{
    static std::once_flag once;
    std::call_once(once, [] {
        gPageSize = std::uintptr_t(::sysconf(_SC_PAGESIZE));
        struct sigaction sa;
        std::memset(&sa, 0, sizeof sa);
        sa.sa_sigaction = onSigbus;
        sa.sa_flags = SA_SIGINFO | SA_NODEFER;
        sigemptyset(&sa.sa_mask);
        ::sigaction(SIGBUS, &sa, &gPreviousBus);
    });
}

int registerMapping(const char *address, qint64 length)
{
    installSigbusHandler();
    for (int i = 0; i < kMapSlots; ++i) {
        std::uintptr_t expected = 0;
        // The length goes in first, so the handler never sees a start without its length.
        if (gMapSlots[i].start.load(std::memory_order_relaxed) != 0)
            continue;
        gMapSlots[i].length.store(std::size_t(length), std::memory_order_release);
        gMapSlots[i].faulted.store(false, std::memory_order_release);
        if (gMapSlots[i].start.compare_exchange_strong(expected, reinterpret_cast<std::uintptr_t>(address)))
            return i;
    }
    return -1;
}

void unregisterMapping(int slot)
{
    if (slot >= 0)
        gMapSlots[slot].start.store(0, std::memory_order_release);
}

bool slotFaulted(int slot)
{
    return slot >= 0 && gMapSlots[slot].faulted.load(std::memory_order_acquire);
}

} // namespace

PosixFile::~PosixFile()
{
    close();
}

void PosixFile::open(const QString &path, bool writable, bool create)
{
    close();
    mPath = path;
    int flags = (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC;
    if (create)
        flags |= O_CREAT | O_TRUNC;
    mFd = ::open(path.toLocal8Bit().constData(), flags, 0666);
    if (mFd < 0)
        fail(QStringLiteral("cannot open the file (%1)").arg(systemError()));
    struct stat st;
    if (::fstat(mFd, &st) == 0 && !S_ISREG(st.st_mode)) {
        close();
        fail(QStringLiteral("not a regular file"));
    }
}

void PosixFile::close()
{
    unmapAll();
    if (mFd >= 0)
        ::close(mFd);
    mFd = -1;
}

qint64 PosixFile::readInto(qint64 offset, char *buffer, qint64 length) const
{
    qint64 done = 0;
    while (done < length) {
        ssize_t n = ::pread(mFd, buffer + done, size_t(length - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("read error (%1)").arg(systemError()));
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

QByteArray PosixFile::readAt(qint64 offset, qint64 length) const
{
    if (length <= 0 || offset < 0)
        return {};
    QByteArray out(length, Qt::Uninitialized);
    out.truncate(int(readInto(offset, out.data(), length)));
    return out;
}

QByteArray PosixFile::readExactly(qint64 offset, qint64 length, const QString &cause) const
{
    QByteArray out = readAt(offset, length);
    if (out.size() != length)
        fail(cause);
    return out;
}

void PosixFile::writeAt(qint64 offset, const QByteArray &data)
{
    qint64 done = 0;
    while (done < data.size()) {
        ssize_t n = ::pwrite(mFd, data.constData() + done, size_t(data.size() - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(QStringLiteral("write error (%1)").arg(systemError()));
        }
        done += n;
    }
}

void PosixFile::unmapAll()
{
    if (mMap) {
        unregisterMapping(mMapSlot);
        ::munmap(const_cast<char *>(mMap), size_t(mMapLength));
    }
    for (const Mapping &m : mOldMaps) {
        unregisterMapping(m.slot);
        ::munmap(const_cast<char *>(m.address), size_t(m.length));
    }
    mOldMaps.clear();
    mMap = nullptr;
    mMapSlot = -1;
    mMapLength = mMapValid = 0;
}

bool PosixFile::mappingFaulted() const
{
    bool faulted = slotFaulted(mMapSlot);
    for (const Mapping &m : mOldMaps)
        faulted = faulted || slotFaulted(m.slot);
    return faulted;
}

void PosixFile::checkMapped() const
{
    if (!mappingFaulted())
        return;
    // Pages of zeros now stand where the file was: every read of this open file fails until
    // the table is opened again.
    fail(QStringLiteral(
        "the file was cut short while it was being read; it was changed or damaged by another program"));
}

QByteArray PosixFile::identity() const
{
    struct stat st;
    if (mFd < 0 || ::fstat(mFd, &st) != 0)
        return {};
    return QByteArray::number(qulonglong(st.st_dev)) + ':' + QByteArray::number(qulonglong(st.st_ino));
}

const char *PosixFile::view(qint64 offset, qint64 length) const
{
    if (!mMappable || mFd < 0 || offset < 0 || length <= 0)
        return nullptr;
    checkMapped();
    const qint64 end = offset + length;
    if (end > mMapValid) {
        const qint64 fileSize = size();
        if (end > fileSize)
            return nullptr;
        if (fileSize > mMapLength) {
            // Map with room to grow, so that rows appended later need no new mapping; the old
            // mapping stays until close, since rows may still point into it.
            const qint64 page = ::sysconf(_SC_PAGESIZE);
            const qint64 want = ((fileSize + fileSize / 4 + (16 << 20)) + page - 1) / page * page;
            void *address = ::mmap(nullptr, size_t(want), PROT_READ, MAP_SHARED, mFd, 0);
            if (address == MAP_FAILED)
                return nullptr;
            const int slot = registerMapping(static_cast<const char *>(address), want);
            if (slot < 0) { // no room to guard it: read the usual way
                ::munmap(address, size_t(want));
                return nullptr;
            }
            if (mMap)
                mOldMaps.push_back({mMap, mMapLength, mMapSlot});
            mMap = static_cast<const char *>(address);
            mMapSlot = slot;
            mMapLength = want;
        }
        mMapValid = fileSize;
    }
    return mMap + offset;
}

qint64 PosixFile::size() const
{
    struct stat st;
    if (::fstat(mFd, &st) != 0)
        fail(QStringLiteral("cannot read the file size (%1)").arg(systemError()));
    return st.st_size;
}

void PosixFile::truncate(qint64 size)
{
    mMapValid = qMin(mMapValid, size); // the mapping past the new end is gone
    if (::ftruncate(mFd, off_t(size)) != 0)
        fail(QStringLiteral("cannot set the file size (%1)").arg(systemError()));
}

void PosixFile::sync()
{
    if (mFd >= 0 && ::fdatasync(mFd) != 0)
        fail(QStringLiteral("cannot write to disk (%1)").arg(systemError()));
}

bool PosixFile::tryLock(qint64 start, qint64 length, Lock type)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = type == Lock::Shared ? F_RDLCK : F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
    while (::fcntl(mFd, F_OFD_SETLK, &fl) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EACCES)
            return false;
        fail(QStringLiteral("cannot lock (%1)").arg(systemError()));
    }
    return true;
}

void PosixFile::lock(qint64 start, qint64 length, Lock type)
{
    // Critical sections are a few writes long; a holder that keeps the lock for half a minute is
    // stuck, and waiting for it forever would freeze this workstation too.
    for (int attempt = 0; attempt < 60000; ++attempt) {
        if (tryLock(start, length, type))
            return;
        QThread::usleep(attempt < 100 ? 50 : 500);
    }
    throw DbfError::lockConflict(mPath, QStringLiteral("the table stays locked by another workstation"));
}

void PosixFile::unlock(qint64 start, qint64 length)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_UNLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
    while (::fcntl(mFd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) { }
}

bool PosixFile::isLockedByOther(qint64 start, qint64 length) const
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = off_t(start);
    fl.l_len = off_t(length);
    while (::fcntl(mFd, F_OFD_GETLK, &fl) != 0) {
        if (errno != EINTR)
            fail(QStringLiteral("cannot test a lock (%1)").arg(systemError()));
    }
    return fl.l_type != F_UNLCK;
}

void PosixFile::fail(const QString &cause) const
{
    throw DbfError(mPath, cause);
}

} // namespace dbf
