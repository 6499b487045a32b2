#include "platform/dbf/FileSetCommit.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/LockLayout.h"
#include "platform/dbf/PosixFile.h"
#include "platform/dbf/StepHook.h"
#include "platform/dbf/TableHold.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSet>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#include <vector>

namespace dbf {

namespace {

// Whether a work folder holds anything besides the owner file it is being given.
bool holdsMoreThan(const QString &folder, const QString &ownerNew)
{
    QStringList held = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    held.removeAll(ownerNew);
    return !held.isEmpty();
}

// Room the folder keeps after the new files are in: other workstations go on writing there.
constexpr qint64 kReserve = 32LL << 20;

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

// Removes the packed copies a pack killed before its mark left beside a table nobody holds.
void clearUnfinishedPacks(const QString &targetFolder)
{
    // A pack writes its packed copies beside the table, then its mark, and holds the table open
    // exclusively from the first byte to the last removal: copies without a mark, of a table
    // nobody holds, are what a pack killed before its mark left. They are of no use any more.
    const QString folder = withSlash(QDir::cleanPath(targetFolder));
    const QString suffix = QStringLiteral(".packing");
    const QStringList copies = QDir(folder).entryList({QLatin1Char('*') + suffix}, QDir::Files | QDir::Hidden);
    for (const QString &copy : copies) {
        const QString copied = folder + copy.chopped(suffix.size());
        const QString table = FileResolver::sibling(copied, QStringLiteral(".dbf"));
        if (!QFileInfo::exists(table)) {
            QFile::remove(folder + copy);
            continue;
        }
        TableHold hold;
        if (hold.tryHold(table) != TableHold::Outcome::Held)
            continue; // being packed or in use: its own open finishes or clears it
        if (QFileInfo::exists(table + QStringLiteral(".packed")))
            continue; // a pack to finish: the next open of the table does it
        QFile::remove(folder + copy);
    }
}

QByteArray local(const QString &path)
{
    return QFile::encodeName(path);
}

bool isTableName(const QString &name)
{
    return name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive);
}

// A move whose staged name starts so takes the target away (into the work folder) and puts
// nothing in its place: the old index or memo file of a table that comes without one.
const QString kDropPrefix = QStringLiteral("drop-");

QString extensionOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : name.mid(dot).toLower();
}

QString stemOf(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return (dot < 0 ? name : name.left(dot)).toLower();
}

// True when the table file declares memo fields (by its version byte or a field of type M), so
// that it cannot be read without its own memo file.
bool tableHasMemoFields(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false; // the table check refuses an unreadable table elsewhere
    const QByteArray header = f.read(32 * 257);
    if (header.size() < 32)
        return false;
    const unsigned char version = static_cast<unsigned char>(header[0]);
    if (version == 0x83 || version == 0x8B || version == 0xF5)
        return true;
    for (qsizetype pos = 32; pos + 12 <= header.size() && header[pos] != '\x0d'; pos += 32)
        if (header[pos + 11] == 'M' || header[pos + 11] == 'm')
            return true;
    return false;
}

