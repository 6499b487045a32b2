#include "reports/TFrmAnalysisReport.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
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

using reports::TFrmAnalysisReport;
using reports::TFrmReport;

// What the runner was handed when a report was started.
struct Handover
{
    bool printerEngine = false;
    bool preview = false;
    int kind = 0;
    QString group, sort, subHeading, statusFlags, columnFlags, user, carrier;
    bool allFollowup = false, allTreatment = false, allLastNote = false, allUsers = false, allPriorities = false,
         allDenials = false, subtotals = false;
    QDate followFrom, followTo, noteFrom, noteTo, treatFrom, treatTo;
    int carrierMode = 0, priority = 0, denial = 0;
    bool allBalances = false;
    double balanceFrom = 0, balanceTo = 0;
};

class AnalysisReportWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        qmk::DateFormat::setShortFormat("MM/dd/yyyy");
        qmk::Clock::setToday(QDate(2026, 6, 1));
        ASSERT_NO_FATAL_FAILURE(qmktest::useInstalledDataFolderCopy(folder.path()));
        qmk::appState().CurrentUserNo = "001";
        auto &shared = qmk::SharedTables::instance();
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblAccountGroups, "AccountGroups.dbf"));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblUsers, "users.dbf"));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblDenialTypes, "DenialTypes.dbf"));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblCarriers, "Carriers.dbf"));
        shared.TblCarriers.setCurrentTag("NAME");
        for (const auto &[key, name] : {std::pair{"ZED1", "Zenith Mutual"}, std::pair{"ACME1", "Acme Health"},
                                        std::pair{"BLUE1", "Blue Shield"}}) {
            shared.TblCarriers.append();
            shared.TblCarriers.setText("CARRIER", key);
            shared.TblCarriers.setText("NAME", name);
            qmk::SharedTables::postAndFlush(shared.TblCarriers);
        }
        TFrmAnalysisReport::SelectedCarrierKey.clear();
    }

    void TearDown() override
    {
        delete window.data();
        qmk::SharedTables::instance().closeAll();
        qmk::DateFormat::setShortFormat(QString());
        qmk::Clock::reset();
        qmk::appState().reset();
    }

    TFrmAnalysisReport &open()
    {
        window = new TFrmAnalysisReport;
        window->execRunner = [this](TFrmReport &r) { record(r); };
        window->show();
        return *window;
    }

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
        list->item(row)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }

    static void choose(QComboBox *box, const QString &text)
    {
        const int i = box->findText(text);
        ASSERT_GE(i, 0) << text.toStdString();
        box->setCurrentIndex(i);
    }

    static void typeInto(QLineEdit *edit, const QString &text)
    {
        edit->selectAll();
        edit->del();
        QTest::keyClicks(edit, text);
        emit edit->editingFinished();
    }

    qmktest::TempFolder folder;
    qmktest::TempIni ini;
    ui::ScriptedDialogs dialogs;
    QPointer<TFrmAnalysisReport> window;
    std::vector<Handover> handovers;
};

