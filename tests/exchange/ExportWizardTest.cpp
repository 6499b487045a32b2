/*
 * Drives the export wizard through its six pages by clicking its buttons and setting its controls,
 * then checks the written file, the EXPORTED marks in the group tables and the kept settings file.
 * The fixture fills the data folder with a Resolved group of three accounts and one note, and only
 * R-1's account and its note start marked, so each test can compare the marks afterwards. Choices
 * kept by one wizard are read back by a new one, and each failure is checked to leave the file,
 * the marks and the settings as they were. Slow progress handlers let the wizard's paced event
 * processing deliver posted force-close events during an export or a reset.
 */
#include "exchange/TFrmExport.h"
#include "exchange/ListPanel.h"

#include "core/AppState.h"
#include "core/DateFormat.h"
#include "core/ForceClose.h"
#include "core/SharedTables.h"
#include "core/TFrmStatus.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ProgressPacer.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/ModalWatch.h"
#include "support/QtPrinters.h"
#include "support/InstalledDataFolder.h"
#include "support/TestSupport.h"
#include "ExchangeDataFolder.h"
#include "support/WindowChild.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using qmktest::child;

using exchange::TFrmExport;

// Posts rather than sends, so the event waits in the queue until the test or a running export or
// reset processes events.
void postForceClose(QWidget *dialog)
{
    QCoreApplication::postEvent(dialog, new qmk::ForceCloseEvent);
}

class ExportWizardTest : public qmktest::ExchangeDataFolder
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(ExchangeDataFolder::SetUp());
        // The shared groups table is opened in ACTGRPORD order and left on its first row, and in
        // this order grid row 1 is the Resolved group that the tests pick with chooseGroupRow.
        dbf::Table &groups = qmk::SharedTables::instance().TblAccountGroups;
        ASSERT_TRUE(qmk::OpenDataTable(groups, "AccountGroups.dbf"));
        groups.setCurrentTag("ACTGRPORD");
        groups.first();
        // The Resolved group gets accounts of its own; Working keeps its placeholder.
        qmktest::deleteAllRows(dir + "Resolved_Accounts.dbf");
        dbf::Table accounts;
        accounts.open(dir + "Resolved_Accounts.dbf");
        // Rows are appended out of order (R-3, R-1, R-2), so marks lists them in this physical
        // order while the export and its progress walk them in name order: Adams, Baker, Cole.
        const char *rows[][3] = {{"R-3", "Cole", ""}, {"R-1", "Adams", "T"}, {"R-2", "Baker", ""}};
        for (const auto &row : rows) {
            accounts.append();
            accounts.setText("ACTNUMBER", row[0]);
            accounts.setText("ACTNAME", row[1]);
            // An empty third column leaves EXPORTED null, which marks shows as '-' rather than
            // 'F'.
            if (*row[2])
                accounts.setBoolean("EXPORTED", true);
            accounts.post();
        }
        accounts.close();
        dbf::Table notes;
        notes.open(dir + "Resolved_Notes.dbf");
        notes.append();
        notes.setText("ACTNUMBER", "R-1");
        notes.setText("NOTEDESC", "Called");
        // A two-line memo, so the fixed-width test can see where a note's second line is placed.
        notes.setMemo("NOTE", "first\r\nsecond");
        notes.setBoolean("EXPORTED", true);
        notes.post();
        notes.close();
        output = dir + "export.txt";
    }

    void TearDown() override
    {
        // Closes the shared tables opened by SetUp or by a wizard before the base fixture tears
        // down.
        qmk::SharedTables::instance().closeAll();
        ExchangeDataFolder::TearDown();
    }

    // Lists each row of a Resolved table in physical order as its account number followed by T, F
    // or '-' for a null EXPORTED; right after SetUp the accounts give 'R-3- R-1T R-2-'.
    QString marks(const char *suffix)
    {
        QStringList out;
        dbf::Table t;
        t.open(dir + "Resolved" + suffix);
        for (t.first(); !t.eof(); t.next())
            out << t.text("ACTNUMBER") + (t.isNull("EXPORTED") ? "-" : t.boolean("EXPORTED") ? "T" : "F");
        return out.join(' ');
    }

    QString read(const QString &path) const
    {
        QFile f(path);
        // A missing file yields a text that no expected export equals, so the comparison fails
        // with a readable value.
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<no file>");
    }

    // Tests that don't write QMKExport.CFG themselves use its presence to tell whether a wizard
    // kept its choices.
    bool settingsWritten() const { return QFile::exists(dir + "QMKExport.CFG"); }

    // Pages count from 1 and each click moves one page, so this walks forward or back to the
    // target and stops there; reaching page 6 never clicks Finish.
    static void goToPage(TFrmExport &w, int page)
    {
        while (w.page() < page)
            child<QPushButton>(w, "BtnNext")->click();
        while (w.page() > page)
            child<QPushButton>(w, "BtnBack")->click();
    }

    // Ticks only these items of the accounts checklist.
    static void tickAccounts(TFrmExport &w, std::initializer_list<int> items)
    {
        child<QPushButton>(w, "BtnNone")->click();
        for (int i : items)
            child<QListWidget>(w, "CkLstAccount")->item(i)->setCheckState(Qt::Checked);
    }

    // Selecting a grid row chooses the group; in the shared table's ACTGRPORD order row 1 is
    // Resolved.
    static void chooseGroupRow(TFrmExport &w, int row) { child<QTableView>(w, "DBGrid1")->selectRow(row); }

    qmktest::TempIni ini;
    QString output;
};

