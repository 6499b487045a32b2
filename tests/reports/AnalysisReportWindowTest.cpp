/*
 * Drives the analysis report window through its own widgets and checks what it hands to its report
 * runner, with ui::ScriptedDialogs recording message boxes and answering print dialogs. SetUp
 * copies the installed data folder into a temporary folder, fixes the date format and today's
 * date, opens the shared tables and appends three carriers. open() then builds the window with
 * execRunner replaced by record(), which copies each TFrmReport setting into a Handover. Tests
 * click buttons and radio buttons, tick list rows and type into boxes, then compare the handovers,
 * the dialog messages and the widget states. TearDown deletes any window left before closing the
 * tables and resetting the global date, clock and app state.
 */
#include "reports/TFrmAnalysisReport.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "support/WindowChild.h"
#include "platform/reportkit/ReportFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "reports/AnalysisReportBody.h"
#include "reports/TFrmReport.h"
#include "support/QtPrinters.h"
#include "support/InstalledDataFolder.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRegularExpression>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using qmktest::child;
using reports::TFrmAnalysisReport;
using reports::TFrmReport;

// What the runner was handed when a report was started.
struct Handover
{
    // Set by comparing the runner's engine by address with the window's VrnReportPrinter, so it is
    // false for any other engine, as on preview.
    bool printerEngine = false;
    bool preview = false;
    int kind = 0;
    // statusFlags and columnFlags are strings of '1' and '0', one character per list row in row
    // order, as the tests compare them.
    QString group, sort, subHeading, statusFlags, columnFlags, user, carrier;
    bool allFollowup = false, allTreatment = false, allLastNote = false, allUsers = false, allPriorities = false,
         allDenials = false, subtotals = false;
    // The dates are copied even when the matching "all" flag is set; HandsTheChoicesToTheRunner
    // checks noteFrom while all last notes are included.
    QDate followFrom, followTo, noteFrom, noteTo, treatFrom, treatTo;
    // Numeric codes as the window passes them; in these tests a secondary-carrier choice gives
    // carrierMode 3, "Urgent" gives priority 3 and "Normal" gives 1.
    int carrierMode = 0, priority = 0, denial = 0;
    bool allBalances = false;
    double balanceFrom = 0, balanceTo = 0;
};

