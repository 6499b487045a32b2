/*
 * Tests the analysis report body by running it on a landscape ReportCanvas, as the option window
 * would, against copies of the installed tables in a temporary folder, then reading back the
 * recording it leaves. SetUp pins today to 2026-06-01 and the MM/dd/yyyy date format, opens the
 * shared carrier and denial type tables, adds two carriers and empties the Working accounts table.
 * Each test then appends accounts, notes and user fields and sets runner choices. run() applies
 * the defaults and then the test's choices, and keeps the recording. bodyLines() groups its text
 * runs into lines by baseline and into cells by the box lines along the top of the first heading
 * line. TearDown closes the shared tables and resets the clock, date format and app state, and the
 * last two tests call the static figure helpers directly.
 */
#include "reports/AnalysisReportBody.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/reportkit/ReportCanvas.h"
#include "platform/reportkit/ReportFonts.h"
#include "platform/reportkit/ReportRenderer.h"
#include "core/TextRoutines.h"
#include "ReportTestTools.h"
#include "platform/ui/ScriptedDialogs.h"
#include "reports/TFrmReport.h"
#include "support/QtPrinters.h"
#include "support/InstalledDataFolder.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

namespace {

using reportkit::ReportCanvas;
using reportkit::ReportRecording;

// Tests build accounts by position in this order: number, name, charges, recovered, status, user,
// priority, denial, carrier1, carrier2, followUp, treated, placed, recoveredOn. addAccounts writes
// recovered to MISCNUM1, treated to DISCGDATE and recoveredOn to MISCDATE.
struct Account
{
    QString number;
    QString name;
    double charges = 0;
    double recovered = 0;
    int status = 1;
    QString user;
    int priority = 1;
    int denial = 1;
    QString carrier1;
    QString carrier2;
    QDate followUp;
    QDate treated;
    QDate placed;
    QDate recoveredOn;
};

// One printed line: the texts of the row by cell (cells as the heading's box lines lay them out).
struct Line
{
    int page = 0;
    // Baseline in inches from the top of the page; runs within a thousandth of an inch of each
    // other share one Line.
    double y = 0;
    QStringList cells;
    // Empty cells keep their place, so "A|||B" means two empty cells between A and B.
    QString joined() const { return cells.join(QLatin1Char('|')); }
};

class AnalysisReportBodyTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Each test works on its own copy of the installed data, so the appends and deletions
        // below stay in the temp folder.
        ASSERT_NO_FATAL_FAILURE(qmktest::useInstalledDataFolderCopy(folder.path()));
        // Pinning today makes A/R days fixed: placement on 05/02/2026 gives 30 days.
        qmk::Clock::setToday(QDate(2026, 6, 1));
        qmk::DateFormat::setShortFormat(QStringLiteral("MM/dd/yyyy"));
        auto &shared = qmk::SharedTables::instance();
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblCarriers, "Carriers.dbf"));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblDenialTypes, "DenialTypes.dbf"));
        // Adds two carrier keys with names. A key missing from this table, such as NOPE, prints as
        // "[Invalid or Not Set]".
        for (const auto &[key, name] : {std::pair{"ACME1", "Acme Health"}, std::pair{"BLUE1", "Blue Shield"}}) {
            shared.TblCarriers.append();
            shared.TblCarriers.setText("CARRIER", key);
            shared.TblCarriers.setText("NAME", name);
            qmk::SharedTables::postAndFlush(shared.TblCarriers);
        }
        // The installation's sample account stays out of these reports.
        dbf::Table accounts;
        accounts.open(folder.file("Working_Accounts.dbf"));
        // Calls first() again after each deletion and stops once the table reports eof.
        for (accounts.first(); !accounts.eof(); accounts.first())
            accounts.deleteRecord();
    }

    void TearDown() override
    {
        // Closes the shared tables and resets the clock, date format and app state that this
        // fixture or a report changed, so the next test starts from the same state.
        qmk::SharedTables::instance().closeAll();
        qmk::Clock::reset();
        qmk::DateFormat::setShortFormat(QString());
        qmk::appState().reset();
    }

    // Opens its own handle on the copied Working accounts table and appends and posts each account
    // in turn.
    void addAccounts(const std::vector<Account> &accounts)
    {
        dbf::Table t;
        t.open(folder.file("Working_Accounts.dbf"));
        for (const Account &a : accounts) {
            t.append();
            t.setText("ACTNUMBER", a.number);
            t.setText("ACTNAME", a.name);
            t.setNumber("TOTALCHGS", a.charges);
            t.setNumber("MISCNUM1", a.recovered);
            t.setInteger("STATTYPE", a.status);
            t.setText("USER", a.user);
            t.setInteger("PRIORITY", a.priority);
            t.setInteger("DENIALTYPE", a.denial);
            t.setText("POLICY1CAR", a.carrier1);
            t.setText("POLICY2CAR", a.carrier2);
            t.setDate("FUDATE", a.followUp);
            t.setDate("DISCGDATE", a.treated);
            t.setDate("PLACEDATE", a.placed);
            t.setDate("MISCDATE", a.recoveredOn);
            t.post();
        }
    }

    // Appends one note per call with a fixed description; only the account and date vary.
    void addNote(const QString &number, const QDate &date)
    {
        dbf::Table t;
        t.open(folder.file("Working_Notes.dbf"));
        t.append();
        t.setText("ACTNUMBER", number);
        t.setDate("DATE", date);
        t.setText("NOTEDESC", "Called payer");
        t.post();
    }

    // Five accounts (account name order A1, A10, A2, A3, A4) with notes and user fields.
    void addStandardAccounts()
    {
        addAccounts({
            {"A1", "Adams", 600, 150, 1, "001", 1, 2, "ACME1", "BLUE1", QDate(2026, 5, 10), QDate(2026, 1, 15),
             QDate(2026, 5, 2), QDate()},
            {"A10", "Allen", 300, 0, 1, "003", 3, 3, "BLUE1", "", QDate(), QDate(2026, 3, 10), QDate(), QDate()},
            {"A2", "Baker", 0, 0, 0, "002", 2, 99, "NOPE", "", QDate(), QDate(), QDate(), QDate()},
            {"A3", "Clark", 1000, 1000, 2, "001", 0, 1, "BLUE1", "ACME1", QDate(2026, 7, 1), QDate(2026, 2, 1),
             QDate(2026, 1, 1), QDate(2026, 1, 31)},
            {"A4", "Davis", 50, 0, 3, "", 1, 1, "ACME1", "", QDate(2026, 5, 20), QDate(), QDate(2026, 5, 31),
             QDate()},
        });
        // The note added last counts, whatever its date.
        addNote("A1", QDate(2026, 4, 1));
        addNote("A10", QDate(2026, 2, 2));
        addNote("A1", QDate(2026, 3, 1));

        // Only A1 gets user fields: CLM-1, a true flag and 12.5, printed as columns 17, 22 and 30
        // in the further-columns test.
        dbf::Table f;
        f.open(folder.file("Working_Fields.dbf"));
        f.append();
        f.setText("ACTNUMBER", "A1");
        f.setText("STRING1", "CLM-1");
        f.setBoolean("BOOL1", true);
        f.setNumber("NUM1", 12.5);
        f.post();
    }

    // A runner set to print every account of Working with the usual first choices.
    void setDefaults(reports::TFrmReport &r)
    {
        // These are the choices the option window would give. run() applies a test's choices after
        // them, so a test changes only what it names.
        r.RptGroup = "Working";
        r.RptSubHeading = "June review";
        r.RptSortBy = "Account Name";
        // Twenty flags reach past position 12, the entry for statuses without a name, so every
        // status is selected.
        r.RptStatusFlags = QString(20, QLatin1Char('1'));
        // Account number, name, primary carrier, status, user, charges, recovered and percent:
        // eight cells ending at 10 inches.
        r.RptColumnFlags = columnFlags({1, 2, 3, 4, 5, 10, 11, 12});
        r.RptAllFollowup = r.RptAllTreatment = r.RptAllLastNote = true;
        r.RptAllUsers = r.RptAllPriorities = r.RptAllDenials = true;
        // Mode 1 lets every carrier through, while 2 matches the primary carrier and 3 the
        // secondary, as the filter cases show.
        r.RptCarrierMode = 1;
        // RptAllBalances is left as the runner sets it; the first-choices case of the totals test
        // shows that this 0 to 1,000,000 range then applies.
        r.RptBalanceFrom = 0;
        r.RptBalanceTo = 1000000;
    }

    // Column n (1 to 35) sets position n-1, so {1, 12} gives '1' at positions 0 and 11 and '0' at
    // the other 33.
    static QString columnFlags(std::initializer_list<int> columns)
    {
        QString flags(35, QLatin1Char('0'));
        for (int n : columns)
            flags[n - 1] = QLatin1Char('1');
        return flags;
    }

    // Runs the analysis report on a landscape canvas as the option window would; false when aborted.
    bool run(const std::function<void(reports::TFrmReport &)> &choose)
    {
        // A new runner and body are made for each run, so nothing carries over between runs except
        // the shared tables and app state.
        reports::TFrmReport runner;
        setDefaults(runner);
        choose(runner);
        reports::AnalysisReportBody body(runner);
        ReportCanvas canvas;
        canvas.setOrientation(reportkit::Orientation::Landscape);
        // The canvas calls these hooks while execute runs. They capture body by reference, and
        // body lives until run returns.
        canvas.setOnBeforePrint([&](ReportCanvas &e) { body.BeforePrintReport2(e); });
        canvas.setOnPrintHeader([&](ReportCanvas &e) { body.PrintHeaderReport2(e); });
        canvas.setOnPrint([&](ReportCanvas &e) { body.PrintReportReport2(e); });
        // False means the report aborted, as when a table cannot be opened.
        const bool completed = canvas.execute();
        // The recording is taken even after an aborted run, and it replaces the previous one.
        recording = canvas.takeRecording();
        return completed;
    }

    // Left and right edges of the cells, read off the box lines along the top of the first heading line.
    std::vector<std::pair<double, double>> cellEdges(int page = 0) const
    {
        // Cell tops are the box lines at the smallest y on the page, which run along the top of
        // the first heading line.
        const auto &lines = recording.pages.at(size_t(page)).lines;
        double top = 1e9;
        for (const auto &l : lines)
            top = std::min(top, l.y1);
        std::vector<std::pair<double, double>> cells;
        // Only lines level at that height count, so a vertical line that merely starts there adds
        // no cell.
        for (const auto &l : lines)
            if (std::fabs(l.y1 - top) < 1e-6 && std::fabs(l.y2 - top) < 1e-6)
                cells.emplace_back(l.x1, l.x2);
        // Sorting by left edge makes the cell index follow the printed order from left to right.
        std::sort(cells.begin(), cells.end());
        return cells;
    }

    // Every printed line below the headings, in page and line order, its texts put into cells.
    std::vector<Line> bodyLines() const
    {
        std::vector<Line> out;
        for (int p = 0; p < recording.pageCount(); ++p) {
            const auto edges = cellEdges(p);
            std::map<long, Line> byY;
            for (const auto &run : recording.pages[size_t(p)].texts) {
                // Runs above 1.8 inches belong to the page header.
                if (run.y < 1.8)
                    continue; // page header
                // Keyed by y in thousandths of an inch, so runs on one baseline share a Line and
                // the map yields lines from top to bottom.
                Line &line = byY[std::lround(run.y * 1000)];
                line.page = p;
                line.y = run.y;
                // Sets the cell count to the page's cells; text already gathered in earlier runs
                // is kept.
                line.cells.resize(qsizetype(edges.size()));
                // A run goes into the cell whose [left, right) holds its x, and runs in one cell
                // are appended together. A run starting outside every cell is dropped.
                for (size_t c = 0; c < edges.size(); ++c)
                    if (run.x >= edges[c].first - 1e-6 && run.x < edges[c].second)
                        line.cells[qsizetype(c)] += run.text;
            }
            // Lines are appended page by page, each page's lines in top-to-bottom order.
            for (auto &[y, line] : byY)
                out.push_back(line);
        }
        return out;
    }

    QStringList printedAccounts() const
    {
        QStringList out;
        // Account numbers in these tests start with 'A' while subtotal and totals labels start
        // with blanks, so only account rows are kept.
        for (const Line &l : bodyLines())
            if (!l.cells.isEmpty() && l.cells[0].startsWith(QLatin1Char('A')))
                out << l.cells[0];
        return out;
    }

    const Line *lineStarting(const std::vector<Line> &lines, const QString &first) const
    {
        // Returns a pointer into the caller's vector, valid only while that vector lives; it is
        // null when no line starts with that text.
        for (const Line &l : lines)
            if (!l.cells.isEmpty() && l.cells[0] == first)
                return &l;
        return nullptr;
    }

    qmktest::TempFolder folder;
    ui::ScriptedDialogs dialogs;
    // Holds the last run's pages, fonts and text runs, which the helpers read.
    ReportRecording recording;
};

