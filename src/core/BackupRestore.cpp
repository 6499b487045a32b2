/*
 * Restores a backup archive into a folder in fixed stages. The archive is staged whole, the tables
 * it would replace are locked through BackupTableGuard, and the staged .dbf files are checked.
 * Only then are the staged files committed as one unit. After a restored AccountGroups.dbf, groups
 * the list no longer names are moved aside. RecoverInterruptedCommits is the start-up counterpart
 * that finishes or clears what a killed commit or writer left, and stagedTableProblems and
 * commitStaged are shared with the update archive.
 */
#include "core/BackupRestore.h"

#include "core/BackupTableGuard.h"
#include "core/Clock.h"
#include "core/GroupFiles.h"
#include "core/ErrorText.h"
#include "platform/archive/ArchiveError.h"
#include "platform/archive/StagedExtraction.h"
#include "platform/archive/ZipWriter.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/FileSetCommit.h"
#include "platform/dbf/Table.h"
#include "platform/dbf/TableCheck.h"
#include "platform/dbf/TableHold.h"
#include "platform/ini/WholeFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

namespace qmk {

QString BackupRestore::stagedTableProblems(const QString &folder,
                                           const QList<archive::StagedExtraction::StagedFile> &files)
{
    // Each entry reads "name (problem)", for example "Smith_Accounts.dbf (reason)" for a damaged
    // staged table that would replace a sound one.
    QStringList bad;
    for (const auto &f : files) {
        if (!f.targetName.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
            continue;
        const QString problem = dbf::TableCheck::problem(f.path);
        if (problem.isEmpty())
            continue;
        // Only a sound table can be lost: a file that is no table either may be replaced (an
        // update table that is damaged is set aside before its merge).
        const QString existing = dbf::FileResolver::resolve(folder, f.targetName);
        // A damaged staged table is let through when the folder has no table of that name or its
        // own table is damaged too; only a sound existing table makes it a problem.
        if (QFileInfo(existing).isFile() && dbf::TableCheck::problem(existing).isEmpty())
            bad << QStringLiteral("%1 (%2)").arg(f.targetName, problem);
    }
    if (bad.isEmpty())
        return QString();
    return QStringLiteral("These files are not sound tables: %1.").arg(bad.join(QStringLiteral("; ")));
}

void BackupRestore::commitStaged(const QString &folder, const archive::StagedExtraction &stage)
{
    // Each staged file keeps its temporary path and the name it takes in the folder, and
    // FileSetCommit puts them all in place as one unit.
    QList<dbf::FileSetCommit::File> files;
    for (const auto &f : stage.stagedFiles())
        files << dbf::FileSetCommit::File{f.path, f.targetName};
    dbf::FileSetCommit::commit(folder, files);
}

void BackupRestore::setAsideUnlistedGroups(const QString &folder, Result &result)
{
    // Names are lowered so a group matches whatever the case of its name in the list or on disk;
    // the inner block closes the group list before any file is moved.
    QSet<QString> listed;
    {
        dbf::Table groups;
        groups.open(dbf::FileResolver::resolve(folder, QStringLiteral("AccountGroups.dbf")));
        for (groups.first(); !groups.eof(); groups.next())
            listed.insert(groups.text(QStringLiteral("ACTGRPNAME")).toLower());
    }
    const QDir dir(folder);
    static const QString accountsSuffix = QStringLiteral("_Accounts.dbf");
    QStringList inUse;
    QDir aside;
    for (const QString &name : dir.entryList({QStringLiteral("*") + accountsSuffix}, QDir::Files)) {
        // Example: "Smith_Accounts.dbf" (18 characters) less the 13 of the suffix gives the group
        // "Smith".
        const QString group = name.left(name.size() - accountsSuffix.size());
        if (!GroupFiles::isValidName(group) || listed.contains(group.toLower()))
            continue;
        // Tables open in a window or at another workstation are left where their users work.
        std::vector<std::unique_ptr<dbf::TableHold>> holds;
        bool held = true;
        for (const char *table : {"_Accounts.dbf", "_Notes.dbf", "_Letters.dbf", "_Fields.dbf"}) {
            const QString path = dbf::FileResolver::resolve(folder, group + QLatin1String(table));
            if (!QFileInfo(path).isFile())
                continue;
            auto hold = std::make_unique<dbf::TableHold>();
            if (hold->tryHold(path) == dbf::TableHold::Outcome::InUse) {
                held = false;
                break;
            }
            holds.push_back(std::move(hold));
        }
        if (!held) {
            inUse << group;
            continue;
        }
        // The folder is made once, for the first group moved, and named after Clock::now(); if it
        // cannot be made, that group stays, is reported with the in-use groups, and the next group
        // tries again.
        if (result.setAsideFolder.isEmpty()) {
            result.setAsideFolder = dir.filePath(
                QStringLiteral("Set Aside %1").arg(Clock::now().toString(QStringLiteral("yyyy-MM-dd hh-mm-ss"))));
            if (!QDir().mkpath(result.setAsideFolder)) {
                result.setAsideFolder.clear();
                inUse << group;
                continue;
            }
            aside.setPath(result.setAsideFolder);
        }
        // Every file whose name starts with the group and an underscore moves, whatever its case,
        // so memo and index files go with their tables.
        const QString lower = group.toLower() + QLatin1Char('_');
        for (const QString &file : dir.entryList(QDir::Files))
            if (file.toLower().startsWith(lower))
                QFile::rename(dir.filePath(file), aside.filePath(file));
        result.setAsideGroups << group;
    }
    QStringList said;
    if (!result.setAsideGroups.isEmpty())
        said << QStringLiteral("The restored backup does not list the account groups %1.  Their tables were moved "
                               "to %2.")
                    .arg(result.setAsideGroups.join(QStringLiteral(", ")),
                         QDir::toNativeSeparators(result.setAsideFolder));
    if (!inUse.isEmpty())
        said << QStringLiteral("The restored backup does not list the account groups %1 either, but their tables "
                               "are open in a window or at another workstation and were left in %2.")
                    .arg(inUse.join(QStringLiteral(", ")), QDir::toNativeSeparators(folder));
    result.notice = said.join(QStringLiteral("  "));
}

QStringList BackupRestore::RecoverInterruptedCommits(const QString &dataFolder)
{
    // Stale work folders and files are cleared first and interrupted commits are recovered last;
    // the returned names are only those that recovery put in place. The Backup folder is found
    // whatever the case of its name.
    archive::StagedExtraction::clearStaleStaging();
    // What killed writers left beside the tables and their Backup copies (a conversion copies
    // whole tables there) goes, as their staging folders do.
    ini::WholeFile::clearStale(dataFolder);
    // A backup killed while writing its archive into the data folder left its work folder.
    archive::ZipWriter::clearStale(dataFolder);
    const QDir data(dataFolder);
    for (const QString &entry : data.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        if (entry.compare(QLatin1String("Backup"), Qt::CaseInsensitive) == 0)
            ini::WholeFile::clearStale(data.filePath(entry));
    return dbf::FileSetCommit::recover(dataFolder);
}

BackupRestore::Result BackupRestore::restore(const QString &zipPath, const QString &password,
                                             const QString &targetFolder,
                                             const archive::ProgressCallback &progress)
{
    Result r;
    const QString folder = QDir::toNativeSeparators(targetFolder);
    // Every failure goes through here, so a failed result never lists file names.
    auto failed = [&](const QString &reason) {
        r.files.clear();
        r.message = QStringLiteral("The backup was not restored.  %1  The files in %2 were not changed.")
                        .arg(ErrorText::sentence(reason), folder);
        return r;
    };
    try {
        // The whole archive is extracted into staging before the folder is touched, so a cancel or
        // archive error thrown here changes nothing in it.
        archive::StagedExtraction stage(targetFolder);
        stage.stage(zipPath, password, archive::StagedExtraction::Layout::TopLevelOnly, progress);
        BackupTableGuard guard;
        // If any table is open elsewhere, the guard keeps no lock and the restore stops before the
        // tables are checked.
        const QStringList inUse = guard.acquire(targetFolder, stage.targetNames());
        if (!inUse.isEmpty())
            return failed(QStringLiteral("These tables are open at another workstation or in another window: %1.  "
                                         "Close Quillmark everywhere else and try again.")
                              .arg(inUse.join(QStringLiteral(", "))));
        const QString problems = stagedTableProblems(targetFolder, stage.stagedFiles());
        if (!problems.isEmpty())
            return failed(problems);
        r.files = stage.targetNames();
        commitStaged(targetFolder, stage);
        r.outcome = Outcome::Restored;
        // The locks are dropped only after the commit, so no cursor opens a table half replaced;
        // the set-aside step takes its own holds.
        guard.release();
        const bool groupListRestored = std::any_of(r.files.cbegin(), r.files.cend(), [](const QString &name) {
            return name.compare(QLatin1String("AccountGroups.dbf"), Qt::CaseInsensitive) == 0;
        });
        if (groupListRestored)
            setAsideUnlistedGroups(targetFolder, r);
    } catch (const archive::ArchiveError &e) {
        r.files.clear();
        // A cancel is reported as Aborted with the archive's own message, not the "not restored"
        // wording.
        if (e.kind() == archive::ArchiveError::Kind::Cancelled) {
            r.outcome = Outcome::Aborted;
            r.message = e.message();
            return r;
        }
        return failed(e.message());
    } catch (const dbf::DbfError &e) {
        return failed(QString::fromUtf8(e.what()));
    }
    return r;
}

} // namespace qmk
