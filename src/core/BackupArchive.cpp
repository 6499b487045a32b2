/*
 * Picks the data folder's table files for a backup and zips them. selectFiles keeps the .dbf, .dbt
 * and .mdx files, finishes any pack that stopped half way, and moves every file of a table in use
 * to the skipped list. makeBackup zips the rest at level 6 with the password and turns the
 * writer's result or error into an outcome. The last backup folder is kept in the workstation's
 * ini file.
 */
#include "core/BackupArchive.h"

#include "core/AppState.h"
#include "core/BackupTableGuard.h"
#include "core/QmkPaths.h"
#include "core/WorkstationSettings.h"
#include "platform/archive/ArchiveError.h"
#include "platform/archive/ZipWriter.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

namespace qmk {

namespace {

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// False when the table still has an unfinished pack after trying to finish it.
bool finishPendingPack(const QString &dbfPath)
{
    // A pack that has not finished leaves a .packed mark beside the table; with no mark there is
    // nothing to finish.
    const QString mark = dbfPath + QStringLiteral(".packed");
    if (!QFileInfo::exists(mark))
        return true;
    try {
        dbf::Table table;
        // The table is opened only to finish its pack and is closed at once; whether the mark is
        // still there afterwards decides the result.
        table.open(dbfPath);
        table.close();
    } catch (const std::exception &) {
        // Being packed elsewhere or damaged: it stays pending and the table is left out.
    }
    return !QFileInfo::exists(mark);
}

} // namespace

QString BackupArchive::defaultFileName(const QDate &day)
{
    // The day is written as yyyyMMdd, so the names sort by date.
    return QStringLiteral("Quillmark Backup - ") + day.toString(QStringLiteral("yyyyMMdd"))
        + QStringLiteral(".zip");
}

bool BackupArchive::isBackedUp(const QString &fileName)
{
    const QFileInfo info(fileName);
    // A file whose base name is inuse, in any case, is never taken, whatever its extension.
    if (info.completeBaseName().compare(QLatin1String("inuse"), Qt::CaseInsensitive) == 0)
        return false;
    const QString suffix = info.suffix().toLower();
    return suffix == QLatin1String("dbf") || suffix == QLatin1String("dbt") || suffix == QLatin1String("mdx");
}

BackupArchive::Selection BackupArchive::selectFiles(const QString &dataFolder)
{
    const QDir dir(dataFolder);
    QStringList candidates;
    // Hidden files are included, and the list is sorted by name.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden, QDir::Name))
        if (isBackedUp(name))
            candidates << name;

    QSet<QString> busyTables; // lower-case .dbf names
    for (const QString &name : candidates) {
        if (!name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive))
            continue;
        // A pack stopped half way has copied part of its packed files over the table: the table's
        // files belong together only once the pack is finished, which opening the table does.
        // One that cannot be finished now is left out like a table in use, never archived half packed.
        if (!finishPendingPack(dir.filePath(name)) || BackupTableGuard::isTableInUse(dir.filePath(name)))
            busyTables.insert(name.toLower());
    }

    Selection s;
    for (const QString &name : candidates) {
        // Memo and index files follow their table: when the owning .dbf is busy, its other files
        // are skipped with it. Names are compared in lower case.
        if (busyTables.contains(BackupTableGuard::owningTable(name).toLower()))
            s.inUse << name;
        else
            s.files << name;
    }
    return s;
}

BackupArchive::Result BackupArchive::makeBackup(const QString &dataFolder, const QString &zipPath,
                                                const QString &password, const archive::ProgressCallback &progress)
{
    Result r;
    const Selection selection = selectFiles(dataFolder);
    r.skipped = selection.inUse;
    // The zip's folder must already exist; otherwise nothing is written and the outcome keeps its
    // default.
    if (!QFileInfo(QFileInfo(zipPath).absolutePath()).isDir()) {
        r.message = QStringLiteral("The backup location %1 does not exist.")
                        .arg(QDir::toNativeSeparators(QFileInfo(zipPath).absolutePath()));
        return r;
    }
    QList<archive::ZipInput> inputs;
    const QDir dir(dataFolder);
    for (const QString &name : selection.files)
        inputs << archive::ZipInput{dir.filePath(name), name};
    try {
        // Files the writer could not read come back as paths and are added to the skipped ones by
        // name.
        const QStringList unreadable = archive::ZipWriter::write(zipPath, inputs, {6, password}, progress);
        for (const QString &path : unreadable)
            r.skipped << QFileInfo(path).fileName();
        // Incomplete when anything was skipped, including tables in use.
        r.outcome = r.skipped.isEmpty() ? Outcome::Complete : Outcome::Incomplete;
    } catch (const archive::ArchiveError &e) {
        // A cancelled write gives Aborted; any other archive error gives Failed.
        r.outcome = e.kind() == archive::ArchiveError::Kind::Cancelled ? Outcome::Aborted : Outcome::Failed;
        r.message = e.message();
    }
    return r;
}

QString BackupArchive::backupLocation()
{
    const QString stored =
        WorkstationSettings::LastBackupLocation.read(ini::IniFile(QmkPaths::iniFile()), appState().DataFolder);
    // An empty stored value stays empty rather than becoming a lone slash.
    return stored.isEmpty() ? stored : withSlash(stored);
}

QString BackupArchive::restoreBrowseFolder()
{
    // The default here is the data folder's Backup subfolder, with no slash added, unlike
    // backupLocation, whose default is the data folder itself.
    return WorkstationSettings::LastBackupLocation.read(ini::IniFile(QmkPaths::iniFile()),
                                                        appState().DataFolder + QStringLiteral("Backup"));
}

void BackupArchive::setLastBackupLocation(const QString &location)
{
    ini::IniFile qmkIni(QmkPaths::iniFile());
    WorkstationSettings::LastBackupLocation.write(qmkIni, location);
}

} // namespace qmk
