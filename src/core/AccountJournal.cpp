/*
 * Keeps an on-disk journal of an account's move or deletion across its four group tables, so that
 * a change cut off part way can be settled later. begin writes a Record (kind, phase, group,
 * destination, number and each table's bookmarks) to a uniquely named hidden file in the data
 * folder, whole-file locked for as long as its writer keeps it open; setPhase rewrites the leading
 * phase byte as the work goes on, and finish removes the file. settle, or recoverAll for every
 * unlocked journal found later, either completes the removal or undoes a move, by kind and phase.
 */
#include "core/AccountJournal.h"

#include "core/AppState.h"
#include "core/GroupFiles.h"
#include "core/TableRoutines.h"
#include "platform/dbf/DbfError.h"
#include "platform/dbf/StepHook.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qmk {

namespace {

const QString Prefix = QStringLiteral(".qmk-account-");
const QString ActNumber = QStringLiteral("ACTNUMBER");

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The whole file locked, for as long as its writer (or whoever settles it) has it open.
bool lockWhole(int fd, bool wait)
{
    // A zeroed flock has length 0, which covers the whole file; an open-file-description lock ends
    // when that descriptor closes, including when its process dies.
    struct flock fl;
    std::memset(&fl, 0, sizeof fl);
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    // Only EINTR is retried; any other failure, including a conflict when not waiting, returns
    // false.
    while (::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl) != 0) {
        if (errno != EINTR)
            return false;
    }
    return true;
}

bool stillNamed(int fd)
{
    // A link count of zero means the journal was unlinked after this descriptor opened it, so it
    // is no longer a file anyone can find.
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_nlink > 0;
}

void syncFolder(const QString &folder)
{
    // Syncing the directory makes the journal's creation or removal durable, not just its bytes; a
    // folder that cannot be opened is passed over.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void writeAll(int fd, const QByteArray &bytes, qint64 offset, const QString &path)
{
    qint64 done = 0;
    // pwrite may write fewer bytes than asked; the loop goes on from where it stopped, and a zero
    // or failed write raises DbfError.
    while (done < bytes.size()) {
        const ssize_t n =
            ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw dbf::DbfError(
                path,
                QStringLiteral("the record of the account's change could not be written (%1)").arg(systemError()));
        done += n;
    }
    // The bytes reach the disk before the caller goes on to change any table.
    if (::fdatasync(fd) != 0)
        throw dbf::DbfError(
            path,
            QStringLiteral("the record of the account's change could not be written (%1)").arg(systemError()));
}

bool holdsRow(dbf::Table &t, dbf::Bookmark b, const QString &number)
{
    // A bookmark counts only while it still leads to a row of this account, so rows already
    // deleted or reused are skipped.
    return t.gotoBookmark(b) && t.text(ActNumber) == number;
}

} // namespace

// The journal's content; tables follow tableSuffixes order, each with the source rows taken and
// the source-end and destination-start bookmarks past which rows count as put back or as copies.
struct AccountJournal::Record
{
    Kind kind = Kind::Move;
    Phase phase = Phase::Copying;
    QString group, destination, number;
    Tables tables;

    QByteArray toBytes() const
    {
        QJsonArray list;
        for (const TableRows &t : tables) {
            QJsonArray source;
            for (dbf::Bookmark b : t.source)
                source.append(qint64(b));
            list.append(QJsonObject{{"source", source},
                                    {"sourceEnd", qint64(t.sourceEnd)},
                                    {"destinationStart", qint64(t.destinationStart)}});
        }
        const QJsonObject o{{"kind", kind == Kind::Move ? "move" : "delete"},
                            {"group", group},
                            {"destination", destination},
                            {"number", number},
                            {"tables", list}};
        // Layout: one phase byte, a newline, then compact JSON; the phase comes first so setPhase
        // can overwrite that single byte in place.
        return QByteArray(1, char(phase)) + '\n' + QJsonDocument(o).toJson(QJsonDocument::Compact);
    }

    // False for a journal its writer did not get to finish writing: nothing had changed then.
    bool read(const QByteArray &bytes)
    {
        if (bytes.size() < 3 || bytes[1] != '\n')
            return false;
        const char p = bytes[0];
        if (p != char(Phase::Copying) && p != char(Phase::Removing) && p != char(Phase::Undoing))
            return false;
        phase = Phase(p);
        QJsonParseError error;
        const QJsonObject o = QJsonDocument::fromJson(bytes.mid(2), &error).object();
        if (error.error != QJsonParseError::NoError)
            return false;
        // Any kind other than "move" is read as a delete.
        kind = o.value("kind").toString() == QLatin1String("move") ? Kind::Move : Kind::Delete;
        group = o.value("group").toString();
        destination = o.value("destination").toString();
        number = o.value("number").toString();
        const QJsonArray list = o.value("tables").toArray();
        if (list.size() != 4 || number.isEmpty() || !GroupFiles::isValidName(group)
            || (kind == Kind::Move && !GroupFiles::isValidName(destination)))
            return false;
        for (int i = 0; i < 4; ++i) {
            const QJsonObject t = list.at(i).toObject();
            TableRows &rows = tables[size_t(i)];
            for (const QJsonValue v : t.value("source").toArray())
                rows.source << dbf::Bookmark(v.toInteger());
            rows.sourceEnd = dbf::Bookmark(t.value("sourceEnd").toInteger());
            rows.destinationStart = dbf::Bookmark(t.value("destinationStart").toInteger());
        }
        return true;
    }

