/*
 * Drives the main window's start-up, sign-in and exit end to end against a fresh data folder for
 * each test. The Workstation fixture resets the program-wide appState and SharedTables singletons,
 * builds the folder with a known password hash and points QMK.INI at it. answerLogin queues
 * scripted answers for the sign-in dialog before start() creates, shows and waits. The tests then
 * read the data tables and INI files to see what start-up and exit left behind. Half-finished work
 * is made in a forked child, and a second workstation runs as a separate helper process.
 */
#include "accounts/AccountOps.h"
#include "app/TFrmWelcome.h"
#include "app/TMainForm.h"
#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "core/ForceClose.h"
#include "core/SharedTables.h"
#include "admin/TFrmLogin.h"
#include "core/GroupFiles.h"
#include "core/BackupArchive.h"
#include "admin/TFrmBackup.h"
#include "core/TFrmOpenFile.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/ProductionIndex.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ini/WholeFile.h"
#include "app/ProgramServices.h"
#include "platform/ui/ScriptedDialogs.h"
#include "../platform/archive/ZipFixture.h"
#include "support/CaseName.h"
#include "support/QtPrinters.h"
#include "support/ModalWatch.h"
#include "support/NamedWidget.h"
#include "support/TestSupport.h"

#include <cerrno>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTabWidget>
#include <QEventLoop>
#include <QTableView>
#include <QProcess>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// The password every test folder is made with; one test signs in with it lower-cased, so that test
// expects the check to ignore case.
const QString kPassword = QStringLiteral("Appeal42");

QString passwordHash()
{
    // Hashed once per process and reused, since every SetUp builds a new folder with the same
    // hash.
    static const QString hash = qmk::DataFolderMaker::hashPassword(kPassword);
    return hash;
}

// A workstation: its own QMK.INI, scripted dialogs, and the program-wide state reset.
class Workstation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // appState and SharedTables outlive each test, so they are cleared before the next folder
        // is made.
        qmk::appState().reset();
        qmk::SharedTables::instance().closeAll();
        // Ends in "/" because the tests join file names straight onto folder.
        folder = data.path() + QStringLiteral("Data/");
        qmk::DataFolderMaker(qmktest::sourcePath(QStringLiteral("data")))
            .makeWithPasswordHash(folder, passwordHash());
        // Start-up reads the data folder from Path/DataPath in this INI.
        ini::IniFile(qmkIni.path()).writeString(QStringLiteral("Path"), QStringLiteral("DataPath"), folder);
    }
    // Tables are closed here, before the fixture's temporary folders are destroyed along with its
    // members.
    void TearDown() override { qmk::SharedTables::instance().closeAll(); }

    // Answers the sign-in dialog when it shows: each entry is one press of OK
    // with that password; an empty optional presses Cancel.
    void answerLogin(QStringList passwords, bool cancelAfter = false)
    {
        // With nothing to answer and no cancel wanted, no watcher is installed at all.
        if (passwords.isEmpty() && !cancelAfter)
            return;
        // The lambda holds its own copy of the list and is mutable, so takeFirst shrinks that copy
        // and the recursive call passes on the rest. For {"wrong1","wrong2","wrong3"} that makes
        // three presses; the list then runs out with cancelAfter false, and no further watcher is
        // set.
        qmktest::whenModal<admin::TFrmLogin>([passwords, cancelAfter, this](admin::TFrmLogin *dlg) mutable {
            // Reached only when cancelAfter is true and every password has been used.
            if (passwords.isEmpty()) {
                qmktest::named<QPushButton>(dlg, "BtnCancel")->click();
                return;
            }
            qmktest::named<QLineEdit>(dlg, "EdPassword")->setText(passwords.takeFirst());
            qmktest::named<QPushButton>(dlg, "BtnOk")->click();
            // Counted so that a test can check how many times OK was pressed.
            ++loginPresses;
            // The same dialog stays up after a refused password; the next answer waits for it.
            answerLogin(passwords, cancelAfter);
        });
    }

    // Starts the program: creation, then showing with the sign-in.
    std::unique_ptr<app::TMainForm> start()
    {
        auto form = std::make_unique<app::TMainForm>();
        form->FormCreate();
        form->show();
        // Waits up to 200 × 10 ms. It stops early once signed in, or once the form hides after a
        // failed start or a refused sign-in.
        for (int i = 0; i < 200 && (form->isVisible() && !signedIn(*form)); ++i)
            QTest::qWait(10);
        return form;
    }

    static bool signedIn(const app::TMainForm &form)
    {
        auto *panel = form.findChild<QLabel *>(QStringLiteral("StatusPanel2"));
        // Sign-in is judged only by the status panel's text starting with "User: ".
        return panel && panel->text().startsWith(QStringLiteral("User: "));
    }

    // Opens InUse.dbf afresh, so the count shows what is on disk rather than what a shared table
    // holds.
    int inUseRows()
    {
        dbf::Table t;
        t.open(folder + QStringLiteral("InUse.dbf"));
        return t.recordCount();
    }

    qmktest::TempFolder data;
    qmktest::TempIni qmkIni;
    ui::ScriptedDialogs dialogs;
    QString folder;
    int loginPresses = 0;
};