// Each test gets a fresh temporary data folder and ini, fresh scripted dialogs and an empty
// handover list, so no run or message carries over between tests.
class AnalysisReportWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The MM/dd/yyyy short format makes "13/45/2026" unreadable in the date test, and today
        // fixed at 2026-06-01 is the date every date box starts with.
        qmk::DateFormat::setShortFormat("MM/dd/yyyy");
        qmk::Clock::setToday(QDate(2026, 6, 1));
        // ASSERT_NO_FATAL_FAILURE is needed because an ASSERT inside the helper only returns from
        // the helper; this stops SetUp too when the copy fails.
        ASSERT_NO_FATAL_FAILURE(qmktest::useInstalledDataFolderCopy(folder.path()));
        // The user number "001" gives the report file name 001RP.RPT that the first test and the
        // preview-file test expect.
        qmk::appState().CurrentUserNo = "001";
        auto &shared = qmk::SharedTables::instance();
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblAccountGroups, "AccountGroups.dbf"));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblUsers, "users.dbf"));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblDenialTypes, "DenialTypes.dbf"));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblCarriers, "Carriers.dbf"));
        // The carriers are appended out of name order (Zenith, Acme, Blue) under the NAME tag, so
        // the carrier boxes opening on "Acme Health" shows that they follow name order.
        shared.TblCarriers.setCurrentTag("NAME");
        for (const auto &[key, name] : {std::pair{"ZED1", "Zenith Mutual"}, std::pair{"ACME1", "Acme Health"},
                                        std::pair{"BLUE1", "Blue Shield"}}) {
            shared.TblCarriers.append();
            shared.TblCarriers.setText("CARRIER", key);
            shared.TblCarriers.setText("NAME", name);
            // Each record is posted and flushed before the next append.
            qmk::SharedTables::postAndFlush(shared.TblCarriers);
        }
        // SelectedCarrierKey is static, so it is cleared here to keep a key chosen in an earlier
        // test from carrying over.
        TFrmAnalysisReport::SelectedCarrierKey.clear();
    }

    void TearDown() override
    {
        // QPointer is null when a test already deleted the window, and deleting null does nothing;
        // the window goes before the tables are closed and the globals reset.
        delete window.data();
        qmk::SharedTables::instance().closeAll();
        qmk::DateFormat::setShortFormat(QString());
        qmk::Clock::reset();
        qmk::appState().reset();
    }

    // execRunner is replaced before show(), so starting a report only records it and no real
    // report runs; the returned reference lives until the window is deleted.
    TFrmAnalysisReport &open()
    {
        window = new TFrmAnalysisReport;
        window->execRunner = [this](TFrmReport &r) { record(r); };
        window->show();
        return *window;
    }

    // Every setting is copied out because the TFrmReport need not outlive the run;
    // TheWindowMayGoWhileTheRunnerIsUp deletes it during the runner.
    void record(const TFrmReport &r)
    {
        Handover h;
        h.printerEngine = r.RptEngine == &window->VrnReportPrinter;
        h.preview = r.RptPreview;
        h.kind = r.RptKind;
        h.group = r.RptGroup;
        h.sort = r.RptSortBy;
        h.subHeading = r.RptSubHeading;
        h.statusFlags = r.RptStatusFlags;
        h.columnFlags = r.RptColumnFlags;
        h.user = r.RptUser;
        h.carrier = r.RptCarrier;
        h.allFollowup = r.RptAllFollowup;
        h.allTreatment = r.RptAllTreatment;
        h.allLastNote = r.RptAllLastNote;
        h.allUsers = r.RptAllUsers;
        h.allPriorities = r.RptAllPriorities;
        h.allDenials = r.RptAllDenials;
        h.subtotals = r.RptSubtotals;
        h.followFrom = r.RptFollowupFrom;
        h.followTo = r.RptFollowupTo;
        h.noteFrom = r.RptLastNoteFrom;
        h.noteTo = r.RptLastNoteTo;
        h.treatFrom = r.RptTreatFrom;
        h.treatTo = r.RptTreatTo;
        h.carrierMode = r.RptCarrierMode;
        h.priority = r.RptPriority;
        h.denial = r.RptDenialType;
        h.allBalances = r.RptAllBalances;
        h.balanceFrom = r.RptBalanceFrom;
        h.balanceTo = r.RptBalanceTo;
        handovers.push_back(h);
    }

    static void tick(QListWidget *list, int row, bool on)
    {
        // Sets the check state directly rather than clicking; the row must exist or item() gives
        // null.
        list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    static void choose(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        // An ASSERT here returns only from this helper, so the test goes on with the box
        // unchanged; the missing text is printed with the failure.
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
    }

    static void typeInto(QLineEdit *edit, const QString &text)
    {
        // Select-all and delete clear the box, so the typed text replaces the old amount instead
        // of being added to it.
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
        // keyClicks sends no Return and no focus change, so editingFinished is emitted by hand;
        // the balance boxes reformat their text in response, as BalanceBoxesKeepTheCents shows.
        emit edit->editingFinished();
    }

    // Tests join folder.path() straight onto file names such as "001RP.RPT", so the path ends with
    // a separator.
    qmktest::TempFolder folder;
    // Holds the window placement; PlacementIsSavedOnClose and the configuration test read it back.
    qmktest::TempIni ini;
    ui::ScriptedDialogs dialogs;
    // Becomes null by itself when the window is deleted elsewhere: by deferred delete on close,
    // inside a runner, or when it closes itself.
    QPointer<TFrmAnalysisReport> window;
    // One entry per run, in the order the runs happened; a refused run adds nothing.
    std::vector<Handover> handovers;
};