TEST_F(ExportWizardTest, PagesMoveWithNextAndBackAndOnlyFinishExports)
{
    TFrmExport w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Export Wizard");
    EXPECT_EQ(w.page(), 1);
    EXPECT_FALSE(child<QPushButton>(w, "BtnBack")->isEnabled());
    EXPECT_TRUE(child<QLabel>(w, "LblPage1")
                    ->text()
                    .startsWith("Welcome to the Quillmark Export Wizard.  The wizard will guide you"));
    EXPECT_EQ(child<QLineEdit>(w, "EdFileName")->text(), dir + "QMKExport.Txt")
        << "defaults of a data folder without settings";
    EXPECT_EQ(child<QListWidget>(w, "CkLstAccount")->count(), 65);
    EXPECT_EQ(child<QListWidget>(w, "CkLstAccount")->item(7)->text(), "Total Charges ");
    EXPECT_EQ(child<QListWidget>(w, "CkLstAccount")->item(21)->text(), "Insurance Policy 2 Number");
    EXPECT_EQ(child<QListWidget>(w, "CkLstAccount")->item(64)->checkState(), Qt::Checked);

    // Each page has a heading of its own.
    const QStringList headings{"Welcome",          "Account Group and Database",
                               "Fields to Export", "Records and Type of Export",
                               "Output File",      "Export"};
    EXPECT_EQ(child<QLabel>(w, "LblPageTitle")->text(), headings[0]);
    // Next keeps its Next caption on pages 2 to 5 and Back is enabled on all of them.
    for (int page = 2; page <= 5; ++page) {
        child<QPushButton>(w, "BtnNext")->click();
        EXPECT_EQ(child<QLabel>(w, "LblPageTitle")->text(), headings[page - 1]);
        EXPECT_EQ(child<QStackedWidget>(w, "Pages")->currentIndex(), page - 1);
        EXPECT_EQ(child<QPushButton>(w, "BtnNext")->text(), "&Next  >");
        EXPECT_TRUE(child<QPushButton>(w, "BtnBack")->isEnabled());
    }
    // Only the sixth page turns Next into Finish, and going back restores the caption, so the
    // caption follows the page shown.
    child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(w.page(), 6);
    EXPECT_EQ(child<QLabel>(w, "LblPageTitle")->text(), headings[5]);
    EXPECT_EQ(child<QPushButton>(w, "BtnNext")->text(), "&Finish");
    child<QPushButton>(w, "BtnBack")->click();
    EXPECT_EQ(w.page(), 5);
    EXPECT_EQ(child<QLabel>(w, "LblPageTitle")->text(), headings[4]);
    EXPECT_EQ(child<QPushButton>(w, "BtnNext")->text(), "&Next  >");
    child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(w.page(), 6);
    EXPECT_EQ(child<QPushButton>(w, "BtnNext")->text(), "&Finish");
    EXPECT_FALSE(QFile::exists(dir + "QMKExport.Txt")) << "nothing is written before Finish";

    // The fields page shows the checklist of the chosen database; None and All touch only it.
    goToPage(w, 2);
    // Choosing Notes on page 2 swaps the checklist shown on page 3; None then clears every note
    // choice while the first account field stays ticked.
    child<QRadioButton>(w, "RBNotes")->setChecked(true);
    child<QPushButton>(w, "BtnNext")->click();
    EXPECT_TRUE(child<QListWidget>(w, "CkLstNotes")->isVisible());
    EXPECT_FALSE(child<QListWidget>(w, "CkLstAccount")->isVisible());
    child<QPushButton>(w, "BtnNone")->click();
    EXPECT_EQ(w.choices().noteFields, (std::array<bool, 5>{false, false, false, false, false}));
    EXPECT_TRUE(w.choices().accountFields[0]);
    child<QPushButton>(w, "BtnAll")->click();
    EXPECT_EQ(w.choices().noteFields, (std::array<bool, 5>{true, true, true, true, true}));
    goToPage(w, 2);
    child<QRadioButton>(w, "RBAccounts")->setChecked(true);
    child<QPushButton>(w, "BtnNext")->click();
    EXPECT_TRUE(child<QListWidget>(w, "CkLstAccount")->isVisible());
    EXPECT_FALSE(child<QListWidget>(w, "CkLstNotes")->isVisible());
    // Cancel rejects and hides the wizard, and no settings file is written.
    child<QPushButton>(w, "BtnCancel")->click();
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(settingsWritten()) << "Cancel keeps no choices";
}