QStringList treeGroups(const app::TMainForm &form)
{
    QStringList names;
    // Only the root's direct children are listed, in tree order.
    QTreeWidgetItem *root = form.groupRoot();
    for (int i = 0; i < root->childCount(); ++i)
        names << root->child(i)->text(0);
    return names;
}

TEST_F(Workstation, StartsOnAGoodFolderSignsInAndEndsCleanly)
{
    answerLogin({kPassword.toLower()});
    auto form = start();
    ASSERT_FALSE(qmk::appState().TableOpenFailed) << dialogs.messageTexts().join("|").toStdString();
    EXPECT_EQ(treeGroups(*form), (QStringList{"Resolved", "Working"}));
    EXPECT_TRUE(signedIn(*form));
    EXPECT_EQ(qmk::appState().CurrentUserNo, QStringLiteral("000"));
    EXPECT_EQ(qmk::appState().CurrentUserLevel, 10);
    EXPECT_TRUE(qmktest::named<QMenu>(form, "AdministratorSecurity1")->isEnabled());
    EXPECT_EQ(inUseRows(), 1) << "the session row";
    EXPECT_TRUE(form->firstRun());

    form->close();
    // Destroying the form ends the session; the session row and INI checks below depend on that
    // having happened.
    form.reset();
    EXPECT_EQ(inUseRows(), 0) << "a normal exit removes its own session row";
    ini::IniFile ini(qmkIni.path());
    EXPECT_EQ(ini.readInteger("Settings", "LastBackup", -1), 2);
    EXPECT_EQ(ini.readString("Login", "UserNo"), QStringLiteral("Administrator"));
    EXPECT_FALSE(ini.readString("Screens", "MainForm").isEmpty()) << "placement saved";
    EXPECT_FALSE(ini.readString("Screens", "IntroScreen").isEmpty());
}

