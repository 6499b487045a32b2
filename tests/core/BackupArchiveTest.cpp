#include "core/AppState.h"
#include "core/BackupArchive.h"
#include "core/BackupRestore.h"
#include "core/DataFolderMaker.h"
#include "core/GroupFiles.h"
#include "core/UpdateArchive.h"
#include "platform/archive/ZipReader.h"
#include "platform/dbf/FileSetCommit.h"
#include "platform/dbf/StepHook.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"

#include "platform/archive/ZipFixture.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>

#include <csignal>
#include <memory>
#include <sys/time.h>

#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using qmk::BackupArchive;
using qmk::BackupRestore;

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void putFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

QStringList entryNames(const QString &zip, const QString &password = QString())
{
    archive::ZipReader reader(zip, password);
    QStringList names;
    for (const auto &e : reader.entries())
        names << e.name;
    names.sort();
    return names;
}

// A data folder as an installation makes it, with a few files a backup must leave alone.
class BackupFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmk::DataFolderMaker(qmktest::sourcePath(QStringLiteral("data")))
            .makeWithPasswordHash(data.path(), "not-a-real-hash");
        QDir(data.path()).mkdir(QStringLiteral("Old"));
        putFile(data.file(QStringLiteral("Old/Archived.dbf")), "old copy");
        putFile(data.file(QStringLiteral("notes.txt")), "not a table");
        putFile(data.file(QStringLiteral("EXTRA.DBF")), "upper-case name");
        qmk::appState().reset();
        qmk::appState().setDataFolder(data.path());
    }

    qmktest::TempIni ini;
    qmktest::TempFolder data;
    qmktest::TempFolder away;
};