TEST_F(ExportWizardTest, FinishWritesTheChosenGroupShowsProgressAndKeepsTheChoices)
{
    TFrmExport w;
    w.show();
    goToPage(w, 2);
    chooseGroupRow(w, 1);
    EXPECT_EQ(w.chosenGroup(), "Resolved");
    goToPage(w, 3);
    // Only the first two account fields are ticked, so the output holds number and name and the
    // kept settings have item 2 off.
    tickAccounts(w, {0, 1});
    goToPage(w, 4);
    child<QRadioButton>(w, "RBNotExported")->setChecked(true);
    goToPage(w, 5);
    // Queues the picked name and a Yes to the question about creating a file that does not exist
    // yet; the picker is opened on the current default name.
    dialogs.pushFileName(output).pushAnswer(ui::Answer::Yes);
    child<QPushButton>(w, "Button1")->click();
    EXPECT_EQ(child<QLineEdit>(w, "EdFileName")->text(), output);
    const std::vector<ui::DialogCall> picks = dialogs.calls(ui::DialogCall::Kind::SaveFile);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].title, "Select Export File Name");
    EXPECT_EQ(picks[0].text, dir + "QMKExport.Txt");
    EXPECT_TRUE(dialogs.messageTexts().value(0).contains("This file does not exist."));

    // The name and the bar follow the export on a clock of a few times a second: each account
    // shows when the export takes longer than that between them.
    QStringList progress;
    QProgressBar *bar = child<QProgressBar>(w, "ProgressBar1");
    const QLabel *account = child<QLabel>(w, "LblAccountName");
    // Each nonzero bar value records the account label shown at that moment; sleeping past the
    // pacer's screen interval lets the label be refreshed before the next account.
    QObject::connect(bar, &QProgressBar::valueChanged, [&](int value) {
        if (value > 0 && account->isVisible()) {
            progress << QString("%1/%2 %3").arg(value).arg(bar->maximum()).arg(account->text());
            QThread::msleep(ui::ProgressPacer::DefaultScreenMs + 10);
        }
    });
    goToPage(w, 6);
    child<QPushButton>(w, "BtnNext")->click();

    // Not-exported records leave out R-1, which SetUp marked, so Baker and Cole remain, in name
    // order, each value quoted and comma separated, with CRLF line endings.
    EXPECT_EQ(read(output), "\"R-2\",\"Baker\"\r\n\"R-3\",\"Cole\"\r\n");
    EXPECT_EQ(marks("_Accounts.dbf"), "R-3T R-1T R-2T");
    // The bar counts all three accounts, Adams included, though Adams is not written.
    EXPECT_EQ(progress.mid(0, 3), (QStringList{"1/3 Adams", "2/3 Baker", "3/3 Cole"}));
    // After the export only the Close button stays enabled and the bar is hidden.
    EXPECT_EQ(child<QPushButton>(w, "BtnCancel")->text(), "&Close");
    EXPECT_TRUE(child<QPushButton>(w, "BtnCancel")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(w, "BtnNext")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(w, "BtnBack")->isEnabled());
    EXPECT_FALSE(child<QProgressBar>(w, "ProgressBar1")->isVisible());
    EXPECT_EQ(child<QLabel>(w, "LblFinish")->text(),
              "The export process is complete.  A file called, " + output + ", has been created.");

    // The kept settings hold the record choice, the output file and the account field ticks, with
    // item 2 under key "2"; no FieldDelimiter entry is written.
    const ini::IniFile cfg(dir + "QMKExport.CFG");
    EXPECT_EQ(cfg.readString("Settings", "Records"), "3");
    EXPECT_EQ(cfg.readString("Settings", "OutputFile"), output);
    EXPECT_EQ(cfg.readString("Account", "2"), "0");
    EXPECT_FALSE(cfg.valueExists("Settings", "FieldDelimiter"));

    child<QPushButton>(w, "BtnCancel")->click();
    // Closing after a finished export accepts the dialog, unlike Cancel before it.
    EXPECT_EQ(w.result(), QDialog::Accepted);

    // The next wizard starts from the kept choices.
    TFrmExport again;
    EXPECT_TRUE(child<QRadioButton>(again, "RBNotExported")->isChecked());
    EXPECT_EQ(child<QLineEdit>(again, "EdFileName")->text(), output);
    EXPECT_EQ(child<QListWidget>(again, "CkLstAccount")->item(2)->checkState(), Qt::Unchecked);
    EXPECT_EQ(child<QListWidget>(again, "CkLstAccount")->item(1)->checkState(), Qt::Checked);
}

