#pragma once

#include "platform/archive/ZipProgress.h"

#include <QDate>
#include <QString>
#include <QStringList>

namespace qmk {

// A backup of the data folder: which files it takes, what the archive is called by default and
// where the last one went, and the writing of the archive. Knows no windows.
class BackupArchive
{
public:
    enum class Outcome {
        Complete,   // every file is in the archive
        Incomplete, // the archive was written without the files named in skipped
        Failed,     // no archive was written; message says why
        Aborted,    // the user stopped it; no archive was written
    };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QStringList skipped; // file names left out
        QString message;
    };

    // "Quillmark Backup - " + the day as yyyymmdd + ".zip".
    static QString defaultFileName(const QDate &day);

    // True for a file name a backup takes: *.dbf, *.dbt and *.mdx (any case), except the
    // session table's files (InUse.*), which only describe who is running now.
    static bool isBackedUp(const QString &fileName);

    struct Selection
    {
        QStringList files; // names of the files directly in the data folder, sorted
        QStringList inUse; // names left out because their table is open elsewhere
    };
    // The files of the data folder a backup takes now. A table that another workstation or
    // window has open is left out with its memo and index files, since it may change while
    // it is read.
    static Selection selectFiles(const QString &dataFolder);

    // Writes the backup archive (compression level 6; entries protected with the password
    // when it is not empty). The archive replaces zipPath only when complete.
    static Result makeBackup(const QString &dataFolder, const QString &zipPath, const QString &password,
                             const archive::ProgressCallback &progress);

    // QMK.INI [Settings] LastBackupLocation: the folder of the last good backup. The location
    // shown in the dialog defaults to the data folder and always ends with a separator (an empty
    // stored value stays empty); the restore browser starts in the stored value or in the data
    // folder's "Backup" folder.
    static QString backupLocation();
    static QString restoreBrowseFolder();
    static void setLastBackupLocation(const QString &location);
};

} // namespace qmk
