#include "core/UpdateArchive.h"

#include "core/AppState.h"
#include "core/BackupTableGuard.h"
#include "core/TFrmStatus.h"
#include "platform/archive/ArchiveError.h"
#include "platform/archive/StagedExtraction.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace qmk {

namespace {

QString archivePath(const QString &dataFolder)
{
    return QDir(dataFolder).filePath(UpdateArchive::fileName());
}

} // namespace

QString UpdateArchive::password(const QString &dataFolder)
{
    return ini::IniFile(QDir(dataFolder).filePath(QStringLiteral("qmkglobal.ini")))
        .readString(QStringLiteral("Update"), QStringLiteral("ArchivePassword"));
}

UpdateArchive::Result UpdateArchive::apply(const QString &dataFolder, const QString &password,
                                           const archive::ProgressCallback &progress)
{
    Result r;
    const QString path = archivePath(dataFolder);
    const QString shown = QDir::toNativeSeparators(path);
    auto notApplied = [&](const QString &reason) {
        r.message = QStringLiteral("The update %1 was not applied.  %2  The data folder was not changed and the "
                                   "update was left in place; it is tried again at the next start.")
                        .arg(shown, reason);
        return r;
    };
    try {
        archive::StagedExtraction stage(dataFolder);
        stage.stage(path, password, archive::StagedExtraction::Layout::Flat, progress);
        BackupTableGuard guard;
        const QStringList inUse = guard.acquire(dataFolder, stage.targetNames());
        if (!inUse.isEmpty())
            return notApplied(QStringLiteral("These tables are open at another workstation or in another window: %1.")
                                  .arg(inUse.join(QStringLiteral(", "))));
        r.files = stage.targetNames();
        stage.commit();
        r.applied = true;
    } catch (const archive::ArchiveError &e) {
        if (e.kind() == archive::ArchiveError::Kind::NothingToDo) {
            r.applied = true; // a sound archive without files: nothing to apply
        } else {
            QString reason = e.message();
            if (e.kind() == archive::ArchiveError::Kind::WrongPassword)
                reason += QStringLiteral("  (qmkglobal.ini [Update] ArchivePassword)");
            return notApplied(reason);
        }
    }
    // The archive may have delivered a file of its own name; either way it goes now.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        r.message = QStringLiteral("The update %1 was applied but could not be deleted.  Please delete it, or it is "
                                   "applied again at the next start.")
                        .arg(shown);
    return r;
}

bool UpdateArchive::ApplyUpdateArchive(QWidget *parent)
{
    const QString folder = appState().DataFolder;
    if (!QFileInfo::exists(archivePath(folder)))
        return false;
    ui::BusyCursor busy;
    TFrmStatus status(parent);
    status.setWindowTitle(QStringLiteral("Update"));
    status.setStatus(QStringLiteral("Applying the update %1...").arg(fileName()));
    status.show();
    int shownDone = -1;
    const Result r = apply(folder, password(folder), [&](const archive::ZipProgress &p) {
        if (p.filesDone != shownDone) {
            shownDone = p.filesDone;
            status.setMaximum(qMax(1, p.filesTotal));
            status.setPosition(p.filesDone);
        }
        return true;
    });
    status.hide();
    if (!r.message.isEmpty())
        ui::dialogs().warning(r.message);
    return r.applied;
}

} // namespace qmk