TEST_F(AnalysisReportWindowTest, OpensWithItsFirstChoices)
{
    TFrmAnalysisReport &w = open();
    EXPECT_EQ(w.windowTitle(), "Account Analysis Report");
    EXPECT_EQ(w.LupAcctGroup->currentText(), "Working");
    EXPECT_EQ(w.CmBxSort->currentText(), "Account Name");
    EXPECT_EQ(w.CmBxSort->count(), 10);
    EXPECT_TRUE(w.CkBxSubtotal->isChecked());
    EXPECT_FALSE(w.CkBxSubtotal->isEnabled());
    EXPECT_EQ(w.CkBxSubtotal->text(), "Subtotal not Available");

    ASSERT_EQ(w.LbColumns->count(), 35);
    EXPECT_EQ(w.LbColumns->item(0)->text(), "Account Number");
    EXPECT_EQ(w.LbColumns->item(16)->text(), "Claim Number");         // config.dbf STRING1
    EXPECT_EQ(w.LbColumns->item(21)->text(), "Medical Records Sent"); // BOOL1
    EXPECT_EQ(w.LbColumns->item(34)->text(), "A/R Days");
    QString ticks;
    for (int i = 0; i < 35; ++i)
        ticks += w.LbColumns->item(i)->checkState() == Qt::Checked ? '1' : '0';
    EXPECT_EQ(ticks, "11111000011100000000000000000000000");

    // The status names, then the entry for status numbers without a name.
    EXPECT_EQ(w.LbTypes->count(), 12);
    EXPECT_EQ(w.LbTypes->item(0)->text(), "Open");
    EXPECT_EQ(w.LbTypes->item(11)->text(), "[Invalid or Not Set]");
    for (int i = 0; i < w.LbTypes->count(); ++i)
        EXPECT_EQ(w.LbTypes->item(i)->checkState(), Qt::Checked);
    EXPECT_EQ(w.CmBxPLevel->count(), 4);
    EXPECT_EQ(w.CmBxPLevel->currentIndex(), -1);
    EXPECT_TRUE(w.CmBxPLevel->isEnabled());
    EXPECT_TRUE(w.LupDenial->currentText().isEmpty());

    for (qmk::DateBox *d : {w.DtFollowup1, w.DtFollowup2, w.DtNote1, w.DtNote2, w.DtTreat1, w.DtTreat2}) {
        EXPECT_EQ(d->date(), QDate(2026, 6, 1));
        EXPECT_FALSE(d->isEnabled());
    }
    // The first carrier by name stands in both boxes and is the one taken.
    EXPECT_EQ(w.LupCarriers->currentText(), "Acme Health");
    EXPECT_EQ(w.LupCarriers2->currentText(), "Acme Health");
    EXPECT_EQ(TFrmAnalysisReport::SelectedCarrierKey, "ACME1");
    EXPECT_EQ(w.LupUsers->currentText(), "Administrator");
    EXPECT_FALSE(w.LupUsers->isEnabled());
    // Every balance at first; the range boxes wait for "Include Balance Range of:".
    EXPECT_TRUE(w.RdBalanceAll->isChecked());
    EXPECT_EQ(w.EdBal1->text(), "$0.00");
    EXPECT_EQ(w.EdBal2->text(), "$1,000,000.00");
    EXPECT_FALSE(w.EdBal1->isEnabled());
    EXPECT_FALSE(w.EdBal2->isEnabled());

    EXPECT_EQ(w.VrnReportFiler.fileName(), folder.path() + "001RP.RPT");
    EXPECT_EQ(w.VrnReportFiler.title(), "VARNWICK Report");
    EXPECT_EQ(w.VrnReportPrinter.title(), "Test Report");
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

TEST_F(AnalysisReportWindowTest, TheGroupBoxShowsTheOpenGroupOrWorking)
{
    for (const auto &[open, shown] : {std::pair{"Resolved", "Resolved"}, std::pair{"Gone", "Working"}}) {
        qmk::appState().setCurrentGroupName(open);
        TFrmAnalysisReport w;
        EXPECT_EQ(w.LupAcctGroup->currentText(), shown) << open;
    }
}

TEST_F(AnalysisReportWindowTest, RadioButtonsEnableTheirBoxes)
{
    TFrmAnalysisReport &w = open();
    struct Case
    {
        QRadioButton *choice;
        std::vector<QWidget *> enabled;
        std::vector<QWidget *> disabled;
    };
    const std::vector<Case> cases{
        {w.RdFollowupRange, {w.DtFollowup1, w.DtFollowup2}, {}},
        {w.RdFollowupAll, {}, {w.DtFollowup1, w.DtFollowup2}},
        {w.RdNoteRange, {w.DtNote1, w.DtNote2}, {}},
        {w.RdTreatRange, {w.DtTreat1, w.DtTreat2}, {w.DtNote1}},
        {w.RdUsersSelect, {w.LupUsers}, {}},
        {w.RdCarriersSelectPrimary, {w.LupCarriers}, {w.LupCarriers2}},
        {w.RdCarriersSelectSecondary, {w.LupCarriers2}, {w.LupCarriers}},
        {w.RdCarriersAll, {}, {w.LupCarriers, w.LupCarriers2}},
        {w.RdBalanceRange, {w.EdBal1, w.EdBal2, w.UpDown1, w.UpDown2}, {}},
        {w.RdBalanceAll, {}, {w.EdBal1, w.EdBal2, w.UpDown1, w.UpDown2}},
    };
    w.RdNoteAll->click();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.choice->objectName().toStdString());
        c.choice->click();
        for (QWidget *e : c.enabled)
            EXPECT_TRUE(e->isEnabled()) << e->objectName().toStdString();
        for (QWidget *d : c.disabled)
            EXPECT_FALSE(d->isEnabled()) << d->objectName().toStdString();
        if (c.choice == w.RdNoteRange)
            w.RdNoteAll->click();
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
    w.CkBxSubtotal->setChecked(false);
    for (const auto &[sort, caption] : cases) {
        choose(w.CmBxSort, sort);
        EXPECT_EQ(w.CkBxSubtotal->text(), caption) << sort;
        EXPECT_EQ(w.CkBxSubtotal->isEnabled(), QString(caption) != "Subtotal not Available") << sort;
        EXPECT_FALSE(w.CkBxSubtotal->isChecked()) << sort;
    }
}

