#include "platform/archive/StagedExtraction.h"

#include "platform/archive/ArchiveError.h"
#include "platform/archive/EntryName.h"
#include "platform/archive/ZipReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace archive {

namespace {

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The existing file of the folder whose name equals name without regard to case (an exact
// match wins); name itself when none.
QString existingSpelling(const QString &folder, const QString &name)
{
    if (QFileInfo::exists(folder + name))
        return name;
    const QStringList present = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString &p : present)
        if (p.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return name;
}

bool renameFile(const QString &from, const QString &to)
{
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

} // namespace

StagedExtraction::StagedExtraction(const QString &targetFolder) : mTarget(withSlash(QDir::cleanPath(targetFolder)))
{
}

StagedExtraction::~StagedExtraction() = default;

void StagedExtraction::stage(const QString &zipPath, const QString &password, Layout layout,
                             const ProgressCallback &progress)
{
    mFiles.clear();
    mStaging.reset();
    ZipReader reader(zipPath, password);

    // Every entry is judged before anything is read: one unsafe entry refuses the archive.
    QList<ZipEntry> chosen;
    QHash<QString, int> byName; // lower-case name -> position in chosen
    for (const ZipEntry &e : reader.entries()) {
        if (EntryName::isUnsafe(e.name))
            throw ArchiveError(ArchiveError::Kind::UnsafeEntry,
                               QStringLiteral("%1 was refused: its entry \"%2\" would be written outside the folder.")
                                   .arg(QDir::toNativeSeparators(zipPath), e.name));
        if (e.link)
            throw ArchiveError(ArchiveError::Kind::UnsafeEntry,
                               QStringLiteral("%1 was refused: its entry \"%2\" is a link.")
                                   .arg(QDir::toNativeSeparators(zipPath), e.name));
        if (e.folder || EntryName::isFolder(e.name))
            continue;
        if (layout == Layout::TopLevelOnly && !EntryName::isTopLevel(e.name))
            continue;
        const QString key = EntryName::fileName(e.name).toLower();
        if (byName.contains(key)) {
            chosen[byName.value(key)] = e; // the later entry replaces the earlier, as on the disk
        } else {
            byName.insert(key, int(chosen.size()));
            chosen << e;
        }
    }
    if (chosen.isEmpty())
        throw ArchiveError(ArchiveError::Kind::NothingToDo,
                           QStringLiteral("%1 holds no files to bring in.").arg(QDir::toNativeSeparators(zipPath)));

    if (!QDir().mkpath(mTarget))
        throw ArchiveError(ArchiveError::Kind::Io,
                           QStringLiteral("The folder %1 could not be created.").arg(QDir::toNativeSeparators(mTarget)));
    auto staging = std::make_unique<QTemporaryDir>(mTarget + QStringLiteral(".qmk-staging-XXXXXX"));
    if (!staging->isValid())
        throw ArchiveError(ArchiveError::Kind::Io, QStringLiteral("No work folder could be made in %1: %2.")
                                                       .arg(QDir::toNativeSeparators(mTarget), staging->errorString()));

    ZipProgress p;
    p.filesTotal = int(chosen.size());
    for (const ZipEntry &e : chosen)
        p.bytesTotal += e.size;
    if (progress && !progress(p))
        throw ArchiveError(ArchiveError::Kind::Cancelled, QStringLiteral("Reading %1 was aborted.").arg(QDir::toNativeSeparators(zipPath)));

    QList<Staged> files;
    int n = 0;
    for (const ZipEntry &e : chosen) {
        const QString name = EntryName::fileName(e.name);
        // Staged under a number, so that no entry name, whatever it holds, chooses a path.
        const QString stagedPath = staging->filePath(QString::number(n++));
        QFile out(stagedPath);
        if (!out.open(QIODevice::WriteOnly))
            throw ArchiveError(ArchiveError::Kind::Io,
                               QStringLiteral("%1 could not be written: %2.").arg(stagedPath, out.errorString()));
        p.currentFile = name;
        const qint64 before = p.bytesDone;
        reader.extract(e, out, [&](qint64 written) {
            p.bytesDone = before + written;
            p.bytesTotal = qMax(p.bytesTotal, p.bytesDone);
            return !progress || progress(p);
        });
        if (!out.flush() || ::fdatasync(out.handle()) != 0)
            throw ArchiveError(ArchiveError::Kind::Io,
                               QStringLiteral("%1 could not be written: %2.").arg(stagedPath, out.errorString()));
        out.close();
        ++p.filesDone;
        if (progress && !progress(p))
            throw ArchiveError(ArchiveError::Kind::Cancelled,
                               QStringLiteral("Reading %1 was aborted.").arg(QDir::toNativeSeparators(zipPath)));
        files << Staged{stagedPath, existingSpelling(mTarget, name)};
    }
    mStaging = std::move(staging);
    mFiles = files;
}

QStringList StagedExtraction::targetNames() const
{
    QStringList names;
    for (const Staged &s : mFiles)
        names << s.targetName;
    return names;
}

void StagedExtraction::commit()
{
    if (!mStaging)
        throw ArchiveError(ArchiveError::Kind::NothingToDo, QStringLiteral("Nothing was staged."));
    const QString keep = mStaging->filePath(QStringLiteral("replaced"));
    if (!QDir().mkpath(keep))
        throw ArchiveError(ArchiveError::Kind::Io, QStringLiteral("No work folder could be made in %1.")
                                                       .arg(QDir::toNativeSeparators(mTarget)));
    struct Done
    {
        QString target;
        QString kept; // where the replaced file waits; empty when there was none
    };
    QList<Done> done;
    auto rollBack = [&]() {
        for (auto it = done.crbegin(); it != done.crend(); ++it) {
            if (it->kept.isEmpty())
                QFile::remove(it->target);
            else
                renameFile(it->kept, it->target);
        }
    };
    int n = 0;
    for (const Staged &s : mFiles) {
        const QString target = mTarget + s.targetName;
        Done d{target, QString()};
        const QFileInfo present(target);
        if (present.isDir() && !present.isSymLink()) {
            rollBack();
            throw ArchiveError(ArchiveError::Kind::Io,
                               QStringLiteral("%1 is a folder and cannot be replaced by a file.").arg(QDir::toNativeSeparators(target)));
        }
        if (present.exists() || present.isSymLink()) {
            d.kept = keep + QLatin1Char('/') + QString::number(n++);
            if (!renameFile(target, d.kept)) {
                rollBack();
                throw ArchiveError(ArchiveError::Kind::Io,
                                   QStringLiteral("%1 could not be replaced.").arg(QDir::toNativeSeparators(target)));
            }
        }
        if (!renameFile(s.stagedPath, target)) {
            if (!d.kept.isEmpty())
                renameFile(d.kept, target);
            rollBack();
            throw ArchiveError(ArchiveError::Kind::Io,
                               QStringLiteral("%1 could not be written.").arg(QDir::toNativeSeparators(target)));
        }
        done << d;
    }
    mFiles.clear();
    mStaging.reset(); // the replaced files go with the staging folder
}

} // namespace archive