TEST(BackupNaming, DefaultNameAndWhichFilesGo)
{
    EXPECT_EQ(BackupArchive::defaultFileName(QDate(2026, 3, 7)), "Quillmark Backup - 20260307.zip");
    EXPECT_EQ(BackupArchive::defaultFileName(QDate(1999, 12, 31)), "Quillmark Backup - 19991231.zip");
    const struct
    {
        const char *name;
        bool backedUp;
    } cases[] = {
        {"Users.dbf", true},      {"Working_Notes.DBT", true}, {"Users.Mdx", true},  {"EXTRA.DBF", true},
        {"InUse.dbf", false},     {"inuse.MDX", false},        {"INUSE.dbt", false}, {"qmkglobal.ini", false},
        {"Users.dbf.bak", false}, {"Backup.zip", false},       {"qmk.upd", false},   {"dbf", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(BackupArchive::isBackedUp(QString::fromLatin1(c.name)), c.backedUp) << c.name;
}

TEST_F(BackupFolder, SettingsOfTheLocation)
{
    const QString data = qmk::appState().DataFolder;
    EXPECT_EQ(BackupArchive::backupLocation(), data);
    EXPECT_EQ(BackupArchive::restoreBrowseFolder(), data + "Backup");
    const struct
    {
        const char *stored;
        const char *shown;
    } cases[] = {{"/media/usb", "/media/usb/"}, {"/media/usb/", "/media/usb/"}, {"", ""}};
    for (const auto &c : cases) {
        BackupArchive::setLastBackupLocation(QString::fromLatin1(c.stored));
        EXPECT_EQ(BackupArchive::backupLocation(), QString::fromLatin1(c.shown));
        EXPECT_EQ(BackupArchive::restoreBrowseFolder(), QString::fromLatin1(c.stored));
    }
}

class BackupRoundTrip : public BackupFolder, public ::testing::WithParamInterface<const char *>
{ };

// A backup brought back over a damaged data folder gives every table back byte for byte.
TEST_P(BackupRoundTrip, RestoreGivesTheFolderBack)
{
    const QString password = QString::fromLatin1(GetParam());
    const QString zip = away.file(BackupArchive::defaultFileName(QDate(2026, 12, 14)));
    const auto selection = BackupArchive::selectFiles(data.path());
    ASSERT_TRUE(selection.inUse.isEmpty());
    for (const char *expected : {"AccountGroups.dbf", "users.dbf", "EXTRA.DBF"})
        EXPECT_TRUE(selection.files.contains(QString::fromLatin1(expected))) << expected;
    for (const QString &name : selection.files)
        EXPECT_TRUE(BackupArchive::isBackedUp(name)) << name.toStdString();
    EXPECT_TRUE(QFileInfo::exists(data.file("InUse.dbf")));

    const auto before = archivetest::folderState(data.path());
    const BackupArchive::Result made = BackupArchive::makeBackup(data.path(), zip, password, {});
    ASSERT_EQ(made.outcome, BackupArchive::Outcome::Complete) << made.message.toStdString();
    QStringList expected = selection.files;
    expected.sort();
    EXPECT_EQ(entryNames(zip, password), expected);

    // The folder is damaged: one table overwritten, one lost.
    putFile(data.file("users.dbf"), "garbage");
    ASSERT_TRUE(QFile::remove(data.file("Menu.dbf")));

    const BackupRestore::Result back = BackupRestore::restore(zip, password, data.path(), {});
    ASSERT_EQ(back.outcome, BackupRestore::Outcome::Restored) << back.message.toStdString();
    EXPECT_EQ(archivetest::folderState(data.path()), before);
    dbf::Table users;
    users.open(data.file("users.dbf"));
    EXPECT_GT(users.recordCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(WithAndWithoutPassword, BackupRoundTrip, ::testing::Values("", "office 7"));

// A group made after the backup is not in the restored group list: its tables are set aside in
// a folder of their own (never deleted) and the restore says where, so that the group tree, the
// group list and the tables agree again. A group the restored list names keeps its tables.
TEST_F(BackupFolder, ARestoreSetsAsideTheTablesOfGroupsItsListDoesNotName)
{
    const QString zip = away.file("b.zip");
    ASSERT_EQ(BackupArchive::makeBackup(data.path(), zip, QString(), {}).outcome,
              BackupArchive::Outcome::Complete);
    ASSERT_FALSE(qmk::GroupFiles::CreateGroupFiles("Neurology").isEmpty());
    {
        dbf::Table groups;
        groups.open(data.file("AccountGroups.dbf"));
        groups.append();
        groups.setText("ACTGRPNAME", "Neurology");
        groups.post();
    }
    const QStringList neurology = QDir(data.path()).entryList({"Neurology_*"}, QDir::Files);
    ASSERT_GE(neurology.size(), 7); // four tables, with their memo and index files

    const BackupRestore::Result r = BackupRestore::restore(zip, QString(), data.path(), {});
    ASSERT_EQ(r.outcome, BackupRestore::Outcome::Restored) << r.message.toStdString();
    EXPECT_EQ(r.setAsideGroups, QStringList{"Neurology"});
    EXPECT_TRUE(QDir(data.path()).entryList({"Neurology_*"}, QDir::Files).isEmpty());
    ASSERT_FALSE(r.setAsideFolder.isEmpty());
    EXPECT_EQ(QDir(r.setAsideFolder).entryList(QDir::Files), neurology);
    EXPECT_TRUE(r.notice.contains("Neurology") && r.notice.contains(r.setAsideFolder)) << r.notice.toStdString();
    EXPECT_TRUE(QFileInfo::exists(data.file("Working_Accounts.dbf")));
    EXPECT_TRUE(QFileInfo::exists(data.file("Resolved_Accounts.dbf")));

    // Restored again, there is nothing to set aside.
    const BackupRestore::Result again = BackupRestore::restore(zip, QString(), data.path(), {});
    EXPECT_TRUE(again.setAsideGroups.isEmpty());
    EXPECT_TRUE(again.notice.isEmpty());
}

TEST_F(BackupFolder, RestoreIntoAnotherFolderTypedWithoutSeparator)
{
    const QString zip = away.file("b.zip");
    ASSERT_EQ(BackupArchive::makeBackup(data.path(), zip, QString(), {}).outcome,
              BackupArchive::Outcome::Complete);
    const QString target = away.path() + "restored"; // no trailing separator, not there yet
    const BackupRestore::Result r = BackupRestore::restore(zip, QString(), target, {});
    ASSERT_EQ(r.outcome, BackupRestore::Outcome::Restored) << r.message.toStdString();
    EXPECT_EQ(fileBytes(target + "/users.dbf"), fileBytes(data.file("users.dbf")));
    EXPECT_FALSE(QFileInfo::exists(target + "/InUse.dbf"));
}

// A table someone has open may change while it is read: it stays out, and the backup says so.
TEST_F(BackupFolder, ATableOpenElsewhereIsLeftOut)
{
    dbf::Table carriers;
    carriers.open(data.file("Carriers.dbf"));
    const QString zip = away.file("b.zip");
    const BackupArchive::Result r = BackupArchive::makeBackup(data.path(), zip, QString(), {});
    EXPECT_EQ(r.outcome, BackupArchive::Outcome::Incomplete);
    EXPECT_TRUE(r.skipped.contains("Carriers.dbf"));
    EXPECT_TRUE(r.skipped.contains("Carriers.mdx"));
    const QStringList names = entryNames(zip);
    EXPECT_FALSE(names.contains("Carriers.dbf"));
    EXPECT_FALSE(names.contains("Carriers.mdx"));
    EXPECT_TRUE(names.contains("users.dbf"));
}

TEST_F(BackupFolder, ABackupThatCannotBeWrittenSaysWhy)
{
    const BackupArchive::Result r =
        BackupArchive::makeBackup(data.path(), away.file("missing/b.zip"), QString(), {});
    EXPECT_EQ(r.outcome, BackupArchive::Outcome::Failed);
    EXPECT_TRUE(r.message.contains("does not exist")) << r.message.toStdString();
}

// Archives from outside that would write beyond the folder, that are damaged, or that need another
// password: the data folder stays exactly as it was, and the message says why.
TEST_F(BackupFolder, RestoreRefusesWhatItCannotTrust)
{
    using archivetest::RawEntry;
    const QByteArray text = archivetest::noise(20000, 3);
    const struct
    {
        const char *label;
        QList<RawEntry> entries;
        const char *archivePassword;
        const char *givenPassword;
        bool damage;
        const char *reason;
    } cases[] = {
        {"absolute path", {{"Users.dbf", "x"}, {"/tmp/qmk-restore-evil.dbf", "x"}}, "", "", false, "outside"},
        {"parent step", {{"Users.dbf", "x"}, {"../evil.dbf", "x"}}, "", "", false, "outside"},
        {"link", {{"Users.dbf", "/etc/passwd", true}}, "", "", false, "link"},
        {"damaged", {{"Users.dbf", "x"}, {"Menu.dbf", text}}, "", "", true, "damaged"},
        {"wrong password", {{"Users.dbf", "x"}}, "secret", "guess", false, "password"},
        {"no password", {{"Users.dbf", "x"}}, "secret", "", false, "password"},
    };
    const auto before = archivetest::folderState(data.path());
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QString zip = away.file("hostile.zip");
        archivetest::makeZip(zip, c.entries, QString::fromLatin1(c.archivePassword));
        if (c.damage) {
            QByteArray bytes = fileBytes(zip);
            bytes[bytes.indexOf("Menu.dbf") + 8 + 100] ^= 0x5a;
            putFile(zip, bytes);
        }
        const BackupRestore::Result r =
            BackupRestore::restore(zip, QString::fromLatin1(c.givenPassword), data.path(), {});
        EXPECT_EQ(r.outcome, BackupRestore::Outcome::Failed);
        EXPECT_TRUE(r.message.startsWith("The backup was not restored.")) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QString::fromLatin1(c.reason), Qt::CaseInsensitive))
            << r.message.toStdString();
        EXPECT_EQ(archivetest::folderState(data.path()), before);
    }
    EXPECT_FALSE(QFileInfo::exists("/tmp/qmk-restore-evil.dbf"));
    EXPECT_FALSE(QFileInfo::exists(away.file("evil.dbf")));
}

// A backup whose tables were packed by 7-Zip with AES (no checksums, only authentication codes),
// with one byte changed in the encrypted rows of a table: the table still reads as a sound table
// with other contents, so only its authentication code tells. The restore refuses it and the data
// folder stays as it was.
TEST_F(BackupFolder, ARestoreRefusesASevenZipTableChangedByOneByte)
{
    const QByteArray table = fileBytes(data.file("DenialTypes.dbf"));
    ASSERT_GT(table.size(), 600);
    const QString zip = away.file("7zip.zip");
    archivetest::makeSevenZipAes(zip, "DenialTypes.dbf", table, "Office pass 9", false);
    archivetest::flipEncryptedByte(zip, table.size() - 40); // inside the last row
    const auto before = archivetest::folderState(data.path());
    const BackupRestore::Result r = BackupRestore::restore(zip, "Office pass 9", data.path(), {});
    EXPECT_EQ(r.outcome, BackupRestore::Outcome::Failed);
    EXPECT_TRUE(r.message.startsWith("The backup was not restored.")) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains("DenialTypes.dbf in ")) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains("authentication code does not match its contents")) << r.message.toStdString();
    EXPECT_EQ(archivetest::folderState(data.path()), before);
}