// Started where files may grow only so far (a quota, a limit the session set), the program starts
// and signs in as usual, and a file it writes past the limit fails as on a full disk, with the
// writer's reason, rather than ending the program on the limit's signal.
TEST_F(Workstation, AFileSizeLimitNeverEndsTheProgram)
{
    // The lambda runs in a child process whose files may grow to 256 KiB, and its return value
    // becomes the exit status checked below.
    const int status = qmktest::inChildWithFilesUpTo(
        256 * 1024,
        [&] {
            // Installed before anything else, so whatever it sets up is in place before the
            // oversized write.
            app::installProgramServices(); // as the program does first
            answerLogin({kPassword});
            auto form = start();
            if (!signedIn(*form))
                return 3;
            QString error;
            const bool written =
                ini::WholeFile::write(data.file("export.txt"), QByteArray(1024 * 1024, 'x'), &error);
            // Passes only if the write was refused and its reason is the text for EFBIG, the
            // file-too-large error.
            return !written && error == ini::WholeFile::reasonOf(EFBIG) ? 0 : 2;
        },
        qmktest::KeepSizeSignal);
    EXPECT_EQ(status, 0) << "2: the write was not refused as on a full disk; 3: no sign-in; above 100: ended by "
                            "a signal";
    // The pattern also matches hidden files and any name that starts with export.txt, so no
    // partial or side file may be left.
    EXPECT_EQ(QDir(data.path()).entryList({"export.txt*"}, QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(Workstation, SecondStartRestoresThePlacementAndIsNoFirstRun)
{
    answerLogin({kPassword});
    {
        auto form = start();
        ASSERT_TRUE(signedIn(*form));
        // Shown normal first, so the geometry set next is the normal placement rather than a
        // maximised one.
        form->showNormal();
        form->setGeometry(60, 70, 800, 600);
        // The short wait lets the geometry take effect before close saves the placement.
        QTest::qWait(20);
        form->close();
    }
    // Read only to show in the failure message when the geometry differs.
    const QString stored = ini::IniFile(qmkIni.path()).readString("Screens", "MainForm");
    answerLogin({kPassword});
    auto form = start();
    ASSERT_TRUE(signedIn(*form));
    EXPECT_FALSE(form->firstRun());
    EXPECT_FALSE(form->noSavedPlacement());
    EXPECT_EQ(form->geometry(), QRect(60, 70, 800, 600)) << stored.toStdString();
}

TEST_F(Workstation, ThirdWrongPasswordEndsTheProgramAndSavesNothing)
{
    answerLogin({"wrong1", "wrong2", "wrong3"});
    auto form = start();
    EXPECT_EQ(loginPresses, 3);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(qmk::appState().TableOpenFailed);
    EXPECT_EQ(dialogs.messageTexts().count(QStringLiteral("Incorrect user password.")), 3);
    form.reset();
    // A refused sign-in leaves no session row behind.
    EXPECT_EQ(inUseRows(), 0);
    // -1 is the default, so this passes only if the key was never written.
    EXPECT_EQ(ini::IniFile(qmkIni.path()).readInteger("Settings", "LastBackup", -1), -1) << "nothing saved";
}

TEST_F(Workstation, CrashedSessionRowIsTidiedAtStartUp)
{
    // A crashed workstation's row: present, but nobody holds its lock.
    {
        dbf::Table t;
        t.open(folder + QStringLiteral("InUse.dbf"));
        // Written directly, with USERNO 000 and LOGGEDIN true, by a table that is closed straight
        // away, so no process holds the row's lock.
        t.append();
        t.setText("USERNO", "000");
        t.setBoolean("LOGGEDIN", true);
        t.post();
        t.close();
    }
    answerLogin({kPassword});
    auto form = start();
    ASSERT_TRUE(signedIn(*form)) << dialogs.messageTexts().join("|").toStdString();
    // One row means the stale row was removed and this session's row was added.
    EXPECT_EQ(inUseRows(), 1) << "the crashed row was tidied, ours added";
}

// A workstation killed while it moved an account to another group, after the notes were copied
// and before the letter: the next start, anywhere, puts the account back whole in its group
// before anyone opens either group, so that the move can be made again.
TEST_F(Workstation, AMoveKilledHalfWayIsSettledByTheNextStart)
{
    // Set here because the accounts are made before any form has started.
    qmk::appState().setDataFolder(folder);
    ASSERT_EQ(accounts::AccountOps::createAccount("Working", "3001", "Abbott"),
              accounts::AccountOps::Outcome::Done);
    ASSERT_EQ(accounts::AccountOps::createAccount("Working", "3002", "Baker"),
              accounts::AccountOps::Outcome::Done);
    {
        dbf::Table notes;
        notes.open(folder + QStringLiteral("Working_Notes.dbf"));
        notes.append();
        notes.setText("ACTNUMBER", "3001");
        notes.post();
    }
    const auto rowsOf3001 = [&](const QString &table) {
        dbf::Table t;
        t.open(folder + table);
        int n = 0;
        for (t.first(); !t.eof(); t.next())
            n += t.text("ACTNUMBER") == QLatin1String("3001") ? 1 : 0;
        return n;
    };
    // Stdio buffers are flushed before fork, so buffered output is not written a second time by
    // the child.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // The hook is set only in the child and ends it with status 77 at the CopyFields step.
        // That 77 tells a stop at that step apart from a move that finished and exited 0.
        accounts::AccountOps::setStepHook([](accounts::AccountOps::Step step) {
            if (step == accounts::AccountOps::Step::CopyFields)
                ::_exit(77);
        });
        accounts::AccountOps::moveAccount("Working", "3001", "Resolved");
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 77);
    // The child stopped after the note reached the Resolved group.
    ASSERT_EQ(rowsOf3001("Resolved_Notes.dbf"), 1); // the half-made copy

    // Cleared because the parent set the data folder on appState before the fork.
    qmk::appState().reset();
    answerLogin({kPassword});
    auto form = start();
    ASSERT_TRUE(signedIn(*form)) << dialogs.messageTexts().join("|").toStdString();
    EXPECT_EQ(rowsOf3001("Resolved_Notes.dbf"), 0);
    EXPECT_EQ(rowsOf3001("Resolved_Accounts.dbf"), 0);
    EXPECT_EQ(rowsOf3001("Working_Notes.dbf"), 1);
    EXPECT_EQ(rowsOf3001("Working_Accounts.dbf"), 1);
    // After the tidy, the same move runs to the end and the note changes groups.
    EXPECT_EQ(accounts::AccountOps::moveAccount("Working", "3001", "Resolved"),
              accounts::AccountOps::Outcome::Done);
    EXPECT_EQ(rowsOf3001("Resolved_Notes.dbf"), 1);
    EXPECT_EQ(rowsOf3001("Working_Notes.dbf"), 0);
}

// Back up, make the group "Neurology", restore the backup: the group tree shows exactly the groups
// the restored list holds, and the user is told where Neurology's tables were set aside.
TEST_F(Workstation, ARestoreLeavesTheGroupTreeWithTheRestoredGroups)
{
    qmktest::TempFolder away;
    const QString zip = away.file("b.zip");
    // The backup is taken before Neurology exists, so the restored group list lacks it.
    ASSERT_EQ(qmk::BackupArchive::makeBackup(folder, zip, QString(), {}).outcome,
              qmk::BackupArchive::Outcome::Complete);
    answerLogin({kPassword});
    auto form = start();
    ASSERT_TRUE(signedIn(*form));
    const QStringList before = treeGroups(*form);
    // Makes the group's tables; its row in AccountGroups.dbf is added by hand below.
    ASSERT_FALSE(qmk::GroupFiles::CreateGroupFiles("Neurology").isEmpty());
    {
        dbf::Table groups;
        groups.open(folder + QStringLiteral("AccountGroups.dbf"));
        groups.append();
        groups.setText("ACTGRPNAME", "Neurology");
        groups.post();
    }
    // Reloaded so the tree shows the row just added.
    form->ReloadGroupTree();
    ASSERT_TRUE(treeGroups(*form).contains("Neurology"));

    // Drives the backup dialog: the restore tab, the archive name, then Process.
    qmktest::whenModal<admin::TFrmBackup>([&](admin::TFrmBackup *dlg) {
        qmktest::named<QTabWidget>(dlg, "tabMain")->setCurrentWidget(qmktest::named<QWidget>(dlg, "shtRestore"));
        qmktest::named<QLineEdit>(dlg, "EdRestoreFileName")->setText(zip);
        qmktest::named<QPushButton>(dlg, "BtnProcess")->click();
    });
    // Cleared so the checks below see only what the restore said.
    dialogs.clear();
    QEventLoop loop;
    // The command runs from inside a running event loop, as a menu click would, and the loop ends
    // once the command returns.
    QTimer::singleShot(0, &loop, [&]() {
        form->BackupRestore1Click();
        loop.quit();
    });
    loop.exec();
    EXPECT_EQ(treeGroups(*form), before);
    const QString said = dialogs.messageTexts().join('|');
    EXPECT_TRUE(said.contains("Restore Complete.")) << said.toStdString();
    EXPECT_TRUE(said.contains("does not list the account groups Neurology.  Their tables were moved to"))
        << said.toStdString();
    // Neurology's accounts table is no longer in the data folder.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("Neurology_Accounts.dbf")));
}

TEST_F(Workstation, UserSignedInAtAnotherWorkstationIsRefusedBeforeThePassword)
{
    QProcess other;
    // SESSION_HOLDER names the helper program, started with the folder and user 000. The test
    // waits up to 10 s for its first output before going on.
    other.start(QStringLiteral(SESSION_HOLDER), {folder, QStringLiteral("000")});
    ASSERT_TRUE(other.waitForReadyRead(10000));
    // cancelAfter makes sure the sign-in dialog is cancelled if it is still showing once the
    // password has been used.
    answerLogin({kPassword}, true);
    auto form = start();
    EXPECT_FALSE(signedIn(*form));
    EXPECT_TRUE(dialogs.messageTexts().contains(
        QStringLiteral("Administrator is already logged in.  Please select another user.")))
        << dialogs.messageTexts().join("|").toStdString();
    EXPECT_FALSE(dialogs.messageTexts().contains(QStringLiteral("Incorrect user password.")));
    form.reset();
    EXPECT_EQ(inUseRows(), 1) << "a live session survives this workstation's tidy and exit";
    // The helper is killed so that the next start finds its row with no holder.
    other.kill();
    other.waitForFinished();

    // Once that workstation is gone, its row goes at the next start.
    qmk::appState().reset();
    answerLogin({kPassword});
    auto again = start();
    EXPECT_TRUE(signedIn(*again));
    // One row: the dead helper's row is gone and the new session's row is in.
    EXPECT_EQ(inUseRows(), 1);
}

TEST_F(Workstation, FolderWithoutTablesAsksAndNoEndsTheProgram)
{
    qmktest::TempFolder empty;
    ini::IniFile(qmkIni.path()).writeString("Path", "DataPath", empty.path());
    // Answers No to the question about locating the database.
    dialogs.pushAnswer(ui::Answer::No);
    app::TMainForm form;
    form.FormCreate();
    EXPECT_TRUE(qmk::appState().TableOpenFailed);
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(
        dialogs.messageTexts().first().startsWith(QStringLiteral("Unable to locate the Quillmark database.")));
    // Declining leaves DataPath as it was.
    EXPECT_EQ(ini::IniFile(qmkIni.path()).readString("Path", "DataPath"), empty.path());
}

TEST_F(Workstation, LocatingTheFolderWritesItBack)
{
    qmktest::TempFolder empty;
    ini::IniFile(qmkIni.path()).writeString("Path", "DataPath", empty.path());
    dialogs.pushAnswer(ui::Answer::Yes);
    // The file chosen sits in the good folder; its folder is written back as DataPath.
    dialogs.pushFileName(folder + QStringLiteral("AccountGroups.dbf"));
    app::TMainForm form;
    form.FormCreate();
    EXPECT_FALSE(qmk::appState().TableOpenFailed);
    EXPECT_EQ(ini::IniFile(qmkIni.path()).readString("Path", "DataPath"), folder);

    // A chosen folder that is no data folder either ends with the open message.
    qmk::SharedTables::instance().closeAll();
    dialogs.clear();
    ini::IniFile(qmkIni.path()).writeString("Path", "DataPath", empty.path());
    dialogs.pushAnswer(ui::Answer::Yes);
    // A file that is no table, in a folder with no tables; the message then names
    // AccountGroups.dbf in that folder.
    dialogs.pushFileName(empty.path() + QStringLiteral("something.txt"));
    app::TMainForm again;
    again.FormCreate();
    EXPECT_TRUE(qmk::appState().TableOpenFailed);
    EXPECT_EQ(dialogs.messageTexts().last(),
              QStringLiteral("Unable to open the file: ") + empty.path() + "AccountGroups.dbf");
}

TEST_F(Workstation, DeletedIndexFilesComeBackAtStartUp)
{
    const QDir dir(folder);
    // Index files are removed under both cases of the extension.
    for (const QString &f : dir.entryList({"*.mdx", "*.MDX"}, QDir::Files))
        QFile::remove(dir.filePath(f));
    app::TMainForm form;
    form.FormCreate();
    ASSERT_FALSE(qmk::appState().TableOpenFailed) << dialogs.messageTexts().join("|").toStdString();
    for (const char *table :
         {"AccountGroups", "Categories", "SubCategories", "MasterLetters", "Agencies", "MasterForms", "Carriers",
          "Menu", "users", "PatientTracking", "DenialTypes", "InUse"}) {
        EXPECT_TRUE(dir.entryList({QString::fromLatin1(table) + ".mdx"}, QDir::Files).size() == 1
                    || QFile::exists(dir.filePath(QString::fromLatin1(table) + ".mdx")))
            << table;
    }
    EXPECT_EQ(treeGroups(form), (QStringList{"Resolved", "Working"}));
}

TEST_F(Workstation, DamagedIndexFileIsRebuiltAtStartUp)
{
    // The three indexes are overwritten with 700 bytes of one repeated value, so none of them is a
    // valid index.
    for (const char *name : {"AccountGroups.mdx", "InUse.mdx", "users.mdx"}) {
        const QString path = dbf::FileResolver::resolve(folder, QString::fromLatin1(name));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << name;
        f.write(QByteArray(700, '\x5a'));
    }
    app::TMainForm form;
    form.FormCreate();
    ASSERT_FALSE(qmk::appState().TableOpenFailed) << dialogs.messageTexts().join("|").toStdString();
    EXPECT_EQ(treeGroups(form), (QStringList{"Resolved", "Working"}));
    // AccountGroups.dbf has a production index again after start-up.
    EXPECT_TRUE(dbf::hasProductionIndex(dbf::FileResolver::resolve(folder, "AccountGroups.dbf")));
}

struct PackCase
{
    // The value of TimesSinceLastPacked before the start.
    int stored;
    // The value expected after FormCreate.
    int after;
};

class PackCounter : public Workstation, public ::testing::WithParamInterface<PackCase>
{ };

TEST_P(PackCounter, AdvancesAndRestartsAfterThirty)
{
    const PackCase c = GetParam();
    // The counter lives in qmkglobal.ini in the data folder, not in QMK.INI.
    ini::IniFile(folder + "qmkglobal.ini").writeInteger("Status", "TimesSinceLastPacked", c.stored);
    app::TMainForm form;
    form.FormCreate();
    EXPECT_EQ(ini::IniFile(folder + "qmkglobal.ini").readInteger("Status", "TimesSinceLastPacked", -1), c.after);
    EXPECT_FALSE(qmk::appState().PackPending) << "any pack asked for has been done";
}

// 0 and 30 only advance by one. 31 and 45 both end at 0, so a stored count above 30 leads to a
// pack and a reset.
INSTANTIATE_TEST_SUITE_P(Cases, PackCounter,
                         ::testing::Values(PackCase{0, 1}, PackCase{30, 31}, PackCase{31, 0}, PackCase{45, 0}),
                         [](const auto &info) {
                             return "Stored" + std::to_string(info.param.stored) + "Becomes"
                                 + std::to_string(info.param.after);
                         });

TEST_F(Workstation, FifthExitOffersABackupAndResetsTheCounter)
{
    // With 5 stored, exit asks whether to back up; answering No still sets the counter to 0.
    ini::IniFile(qmkIni.path()).writeInteger("Settings", "LastBackup", 5);
    answerLogin({kPassword});
    auto form = start();
    ASSERT_TRUE(signedIn(*form));
    // Queued before close, so the backup question on exit takes this answer.
    dialogs.pushAnswer(ui::Answer::No);
    form->close();
    EXPECT_TRUE(
        dialogs.messageTexts().contains(QStringLiteral("Would you like to make a backup of your data now?")));
    EXPECT_EQ(ini::IniFile(qmkIni.path()).readInteger("Settings", "LastBackup", -1), 0);
}

TEST_F(Workstation, UpdateArchiveInTheDataFolderIsAppliedAtStartUp)
{
    // The archive holds docs/Readme.txt, and the test expects it unpacked as Readme.txt at the top
    // of the folder, with the archive itself removed.
    archivetest::makeZip(folder + QStringLiteral("qmk.upd"),
                         {{QStringLiteral("docs/Readme.txt"), QByteArray("new notes")}},
                         QStringLiteral("KITEMARSHBRIDLEVONTAZY"));
    answerLogin({kPassword});
    auto form = start();
    ASSERT_TRUE(signedIn(*form));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("qmk.upd")));
    QFile unpacked(folder + QStringLiteral("Readme.txt"));
    ASSERT_TRUE(unpacked.open(QIODevice::ReadOnly));
    EXPECT_EQ(unpacked.readAll(), QByteArray("new notes"));
}