TEST_F(AnalysisReportWindowTest, BalanceBoxesKeepTheCents)
{
    TFrmAnalysisReport &w = open();
    w.RdBalanceRange->click();
    typeInto(w.EdBal1, "$1,234.56");
    EXPECT_EQ(w.EdBal1->text(), "$1,234.56");
    w.UpDown1->findChild<QToolButton *>("UpDown1Up")->click();
    EXPECT_EQ(w.EdBal1->text(), "$1,334.56");
    typeInto(w.EdBal1, "-25.5");
    EXPECT_EQ(w.EdBal1->text(), "-$25.50");
    typeInto(w.EdBal1, "1000000.499");
    EXPECT_EQ(w.EdBal1->text(), "$1,000,000.50");
    typeInto(w.EdBal2, "750");
    EXPECT_EQ(w.EdBal2->text(), "$750.00");
    w.UpDown2->findChild<QToolButton *>("UpDown2Down")->click();
    EXPECT_EQ(w.EdBal2->text(), "$650.00");
    typeInto(w.EdBal2, "nonsense");
    EXPECT_EQ(w.EdBal2->text(), "$0.00");
}

TEST_F(AnalysisReportWindowTest, ChecksComeBeforeAnyRun)
{
    TFrmAnalysisReport &w = open();
    w.BtnClear->click();
    w.BtnPreview->click();
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList({"At least one status type must be selected in order to print this report."}));
    w.BtnSelect->click();
    tick(w.LbTypes, 3, false);

    struct Case
    {
        const char *sort;
        int column; // unticked
    } cases[] = {{"Discharge Date", 7}, {"Account Name", 2}, {"Denial Type", 16}};
    for (const Case &c : cases) {
        dialogs.clear();
        choose(w.CmBxSort, c.sort);
        tick(w.LbColumns, c.column - 1, false);
        w.BtnPrint->click();
        ASSERT_NE(dialogs.lastMessage(), nullptr);
        EXPECT_EQ(dialogs.lastMessage()->box, ui::BoxKind::Warning);
        EXPECT_EQ(dialogs.lastMessage()->text,
                  QString("This report will be sorted by ") + c.sort
                      + ", but this column is not selected in the list of columns to be printed.  Please add this "
                        "column to the list before printing.");
        EXPECT_TRUE(dialogs.calls(ui::DialogCall::Kind::Print).empty());
        tick(w.LbColumns, c.column - 1, true);
    }
    EXPECT_TRUE(handovers.empty());
    // Ticking the column lets it run.
    dialogs.clear();
    w.BtnPreview->click();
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
        QWidget *focus;
    };
    const std::vector<Case> cases{
        {"priority", [&] { w.RdPriorityFilter->click(); }, [&] { w.RdPriorityAll->click(); },
         "Choose the priority level to include under \"Priority Levels\", or choose \"Include accounts for all "
         "priority levels\".",
         w.CmBxPLevel},
        {"denial type", [&] { w.RdDenialFilter->click(); }, [&] { w.RdDenialAll->click(); },
         "Choose the denial type to include under \"Denial Types\", or choose \"Include accounts for all denial "
         "types\".",
         w.LupDenial},
        {"reversed balance range",
         [&] {
             w.RdBalanceRange->click();
             typeInto(w.EdBal1, "500");
             typeInto(w.EdBal2, "499.99");
         },
         [&] { w.RdBalanceAll->click(); },
         "The first amount of the balance range is larger than the second, so no account would be included. "
         "Correct the range, or choose \"Include All Balances\".",
         w.EdBal1},
    };
    w.activateWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        c.choose();
        for (QPushButton *button : {w.BtnPreview, w.BtnPrint})
            button->click();
        EXPECT_EQ(dialogs.messageTexts(), QStringList(2, c.message));
        EXPECT_TRUE(dialogs.calls(ui::DialogCall::Kind::Print).empty());
        EXPECT_TRUE(handovers.empty());
        c.undo();
    }
    w.BtnPreview->click();
    EXPECT_EQ(handovers.size(), 1u);
}

