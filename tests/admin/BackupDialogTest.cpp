/*
 * Tests of the backup/restore dialog, its status window and the main window's backup command. Each
 * test builds a data folder with DataFolderMaker from the sources' data template, points the app
 * state at it and fixes today at 14 December 2026. That date names the default archive "Quillmark
 * Backup - 20261214.zip". Backups go into a separate temporary folder, away. ScriptedDialogs
 * records messages, pickers and document calls, and returns answers and file names queued before
 * each step. Processing is started either by clicking BtnProcess or by calling BtnProcessClick,
 * and ForceCloseEvent stands for the end of the session.
 */
#include "admin/TFrmBackup.h"
#include "admin/TFrmBupStatus.h"
#include "core/AppState.h"
#include "core/BackupArchive.h"
#include "core/Clock.h"
#include "core/DataFolderMaker.h"
#include "core/ForceClose.h"
#include "core/QmkPaths.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/archive/ZipReader.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"

#include "platform/archive/ZipFixture.h"
#include "support/NamedWidget.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

class BackupDialog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmk::DataFolderMaker(qmktest::sourcePath(QStringLiteral("data")))
            .makeWithPasswordHash(data.path(), "not-a-real-hash");
        qmk::appState().reset();
        qmk::appState().setDataFolder(data.path());
        // The fixed day is what puts 20261214 into the default file name that archivePath()
        // expects.
        qmk::Clock::setToday(QDate(2026, 12, 14));
    }
    void TearDown() override
    {
        // Shared tables are closed here because the command test and the dialog may leave tables
        // such as Users open.
        qmk::Clock::reset();
        qmk::SharedTables::instance().closeAll();
    }

    // A box of the dialog, by its object name.
    static QLineEdit *field(const QWidget &dlg, const char *name) { return qmktest::named<QLineEdit>(dlg, name); }
    // Lets tests pass the unique_ptr returned by shownForBackup straight to field().
    static QLineEdit *field(const std::unique_ptr<admin::TFrmBackup> &dlg, const char *name)
    {
        return field(*dlg, name);
    }

    // The dialog, shown, set up to back up into the away folder.
    std::unique_ptr<admin::TFrmBackup> shownForBackup()
    {
        auto dlg = std::make_unique<admin::TFrmBackup>();
        dlg->show();
        // Backing up into away keeps the archive outside the folder being backed up, and lets
        // lastLocation() be compared with away.path().
        field(dlg, "EdBackupLocation")->setText(away.path());
        return dlg;
    }
    QString archivePath() const { return away.file("Quillmark Backup - 20261214.zip"); }
    QString lastLocation() const
    {
        return ini::IniFile(qmk::QmkPaths::iniFile()).readString("Settings", "LastBackupLocation", "<none>");
    }

    qmktest::TempIni ini;
    qmktest::TempFolder data;
    qmktest::TempFolder away;
    ui::ScriptedDialogs dialogs;
};

TEST_F(BackupDialog, ShowsItsDefaults)
{
    admin::TFrmBackup dlg;
    EXPECT_TRUE(QFileInfo(data.file("Backup")).isDir());
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Backup/Restore");
    EXPECT_EQ(qmktest::named<QLineEdit>(dlg, "EdBackupFileName")->text(), "Quillmark Backup - 20261214.zip");
    EXPECT_EQ(qmktest::named<QLineEdit>(dlg, "EdBackupLocation")->text(), qmk::appState().DataFolder);
    EXPECT_EQ(qmktest::named<QLineEdit>(dlg, "EdRestoreFolder")->text(), qmk::appState().DataFolder);
    EXPECT_EQ(qmktest::named<QLineEdit>(dlg, "EdBackupPassword")->echoMode(), QLineEdit::Password);
    auto *process = qmktest::named<QPushButton>(dlg, "BtnProcess");
    EXPECT_EQ(process->text(), "Backup");
    qmktest::named<QTabWidget>(dlg, "tabMain")->setCurrentWidget(qmktest::named<QWidget>(dlg, "shtRestore"));
    // The process button's caption follows the selected tab: Backup on the backup sheet, Restore
    // on shtRestore.
    EXPECT_EQ(process->text(), "Restore");
}

