/*
 * Drives the batch-letters window through its four steps from tests: choose a letter, choose
 * patients, generate, finalize. Scripted answers stand in for message boxes, and handlers act on
 * each modal dialog as it opens. The fixture fills a temporary data folder with two accounts and
 * fixes today's date. Helpers run each step by clicking the window's buttons and read back the
 * filed letters and the leftover work files beginning with "7". Tests check which buttons each
 * step enables, which messages appear, and what cancelling, finalizing or a forced session end
 * leave in the letters table and the folder.
 */
#include "letters/BatchLetters.h"
#include "letters/TFrmBatchLetters.h"
#include "letters/TFrmBatchPreview.h"
#include "letters/TFrmSelectLetter.h"
#include "letters/TFrmSelectPatients.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/EditorGateway.h"
#include "core/ForceClose.h"
#include "core/SharedTables.h"
#include "core/TFrmStatus.h"
#include "core/TableRoutines.h"
#include "platform/dbf/TableModel.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/Memo.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/ModalWatch.h"
#include "support/TestSupport.h"
#include "BatchDataFolder.h"
#include "support/NamedWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using qmktest::named;

namespace {

using letters::TFrmBatchLetters;

// Acts on the next modal dialog of type T as soon as it shows.
template <typename T> void whenShown(std::function<void(T *)> act)
{
    qmktest::whenModal<T>(act);
}

class BatchWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Wrapped so a fatal failure while preparing the folder stops SetUp, and gtest then skips
        // the test body.
        ASSERT_NO_FATAL_FAILURE(useBatchDataFolder(mFolder.path(), QStringLiteral("7")));

        dbf::Table t;
        t.open(mFolder.path() + "Working_Accounts.dbf");
        // Accounts 100 and 200 are the ones tests tick by number; their PATNAME is what the
        // preview's name label shows, e.g. "Patient 200".
        for (const char *n : {"100", "200"}) {
            t.append();
            t.setText("ACTNUMBER", n);
            t.setText("ACTNAME", QStringLiteral("Name %1").arg(n));
            t.setText("PATNAME", QStringLiteral("Patient %1").arg(n));
            t.post();
        }
        // A fixed date keeps the run independent of the real day; TearDown's reset undoes it.
        qmk::Clock::setToday(QDate(2026, 5, 4));
    }
    void TearDown() override
    {
        qmk::Clock::reset();
        // Closes the shared tables so none carries over into the next test's folder.
        qmk::SharedTables::instance().closeAll();
    }

    // Work files are the ones whose names start with "7", the value given to useBatchDataFolder;
    // the first test counts six of them right after the window opens.
    QStringList workFiles() const { return QDir(mFolder.path()).entryList({"7*"}, QDir::Files); }
    // Returns each filed letter as "account|letter name|description", e.g. "200|<letter>|First
    // appeal".
    QStringList letterRows() const
    {
        dbf::Table t;
        t.open(mFolder.path() + "Working_Letters.dbf");
        QStringList out;
        for (t.first(); !t.eof(); t.next())
            out << t.text("ACTNUMBER") + "|" + t.text("LETTERNAME") + "|" + t.text("DESC");
        return out;
    }

    // Step 1 with the first letter listed; returns its name.
    QString selectLetter(TFrmBatchLetters &w, bool blank = false)
    {
        QString name;
        // The handler fills in name by reference while the modal dialog runs inside the click
        // below.
        whenShown<letters::TFrmSelectLetter>([&](letters::TFrmSelectLetter *dlg) {
            EXPECT_EQ(dlg->windowTitle(), "Select Letter");
            EXPECT_TRUE(named<QLabel>(dlg, "LblExplain")->isHidden());
            EXPECT_TRUE(named<QPushButton>(dlg, "BtnHelp")->isHidden());
            // This description ends up in the DESC field of every filed letter.
            named<QLineEdit>(dlg, "EdLetterDesc")->setText("First appeal");
            // With no current item the name stays empty, which the first test asserts against.
            if (const QListWidgetItem *letter = named<QListWidget>(dlg, "LBLetters")->currentItem())
                name = letter->text();
            // A blank letter makes the window show "Blank Letter" and leaves the template text
            // empty.
            named<QCheckBox>(dlg, "CkBxBlank")->setChecked(blank);
            named<QPushButton>(dlg, "BtnOK")->click();
        });
        named<QPushButton>(w, "BtnSelectLetter")->click();
        return name;
    }

    // Step 2 ticking the given existing account (none for an empty number).
    void selectPatients(TFrmBatchLetters &w, const QString &account)
    {
        whenShown<letters::TFrmSelectPatients>([account](letters::TFrmSelectPatients *dlg) {
            dbf::TableModel *m = dlg->patientsModel();
            // Fetches every row first, so an account beyond the model's first batch can still be
            // found.
            while (m->canFetchMore())
                m->fetchMore();
            // Column 1 holds the account number and column 0 the tick box; an empty account ticks
            // nothing, leaving only rows already marked in the table.
            for (int row = 0; !account.isEmpty() && row < m->rowCount(); ++row)
                if (m->index(row, 1).data().toString() == account)
                    m->setData(m->index(row, 0), Qt::Checked, Qt::CheckStateRole);
            named<QPushButton>(dlg, "Button4")->click();
        });
        named<QPushButton>(w, "BtnSelectPatients")->click();
    }

    void generate(TFrmBatchLetters &w, QString *previewName = nullptr)
    {
        // The name label L1 is read only when a place for it is given.
        whenShown<letters::TFrmBatchPreview>([previewName](letters::TFrmBatchPreview *dlg) {
            EXPECT_EQ(dlg->windowTitle(), "Preview Batch Letters");
            EXPECT_EQ(named<QPushButton>(dlg, "BtnOk")->text(), "Close");
            if (previewName)
                *previewName = named<QLabel>(dlg, "L1")->text();
            named<QPushButton>(dlg, "BtnOk")->click();
        });
        named<QPushButton>(w, "BtnGenerate")->click();
    }

    qmktest::TempFolder mFolder;
    // Queues answers for questions (pushAnswer, pushPrintToFile) and records each message shown
    // (messageTexts); tests call clear between cases.
    ui::ScriptedDialogs mDialogs;
};

