#include "exchange/ConfigSetFile.h"
#include "exchange/ImportSettings.h"
#include "exchange/TFrmConfigSet.h"
#include "exchange/TFrmImport.h"
#include "exchange/ListPanel.h"

#include <QPlainTextEdit>

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/ForceClose.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "ExchangeDataFolder.h"
#include "support/WindowChild.h"

#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTimer>
#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using qmktest::child;

QString wizardFixture(const QString &name)
{
    return qmktest::sourcePath("tests/exchange/fixtures/import/" + name);
}

class ImportWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(qmktest::useInstalledDataFolderCopy(folder.path()));
        qmk::appState().setCurrentUser("012", 10, "Tester", "");
        qmk::DateFormat::setShortFormat("MM/dd/yyyy");
        qmk::Clock::setToday(QDate(2026, 6, 1));
        qmktest::emptyGroupTables(folder.path(), "Working");
        ASSERT_TRUE(QFile::copy(wizardFixture("Accounts.SET"), setPath));
        QFile::setPermissions(setPath, QFile::ReadOwner | QFile::WriteOwner);
        exchange::ImportSettings s;
        s.ConfigSet = setPath;
        s.write();
        ASSERT_TRUE(qmk::OpenDataTable(qmk::SharedTables::instance().TblAccountGroups, "AccountGroups.dbf"));
    }
    void TearDown() override
    {
        qmk::SharedTables::instance().closeAll();
        qmk::DateFormat::setShortFormat(QString());
        qmk::Clock::reset();
    }

    void toFinish(exchange::TFrmImport &w)
    {
        for (int i = 0; i < 6 && child<QPushButton>(w, "BtnNext")->text() != "&Finish"; ++i)
            child<QPushButton>(w, "BtnNext")->click();
        ASSERT_EQ(w.page(), 6);
    }
    QString writeFile(const QByteArray &text) { return qmktest::writeImportFile(folder.file("in.txt"), text); }
    QStringList accountNumbers() { return qmktest::accountNumbersInOrder(folder.file("Working_Accounts.dbf")); }

    qmktest::TempIni ini;
    qmktest::TempFolder folder;
    QString setPath = folder.file("Mine.SET");
    ui::ScriptedDialogs dialogs;
};

TEST_F(ImportWizardTest, PagesFollowTheSource)
{
    exchange::TFrmImport w;
    w.show();
    EXPECT_EQ(w.windowTitle(), "Import Wizard");
    EXPECT_EQ(child<QLineEdit>(w, "ConfigSet")->text(), setPath);
    EXPECT_TRUE(child<QRadioButton>(w, "RdBtnPrompt")->isChecked()); // Overwrite=3 in the set
    EXPECT_FALSE(child<QPushButton>(w, "BtnBack")->isEnabled());
    child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(w.page(), 2);
    EXPECT_TRUE(child<QGroupBox>(w, "GrpConfigSet")->isVisibleTo(&w));
    EXPECT_FALSE(child<QGroupBox>(w, "GrpClaimNumber")->isVisibleTo(&w));
    toFinish(w);
    EXPECT_EQ(child<QStackedWidget>(w, "Notebook1")->currentIndex(), 5);
    child<QPushButton>(w, "BtnBack")->click();
    EXPECT_EQ(w.page(), 5);
    EXPECT_EQ(child<QPushButton>(w, "BtnNext")->text(), "&Next  >");

    // The practice system skips the page on existing records, both ways.
    child<QPushButton>(w, "BtnBack")->click();
    child<QPushButton>(w, "BtnBack")->click();
    child<QPushButton>(w, "BtnBack")->click();
    child<QPushButton>(w, "BtnBack")->click();
    ASSERT_EQ(w.page(), 1);
    child<QRadioButton>(w, "RdBtnMedisoft")->setChecked(true);
    child<QPushButton>(w, "BtnNext")->click();
    EXPECT_TRUE(child<QGroupBox>(w, "GrpClaimNumber")->isVisibleTo(&w));
    EXPECT_FALSE(child<QGroupBox>(w, "GrpConfigSet")->isVisibleTo(&w));
    child<QPushButton>(w, "BtnNext")->click();
    child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(child<QGroupBox>(w, "GrpImportFile")->title(), "Medisoft Data Location:");
    child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(w.page(), 6);
    EXPECT_EQ(child<QPushButton>(w, "BtnNext")->text(), "&Finish");
    child<QPushButton>(w, "BtnBack")->click();
    EXPECT_EQ(w.page(), 4);
}

