#pragma once

#include <QString>

#include <memory>

class QTemporaryDir;

namespace archive {

// A work folder that says while it is in use: a locked owner file inside it lives as long as this
// object. A folder whose owner file is free was left by a process that died (a kill, a crash, a
// power cut) and clearStale() removes it; one in use at this or another workstation stays.
class OwnedFolder
{
public:
    // Makes parent/<prefix><six random characters>; raises ArchiveError (Io) when it cannot.
    OwnedFolder(const QString &parent, const QString &prefix);
    ~OwnedFolder(); // removes the folder and everything in it
    OwnedFolder(const OwnedFolder &) = delete;
    OwnedFolder &operator=(const OwnedFolder &) = delete;

    QString filePath(const QString &name) const;

    // Removes the folders named prefix* in parent that no living process owns.
    static void clearStale(const QString &parent, const QString &prefix);

private:
    std::unique_ptr<QTemporaryDir> mDir;
    int mOwner = -1;
};

} // namespace archive