TEST_F(ExportWizardTest, BrowseKeepsTheNameWhenCancelledAndAsksAgainWhenCreationIsDeclined)
{
    TFrmExport w;
    goToPage(w, 5);
    child<QPushButton>(w, "Button1")->click(); // picker cancelled
    EXPECT_EQ(child<QLineEdit>(w, "EdFileName")->text(), dir + "QMKExport.Txt");
    // Second browse: new.txt does not exist and No declines creating it, so the picker opens again
    // on new.txt and then takes the existing AccountGroups.txt without asking.
    dialogs.pushFileName(dir + "new.txt").pushAnswer(ui::Answer::No).pushFileName(dir + "AccountGroups.txt");
    // Creates the file empty so that it exists when it is picked.
    QFile(dir + "AccountGroups.txt").open(QIODevice::WriteOnly);
    child<QPushButton>(w, "Button1")->click();
    EXPECT_EQ(child<QLineEdit>(w, "EdFileName")->text(), dir + "AccountGroups.txt")
        << "an existing file needs no question";
    // One cancelled pick plus two picks in the second browse make three picker calls.
    EXPECT_EQ(dialogs.calls(ui::DialogCall::Kind::SaveFile).size(), 3u);
    EXPECT_EQ(dialogs.calls(ui::DialogCall::Kind::SaveFile).back().text, dir + "new.txt");
}

