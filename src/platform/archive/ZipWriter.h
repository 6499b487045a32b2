#pragma once

#include "platform/archive/ZipProgress.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace archive {

// One file to put into an archive, under its entry name.
struct ZipInput
{
    QString sourcePath;
    QString entryName;
};

// Writes zip archives of files from disk.
class ZipWriter
{
public:
    struct Options
    {
        int compressionLevel = 6; // deflate level 1 to 9
        QString password;         // empty: no protection; else every entry AES-256 encrypted
    };

    // Writes a new archive at zipPath holding the inputs. The archive is built in a work folder
    // beside zipPath and replaces zipPath only once it is complete: after an abort or a failure
    // zipPath is as it was and no temporary file remains. Inputs that cannot be read
    // when the writing starts are left out and returned (an incomplete archive); an input that
    // fails later fails the whole archive. Raises ArchiveError: Cancelled when progress returned
    // false, NothingToDo when no input could be read, Io for write failures.
    static QStringList write(const QString &zipPath, const QList<ZipInput> &inputs, const Options &options,
                             const ProgressCallback &progress);

    // Removes what writers killed while building an archive in the folder left there.
    static void clearStale(const QString &folder);
};

} // namespace archive
