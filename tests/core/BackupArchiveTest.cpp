#include "core/AppState.h"
#include "core/BackupArchive.h"
#include "core/BackupRestore.h"
#include "core/DataFolderMaker.h"
#include "platform/archive/ZipReader.h"
#include "platform/dbf/Table.h"

#include "platform/archive/ZipFixture.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
        qmk::DataFolderMaker(qmktest::sourcePath(QStringLiteral("data"))).makeWithPasswordHash(data.path(), "not-a-real-hash");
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
        {"Users.dbf", true},     {"Working_Notes.DBT", true}, {"Users.Mdx", true},    {"EXTRA.DBF", true},
        {"InUse.dbf", false},    {"inuse.MDX", false},        {"INUSE.dbt", false},   {"qmkglobal.ini", false},
        {"Users.dbf.bak", false}, {"Backup.zip", false},      {"qmk.upd", false},     {"dbf", false},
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
{
};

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

TEST_F(BackupFolder, RestoreIntoAnotherFolderTypedWithoutSeparator)
{
    const QString zip = away.file("b.zip");
    ASSERT_EQ(BackupArchive::makeBackup(data.path(), zip, QString(), {}).outcome, BackupArchive::Outcome::Complete);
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
    const BackupArchive::Result r = BackupArchive::makeBackup(data.path(), away.file("missing/b.zip"), QString(), {});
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
        const BackupRestore::Result r = BackupRestore::restore(zip, QString::fromLatin1(c.givenPassword), data.path(), {});
        EXPECT_EQ(r.outcome, BackupRestore::Outcome::Failed);
        EXPECT_TRUE(r.message.startsWith("The backup was not restored.")) << r.message.toStdString();
        EXPECT_TRUE(r.message.contains(QString::fromLatin1(c.reason), Qt::CaseInsensitive)) << r.message.toStdString();
        EXPECT_EQ(archivetest::folderState(data.path()), before);
    }
    EXPECT_FALSE(QFileInfo::exists("/tmp/qmk-restore-evil.dbf"));
    EXPECT_FALSE(QFileInfo::exists(away.file("evil.dbf")));
}

TEST_F(BackupFolder, RestoreWaitsForTablesOpenElsewhere)
{
    const QString zip = away.file("b.zip");
    ASSERT_EQ(BackupArchive::makeBackup(data.path(), zip, QString(), {}).outcome, BackupArchive::Outcome::Complete);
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
    ASSERT_EQ(BackupArchive::makeBackup(data.path(), zip, QString(), {}).outcome, BackupArchive::Outcome::Complete);
    putFile(data.file("users.dbf"), "newer than the backup");
    const auto before = archivetest::folderState(data.path());
    int calls = 0;
    const BackupRestore::Result r =
        BackupRestore::restore(zip, QString(), data.path(), [&](const archive::ZipProgress &) { return ++calls < 5; });
    EXPECT_EQ(r.outcome, BackupRestore::Outcome::Aborted);
    EXPECT_EQ(archivetest::folderState(data.path()), before);
}

} // namespace
