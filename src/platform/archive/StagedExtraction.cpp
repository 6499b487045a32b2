/*
 * Brings a zip's files into a target folder in two steps. stage() checks every entry name, picks
 * the files (optionally only top-level ones, a later entry of the same case-insensitive name
 * replacing an earlier one), checks the free space and unpacks them under numbered names into an
 * owned folder in the local temporary folder, each flushed to disk. commit() moves them beside the
 * target, then renames each over its target file, setting replaced files aside and putting them
 * back, newest first, if any step fails. mFiles and mStaging carry the staged set from stage() to
 * commit().
 */
#include "platform/archive/StagedExtraction.h"

#include "platform/archive/ArchiveError.h"
#include "platform/archive/EntryName.h"
#include "platform/archive/OwnedFolder.h"
#include "platform/archive/ZipReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <QDateTime>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace archive {

namespace {

// mTarget always ends with a slash, so target paths are built by appending a file name.
QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// The existing file of the folder whose name equals name without regard to case (an exact
// match wins); name itself when none.
QString existingSpelling(const QString &folder, const QString &name)
{
    // E.g. an entry "DATA.DBF" over an existing "data.dbf" replaces that file instead of adding a
    // second one on a case-sensitive disk.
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
    // std::rename replaces an existing file and fails across disks, which is why commit first
    // moves files beside the target.
    return std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0;
}

// Room a stage leaves free on each disk, for the work of everyone else.
constexpr qint64 kReserve = 64LL << 20;

// Bytes available to an unprivileged user; -1 when the folder cannot be queried.
qint64 freeBytes(const QString &folder)
{
    struct statvfs fs;
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

QString megabytes(qint64 bytes)
{
    // Rounds up to whole megabytes; e.g. 1 byte gives 1, 1048577 bytes give 2.
    return QString::number((bytes + (1 << 20) - 1) >> 20);
}

// Why a staged file could not be written, in the user's words.
QString writeFailure(const QFile &file)
{
    // Reads errno as the failed call left it: a full disk or quota gets a plain message, anything
    // else the file's own error text.
    if (errno == ENOSPC || errno == EDQUOT)
        return QStringLiteral("the disk is full");
    return file.errorString();
}

// The local folder a stage goes to: the workstation's own temporary folder.
QString stagingRoot()
{
    return QDir::tempPath();
}

} // namespace

// E.g. "/data/x/" and "/data/x" both become "/data/x/".
StagedExtraction::StagedExtraction(const QString &targetFolder)
    : mTarget(withSlash(QDir::cleanPath(targetFolder)))
{
}

StagedExtraction::~StagedExtraction()
{
    // Staged files that were never committed go with their owned folder.
    mStaging.reset();
}

void StagedExtraction::clearStaleStaging()
{
    // Removes staging folders whose owner file no living process holds locked.
    OwnedFolder::clearStale(stagingRoot(), QStringLiteral("qmk-staging-"));
}

void StagedExtraction::stage(const QString &zipPath, const QString &password, Layout layout,
                             const ProgressCallback &progress)
{
    // The previous stage is dropped at once, so a failure below leaves nothing staged.
    mFiles.clear();
    mStaging.reset();
    ZipReader reader(zipPath, password);

    // Every entry is judged before anything is read: one unsafe entry refuses the archive.
    QList<ZipEntry> chosen;
    QHash<QString, int> byName; // lower-case name -> position in chosen
    for (const ZipEntry &e : reader.entries()) {
        if (EntryName::isUnsafe(e.name))
            throw ArchiveError(
                ArchiveError::Kind::UnsafeEntry,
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
        // Only the file name counts, so with Layout other than TopLevelOnly "a/x.dbf" and
        // "b/X.DBF" both aim at "x.dbf" and the later one is staged.
        const QString key = EntryName::fileName(e.name).toLower();
        if (byName.contains(key)) {
            chosen[byName.value(key)] = e; // the later entry replaces the earlier, as on the disk
        } else {
            byName.insert(key, int(chosen.size()));
            chosen << e;
        }
    }
    if (chosen.isEmpty())
        throw ArchiveError(
            ArchiveError::Kind::NothingToDo,
            QStringLiteral("%1 holds no files to bring in.").arg(QDir::toNativeSeparators(zipPath)));

    // The target is made first, so that existingSpelling can read it and commit can put its work
    // folder beside it.
    if (!QDir().mkpath(mTarget))
        throw ArchiveError(
            ArchiveError::Kind::Io,
            QStringLiteral("The folder %1 could not be created.").arg(QDir::toNativeSeparators(mTarget)));
    // A staging folder left by a process that died is cleared at the next start (clearStaleStaging).
    auto staging = std::make_unique<OwnedFolder>(stagingRoot(), QStringLiteral("qmk-staging-"));

    ZipProgress p;
    // The totals come from the sizes the archive's directory gives.
    p.filesTotal = int(chosen.size());
    for (const ZipEntry &e : chosen)
        p.bytesTotal += e.size;
    // An archive's directory may promise little and unpack to much: the promise is checked
    // here and the bytes really written below.
    const qint64 limit = unpackLimit();
    auto tooLarge = [&](qint64 bytes) {
        return ArchiveError(
            ArchiveError::Kind::TooLarge,
            QStringLiteral("%1 unpacks to %2 MB or more, but only %3 MB may be used: the disk would be "
                           "full.  Free some space on the disk of %4 and of %5 and try again.")
                .arg(QDir::toNativeSeparators(zipPath), megabytes(bytes), megabytes(limit),
                     QDir::toNativeSeparators(mTarget), QDir::toNativeSeparators(stagingRoot())));
    };
    if (limit >= 0 && p.bytesTotal > limit)
        throw tooLarge(p.bytesTotal);
    // The callback is called once before any unpacking, with the totals and nothing done.
    if (progress && !progress(p))
        throw ArchiveError(ArchiveError::Kind::Cancelled,
                           QStringLiteral("Reading %1 was aborted.").arg(QDir::toNativeSeparators(zipPath)));

    QList<Staged> files;
    int n = 0;
    for (const ZipEntry &e : chosen) {
        const QString name = EntryName::fileName(e.name);
        // Staged under a number, so that no entry name, whatever it holds, chooses a path.
        const QString stagedPath = staging->filePath(QString::number(n++));
        QFile out(stagedPath);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            throw ArchiveError(ArchiveError::Kind::Io,
                               QStringLiteral("%1 could not be written: %2.").arg(stagedPath, writeFailure(out)));
        p.currentFile = name;
        // bytesDone runs over all entries: each entry's written count is added to what earlier
        // entries wrote.
        const qint64 before = p.bytesDone;
        bool over = false;
        try {
            reader.extract(e, out, [&](qint64 written) {
                p.bytesDone = before + written;
                // The total grows when an entry unpacks to more than its directory said; e.g. a
                // promised 10 MB that writes 12 MB lifts the total to 12 MB.
                p.bytesTotal = qMax(p.bytesTotal, p.bytesDone);
                if (limit >= 0 && p.bytesDone > limit) {
                    // Returning false stops extract; the flag lets the catch below report the stop
                    // as TooLarge.
                    over = true;
                    return false;
                }
                return !progress || progress(p);
            });
        } catch (const ArchiveError &error) {
            if (over)
                throw tooLarge(p.bytesDone);
            // A failed write on a full disk or quota is told in plain words, naming the staging
            // folder.
            if (error.kind() == ArchiveError::Kind::Io && (errno == ENOSPC || errno == EDQUOT))
                throw ArchiveError(
                    ArchiveError::Kind::Io,
                    QStringLiteral("%1 could not be unpacked: the disk of %2 is full.")
                        .arg(QDir::toNativeSeparators(zipPath), QDir::toNativeSeparators(stagingRoot())));
            throw;
        }
        // The bytes reach the disk before the file counts as staged, so commit only moves complete
        // files.
        if (::fdatasync(out.handle()) != 0)
            throw ArchiveError(ArchiveError::Kind::Io,
                               QStringLiteral("%1 could not be written: %2.").arg(stagedPath, writeFailure(out)));
        out.close();
        ++p.filesDone;
        if (progress && !progress(p))
            throw ArchiveError(ArchiveError::Kind::Cancelled,
                               QStringLiteral("Reading %1 was aborted.").arg(QDir::toNativeSeparators(zipPath)));
        // The target name takes the spelling of a file already in the target, if any.
        files << Staged{stagedPath, existingSpelling(mTarget, name)};
    }
    // Only a complete stage is kept; on any throw above, staging goes with its files and mFiles
    // stays empty.
    mStaging = std::move(staging);
    mFiles = files;
}

// mLimit, when 0 or more, is used as is. Otherwise the smaller free space of the target's disk
// (its parent when the target is missing) and the staging disk, less the 64 MB reserve and at
// least 0; -1, meaning no limit, when neither can be measured. E.g. 500 MB and 200 MB free give
// 136 MB.
qint64 StagedExtraction::unpackLimit() const
{
    if (mLimit >= 0)
        return mLimit;
    const qint64 target = freeBytes(QFileInfo(mTarget).exists() ? mTarget : QFileInfo(mTarget).absolutePath());
    const qint64 local = freeBytes(stagingRoot());
    if (target < 0 && local < 0)
        return -1;
    const qint64 least = target < 0 ? local : local < 0 ? target : qMin(target, local);
    return qMax<qint64>(0, least - kReserve);
}

QList<StagedExtraction::StagedFile> StagedExtraction::stagedFiles() const
{
    // Empty before a completed stage and after a commit.
    QList<StagedFile> out;
    for (const Staged &s : mFiles)
        out << StagedFile{s.stagedPath, s.targetName};
    return out;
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
    // The staged files come beside the target first (a rename only works on one disk).
    QTemporaryDir near(mTarget + QStringLiteral(".qmk-staging-XXXXXX"));
    if (!near.isValid())
        throw ArchiveError(
            ArchiveError::Kind::Io,
            QStringLiteral("No work folder could be made in %1.").arg(QDir::toNativeSeparators(mTarget)));
    int m = 0;
    for (Staged &s : mFiles) {
        const QString moved = near.filePath(QString::number(m++));
        // Falls back to copying when the rename fails, as it does across disks; the path is
        // updated so the renames below use the moved file.
        if (!renameFile(s.stagedPath, moved) && !QFile::copy(s.stagedPath, moved))
            throw ArchiveError(
                ArchiveError::Kind::Io,
                QStringLiteral("%1 could not be written: %2.")
                    .arg(QDir::toNativeSeparators(mTarget),
                         errno == ENOSPC ? QStringLiteral("the disk is full") : QStringLiteral("copy failed")));
        s.stagedPath = moved;
    }
    // Replaced target files wait here under numbers, so rollBack can put them back.
    const QString keep = near.filePath(QStringLiteral("replaced"));
    if (!QDir().mkpath(keep))
        throw ArchiveError(
            ArchiveError::Kind::Io,
            QStringLiteral("No work folder could be made in %1.").arg(QDir::toNativeSeparators(mTarget)));
    struct Done
    {
        QString target;
        QString kept; // where the replaced file waits; empty when there was none
    };
    QList<Done> done;
    // Undoes finished replacements newest first: a target that was new is removed, a replaced one
    // is renamed back.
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
        // A real folder at the target stops the commit, but a link to a folder is set aside like a
        // file.
        if (present.isDir() && !present.isSymLink()) {
            rollBack();
            throw ArchiveError(ArchiveError::Kind::Io,
                               QStringLiteral("%1 is a folder and cannot be replaced by a file.")
                                   .arg(QDir::toNativeSeparators(target)));
        }
        // isSymLink is asked too, because exists() follows the link and is false for a dangling
        // one.
        if (present.exists() || present.isSymLink()) {
            d.kept = keep + QLatin1Char('/') + QString::number(n++);
            if (!renameFile(target, d.kept)) {
                rollBack();
                throw ArchiveError(
                    ArchiveError::Kind::Io,
                    QStringLiteral("%1 could not be replaced.").arg(QDir::toNativeSeparators(target)));
            }
        }
        if (!renameFile(s.stagedPath, target)) {
            // This target is restored on its own, since d is not yet in done.
            if (!d.kept.isEmpty())
                renameFile(d.kept, target);
            rollBack();
            throw ArchiveError(ArchiveError::Kind::Io,
                               QStringLiteral("%1 could not be written.").arg(QDir::toNativeSeparators(target)));
        }
        done << d;
    }
    // Nothing stays staged after a full commit; a second commit raises NothingToDo.
    mFiles.clear();
    mStaging.reset(); // the replaced files go with the staging folder
}

} // namespace archive
