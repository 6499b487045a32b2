/*
 * Keeps the attachment folders this program hands to the mail program. Each PrivateTempFolder
 * wraps one owner-only QTemporaryDir and numbers subfolders inside it. session() creates one
 * shared folder on first use and ties its removal to the application's quit signal;
 * releaseSession() removes it earlier.
 */
#include "platform/mail/PrivateTempFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <memory>

namespace mail {

namespace {

// The shared folder lives in a function-local static so that releaseSession() can reset it and a
// later session() can make a new one.
std::unique_ptr<PrivateTempFolder> &sessionFolder()
{
    static std::unique_ptr<PrivateTempFolder> folder;
    return folder;
}

} // namespace

PrivateTempFolder::PrivateTempFolder()
    : mDir(QDir::tempPath() + QStringLiteral("/quillmark-XXXXXX"))
{
    // QTemporaryDir makes the folder for its owner only; say so explicitly all the same,
    // the attachments hold patient data.
    if (mDir.isValid())
        QFile::setPermissions(mDir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

PrivateTempFolder::~PrivateTempFolder() = default;

bool PrivateTempFolder::isValid() const
{
    return mDir.isValid();
}

QString PrivateTempFolder::path() const
{
    return mDir.isValid() ? mDir.path() + QLatin1Char('/') : QString();
}

QString PrivateTempFolder::filePath(const QString &name) const
{
    return mDir.isValid() ? mDir.filePath(name) : QString();
}

QString PrivateTempFolder::newSubfolder()
{
    if (!mDir.isValid())
        return QString();
    // Names are 1, 2, 3 and so on from a counter kept across calls; a name that already exists is
    // skipped, and 1000 taken names in a row give an empty result.
    QDir dir(mDir.path());
    for (int attempts = 0; attempts < 1000; ++attempts) {
        const QString name = QString::number(++mSubfolders);
        if (dir.exists(name))
            continue;
        // A failed mkdir gives an empty result at once rather than trying the next number.
        if (!dir.mkdir(name, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return QString();
        return dir.filePath(name) + QLatin1Char('/');
    }
    return QString();
}

PrivateTempFolder &PrivateTempFolder::session()
{
    auto &folder = sessionFolder();
    if (!folder) {
        folder = std::make_unique<PrivateTempFolder>();
        // The quit hook is connected at most once per run; it stays connected after
        // releaseSession() and removes whichever folder exists at quit. With no application
        // object, no hook is made.
        static bool hooked = false;
        if (auto *app = QCoreApplication::instance(); app && !hooked) {
            hooked = true;
            QObject::connect(app, &QCoreApplication::aboutToQuit, app, &PrivateTempFolder::releaseSession);
        }
    }
    return *folder;
}

void PrivateTempFolder::releaseSession()
{
    sessionFolder().reset();
}

} // namespace mail