TEST_F(ImportWizardTest, FinishChecksTheFileAndTheAccountNumberField)
{
    exchange::TFrmImport w;
    w.show();
    toFinish(w);
    child<QLineEdit>(w, "ImportFile")->clear();
    child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(dialogs.messageTexts().last(),
              "Invalid Import File.  Please select the name of the file to import.");

    exchange::ConfigSetFile::writeFields(setPath, {"Account Name,0,0"});
    child<QLineEdit>(w, "ImportFile")->setText(wizardFixture("accounts.txt"));
    child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(dialogs.messageTexts().last(),
              "The field called, Account Number, is required on each record being imported.");
    child<exchange::TFrmConfigSet>(w, "FrmConfigSet")->setDatabase(exchange::ImportLabels::Database::Notes);
    child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(dialogs.messageTexts().last(),
              "The field called, Patient Account Number, is required on each record being imported.");
    EXPECT_EQ(w.page(), 6);
    EXPECT_TRUE(child<QPushButton>(w, "BtnNext")->isEnabled());
    EXPECT_TRUE(accountNumbers().isEmpty());
}

TEST_F(ImportWizardTest, ImportRunsOnceAndSavesTheSettings)
{
    exchange::TFrmImport w;
    w.show();
    toFinish(w);
    const QString input = writeFile("A100,Smith,John,5,,\nA200,Jones,Mary,6,,\nA100,Smith,John,7,,\n");
    child<QLineEdit>(w, "ImportFile")->setText(input);
    dialogs.pushAnswer(ui::Answer::No);
    child<QPushButton>(w, "BtnNext")->click();

    EXPECT_EQ(accountNumbers(), QStringList({"A100", "A200"}));
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_EQ(dialogs.messageTexts().first(),
              "An existing Account Number A100 was found.\n\nClick Yes to replace the "
              "existing account, or No to skip this one.");
    EXPECT_EQ(child<QPushButton>(w, "BtnCancel")->text(), "&Close");
    EXPECT_EQ(child<QLabel>(w, "LblFinish")->text(), "The import process is complete.");
    EXPECT_FALSE(child<QPushButton>(w, "BtnNext")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(w, "BtnBack")->isEnabled());
    EXPECT_FALSE(child<QProgressBar>(w, "ProgressBar1")->isVisibleTo(&w));

    const ini::IniFile cfg(folder.file("QMKImport.CFG"));
    EXPECT_EQ(cfg.readString("Settings", "ConfigSet"), setPath);
    EXPECT_EQ(cfg.readString("Settings", "ImportType"), "1");
    EXPECT_TRUE(cfg.valueExists("Settings", "MedisoftFolder"));
    EXPECT_EQ(cfg.readString("Settings", "LastClaimNumber"), "0");
    const exchange::ConfigSetSettings set = exchange::ConfigSetFile::readSettings(setPath);
    EXPECT_EQ(set.InputFile, input);
    EXPECT_EQ(set.GroupName, "Working");
    EXPECT_EQ(set.Overwrite, 3);

    dbf::Table t;
    t.open(folder.file("Working_Accounts.dbf"));
    t.first();
    EXPECT_EQ(t.text("USER"), "012");
}