// A chosen folder, or the one typed, always ends with a separator; a cancelled picker keeps the field.
TEST_F(BackupDialog, BrowsingForFolders)
{
    admin::TFrmBackup dlg;
    dlg.show();
    const struct
    {
        const char *button;
        const char *field;
        const char *typed;
        const char *chosen;
        const char *shown;
    } cases[] = {
        {"BtnBrowse", "EdBackupLocation", "", "/media/usb", "/media/usb/"},
        {"BtnBrowse", "EdBackupLocation", "/srv/backups", "", "/srv/backups/"},
        {"Button1", "EdRestoreFolder", "/tmp/x/", "/srv/restore", "/srv/restore/"},
        {"Button1", "EdRestoreFolder", "", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        field(dlg, c.field)->setText(QString::fromLatin1(c.typed));
        // An empty name is what the picker gives back for a cancelled choice.
        dialogs.pushFileName(QString::fromLatin1(c.chosen));
        QTest::mouseClick(qmktest::named<QPushButton>(dlg, c.button), Qt::LeftButton);
        EXPECT_EQ(field(dlg, c.field)->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(dialogs.calls(ui::DialogCall::Kind::Folder).back().title, "Select Backup Location");
    }
}

TEST_F(BackupDialog, ABackupIsWrittenAndItsLocationRemembered)
{
    auto dlg = shownForBackup();
    field(dlg, "EdBackupPassword")->setText("pw");
    QTest::mouseClick(qmktest::named<QPushButton>(dlg, "BtnProcess"), Qt::LeftButton);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"Backup Complete."});
    EXPECT_EQ(dlg->result(), QDialog::Accepted);
    EXPECT_FALSE(dlg->isVisible());
    // Only a completed backup writes the location to Settings/LastBackupLocation in the ini file.
    EXPECT_EQ(lastLocation(), away.path());
    // The archive opens with the password typed in EdBackupPassword.
    archive::ZipReader reader(archivePath(), "pw");
    EXPECT_FALSE(reader.entries().isEmpty());
}

TEST_F(BackupDialog, AMissingNameIsAskedFor)
{
    auto dlg = shownForBackup();
    field(dlg, "EdBackupFileName")->clear();
    dlg->BtnProcessClick();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"You must first define a filename for this backup."});
    EXPECT_TRUE(dlg->isVisible());
    // The refused backup saved no location.
    EXPECT_EQ(lastLocation(), "<none>");
}

TEST_F(BackupDialog, AnExistingArchiveIsReplacedOnlyOnYes)
{
    for (ui::Answer answer : {ui::Answer::No, ui::Answer::Cancel}) {
        // Cleared each round so that messageTexts holds only this round's overwrite question.
        dialogs.clear();
        {
            QFile f(archivePath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // These bytes must survive No and Cancel unchanged, so the dialog must stay open
            // without writing.
            f.write("older backup");
        }
        auto dlg = shownForBackup();
        dialogs.pushAnswer(answer);
        dlg->BtnProcessClick();
        EXPECT_EQ(dialogs.messageTexts(),
                  QStringList{"The selected backup file name already exists.  Overwrite?"});
        EXPECT_TRUE(dlg->isVisible());
        QFile f(archivePath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), "older backup");
    }
    dialogs.clear();
    auto dlg = shownForBackup();
    dialogs.pushAnswer(ui::Answer::Yes);
    dlg->BtnProcessClick();
    EXPECT_EQ(dialogs.messageTexts().last(), "Backup Complete.");
    // After Yes the old bytes are replaced by a real archive, which opens with no password because
    // none was typed.
    EXPECT_NO_THROW(archive::ZipReader reader(archivePath()));
}

// Cancel in the status window, confirmed, stops the backup: no archive, no success message.
TEST_F(BackupDialog, AbortFromTheStatusWindow)
{
    auto dlg = shownForBackup();
    // Answers the abort confirmation that the status window's Cancel asks.
    dialogs.pushAnswer(ui::Answer::Ok);
    bool clicked = false;
    // A zero-time timer fires only once BtnProcessClick runs an event loop, so by then the status
    // window exists as a child of the dialog; clicked shows it was found.
    QTimer::singleShot(0, [&]() {
        if (auto *status = dlg->findChild<admin::TFrmBupStatus *>()) {
            clicked = true;
            QTest::mouseClick(qmktest::named<QPushButton>(status, "BtnCancel"), Qt::LeftButton);
        }
    });
    dlg->BtnProcessClick();
    EXPECT_TRUE(clicked);
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"Are you sure you want to abort the current process?"});
    EXPECT_FALSE(QFileInfo::exists(archivePath()));
    // The away folder has no files at all, so the abort left no partial archive.
    EXPECT_EQ(QDir(away.path()).entryList(QDir::Files), QStringList());
    EXPECT_EQ(lastLocation(), "<none>");
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(BackupDialog, TheStatusWindowCounts)
{
    admin::TFrmBupStatus status;
    const auto label = [&status](const char *name) { return qmktest::named<QLabel>(status, name)->text(); };
    auto *bar = qmktest::named<QProgressBar>(status, "ProgressBar1");
    EXPECT_EQ(label("LblFiles"), "0 of 0 files backed up.");
    archive::ZipProgress p;
    p.filesTotal = 12;
    p.filesDone = 5;
    p.bytesTotal = 123456;
    p.bytesDone = 2048;
    // The bar follows files, not bytes: its maximum is 12 and its value is 5.
    status.showProgress(p);
    EXPECT_EQ(label("LblCompany"), "Processing Files...");
    EXPECT_EQ(label("LblFiles"), "5 of 12 files processed.");
    EXPECT_EQ(label("LblBytes"), "2048 of 123456 bytes processed.");
    EXPECT_EQ(bar->maximum(), 12);
    EXPECT_EQ(bar->value(), 5);
    // 3,725,400 ms is 1 h 2 min 5.4 s, shown as 01:02:05 with the 400 ms dropped.
    status.showElapsed((3600 + 2 * 60 + 5) * 1000 + 400);
    EXPECT_EQ(label("LblElapsed"), "Elapsed time: 01:02:05");
}

