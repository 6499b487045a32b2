#pragma once

#include "platform/archive/ZipProgress.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace archive {

class OwnedFolder;

// Brings the files of an archive into a folder without ever leaving it half changed: stage()
// reads the whole archive into a private staging folder on this workstation (never the shared
// folder, which a failure could fill for everyone), within a limit taken from the free space of
// both, and only commit() moves the staged files in, all of them or, when a move fails, none.
// (Tables of a data folder are put in with dbf::FileSetCommit instead, from stagedFiles(), so
// that a crash half way is finished at the next start.) Archives come from
// outside, so an archive with any unsafe entry (see EntryName) or any link is refused as a
// whole, and no entry ever becomes anything but a plain file directly in the target folder.
// The staging folder goes with the object.
class StagedExtraction
{
public:
    enum class Layout {
        TopLevelOnly, // the entries at the archive's top level; entries in folders are passed over
        Flat,         // every file entry, its folders dropped (a later entry of the same name wins)
    };

    explicit StagedExtraction(const QString &targetFolder);
    ~StagedExtraction();
    StagedExtraction(const StagedExtraction &) = delete;
    StagedExtraction &operator=(const StagedExtraction &) = delete;

    // Reads the archive into the staging folder (the target folder is created when missing).
    // Raises ArchiveError (UnsafeEntry, WrongPassword, Damaged, Cancelled, NothingToDo when no
    // entry is to be placed, TooLarge when it would not fit, Io); the target folder's files are
    // untouched in every case.
    void stage(const QString &zipPath, const QString &password, Layout layout, const ProgressCallback &progress);

    // The file names the staged files take in the target folder. Names are matched without
    // regard to case, as the data folder's files are: an existing file whose name differs only
    // in case is replaced under its own spelling.
    QStringList targetNames() const;
    struct StagedFile
    {
        QString path;       // the complete staged copy
        QString targetName; // its name in the target folder
    };
    QList<StagedFile> stagedFiles() const;

    // The most a stage may unpack: the free space of the staging and target folders, less room
    // kept free for other work. Tests may lower it.
    qint64 unpackLimit() const;
    void setUnpackLimit(qint64 bytes) { mLimit = bytes; }

    // Moves every staged file into the target folder, replacing files of the same name. When a
    // move fails, the files already replaced are put back and ArchiveError (Io) is raised.
    void commit();

    // Removes the staging folders of this workstation that processes which died left behind
    // (a crash or a kill during a restore or an update); those of running stages stay.
    static void clearStaleStaging();

private:
    struct Staged
    {
        QString stagedPath;
        QString targetName;
    };
    QString mTarget;
    qint64 mLimit = -1;
    std::unique_ptr<OwnedFolder> mStaging;
    QList<Staged> mFiles;
};

} // namespace archive