TEST_F(AnalysisReportWindowTest, OpensWithItsFirstChoices)
{
    TFrmAnalysisReport &w = open();
    EXPECT_EQ(w.windowTitle(), "Account Analysis Report");
    EXPECT_EQ(child<QComboBox>(w, "LupAcctGroup")->currentText(), "Working");
    QComboBox *sort = child<QComboBox>(w, "CmBxSort");
    EXPECT_EQ(sort->currentText(), "Account Name");
    // Ten sort choices, the same ten that TheSubtotalBoxFollowsTheSort walks through.
    EXPECT_EQ(sort->count(), 10);
    QCheckBox *subtotal = child<QCheckBox>(w, "CkBxSubtotal");
    EXPECT_TRUE(subtotal->isChecked());
    // The default sort, Account Name, has no subtotal, so the box is disabled even though it is
    // checked.
    EXPECT_FALSE(subtotal->isEnabled());
    EXPECT_EQ(subtotal->text(), "Subtotal not Available");

    QListWidget *columns = child<QListWidget>(w, "LbColumns");
    ASSERT_EQ(columns->count(), 35);
    EXPECT_EQ(columns->item(0)->text(), "Account Number");
    EXPECT_EQ(columns->item(16)->text(), "Claim Number");         // config.dbf STRING1
    EXPECT_EQ(columns->item(21)->text(), "Medical Records Sent"); // BOOL1
    EXPECT_EQ(columns->item(34)->text(), "A/R Days");
    QString ticks;
    for (int i = 0; i < 35; ++i)
        ticks += columns->item(i)->checkState() == Qt::Checked ? '1' : '0';
    // One character per column row; these eleven ticks are the defaults, and the same string with
    // a final '1' comes back in HandsTheChoicesToTheRunner.
    EXPECT_EQ(ticks, "11111000011100000000000000000000000");

    // The status names, then the entry for status numbers without a name.
    QListWidget *types = child<QListWidget>(w, "LbTypes");
    // Eleven status names plus the unnamed entry, all ticked; twelve is also the length of
    // statusFlags.
    EXPECT_EQ(types->count(), 12);
    EXPECT_EQ(types->item(0)->text(), "Open");
    EXPECT_EQ(types->item(11)->text(), "[Invalid or Not Set]");
    for (int i = 0; i < types->count(); ++i)
        EXPECT_EQ(types->item(i)->checkState(), Qt::Checked);
    QComboBox *priority = child<QComboBox>(w, "CmBxPLevel");
    EXPECT_EQ(priority->count(), 4);
    // An index of -1 means no priority level is chosen until the user picks one.
    EXPECT_EQ(priority->currentIndex(), -1);
    EXPECT_TRUE(priority->isEnabled());
    EXPECT_TRUE(child<QComboBox>(w, "LupDenial")->currentText().isEmpty());

    for (const char *name : {"DtFollowup1", "DtFollowup2", "DtNote1", "DtNote2", "DtTreat1", "DtTreat2"}) {
        const qmk::DateBox *d = child<qmk::DateBox>(w, name);
        // The "all" choices are the defaults, so each date box shows the fixed today and stays
        // disabled.
        EXPECT_EQ(d->date(), QDate(2026, 6, 1)) << name;
        EXPECT_FALSE(d->isEnabled()) << name;
    }
    // The first carrier by name stands in both boxes and is the one taken.
    EXPECT_EQ(child<QComboBox>(w, "LupCarriers")->currentText(), "Acme Health");
    EXPECT_EQ(child<QComboBox>(w, "LupCarriers2")->currentText(), "Acme Health");
    // Filling the boxes also sets the static key, here ACME1 for "Acme Health".
    EXPECT_EQ(TFrmAnalysisReport::SelectedCarrierKey, "ACME1");
    EXPECT_EQ(child<QComboBox>(w, "LupUsers")->currentText(), "Administrator");
    EXPECT_FALSE(child<QComboBox>(w, "LupUsers")->isEnabled());
    // Every balance at first; the range boxes wait for "Include Balance Range of:".
    EXPECT_TRUE(child<QRadioButton>(w, "RdBalanceAll")->isChecked());
    EXPECT_EQ(child<QLineEdit>(w, "EdBal1")->text(), "$0.00");
    // The default range is $0.00 to $1,000,000.00, shown as currency.
    EXPECT_EQ(child<QLineEdit>(w, "EdBal2")->text(), "$1,000,000.00");
    EXPECT_FALSE(child<QLineEdit>(w, "EdBal1")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(w, "EdBal2")->isEnabled());

    // The report file lies in the data folder and is named by the user number "001" followed by
    // RP.RPT.
    EXPECT_EQ(w.VrnReportFiler.fileName(), folder.path() + "001RP.RPT");
    EXPECT_EQ(w.VrnReportFiler.title(), "VARNWICK Report");
    EXPECT_EQ(w.VrnReportPrinter.title(), "Test Report");
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

TEST_F(AnalysisReportWindowTest, TheGroupBoxShowsTheOpenGroupOrWorking)
{
    // "Gone" is not an account group, so the box falls back to Working; each window is built on
    // the stack, never shown, and destroyed at the end of its iteration.
    for (const auto &[open, shown] : {std::pair{"Resolved", "Resolved"}, std::pair{"Gone", "Working"}}) {
        qmk::appState().setCurrentGroupName(open);
        TFrmAnalysisReport w;
        EXPECT_EQ(child<QComboBox>(w, "LupAcctGroup")->currentText(), shown) << open;
    }
}

TEST_F(AnalysisReportWindowTest, RadioButtonsEnableTheirBoxes)
{
    TFrmAnalysisReport &w = open();
    struct Case
    {
        const char *choice;
        std::vector<const char *> enabled;
        std::vector<const char *> disabled;
    };
    // clang-format off
    const std::vector<Case> cases{
        {"RdFollowupRange", {"DtFollowup1", "DtFollowup2"}, {}},
        {"RdFollowupAll", {}, {"DtFollowup1", "DtFollowup2"}},
        {"RdNoteRange", {"DtNote1", "DtNote2"}, {}},
        {"RdTreatRange", {"DtTreat1", "DtTreat2"}, {"DtNote1"}},
        {"RdUsersSelect", {"LupUsers"}, {}},
        {"RdCarriersSelectPrimary", {"LupCarriers"}, {"LupCarriers2"}},
        {"RdCarriersSelectSecondary", {"LupCarriers2"}, {"LupCarriers"}},
        {"RdCarriersAll", {}, {"LupCarriers", "LupCarriers2"}},
        {"RdBalanceRange", {"EdBal1", "EdBal2", "UpDown1", "UpDown2"}, {}},
        {"RdBalanceAll", {}, {"EdBal1", "EdBal2", "UpDown1", "UpDown2"}},
    };
    // clang-format on
    child<QRadioButton>(w, "RdNoteAll")->click();
    // The cases run in order on one window, so each sees the state left by those before it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choice);
        child<QRadioButton>(w, c.choice)->click();
        for (const char *e : c.enabled)
            EXPECT_TRUE(child<QWidget>(w, e)->isEnabled()) << e;
        for (const char *d : c.disabled)
            EXPECT_FALSE(child<QWidget>(w, d)->isEnabled()) << d;
        // Setting the notes back to all means the next case, RdTreatRange, can expect DtNote1
        // disabled: choosing one range leaves the other date boxes alone.
        if (QLatin1String(c.choice) == QLatin1String("RdNoteRange"))
            child<QRadioButton>(w, "RdNoteAll")->click();
    }
}