TEST_F(BackupFolder, RestoreWaitsForTablesOpenElsewhere)
{
    const QString zip = away.file("b.zip");
    ASSERT_EQ(BackupArchive::makeBackup(data.path(), zip, QString(), {}).outcome,
              BackupArchive::Outcome::Complete);
    putFile(data.file("Menu.dbt"), "changed since");
    const auto before = archivetest::folderState(data.path());
    {
        dbf::Table users;
        users.open(data.file("users.dbf"));
        const BackupRestore::Result r = BackupRestore::restore(zip, QString(), data.path(), {});
        EXPECT_EQ(r.outcome, BackupRestore::Outcome::Failed);
        EXPECT_TRUE(r.message.contains("users.dbf")) << r.message.toStdString();
        EXPECT_EQ(archivetest::folderState(data.path()), before);
    }
    EXPECT_EQ(BackupRestore::restore(zip, QString(), data.path(), {}).outcome, BackupRestore::Outcome::Restored);
}

TEST_F(BackupFolder, AnAbortedRestoreChangesNothing)
{
    const QString zip = away.file("b.zip");
    ASSERT_EQ(BackupArchive::makeBackup(data.path(), zip, QString(), {}).outcome,
              BackupArchive::Outcome::Complete);
    putFile(data.file("users.dbf"), "newer than the backup");
    const auto before = archivetest::folderState(data.path());
    int calls = 0;
    const BackupRestore::Result r = BackupRestore::restore(
        zip, QString(), data.path(), [&](const archive::ZipProgress &) { return ++calls < 5; });
    EXPECT_EQ(r.outcome, BackupRestore::Outcome::Aborted);
    EXPECT_EQ(archivetest::folderState(data.path()), before);
}

