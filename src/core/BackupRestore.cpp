#include "core/BackupRestore.h"

#include "core/BackupTableGuard.h"
#include "platform/archive/ArchiveError.h"
#include "platform/archive/StagedExtraction.h"

#include <QDir>

namespace qmk {

BackupRestore::Result BackupRestore::restore(const QString &zipPath, const QString &password,
                                             const QString &targetFolder, const archive::ProgressCallback &progress)
{
    Result r;
    const QString folder = QDir::toNativeSeparators(targetFolder);
    auto failed = [&](const QString &reason) {
        r.message = QStringLiteral("The backup was not restored.  %1  The files in %2 were not changed.").arg(reason, folder);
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
        r.files = stage.targetNames();
        stage.commit();
        r.outcome = Outcome::Restored;
    } catch (const archive::ArchiveError &e) {
        r.files.clear();
        if (e.kind() == archive::ArchiveError::Kind::Cancelled) {
            r.outcome = Outcome::Aborted;
            r.message = e.message();
            return r;
        }
        return failed(e.message());
    }
    return r;
}

} // namespace qmk
