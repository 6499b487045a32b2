#include "platform/ini/WholeFile.h"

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
    if (mFd >= 0)
        ::close(mFd);
    if (!mDone && !mTemp.isEmpty())
        ::unlink(mTemp.constData());
}

QString WholeFile::reasonOf(int code)
{
    if (code == ENOSPC || code == EDQUOT || code == EFBIG)
        return QStringLiteral("the disk is full");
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
    mTemp = QFile::encodeName(mPath + QStringLiteral(".new-XXXXXX"));
    mFd = ::mkstemp(mTemp.data());
    if (mFd < 0) {
        mTemp.clear();
        return fail(errno);
    }
    if (::fchmod(mFd, modeFor(QFile::encodeName(mPath))) != 0)
        return fail(errno);
    return true;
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
    if (!mFailed && ::fsync(mFd) != 0)
        fail(errno);
    if (::close(mFd) != 0 && !mFailed)
        fail(errno);
    mFd = -1;
    return !mFailed;
}

bool WholeFile::commit()
{
    if (!finish())
        return false;
    if (::rename(mTemp.constData(), QFile::encodeName(mPath).constData()) != 0)
        return fail(errno);
    mDone = true;
    syncFolderOf(mPath);
    return true;
}

QString WholeFile::keepAside()
{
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