TEST_F(Workstation, YesToTheBackupQuestionOpensTheBackupWindow)
{
    // With 7 stored, exit also asks the backup question; Yes must open the backup dialog.
    ini::IniFile(qmkIni.path()).writeInteger("Settings", "LastBackup", 7);
    answerLogin({kPassword});
    auto form = start();
    ASSERT_TRUE(signedIn(*form));
    dialogs.pushAnswer(ui::Answer::Yes);
    QString seen;
    // Records the class of the next modal dialog and rejects it, so close can finish.
    qmktest::whenModal<QDialog>([&seen](QDialog *dlg) {
        seen = QString::fromLatin1(dlg->metaObject()->className());
        dlg->reject();
    });
    form->close();
    EXPECT_EQ(seen, QStringLiteral("admin::TFrmBackup"));
    EXPECT_EQ(ini::IniFile(qmkIni.path()).readInteger("Settings", "LastBackup", -1), 0);
}

TEST_F(Workstation, GroupSystemFilesAreMadeWhenMissing)
{
    // Only the Working group's accounts files are removed; its notes table stays.
    for (const char *suffix : {"_Accounts.dbf", "_Accounts.dbt", "_Accounts.mdx"})
        QFile::remove(folder + "Working" + suffix);
    app::TMainForm form;
    form.FormCreate();
    EXPECT_TRUE(QFile::exists(folder + "Working_Accounts.dbf"));
    EXPECT_TRUE(QFile::exists(folder + "Working_Notes.dbf")) << "an existing table is left as it is";
}

} // namespace