TEST_F(AnalysisReportWindowTest, TheSubtotalBoxFollowsTheSort)
{
    TFrmAnalysisReport &w = open();
    const std::pair<const char *, const char *> cases[] = {
        {"Follow-up Date", "Subtotal by Follow-up Date"}, {"Primary Carrier", "Subtotal by Carrier"},
        {"Account Status", "Subtotal by Account Status"}, {"Assigned User", "Subtotal by User"},
        {"Priority Level", "Subtotal by Priority Level"}, {"Denial Type", "Subtotal by Denial Type"},
        {"Account Number", "Subtotal not Available"},     {"Total Charges", "Subtotal not Available"},
        {"Discharge Date", "Subtotal not Available"},     {"Account Name", "Subtotal not Available"},
    };
    QCheckBox *subtotal = child<QCheckBox>(w, "CkBxSubtotal");
    // Unchecked first, so the loop shows that changing the sort alters only the caption and the
    // enabled state, never the tick.
    subtotal->setChecked(false);
    for (const auto &[sort, caption] : cases) {
        choose(child<QComboBox>(w, "CmBxSort"), sort);
        EXPECT_EQ(subtotal->text(), caption) << sort;
        // The box is enabled exactly when the caption names a subtotal.
        EXPECT_EQ(subtotal->isEnabled(), QString(caption) != "Subtotal not Available") << sort;
        EXPECT_FALSE(subtotal->isChecked()) << sort;
    }
}

TEST_F(AnalysisReportWindowTest, BalanceBoxesKeepTheCents)
{
    TFrmAnalysisReport &w = open();
    QLineEdit *from = child<QLineEdit>(w, "EdBal1");
    QLineEdit *to = child<QLineEdit>(w, "EdBal2");
    // The range choice comes first because the amount boxes are disabled until it is picked.
    child<QRadioButton>(w, "RdBalanceRange")->click();
    typeInto(from, "$1,234.56");
    EXPECT_EQ(from->text(), "$1,234.56");
    // The up button adds 100 and keeps the cents: $1,234.56 becomes $1,334.56.
    child<QToolButton>(w, "UpDown1Up")->click();
    EXPECT_EQ(from->text(), "$1,334.56");
    typeInto(from, "-25.5");
    // A minus sign comes before the dollar sign, and one decimal is padded to two.
    EXPECT_EQ(from->text(), "-$25.50");
    typeInto(from, "1000000.499");
    // A third decimal is rounded: 1000000.499 becomes $1,000,000.50.
    EXPECT_EQ(from->text(), "$1,000,000.50");
    typeInto(to, "750");
    EXPECT_EQ(to->text(), "$750.00");
    child<QToolButton>(w, "UpDown2Down")->click();
    // The down button takes 100 away: $750.00 becomes $650.00.
    EXPECT_EQ(to->text(), "$650.00");
    typeInto(to, "nonsense");
    // Text that is not an amount is shown as $0.00.
    EXPECT_EQ(to->text(), "$0.00");
}

