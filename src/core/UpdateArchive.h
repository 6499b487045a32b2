#pragma once

#include "platform/archive/ZipProgress.h"

#include <QString>
#include <QStringList>

class QWidget;

namespace qmk {

// The update archive "qmk.upd" that is placed in the data folder to deliver files (the letter
// library's update tables, among others). At start-up its files are unpacked flat into the data
// folder, and the archive is deleted once they all are in place. An archive that cannot be
// applied leaves the data folder as it was and stays where it is, so that it is tried again at
// the next start (after the password setting or the archive has been put right).
class UpdateArchive
{
public:
    static QString fileName() { return QStringLiteral("qmk.upd"); }

    // The archive's password: qmkglobal.ini [Update] ArchivePassword in the data folder, shared
    // by every workstation; empty when not set.
    static QString password(const QString &dataFolder);

    struct Result
    {
        bool applied = false;
        QString message; // why it was not applied, or what went wrong afterwards
        QStringList files;
    };
    // Applies dataFolder + "qmk.upd": every file entry, wherever it lies in the archive, replaces
    // the data-folder file of the same name. Nothing changes unless the whole archive was read
    // well and none of the tables to be replaced is open. The archive is deleted when applied.
    static Result apply(const QString &dataFolder, const QString &password,
                        const archive::ProgressCallback &progress);

    // The start-up step: when DataFolder + "qmk.upd" exists, applies it with a progress window
    // and explains a failure in a warning. True when an update was applied.
    // Also finishes an update or restore that stopped half way.
    static bool ApplyUpdateArchive(QWidget *parent = nullptr);

    // Renames one update table and its memo and index files with the ending ".damaged",
    // replacing what an earlier start set aside. False when the table could not be moved.
    static bool SetAsideUpdateTable(const QString &dbfPath);

private:
    static bool applyArchiveWithProgress(const QString &folder, QWidget *parent);
};

} // namespace qmk