// Runs work in a child process that dies on the spot, as in a power cut, the n-th time the engine
// reaches the named step. True when it died there.
QByteArray gDieAt;
int gDieCount = 0;

bool diesAt(const char *step, int n, const std::function<void()> &work)
{
    gDieAt = step;
    gDieCount = n;
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        dbf::setStepHook([](const char *reached) {
            if (gDieAt == reached && --gDieCount == 0)
                ::_exit(77);
        });
        try {
            work();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 77;
}

void copyFolderFiles(const QString &from, const QString &to)
{
    for (const QString &name : QDir(from).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(from + name, to + name)) << name.toStdString();
}

// Changes made after the backup: a new carrier, and a letter whose memo grew.
void changeTables(const QString &folder)
{
    dbf::Table carriers;
    carriers.open(folder + "Carriers.dbf");
    carriers.append();
    carriers.setText("CARRIER", "Added after the backup");
    carriers.setText("NAME", "Added after the backup");
    carriers.post();
    dbf::Table letters;
    letters.open(folder + "MasterLetters.dbf");
    letters.first();
    letters.edit();
    letters.setMemo("LETTER", QString("{\\rtf1 changed after the backup}").repeated(200));
    letters.post();
}

// A restore or an update killed at any step of putting the tables in: the next start finds the
// folder as the backup had it (or, killed before anything moved, as it was), every table whole,
// and no work folder left.
TEST_F(BackupFolder, ARestoreOrUpdateKilledAtAnyStepIsFinishedAtTheNextStart)
{
    const struct
    {
        const char *step;
        int n;
        bool backupState;
    } steps[] = {
        {"commit-staged", 1, false},    {"commit-journal", 1, true},   {"commit-old-moved", 1, true},
        {"commit-new-moved", 1, true},  {"commit-old-moved", 9, true}, {"commit-new-moved", 17, true},
        {"commit-new-moved", 40, true}, {"commit-done", 1, true},
    };
    for (const bool update : {false, true}) {
        for (const auto &c : steps) {
            SCOPED_TRACE(std::string(update ? "update " : "restore ") + c.step + " #" + std::to_string(c.n));
            qmktest::TempFolder folder, outside;
            copyFolderFiles(data.path(), folder.path());
            const QString zip = outside.file("b.zip");
            ASSERT_EQ(BackupArchive::makeBackup(folder.path(), zip, update ? "UPD" : "", {}).outcome,
                      BackupArchive::Outcome::Complete);
            if (update) {
                ini::IniFile(folder.file("qmkglobal.ini")).writeString("Update", "ArchivePassword", "UPD");
                ASSERT_TRUE(QFile::rename(zip, folder.file("qmk.upd")));
            }
            auto backed = archivetest::folderState(folder.path());
            changeTables(folder.path());
            auto changed = archivetest::folderState(folder.path());
            ASSERT_NE(backed, changed);

            // The workstation's own temporary folder, where the archive is staged.
            qmktest::TempFolder temp;
            const bool hadTemp = qEnvironmentVariableIsSet("TMPDIR");
            const QByteArray oldTemp = qgetenv("TMPDIR");
            qputenv("TMPDIR", QFile::encodeName(QDir::cleanPath(temp.path())));
            EXPECT_TRUE(diesAt(c.step, c.n, [&] {
                if (update)
                    qmk::UpdateArchive::apply(folder.path(), "UPD", {});
                else
                    BackupRestore::restore(zip, QString(), folder.path(), {});
            }));
            BackupRestore::RecoverInterruptedCommits(folder.path());
            const QStringList leftInTemp =
                QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            if (hadTemp)
                qputenv("TMPDIR", oldTemp);
            else
                qunsetenv("TMPDIR");
            EXPECT_TRUE(leftInTemp.isEmpty()) << leftInTemp.join(' ').toStdString();

            auto now = archivetest::folderState(folder.path());
            // Killed before the moves, the update is tried again at the next start; after, it is
            // applied and gone.
            EXPECT_TRUE(now.contains("qmk.upd") == (update && !c.backupState));
            now.remove("qmk.upd");
            backed.remove("qmk.upd");
            changed.remove("qmk.upd");
            EXPECT_TRUE(now == (c.backupState ? backed : changed))
                << QStringList(now.keys()).join(' ').toStdString();
            EXPECT_NO_THROW({
                dbf::Table letters;
                letters.open(folder.file("MasterLetters.dbf"));
                for (letters.first(); !letters.eof(); letters.next())
                    letters.memo("LETTER");
            });
        }
    }
}

// The names of the files two folder states hold differently.
std::string differing(const QMap<QString, QByteArray> &a, const QMap<QString, QByteArray> &b)
{
    QStringList names;
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        if (!b.contains(it.key()) || b.value(it.key()) != it.value())
            names << it.key();
    for (auto it = b.cbegin(); it != b.cend(); ++it)
        if (!a.contains(it.key()))
            names << it.key();
    return names.join(' ').toStdString();
}

// Runs work in a child process and kills it from outside after `after` ms (when it is still
// running then). Returns how long the child ran, and whether it ended by itself, well.
struct ChildEnd
{
    qint64 ms = 0;
    bool finishedWell = false;
    bool killed = false;
};

ChildEnd runKilledAfter(qint64 after, const std::function<void()> &work)
{
    std::fflush(nullptr);
    QElapsedTimer clock;
    clock.start();
    const pid_t pid = ::fork();
    if (pid == 0) {
        try {
            work();
        } catch (...) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    ChildEnd end;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (after >= 0 && clock.elapsed() >= after) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            end.killed = true;
            break;
        }
        ::usleep(200);
    }
    end.ms = clock.elapsed();
    end.finishedWell = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return end;
}