TEST_F(ExportWizardTest, NotesInFixedWidthWithTheDefaultFileWhenNoneIsNamed)
{
    // An output name of blanks counts as none; the field cleared below likewise falls back to
    // QMKExport.Txt in the data folder.
    ini::IniFile(dir + "QMKExport.CFG").writeString("Settings", "OutputFile", "  ");
    TFrmExport w;
    goToPage(w, 2);
    chooseGroupRow(w, 1);
    child<QRadioButton>(w, "RBNotes")->setChecked(true);
    goToPage(w, 3);
    // Only note items 0 and 4 stay ticked.
    child<QListWidget>(w, "CkLstNotes")->item(1)->setCheckState(Qt::Unchecked);
    child<QListWidget>(w, "CkLstNotes")->item(2)->setCheckState(Qt::Unchecked);
    child<QListWidget>(w, "CkLstNotes")->item(3)->setCheckState(Qt::Unchecked);
    goToPage(w, 4);
    child<QRadioButton>(w, "RBFixed")->setChecked(true);
    // Exported records select the one note, which SetUp marked.
    child<QRadioButton>(w, "RBExported")->setChecked(true);
    goToPage(w, 6);
    child<QLineEdit>(w, "EdFileName")->clear();
    child<QPushButton>(w, "BtnNext")->click();
    // The first column is 80 characters wide (R-1 plus 77 blanks), and the memo's second line
    // starts on a new line indented by the same 80 blanks.
    EXPECT_EQ(read(dir + "QMKExport.Txt"),
              "R-1" + QString(77, ' ') + "first\r\n" + QString(80, ' ') + "second\r\n");
    EXPECT_EQ(child<QLineEdit>(w, "EdFileName")->text(), dir + "QMKExport.Txt");
    // The fixed-width choice is kept under ExportType.
    EXPECT_EQ(ini::IniFile(dir + "QMKExport.CFG").readString("Settings", "ExportType"), "1");
}

TEST_F(ExportWizardTest, FixedWidthOfARealGroupIsWrittenAndTheLastPageListsTheCutValues)
{
    {
        // The table is closed at the end of this block, before the wizard opens the group.
        dbf::Table accounts;
        accounts.open(dir + "Resolved_Accounts.dbf");
        for (accounts.first(); !accounts.eof(); accounts.next()) {
            accounts.edit();
            // Every account gets a status note that is cut in fixed width and a large total that
            // is written whole.
            accounts.setMemo("STATNOTE", "Waiting on the payer's reply");
            accounts.setNumber("TOTALCHGS", 123456789.25);
            accounts.post();
        }
    }
    TFrmExport w;
    w.show();
    goToPage(w, 2);
    chooseGroupRow(w, 1);
    goToPage(w, 4);
    child<QRadioButton>(w, "RBFixed")->setChecked(true);
    goToPage(w, 6);
    auto *cuts = child<exchange::ListPanel>(w, "Cuts");
    // The cut list stays hidden until an export has cut something.
    EXPECT_FALSE(cuts->isVisible());
    child<QLineEdit>(w, "EdFileName")->setText(output);
    child<QPushButton>(w, "BtnNext")->click();
    // One cut per account gives the count of 3.
    EXPECT_EQ(child<QLabel>(w, "LblFinish")->text(),
              "The export process is complete.  A file called, " + output
                  + ", has been created.\n\n3 values were cut to fit their fixed-width column; "
                    "the list below names the fields.");
    ASSERT_TRUE(cuts->isVisible());
    EXPECT_EQ(cuts->lines(), QStringList({"3 values of Account Status Note were cut to their column."}));
    EXPECT_TRUE(read(output).contains("123456789.25"));
    EXPECT_EQ(marks("_Accounts.dbf"), "R-3T R-1T R-2T");

    const QString saved = dir + "cuts.txt";
    dialogs.pushFileName(saved);
    child<QPushButton>(*cuts, "BtnSaveList")->click();
    const std::vector<ui::DialogCall> picks = dialogs.calls(ui::DialogCall::Kind::SaveFile);
    ASSERT_FALSE(picks.empty());
    EXPECT_EQ(picks.back().text, dir + "Cut values.txt"); // beside the export file
    // The saved list ends its line with CRLF.
    EXPECT_EQ(read(saved), "3 values of Account Status Note were cut to their column.\r\n");
}