TEST_F(ImportWizardTest, LongImportShowsProgressAndKeepsTheWindowAlive)
{
    const int lines = qEnvironmentVariableIntValue("QMK_TEST_SMALL") ? 40 : 200;
    QByteArray text;
    for (int i = 1; i <= lines; ++i)
        text += "N" + QByteArray::number(i) + ",Name,Some,1,,\n";
    exchange::TFrmImport w;
    w.show();
    toFinish(w);
    child<QLineEdit>(w, "ImportFile")->setText(writeFile(text));
    QLabel *status = child<QLabel>(w, "LblStatus");
    const QProgressBar *bar = child<QProgressBar>(w, "ProgressBar1");
    QStringList seen;
    int maximum = 0;
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (w.importRunning() && status->isVisibleTo(&w)) {
            seen << status->text();
            maximum = bar->maximum();
        }
    });
    timer.start();
    child<QPushButton>(w, "BtnNext")->click();
    timer.stop();
    ASSERT_FALSE(seen.isEmpty());
    EXPECT_TRUE(seen.last().startsWith("Importing Record ")) << seen.last().toStdString();
    EXPECT_TRUE(seen.last().endsWith(QString(" of %1 records").arg(lines)));
    EXPECT_EQ(maximum, lines);
    EXPECT_EQ(accountNumbers().size(), lines);

    // A new status text repaints its line: it never asks the wizard, with the wrapped texts of
    // all its pages, to lay itself out again.
    struct LayoutRequests : QObject
    {
        QWidget *wizard = nullptr;
        int count = 0;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::LayoutRequest && o->isWidgetType()
                && (o == wizard || wizard->isAncestorOf(static_cast<QWidget *>(o)))) {
                ++count;
            }
            return false;
        }
    } requests;
    requests.wizard = &w;
    status->show();
    // A layout asked for reaches the wizard one level of widgets at a time.
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
    qApp->installEventFilter(&requests);
    for (int i = 1; i <= 20; ++i) {
        status->setText(QString("Importing Record %1 of 20 records").arg(i) + QString(i * 3, ' '));
        QApplication::processEvents();
    }
    qApp->removeEventFilter(&requests);
    EXPECT_EQ(requests.count, 0);
}

TEST_F(ImportWizardTest, CancelOrForcedEndDuringAnImportStopsAtTheNextLineAndClosesTheWizard)
{
    for (const bool forced : {false, true}) {
        SCOPED_TRACE(forced ? "forced end" : "cancel");
        const QString input = writeFile("A100,Smith,John,5,,\nA100,Smith,John,6,,\nB1,Late,Line,1,,\n");
        exchange::TFrmImport w;
        child<QLineEdit>(w, "ImportFile")->setText(input);
        int result = -1;
        dialogs.setHook([&](const ui::DialogCall &call) {
            if (call.kind != ui::DialogCall::Kind::Message)
                return;
            if (forced) {
                qmk::ForceCloseEvent e;
                QCoreApplication::sendEvent(&w, &e);
            } else {
                child<QPushButton>(w, "BtnCancel")->click();
            }
        });
        QTimer::singleShot(0, [&] {
            toFinish(w);
            child<QLineEdit>(w, "ImportFile")->setText(input);
            child<QPushButton>(w, "BtnNext")->click();
        });
        const qsizetype before = dialogs.messageTexts().size();
        result = w.exec();
        dialogs.setHook({});
        EXPECT_EQ(result, QDialog::Rejected);
        EXPECT_EQ(accountNumbers(), QStringList({"A100"}));
        // Cancel says what went in once the run has stopped; a forced end leaves no box waiting.
        const QStringList said = dialogs.messageTexts().mid(before);
        const QString counts = QStringLiteral(
            "The import was cancelled and is not complete.  1 line of 3 went in, 1 skipped as existing records.");
        if (forced)
            EXPECT_FALSE(said.contains(counts)) << said.join('\n').toStdString();
        else
            EXPECT_EQ(said.value(said.size() - 1), counts) << said.join('\n').toStdString();
        EXPECT_EQ(exchange::ConfigSetFile::readSettings(setPath).InputFile, input);
        EXPECT_TRUE(QFile::exists(folder.file("QMKImport.CFG")));
        for (const char *suffix : {"_Accounts", "_Fields"}) {
            dbf::Table t;
            t.open(folder.file(QString("Working") + suffix + ".dbf"));
            for (t.first(); !t.eof(); t.first())
                t.deleteRecord();
        }
    }
}

