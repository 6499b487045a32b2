#include "platform/ini/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ini {

namespace {

mode_t modeFor(const QByteArray &target)
{
    struct stat old;
    if (::stat(target.constData(), &old) == 0)
        return old.st_mode & 07777;
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mode_t(0666 & ~mask);
}

// A write lock on the whole file, shared by no other open file description; cmd waits
// (F_OFD_SETLKW) or not (F_OFD_SETLK).
bool lockWhole(int fd, int cmd)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    while (::fcntl(fd, cmd, &fl) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

void syncFolderOf(const QString &path)
{
    const int dir =
        ::open(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace

WholeFile::WholeFile(const QString &path)
    : mPath(path)
{
}

WholeFile::~WholeFile()
{
    // Removed before it is closed, while it is still locked.
    if (!mDone && !mTemp.isEmpty())
        ::unlink(mTemp.constData());
    if (mFd >= 0)
        ::close(mFd);
}

QString WholeFile::reasonOf(int code)
{
    if (code == ENOSPC || code == EDQUOT)
        return QStringLiteral("the disk is full");
    if (code == EFBIG)
        return QStringLiteral("the file would be larger than this system allows");
    return QString::fromLocal8Bit(std::strerror(code));
}

bool WholeFile::fail(int code)
{
    if (!mFailed)
        mError = reasonOf(code);
    mFailed = true;
    return false;
}

bool WholeFile::open()
{
    // The temporary file is locked for as long as it is written, so that a start that clears
    // what killed writers left (clearStale) can tell it from theirs. A start may remove a new one
    // in the moment before its lock is taken: it is then made again.
    for (int attempt = 0;; ++attempt) {
        mTemp = QFile::encodeName(mPath + tempInfix() + QStringLiteral("XXXXXX"));
        mFd = ::mkstemp(mTemp.data());
        if (mFd < 0) {
            mTemp.clear();
            return fail(errno);
        }
        // A folder whose file system has no locks still gets its files written.
        lockWhole(mFd, F_OFD_SETLKW);
        struct stat st;
        if (attempt >= 3 || (::fstat(mFd, &st) == 0 && st.st_nlink > 0))
            break;
        ::close(mFd);
        mFd = -1;
    }
    if (::fchmod(mFd, modeFor(QFile::encodeName(mPath))) != 0)
        return fail(errno);
    return true;
}

QString WholeFile::tempPath() const
{
    return QFile::decodeName(mTemp);
}

int WholeFile::clearStale(const QString &folder)
{
    int removed = 0;
    const QDir dir(folder);
    // Only names this writer makes: a user's own "letter.new-abcdef" is none of its business.
    for (const QString &name :
         dir.entryList({QLatin1Char('*') + tempInfix() + QStringLiteral("??????")}, QDir::Files | QDir::Hidden)) {
        const QByteArray path = QFile::encodeName(dir.filePath(name));
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue; // not ours to judge
        // Held: a writer is at work on it. Free: its writer died before it was put in place.
        if (lockWhole(fd, F_OFD_SETLK) && ::unlink(path.constData()) == 0)
            ++removed;
        ::close(fd);
    }
    return removed;
}

bool WholeFile::append(QByteArrayView bytes)
{
    if (mFailed)
        return false;
    if (mFd < 0)
        return fail(EBADF);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(mFd, bytes.data() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return fail(n < 0 ? errno : ENOSPC);
        done += n;
    }
    return true;
}

bool WholeFile::finish()
{
    if (mFailed)
        return false;
    if (mFd < 0)
        return fail(EBADF);
    if (::fsync(mFd) != 0)
        return fail(errno);
    return true;
}

bool WholeFile::close()
{
    const int fd = mFd;
    mFd = -1;
    if (::close(fd) != 0)
        return fail(errno);
    return true;
}

bool WholeFile::commit()
{
    if (!finish())
        return false;
    // Renamed while still open, and so still locked: a start clearing the files of killed
    // writers cannot take it in between.
    if (::rename(mTemp.constData(), QFile::encodeName(mPath).constData()) != 0)
        return fail(errno);
    mDone = true;
    close();
    syncFolderOf(mPath);
    return true;
}

QString WholeFile::keepAside()
{
    // Left open, and so locked, until this writer goes: the caller puts it in place meanwhile.
    if (!finish())
        return QString();
    mDone = true;
    return QFile::decodeName(mTemp);
}

bool WholeFile::write(const QString &path, QByteArrayView bytes, QString *error)
{
    WholeFile file(path);
    if (file.open() && file.append(bytes) && file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

} // namespace ini
