#pragma once

#include "platform/archive/StagedExtraction.h"
#include "platform/archive/ZipProgress.h"

#include <QString>
#include <QStringList>

namespace qmk {

// Brings a backup archive back into a folder (usually the data folder). The whole archive is
// read and checked first; the folder changes only after that, and only when none of the tables
// to be replaced is open at a workstation or in a window. Knows no windows.
class BackupRestore
{
public:
    enum class Outcome {
        Restored,
        Failed,  // nothing in the folder changed; message says why
        Aborted, // the user stopped it; nothing in the folder changed
    };
    struct Result
    {
        Outcome outcome = Outcome::Failed;
        QString message;
        QStringList files; // the file names written into the folder
        // Groups whose tables were in the folder but whose names the restored group list does
        // not hold: their tables were moved into setAsideFolder (never deleted), and notice says
        // so in the user's words.
        QStringList setAsideGroups;
        QString setAsideFolder;
        QString notice;
    };

    // The files at the archive's top level replace those of the same name (whatever the case of
    // the names) in targetFolder, which is created when missing; entries in folders of the archive
    // are passed over. An archive with an unsafe entry or a link is refused as a whole.
    // The restored group list decides which groups there are: the tables of a group it does not
    // name are set aside in a folder of their own (see Result).
    static Result restore(const QString &zipPath, const QString &password, const QString &targetFolder,
                          const archive::ProgressCallback &progress);

    // Finishes a restore or update that stopped half way (a crash, a power cut) and clears the
    // work folders and the temporary files of killed writers left behind. Runs at start-up
    // before any table opens (opening a table of the folder does it too). Returns the file names
    // it put in place.
    static QStringList RecoverInterruptedCommits(const QString &dataFolder);

    // Shared with the update archive: the staged .dbf files that are no sound tables but would
    // replace one (empty when there are none), and the commit of staged files as one unit
    // (raises dbf::DbfError).
    static QString stagedTableProblems(const QString &folder,
                                       const QList<archive::StagedExtraction::StagedFile> &files);
    static void commitStaged(const QString &folder, const archive::StagedExtraction &stage);

private:
    // Moves the tables of every group that the folder's AccountGroups.dbf does not list into a new
    // folder "Set Aside <date and time>" in it. A group whose tables are open somewhere stays.
    static void setAsideUnlistedGroups(const QString &folder, Result &result);
};

} // namespace qmk