namespace {

// The account-group window stands in as a plain widget named as it is.
QWidget *fakeGroupWindow(const QString &name, QStringList *opened)
{
    // Each open request is recorded in order.
    opened->append(name);
    auto *w = new QWidget;
    // The MDI count below matches on this object name.
    w->setObjectName(QStringLiteral("FrmAccounts"));
    w->setWindowTitle(name);
    return w;
}

TEST_F(Workstation, GroupsOpenFromTreeAndPickerOneWindowAtATime)
{
    answerLogin({kPassword});
    auto form = start();
    ASSERT_TRUE(signedIn(*form));
    QStringList opened;
    form->setGroupWindowFactory([&opened](const QString &name) { return fakeGroupWindow(name, &opened); });

    // The root node, or no node, opens nothing.
    auto *tree = qmktest::named<QTreeWidget>(form, "TreeView1");
    tree->setCurrentItem(form->groupRoot());
    form->OpenSelectedGroup1Click();
    EXPECT_TRUE(opened.isEmpty());

    // child(1) is "Working", which comes after "Resolved" in the tree.
    tree->setCurrentItem(form->groupRoot()->child(1));
    form->OpenSelectedGroup1Click();
    EXPECT_EQ(opened, QStringList{"Working"});
    EXPECT_EQ(qmk::appState().CurrentGroupName, QStringLiteral("Working"));
    EXPECT_TRUE(form->action("TBNewAcct")->isEnabled());
    EXPECT_TRUE(form->action("WindowTileItem")->isEnabled());

    // The picker: a double click on "Resolved" ends it as OK; the first window closes first.
    qmktest::whenModal<QDialog>([](QDialog *dlg) {
        auto *picker = qobject_cast<qmk::TFrmOpenFile *>(dlg);
        ASSERT_NE(picker, nullptr);
        auto *grid = qmktest::named<QTableView>(picker, "DBGrid1");
        const QModelIndex first = grid->model()->index(0, 0);
        EXPECT_EQ(first.data().toString(), QStringLiteral("Resolved"));
        grid->setCurrentIndex(first);
        picker->DBGrid1DblClick();
    });
    form->FileOpenGroupClick();
    EXPECT_EQ(opened, (QStringList{"Working", "Resolved"}));
    // The wait lets the first group window's closing finish before the windows are counted.
    QTest::qWait(20);
    int groupWindows = 0;
    for (QMdiSubWindow *sub : form->mdiArea()->subWindowList())
        groupWindows += sub->widget() && sub->widget()->objectName() == QLatin1String("FrmAccounts");
    EXPECT_EQ(groupWindows, 1);

    // At exit the open group is remembered and reopened at the next start.
    form->close();
    form.reset();
    // Open1 holds the open group and Open2 is empty, since only one group window was open.
    EXPECT_EQ(ini::IniFile(qmkIni.path()).readString("OpenAccounts", "Open1"), QStringLiteral("Resolved"));
    EXPECT_TRUE(ini::IniFile(qmkIni.path()).readString("OpenAccounts", "Open2").isEmpty());
}

TEST_F(Workstation, WindowCommandsFollowTheChildWindowsAndHelpOpensItsPages)
{
    answerLogin({kPassword});
    auto form = start();
    ASSERT_TRUE(signedIn(*form));
    // Every child window is closed, the welcome window included, so the window commands have
    // nothing to act on.
    for (QMdiSubWindow *sub : form->mdiArea()->subWindowList())
        sub->close();
    QTest::qWait(20);
    EXPECT_FALSE(form->action("WindowCascadeItem")->isEnabled());
    form->ShowWelcomeScreen1Click();
    // Called twice to show that a second call adds no second welcome window.
    form->ShowWelcomeScreen1Click();
    EXPECT_EQ(form->mdiArea()->subWindowList().size(), 1) << "the welcome window exists once";
    EXPECT_TRUE(form->action("WindowCascadeItem")->isEnabled());

    form->action("Services1")->trigger();
    form->action("Contents1")->trigger();
    // Help pages reach the scripted dialogs as Document calls; the first one's path must exist on
    // disk.
    const auto docs = dialogs.calls(ui::DialogCall::Kind::Document);
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_TRUE(docs[0].text.endsWith(QStringLiteral("/1168.html")));
    EXPECT_TRUE(docs[1].text.endsWith(QStringLiteral("/index.html")));
    EXPECT_TRUE(QFile::exists(docs[0].text));
}

TEST_F(Workstation, GuardedCommandIsRefusedBelowItsLevel)
{
    answerLogin({kPassword});
    auto form = start();
    ASSERT_TRUE(signedIn(*form));
    // Lowered from the administrator's 10 after sign-in, so the repair command is refused.
    qmk::appState().CurrentUserLevel = 1;
    dialogs.clear();
    form->action("RepairDatabaseFiles1")->trigger();
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{QStringLiteral("You do not have the required access level for this option.")});
    EXPECT_FALSE(form->repairRequested());
}