TEST_F(AnalysisReportWindowTest, ColumnsTooWideToReadAskForFewer)
{
    TFrmAnalysisReport &w = open();
    // The first choices and A/R Days are wider than the page: they are printed a little smaller.
    tick(w.LbColumns, 34, true);
    w.BtnPreview->click();
    ASSERT_EQ(handovers.size(), 1u);
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
    // Every column cannot be made to fit readably.
    for (int i = 0; i < w.LbColumns->count(); ++i)
        tick(w.LbColumns, i, true);
    w.BtnPreview->click();
    EXPECT_EQ(handovers.size(), 1u);
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(
        dialogs.messageTexts()[0].startsWith("The ticked columns need 42.45 inches across, but a landscape "
                                             "page has room for 16.48 inches"))
        << dialogs.messageTexts()[0].toStdString();
}

TEST_F(AnalysisReportWindowTest, AUserNumberThatCannotNameAFileGetsNoReportFile)
{
    for (const QString user : {"../", "a/b", "1234", ""}) {
        SCOPED_TRACE(user.toStdString());
        dialogs.clear();
        qmk::appState().CurrentUserNo = user;
        TFrmAnalysisReport &w = open();
        EXPECT_TRUE(w.VrnReportFiler.fileName().isEmpty());
        w.BtnPreview->click();
        EXPECT_TRUE(handovers.empty());
        ASSERT_EQ(dialogs.messageTexts().size(), 1);
        EXPECT_TRUE(dialogs.messageTexts()[0].startsWith("The report cannot be previewed: your user number \""
                                                         + user + "\""));
        delete window.data();
    }
    EXPECT_FALSE(QFile::exists(folder.path() + "../RP.RPT"));
    EXPECT_TRUE(QDir(folder.path()).entryList({"*RP.RPT"}, QDir::Files).isEmpty());
}

TEST_F(AnalysisReportWindowTest, PrintAsksForThePrinterFirst)
{
    TFrmAnalysisReport &w = open();
    dialogs.pushPrint(false);
    w.BtnPrint->click();
    EXPECT_TRUE(handovers.empty());
    EXPECT_EQ(w.VrnReportPrinter.orientation(), reportkit::Orientation::Landscape);
    EXPECT_EQ(w.VrnReportFiler.orientation(), reportkit::Orientation::Landscape);

    dialogs.pushPrint(true);
    w.BtnPrint->click();
    ASSERT_EQ(handovers.size(), 1u);
    EXPECT_TRUE(handovers[0].printerEngine);
    EXPECT_FALSE(handovers[0].preview);

    // Preview asks nothing and writes the report file.
    w.BtnPreview->click();
    ASSERT_EQ(handovers.size(), 2u);
    EXPECT_FALSE(handovers[1].printerEngine);
    EXPECT_TRUE(handovers[1].preview);
    EXPECT_EQ(dialogs.calls(ui::DialogCall::Kind::Print).size(), 2u);
}

// A chosen date range takes its dates as typed, with or without separators; one it cannot read
// stops the report with a message naming the box, and nothing is run.
TEST_F(AnalysisReportWindowTest, ChosenDateRangesAreTypedOrRefusedNamingTheBox)
{
    TFrmAnalysisReport &w = open();
    w.RdFollowupRange->click();
    const auto typed = [](qmk::DateBox *box, const QString &text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    };
    typed(w.DtFollowup1, QStringLiteral("13/45/2026"));
    dialogs.clear();
    w.BtnPreview->click();
    EXPECT_TRUE(handovers.empty());
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].contains("Range of Follow-up Dates From"))
        << dialogs.messageTexts()[0].toStdString();

    // An unreadable date in a range that is no longer chosen stops nothing.
    w.RdTreatRange->click();
    typed(w.DtTreat2, QStringLiteral("not a date"));
    w.RdTreatAll->click();
    typed(w.DtFollowup1, qmk::DateFormat::formatDate(QDate(2026, 4, 1)).remove(QRegularExpression("[^0-9]")));
    typed(w.DtFollowup2, qmk::DateFormat::formatDate(QDate(2026, 4, 30)));
    dialogs.clear();
    w.BtnPreview->click();
    ASSERT_EQ(handovers.size(), 1u) << dialogs.messageTexts().join("|").toStdString();
    EXPECT_EQ(handovers[0].followFrom, QDate(2026, 4, 1));
    EXPECT_EQ(handovers[0].followTo, QDate(2026, 4, 30));
}

