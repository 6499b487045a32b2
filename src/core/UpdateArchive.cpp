#include "core/UpdateArchive.h"

#include "core/ErrorText.h"

#include "core/AppState.h"
#include "core/BackupRestore.h"
#include "core/BackupTableGuard.h"
#include "core/GlobalSettings.h"
#include "core/TFrmStatus.h"
#include "platform/archive/ArchiveError.h"
#include "platform/archive/StagedExtraction.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/FileSetCommit.h"
#include "platform/dbf/FileResolver.h"
#include "platform/ini/IniError.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <functional>

namespace qmk {

namespace {

QString archivePath(const QString &dataFolder)
{
    return dbf::FileResolver::resolve(dataFolder, UpdateArchive::fileName());
}

const QString kGlobalIni = GlobalSettings::fileName();

QString globalIniPath(const QString &dataFolder)
{
    return dbf::FileResolver::resolve(dataFolder, kGlobalIni);
}

// Puts every key of a delivered qmkglobal.ini into the folder's own: the folder's keys the update
// does not carry (which conversions have run, the update password) stay as they are.
// The merged file is handed to putInPlace, which puts it in with the update's other files.
void mergeGlobalIni(const QString &dataFolder, const QString &deliveredPath,
                    const std::function<void(const QString &)> &putInPlace)
{
    const ini::IniFile delivered(deliveredPath);
    bool handed = false;
    ini::IniFile::updateWith(
        globalIniPath(dataFolder),
        [&](ini::IniFile &target) {
            for (const QString &section : delivered.readSections())
                for (const QString &key : delivered.readSection(section))
                    target.writeString(section, key, delivered.readString(section, key));
        },
        [&](const QString &merged) {
            handed = true;
            putInPlace(merged);
        });
    if (!handed) // an empty settings file: the other files go in all the same
        putInPlace(QString());
}

quint32 le(const QByteArray &b, qsizetype at, int bytes)
{
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | quint8(b.at(at + i));
    return v;
}

// The first name that two entries of the archive's directory share, or empty. Such an archive can
// never be read whole (which of the two is meant cannot be known), so it counts as damaged.
QString twiceNamedEntry(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The end-of-directory record sits in the last 22 bytes, before a comment of at most 64 KiB.
    const qint64 tail = qMin<qint64>(f.size(), 22 + 0xFFFF);
    if (tail < 22 || !f.seek(f.size() - tail))
        return {};
    const QByteArray end = f.read(tail);
    const qsizetype eocd = end.lastIndexOf(QByteArray::fromRawData("PK\x05\x06", 4));
    if (eocd < 0 || eocd + 22 > end.size())
        return {};
    const quint32 count = le(end, eocd + 10, 2);
    const quint32 size = le(end, eocd + 12, 4);
    const quint32 offset = le(end, eocd + 16, 4);
    if (count == 0xFFFF || offset == 0xFFFFFFFF || qint64(offset) + size > f.size() || !f.seek(offset))
        return {}; // a zip64 directory: left to the reader
    const QByteArray dir = f.read(size);
    QSet<QByteArray> seen;
    qsizetype at = 0;
    for (quint32 n = 0; n < count && at + 46 <= dir.size(); ++n) {
        if (le(dir, at, 4) != 0x02014b50)
            return {};
        const qsizetype nameLength = le(dir, at + 28, 2);
        const qsizetype rest = nameLength + le(dir, at + 30, 2) + le(dir, at + 32, 2);
        const QByteArray name = dir.mid(at + 46, nameLength);
        if (seen.contains(name))
            return QString::fromUtf8(name);
        seen.insert(name);
        at += 46 + rest;
    }
    return {};
}

} // namespace

QString UpdateArchive::password(const QString &dataFolder)
{
    return GlobalSettings::ArchivePassword.read(ini::IniFile(globalIniPath(dataFolder)));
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
                        .arg(shown, ErrorText::sentence(reason));
        return r;
    };
    // An archive that can never be applied is set aside, so that it is reported once and not at
    // every start; one that may work later (a password, a table in use, a full disk) stays.
    auto setAside = [&](const QString &reason) {
        const QString aside = path + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (!QFile::rename(path, aside))
            return notApplied(reason);
        r.files.clear();
        r.message = QStringLiteral("The update %1 was not applied.  %2  The data folder was not changed; "
                                   "the update was set aside as %3.")
                        .arg(shown, ErrorText::sentence(reason), QDir::toNativeSeparators(aside));
        return r;
    };
    if (const QString twice = twiceNamedEntry(path); !twice.isEmpty())
        return setAside(QStringLiteral("It holds two files named \"%1\", so it is damaged.").arg(twice));
    try {
        archive::StagedExtraction stage(dataFolder);
        stage.stage(path, password, archive::StagedExtraction::Layout::Flat, progress);
        const QList<archive::StagedExtraction::StagedFile> staged = stage.stagedFiles();
        BackupTableGuard guard;
        const QStringList inUse = guard.acquire(dataFolder, stage.targetNames());
        if (!inUse.isEmpty())
            return notApplied(
                QStringLiteral("These tables are open at another workstation or in another window: %1.")
                    .arg(inUse.join(QStringLiteral(", "))));
        const QString problems = BackupRestore::stagedTableProblems(dataFolder, staged);
        if (!problems.isEmpty())
            return notApplied(problems);
        r.files = stage.targetNames();
        // The shared settings are merged, never replaced: only the staged tables and files move in.
        QString deliveredIni;
        QList<dbf::FileSetCommit::File> files;
        for (const auto &f : staged) {
            if (f.targetName.compare(kGlobalIni, Qt::CaseInsensitive) == 0)
                deliveredIni = f.path;
            else
                files << dbf::FileSetCommit::File{f.path, f.targetName};
        }
        // The tables, the merged settings and the removal of the archive are one unit: a crash
        // at any moment leaves the update wholly applied (and gone) or not applied at all.
        files << dbf::FileSetCommit::File{QString(), QFileInfo(path).fileName()};
        if (deliveredIni.isEmpty())
            dbf::FileSetCommit::commit(dataFolder, files);
        else
            mergeGlobalIni(dataFolder, deliveredIni, [&](const QString &merged) {
                if (!merged.isEmpty())
                    files << dbf::FileSetCommit::File{merged, QFileInfo(globalIniPath(dataFolder)).fileName()};
                dbf::FileSetCommit::commit(dataFolder, files);
            });
        r.applied = true;
    } catch (const archive::ArchiveError &e) {
        if (e.kind() == archive::ArchiveError::Kind::NothingToDo) {
            r.applied = true; // a sound archive without files: nothing to apply
        } else {
            QString reason = e.message();
            if (e.kind() == archive::ArchiveError::Kind::WrongPassword)
                reason += QStringLiteral("  (qmkglobal.ini [Update] ArchivePassword)");
            const auto kind = e.kind();
            if (kind == archive::ArchiveError::Kind::Damaged || kind == archive::ArchiveError::Kind::UnsafeEntry
                || kind == archive::ArchiveError::Kind::Unsupported)
                return setAside(reason);
            return notApplied(reason);
        }
    } catch (const dbf::DbfError &e) {
        r.files.clear();
        // A table that comes without its memo file, or a memo or index file without its table, is
        // refused before anything is replaced; the archive brings the same files at every start.
        if (e.cause().contains(QLatin1String("comes without its")))
            return setAside(QString::fromUtf8(e.what()));
        return notApplied(QString::fromUtf8(e.what()));
    } catch (const ini::IniError &e) {
        r.files.clear();
        return notApplied(QString::fromUtf8(e.what()));
    }
    // The archive may have delivered a file of its own name; either way it goes now.
    if (QFileInfo::exists(path) && !QFile::remove(path))
        r.message =
            QStringLiteral("The update %1 was applied but could not be deleted.  Please delete it, or it is "
                           "applied again at the next start.")
                .arg(shown);
    return r;
}

bool UpdateArchive::SetAsideUpdateTable(const QString &dbfPath)
{
    // The table and its own files move aside under a name no start looks for.
    bool moved = true;
    for (const QString &ext : {QStringLiteral(".dbf"), QStringLiteral(".dbt"), QStringLiteral(".mdx")}) {
        const QString file = dbf::FileResolver::sibling(dbfPath, ext);
        if (!QFileInfo(file).isFile())
            continue;
        const QString aside = file + QStringLiteral(".damaged");
        QFile::remove(aside);
        if (!QFile::rename(file, aside) && !QFile::remove(file))
            moved = false;
    }
    return moved;
}

bool UpdateArchive::ApplyUpdateArchive(QWidget *parent)
{
    const QString folder = appState().DataFolder;
    BackupRestore::RecoverInterruptedCommits(folder);
    // Update tables that cannot be read are set aside by the letter-library merge that follows.
    return applyArchiveWithProgress(folder, parent);
}

bool UpdateArchive::applyArchiveWithProgress(const QString &folder, QWidget *parent)
{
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