TEST_F(AnalysisReportWindowTest, ChecksComeBeforeAnyRun)
{
    TFrmAnalysisReport &w = open();
    // BtnClear unticks every status type, so the preview is refused with the status message.
    child<QPushButton>(w, "BtnClear")->click();
    child<QPushButton>(w, "BtnPreview")->click();
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList({"At least one status type must be selected in order to print this report."}));
    child<QPushButton>(w, "BtnSelect")->click();
    // BtnSelect ticks all twelve again, then row 3 is unticked; that shows up as the '0' at
    // position four of the flags checked at the end.
    tick(child<QListWidget>(w, "LbTypes"), 3, false);

    struct Case
    {
        const char *sort;
        int column; // unticked
    } cases[] = {{"Discharge Date", 7}, {"Account Name", 2}, {"Denial Type", 16}};
    for (const Case &c : cases) {
        dialogs.clear();
        choose(child<QComboBox>(w, "CmBxSort"), c.sort);
        tick(child<QListWidget>(w, "LbColumns"), c.column - 1, false);
        child<QPushButton>(w, "BtnPrint")->click();
        ASSERT_NE(dialogs.lastMessage(), nullptr);
        EXPECT_EQ(dialogs.lastMessage()->box, ui::BoxKind::Warning);
        EXPECT_EQ(dialogs.lastMessage()->text,
                  QString("This report will be sorted by ") + c.sort
                      + ", but this column is not selected in the list of columns to be printed.  Please add this "
                        "column to the list before printing.");
        // The checks come before the print dialog, so Print asks nothing while a sorted-by column
        // is unticked.
        EXPECT_TRUE(dialogs.calls(ui::DialogCall::Kind::Print).empty());
        // The column is ticked again, so each case has only its own missing column.
        tick(child<QListWidget>(w, "LbColumns"), c.column - 1, true);
    }
    EXPECT_TRUE(handovers.empty());
    // Ticking the column lets it run.
    dialogs.clear();
    child<QPushButton>(w, "BtnPreview")->click();
    ASSERT_EQ(handovers.size(), 1u);
    EXPECT_EQ(handovers[0].statusFlags, "111011111111");
}

TEST_F(AnalysisReportWindowTest, ChoicesThatWouldKeepNoAccountAskFirst)
{
    TFrmAnalysisReport &w = open();
    struct Case
    {
        const char *what;
        std::function<void()> choose;
        std::function<void()> undo;
        QString message;
        // Each case pairs a choice that would keep no account with the click that undoes it.
        QWidget *focus;
    };
    const std::vector<Case> cases{
        {"priority", [&] { child<QRadioButton>(w, "RdPriorityFilter")->click(); },
         [&] { child<QRadioButton>(w, "RdPriorityAll")->click(); },
         "Choose the priority level to include under \"Priority Levels\", or choose \"Include accounts for all "
         "priority levels\".",
         child<QComboBox>(w, "CmBxPLevel")},
        {"denial type", [&] { child<QRadioButton>(w, "RdDenialFilter")->click(); },
         [&] { child<QRadioButton>(w, "RdDenialAll")->click(); },
         "Choose the denial type to include under \"Denial Types\", or choose \"Include accounts for all denial "
         "types\".",
         child<QComboBox>(w, "LupDenial")},
        {"reversed balance range",
         [&] {
             child<QRadioButton>(w, "RdBalanceRange")->click();
             typeInto(child<QLineEdit>(w, "EdBal1"), "500");
             // 500 is larger than 499.99, so the range is reversed by one cent.
             typeInto(child<QLineEdit>(w, "EdBal2"), "499.99");
         },
         [&] { child<QRadioButton>(w, "RdBalanceAll")->click(); },
         "The first amount of the balance range is larger than the second, so no account would be included. "
         "Correct the range, or choose \"Include All Balances\".",
         child<QLineEdit>(w, "EdBal1")},
    };
    w.activateWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        c.choose();
        // Both buttons are clicked, so two copies of the same message are expected.
        for (QPushButton *button : {child<QPushButton>(w, "BtnPreview"), child<QPushButton>(w, "BtnPrint")})
            button->click();
        EXPECT_EQ(dialogs.messageTexts(), QStringList(2, c.message));
        EXPECT_TRUE(dialogs.calls(ui::DialogCall::Kind::Print).empty());
        EXPECT_TRUE(handovers.empty());
        // Undoing leaves a single fault per case; once all are undone, the preview below runs.
        c.undo();
    }
    child<QPushButton>(w, "BtnPreview")->click();
    EXPECT_EQ(handovers.size(), 1u);
}

TEST_F(AnalysisReportWindowTest, ColumnsTooWideToReadAskForFewer)
{
    TFrmAnalysisReport &w = open();
    // The first choices and A/R Days are wider than the page: they are printed a little smaller.
    QListWidget *columns = child<QListWidget>(w, "LbColumns");
    // Row 34 is A/R Days; with the defaults it still fits when printed smaller, so no message
    // appears.
    tick(columns, 34, true);
    child<QPushButton>(w, "BtnPreview")->click();
    ASSERT_EQ(handovers.size(), 1u);
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
    // Every column cannot be made to fit readably.
    for (int i = 0; i < columns->count(); ++i)
        tick(columns, i, true);
    child<QPushButton>(w, "BtnPreview")->click();
    // Still one handover: the run with every column ticked is refused.
    EXPECT_EQ(handovers.size(), 1u);
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(
        dialogs.messageTexts()[0].startsWith("The ticked columns need 42.45 inches across, but a landscape "
                                             "page has room for 16.48 inches"))
        << dialogs.messageTexts()[0].toStdString();
}