TEST_F(AnalysisReportWindowTest, HandsTheChoicesToTheRunner)
{
    TFrmAnalysisReport &w = open();
    choose(w.LupAcctGroup, "Resolved");
    choose(w.CmBxSort, "Assigned User");
    QTest::keyClicks(w.EdSubHead, "Second quarter");
    w.RdFollowupRange->click();
    w.DtFollowup1->setDate(QDate(2026, 4, 1));
    w.DtFollowup2->setDate(QDate(2026, 4, 30));
    w.RdTreatRange->click();
    w.DtTreat1->setDate(QDate(2026, 1, 1));
    w.RdPriorityFilter->click();
    choose(w.CmBxPLevel, "Urgent");
    w.RdDenialFilter->click();
    choose(w.LupDenial, "Timely filing");
    w.RdUsersSelect->click();
    choose(w.LupUsers, "Administrator");
    // The secondary-carrier option filters by the secondary box, whatever the primary box shows.
    w.RdCarriersSelectPrimary->click();
    choose(w.LupCarriers, "Blue Shield");
    w.RdCarriersSelectSecondary->click();
    choose(w.LupCarriers2, "Zenith Mutual");
    choose(w.LupCarriers, "Acme Health");
    w.RdBalanceRange->click();
    typeInto(w.EdBal1, "100");
    typeInto(w.EdBal2, "$2,500.75");
    tick(w.LbColumns, 34, true);
    w.BtnPreview->click();

    ASSERT_EQ(handovers.size(), 1u);
    const Handover &h = handovers[0];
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
    EXPECT_EQ(h.user, "000");
    EXPECT_EQ(h.carrierMode, 3);
    EXPECT_EQ(h.carrier, "ZED1");
    EXPECT_FALSE(h.allBalances);
    EXPECT_EQ(h.balanceFrom, 100);
    EXPECT_EQ(h.balanceTo, 2500.75);
    EXPECT_TRUE(h.subtotals);
    EXPECT_EQ(h.statusFlags, "111111111111");
    EXPECT_EQ(h.columnFlags, "11111000011100000000000000000000001");

    // Back to a sort without subtotals: the tick stays, the subtotals do not.
    choose(w.CmBxSort, "Account Name");
    w.RdPriorityAll->click();
    w.RdPriorityFilter->click();
    choose(w.CmBxPLevel, "Normal");
    w.RdDenialAll->click();
    w.RdCarriersSelectPrimary->click();
    w.RdBalanceAll->click();
    w.BtnPreview->click();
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
    w.execRunner = [&](TFrmReport &r) {
        // The runner's part: the analysis pages on the engine it was given.
        reports::AnalysisReportBody body(r);
        r.RptEngine->clearHandlers();
        r.RptEngine->setOnBeforePrint([&](reportkit::ReportCanvas &e) { body.BeforePrintReport2(e); });
        r.RptEngine->setOnPrintHeader([&](reportkit::ReportCanvas &e) { body.PrintHeaderReport2(e); });
        r.RptEngine->setOnPrint([&](reportkit::ReportCanvas &e) { body.PrintReportReport2(e); });
        completed = r.RptEngine->execute();
    };
    w.BtnPreview->click();
    ASSERT_EQ(completed, std::optional<bool>(true));
    const QString file = folder.path() + "001RP.RPT";
    ASSERT_TRUE(QFile::exists(file));
    const reportkit::ReportRecording rec = reportkit::ReportFile::read(file);
    EXPECT_EQ(rec.orientation, reportkit::Orientation::Landscape);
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
        QPointer<TFrmReport> runner = &r;
        delete window.data();
        runnerWentWithIt = runner.isNull();
    };
    w.BtnPreviewClick();
    EXPECT_TRUE(window.isNull());
    EXPECT_TRUE(runnerWentWithIt);
}

TEST_F(AnalysisReportWindowTest, PlacementIsSavedOnClose)
{
    TFrmAnalysisReport &w = open();
    w.BtnClose->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.isNull());
    QFile f(ini.path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("FrmAnalysisReport"));
}

TEST_F(AnalysisReportWindowTest, WithoutTheConfigurationTheWindowClosesItself)
{
    qmk::SharedTables::instance().closeAll();
    ASSERT_TRUE(QFile::remove(folder.file("config.dbf")));
    open();
    EXPECT_EQ(
        dialogs.messageTexts(),
        QStringList({"Unable to open the file: " + folder.path() + "config.dbf\nthe table file does not exist"}));
    EXPECT_TRUE(qmk::appState().ReportTableOpenFailed);
    QTRY_VERIFY_WITH_TIMEOUT(window.isNull(), 2000);
    QFile f(ini.path());
    EXPECT_FALSE(f.open(QIODevice::ReadOnly) && f.readAll().contains("FrmAnalysisReport"));
}

} // namespace
