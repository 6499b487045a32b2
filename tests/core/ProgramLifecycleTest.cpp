/*
 * Starts the program against a fresh copy of an installation's data folder, damages that folder in
 * chosen ways, and checks what the user is told, whether start goes on, and what the orderly end
 * writes to QMK.INI. Messages are read from the scripted dialogs, which also supply answers to
 * questions. SharedTables is a single instance, so a test that starts twice closes every table in
 * between.
 */
#include "core/AppState.h"
#include "core/ProgramLifecycle.h"
#include "core/SharedTables.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/CaseName.h"
#include "support/InstalledWorkstation.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

namespace {

// A workstation whose QMK.INI points at a fresh copy of an installation's data folder.
class ProgramLifecycleTest : public qmktest::InstalledWorkstation<>
{
protected:
    // The hook copies whatever names loadGroupTree receives when a list is passed. The result must
    // equal the negation of TableOpenFailed, so a start that reports success never leaves that
    // flag set.
    bool start(QStringList *tree = nullptr)
    {
        qmk::ProgramLifecycle::Hooks hooks;
        hooks.loadGroupTree = [tree](const QStringList &names) {
            if (tree)
                *tree = names;
        };
        qmk::ProgramLifecycle lifecycle(hooks);
        const bool started = lifecycle.start();
        EXPECT_EQ(started, !qmk::appState().TableOpenFailed);
        return started;
    }

    // resize keeps the first size bytes. An ASSERT inside a helper returns only from the helper,
    // not from the test.
    void cut(const QString &name, qint64 size)
    {
        QFile f(folder + name);
        ASSERT_TRUE(f.resize(size)) << qPrintable(name);
    }
    // Opening WriteOnly empties the file, so its content becomes exactly size bytes of 'j'.
    void junk(const QString &name, int size)
    {
        QFile f(folder + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'j'));
    }
    // These fixture helpers take the name in its exact case, unlike the free functions below.
    void remove(const QString &name) { ASSERT_TRUE(QFile::remove(folder + name)) << qPrintable(name); }
};

TEST_F(ProgramLifecycleTest, GoodFolderStartsQuietlyWithTheSharedTablesOpen)
{
    QStringList tree;
    EXPECT_TRUE(start(&tree));
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << qPrintable(dialogs.messageTexts().join("|"));
    EXPECT_EQ(tree, (QStringList{"Resolved", "Working"}));
    qmk::SharedTables &t = qmk::SharedTables::instance();
    for (dbf::Table *table : {&t.TblAccountGroups, &t.TblCarriers, &t.TblMenu, &t.TblUsers, &t.TblDenialTypes,
                              &t.TblAuditTrail, &t.TblInUse})
        EXPECT_TRUE(table->isOpen());
}

// Damage done to a data folder, as a user or a crash might leave it: to the file of that name
// whatever the case it is stored in.
QString stored(const QString &path)
{
    // The folder is passed with a trailing slash; FileResolver finds the file whatever the case of
    // its name, so the damage reaches the file the program will open.
    const QFileInfo info(path);
    return dbf::FileResolver::resolve(info.path() + QLatin1Char('/'), info.fileName());
}
void cutFile(const QString &path, qint64 size)
{
    // Failures are ignored here, since these run inside a case's lambda, which gets only the
    // folder.
    QFile(stored(path)).resize(size);
}
void junkFile(const QString &path, int size)
{
    QFile f(stored(path));
    if (f.open(QIODevice::WriteOnly))
        f.write(QByteArray(size, 'j'));
}
void removeFile(const QString &path)
{
    QFile::remove(stored(path));
}

// A damaged data folder: each case names the message the user gets and whether the program can go
// on. Nothing may escape as an exception, whatever the damage.
struct DamageCase
{
    const char *what;
    std::function<void(const QString &folder)> damage;
    // What start must return for this damage.
    bool goesOn;
    const char *messageStart; // followed by the data folder and the file's name
    // Appended after the folder to form the path the message must begin with.
    const char *file;
};

class DamagedFolder : public ProgramLifecycleTest, public ::testing::WithParamInterface<DamageCase>
{ };

TEST_P(DamagedFolder, ReportsTheFileAndGoesOnOrStops)
{
    const DamageCase &c = GetParam();
    c.damage(folder);
    bool started = false;
    // The assignment sits inside ASSERT_NO_THROW so started keeps start's result.
    ASSERT_NO_THROW(started = start()) << c.what;
    EXPECT_EQ(started, c.goesOn) << c.what;
    const QStringList texts = dialogs.messageTexts();
    // Each kind of damage must raise exactly one message.
    ASSERT_EQ(texts.size(), 1) << c.what << ": " << qPrintable(texts.join("|"));
    const QString expected = QString::fromLatin1(c.messageStart) + folder + QString::fromLatin1(c.file);
    // Compared without case, so a path spelled in whichever case the file is stored in still
    // matches.
    EXPECT_TRUE(texts[0].startsWith(expected, Qt::CaseInsensitive)) << c.what << ": " << qPrintable(texts[0]);
}