    QString describe() const
    {
        if (kind == Kind::Delete)
            return QStringLiteral("The deletion of account %1 of the %2 group was finished.").arg(number, group);
        // A move that reached Removing is finished; any earlier phase is undone, so the account
        // stays in its group.
        if (phase == Phase::Removing)
            return QStringLiteral("The move of account %1 from the %2 group to the %3 group was finished.")
                .arg(number, group, destination);
        return QStringLiteral(
                   "The move of account %1 from the %2 group to the %3 group was undone; the account is "
                   "in the %2 group.")
            .arg(number, group, destination);
    }

    // Removes what is left of the account in its group: the rows taken, details first, the
    // account row last.
    void finishRemoving() const
    {
        // Each table is opened, its journalled rows still of this account deleted and the table
        // flushed before the next; rows already gone are skipped, so a second run deletes nothing
        // more.
        for (size_t i = 0; i < tables.size(); ++i) {
            dbf::Table source;
            source.open(GroupFiles::path(group, tableSuffixes()[i]));
            for (dbf::Bookmark b : tables[i].source)
                if (holdsRow(source, b, number))
                    source.deleteRecord();
            source.flush();
        }
    }

    // Puts the account back whole in its group and takes the copies out of the destination.
    // The rows removed so far went in order, and a put-back under way brought them back in the
    // same order after the table's end: so what is still missing is known without a mark on any
    // row.
    void undoMove() const
    {
        // All eight tables are opened before any row changes, so a table that cannot be opened
        // throws while nothing is altered.
        std::array<std::unique_ptr<dbf::Table>, 4> sources, destinations;
        for (size_t i = 0; i < tables.size(); ++i) {
            sources[i] = std::make_unique<dbf::Table>();
            destinations[i] = std::make_unique<dbf::Table>();
            sources[i]->open(GroupFiles::path(group, tableSuffixes()[i]));
            destinations[i]->open(GroupFiles::path(destination, tableSuffixes()[i]));
        }
        std::array<QList<dbf::Bookmark>, 4> copies;
        for (size_t i = 0; i < tables.size(); ++i) {
            dbf::Table &source = *sources[i];
            dbf::Table &target = *destinations[i];
            const TableRows &rows = tables[i];
            // copies[i][j] is used as the copy of rows.source[j], so the copies must come in the
            // order the source rows were copied.
            for (dbf::Bookmark b : AccountRows(target, number))
                if (b > rows.destinationStart)
                    copies[i] << b;
            QList<int> removed;
            for (int j = 0; j < rows.source.size(); ++j)
                if (!holdsRow(source, rows.source[j], number))
                    removed << j;
            // back counts rows already put back past sourceEnd; since removals and put-backs both
            // go in source order, the first back removed entries are restored. Example: rows 0, 1
            // and 2 removed and one put back gives back 1, so rows 1 and 2 are appended from
            // copies 1 and 2.
            qsizetype back = 0;
            for (dbf::Bookmark b : AccountRows(source, number))
                if (b > rows.sourceEnd)
                    ++back;
            for (qsizetype k = back; k < removed.size(); ++k) {
                const int j = removed[k];
                // Without a copy for a removed row the account cannot be made whole, so this
                // throws and the journal is left for a later try.
                if (j >= copies[i].size() || !target.gotoBookmark(copies[i][j]))
                    throw dbf::DbfError(target.path(),
                                        QStringLiteral("a moved row of account %1 is missing").arg(number));
                source.append();
                source.copyFieldsFrom(target);
                source.post();
            }
            source.flush();
        }
        // The copies go account row first, so the destination never shows the account half gone.
        for (size_t i = tables.size(); i-- > 0;) {
            dbf::Table &target = *destinations[i];
            for (dbf::Bookmark b : copies[i])
                if (holdsRow(target, b, number))
                    target.deleteRecord();
            target.flush();
        }
    }

    void settle() const
    {
        // A delete is finished whatever its phase.
        if (kind == Kind::Move && phase != Phase::Removing)
            undoMove();
        else
            finishRemoving();
    }
};