TEST_F(BackupDialog, RestoreChecksItsFieldsAndStaysOpenOnFailure)
{
    // An archive made with password "right" gives the restore a real file to accept or refuse.
    ASSERT_EQ(qmk::BackupArchive::makeBackup(data.path(), archivePath(), "right", {}).outcome,
              qmk::BackupArchive::Outcome::Complete);
    admin::TFrmBackup dlg;
    dlg.show();
    qmktest::named<QTabWidget>(dlg, "tabMain")->setCurrentWidget(qmktest::named<QWidget>(dlg, "shtRestore"));

    dlg.BtnProcessClick();
    EXPECT_EQ(dialogs.messageTexts().last(), "You must first select a backup file to be restored.");
    field(dlg, "EdRestoreFileName")->setText(away.file("nothing.zip"));
    dlg.BtnProcessClick();
    // A path that does not exist is refused as an invalid backup file.
    EXPECT_EQ(dialogs.messageTexts().last(), "Invalid backup file.");

    dialogs.pushFileName(archivePath());
    QTest::mouseClick(qmktest::named<QPushButton>(dlg, "BtnBrowseRestore"), Qt::LeftButton);
    EXPECT_EQ(field(dlg, "EdRestoreFileName")->text(), archivePath());
    // The restore picker starts in the data folder's Backup subfolder.
    EXPECT_EQ(dialogs.calls(ui::DialogCall::Kind::OpenFile).back().text, data.path() + "Backup");

    field(dlg, "EdRestorePassword")->setText("wrong");
    dlg.BtnProcessClick();
    EXPECT_TRUE(dialogs.messageTexts().last().startsWith("The backup was not restored."))
        << dialogs.messageTexts().last().toStdString();
    // A wrong password keeps the dialog open so the user can try again.
    EXPECT_TRUE(dlg.isVisible());

    field(dlg, "EdRestorePassword")->setText("right");
    dlg.BtnProcessClick();
    EXPECT_EQ(dialogs.messageTexts().last(), "Restore Complete.");
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
}

TEST_F(BackupDialog, TheSessionsEndClosesItAsCancel)
{
    admin::TFrmBackup dlg;
    dlg.show();
    qmk::ForceCloseEvent forceClose;
    // The event is sent synchronously; the dialog closes as Rejected without asking anything, so
    // no dialog calls are recorded.
    QCoreApplication::sendEvent(&dlg, &forceClose);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dialogs.calls().empty());
}

// The session's end during a backup stops it and closes the dialog without a half archive.
TEST_F(BackupDialog, TheSessionsEndDuringABackupAbortsIt)
{
    auto dlg = shownForBackup();
    // A posted event waits for an event loop, which the backup started by BtnProcessClick runs, so
    // the session ends mid-backup.
    QCoreApplication::postEvent(dlg.get(), new qmk::ForceCloseEvent);
    dlg->BtnProcessClick();
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(QDir(away.path()).entryList(QDir::Files), QStringList());
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('|').toStdString();
}

// The main window's command: its tables are closed around the dialog and, from the menu, opened again.
TEST_F(BackupDialog, TheCommandClosesAndReopensTheMainWindowsTables)
{
    qmk::SharedTables &t = qmk::SharedTables::instance();
    for (bool reopen : {true, false}) {
        SCOPED_TRACE(reopen ? "from the menu" : "at exit");
        ASSERT_TRUE(qmk::OpenDataTable(t.TblUsers, "Users.dbf"));
        ASSERT_TRUE(qmk::OpenDataTable(t.TblInUse, "InUse.dbf"));
        bool usersClosedMeanwhile = false;
        // Fires once execute's modal loop runs, when ActiveDialogHandle points at the running
        // dialog; Users is checked at that moment, while the dialog is open.
        QTimer::singleShot(0, [&]() {
            usersClosedMeanwhile = !t.TblUsers.isOpen();
            auto *dialog = qobject_cast<admin::TFrmBackup *>(qmk::appState().ActiveDialogHandle.data());
            ASSERT_NE(dialog, nullptr);
            QCoreApplication::postEvent(dialog, new qmk::ForceCloseEvent);
        });
        // Force close makes execute return Rejected in both rounds.
        EXPECT_EQ(admin::TFrmBackup::execute(nullptr, reopen), QDialog::Rejected);
        EXPECT_TRUE(usersClosedMeanwhile);
        // InUse stays open throughout, while Users is closed around the dialog.
        EXPECT_TRUE(t.TblInUse.isOpen());
        EXPECT_EQ(t.TblUsers.isOpen(), reopen);
        // AuditTrail was never opened here, yet it is open afterwards exactly when reopen is true,
        // so reopening opens it as well.
        EXPECT_EQ(t.TblAuditTrail.isOpen(), reopen);
        EXPECT_FALSE(qmk::appState().TableOpenFailed);
        // Closing everything lets the second round start from freshly opened tables.
        t.closeAll();
    }
}

} // namespace