TEST_F(ImportWizardTest, ForcedEndWhileIdleEndsAsCancel)
{
    exchange::TFrmImport w;
    QTimer::singleShot(0, [&] { QCoreApplication::postEvent(&w, new qmk::ForceCloseEvent); });
    EXPECT_EQ(w.exec(), QDialog::Rejected);
    EXPECT_TRUE(accountNumbers().isEmpty());
}

TEST_F(ImportWizardTest, UnreadableFileClosesTheWizardAfterItsWarning)
{
    exchange::TFrmImport w;
    int result = -1;
    QTimer::singleShot(0, [&] {
        toFinish(w);
        child<QLineEdit>(w, "ImportFile")->setText(folder.file("nothing-here.txt"));
        child<QPushButton>(w, "BtnNext")->click();
    });
    result = w.exec();
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(dialogs.messageTexts(), QStringList({"Unable to open import file."}));
    EXPECT_TRUE(qmk::appState().TableOpenFailed);
    EXPECT_TRUE(QFile::exists(folder.file("QMKImport.CFG")));
}

TEST_F(ImportWizardTest, RefusedLinesAreNamedAndTheLastPageSaysHowManyWentIn)
{
    const struct
    {
        const char *name;
        QByteArray file;
        QStringList imported;
        QStringList named; // texts the warning holds
        QString lastPage;
    } cases[] = {
        {"bad amount",
         "A1,One,Ann,5,,\nA2,Two,Ben,(n/a),,\nA3,Three,Cy,7,,\n",
         {"A1", "A3"},
         {"Line 2 was not imported: Total Charges: '(n/a)' is not a valid amount."},
         "The import ended with lines that were refused.  2 lines of 3 went in, 1 refused."},
        {"blank line and bad date",
         "A1,One,Ann,5,,\n\nA2,Two,Ben,1,,31/31/2026\n",
         {"A1"},
         {"Line 2 is blank and was not imported.",
          "Line 3 was not imported: '31/31/2026' is not a valid value for Admission Date."},
         "The import ended with lines that were refused.  1 line of 3 went in, 2 refused."},
        {"every line fine",
         "A1,One,Ann,5,,\r\nA2,Two,Ben,1,,\r\n",
         {"A1", "A2"},
         {},
         "The import process is complete."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        for (const char *suffix : {"_Accounts", "_Fields"}) {
            dbf::Table t;
            t.open(folder.file(QString("Working") + suffix + ".dbf"));
            for (t.first(); !t.eof(); t.first())
                t.deleteRecord();
        }
        exchange::TFrmImport w;
        w.show();
        toFinish(w);
        child<QLineEdit>(w, "ImportFile")->setText(writeFile(c.file));
        // The refused lines are listed once the last page shows the outcome and the progress is gone.
        QString pageWhenShown;
        bool progressShown = false;
        dialogs.setHook([&](const ui::DialogCall &) {
            pageWhenShown = child<QLabel>(w, "LblFinish")->text();
            progressShown = child<QProgressBar>(w, "ProgressBar1")->isVisible();
        });
        child<QPushButton>(w, "BtnNext")->click();
        dialogs.setHook({});
        if (!c.named.isEmpty()) {
            EXPECT_EQ(pageWhenShown, c.lastPage);
            EXPECT_FALSE(progressShown);
        }
        EXPECT_EQ(accountNumbers(), c.imported);
        EXPECT_EQ(child<QLabel>(w, "LblFinish")->text(), c.lastPage);
        EXPECT_EQ(child<QPushButton>(w, "BtnCancel")->text(), "&Close");
        if (c.named.isEmpty()) {
            EXPECT_EQ(dialogs.messageTexts(), QStringList());
            continue;
        }
        ASSERT_NE(dialogs.lastMessage(), nullptr);
        EXPECT_EQ(dialogs.lastMessage()->box, ui::BoxKind::Warning);
        for (const QString &text : c.named)
            EXPECT_TRUE(dialogs.lastMessage()->text.contains(text)) << dialogs.lastMessage()->text.toStdString();
    }
}

TEST_F(ImportWizardTest, EveryRefusedLineIsListedOnTheLastPageAndCanBeSaved)
{
    // 30 refused lines, one that goes in, and empty lines closing the file, which are no records.
    QByteArray file;
    for (int i = 1; i <= 30; ++i)
        file += ",Nobody\n";
    file += "A1,One,Ann,5,,\n\n\n";
    exchange::TFrmImport w;
    w.show();
    toFinish(w);
    auto *refusals = child<exchange::ListPanel>(w, "Refusals");
    EXPECT_FALSE(refusals->isVisible());
    child<QLineEdit>(w, "ImportFile")->setText(writeFile(file));
    child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(accountNumbers(), QStringList({"A1"}));
    EXPECT_EQ(child<QLabel>(w, "LblFinish")->text(),
              "The import ended with lines that were refused.  1 line of 33 went in, 30 refused.");
    ASSERT_TRUE(refusals->isVisible());
    const QStringList listed = refusals->lines();
    ASSERT_EQ(listed.size(), 30);
    for (int n = 1; n <= 30; ++n)
        EXPECT_EQ(listed[n - 1], QStringLiteral("Line %1 gives no account number and was not imported.").arg(n));
    EXPECT_TRUE(
        child<QPlainTextEdit>(*refusals, "List")->toPlainText().contains("Line 30 gives no account number"));
    // The message names the first ones and sends the user to the page for the rest.
    ASSERT_NE(dialogs.lastMessage(), nullptr);
    EXPECT_TRUE(
        dialogs.lastMessage()->text.contains("... and 10 more refused lines; the last page lists them all."));

    const QString saved = folder.file("refused.txt");
    dialogs.pushFileName(saved);
    child<QPushButton>(*refusals, "BtnSaveList")->click();
    const std::vector<ui::DialogCall> picks = dialogs.calls(ui::DialogCall::Kind::SaveFile);
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].text, folder.path() + "Refused lines.txt"); // beside the imported file
    QFile f(saved);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), listed.join("\r\n") + "\r\n");
}