TEST_F(AnalysisReportWindowTest, AUserNumberThatCannotNameAFileGetsNoReportFile)
{
    // None of these user numbers gives a report file name, so each window is refused.
    for (const QString user : {"../", "a/b", "1234", ""}) {
        SCOPED_TRACE(user.toStdString());
        dialogs.clear();
        qmk::appState().CurrentUserNo = user;
        TFrmAnalysisReport &w = open();
        // The file name is left empty, so Preview reports the user number instead of running.
        EXPECT_TRUE(w.VrnReportFiler.fileName().isEmpty());
        child<QPushButton>(w, "BtnPreview")->click();
        EXPECT_TRUE(handovers.empty());
        ASSERT_EQ(dialogs.messageTexts().size(), 1);
        EXPECT_TRUE(dialogs.messageTexts()[0].startsWith("The report cannot be previewed: your user number \""
                                                         + user + "\""));
        // The window is deleted each time so the next open() starts fresh; TearDown then finds a
        // null pointer.
        delete window.data();
    }
    // No report file was written, neither beside the folder through "../" nor inside it.
    EXPECT_FALSE(QFile::exists(folder.path() + "../RP.RPT"));
    EXPECT_TRUE(QDir(folder.path()).entryList({"*RP.RPT"}, QDir::Files).isEmpty());
}

TEST_F(AnalysisReportWindowTest, PrintAsksForThePrinterFirst)
{
    TFrmAnalysisReport &w = open();
    // A cancelled print dialog is queued, so Print starts no run.
    dialogs.pushPrint(false);
    child<QPushButton>(w, "BtnPrint")->click();
    EXPECT_TRUE(handovers.empty());
    // Both engines are already set to landscape, even though the print dialog was cancelled.
    EXPECT_EQ(w.VrnReportPrinter.orientation(), reportkit::Orientation::Landscape);
    EXPECT_EQ(w.VrnReportFiler.orientation(), reportkit::Orientation::Landscape);

    // An accepted print dialog gives a run on the printer engine without preview.
    dialogs.pushPrint(true);
    child<QPushButton>(w, "BtnPrint")->click();
    ASSERT_EQ(handovers.size(), 1u);
    EXPECT_TRUE(handovers[0].printerEngine);
    EXPECT_FALSE(handovers[0].preview);

    // Preview asks nothing and writes the report file.
    child<QPushButton>(w, "BtnPreview")->click();
    ASSERT_EQ(handovers.size(), 2u);
    EXPECT_FALSE(handovers[1].printerEngine);
    EXPECT_TRUE(handovers[1].preview);
    // Both print dialog calls came from Print; preview adds none.
    EXPECT_EQ(dialogs.calls(ui::DialogCall::Kind::Print).size(), 2u);
}

// A chosen date range takes its dates as typed, with or without separators; one it cannot read
// stops the report with a message naming the box, and nothing is run.
TEST_F(AnalysisReportWindowTest, ChosenDateRangesAreTypedOrRefusedNamingTheBox)
{
    TFrmAnalysisReport &w = open();
    child<QRadioButton>(w, "RdFollowupRange")->click();
    // Focus and select-all make the keystrokes replace the box's text; no editingFinished is sent,
    // so the text is read only when the report is started.
    const auto typed = [](qmk::DateBox *box, const QString &text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    };
    // Month 13 cannot be read under MM/dd/yyyy, so the follow-up range refuses the run.
    typed(child<qmk::DateBox>(w, "DtFollowup1"), QStringLiteral("13/45/2026"));
    dialogs.clear();
    child<QPushButton>(w, "BtnPreview")->click();
    EXPECT_TRUE(handovers.empty());
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    // The message names the box by its label.
    EXPECT_TRUE(dialogs.messageTexts()[0].contains("Range of Follow-up Dates From"))
        << dialogs.messageTexts()[0].toStdString();

    // An unreadable date in a range that is no longer chosen stops nothing.
    child<QRadioButton>(w, "RdTreatRange")->click();
    // DtTreat2 holds text that is not a date, but the treatment range is set back to all before
    // the run, so it stops nothing.
    typed(child<qmk::DateBox>(w, "DtTreat2"), QStringLiteral("not a date"));
    child<QRadioButton>(w, "RdTreatAll")->click();
    typed(child<qmk::DateBox>(w, "DtFollowup1"),
          qmk::DateFormat::formatDate(QDate(2026, 4, 1)).remove(QRegularExpression("[^0-9]")));
    typed(child<qmk::DateBox>(w, "DtFollowup2"), qmk::DateFormat::formatDate(QDate(2026, 4, 30)));
    dialogs.clear();
    child<QPushButton>(w, "BtnPreview")->click();
    ASSERT_EQ(handovers.size(), 1u) << dialogs.messageTexts().join("|").toStdString();
    EXPECT_EQ(handovers[0].followFrom, QDate(2026, 4, 1));
    // Both dates, with and without separators, reach the runner as the same calendar dates.
    EXPECT_EQ(handovers[0].followTo, QDate(2026, 4, 30));
}