// Holds the six step buttons' enabled states in window order; the defaulted == lets one EXPECT_EQ
// compare them all.
struct Enabled
{
    bool select, edit, patients, generate, print, finalize;
    bool operator==(const Enabled &) const = default;
};

Enabled enabled(const TFrmBatchLetters &w)
{
    const auto on = [&w](const char *button) { return named<QPushButton>(w, button)->isEnabled(); };
    return {on("BtnSelectLetter"), on("BtnEditLetter"), on("BtnSelectPatients"),
            on("BtnGenerate"),     on("BtnPrint"),      on("BtnFinalize")};
}

TEST_F(BatchWindowTest, TheFourStepsRunInOrderAndFinalizeFilesTheLetters)
{
    TFrmBatchLetters w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Process Batch Letters");
    EXPECT_EQ(named<QLabel>(w, "LblLetterName")->text(), "No Letter Selected");
    EXPECT_EQ(named<QLabel>(w, "LblPatientsSelected")->text(), "0 Existing Patients Selected, 0 New Patients");
    // At first only Select Letter is enabled (Cancel is checked apart).
    EXPECT_EQ(enabled(w), (Enabled{true, false, false, false, false, false}));
    EXPECT_TRUE(named<QPushButton>(w, "BtnCancel")->isEnabled());
    EXPECT_EQ(workFiles().size(), 6); // batch and letter: .dbf, .dbt, .mdx

    const QString letterName = selectLetter(w);
    ASSERT_FALSE(letterName.isEmpty());
    EXPECT_EQ(named<QLabel>(w, "LblLetterName")->text(), letterName);
    // A chosen letter enables editing it and choosing patients.
    EXPECT_EQ(enabled(w), (Enabled{true, true, true, false, false, false}));

    selectPatients(w, "200");
    EXPECT_EQ(named<QLabel>(w, "LblPatientsSelected")->text(), "1 Existing Patients Selected, 0 New Patients");
    // One ticked patient enables Generate.
    EXPECT_EQ(enabled(w), (Enabled{true, true, true, true, false, false}));

    QString previewName;
    generate(w, &previewName);
    EXPECT_EQ(previewName, "Patient 200");
    // A generated batch enables Print and Finalize.
    EXPECT_EQ(enabled(w), (Enabled{true, true, true, true, true, true}));

    // "No" to printing first finalizes at once.
    mDialogs.pushAnswer(ui::Answer::No);
    named<QPushButton>(w, "BtnFinalize")->click();
    // The No answer skips printing; the window then accepts and hides, files one letter for
    // account 200 and removes every work file.
    EXPECT_EQ(mDialogs.messageTexts().last(), "Process complete.");
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(letterRows(), QStringList({"200|" + letterName + "|First appeal"}));
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
}