TEST_F(AnalysisReportBodyTest, RowsShowTheTickedColumnsInTheirCells)
{
    addStandardAccounts();
    ASSERT_TRUE(run([](reports::TFrmReport &) {}));
    const auto lines = bodyLines();
    ASSERT_EQ(printedAccounts(), QStringList({"A1", "A10", "A2", "A3", "A4"}));
    // 150 recovered of 600 in charges gives 25.00%.
    EXPECT_EQ(lineStarting(lines, "A1")->joined(), "A1|Adams|Acme Health|Open|001|$600.00|$150.00|25.00%");
    // Status 0, an unknown carrier and no charges: the status without a name shows its number.
    EXPECT_EQ(lineStarting(lines, "A2")->joined(),
              "A2|Baker|[Invalid or Not Set]|[Invalid or Not Set] (0)|002|$0.00|$0.00|0.00%");
    // All 1,000 recovered of 1,000 gives 100.00%.
    EXPECT_EQ(lineStarting(lines, "A3")->joined(),
              "A3|Clark|Blue Shield|Appeal Sent|001|$1,000.00|$1,000.00|100.00%");
    // With the first choices of columns the last cell ends at 10 inches.
    const auto edges = cellEdges();
    ASSERT_EQ(edges.size(), 8u);
    EXPECT_NEAR(edges.front().first, 0.45, 1e-9);
    EXPECT_NEAR(edges.back().second, 10.0, 1e-9);
    // A run that completes shows no message.
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

TEST_F(AnalysisReportBodyTest, FurtherColumnsShowDatesNamesUserFieldsAndDays)
{
    addStandardAccounts();
    ASSERT_TRUE(run([this](reports::TFrmReport &r) {
        // Follow-up, treatment, last note and recovery dates, secondary carrier, placement date,
        // priority, denial type, three user fields and A/R days.
        r.RptColumnFlags = columnFlags({1, 6, 7, 8, 9, 13, 14, 15, 16, 17, 22, 30, 35});
    }));
    const auto lines = bodyLines();
    EXPECT_EQ(
        lineStarting(lines, "A1")->joined(),
        "A1|05/10/2026|01/15/2026|03/01/2026||Blue Shield|05/02/2026|Normal|Medical necessity|CLM-1|True|12.5|30");
    // A recovery date ends the days; without placement there are none; no user-field row, no notes.
    EXPECT_EQ(lineStarting(lines, "A3")->joined(),
              "A3|07/01/2026|02/01/2026|N/A|01/31/2026|Acme Health|01/01/2026|[Invalid or Not Set] (0)|Not yet "
              "determined||||30");
    // A2 has no dates and no notes, priority 2 shows as High, and denial type 99 has no name.
    EXPECT_EQ(lineStarting(lines, "A2")->joined(),
              "A2|||N/A||[Invalid or Not Set]||High|[Invalid or Not Set] (99)||||0");
    const Line *totals = lineStarting(lines, "       Report Totals");
    ASSERT_NE(totals, nullptr);
    // The days add up as 30 + 0 + 0 + 30 + 1: A4, placed on 05/31, gives one day.
    EXPECT_EQ(totals->joined(), "       Report Totals||||||||||||61");
}

TEST_F(AnalysisReportBodyTest, FiltersPassAccountsOver)
{
    addStandardAccounts();
    struct Case
    {
        const char *what;
        std::function<void(reports::TFrmReport &)> choose;
        QStringList expected;
    };
    const std::vector<Case> cases{
        {"all", [](reports::TFrmReport &) {}, {"A1", "A10", "A2", "A3", "A4"}},
        // Status 0 is printed as "[Invalid or Not Set]": the entry of that name selects it, not status 1.
        {"status 1", [](reports::TFrmReport &r) { r.RptStatusFlags = "1"; }, {"A1", "A10"}},
        {"status 2", [](reports::TFrmReport &r) { r.RptStatusFlags = "01"; }, {"A3"}},
        {"status beyond the flags", [](reports::TFrmReport &r) { r.RptStatusFlags = "11"; }, {"A1", "A10", "A3"}},
        {"only the unnamed entry", [](reports::TFrmReport &r) { r.RptStatusFlags = "000000000001"; }, {"A2"}},
        {"balance 100 to 700",
         [](reports::TFrmReport &r) {
             // A1's 600 and A10's 300 fall within the range; A3's 1,000, A4's 50 and A2's 0 do
             // not.
             r.RptBalanceFrom = 100;
             r.RptBalanceTo = 700;
         },
         {"A1", "A10"}},
        {"balance 0 to 0", [](reports::TFrmReport &r) { r.RptBalanceTo = 0; }, {"A2"}},
        {"user 001",
         [](reports::TFrmReport &r) {
             // Only A1 and A3 are assigned to user 001.
             r.RptAllUsers = false;
             r.RptUser = "001";
         },
         {"A1", "A3"}},
        {"priority 1",
         [](reports::TFrmReport &r) {
             r.RptAllPriorities = false;
             // A1 and A4 have priority 1. In the next case, with no level set, only A3 passes, and
             // its priority is 0.
             r.RptPriority = 1;
         },
         {"A1", "A4"}},
        {"priority filter without a level", [](reports::TFrmReport &r) { r.RptAllPriorities = false; }, {"A3"}},
        {"denial type 1",
         [](reports::TFrmReport &r) {
             r.RptAllDenials = false;
             // A3 and A4 have denial type 1; A1 has 2, A10 3 and A2 99.
             r.RptDenialType = 1;
         },
         {"A3", "A4"}},
        {"primary carrier",
         [](reports::TFrmReport &r) {
             r.RptCarrierMode = 2;
             // Mode 2 matches the key against the first policy's carrier (A1 and A4); mode 3
             // against the second (A3).
             r.RptCarrier = "ACME1";
         },
         {"A1", "A4"}},
        {"secondary carrier",
         [](reports::TFrmReport &r) {
             r.RptCarrierMode = 3;
             r.RptCarrier = "ACME1";
         },
         {"A3"}},
        {"follow-up range keeps accounts without a date",
         [](reports::TFrmReport &r) {
             r.RptAllFollowup = false;
             r.RptFollowupFrom = QDate(2026, 5, 10);
             // Both ends count: A1 on 05/10 and A4 on 05/20 pass, while A3 on 07/01 does not. A10
             // and A2, with no follow-up date, are kept.
             r.RptFollowupTo = QDate(2026, 5, 20);
         },
         {"A1", "A10", "A2", "A4"}},
        {"treatment range",
         [](reports::TFrmReport &r) {
             r.RptAllTreatment = false;
             r.RptTreatFrom = QDate(2026, 1, 1);
             // Only A1, treated on 01/15, falls in January; A10 (03/10) and A3 (02/01) drop, and
             // A2 and A4 have no treatment date.
             r.RptTreatTo = QDate(2026, 1, 31);
         },
         {"A1", "A2", "A4"}},
        {"last note in March: A1's last added note, not A10's",
         [](reports::TFrmReport &r) {
             r.RptAllLastNote = false;
             r.RptLastNoteFrom = QDate(2026, 3, 1);
             // A1's last added note, dated 03/01, passes, while A10's only note, 02/02, does not.
             // A2, A3 and A4 have no notes and are kept.
             r.RptLastNoteTo = QDate(2026, 3, 31);
         },
         {"A1", "A2", "A3", "A4"}},
        {"last note in February",
         [](reports::TFrmReport &r) {
             r.RptAllLastNote = false;
             r.RptLastNoteFrom = QDate(2026, 2, 1);
             r.RptLastNoteTo = QDate(2026, 2, 28);
         },
         {"A10", "A2", "A3", "A4"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every run starts again from the defaults, so the cases do not affect each other.
        ASSERT_TRUE(run(c.choose));
        EXPECT_EQ(printedAccounts(), c.expected);
    }
}

TEST_F(AnalysisReportBodyTest, SubtotalsFollowTheAssignedUser)
{
    addStandardAccounts();
    ASSERT_TRUE(run([this](reports::TFrmReport &r) {
        r.RptSortBy = "Assigned User";
        r.RptSubtotals = true;
        // Column 35 adds A/R days, so subtotal and totals lines sum days as well.
        r.RptColumnFlags = columnFlags({1, 2, 3, 4, 5, 10, 11, 12, 35});
    }));
    const auto lines = bodyLines();
    QStringList shown;
    for (const Line &l : lines)
        shown << l.joined();
    // The account without a user comes first, in a group of its own.
    const QStringList expected{
        "A4|Davis|Acme Health|Second Appeal Sent||$50.00|$0.00|0.00%|1",
        "       Subtotal for User: No assigned user|||||$50.00|$0.00|0.00%|1",
        "A1|Adams|Acme Health|Open|001|$600.00|$150.00|25.00%|30",
        "A3|Clark|Blue Shield|Appeal Sent|001|$1,000.00|$1,000.00|100.00%|30",
        "       Subtotal for User: 001|||||$1,600.00|$1,150.00|71.88%|60",
        "A2|Baker|[Invalid or Not Set]|[Invalid or Not Set] (0)|002|$0.00|$0.00|0.00%|0",
        "       Subtotal for User: 002|||||$0.00|$0.00|0.00%|0",
        "A10|Allen|Blue Shield|Open|003|$300.00|$0.00|0.00%|0",
        "       Subtotal for User: 003|||||$300.00|$0.00|0.00%|0",
        "       Report Totals|||||$1,950.00|$1,150.00|58.97%|61",
    };
    // For user 001, 1,150 recovered of 1,600 is 71.875%, shown as 71.88%; the totals, 1,150 of
    // 1,950, give 58.97%.
    EXPECT_EQ(shown, expected);
    // A blank line before and after each subtotal; the totals stand further down.
    const double h = lines[3].y - lines[2].y;
    // With h the step from A1 to A3 within one group, a step of 2h means one blank line before the
    // subtotal and one after it.
    EXPECT_NEAR(lines[4].y - lines[3].y, 2 * h, 1e-6);
    EXPECT_NEAR(lines[5].y - lines[4].y, 2 * h, 1e-6);
    EXPECT_NEAR(lines[9].y - lines[8].y, 4 * h, 1e-6);
}

TEST_F(AnalysisReportBodyTest, NoSubtotalsWithoutAGroupValueOrWhenNotAsked)
{
    addStandardAccounts();
    // Sorting by account name gives no group value to subtotal on, and sorting by user without
    // subtotals asked for gives none either.
    for (const auto &[sort, subtotals] : {std::pair{"Account Name", true}, std::pair{"Assigned User", false}}) {
        SCOPED_TRACE(sort);
        ASSERT_TRUE(run([&](reports::TFrmReport &r) {
            r.RptSortBy = sort;
            r.RptSubtotals = subtotals;
        }));
        QStringList shown;
        // value(0) gives an empty text for a line with no cells, instead of failing.
        for (const Line &l : bodyLines())
            shown << l.cells.value(0);
        EXPECT_EQ(shown.filter("Subtotal").size(), 0) << shown.join(", ").toStdString();
        EXPECT_EQ(shown.last(), "       Report Totals");
    }
}

TEST_F(AnalysisReportBodyTest, AccountsWithoutADateFormTheirOwnGroup)
{
    // B1 and B3 have no follow-up date; B2's is 05/01.
    addAccounts({{"B1", "Bell", 100, 50, 1, "", 1, 1, "", "", QDate(), QDate(), QDate(), QDate()},
                 {"B2", "Cole", 200, 0, 1, "", 1, 1, "", "", QDate(2026, 5, 1), QDate(), QDate(), QDate()},
                 {"B3", "Dunn", 400, 0, 1, "", 1, 1, "", "", QDate(), QDate(), QDate(), QDate()}});
    ASSERT_TRUE(run([](reports::TFrmReport &r) {
        r.RptSortBy = "Follow-up Date";
        r.RptSubtotals = true;
    }));
    QStringList shown;
    // Cell 5 holds charges under the first-choice columns.
    for (const Line &l : bodyLines())
        shown << l.cells.value(0) + "|" + l.cells.value(5);
    // FUDATE order puts the blank dates first, in a group of their own.
    EXPECT_EQ(
        shown,
        QStringList({"B1|$100.00", "B3|$400.00", "       Subtotal for Follow-up Date: No follow-up date|$500.00",
                     "B2|$200.00", "       Subtotal for Follow-up Date: 05/01/2026|$200.00",
                     "       Report Totals|$700.00"}));
}

TEST_F(AnalysisReportBodyTest, PageHeaderShowsGroupTitleAndColumnHeadings)
{
    addStandardAccounts();
    // Account number, percent, claim number and A/R days: four cells.
    ASSERT_TRUE(run([this](reports::TFrmReport &r) { r.RptColumnFlags = columnFlags({1, 12, 17, 35}); }));
    const auto &page = recording.pages.at(0);
    auto runOf = [&](const QString &text) -> const reportkit::ReportTextRun * {
        for (const auto &t : page.texts)
            if (t.text == text)
                return &t;
        return nullptr;
    };
    // The group name, report title and sub-heading, and the heading words of each chosen column,
    // each as a separate run.
    for (const char *text : {"Working", "Analysis Report", "June review", "Account", "Number", "Percent",
                             "Recovered", "Claim Number", "A/R Days"})
        EXPECT_NE(runOf(text), nullptr) << text;
    const auto *title = runOf("Analysis Report");
    ASSERT_NE(title, nullptr);
    const auto &font = recording.fonts.at(title->font);
    EXPECT_EQ(font.size, 16);
    EXPECT_TRUE(font.bold);
    EXPECT_EQ(font.name, "Arial");
    // Centred across the page's ten inches.
    const double w = reportkit::ReportFonts::textWidth(font, title->text);
    // The centre lies at 0.45 + 10.05 / 2 = 5.475 inches, the middle of the printable span that
    // starts at the 0.45-inch left margin.
    EXPECT_NEAR(title->x + w / 2, 0.45 + 10.05 / 2, 1e-6);
    // Heading 1 has lines along the top of its cells, heading 2 along the bottom: four cells each.
    EXPECT_EQ(page.lines.size(), 8u);
    const auto edges = cellEdges();
    ASSERT_EQ(edges.size(), 4u);
    // The first cell is 1.05 inches wide and the next begins 0.05 after it: 0.45 + 1.05 + 0.05 =
    // 1.55.
    EXPECT_NEAR(edges[1].first, 0.45 + 1.05 + 0.05, 1e-9);
    // The rows' amounts are set right in their cells, as are the totals'.
    const auto lines = bodyLines();
    const Line *totals = lineStarting(lines, "       Report Totals");
    ASSERT_NE(totals, nullptr);
    // Cell 1 is the percent column, and 1,150 of 1,950 gives 58.97%.
    EXPECT_EQ(totals->cells.value(1), "58.97%");
}

TEST_F(AnalysisReportBodyTest, LongReportsBreakPagesAndLoseNoAccount)
{
    std::vector<Account> many;
    // 70 accounts, N000 to N069, each with $10 in charges and user 001: more than one landscape
    // page holds.
    for (int i = 0; i < 70; ++i)
        many.push_back({QStringLiteral("N%1").arg(i, 3, 10, QLatin1Char('0')),
                        QStringLiteral("Name %1").arg(i, 3, 10, QLatin1Char('0')), 10, 0, 1, "001", 1, 1, "", "",
                        QDate(), QDate(), QDate(), QDate()});
    addAccounts(many);
    auto &carriers = qmk::SharedTables::instance().TblCarriers;
    // The shared carrier table's tag and row are noted before the run, so the test can check that
    // the report leaves them as it found them.
    carriers.setCurrentTag("NAME");
    carriers.last();
    const auto row = carriers.bookmark();
    ASSERT_TRUE(run([](reports::TFrmReport &) {}));
    ASSERT_GE(recording.pageCount(), 2);
    int rows = 0;
    for (const Line &l : bodyLines()) {
        if (l.cells.value(0).startsWith('N')) {
            ++rows;
            // No row may sit at or below 8.0 inches: the 8.5-inch landscape page height less a
            // half-inch bottom margin.
            EXPECT_LT(l.y, 8.5 - 0.5);
        }
    }
    EXPECT_EQ(rows, 70);
    for (int p = 0; p < recording.pageCount(); ++p)
        EXPECT_TRUE(recording.pageText(p).contains("Analysis Report")) << p;
    // The totals, 70 × $10, appear on the last page.
    EXPECT_TRUE(recording.pageText(recording.pageCount() - 1).contains("$700.00"));
    // The main window's carrier list keeps its order and row.
    EXPECT_EQ(carriers.currentTag(), "NAME");
    EXPECT_EQ(carriers.bookmark(), row);
}

TEST_F(AnalysisReportBodyTest, ATableThatCannotBeOpenedAbortsTheRun)
{
    addStandardAccounts();
    struct Case
    {
        QString group;
        QString message;
    };
    // The group names the table file as group + "_Accounts.dbf". For Missing the message adds the
    // reason on a second line; for ../Working it has no second line.
    const std::vector<Case> cases{
        {"Missing",
         "Unable to open the file: " + folder.path() + "Missing_Accounts.dbf\nthe table file does not exist"},
        {"../Working", "Unable to open the file: " + folder.path() + "../Working_Accounts.dbf"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.group.toStdString());
        dialogs.clear();
        // The flag is cleared before each case, so the run itself must set it.
        qmk::appState().ReportTableOpenFailed = false;
        EXPECT_FALSE(run([&](reports::TFrmReport &r) { r.RptGroup = c.group; }));
        EXPECT_EQ(dialogs.messageTexts(), QStringList({c.message}));
        EXPECT_TRUE(qmk::appState().ReportTableOpenFailed);
    }
    // A good run clears the flag again.
    EXPECT_TRUE(run([](reports::TFrmReport &) {}));
    EXPECT_FALSE(qmk::appState().ReportTableOpenFailed);
}

TEST_F(AnalysisReportBodyTest, BalancesCompareInCents)
{
    // C5 is 49 cents and C6 50 cents over a million, so only a comparison in cents keeps them
    // apart from C4 and from each other.
    const std::vector<std::pair<const char *, double>> amounts{
        {"C1", -25.50},     {"C2", 0},          {"C3", 999999.99}, {"C4", 1000000.00},
        {"C5", 1000000.49}, {"C6", 1000000.50}, {"C7", 2500000},
    };
    std::vector<Account> accounts;
    for (const auto &[number, amount] : amounts)
        accounts.push_back({number, QStringLiteral("Name ") + number, amount, 0, 1, "", 1, 1, "", "", QDate(),
                            QDate(), QDate(), QDate()});
    addAccounts(accounts);
    struct Case
    {
        const char *what;
        bool all;
        double from, to;
        QStringList expected;
    };
    // With RptAllBalances false, 0 to 1,000,000 keeps C2 to C4 but not C5. Raising the top to
    // 1,000,000.49 lets C5 in, and equal ends keep exactly that cent.
    const Case cases[] = {
        {"every balance", true, 0, 0, {"C1", "C2", "C3", "C4", "C5", "C6", "C7"}},
        {"0 to a million", false, 0, 1000000, {"C2", "C3", "C4"}},
        {"0 to a million and 49 cents", false, 0, 1000000.49, {"C2", "C3", "C4", "C5"}},
        {"credit balances", false, -100, -0.01, {"C1"}},
        {"one cent wide", false, 1000000.49, 1000000.49, {"C5"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(run([&](reports::TFrmReport &r) {
            r.RptAllBalances = c.all;
            r.RptBalanceFrom = c.from;
            r.RptBalanceTo = c.to;
        }));
        QStringList shown;
        for (const Line &l : bodyLines())
            if (l.cells.value(0).startsWith('C'))
                shown << l.cells.value(0);
        // Sorted here, because the report prints in account name order and the expected lists are
        // in number order.
        shown.sort();
        EXPECT_EQ(shown, c.expected);
    }
}

TEST_F(AnalysisReportBodyTest, CodesWithoutANameAreShownAndSelectedByNumber)
{
    // Eleven status names in the installation: 12 and 40 have none.
    addAccounts({{"U1", "Upton", 10, 0, 12, "", 9, 77, "", "", QDate(), QDate(), QDate(), QDate()},
                 {"U2", "Vance", 20, 0, 40, "", 1, 1, "", "", QDate(), QDate(), QDate(), QDate()},
                 {"U3", "Wolfe", 40, 0, 2, "", 1, 1, "", "", QDate(), QDate(), QDate(), QDate()}});
    const auto rows = [this] {
        QStringList out;
        for (const Line &l : bodyLines())
            out << l.joined();
        return out;
    };
    // U1 also carries priority 9 and denial type 77, neither of which has a name, so both print
    // with their numbers.
    ASSERT_TRUE(run([this](reports::TFrmReport &r) {
        // Twelve flags: eleven for the status names and a twelfth for every status without one.
        r.RptStatusFlags = "111111111111";
        r.RptColumnFlags = columnFlags({1, 4, 10, 15, 16});
    }));
    EXPECT_EQ(
        rows(),
        QStringList({"U1|[Invalid or Not Set] (12)|$10.00|[Invalid or Not Set] (9)|[Invalid or Not Set] (77)",
                     "U2|[Invalid or Not Set] (40)|$20.00|Normal|Not yet determined",
                     "U3|Appeal Sent|$40.00|Normal|Not yet determined", "       Report Totals||$70.00||"}));
    // The flag after the names leaves them out; a flag string as short as the names never takes them.
    for (const QString flags : {"111111111110", "11111111111"}) {
        ASSERT_TRUE(run([&](reports::TFrmReport &r) {
            r.RptStatusFlags = flags;
            r.RptColumnFlags = columnFlags({1, 10});
        }));
        EXPECT_EQ(rows(), QStringList({"U3|$40.00", "       Report Totals|$40.00"})) << flags.toStdString();
    }
}

// Every column of the report, with long texts and large amounts, stays inside its cell and
// inside the page margins, in the report itself and in the PDF made of it.
TEST_F(AnalysisReportBodyTest, EveryColumnFitsThePaper)
{
    addStandardAccounts();
    // A long account number, name and carrier, amounts near a billion, and a balance of -12,345.67
    // give the widest texts and a negative amount.
    addAccounts({{"LONG-ACCOUNT-NUMBER-0001", "Featherstonehaugh-Cholmondeley, Maximilian Bartholomew",
                  987654321.99, 123456789.01, 1, "ABC", 1, 1, "LONG1", "BLUE1", QDate(2026, 12, 31),
                  QDate(2026, 12, 30), QDate(2020, 12, 29), QDate()},
                 {"W2", "West", -12345.67, 0, 1, "001", 1, 1, "", "", QDate(), QDate(), QDate(), QDate()}});
    // Names of every length: each is fitted to its cell, and the fonts that takes stay few.
    std::vector<Account> names;
    // Name lengths run from 25 to 84 characters: "Name " plus 20 + i copies of one letter.
    for (int i = 0; i < 60; ++i)
        names.push_back({QStringLiteral("X%1").arg(i, 2, 10, QLatin1Char('0')),
                         QStringLiteral("Name ") + QString(20 + i, QLatin1Char('a' + i % 26)), 1, 0, 1, "", 1, 1,
                         "", "", QDate(), QDate(), QDate(), QDate()});
    addAccounts(names);
    {
        auto &carriers = qmk::SharedTables::instance().TblCarriers;
        carriers.append();
        carriers.setText("CARRIER", "LONG1");
        carriers.setText("NAME", "The Extraordinarily Long Named Mutual Insurance Company of Greater Springfield");
        qmk::SharedTables::postAndFlush(carriers);
    }
    struct Case
    {
        const char *what;
        QString columns;
        QString sort;
    };
    // Columns 1 to 12, 14 and 35, the widest set among these cases.
    QString widest(35, QLatin1Char('0'));
    for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 35})
        widest[n - 1] = QLatin1Char('1');
    const Case cases[] = {
        {"first choices", columnFlags({1, 2, 3, 4, 5, 10, 11, 12}), "Account Name"},
        {"first choices and A/R Days", columnFlags({1, 2, 3, 4, 5, 10, 11, 12, 35}), "Primary Carrier"},
        {"many columns, printed smaller", widest, "Follow-up Date"},
        {"user fields", columnFlags({1, 17, 22, 27, 28, 29, 30, 35}), "Account Number"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(run([&](reports::TFrmReport &r) {
            r.RptColumnFlags = c.columns;
            r.RptSortBy = c.sort;
            r.RptSubtotals = true;
            r.RptAllBalances = true;
            // A sub-heading well over 100 characters long, which must still stay inside the
            // margins.
            r.RptSubHeading = QString(40, QLatin1Char('W')) + " sub-heading running on across the page "
                + QString(60, QLatin1Char('M'));
        }));
        // In the recording: each text inside the cell it starts in (labels of subtotal and
        // totals lines run on over the empty cells after them).
        for (int p = 0; p < recording.pageCount(); ++p) {
            const auto edges = cellEdges(p);
            ASSERT_FALSE(edges.empty());
            // 11 inches less the 0.25-inch right margin: no cell may end past 10.75.
            EXPECT_LE(edges.back().second, 11 - 0.25 + 1e-9);
            for (const auto &run : recording.pages[size_t(p)].texts) {
                const double right =
                    run.x + reportkit::ReportFonts::textWidth(recording.fonts[run.font], run.text);
                // 0.45 inch is the left margin.
                EXPECT_GE(run.x, 0.45 - 1e-6) << run.text.toStdString();
                EXPECT_LE(right, 11 - 0.25 + 1e-6) << run.text.toStdString();
                // Runs above 1.4 inches, the printed date and the page number are left out of the
                // per-cell check.
                if (run.y < 1.4 || run.text.startsWith("       ") || run.text.startsWith("Date: ")
                    || run.text.startsWith("Page "))
                    continue;
                for (const auto &[left, cellRight] : edges)
                    if (run.x >= left - 1e-6 && run.x < cellRight) {
                        EXPECT_LE(right, cellRight + 1e-6) << run.text.toStdString();
                    }
            }
        }
        // Fitting each long text to its cell may pick a smaller font, but no more than 30 fonts
        // may be recorded in all.
        EXPECT_LE(recording.fonts.size(), 30u);
        // In the PDF, as poppler reads it back.
        const QString pdf = folder.file("analysis.pdf");
        reportkit::ReportRenderer::savePdf(recording, pdf);
        const auto words = reporttest::pdfWords(pdf);
        ASSERT_GT(words.size(), 20u);
        // 792 points is 11 inches at 72 points per inch, the landscape page width.
        EXPECT_EQ(words.front().pageWidth, 792);
        EXPECT_EQ(reporttest::wordsOutsideMargins(words, 0.45, 0.25), QStringList());
        QStringList texts;
        for (const auto &w : words)
            texts << w.text;
        // The figures are printed whole, however small.
        if (c.columns.at(9) == QLatin1Char('1')) {
            // Index 9 of the column string is column 10, charges; index 34 below is column 35, A/R
            // days.
            EXPECT_TRUE(texts.contains("$987,654,321.99")) << texts.filter("987").join(" ").toStdString();
            EXPECT_TRUE(texts.contains("-$12,345.67")) << texts.filter("345").join(" ").toStdString();
        }
        if (c.columns.at(34) == QLatin1Char('1')) {
            EXPECT_TRUE(texts.contains("A/R")) << c.what;
            EXPECT_TRUE(texts.contains("Days")) << c.what;
        }
    }
}

// The rows, subtotals and totals of a large, varied group, checked against sums worked out here
// from the values written, in cents.
TEST_F(AnalysisReportBodyTest, TotalsMatchAnIndependentSum)
{
    struct Made
    {
        Account a;
        qint64 cents, recoveredCents;
    };
    std::vector<Made> made;
    // A fixed seed for a linear congruential step, so the same 400 accounts are made on every run.
    // next(n) gives 0 to n-1 from the bits above the lowest eight.
    quint32 seed = 12345;
    const auto next = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const QString carriers[] = {"ACME1", "BLUE1", "", "NOPE"};
    const QString users[] = {"001", "002", ""};
    std::vector<Account> accounts;
    for (int i = 0; i < 400; ++i) {
        Made m;
        // next(300000000) gives 0 to 299,999,999 cents, from which 5,000,000 is taken off.
        m.cents = qint64(next(300000000)) - 5000000; // -$50,000.00 to $2,950,000.00
        // Every 37th account (0, 37, 74, ...) is exactly 49 cents over a million, just outside the
        // first-choices balance range.
        if (i % 37 == 0)
            m.cents = 100000049; // $1,000,000.49
        m.recoveredCents = qint64(next(100000));
        // About one draw in four gives no follow-up date; the others fall on days 1 to 28 of
        // January to June.
        const QDate followUp = next(4) == 0 ? QDate() : QDate(2026, 1 + int(next(6)), 1 + int(next(28)));
        // A braced list is evaluated left to right, so the draws happen in a fixed order. Status
        // runs from -1 to 13, so some statuses have no name; priority runs 0 to 5 and denial type
        // 0 to 7.
        m.a = {QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')),
               QStringLiteral("Patient %1").arg(next(1000)),
               m.cents / 100.0,
               m.recoveredCents / 100.0,
               int(next(15)) - 1,
               users[next(3)],
               int(next(6)),
               int(next(8)),
               carriers[next(4)],
               carriers[next(4)],
               followUp,
               QDate(),
               QDate(),
               QDate()};
        made.push_back(m);
        accounts.push_back(m.a);
    }
    addAccounts(accounts);

    struct Case
    {
        const char *what;
        std::function<void(reports::TFrmReport &)> choose;
        std::function<bool(const Account &)> selected;
    };
    const auto statusOn = [](const Account &a, const QString &flags) {
        // A status of 0 or below, or above 11, uses the twelfth flag, as the filter and code tests
        // show the report doing.
        const int position = a.status <= 0 || a.status > 11 ? 12 : a.status;
        return flags.at(position - 1) == QLatin1Char('1');
    };
    const std::vector<Case> cases{
        {"everything",
         [](reports::TFrmReport &r) {
             r.RptStatusFlags = "111111111111";
             r.RptAllBalances = true;
         },
         [](const Account &) { return true; }},
        {"first choices: status names, a million and less",
         [](reports::TFrmReport &r) { r.RptStatusFlags = "111111111110"; },
         [&](const Account &a) {
             // Compared in whole cents, as the report does: 1,000,000.49 gives c = 100,000,049,
             // over 100,000,000.
             const qint64 c = qint64(std::llround(a.charges * 100));
             return statusOn(a, "111111111110") && c >= 0 && c <= 100000000;
         }},
        {"secondary carrier, some statuses",
         [](reports::TFrmReport &r) {
             r.RptStatusFlags = "101010101011";
             r.RptAllBalances = true;
             r.RptCarrierMode = 3;
             r.RptCarrier = "BLUE1";
         },
         [&](const Account &a) { return statusOn(a, "101010101011") && a.carrier2 == "BLUE1"; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(run([&](reports::TFrmReport &r) {
            c.choose(r);
            r.RptSortBy = "Follow-up Date";
            r.RptSubtotals = true;
            // Account number, follow-up date, charges and recovered, in cells 0 to 3.
            r.RptColumnFlags = columnFlags({1, 6, 10, 11});
        }));
        qint64 charges = 0, recovered = 0;
        std::map<QString, std::pair<qint64, int>> groups;
        QStringList expectedRows;
        for (const Made &m : made) {
            if (!c.selected(m.a))
                continue;
            // Summing integer cents keeps the expected totals free of rounding.
            charges += m.cents;
            recovered += m.recoveredCents;
            // Groups are keyed by the printed date text, with blank dates under "No follow-up
            // date", the label the report prints.
            const QString group =
                m.a.followUp.isValid() ? m.a.followUp.toString("MM/dd/yyyy") : "No follow-up date";
            groups[group].first += m.cents;
            ++groups[group].second;
            expectedRows << m.a.number;
        }
        QStringList rows;
        std::map<QString, qint64> subtotals;
        QString totals;
        for (const Line &l : bodyLines()) {
            const QString first = l.cells.value(0);
            // The label prefix is 36 characters long, seven blanks plus "Subtotal for Follow-up
            // Date: ", so mid(36) leaves the group name. Each subtotal is parsed back to cents.
            if (first.startsWith('T'))
                rows << first;
            else if (first.startsWith("       Subtotal for Follow-up Date: "))
                subtotals[first.mid(36)] =
                    qint64(std::llround(qmk::ParseAmount(l.cells.value(2)).toDouble() * 100));
            else if (first == "       Report Totals")
                totals = l.cells.value(2) + "|" + l.cells.value(3);
        }
        rows.sort();
        expectedRows.sort();
        EXPECT_EQ(rows, expectedRows); // each selected account once
        EXPECT_EQ(totals,
                  qmk::DateFormat::formatMoney(charges / 100.0) + "|"
                      + qmk::DateFormat::formatMoney(recovered / 100.0));
        // The report must print as many groups as were worked out here, each with a sum equal in
        // cents.
        ASSERT_EQ(subtotals.size(), groups.size());
        for (const auto &[group, sum] : groups)
            EXPECT_EQ(subtotals[group], sum.first) << group.toStdString();
    }
}

TEST(AnalysisReportFigures, RecoveredPercentage)
{
    struct Case
    {
        double recovered, charges;
        QString text;
    } cases[] = {
        // Rounded in decimal, half up, as amounts are: 15.4150 shows 15.42, never 15.41.
        {39939.91, 259097.28, "15.42%"},
        {-39939.91, 259097.28, "-15.42%"},
        {1, 800, "0.13%"},
        {150, 600, "25.00%"},
        {0, 0, "0.00%"},
        {10, 0, "0.00%"},
        {1, 3, "33.33%"},
        {2, 3, "66.67%"},
        {5000, 100, "5000.00%"},
        {-50, 200, "-25.00%"},
        {1e300, 1e-300, "[Out of Range]"},
    };
    // Zero charges give 0.00% whatever was recovered; 1e300 over 1e-300 overflows and shows "[Out
    // of Range]"; 5000 of 100 shows 5000.00% with no cap.
    for (const Case &c : cases)
        EXPECT_EQ(reports::AnalysisReportBody::RecoveredPercentage(c.recovered, c.charges), c.text)
            << c.recovered << " of " << c.charges;
}

TEST(AnalysisReportFigures, ARDaysAndStatusFlags)
{
    const QDate today(2026, 6, 1);
    // Days run from placement to today: 05/02 to 06/01 is 30.
    EXPECT_EQ(reports::AnalysisReportBody::ARDays(QDate(2026, 5, 2), QDate(), today), 30);
    // A recovery date ends the count: 01/01 to 01/31 is 30.
    EXPECT_EQ(reports::AnalysisReportBody::ARDays(QDate(2026, 1, 1), QDate(2026, 1, 31), today), 30);
    // Without a placement date there are no days.
    EXPECT_EQ(reports::AnalysisReportBody::ARDays(QDate(), QDate(2026, 1, 31), today), 0);
    // A placement after today counts back: 07/01 is 30 days after 06/01.
    EXPECT_EQ(reports::AnalysisReportBody::ARDays(QDate(2026, 7, 1), QDate(), today), -30);

    struct Case
    {
        const char *flags;
        int type;
        bool selected;
    } cases[] = {{"100", 0, true}, {"100", -3, true}, {"100", 1, true}, {"100", 2, false},
                 {"001", 3, true}, {"001", 4, false}, {"", 1, false},   {"011", 0, false}};
    // With "100", types 0, -3 and 1 pass and 2 fails. With "001", 3 passes and 4, past the end of
    // the string, fails. An empty string selects nothing, and "011" does not select type 0.
    for (const Case &c : cases)
        EXPECT_EQ(reports::AnalysisReportBody::StatusSelected(c.flags, c.type), c.selected)
            << c.flags << " " << c.type;
}

} // namespace