TEST_F(AnalysisReportWindowTest, HandsTheChoicesToTheRunner)
{
    TFrmAnalysisReport &w = open();
    choose(child<QComboBox>(w, "LupAcctGroup"), "Resolved");
    choose(child<QComboBox>(w, "CmBxSort"), "Assigned User");
    QTest::keyClicks(child<QLineEdit>(w, "EdSubHead"), "Second quarter");
    child<QRadioButton>(w, "RdFollowupRange")->click();
    // The dates are set directly rather than typed, so this test leaves date parsing to the one
    // above.
    child<qmk::DateBox>(w, "DtFollowup1")->setDate(QDate(2026, 4, 1));
    child<qmk::DateBox>(w, "DtFollowup2")->setDate(QDate(2026, 4, 30));
    child<QRadioButton>(w, "RdTreatRange")->click();
    // Only DtTreat1 is set; the treatment end date is not checked.
    child<qmk::DateBox>(w, "DtTreat1")->setDate(QDate(2026, 1, 1));
    child<QRadioButton>(w, "RdPriorityFilter")->click();
    choose(child<QComboBox>(w, "CmBxPLevel"), "Urgent");
    child<QRadioButton>(w, "RdDenialFilter")->click();
    choose(child<QComboBox>(w, "LupDenial"), "Timely filing");
    child<QRadioButton>(w, "RdUsersSelect")->click();
    choose(child<QComboBox>(w, "LupUsers"), "Administrator");
    // The secondary-carrier option filters by the secondary box, whatever the primary box shows.
    child<QRadioButton>(w, "RdCarriersSelectPrimary")->click();
    choose(child<QComboBox>(w, "LupCarriers"), "Blue Shield");
    child<QRadioButton>(w, "RdCarriersSelectSecondary")->click();
    choose(child<QComboBox>(w, "LupCarriers2"), "Zenith Mutual");
    // Choosing Acme Health in the primary box after picking the secondary mode must not change the
    // carrier handed over.
    choose(child<QComboBox>(w, "LupCarriers"), "Acme Health");
    child<QRadioButton>(w, "RdBalanceRange")->click();
    typeInto(child<QLineEdit>(w, "EdBal1"), "100");
    typeInto(child<QLineEdit>(w, "EdBal2"), "$2,500.75");
    tick(child<QListWidget>(w, "LbColumns"), 34, true);
    child<QPushButton>(w, "BtnPreview")->click();

    ASSERT_EQ(handovers.size(), 1u);
    const Handover &h = handovers[0];
    // This window always hands over kind 2 in these tests.
    EXPECT_EQ(h.kind, 2);
    EXPECT_EQ(h.group, "Resolved");
    EXPECT_EQ(h.sort, "Assigned User");
    EXPECT_EQ(h.subHeading, "Second quarter");
    EXPECT_FALSE(h.allFollowup);
    EXPECT_EQ(h.followFrom, QDate(2026, 4, 1));
    EXPECT_EQ(h.followTo, QDate(2026, 4, 30));
    EXPECT_FALSE(h.allTreatment);
    EXPECT_EQ(h.treatFrom, QDate(2026, 1, 1));
    EXPECT_TRUE(h.allLastNote);
    EXPECT_EQ(h.noteFrom, QDate(2026, 6, 1)); // dates go along even when all are included
    EXPECT_FALSE(h.allPriorities);
    EXPECT_EQ(h.priority, 3);
    EXPECT_FALSE(h.allDenials);
    EXPECT_EQ(h.denial, 3);
    EXPECT_FALSE(h.allUsers);
    // The runner gets the user's number from the users table, not the shown name.
    EXPECT_EQ(h.user, "000");
    EXPECT_EQ(h.carrierMode, 3);
    EXPECT_EQ(h.carrier, "ZED1");
    EXPECT_FALSE(h.allBalances);
    EXPECT_EQ(h.balanceFrom, 100);
    EXPECT_EQ(h.balanceTo, 2500.75);
    // The subtotal box was checked by default, and the Assigned User sort enables it, so subtotals
    // go along.
    EXPECT_TRUE(h.subtotals);
    EXPECT_EQ(h.statusFlags, "111111111111");
    EXPECT_EQ(h.columnFlags, "11111000011100000000000000000000001");

    // Back to a sort without subtotals: the tick stays, the subtotals do not.
    choose(child<QComboBox>(w, "CmBxSort"), "Account Name");
    child<QRadioButton>(w, "RdPriorityAll")->click();
    // All, then filter again, so "Normal" is chosen fresh and gives priority 1.
    child<QRadioButton>(w, "RdPriorityFilter")->click();
    choose(child<QComboBox>(w, "CmBxPLevel"), "Normal");
    child<QRadioButton>(w, "RdDenialAll")->click();
    // Back to primary mode: the carrier now comes from the primary box, Acme Health, so ACME1.
    child<QRadioButton>(w, "RdCarriersSelectPrimary")->click();
    child<QRadioButton>(w, "RdBalanceAll")->click();
    child<QPushButton>(w, "BtnPreview")->click();
    ASSERT_EQ(handovers.size(), 2u);
    EXPECT_FALSE(handovers[1].subtotals);
    EXPECT_EQ(handovers[1].priority, 1);
    EXPECT_TRUE(handovers[1].allDenials);
    EXPECT_EQ(handovers[1].carrier, "ACME1");
    EXPECT_TRUE(handovers[1].allBalances);
}