// A restore or an update killed from outside at moments spread over the whole of it, as a power
// cut would: after the next start the folder is wholly as the backup had it or wholly as it was,
// every table reads (also to another program's reader), and no work file is left here or in the
// temporary folder.
TEST_F(BackupFolder, ARestoreOrUpdateKilledAtAnyMomentLeavesTheFolderWholeOldOrNew)
{
    qmktest::TempFolder outside, temp, source;
    copyFolderFiles(data.path(), source.path());
    const QString zip = outside.file("b.zip");
    ini::IniFile(source.file("qmkglobal.ini")).writeString("Update", "ArchivePassword", "UPD");
    ASSERT_EQ(BackupArchive::makeBackup(source.path(), zip, "UPD", {}).outcome, BackupArchive::Outcome::Complete);
    const auto backed = archivetest::folderState(source.path());
    changeTables(source.path());
    const auto changed = archivetest::folderState(source.path());
    ASSERT_NE(backed, changed);

    // The workstation's own temporary folder, where archives are staged: the killed process and
    // the next start use this one.
    const auto withOwnTemp = [&](const std::function<void()> &fn) {
        const bool had = qEnvironmentVariableIsSet("TMPDIR");
        const QByteArray before = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(QDir::cleanPath(temp.path())));
        fn();
        if (had)
            qputenv("TMPDIR", before);
        else
            qunsetenv("TMPDIR");
    };

    std::unique_ptr<qmktest::TempFolder> folder;
    const auto prepare = [&](bool update) {
        folder = std::make_unique<qmktest::TempFolder>();
        copyFolderFiles(source.path(), folder->path());
        if (update) {
            ASSERT_TRUE(QFile::copy(zip, folder->file("qmk.upd")));
        }
    };
    const auto work = [&](bool update) {
        return [&, update] {
            qputenv("TMPDIR", QFile::encodeName(QDir::cleanPath(temp.path())));
            if (update) {
                if (!qmk::UpdateArchive::apply(folder->path(), "UPD", {}).applied)
                    ::_exit(4);
            } else if (BackupRestore::restore(zip, "UPD", folder->path(), {}).outcome
                       != BackupRestore::Outcome::Restored) {
                ::_exit(4);
            }
        };
    };
    // How long each takes here, so that the kills fall over all of it.
    qint64 whole[2] = {0, 0};
    for (const bool update : {false, true}) {
        prepare(update);
        const ChildEnd end = runKilledAfter(-1, work(update));
        ASSERT_TRUE(end.finishedWell);
        whole[update] = end.ms;
        const auto now = archivetest::folderState(folder->path());
        ASSERT_TRUE(now == backed) << "update " << update << ": " << differing(now, backed);
    }

    const int kills = qmktest::tortureKills(2 * 5);
    QRandomGenerator random(qmktest::tortureSeed());
    int killed = 0; // runs that were over before their moment came are not counted
    const qmktest::RecordOnExit recordKills("kills", killed);
    for (int i = 0; i < kills; ++i) {
        const bool update = i % 2 == 1;
        const int slot = i / 2, slotCount = (kills + 1) / 2;
        const qint64 at = qint64(double(whole[update]) * (slot + random.generateDouble()) / slotCount);
        SCOPED_TRACE(std::string(update ? "update" : "restore") + " killed after " + std::to_string(at) + " ms of "
                     + std::to_string(whole[update]) + ", seed " + std::to_string(qmktest::tortureSeed()));
        prepare(update);
        killed += runKilledAfter(at, work(update)).killed;

        // The next start.
        withOwnTemp([&] { BackupRestore::RecoverInterruptedCommits(folder->path()); });
        // A work folder the killed process had only just made, before its owner file took its
        // name, cannot be told from one being made at this moment: a later start removes it.
        for (const QString &left :
             QDir(folder->path()).entryList({".qmk-*"}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QStringList held =
                QDir(folder->file(left)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            EXPECT_TRUE(held.isEmpty() || held == QStringList{"owner-new"})
                << "left behind: " << left.toStdString() << " holding " << held.join(' ').toStdString();
            const struct timeval aWhileAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimes(QFile::encodeName(folder->file(left)).constData(), aWhileAgo), 0);
        }
        for (const QString &left :
             QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            const QStringList held =
                QDir(temp.file(left)).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            EXPECT_TRUE(held.isEmpty() || held == QStringList{".owner-new"})
                << "left in the temporary folder: " << left.toStdString() << " holding "
                << held.join(' ').toStdString();
            const struct timeval aWhileAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimes(QFile::encodeName(temp.file(left)).constData(), aWhileAgo), 0);
        }
        withOwnTemp([&] { BackupRestore::RecoverInterruptedCommits(folder->path()); });
        const QStringList leftInTemp =
            QDir(temp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_TRUE(leftInTemp.isEmpty()) << leftInTemp.join(' ').toStdString();

        auto now = archivetest::folderState(folder->path());
        // An update not applied is still there, to be applied at the next start; one applied is gone.
        const bool pendingUpdate = now.remove("qmk.upd") > 0;
        EXPECT_TRUE(update || !pendingUpdate);
        const bool isOld = now == changed, isNew = now == backed;
        EXPECT_TRUE(pendingUpdate ? isOld : (isNew || (isOld && !update)))
            << (pendingUpdate ? "pending update, " : "") << "not as before: " << differing(now, changed)
            << "; not as backed up: " << differing(now, backed);
        if (pendingUpdate) {
            // The next start applies it then, and says so truly.
            qmk::UpdateArchive::Result applied;
            withOwnTemp([&] { applied = qmk::UpdateArchive::apply(folder->path(), "UPD", {}); });
            EXPECT_TRUE(applied.applied) << applied.message.toStdString();
            const auto after = archivetest::folderState(folder->path());
            EXPECT_TRUE(after == backed) << "not as backed up: " << differing(after, backed);
        }

        int code = 0;
        QByteArray err;
        const QByteArray out =
            qmktest::runPython(R"PY(
import sys
from dbfread import DBF
for path in sys.argv[1:]:
    for r in DBF(path, char_decode_errors='replace'):
        pass
print('read')
)PY",
                               {folder->file("Carriers.dbf"), folder->file("MasterLetters.dbf")}, &code, &err);
        EXPECT_EQ(code, 0) << err.constData();
        EXPECT_NO_THROW({
            dbf::Table letters;
            letters.open(folder->file("MasterLetters.dbf"));
            for (letters.first(); !letters.eof(); letters.next())
                letters.memo("LETTER");
        });
        if (HasFailure())
            return;
    }
}