struct WelcomeCase
{
    QSize free;
    QPoint at;
};

TEST(WelcomeWindow, SitsInTheMiddleOfTheFreeAreaOrAtItsEdge)
{
    // The cases fit a welcome window of 466 by 396. For 1000 by 800 that gives (1000−466)/2 = 267
    // and (800−396)/2 = 202. One spare pixel rounds down to 0 and two give 1, and a width of
    // exactly 466 gives 0.
    const WelcomeCase cases[] = {
        {{1000, 800}, {267, 202}}, {{466, 800}, {0, 202}}, {{467, 396}, {0, 0}}, {{468, 398}, {1, 1}}};
    for (const WelcomeCase &c : cases)
        EXPECT_EQ(app::TFrmWelcome::centredPosition(c.free), c.at) << c.free.width() << "x" << c.free.height();
}

} // namespace

// Each command of the menus opens its window: an MDI child once, or a modal dialog that the main
// window records as the active dialog and that ends when the session's end asks it to.
struct CommandCase
{
    const char *action;
    const char *window; // object name of the MDI child, or class of the modal dialog
    bool modal;
    // MakeLettersKey sets this to false: its dialog is modal but not recorded, and is rejected
    // instead.
    bool recorded = modal; // the main window records the modal dialogs of its menus
};

