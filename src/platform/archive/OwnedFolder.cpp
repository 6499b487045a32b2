#include "platform/archive/OwnedFolder.h"

#include "platform/archive/ArchiveError.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace archive {

namespace {

const QString OwnerName = QStringLiteral(".owner");
const QString OwnerNewName = QStringLiteral(".owner-new");

// Takes the owner file's lock without waiting: false while another process holds it. The lock
// belongs to the open file, so it lasts exactly as long as the owner keeps the file open.
bool lockWhole(int fd)
{
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// Whether a work folder holds anything besides the owner file it is being given.
bool holdsMoreThanItsNewOwner(const QString &folder)
{
    QStringList held = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    held.removeAll(OwnerNewName);
    return !held.isEmpty();
}

[[noreturn]] void failMaking(const QString &parent, const QString &cause)
{
    throw ArchiveError(
        ArchiveError::Kind::Io,
        QStringLiteral("No work folder could be made in %1: %2.").arg(QDir::toNativeSeparators(parent), cause));
}

} // namespace

OwnedFolder::OwnedFolder(const QString &parent, const QString &prefix)
    : mDir(std::make_unique<QTemporaryDir>(QDir(parent).filePath(prefix + QStringLiteral("XXXXXX"))))
{
    if (!mDir->isValid())
        failMaking(parent, mDir->errorString());
    // It is locked before it takes its name: a start that found it unlocked, even for a moment,
    // would remove the folder under its owner.
    const QString ownerNew = mDir->filePath(OwnerNewName);
    mOwner = ::open(QFile::encodeName(ownerNew).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (mOwner < 0 || !lockWhole(mOwner)
        || std::rename(QFile::encodeName(ownerNew).constData(),
                       QFile::encodeName(mDir->filePath(OwnerName)).constData())
            != 0)
        failMaking(parent, QString::fromLocal8Bit(std::strerror(errno)));
}

OwnedFolder::~OwnedFolder()
{
    mDir.reset(); // removed while still owned
    if (mOwner >= 0)
        ::close(mOwner);
}

QString OwnedFolder::filePath(const QString &name) const
{
    return mDir->filePath(name);
}

void OwnedFolder::clearStale(const QString &parent, const QString &prefix)
{
    const QDir root(parent);
    for (const QString &name :
         root.entryList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot)) {
        const QString folder = root.filePath(name);
        const QString owner = QDir(folder).filePath(OwnerName);
        if (QFileInfo::exists(owner)) {
            const int fd = ::open(QFile::encodeName(owner).constData(), O_RDWR | O_CLOEXEC);
            if (fd < 0)
                continue; // another user's: not ours to judge
            const bool free = lockWhole(fd);
            ::close(fd);
            if (!free)
                continue; // in use
        } else if (!holdsMoreThanItsNewOwner(folder)
                   && QFileInfo(folder).lastModified().secsTo(QDateTime::currentDateTime()) < 3600) {
            // Just made; its owner file follows at once. One that holds files but no owner is
            // being removed, or was when its process died: the owner file may go first.
            continue;
        }
        QDir(folder).removeRecursively();
    }
}

} // namespace archive