INSTANTIATE_TEST_SUITE_P(
    Startup, DamagedFolder,
    ::testing::Values(DamageCase{"session table missing",
                                 [](const QString &f) {
                                     removeFile(f + "InUse.dbf");
                                     removeFile(f + "InUse.mdx");
                                 },
                                 false, "Unable to open the file: ", "InUse.dbf"},
                      DamageCase{"agency table cut short without its index",
                                 [](const QString &f) {
                                     // With an empty messageStart, the message must begin with the
                                     // folder path itself.
                                     cutFile(f + "Agencies.dbf", 20);
                                     removeFile(f + "Agencies.mdx");
                                 },
                                 true, "", "Agencies.dbf"},
                      DamageCase{"junk letter-library update",
                                 [](const QString &f) { junkFile(f + "MergeCategories.dbf", 40); }, true,
                                 "Unable to open the file: ", "MergeCategories.dbf"},
                      DamageCase{"carrier table missing", [](const QString &f) { removeFile(f + "Carriers.dbf"); },
                                 false, "Unable to open the file: ", "Carriers.dbf"},
                      DamageCase{"users table is junk", [](const QString &f) { junkFile(f + "Users.dbf", 40); },
                                 false, "Unable to open the file: ", "Users.dbf"},
                      DamageCase{"groups table cut short",
                                 [](const QString &f) { cutFile(f + "AccountGroups.dbf", 20); }, false,
                                 "Unable to open the file: ", "AccountGroups.dbf"}),
    qmktest::NamedCases());

// The junk update is renamed with a .damaged suffix and the message names that new path; because
// the original name is gone, the second start finds nothing to report.
TEST_F(ProgramLifecycleTest, DamagedUpdateIsSetAsideAndTheNextStartIsQuiet)
{
    junk("MergeCategories.dbf", 40);
    ASSERT_TRUE(start());
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].contains(folder + "MergeCategories.dbf.damaged"));
    EXPECT_FALSE(QFile::exists(folder + "MergeCategories.dbf"));
    EXPECT_TRUE(QFile::exists(folder + "MergeCategories.dbf.damaged"));

    // Tables from the first start stay open in the shared instance until closed here.
    qmk::SharedTables::instance().closeAll();
    dialogs.clear();
    ASSERT_TRUE(start());
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << qPrintable(dialogs.messageTexts().join("|"));
}

// Missing indexes of Carriers and DenialTypes are written again during start even though Agencies
// is damaged.
TEST_F(ProgramLifecycleTest, DamagedGlobalTableDoesNotKeepTheOthersFromTheirIndexes)
{
    cut("Agencies.dbf", 20);
    remove("Agencies.mdx");
    remove("Carriers.mdx");
    remove("DenialTypes.mdx");
    ASSERT_TRUE(start());
    EXPECT_TRUE(QFile::exists(folder + "Carriers.mdx"));
    EXPECT_TRUE(QFile::exists(folder + "DenialTypes.mdx"));
}

TEST_F(ProgramLifecycleTest, OrderlyEndStoresTheSettingsRemovesTheSessionAndOffersTheBackup)
{
    ASSERT_TRUE(start());
    // LastBackup starts at 5: the call returns 5 and leaves 6 stored.
    ini::IniFile(qmkIni.path()).writeInteger("Settings", "LastBackup", 5);
    EXPECT_EQ(qmk::ProgramLifecycle::saveWorkstationSettings(false, true, {"Working", "A", "B", "C", "D", "E"}),
              5);
    ini::IniFile ini(qmkIni.path());
    // False because false was the first argument; Open1 takes the first name in the list and Open5
    // the fifth, "D".
    EXPECT_FALSE(ini.readBool("Settings", "Toolbar", true));
    EXPECT_EQ(ini.readString("OpenAccounts", "Open1"), QStringLiteral("Working"));
    EXPECT_EQ(ini.readString("OpenAccounts", "Open5"), QStringLiteral("D"));
    EXPECT_EQ(ini.readInteger("Settings", "LastBackup", 0), 6);

    qmk::ProgramLifecycle::closeSharedTables();
    EXPECT_FALSE(qmk::SharedTables::instance().TblInUse.isOpen());
    bool ran = false;
    // Yes answers the backup question; the action's exception text then becomes the second
    // message, and LastBackup is reset to 0.
    dialogs.pushAnswer(ui::Answer::Yes);
    qmk::ProgramLifecycle::offerBackup(5, [&] { throw std::runtime_error("backup folder is read-only"); });
    (void)ran;
    EXPECT_EQ(dialogs.messageTexts(),
              (QStringList{"Would you like to make a backup of your data now?", "backup folder is read-only"}));
    EXPECT_EQ(ini::IniFile(qmkIni.path()).readInteger("Settings", "LastBackup", -1), 0);
    qmk::ProgramLifecycle::closeAuditTrail();
    EXPECT_FALSE(qmk::SharedTables::instance().TblAuditTrail.isOpen());
}

TEST_F(ProgramLifecycleTest, FailedStartSavesNothingAtTheEnd)
{
    remove("Carriers.dbf");
    ASSERT_FALSE(start());
    // After a failed start the call returns 1 and writes no open accounts, and the backup offer
    // that follows shows nothing.
    EXPECT_EQ(qmk::ProgramLifecycle::saveWorkstationSettings(true, true, {"Working"}), 1);
    EXPECT_TRUE(ini::IniFile(qmkIni.path()).readString("OpenAccounts", "Open1").isEmpty());
    dialogs.clear();
    qmk::ProgramLifecycle::offerBackup(9, [] {});
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

} // namespace