class MainCommands : public Workstation, public ::testing::WithParamInterface<CommandCase>
{ };

TEST_P(MainCommands, OpenTheirWindow)
{
    const CommandCase c = GetParam();
    answerLogin({kPassword});
    auto form = start();
    ASSERT_TRUE(signedIn(*form));
    // A group is open, as the batch letters need one.
    qmk::appState().setCurrentGroupName(QStringLiteral("Working"));
    if (c.modal) {
        QString seen;
        bool recorded = false;
        // The sign-in dialog is skipped. A recorded dialog is ended by posting ForceCloseEvent, as
        // the session's end does; any other is rejected.
        qmktest::whenModalMatches([](QWidget *dlg) { return !dlg->inherits("admin::TFrmLogin"); },
                                  [&seen, &recorded, &c](QWidget *dlg) {
                                      seen = QString::fromLatin1(dlg->metaObject()->className());
                                      recorded = qmk::appState().ActiveDialogHandle == dlg;
                                      if (c.recorded)
                                          QCoreApplication::postEvent(dlg, new qmk::ForceCloseEvent);
                                      else if (auto *d = qobject_cast<QDialog *>(dlg))
                                          d->reject();
                                  });
        // A shortcut with that name is used when the form has one, as for MakeLettersKey;
        // otherwise the menu action is triggered.
        if (auto *key = form->findChild<QShortcut *>(QString::fromLatin1(c.action)))
            emit key->activated();
        else
            form->action(QString::fromLatin1(c.action))->trigger();
        EXPECT_TRUE(seen.endsWith(QString::fromLatin1(c.window))) << qPrintable(seen);
        EXPECT_EQ(recorded, c.recorded);
        // The shared tables must be open again once the dialog has ended.
        EXPECT_TRUE(qmk::SharedTables::instance().TblAccountGroups.isOpen()) << "tables are open again";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    } else {
        // Triggered twice; only one MDI child with that name may result.
        form->action(QString::fromLatin1(c.action))->trigger();
        form->action(QString::fromLatin1(c.action))->trigger();
        int found = 0;
        for (QMdiSubWindow *sub : form->mdiArea()->subWindowList())
            found += sub->widget() && sub->widget()->objectName() == QString::fromLatin1(c.window);
        EXPECT_EQ(found, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Menus, MainCommands,
                         ::testing::Values(CommandCase{"StatusReport1", "FrmStatusReport", false},
                                           CommandCase{"AccountAnalysisReport1", "FrmAnalysisReport", false},
                                           CommandCase{"BenefitsVerificationForm1", "FrmForms", false},
                                           CommandCase{"LabelsEnvelopes1", "TFrmPrintLabels", true},
                                           CommandCase{"ImportData1", "TFrmImport", true},
                                           CommandCase{"ExportData1", "TFrmExport", true},
                                           CommandCase{"ProcessBatchLetters1", "TFrmBatchLetters", true},
                                           CommandCase{"BackupRestore1", "TFrmBackup", true},
                                           CommandCase{"FileOpenGroup", "TFrmOpenFile", true},
                                           CommandCase{"HelpAboutItem", "TFrmAbout", true},
                                           CommandCase{"SystemConfiguration1", "TFrmOptions", true},
                                           CommandCase{"MakeLettersKey", "TFrmMakeLetters", true, false}),
                         qmktest::NamedCases());