const std::array<QString, 4> &AccountJournal::tableSuffixes()
{
    // The accounts table is last, so removal deletes detail rows before the account row and the
    // journal's table order follows this list.
    static const std::array<QString, 4> suffixes{QStringLiteral("_Notes.dbf"), QStringLiteral("_Letters.dbf"),
                                                 QStringLiteral("_Fields.dbf"), QStringLiteral("_Accounts.dbf")};
    return suffixes;
}

AccountJournal::AccountJournal() = default;

AccountJournal::~AccountJournal()
{
    if (mFd >= 0)
        ::close(mFd); // unlocked: the next start or group open settles it
}

void AccountJournal::begin(Kind kind, const QString &group, const QString &number, const QString &destination,
                           const Tables &tables, Phase phase)
{
    auto record = std::make_unique<Record>();
    record->kind = kind;
    record->phase = phase;
    record->group = group;
    record->destination = destination;
    record->number = number;
    record->tables = tables;
    const QString folder = appState().DataFolder;
    // Locked before it holds anything: a start that finds it unlocked and unfinished may take it
    // for a dead writer's and remove it, in which case it is made again.
    for (int attempt = 0;; ++attempt) {
        mPath = QFile::encodeName(folder + Prefix + QStringLiteral("XXXXXX"));
        // mkostemp replaces the XXXXXX in mPath in place, so mPath then holds the real file name.
        mFd = ::mkostemp(mPath.data(), O_CLOEXEC);
        if (mFd < 0)
            throw dbf::DbfError(
                folder,
                QStringLiteral("the record of the account's change could not be made (%1)").arg(systemError()));
        lockWhole(mFd, true);
        if (stillNamed(mFd) || attempt >= 3)
            break;
        ::close(mFd);
    }
    const QString path = QFile::decodeName(mPath);
    // A journal not written whole is removed and the error passed on, before any table row has
    // changed.
    try {
        writeAll(mFd, record->toBytes(), 0, path);
        syncFolder(folder);
    } catch (...) {
        ::unlink(mPath.constData());
        ::close(mFd);
        mFd = -1;
        throw;
    }
    mRecord = std::move(record);
    dbf::reachStep("account-journal-written");
}

AccountJournal::Phase AccountJournal::phase() const
{
    return mRecord ? mRecord->phase : Phase::Copying;
}

void AccountJournal::setPhase(Phase phase)
{
    // With no journal open (never begun, or already finished) the phase is not recorded.
    if (!mRecord || mFd < 0)
        return;
    // Only byte 0 is rewritten; the rest of the file stays as begin wrote it.
    writeAll(mFd, QByteArray(1, char(phase)), 0, QFile::decodeName(mPath));
    mRecord->phase = phase;
    dbf::reachStep("account-journal-phase");
}

void AccountJournal::finish()
{
    if (mFd < 0)
        return;
    ::unlink(mPath.constData());
    ::close(mFd);
    mFd = -1;
    mRecord.reset();
}

void AccountJournal::settle()
{
    if (!mRecord || mFd < 0)
        return;
    try {
        // On failure the descriptor is closed, which drops the lock, and the file stays for
        // recoverAll.
        mRecord->settle();
    } catch (...) {
        ::close(mFd); // left for the next start or group open
        mFd = -1;
        throw;
    }
    finish();
}

bool AccountJournal::pending()
{
    // Any file matching the journal pattern counts, locked or not, so this is also true while
    // another workstation is part way through a change.
    return !QDir(appState().DataFolder)
                .entryList({Prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden)
                .isEmpty();
}

QStringList AccountJournal::recoverAll()
{
    QStringList done;
    const QDir folder(appState().DataFolder);
    for (const QString &name : folder.entryList({Prefix + QStringLiteral("??????")}, QDir::Files | QDir::Hidden)) {
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        // O_NOFOLLOW refuses a symbolic link where a journal is expected.
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            continue;
        // Held: its writer is at work, or another workstation is settling it now.
        if (!lockWhole(fd, false) || !stillNamed(fd)) {
            ::close(fd);
            continue;
        }
        QFile in;
        QByteArray bytes;
        // The QFile borrows fd without taking it over, so the lock stays with fd after in.close().
        if (in.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            bytes = in.readAll();
        in.close();
        Record record;
        try {
            if (record.read(bytes)) {
                record.settle();
                done << record.describe();
            }
            // A journal its writer did not finish writing was made before any row changed.
            ::unlink(path.constData());
        } catch (const std::exception &) {
            // A table held elsewhere or damaged: the journal stays for the next start or open.
        }
        ::close(fd);
    }
    // The folder is synced once for all the unlinks made above.
    if (!done.isEmpty())
        syncFolder(folder.path());
    return done;
}

} // namespace qmk