// The work folders a restore or update makes (in the data folder and in the temporary folder) lose
// their owner file first when they are removed, as often as not: one killed then holds files but
// no owner. The next start removes it; one only just made (nothing in it but the owner file it is
// being given) is left to its maker.
TEST_F(BackupFolder, WorkFoldersOfAProcessKilledWhileRemovingThemGoAtTheNextStart)
{
    const struct
    {
        const char *name;
        QStringList held;
        bool removed;
    } cases[] = {
        {"files without an owner", {"old-0", "old-24", "new-3"}, true},
        {"only the owner being given", {"OWNER-new"}, false},
        {"nothing yet", {}, false},
    };
    qmktest::TempFolder temp;
    const bool had = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray before = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(QDir::cleanPath(temp.path())));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString inData = data.file(dbf::FileSetCommit::workPrefix() + "killed");
        const QString inTemp = temp.file("qmk-staging-killed");
        for (const auto &[folder, owner] :
             {std::pair{inData, QString("owner")}, std::pair{inTemp, QString(".owner")}}) {
            ASSERT_TRUE(QDir().mkpath(folder));
            for (QString name : c.held)
                putFile(folder + "/" + name.replace("OWNER", owner), "x");
        }
        BackupRestore::RecoverInterruptedCommits(data.path());
        EXPECT_EQ(QFileInfo::exists(inData), !c.removed);
        EXPECT_EQ(QFileInfo::exists(inTemp), !c.removed);
        QDir(inData).removeRecursively();
        QDir(inTemp).removeRecursively();
    }
    if (had)
        qputenv("TMPDIR", before);
    else
        qunsetenv("TMPDIR");
}