TEST_F(BatchWindowTest, EditingTheTemplateOrChoosingAgainTakesBackPrintAndFinalize)
{
    TFrmBatchLetters w;
    w.show();
    selectLetter(w, true);
    EXPECT_EQ(named<QLabel>(w, "LblLetterName")->text(), "Blank Letter");
    EXPECT_TRUE(w.batch().templateText().isEmpty());
    selectPatients(w, "100");
    generate(w);
    ASSERT_TRUE(named<QPushButton>(w, "BtnFinalize")->isEnabled());

    qmk::EditorRequest seen;
    // A recording opener stands in for the editor and returns a default result; it is cleared
    // right after, so later code does not keep it.
    qmk::EditorGateway::setOpener([&seen](const qmk::EditorRequest &r) {
        seen = r;
        return qmk::EditorResult{};
    });
    named<QPushButton>(w, "BtnEditLetter")->click();
    qmk::EditorGateway::setOpener(nullptr);
    EXPECT_EQ(seen.mode, qmk::EditorMode::BatchTemplate);
    EXPECT_EQ(seen.field, "STATNOTE");
    EXPECT_EQ(seen.caption, "Batch Letter: Blank Letter");
    EXPECT_EQ(seen.table, &w.batch().TblLetter);
    // Editing the template takes back Print and Finalize, even though the editor returned nothing.
    EXPECT_EQ(enabled(w), (Enabled{true, true, true, true, false, false}));

    generate(w);
    // Choosing patients again, with nothing new ticked, takes back Print and Finalize once more.
    selectPatients(w, "");
    EXPECT_EQ(enabled(w), (Enabled{true, true, true, true, false, false}));
}