void syncFolder(const QString &folder)
{
    const int fd = ::open(local(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

bool moveFile(const QString &from, const QString &to)
{
    return std::rename(local(from).constData(), local(to).constData()) == 0;
}

QString systemError(int code)
{
    if (code == ENOSPC || code == EDQUOT)
        return QStringLiteral("the disk is full");
    return QString::fromLocal8Bit(std::strerror(code));
}

qint64 freeBytes(const QString &folder)
{
    struct statvfs fs;
    if (::statvfs(local(folder).constData(), &fs) != 0)
        return -1;
    return qint64(fs.f_bavail) * qint64(fs.f_frsize);
}

// Copies a file and makes the copy durable; raises DbfError naming the copy and the cause.
void copyDurably(const QString &from, const QString &to)
{
    const int in = ::open(local(from).constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        throw DbfError(from, QStringLiteral("cannot be read (%1)").arg(systemError(errno)));
    const int out = ::open(local(to).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (out < 0) {
        const int code = errno;
        ::close(in);
        throw DbfError(to, QStringLiteral("cannot be written (%1)").arg(systemError(code)));
    }
    std::vector<char> buffer(1 << 20);
    int failure = 0;
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            failure = errno;
            break;
        }
        if (n == 0)
            break;
        ssize_t done = 0;
        while (done < n) {
            const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
            if (w < 0 && errno == EINTR)
                continue;
            if (w < 0) {
                failure = errno;
                break;
            }
            done += w;
        }
        if (failure)
            break;
    }
    if (!failure && ::fdatasync(out) != 0)
        failure = errno;
    ::close(in);
    ::close(out);
    if (failure)
        throw DbfError(to, QStringLiteral("cannot be written (%1)").arg(systemError(failure)));
}

struct Journal
{
    QString work; // the work folder's name inside the target folder
    struct Move
    {
        QString staged; // name inside the work folder
        QString target; // name inside the target folder
    };
    QList<Move> moves;

    QByteArray text() const
    {
        QByteArray t = "QMKCOMMIT 1\nwork " + work.toUtf8() + '\n';
        for (const Move &m : moves)
            t += "file " + m.staged.toUtf8() + '\t' + m.target.toUtf8() + '\n';
        return t + "end\n";
    }

    // False for a journal that is not whole; nothing was moved under such a journal.
    bool parse(const QByteArray &text)
    {
        const QList<QByteArray> lines = text.split('\n');
        if (lines.size() < 3 || lines[0] != "QMKCOMMIT 1" || !lines[1].startsWith("work "))
            return false;
        work = QString::fromUtf8(lines[1].mid(5));
        bool ended = false;
        for (qsizetype i = 2; i < lines.size() && !ended; ++i) {
            if (lines[i] == "end") {
                ended = true;
            } else if (lines[i].startsWith("file ")) {
                const QList<QByteArray> parts = lines[i].mid(5).split('\t');
                if (parts.size() != 2)
                    return false;
                moves.append({QString::fromUtf8(parts[0]), QString::fromUtf8(parts[1])});
            } else {
                return false;
            }
        }
        // Names from the journal only ever name files directly in their folders.
        auto plain = [](const QString &n) {
            return !n.isEmpty() && !n.contains(QLatin1Char('/')) && n != QLatin1String(".")
                && n != QLatin1String("..");
        };
        if (!plain(work) || !work.startsWith(FileSetCommit::workPrefix()))
            return false;
        for (const Move &m : moves)
            if (!plain(m.staged) || !plain(m.target))
                return false;
        return ended;
    }
};

// Moves the staged files of a journal in, skipping those already moved. Used by a commit and
// by the recovery after a crash alike.
QStringList rollForward(const QString &folder, const Journal &j)
{
    QStringList done;
    const QString work = folder + j.work + QLatin1Char('/');
    for (const Journal::Move &m : j.moves) {
        const QString staged = work + m.staged;
        if (m.staged.startsWith(kDropPrefix)) {
            const QString target = folder + m.target;
            const QString old = work + QStringLiteral("old-") + m.staged;
            if (QFileInfo::exists(target) && !QFileInfo::exists(old)) {
                if (!moveFile(target, old))
                    throw DbfError(target, QStringLiteral("cannot be replaced (%1)").arg(systemError(errno)));
                reachStep("commit-old-moved");
            }
            continue;
        }
        if (!QFileInfo::exists(staged))
            continue; // moved in before the crash
        const QString target = folder + m.target;
        const QString old = work + QStringLiteral("old-") + m.staged;
        if (QFileInfo::exists(target) && !QFileInfo::exists(old)) {
            if (!moveFile(target, old))
                throw DbfError(target, QStringLiteral("cannot be replaced (%1)").arg(systemError(errno)));
            reachStep("commit-old-moved");
        }
        if (isTableName(m.target))
            FileSetCommit::clearPackMarks(target);
        if (!moveFile(staged, target))
            throw DbfError(target, QStringLiteral("cannot be written (%1)").arg(systemError(errno)));
        reachStep("commit-new-moved");
        done << m.target;
    }
    syncFolder(folder);
    return done;
}

// A table's .dbf, .dbt and .mdx are replaced together. Returns the names of the folder's files
// that go with no replacement: the index of a table that comes without one (it is built again at
// the next open) and the memo file of a table that now has no memo fields. Raises DbfError,
// naming the file, for a memo table that comes without its memo file and for a memo or index
// file that comes without its table: either would put one table's rows beside another's memos
// or keys.
QStringList setCompanions(const QString &folder, const QList<FileSetCommit::File> &files)
{
    QMap<QString, QMap<QString, QString>> sets; // stem -> extension -> the file's source
    for (const FileSetCommit::File &f : files) {
        if (f.source.isEmpty())
            continue; // a file that goes
        const QString ext = extensionOf(f.targetName);
        if (ext == QLatin1String(".dbf") || ext == QLatin1String(".dbt") || ext == QLatin1String(".mdx"))
            sets[stemOf(f.targetName)][ext] = f.source;
    }
    QStringList drops;
    for (auto it = sets.cbegin(); it != sets.cend(); ++it) {
        const QMap<QString, QString> &set = it.value();
        const QString tableName = it.key() + QStringLiteral(".dbf");
        const QString existingTable = FileResolver::resolve(folder, tableName);
        if (!set.contains(QStringLiteral(".dbf"))) {
            if (!QFileInfo::exists(existingTable))
                continue; // no table of that name here to be broken
            const QString lone =
                set.contains(QStringLiteral(".dbt")) ? QStringLiteral(".dbt") : QStringLiteral(".mdx");
            throw DbfError(
                FileResolver::resolve(folder, it.key() + lone),
                QStringLiteral("comes without its table %1, whose other files it would not match; nothing "
                               "was replaced")
                    .arg(QFileInfo(existingTable).fileName()));
        }
        const QString memo = FileResolver::resolve(folder, it.key() + QStringLiteral(".dbt"));
        if (!set.contains(QStringLiteral(".dbt"))) {
            if (tableHasMemoFields(set.value(QStringLiteral(".dbf"))))
                throw DbfError(
                    FileResolver::resolve(folder, tableName),
                    QStringLiteral("comes without its memo file %1, so its rows would show another table's "
                                   "notes; nothing was replaced")
                        .arg(QFileInfo(memo).fileName()));
            if (QFileInfo::exists(memo))
                drops << QFileInfo(memo).fileName();
        }
        const QString index = FileResolver::resolve(folder, it.key() + QStringLiteral(".mdx"));
        if (!set.contains(QStringLiteral(".mdx")) && QFileInfo::exists(index))
            drops << QFileInfo(index).fileName();
    }
    return drops;
}

} // namespace

void FileSetCommit::clearPackMarks(const QString &tablePath)
{
    QFile::remove(tablePath + QStringLiteral(".packed"));
    QFile::remove(tablePath + QStringLiteral(".packing"));
    const QString memo = FileResolver::sibling(tablePath, QStringLiteral(".dbt"));
    QFile::remove(memo + QStringLiteral(".packing"));
}

bool FileSetCommit::pending(const QString &folder)
{
    return QFileInfo::exists(withSlash(folder) + journalName());
}

void FileSetCommit::commit(const QString &targetFolder, const QList<File> &files)
{
    const QString folder = withSlash(QDir::cleanPath(targetFolder));
    if (pending(folder)) {
        recover(folder);
        if (pending(folder))
            throw DbfError::lockConflict(folder + journalName(),
                                         QStringLiteral("another workstation is replacing tables in this folder"));
    }
    QStringList drops = setCompanions(folder, files);
    for (const File &f : files) {
        const QString target = QFileInfo(FileResolver::resolve(folder, f.targetName)).fileName();
        if (f.source.isEmpty() && QFileInfo::exists(folder + target) && !drops.contains(target))
            drops << target;
    }
    QSet<QString> indexed; // tables that come with their index
    for (const File &f : files)
        if (extensionOf(f.targetName) == QLatin1String(".mdx"))
            indexed.insert(stemOf(f.targetName));
    qint64 total = 0;
    for (const File &f : files)
        total += QFileInfo(f.source).size();
    const qint64 free = freeBytes(folder);
    if (free >= 0 && total + kReserve > free)
        throw DbfError(folder,
                       QStringLiteral("the disk is full: the files need %1 MB and %2 MB must stay free, but only "
                                      "%3 MB are free")
                           .arg((total + (1 << 20) - 1) >> 20)
                           .arg(kReserve >> 20)
                           .arg(free >> 20));

    QByteArray pattern = local(folder + workPrefix() + QStringLiteral("XXXXXX"));
    if (!::mkdtemp(pattern.data()))
        throw DbfError(folder, QStringLiteral("no work folder can be made (%1)").arg(systemError(errno)));
    const QString workPath = QFile::decodeName(pattern);
    const QString work = withSlash(workPath);
    // The owner file says the work folder is in use for as long as this process lives.
    PosixFile owner;
    std::vector<std::unique_ptr<PosixFile>> holds;
    PosixFile journalFile;
    const QString journalPath = folder + journalName();
    bool journalPlaced = false;
    try {
        // Locked before it takes its name: a recover() elsewhere that found the owner file
        // unlocked, even for a moment, would take the folder for a dead one and remove it.
        owner.open(work + QStringLiteral("owner-new"), true, true);
        if (!owner.tryLock(0, 1, PosixFile::Lock::Exclusive)
            || !moveFile(work + QStringLiteral("owner-new"), work + QStringLiteral("owner")))
            throw DbfError(work, QStringLiteral("its owner file cannot be made (%1)").arg(systemError(errno)));

        Journal j;
        j.work = QFileInfo(workPath).fileName();
        QList<Journal::Move> tables;
        int n = 0;
        for (const File &f : files) {
            if (f.source.isEmpty())
                continue;
            const QString staged = QString::number(n++);
            if (!moveFile(f.source, work + staged))
                copyDurably(f.source, work + staged);
            const QString target = QFileInfo(FileResolver::resolve(folder, f.targetName)).fileName();
            // Memo and index files go in first and the table last, so a table never appears
            // beside files that are not its own.
            (isTableName(target) ? tables : j.moves).append({staged, target});
            if (isTableName(target) && !indexed.contains(stemOf(target))) {
                // Without its index the table is to open as one that has none; the tags are
                // added again where the program adds lost tags.
                PosixFile table;
                table.open(work + staged, true);
                if (table.size() >= 32 && table.readAt(28, 1) != QByteArray(1, '\0')) {
                    table.writeAt(28, QByteArray(1, '\0'));
                    table.sync();
                }
            }
            if (isTableName(target)) {
                auto hold = std::make_unique<PosixFile>();
                hold->open(work + staged, true);
                hold->tryLock(locks::OpenMarker, 1, PosixFile::Lock::Exclusive);
                holds.push_back(std::move(hold));
            }
        }
        for (const QString &name : drops)
            j.moves.append({kDropPrefix + QString::number(n++), name});
        j.moves += tables;
        syncFolder(work);
        reachStep("commit-staged");

        QByteArray tmp = local(work + QStringLiteral("journal-XXXXXX"));
        const int fd = ::mkstemp(tmp.data());
        if (fd < 0)
            throw DbfError(work, QStringLiteral("the journal cannot be written (%1)").arg(systemError(errno)));
        ::close(fd);
        journalFile.open(QFile::decodeName(tmp), true);
        journalFile.writeAt(0, j.text());
        journalFile.sync();
        journalFile.tryLock(0, 1, PosixFile::Lock::Exclusive);
        if (::link(tmp.constData(), local(journalPath).constData()) != 0) {
            const int code = errno;
            if (code == EEXIST)
                throw DbfError::lockConflict(
                    journalPath, QStringLiteral("another workstation is replacing tables in this folder"));
            throw DbfError(journalPath, QStringLiteral("cannot be written (%1)").arg(systemError(code)));
        }
        journalPlaced = true;
        ::unlink(tmp.constData());
        syncFolder(folder);
        reachStep("commit-journal");

        try {
            rollForward(folder, j);
        } catch (const DbfError &) {
            // Undo what was moved, so the folder is as it was; the journal goes with it.
            for (auto it = j.moves.crbegin(); it != j.moves.crend(); ++it) {
                const QString target = folder + it->target;
                const QString staged = work + it->staged;
                const QString old = work + QStringLiteral("old-") + it->staged;
                if (!QFileInfo::exists(staged) && QFileInfo::exists(target))
                    moveFile(target, staged);
                if (QFileInfo::exists(old))
                    moveFile(old, target);
            }
            syncFolder(folder);
            throw;
        }
        ::unlink(local(journalPath).constData());
        journalPlaced = false;
        syncFolder(folder);
        reachStep("commit-done");
    } catch (...) {
        if (journalPlaced)
            ::unlink(local(journalPath).constData());
        holds.clear();
        journalFile.close();
        owner.close();
        QDir(workPath).removeRecursively();
        throw;
    }
    holds.clear();
    journalFile.close();
    owner.close();
    QDir(workPath).removeRecursively(); // the replaced files go with it
}

QStringList FileSetCommit::recover(const QString &targetFolder)
{
    const QString folder = withSlash(QDir::cleanPath(targetFolder));
    QStringList done;
    const QString journalPath = folder + journalName();
    if (QFileInfo::exists(journalPath)) {
        PosixFile journal;
        try {
            journal.open(journalPath, true);
        } catch (const DbfError &) {
            return done; // gone meanwhile (its commit ended), or not ours to finish
        }
        if (!journal.tryLock(0, 1, PosixFile::Lock::Exclusive))
            return done; // its commit is running
        struct stat now;
        if (::stat(local(journalPath).constData(), &now) != 0
            || journal.identity()
                != QByteArray::number(qulonglong(now.st_dev)) + ':' + QByteArray::number(qulonglong(now.st_ino)))
            return done; // finished and replaced by another commit meanwhile
        Journal j;
        const bool whole = j.parse(journal.readAt(0, journal.size()));
        if (whole)
            done = rollForward(folder, j);
        ::unlink(local(journalPath).constData());
        syncFolder(folder);
        if (whole)
            QDir(folder + j.work).removeRecursively();
    }
    // Work folders whose process is gone: a commit that ended before its journal, or a crash.
    const QStringList work = QDir(folder).entryList({workPrefix() + QLatin1Char('*')},
                                                    QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
    for (const QString &name : work) {
        const QString ownerPath = folder + name + QStringLiteral("/owner");
        PosixFile owner;
        if (QFileInfo::exists(ownerPath)) {
            try {
                owner.open(ownerPath, true);
            } catch (const DbfError &) {
                continue; // not ours to remove (no write access)
            }
            if (!owner.tryLock(0, 1, PosixFile::Lock::Exclusive))
                continue; // in use
            owner.close();
        } else if (!holdsMoreThan(folder + name, QStringLiteral("owner-new"))
                   && QFileInfo(folder + name).lastModified().secsTo(QDateTime::currentDateTime()) < 60) {
            // Just made; its owner file follows at once. One that holds files but no owner is
            // being removed, or was when its process died: the owner file may go first.
            continue;
        }
        QDir(folder + name).removeRecursively();
    }
    clearUnfinishedPacks(folder);
    return done;
}

} // namespace dbf