TEST_F(AnalysisReportWindowTest, PreviewWritesTheUsersReportFile)
{
    {
        dbf::Table accounts;
        // One account of status 1 with $400 in charges goes into the Working group's table; the
        // scope closes the table object before the window opens.
        accounts.open(folder.file("Working_Accounts.dbf"));
        accounts.append();
        accounts.setText("ACTNUMBER", "P1");
        accounts.setText("ACTNAME", "Parker");
        accounts.setNumber("TOTALCHGS", 400);
        accounts.setInteger("STATTYPE", 1);
        accounts.post();
    }
    TFrmAnalysisReport &w = open();
    std::optional<bool> completed;
    // Replaced after open(), so this run drives the real analysis pages on the engine the window
    // chose.
    w.execRunner = [&](TFrmReport &r) {
        // The runner's part: the analysis pages on the engine it was given.
        reports::AnalysisReportBody body(r);
        // The engine's handlers are cleared first, so only the three set below are called.
        r.RptEngine->clearHandlers();
        r.RptEngine->setOnBeforePrint([&](reportkit::ReportCanvas &e) { body.BeforePrintReport2(e); });
        r.RptEngine->setOnPrintHeader([&](reportkit::ReportCanvas &e) { body.PrintHeaderReport2(e); });
        r.RptEngine->setOnPrint([&](reportkit::ReportCanvas &e) { body.PrintReportReport2(e); });
        // completed stays empty if the runner is never called, which the assertion below would
        // catch.
        completed = r.RptEngine->execute();
    };
    child<QPushButton>(w, "BtnPreview")->click();
    ASSERT_EQ(completed, std::optional<bool>(true));
    const QString file = folder.path() + "001RP.RPT";
    ASSERT_TRUE(QFile::exists(file));
    const reportkit::ReportRecording rec = reportkit::ReportFile::read(file);
    EXPECT_EQ(rec.orientation, reportkit::Orientation::Landscape);
    // The single landscape page must carry the account's name and its charges as currency.
    ASSERT_EQ(rec.pageCount(), 1);
    EXPECT_TRUE(rec.pageText(0).contains("Parker")) << rec.pageText(0).toStdString();
    EXPECT_TRUE(rec.pageText(0).contains("$400.00"));
}

TEST_F(AnalysisReportWindowTest, TheWindowMayGoWhileTheRunnerIsUp)
{
    TFrmAnalysisReport &w = open();
    bool runnerWentWithIt = false;
    // As when the session ends and every child window is closed during a run.
    w.execRunner = [&](TFrmReport &r) {
        // The QPointer shows whether the runner is destroyed along with the window.
        QPointer<TFrmReport> runner = &r;
        delete window.data();
        runnerWentWithIt = runner.isNull();
    };
    // The click handler is called directly and must return after the window and the runner are
    // gone.
    w.BtnPreviewClick();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(runnerWentWithIt);
}

TEST_F(AnalysisReportWindowTest, PlacementIsSavedOnClose)
{
    TFrmAnalysisReport &w = open();
    child<QPushButton>(w, "BtnClose")->click();
    // Close schedules a deferred delete; sending the posted DeferredDelete events runs it now, so
    // the window pointer becomes null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    QFile f(ini.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The placement is written under the FrmAnalysisReport name in the ini.
    EXPECT_TRUE(f.readAll().contains("FrmAnalysisReport"));
}

TEST_F(AnalysisReportWindowTest, WithoutTheConfigurationTheWindowClosesItself)
{
    // The tables are closed first so config.dbf can be removed from the data folder.
    qmk::SharedTables::instance().closeAll();
    ASSERT_TRUE(QFile::remove(folder.file("config.dbf")));
    open();
    EXPECT_EQ(
        dialogs.messageTexts(),
        QStringList({"Unable to open the file: " + folder.path() + "config.dbf\nthe table file does not exist"}));
    EXPECT_TRUE(qmk::appState().ReportTableOpenFailed);
    // The window closes itself later rather than at once, so the null pointer is polled for up to
    // 2000 ms.
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 2000);
    QFile f(ini.path());
    // Passes when the ini cannot be opened or holds no FrmAnalysisReport entry: a window that
    // closes itself saves no placement.
    EXPECT_FALSE(f.open(QIODevice::ReadOnly) && f.readAll().contains("FrmAnalysisReport"));
}

} // namespace