// A backup killed while it writes its archive into the data folder (here at about half of the
// bytes) leaves its work folder there, with libzip's temporary file in it; the next start removes
// it, and a later backup into the same folder works.
TEST_F(BackupFolder, ABackupKilledWhileWritingLeavesNoTemporaryAfterTheNextStart)
{
    QByteArray big(3 << 20, '\0');
    for (char &c : big)
        c = char(QRandomGenerator::global()->generate()); // does not compress: the write takes a while
    putFile(data.file("Big_Notes.dbt"), big);
    const QString zip = data.file("Quillmark Backup - killed.zip");
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        BackupArchive::makeBackup(data.path(), zip, QString(), [](const archive::ZipProgress &p) {
            if (p.bytesDone * 2 > p.bytesTotal)
                ::_exit(77);
            return true;
        });
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 77);
    const auto leftOver = [&] {
        return QDir(data.path()).entryList({"*.zip*", ".qmk-zip-*"}, QDir::AllEntries | QDir::Hidden);
    };
    EXPECT_FALSE(leftOver().isEmpty()); // what the killed backup was writing

    BackupRestore::RecoverInterruptedCommits(data.path());
    EXPECT_EQ(leftOver(), QStringList());
    EXPECT_EQ(BackupArchive::makeBackup(data.path(), zip, QString(), {}).outcome,
              BackupArchive::Outcome::Complete);
    EXPECT_EQ(leftOver(), QStringList{"Quillmark Backup - killed.zip"});
}