TEST_F(ExportWizardTest, ForceCloseActsAsCancelAndStopsAnExportUnderWay)
{
    {
        TFrmExport w;
        w.show();
        goToPage(w, 3);
        // A force close on a middle page rejects and hides the wizard like Cancel.
        postForceClose(&w);
        // Delivers the posted event now, since no event loop runs in this test.
        QCoreApplication::sendPostedEvents(&w);
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    {
        TFrmExport w;
        w.show();
        goToPage(w, 2);
        chooseGroupRow(w, 1);
        goToPage(w, 6);
        child<QLineEdit>(w, "EdFileName")->setText(output);
        // The close is posted when the bar reaches 2, so the export sees it while processing
        // events between accounts and stops.
        QObject::connect(child<QProgressBar>(w, "ProgressBar1"), &QProgressBar::valueChanged, &w, [&w](int value) {
            // Slow enough that the next account shows, and the events after it run.
            QThread::msleep(ui::ProgressPacer::DefaultScreenMs + 10);
            if (value == 2)
                postForceClose(&w);
        });
        child<QPushButton>(w, "BtnNext")->click();
        EXPECT_FALSE(w.isVisible());
        EXPECT_EQ(w.result(), QDialog::Rejected);
        EXPECT_FALSE(QFile::exists(output)) << "a stopped export leaves no file";
        // No partial or temporary file starting with export is left, hidden ones included.
        EXPECT_EQ(QDir(dir).entryList({"export*"}, QDir::Files | QDir::Hidden), QStringList{});
        // The marks are as SetUp left them, so the stopped export marked nothing.
        EXPECT_EQ(marks("_Accounts.dbf"), "R-3- R-1T R-2-");
        EXPECT_FALSE(settingsWritten());
    }
    {
        TFrmExport w;
        w.show();
        // The default group with a valid output file, so this export runs to completion first.
        goToPage(w, 6);
        child<QLineEdit>(w, "EdFileName")->setText(output);
        child<QPushButton>(w, "BtnNext")->click();
        ASSERT_EQ(child<QPushButton>(w, "BtnCancel")->text(), "&Close");
        // Once Cancel reads Close, a force close simply closes the wizard.
        postForceClose(&w);
        QCoreApplication::sendPostedEvents(&w);
        EXPECT_FALSE(w.isVisible()) << "after an export the wizard can only be closed";
    }
}

TEST_F(ExportWizardTest, ExecuteRecordsTheWizardAsTheActiveDialog)
{
    QString seen;
    // Matches any modal dialog, records its name only if the app state holds it as the active
    // dialog, and force-closes it so execute returns.
    qmktest::whenModalMatches([](QWidget *) { return true; },
                              [&seen](QWidget *modal) {
                                  if (modal == qmk::appState().ActiveDialogHandle)
                                      seen = modal->objectName();
                                  postForceClose(modal);
                              });
    EXPECT_EQ(TFrmExport::execute(nullptr), QDialog::Rejected);
    EXPECT_EQ(seen, "FrmExport");
}

TEST_F(ExportWizardTest, FailuresCloseTheWizardWithTheirMessageAndChangeNothing)
{
    struct Case
    {
        const char *name;
        std::function<void()> prepare;
        QString file;
        QString message;
    };
    // The second case removes the group's fields table for good; it runs last, so the first case
    // still has that table.
    const std::vector<Case> cases = {
        {"output folder missing", [] {}, dir + "missing/out.txt", "Unable to create export file."},
        {"group table missing", [this] { QFile::remove(dir + "Resolved_Fields.dbf"); }, output,
         "Unable to open the file: " + dir + "Resolved_Fields.dbf\nthe table file does not exist"},
    };
    for (const Case &c : cases) {
        dialogs.clear();
        // Cleared before each case so the flag shows this case's failure alone.
        qmk::appState().TableOpenFailed = false;
        c.prepare();
        TFrmExport w;
        w.show();
        goToPage(w, 2);
        chooseGroupRow(w, 1);
        goToPage(w, 6);
        child<QLineEdit>(w, "EdFileName")->setText(c.file);
        child<QPushButton>(w, "BtnNext")->click();
        // Exactly one message, the case's own.
        EXPECT_EQ(dialogs.messageTexts(), QStringList{c.message}) << c.name;
        EXPECT_FALSE(w.isVisible()) << c.name;
        EXPECT_TRUE(qmk::appState().TableOpenFailed) << c.name;
        EXPECT_FALSE(QFile::exists(c.file)) << c.name;
        EXPECT_FALSE(settingsWritten()) << c.name;
        EXPECT_EQ(marks("_Accounts.dbf"), "R-3- R-1T R-2-") << c.name;
    }

    // The reset of the marks fails the same way and changes nothing.
    dialogs.clear();
    // With the notes table gone, the reset fails on it.
    QFile::remove(dir + "Resolved_Notes.dbf");
    TFrmExport w;
    w.show();
    goToPage(w, 2);
    chooseGroupRow(w, 1);
    goToPage(w, 4);
    child<QPushButton>(w, "BtnReset")->click();
    EXPECT_EQ(
        dialogs.messageTexts(),
        QStringList{"Unable to open the file: " + dir + "Resolved_Notes.dbf\nthe table file does not exist"});
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(marks("_Accounts.dbf"), "R-3- R-1T R-2-");
    // The busy cursor is restored even though the reset failed.
    EXPECT_FALSE(QApplication::overrideCursor());
}

TEST_F(ExportWizardTest, ATableAsOutputFileIsRefusedByNameAndTheWizardStaysOpen)
{
    // Keeps the table's bytes to show later that the export never wrote text into it.
    const QByteArray before = [&] {
        QFile f(dir + "Resolved_Accounts.dbf");
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    qmk::appState().TableOpenFailed = false;
    {
        TFrmExport w;
        w.show();
        goToPage(w, 2);
        chooseGroupRow(w, 1);
        goToPage(w, 6);
        child<QLineEdit>(w, "EdFileName")->setText(dir + "Resolved_Accounts.dbf");
        // The refusal names the table and leaves the wizard on its last page with Back and Finish
        // still usable.
        child<QPushButton>(w, "BtnNext")->click();
        ASSERT_EQ(dialogs.messageTexts().size(), 1);
        EXPECT_TRUE(dialogs.messageTexts().first().contains("Resolved_Accounts.dbf"));
        EXPECT_TRUE(dialogs.messageTexts().first().contains("cannot be written over"));
        // The user can go back and choose another file.
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(child<QPushButton>(w, "BtnBack")->isEnabled());
        EXPECT_EQ(child<QPushButton>(w, "BtnNext")->text(), "&Finish");
        EXPECT_EQ(marks("_Accounts.dbf"), "R-3- R-1T R-2-");
        // A second Finish with another file exports, and Adams' R-1 comes first in name order.
        child<QLineEdit>(w, "EdFileName")->setText(output);
        child<QPushButton>(w, "BtnNext")->click();
        EXPECT_TRUE(read(output).startsWith("\"R-1\""));
    }
    QFile f(dir + "Resolved_Accounts.dbf");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NE(f.readAll(), before); // marked as exported by the second run, never written over with text
    // A refused name is not a table-open failure, so the flag stays clear.
    EXPECT_FALSE(qmk::appState().TableOpenFailed);
}

TEST_F(ExportWizardTest, AFailedExportDoesNotOutliveTheWizard)
{
    qmk::appState().TableOpenFailed = false;
    {
        TFrmExport w;
        w.show();
        goToPage(w, 6);
        child<QLineEdit>(w, "EdFileName")->setText(dir + "missing/out.txt");
        child<QPushButton>(w, "BtnNext")->click();
        // The flag is set while the wizard exists; destroying it at the end of this block clears
        // it again.
        EXPECT_TRUE(qmk::appState().TableOpenFailed);
    }
    EXPECT_FALSE(qmk::appState().TableOpenFailed);
}

TEST_F(ExportWizardTest, WithoutCarriersTheDesignDefaultsStayAndOnlyNotesCanBeExported)
{
    // A saved record choice, to show that it is not applied when the carriers table is missing.
    ini::IniFile(dir + "QMKExport.CFG").writeString("Settings", "Records", "3");
    // Without Carriers.dbf the wizard reports the missing table when it is built and keeps its
    // design defaults instead of the saved settings.
    QFile::remove(dir + "Carriers.dbf");
    TFrmExport w;
    w.show();
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"Unable to open the file: " + dir + "Carriers.dbf\nthe table file does not exist"});
    EXPECT_TRUE(qmk::appState().TableOpenFailed);
    EXPECT_TRUE(child<QRadioButton>(w, "RBAccounts")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(w, "RBAllRecords")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(w, "RBDelimited")->isChecked());
    EXPECT_EQ(child<QLineEdit>(w, "EdFileName")->text(), "");
    EXPECT_EQ(child<QListWidget>(w, "CkLstAccount")->item(0)->checkState(), Qt::Unchecked);

    goToPage(w, 2);
    chooseGroupRow(w, 1);
    goToPage(w, 6);
    child<QLineEdit>(w, "EdFileName")->setText(output);
    child<QPushButton>(w, "BtnNext")->click();
    // An account export needs the carriers, so Finish is refused with a message and the wizard
    // stays on its last page.
    EXPECT_TRUE(dialogs.messageTexts().last().contains("insurance carriers could not be opened"));
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(QFile::exists(output));
    EXPECT_TRUE(child<QPushButton>(w, "BtnBack")->isEnabled());

    goToPage(w, 2);
    child<QRadioButton>(w, "RBNotes")->setChecked(true);
    goToPage(w, 3);
    child<QListWidget>(w, "CkLstNotes")->item(1)->setCheckState(Qt::Checked);
    goToPage(w, 6);
    child<QPushButton>(w, "BtnNext")->click();
    // The output then holds only the note description.
    EXPECT_EQ(read(output), "Called\r\n");
    EXPECT_EQ(child<QPushButton>(w, "BtnCancel")->text(), "&Close");
}