TEST_F(BatchWindowTest, GenerationStopsWithItsMessages)
{
    // Case "nobody" has no patients at all. Case "duplicate" types a new patient whose number 100
    // an existing account already holds.
    const struct
    {
        const char *name;
        const char *newNumber; // a new patient typed in the batch, or none
        QString message;
    } cases[] = {
        {"nobody", nullptr, letters::BatchLetters::noPatientsMessage()},
        {"duplicate", "100", letters::BatchLetters::duplicateMessage("Working")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared so each case compares only its own messages.
        mDialogs.clear();
        TFrmBatchLetters w;
        w.show();
        selectLetter(w);
        if (c.newNumber) {
            w.batch().TblBatch.append();
            w.batch().TblBatch.setText("ACTNUMBER", c.newNumber);
            w.batch().TblBatch.post();
        }
        selectPatients(w, "");
        // Clicked directly rather than through generate(), since no preview is expected.
        named<QPushButton>(w, "BtnGenerate")->click();
        EXPECT_EQ(mDialogs.messageTexts(), QStringList({c.message}));
        EXPECT_EQ(enabled(w), (Enabled{true, true, true, true, false, false}));
        // No status dialog is left among the window's children after the stop.
        EXPECT_EQ(w.findChild<QDialog *>("FrmStatus"), nullptr);
    }
}

TEST_F(BatchWindowTest, CancelAfterGenerationAsksBeforeLosingTheBatch)
{
    TFrmBatchLetters w;
    w.show();
    selectLetter(w);
    selectPatients(w, "100");
    generate(w);

    // The first answer, No, keeps the window open after the single warning; the Yes that follows
    // rejects it, files nothing and removes the work files.
    mDialogs.pushAnswer(ui::Answer::No);
    named<QPushButton>(w, "BtnCancel")->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(mDialogs.messageTexts().size(), 1);
    EXPECT_TRUE(mDialogs.messageTexts().first().startsWith("This batch has not been finalized."));

    mDialogs.pushAnswer(ui::Answer::Yes);
    named<QPushButton>(w, "BtnCancel")->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_TRUE(letterRows().isEmpty());
    EXPECT_TRUE(workFiles().isEmpty());
}

TEST_F(BatchWindowTest, WithoutItsTablesTheWindowOnlyOffersCancel)
{
    // Group "Gone" has no tables: the window still opens, reports the missing Gone_Fields.dbf,
    // sets TableOpenFailed, disables all six steps and creates no work files. Only Cancel remains,
    // and it closes the window.
    qmk::appState().setCurrentGroupName(QStringLiteral("Gone"));
    TFrmBatchLetters w;
    w.show();
    EXPECT_EQ(mDialogs.messageTexts(),
              QStringList({"Unable to open the file: " + mFolder.path()
                           + "Gone_Fields.dbf\nthe table file does not exist"}));
    EXPECT_TRUE(qmk::appState().TableOpenFailed);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(enabled(w), (Enabled{false, false, false, false, false, false}));
    EXPECT_TRUE(workFiles().isEmpty());
    named<QPushButton>(w, "BtnCancel")->click();
    EXPECT_FALSE(w.isVisible());
}

// With no account group open there is no batch to make: the window says so and does not open,
// rather than naming a table of no group and offering only greyed-out steps.
TEST_F(BatchWindowTest, WithoutAnOpenGroupTheWindowSaysSoAndDoesNotOpen)
{
    // With an empty group name, execute returns Rejected after showing only the no-group message;
    // the message names no table file.
    qmk::appState().setCurrentGroupName(QString());
    EXPECT_EQ(TFrmBatchLetters::execute(nullptr), QDialog::Rejected);
    EXPECT_EQ(mDialogs.messageTexts(), QStringList({TFrmBatchLetters::noGroupMessage()}));
    EXPECT_FALSE(mDialogs.messageTexts().first().contains("_Fields.dbf"));
    EXPECT_TRUE(workFiles().isEmpty());
}

TEST_F(BatchWindowTest, CancelBeforeGenerationClosesWithoutAQuestion)
{
    TFrmBatchLetters w;
    w.show();
    // Only a letter is chosen, so Cancel closes without asking anything.
    selectLetter(w);
    named<QPushButton>(w, "BtnCancel")->click();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(mDialogs.messageTexts().isEmpty());
}

TEST_F(BatchWindowTest, PrintingFirstMarksTheBatchPrinted)
{
    TFrmBatchLetters w;
    w.show();
    selectLetter(w);
    selectPatients(w, "100");
    generate(w);
    // Yes to printing first sends the batch to batch.pdf; the window stays open, and the batch is
    // marked printed.
    mDialogs.pushAnswer(ui::Answer::Yes);
    mDialogs.pushPrintToFile(mFolder.path() + "batch.pdf");
    named<QPushButton>(w, "BtnFinalize")->click();
    EXPECT_TRUE(w.isVisible()); // printing took the place of the finalize
    EXPECT_TRUE(w.batch().BatchPrinted);
    EXPECT_TRUE(QFile::exists(mFolder.path() + "batch.pdf"));

    // Once the batch is printed, Finalize files without asking and ends with "Process complete.".
    named<QPushButton>(w, "BtnFinalize")->click(); // printed: no question
    EXPECT_EQ(mDialogs.messageTexts().last(), "Process complete.");
    EXPECT_EQ(letterRows().size(), 1);
}

TEST_F(BatchWindowTest, TheSessionsEndClosesWithoutQuestionsOrWriting)
{
    const struct
    {
        const char *name;
        bool insidePatientSelection;
    } cases[] = {{"after generation", false}, {"while patients are chosen", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mDialogs.clear();
        // Allocated on the heap because exec runs its own loop: the steps are started from a zero
        // timer inside that loop, and the window is deleted once exec returns.
        auto *w = new TFrmBatchLetters;
        // The event posted from within the patient selection dialog is sent to this handle.
        qmk::appState().ActiveDialogHandle = w;
        QTimer::singleShot(0, w, [&, w] {
            selectLetter(*w);
            selectPatients(*w, "100");
            generate(*w);
            if (c.insidePatientSelection) {
                whenShown<letters::TFrmSelectPatients>([](letters::TFrmSelectPatients *) {
                    // Posted while Select Patients is modal, so the session's end arrives with a
                    // nested dialog open.
                    QCoreApplication::postEvent(qmk::appState().ActiveDialogHandle, new qmk::ForceCloseEvent);
                });
                named<QPushButton>(w, "BtnSelectPatients")->click();
            } else {
                QCoreApplication::postEvent(w, new qmk::ForceCloseEvent);
            }
        });
        // Either way the window ends Rejected with no messages, nothing filed and no work files
        // left.
        EXPECT_EQ(w->exec(), QDialog::Rejected);
        delete w;
        EXPECT_TRUE(mDialogs.messageTexts().isEmpty()) << mDialogs.messageTexts().join('\n').toStdString();
        EXPECT_TRUE(letterRows().isEmpty());
        EXPECT_TRUE(workFiles().isEmpty());
    }
}

TEST_F(BatchWindowTest, GenerationShowsProgressAndTheSessionsEndCanStopIt)
{
    // Enough letters that the generation outlasts several turns of the window's clock.
    const int patients = qgetenv("QMK_TEST_SMALL") == "1" ? 200 : 400;
    {
        dbf::Table t;
        t.open(mFolder.path() + "Working_Accounts.dbf");
        for (int i = 0; i < patients; ++i) {
            t.append();
            t.setText("ACTNUMBER", QStringLiteral("M-%1").arg(i, 3, 10, QLatin1Char('0')));
            t.setText("ACTNAME", QStringLiteral("Many %1").arg(i));
            t.setBoolean("MISCBOOL", true);
            t.post();
        }
    }
    const struct
    {
        const char *name;
        bool endSession;
    } cases[] = {{"runs to the end", false}, {"session ends half way", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        mDialogs.clear();
        auto *w = new TFrmBatchLetters;
        int ticks = 0;
        int maximum = 0;
        bool previewed = false;
        // Runs while the letters are made: the window keeps handling its events on its clock, and
        // each turn of its loop is counted. The session's end, a quarter of the way in, stops the
        // generation at the next turn.
        QTimer watch;
        watch.setInterval(0);
        // Each timeout that finds a status dialog counts one turn of the window's loop during
        // generation.
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (auto *status = w->findChild<qmk::TFrmStatus *>()) {
                ++ticks;
                const auto *bar = named<QProgressBar>(status, "ProgressBar1");
                maximum = bar->maximum();
                // The bar runs to 5 + patients (asserted below), so this threshold is a quarter of
                // the letters past the first five steps, e.g. 105 of 405 for 400 patients.
                if (c.endSession && bar->value() >= 5 + patients / 4)
                    QCoreApplication::postEvent(w, new qmk::ForceCloseEvent);
            }
        });
        QTimer::singleShot(0, w, [&, w] {
            selectLetter(*w);
            selectPatients(*w, QString());
            // No preview comes when the session ends first; the watch ends with the generation.
            const qmktest::ScopedModalWatch preview =
                qmktest::whenModal<letters::TFrmBatchPreview>([&](letters::TFrmBatchPreview *p) {
                    previewed = true;
                    p->accept();
                });
            watch.start();
            named<QPushButton>(w, "BtnGenerate")->click();
            watch.stop();
            if (!c.endSession) {
                // Answers the unfinalized-batch question that reject raises after a full run.
                mDialogs.pushAnswer(ui::Answer::Yes); // leave without finalizing
                w->reject();
            }
        });
        w->exec();
        // Read before delete, because the window is gone afterwards.
        const bool printEnabled = named<QPushButton>(w, "BtnPrint")->isEnabled();
        delete w;
        // At least two turns show the window kept handling events while letters were made.
        EXPECT_GE(ticks, 2);
        EXPECT_EQ(maximum, 5 + patients);
        EXPECT_EQ(previewed, !c.endSession);
        if (c.endSession) {
            EXPECT_TRUE(mDialogs.messageTexts().isEmpty());
        }
        // Print is enabled only when generation ran to the end.
        EXPECT_EQ(printEnabled, !c.endSession);
        EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
    }
}

TEST_F(BatchWindowTest, ThePreviewShowsEachLetterFromItsTop)
{
    TFrmBatchLetters w;
    w.show();
    selectLetter(w);
    QString longLetter;
    // 120 lines make each letter taller than the preview, so it can scroll.
    for (int i = 1; i <= 120; ++i)
        longLetter += QStringLiteral("Line %1 of a long letter for [~Patient Name~]\n").arg(i);
    w.batch().setTemplate(longLetter.toUtf8());
    selectPatients(w, "100");
    {
        dbf::Table t;
        t.open(mFolder.path() + "Working_Accounts.dbf");
        t.setCurrentTag("ACTNUMBER");
        // Account 200 is flagged after Step 2 closed with only 100 ticked, yet the preview also
        // shows Patient 200.
        ASSERT_TRUE(t.findKey({QStringLiteral("200")}));
        t.edit();
        t.setBoolean("MISCBOOL", true);
        t.post();
    }
    QStringList seen;
    whenShown<letters::TFrmBatchPreview>([&seen](letters::TFrmBatchPreview *dlg) {
        QTextEdit *letter = named<QTextEdit>(dlg, "DBRichEdit1");
        const auto atTop = [&] {
            // Events are processed first, so the scroll bar reflects the letter just loaded.
            QApplication::processEvents();
            QScrollBar *bar = letter->verticalScrollBar();
            seen << QStringLiteral("%1 cursor %2 scroll %3 of %4")
                        .arg(named<QLabel>(dlg, "L1")->text())
                        .arg(letter->textCursor().position())
                        .arg(bar->value())
                        .arg(bar->maximum() > 0 ? "many" : "none");
        };
        atTop();
        named<QPushButton>(dlg, "BtnNext")->click();
        atTop();
        named<QPushButton>(dlg, "BtnPrevious")->click();
        atTop();
        named<QPushButton>(dlg, "BtnOk")->click();
    });
    named<QPushButton>(w, "BtnGenerate")->click();
    // Each letter, including the one returned to with Previous, opens at cursor 0 and scroll 0
    // even though it can scroll.
    EXPECT_EQ(seen,
              QStringList({"Patient 100 cursor 0 scroll 0 of many", "Patient 200 cursor 0 scroll 0 of many",
                           "Patient 100 cursor 0 scroll 0 of many"}));
    // Answers Yes to leaving the generated batch unfinalized.
    mDialogs.pushAnswer(ui::Answer::Yes);
    w.reject();
}

TEST_F(BatchWindowTest, FinalizeRefusesANewPatientAnotherWorkstationAddedAfterGenerate)
{
    TFrmBatchLetters w;
    w.show();
    selectLetter(w);
    // N200 is typed into the batch as a new patient before generation, while no account holds that
    // number.
    w.batch().TblBatch.append();
    w.batch().TblBatch.setText("ACTNUMBER", "N200");
    w.batch().TblBatch.setText("ACTNAME", "Newman");
    w.batch().TblBatch.post();
    selectPatients(w, "100");
    generate(w);
    ASSERT_TRUE(named<QPushButton>(w, "BtnFinalize")->isEnabled());

    // The other workstation's own cursor on the group's accounts.
    {
        // A separate table object appends N200 to the accounts after generation.
        dbf::Table other;
        other.open(mFolder.path() + "Working_Accounts.dbf");
        other.append();
        other.setText("ACTNUMBER", "N200");
        other.setText("ACTNAME", "Newman elsewhere");
        other.post();
    }
    mDialogs.pushAnswer(ui::Answer::No);
    // With No to printing, Finalize stops on the duplicate: the message names the patient, the
    // window stays open and nothing is filed.
    named<QPushButton>(w, "BtnFinalize")->click();
    // The patient is named, as the user is to take it out in Select Patients.
    EXPECT_EQ(mDialogs.messageTexts().last(),
              letters::BatchLetters::duplicateMessage("Working") + "\n\nN200 (Newman).");
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(letterRows().isEmpty());
    dbf::Table accounts;
    accounts.open(mFolder.path() + "Working_Accounts.dbf");
    int n200 = 0;
    for (accounts.first(); !accounts.eof(); accounts.next())
        n200 += accounts.text("ACTNUMBER") == "N200";
    // Only the other workstation's N200 exists, so the refused finalize added no account.
    EXPECT_EQ(n200, 1);
    mDialogs.pushAnswer(ui::Answer::Yes);
    w.reject();
}

TEST_F(BatchWindowTest, TheSessionsEndDuringFinalizeLetsTheFilingFinishFirst)
{
    auto *w = new TFrmBatchLetters;
    QTimer::singleShot(0, w, [&, w] {
        selectLetter(*w);
        selectPatients(*w, "100");
        generate(*w);
        mDialogs.pushAnswer(ui::Answer::No); // finalize without printing
        // Arrives while the letters are being filed.
        QCoreApplication::postEvent(w, new qmk::ForceCloseEvent);
        named<QPushButton>(w, "BtnFinalize")->click();
    });
    EXPECT_EQ(w->exec(), QDialog::Rejected);
    delete w;
    EXPECT_EQ(letterRows().size(), 1);
    // The completion message is not shown when the session ends, and every work file is still
    // removed.
    EXPECT_FALSE(mDialogs.messageTexts().contains("Process complete."));
    EXPECT_TRUE(workFiles().isEmpty()) << workFiles().join(' ').toStdString();
}

} // namespace