// An update killed at any step: its files, its settings merged into qmkglobal.ini and the removal
// of the archive happen together or not at all, so no later start warns about an update that was
// in fact applied.
TEST_F(BackupFolder, AnUpdateKilledAtAnyStepIsAppliedWholeOrNotAtAll)
{
    const struct
    {
        const char *step;
        int n;
        bool applied;
    } steps[] = {
        {"commit-staged", 1, false},   {"commit-journal", 1, true},   {"commit-old-moved", 1, true},
        {"commit-old-moved", 2, true}, {"commit-new-moved", 1, true}, {"commit-done", 1, true},
    };
    for (const auto &c : steps) {
        SCOPED_TRACE(std::string(c.step) + " #" + std::to_string(c.n));
        qmktest::TempFolder folder;
        copyFolderFiles(data.path(), folder.path());
        ini::IniFile(folder.file("qmkglobal.ini")).writeString("Update", "ArchivePassword", "UPD");
        ini::IniFile(folder.file("qmkglobal.ini")).writeString("Settings", "Vendor", "old");
        archivetest::makeZip(folder.file("qmk.upd"),
                             {{"QMKGLOBAL.INI", "[Settings]\r\nVendor=new\r\n"}, {"help/qmk.hlp", "new help"}},
                             "UPD");
        EXPECT_TRUE(diesAt(c.step, c.n, [&] { qmk::UpdateArchive::apply(folder.path(), "UPD", {}); }));
        BackupRestore::RecoverInterruptedCommits(folder.path());

        const ini::IniFile settings(folder.file("qmkglobal.ini"));
        EXPECT_EQ(settings.readString("Settings", "Vendor"), c.applied ? "new" : "old");
        EXPECT_EQ(settings.readString("Update", "ArchivePassword"), "UPD");
        EXPECT_EQ(QFileInfo::exists(folder.file("qmk.hlp")), c.applied);
        EXPECT_EQ(QFileInfo::exists(folder.file("qmk.upd")), !c.applied);
        if (!c.applied) {
            const auto r = qmk::UpdateArchive::apply(folder.path(), "UPD", {});
            EXPECT_TRUE(r.applied) << r.message.toStdString();
            EXPECT_EQ(ini::IniFile(folder.file("qmkglobal.ini")).readString("Settings", "Vendor"), "new");
            EXPECT_FALSE(QFileInfo::exists(folder.file("qmk.upd")));
        }
        EXPECT_TRUE(
            QDir(folder.path()).entryList({"*.new-*", ".qmk-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    }
}

// A pack mark left by a pack killed before a restore belongs to the files the restore replaced:
// it goes with them, and the restored table is what the next open reads.
TEST_F(BackupFolder, ARestoreClearsThePackMarksOfTheTablesItReplaces)
{
    const QString zip = away.file("b.zip");
    ASSERT_EQ(BackupArchive::makeBackup(data.path(), zip, QString(), {}).outcome,
              BackupArchive::Outcome::Complete);
    const QByteArray users = fileBytes(data.file("users.dbf"));
    putFile(data.file("users.dbf.packing"), fileBytes(data.file("Carriers.dbf")));
    putFile(data.file("users.dbf.packed"), "packed\n");
    const BackupRestore::Result r = BackupRestore::restore(zip, QString(), data.path(), {});
    ASSERT_EQ(r.outcome, BackupRestore::Outcome::Restored) << r.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data.file("users.dbf.packed")));
    EXPECT_FALSE(QFileInfo::exists(data.file("users.dbf.packing")));
    dbf::Table t;
    t.open(data.file("users.dbf"));
    EXPECT_TRUE(t.hasField("EMPMSNUM"));
    t.close();
    EXPECT_EQ(fileBytes(data.file("users.dbf")), users);
}

// A file in the archive that is no table never replaces a sound table; a restore that would not
// fit in the free space says so and changes nothing.
TEST_F(BackupFolder, ARestoreChecksTablesBeforeTheyReplaceAnything)
{
    const auto before = archivetest::folderState(data.path());
    archivetest::makeZip(away.file("junk.zip"), {{"Menu.dbt", "memo"}, {"users.dbf", archivetest::noise(40, 4)}});
    const BackupRestore::Result r = BackupRestore::restore(away.file("junk.zip"), QString(), data.path(), {});
    EXPECT_EQ(r.outcome, BackupRestore::Outcome::Failed);
    EXPECT_TRUE(r.message.contains("users.dbf")) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains("not sound tables")) << r.message.toStdString();
    EXPECT_EQ(archivetest::folderState(data.path()), before);
}

// A pack killed while it copies its packed files over a table leaves the new memo file beside the
// old table until the table is opened again. A backup taken then finishes the pack first: the
// archive never holds one table's rows with another's memos.
TEST_F(BackupFolder, ABackupFinishesAPackThatWasStoppedHalfWay)
{
    for (const char *step : {"pack-marked", "pack-memo-copied"}) {
        SCOPED_TRACE(step);
        const QString table = data.file("Halfpacked.dbf");
        dbf::Table::create(table,
                           {{"NAME", dbf::FieldType::Character, 20, 0}, {"NOTE", dbf::FieldType::Memo, 10, 0}});
        {
            dbf::Table t;
            t.open(table);
            for (int i = 0; i < 40; ++i) {
                t.append();
                t.setText("NAME", QString("row%1").arg(i));
                t.setMemo("NOTE", QString("memo of row%1 ").arg(i).repeated(5 + i * 3));
                t.post();
            }
            for (t.first(); !t.eof();) {
                if (t.text("NAME").mid(3).toInt() % 2)
                    t.deleteRecord();
                else
                    t.next();
            }
        }
        ASSERT_TRUE(diesAt(step, 1, [&] {
            dbf::Table t;
            t.open(table, true);
            t.pack();
        }));
        ASSERT_TRUE(QFileInfo::exists(table + ".packed"));

        const QString zip = away.file("b.zip");
        QFile::remove(zip);
        const BackupArchive::Result made = BackupArchive::makeBackup(data.path(), zip, QString(), {});
        EXPECT_EQ(made.outcome, BackupArchive::Outcome::Complete) << made.message.toStdString();
        qmktest::TempFolder restored;
        ASSERT_EQ(BackupRestore::restore(zip, QString(), restored.path(), {}).outcome,
                  BackupRestore::Outcome::Restored);
        dbf::Table t;
        t.open(restored.file("Halfpacked.dbf"));
        int rows = 0;
        for (t.first(); !t.eof(); t.next(), ++rows) {
            const QString name = t.text("NAME");
            EXPECT_EQ(t.memo("NOTE"), QString("memo of %1 ").arg(name).repeated(5 + name.mid(3).toInt() * 3))
                << name.toStdString();
        }
        EXPECT_EQ(rows, 20);
    }
}

// An archive holding a table without the rest of its set: a memo table without its memo file is
// refused, naming it, and nothing changes; a table without its index comes in, and the old index
// goes rather than stand beside the new rows.
TEST_F(BackupFolder, ARestoreReplacesATablesFilesAsASet)
{
    ASSERT_TRUE(QFileInfo::exists(data.file("MasterLetters.dbt")));
    const auto before = archivetest::folderState(data.path());
    archivetest::makeZip(away.file("nomemo.zip"),
                         {{"MasterLetters.dbf", fileBytes(data.file("MasterLetters.dbf"))}});
    const BackupRestore::Result refused =
        BackupRestore::restore(away.file("nomemo.zip"), QString(), data.path(), {});
    EXPECT_EQ(refused.outcome, BackupRestore::Outcome::Failed);
    EXPECT_TRUE(refused.message.contains("MasterLetters.dbt")) << refused.message.toStdString();
    EXPECT_EQ(archivetest::folderState(data.path()), before);

    // A table with an index and no memo fields.
    QString table;
    for (const QString &mdx : QDir(data.path()).entryList({"*.mdx"}, QDir::Files, QDir::Name)) {
        const QString stem = mdx.chopped(4);
        if (!QFileInfo::exists(data.file(stem + ".dbt")) && QFileInfo::exists(data.file(stem + ".dbf"))) {
            table = stem;
            break;
        }
    }
    ASSERT_FALSE(table.isEmpty());
    archivetest::makeZip(away.file("noindex.zip"), {{table + ".dbf", fileBytes(data.file(table + ".dbf"))}});
    const BackupRestore::Result r = BackupRestore::restore(away.file("noindex.zip"), QString(), data.path(), {});
    ASSERT_EQ(r.outcome, BackupRestore::Outcome::Restored) << r.message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data.file(table + ".mdx")));
    dbf::Table restored;
    EXPECT_NO_THROW(restored.open(data.file(table + ".dbf")));
}

} // namespace
