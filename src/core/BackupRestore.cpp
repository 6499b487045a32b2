#include "core/BackupRestore.h"

#include "core/BackupTableGuard.h"
#include "core/ErrorText.h"
#include "platform/archive/ArchiveError.h"
#include "platform/archive/StagedExtraction.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/FileSetCommit.h"
#include "platform/dbf/TableCheck.h"
#include "platform/ini/WholeFile.h"

#include <QDir>
#include <QFileInfo>

namespace qmk {

QString BackupRestore::stagedTableProblems(const QString &folder,
                                           const QList<archive::StagedExtraction::StagedFile> &files)
{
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
        if (QFileInfo(existing).isFile() && dbf::TableCheck::problem(existing).isEmpty())
            bad << QStringLiteral("%1 (%2)").arg(f.targetName, problem);
    }
    if (bad.isEmpty())
        return QString();
    return QStringLiteral("These files are not sound tables: %1.").arg(bad.join(QStringLiteral("; ")));
}

void BackupRestore::commitStaged(const QString &folder, const archive::StagedExtraction &stage)
{
    QList<dbf::FileSetCommit::File> files;
    for (const auto &f : stage.stagedFiles())
        files << dbf::FileSetCommit::File{f.path, f.targetName};
    dbf::FileSetCommit::commit(folder, files);
}

QStringList BackupRestore::RecoverInterruptedCommits(const QString &dataFolder)
{
    archive::StagedExtraction::clearStaleStaging();
    // What killed writers left beside the tables and their Backup copies (a conversion copies
    // whole tables there) goes, as their staging folders do.
    ini::WholeFile::clearStale(dataFolder);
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
    auto failed = [&](const QString &reason) {
        r.files.clear();
        r.message = QStringLiteral("The backup was not restored.  %1  The files in %2 were not changed.")
                        .arg(ErrorText::sentence(reason), folder);
        return r;
    };
    try {
        archive::StagedExtraction stage(targetFolder);
        stage.stage(zipPath, password, archive::StagedExtraction::Layout::TopLevelOnly, progress);
        BackupTableGuard guard;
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
    } catch (const archive::ArchiveError &e) {
        r.files.clear();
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
