#pragma once

#include "platform/archive/ZipProgress.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QTemporaryDir;

namespace archive {

// Brings the files of an archive into a folder without ever leaving it half changed: stage()
// reads the whole archive into a private staging folder inside the target folder, and only
// commit() moves the staged files in, all of them or, when a move fails, none. Archives come from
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
    // entry is to be placed, Io); the target folder's files are untouched in every case.
    void stage(const QString &zipPath, const QString &password, Layout layout, const ProgressCallback &progress);

    // The file names the staged files take in the target folder. Names are matched without
    // regard to case, as the data folder's files are: an existing file whose name differs only
    // in case is replaced under its own spelling.
    QStringList targetNames() const;

    // Moves every staged file into the target folder, replacing files of the same name. When a
    // move fails, the files already replaced are put back and ArchiveError (Io) is raised.
    void commit();

private:
    struct Staged
    {
        QString stagedPath;
        QString targetName;
    };
    QString mTarget;
    std::unique_ptr<QTemporaryDir> mStaging;
    QList<Staged> mFiles;
};

} // namespace archive