TEST_F(ImportWizardTest, EachPageHasItsOwnHeading)
{
    exchange::TFrmImport w;
    w.show();
    EXPECT_TRUE(child<QLabel>(w, "LblPage2")->text().endsWith("or the Edit button to modify the selected set."));
    const struct
    {
        bool text;
        QStringList titles;
    } cases[] = {
        {true, {"Welcome", "Configuration Set", "Account Group", "File to Import", "Existing Records", "Import"}},
        {false, {"Welcome", "Claim Numbers", "Account Group", "Medisoft Data", "Import"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text ? "text file" : "practice system");
        while (w.page() > 1)
            child<QPushButton>(w, "BtnBack")->click();
        child<QRadioButton>(w, c.text ? "RdBtnTextFile" : "RdBtnMedisoft")->setChecked(true);
        QStringList seen{child<QLabel>(w, "LblPageTitle")->text()};
        while (child<QPushButton>(w, "BtnNext")->text() != "&Finish") {
            child<QPushButton>(w, "BtnNext")->click();
            seen << child<QLabel>(w, "LblPageTitle")->text();
        }
        EXPECT_EQ(seen, c.titles);
    }
}

TEST_F(ImportWizardTest, AFailedImportLeavesTheSessionAbleToSaveItsSettings)
{
    // A pipe is no import file: it is refused at once instead of freezing the window.
    const QString fifo = folder.file("pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    qmk::appState().TableOpenFailed = false;
    {
        exchange::TFrmImport w;
        QTimer::singleShot(0, [&] {
            toFinish(w);
            child<QLineEdit>(w, "ImportFile")->setText(fifo);
            child<QPushButton>(w, "BtnNext")->click();
        });
        EXPECT_EQ(w.exec(), QDialog::Rejected);
        EXPECT_EQ(dialogs.messageTexts(), QStringList({"Unable to open import file."}));
    }
    // The failure belonged to the wizard: the main window saves the session's settings at exit.
    EXPECT_FALSE(qmk::appState().TableOpenFailed);
}

TEST_F(ImportWizardTest, ANewSetNameOffersToCreateTheSet)
{
    exchange::TFrmImport w;
    w.show();
    const QString fresh = folder.file("Brand New");
    // Declined: nothing is made and the set stays as it was.
    dialogs.pushFileName(fresh).pushAnswer(ui::Answer::No);
    child<QPushButton>(w, "BtnSelectConfigSet")->click();
    EXPECT_EQ(child<QLineEdit>(w, "ConfigSet")->text(), setPath);
    EXPECT_FALSE(QFile::exists(fresh + ".SET"));
    // Accepted: the set is made, chosen, and can be edited.
    dialogs.pushFileName(fresh).pushAnswer(ui::Answer::Yes);
    child<QPushButton>(w, "BtnSelectConfigSet")->click();
    EXPECT_EQ(child<QLineEdit>(w, "ConfigSet")->text(), fresh + ".SET");
    ASSERT_TRUE(QFile::exists(fresh + ".SET"));
    EXPECT_TRUE(dialogs.messageTexts().last().contains("does not exist"));
    EXPECT_TRUE(child<QPushButton>(w, "BtnEditConfigSet")->isEnabled());
    EXPECT_EQ(exchange::ConfigSetFile::readImportFields(fresh + ".SET"), QStringList());
    EXPECT_EQ(exchange::ConfigSetFile::readSettings(fresh + ".SET").Database, 1);
    // An existing set is simply chosen.
    dialogs.clear();
    dialogs.pushFileName(setPath);
    child<QPushButton>(w, "BtnSelectConfigSet")->click();
    EXPECT_EQ(child<QLineEdit>(w, "ConfigSet")->text(), setPath);
    EXPECT_EQ(dialogs.messageTexts(), QStringList());
}

TEST_F(ImportWizardTest, DeliveredSetsImportATabSeparatedFile)
{
    // A new data folder carries the two default sets, and the default one names the account number.
    EXPECT_TRUE(exchange::ConfigSetFile::namesAccountNumber(folder.file("AccountImport.set")));
    EXPECT_EQ(exchange::ConfigSetFile::readSettings(folder.file("NoteImport.set")).Database, 2);
    EXPECT_TRUE(
        exchange::ConfigSetFile::readImportFields(folder.file("NoteImport.set")).contains("Note Detail,0,0"));

    exchange::TFrmImport w;
    w.show();
    dialogs.pushFileName(folder.file("AccountImport.set"));
    child<QPushButton>(w, "BtnSelectConfigSet")->click();
    // The separator box takes the word Tab for a tab; the set keeps it.
    QTimer::singleShot(0, [&] {
        auto *set = child<exchange::TFrmConfigSet>(w, "FrmConfigSet");
        child<QLineEdit>(*set, "EdSeparator")->setText("Tab");
        child<QPushButton>(*set, "BtnOK")->click();
    });
    child<QPushButton>(w, "BtnEditConfigSet")->click();
    EXPECT_EQ(exchange::ConfigSetFile::readSettings(folder.file("AccountImport.set")).FieldSeparator, "\t");
    toFinish(w);
    child<QLineEdit>(w, "ImportFile")->setText(writeFile("T1\tTabby, Tom\tTom T\t1 Elm St\r\n"));
    child<QPushButton>(w, "BtnNext")->click();
    EXPECT_EQ(child<QLabel>(w, "LblFinish")->text(), "The import process is complete.");
    EXPECT_EQ(accountNumbers(), QStringList({"T1"}));
    dbf::Table t;
    t.open(folder.file("Working_Accounts.dbf"));
    t.first();
    EXPECT_EQ(t.text("ACTNAME"), "Tabby, Tom");
    EXPECT_EQ(t.text("PATNAME"), "Tom T");
    EXPECT_EQ(t.memo("PATADDRESS"), "1 Elm St");
}

TEST_F(ImportWizardTest, EditingTheSetSavesTheSelectionOnOkAndRereadsOnCancel)
{
    exchange::TFrmImport w;
    w.show();
    QTimer::singleShot(0, [&] {
        exchange::TFrmConfigSet *d = child<exchange::TFrmConfigSet>(w, "FrmConfigSet");
        child<QRadioButton>(*d, "RdBtnFixed")->setChecked(true);
        child<QListWidget>(*d, "LBAvailable")->item(0)->setSelected(true); // Account Exported Status
        child<QPushButton>(*d, "BtnRight")->click();
        child<QPushButton>(*d, "BtnOK")->click();
    });
    child<QPushButton>(w, "BtnEditConfigSet")->click();
    QStringList fields = exchange::ConfigSetFile::readImportFields(setPath);
    ASSERT_EQ(fields.size(), 7);
    EXPECT_EQ(fields.last(), "Account Exported Status,0,0");
    EXPECT_EQ(exchange::ConfigSetFile::readSettings(setPath).ImportType, 1);

    QTimer::singleShot(0, [&] {
        auto *set = child<exchange::TFrmConfigSet>(w, "FrmConfigSet");
        child<QRadioButton>(*set, "RdBtnVariable")->setChecked(true);
        child<QPushButton>(*set, "BtnCancel")->click();
    });
    child<QPushButton>(w, "BtnEditConfigSet")->click();
    EXPECT_TRUE(child<exchange::TFrmConfigSet>(w, "FrmConfigSet")->isFixedLength());
    EXPECT_EQ(exchange::ConfigSetFile::readImportFields(setPath).size(), 7);

    // Choosing another set reads its settings.
    dialogs.pushFileName(wizardFixture("Fixed.SET"));
    child<QPushButton>(w, "BtnSelectConfigSet")->click();
    EXPECT_EQ(child<QLineEdit>(w, "ConfigSet")->text(), wizardFixture("Fixed.SET"));
    EXPECT_TRUE(child<exchange::TFrmConfigSet>(w, "FrmConfigSet")->isFixedLength());
}

} // namespace

namespace {

TEST_F(ImportWizardTest, TheSetsGroupIsTheGroupImportedInto)
{
    exchange::ConfigSetSettings s = exchange::ConfigSetFile::readSettings(setPath);
    s.GroupName = "resolved";
    exchange::ConfigSetFile::writeSettings(setPath, s);
    exchange::TFrmImport w;
    w.show();
    toFinish(w);
    child<QLineEdit>(w, "ImportFile")->setText(writeFile("R1,Doe,Jane,1,,\n"));
    child<QPushButton>(w, "BtnNext")->click();
    dbf::Table t;
    t.open(folder.file("Resolved_Accounts.dbf"));
    t.setCurrentTag("ACTNUMBER");
    EXPECT_TRUE(t.findKey({"R1"}));
    EXPECT_TRUE(accountNumbers().isEmpty());
    EXPECT_EQ(exchange::ConfigSetFile::readSettings(setPath).GroupName, "Resolved");
}

} // namespace