TEST_F(ExportWizardTest, ResetClearsEveryMarkOfTheGroupWithAStatusWindow)
{
    TFrmExport w;
    w.show();
    goToPage(w, 2);
    chooseGroupRow(w, 1);
    child<QRadioButton>(w, "RBAccounts")->setChecked(true);
    goToPage(w, 4);
    bool statusShown = false;
    // A zero timer runs only when the reset processes events, so it sees whether the status window
    // is visible during the reset.
    QTimer::singleShot(0, [&] {
        for (qmk::TFrmStatus *s : w.findChildren<qmk::TFrmStatus *>())
            statusShown = statusShown || s->isVisible();
    });
    child<QPushButton>(w, "BtnReset")->click();
    EXPECT_TRUE(statusShown);
    // The status window is deleted once the reset ends.
    EXPECT_TRUE(w.findChildren<qmk::TFrmStatus *>().isEmpty());
    EXPECT_EQ(marks("_Accounts.dbf"), "R-3F R-1F R-2F");
    EXPECT_EQ(marks("_Notes.dbf"), "R-1F") << "notes too, whichever database is chosen";
    EXPECT_TRUE(w.isVisible());
    // A finished reset leaves the wizard open on page 4.
    EXPECT_EQ(w.page(), 4);
    EXPECT_FALSE(QApplication::overrideCursor());

    // The session's end stops a reset under way and closes the wizard.
    {
        // Every account is marked again, so a stopped reset shows which accounts it reached.
        dbf::Table accounts;
        accounts.open(dir + "Resolved_Accounts.dbf");
        for (accounts.first(); !accounts.eof(); accounts.next()) {
            accounts.edit();
            accounts.setBoolean("EXPORTED", true);
            accounts.post();
        }
    }
    // This timer fires once the second reset first processes events.
    QTimer::singleShot(0, &w, [&w] {
        postForceClose(&w);
        // The reset shows its accounts and lets events run on a clock: slow enough that the next
        // account shows and the events after it run.
        for (qmk::TFrmStatus *s : w.findChildren<qmk::TFrmStatus *>())
            QObject::connect(child<QProgressBar>(*s, "ProgressBar1"), &QProgressBar::valueChanged, s,
                             [] { QThread::msleep(ui::ProgressPacer::DefaultEventsMs + 10); });
        QThread::msleep(ui::ProgressPacer::DefaultScreenMs + 10);
    });
    child<QPushButton>(w, "BtnReset")->click();
    // The posted close ends the reset early and closes the wizard.
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(marks("_Accounts.dbf").startsWith("R-3T")) << "Cole, the last in name order, was never reached";
    EXPECT_TRUE(w.findChildren<qmk::TFrmStatus *>().isEmpty());
}

} // namespace
