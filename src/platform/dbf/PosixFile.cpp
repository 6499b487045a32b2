#include "platform/dbf/PosixFile.h"

#include "platform/dbf/DbfError.h"

#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dbf {

namespace {

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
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
    if (mMap)
        ::munmap(const_cast<char *>(mMap), size_t(mMapLength));
    for (const auto &[address, length] : mOldMaps)
        ::munmap(const_cast<char *>(address), size_t(length));
    mOldMaps.clear();
    mMap = nullptr;
    mMapLength = mMapValid = 0;
}

const char *PosixFile::view(qint64 offset, qint64 length) const
{
    if (!mMappable || mFd < 0 || offset < 0 || length <= 0)
        return nullptr;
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
            if (mMap)
                mOldMaps.emplace_back(mMap, mMapLength);
            mMap = static_cast<const char *>(address);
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
    while (::fcntl(mFd, F_OFD_SETLK, &fl) != 0 && errno == EINTR) {
    }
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
