/*
 * Drives the account status report window end to end against a data folder built for each test:
 * accounts are written to the Working group's accounts table, a button is clicked, and the runner
 * and viewer that come up modally are watched and closed. Preview runs write the user's report
 * file, read back as a recording and split into lines; print runs go through scripted printer
 * dialogs to a PDF read back with poppler tools. The fixture sets today's date and, in TearDown,
 * closes the shared tables and resets the clock and application state so no test sees another's.
 */
#include "reports/ReportFileNames.h"
#include "reports/TFrmReport.h"
#include "reports/TFrmStatusReport.h"
#include "reports/TPreviewForm.h"

#include "ReportTestTools.h"
#include "ReportViewerParts.h"
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DataFolderMaker.h"
#include "core/DateFormat.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/reportkit/ReportCanvas.h"
#include "platform/reportkit/ReportFile.h"
#include "platform/reportkit/ReportFonts.h"
#include "platform/reportkit/ReportPreview.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/ModalWatch.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include <functional>

namespace {

using reporttest::child;

// Computed once and reused by every test's data folder.
const QString &statusReportHash()
{
    static const QString hash = qmk::DataFolderMaker::hashPassword("x");
    return hash;
}

// One account row: status goes to STATTYPE, charges to TOTALCHGS, and the note to the STATNOTE
// memo only when it is not empty.
struct Account
{
    QString number;
    QString name;
    int status;
    double charges;
    QString note;
};

// What the viewer showed while it was up.
struct ViewerSeen
{
    // Filled in by the viewer watch in run() while the viewer is up.
    bool shown = false;
    int pages = 0;
    QString zoom;
    QString position;
};

class StatusReportWindowTest : public ::testing::Test
{
protected:
    // The folder is built first, then the state is pointed at it; the test stops if the account
    // groups table will not open.
    void SetUp() override
    {
        qmk::DataFolderMaker(qmktest::sourcePath("data")).makeWithPasswordHash(folder.path(), statusReportHash());
        qmk::appState().reset();
        qmk::appState().setDataFolder(folder.path());
        qmk::appState().setCurrentGroupName("Working");
        qmk::Clock::setToday(QDate(2026, 3, 4));
        ASSERT_TRUE(qmk::OpenDataTable(qmk::SharedTables::instance().TblAccountGroups, "AccountGroups.dbf"));
    }

    void TearDown() override
    {
        qmk::SharedTables::instance().closeAll();
        qmk::Clock::reset();
        qmk::appState().reset();
    }

    // Each row is appended and posted, and the table is closed before the window reads it.
    void addAccounts(const std::vector<Account> &accounts)
    {
        dbf::Table t;
        ASSERT_TRUE(qmk::OpenDataTable(t, "Working_Accounts.dbf"));
        for (const Account &a : accounts) {
            t.append();
            t.setText("ACTNUMBER", a.number);
            t.setText("ACTNAME", a.name);
            t.setInteger("STATTYPE", a.status);
            t.setNumber("TOTALCHGS", a.charges);
            if (!a.note.isEmpty())
                t.setMemo("STATNOTE", a.note);
            t.post();
        }
        t.close();
    }

    // Numbers and names are zero-padded to four digits so name order is number order; statuses
    // cycle 1, 2, 3. For example i = 5 gives N0005, "Patient 0005", status 3, charges 15.
    void addMany(int count)
    {
        std::vector<Account> accounts;
        for (int i = 0; i < count; ++i)
            accounts.push_back({QString("N%1").arg(i, 4, 10, QChar('0')),
                                QString("Patient %1").arg(i, 4, 10, QChar('0')), 1 + i % 3, 10.0 + i, QString()});
        addAccounts(accounts);
    }

    // Clicks a report button, closing the viewer when it comes up (`whileViewer` is called just
    // before); `whileRunning` is called with the runner once while the engine runs.
    ViewerSeen run(QPushButton *button, std::function<void(reports::TFrmReport &)> whileRunning = {},
                   std::function<void()> whileViewer = {})
    {
        // The viewer watch is armed before the click; the scoped watches end when run() returns,
        // so a viewer that never came cannot be closed in a later run.
        ViewerSeen seen;
        bool calledDuringRun = false;
        const qmktest::ScopedModalWatch viewerWatch =
            qmktest::whenModal<reports::TPreviewForm>([&](reports::TPreviewForm *viewer) {
                seen.shown = true;
                seen.pages = reporttest::pagesOf(*viewer)->pageCount();
                seen.zoom = reporttest::zoomShown(*viewer);
                seen.position = reporttest::pageShown(*viewer);
                if (whileViewer)
                    whileViewer();
                viewer->close();
            });
        // Left empty, watching nothing, unless whileRunning is given.
        qmktest::ScopedModalWatch runnerWatch;
        if (whileRunning)
            runnerWatch = qmktest::whenModalMatches(
                [](QWidget *modal) {
                    // Only a runner whose engine is running matches, so whileRunning sees it
                    // mid-run rather than before the engine starts.
                    auto *runner = qobject_cast<reports::TFrmReport *>(modal);
                    return runner && runner->RptEngine && runner->RptEngine->running();
                },
                [&](QWidget *modal) {
                    calledDuringRun = true;
                    whileRunning(*qobject_cast<reports::TFrmReport *>(modal));
                });
        button->click();
        // Lets events posted during the run be handled before the results are read.
        QApplication::processEvents();
        if (whileRunning) {
            // A callback given but never called means the run finished before the runner was seen
            // running.
            EXPECT_TRUE(calledDuringRun);
        }
        return seen;
    }

    // The user's report file in the data folder; report() reads it, so it holds a report only
    // after a preview run.
    QString reportFile() const { return folder.file(qmk::appState().CurrentUserNo + "RP.RPT"); }
    reportkit::ReportRecording report() const { return reportkit::ReportFile::read(reportFile()); }

    // Clears first so only the listed statuses stay ticked; status s is row s-1, so 12 is the
    // entry for unnamed status numbers.
    void setTicks(reports::TFrmStatusReport &w, const QList<int> &statuses)
    {
        child<QPushButton>(w, "BtnClear")->click();
        for (int s : statuses)
            child<QListWidget>(w, "LbTypes")->item(s - 1)->setCheckState(Qt::Checked);
    }

    // The temporary ini takes the window placement the window writes when it closes.
    qmktest::TempIni ini;
    qmktest::TempFolder folder;
    ui::ScriptedDialogs dialogs;
};

// Statuses 0 and 15 have no name and fall under the last list entry; all five balances add up to
// $1,750.25.
const std::vector<Account> kAccounts{
    {"A100", "Alpha, Ann", 1, 100.0, "Called the payer on Monday."},
    {"A200", "Bravo, Bob", 2, 200.0, ""},
    {"A300", "Charlie, Cy", 0, 50.0, ""},
    {"A400", "Delta, Di", 15, 400.0, ""},
    {"A500", "Echo, Ed", 3, 1000.25, ""},
};

TEST_F(StatusReportWindowTest, OpensWithItsDefaults)
{
    qmk::appState().setCurrentGroupName("");
    // Made on the heap and watched through a QPointer, since closing the window frees it.
    QPointer<reports::TFrmStatusReport> w = new reports::TFrmStatusReport;
    EXPECT_EQ(w->windowTitle(), "Account Status Report");
    EXPECT_EQ(child<QComboBox>(*w, "LupAcctGroup")->currentText(), "Working");
    QComboBox *sort = child<QComboBox>(*w, "CmBxSort");
    EXPECT_EQ(sort->currentText(), "Account Name");
    EXPECT_EQ(sort->count(), 8);
    // The status names, then the entry for status numbers without a name.
    QListWidget *types = child<QListWidget>(*w, "LbTypes");
    // Eleven status names plus the placeholder entry.
    ASSERT_EQ(types->count(), 12);
    EXPECT_EQ(types->item(0)->text(), "Open");
    EXPECT_EQ(types->item(11)->text(), "[Invalid or Not Set]");
    EXPECT_EQ(w->statusFlags(), "111111111111");
    EXPECT_FALSE(child<QCheckBox>(*w, "CkBxIncludeNotes")->isChecked());
    EXPECT_EQ(w->VrnReportFiler->fileName(), reportFile());
    child<QPushButton>(*w, "BtnClear")->click();
    EXPECT_EQ(w->statusFlags(), "000000000000");
    child<QPushButton>(*w, "BtnSelect")->click();
    EXPECT_EQ(w->statusFlags(), "111111111111");
    // It stays while a report runs from it.
    addAccounts(kAccounts);
    // Closing while its report runs is refused: close() returns false and the window still exists
    // afterwards.
    EXPECT_TRUE(run(child<QPushButton>(*w, "BtnPreview"), {}, [&]() { EXPECT_FALSE(w->close()); }).shown);
    ASSERT_FALSE(w.isNull());
    child<QPushButton>(*w, "BtnClose")->click();
    // Delivers the pending deferred delete so the freeing can be observed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull()); // freed when closed
    QFile inifile(ini.path());
    ASSERT_TRUE(inifile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(inifile.readAll().contains("FrmStatusReport=")); // its placement is kept
}

TEST_F(StatusReportWindowTest, PreviewListsTheTickedStatusesAndTheTotal)
{
    addAccounts(kAccounts);
    struct Case
    {
        const char *name;
        QList<int> ticked;
        QStringList rows;
        QString total;
    };
    // clang-format off
    const Case cases[] = {
        {"every entry",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12},
         {"A100|Alpha, Ann|Open|$100.00", "A200|Bravo, Bob|Appeal Sent|$200.00",
          "A300|Charlie, Cy|[Invalid or Not Set] (0)|$50.00", "A400|Delta, Di|[Invalid or Not Set] (15)|$400.00",
          "A500|Echo, Ed|Second Appeal Sent|$1,000.25"},
         "Total Balance|$1,750.25"},
        {"every named status", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11},
         {"A100|Alpha, Ann|Open|$100.00", "A200|Bravo, Bob|Appeal Sent|$200.00", "A500|Echo, Ed|Second Appeal Sent|$1,000.25"}, "Total Balance|$1,300.25"},
        // The entry selects exactly the accounts printed under its name, status 0 among them.
        {"status numbers without a name", {12}, {"A300|Charlie, Cy|[Invalid or Not Set] (0)|$50.00", "A400|Delta, Di|[Invalid or Not Set] (15)|$400.00"},
         "Total Balance|$450.00"},
        {"status 0 does not follow status 1", {2, 3}, {"A200|Bravo, Bob|Appeal Sent|$200.00", "A500|Echo, Ed|Second Appeal Sent|$1,000.25"},
         "Total Balance|$1,200.25"},
        {"nothing selected", {11}, {}, "Total Balance|$0.00"},
    };
    // clang-format on
    reports::TFrmStatusReport w;
    child<QLineEdit>(w, "EdSubHead")->setText("March review");
    // One window serves every case; each preview run overwrites the same report file.
    for (const Case &c : cases) {
        setTicks(w, c.ticked);
        const ViewerSeen seen = run(child<QPushButton>(w, "BtnPreview"));
        EXPECT_TRUE(seen.shown) << c.name;
        EXPECT_EQ(seen.pages, 1) << c.name;
        const QStringList lines = reporttest::allLines(report());
        // Group name, title, sub-heading, then the column heads.
        ASSERT_GE(lines.size(), 5) << c.name;
        EXPECT_EQ(lines.mid(0, 4),
                  QStringList(
                      {"Working", "Status Report", "March review", "Account Number|Account Name|Status|Balance"}))
            << c.name;
        QStringList rows;
        // Account rows are the lines starting with 'A' that hold a '$'; the "Account Number"
        // heading has none.
        for (const QString &line : lines)
            if (line.startsWith('A') && line.contains('$'))
                rows << line;
        EXPECT_EQ(rows, c.rows) << c.name;
        EXPECT_TRUE(lines.contains(c.total)) << c.name << lines.join("\n").toStdString();
    }
    // No table failure was flagged and no message box came up in any case.
    EXPECT_FALSE(qmk::appState().ReportTableOpenFailed);
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

TEST_F(StatusReportWindowTest, SortAndNotes)
{
    addAccounts(kAccounts);
    reports::TFrmStatusReport w;
    child<QComboBox>(w, "CmBxSort")->setCurrentText("Total Charges");
    child<QCheckBox>(w, "CkBxIncludeNotes")->setChecked(true);
    run(child<QPushButton>(w, "BtnPreview"));
    const QStringList lines = reporttest::allLines(report());
    QStringList order;
    for (const QString &line : lines)
        if (line.contains('$') && line.startsWith('A'))
            order << line.section('|', 0, 0);
    // Total Charges sorts ascending: 50, 100, 200, 400, 1,000.25.
    EXPECT_EQ(order, QStringList({"A300", "A100", "A200", "A400", "A500"}));
    const int alpha = int(lines.indexOf("A100|Alpha, Ann|Open|$100.00"));
    ASSERT_GE(alpha, 0);
    // The note is the line right under its account row.
    EXPECT_EQ(lines.value(alpha + 1), "Called the payer on Monday.");

    // The note stands in its column, on the line under its account.
    const auto rec = report();
    for (const auto &run : rec.pages[0].texts) {
        if (run.text == "Called the payer on Monday.") {
            // In inches from the page's left edge.
            EXPECT_NEAR(run.x, 2.47, 1e-6);
        }
    }
}

TEST_F(StatusReportWindowTest, LongNotesStayInsideThePages)
{
    // Notes of many lengths, one longer than a whole page.
    std::vector<Account> accounts;
    QString huge;
    // A note of 140 lines, more than one page can hold.
    for (int i = 0; i < 140; ++i)
        huge += QString("Line %1 of the payer's long answer.\n").arg(i);
    for (int i = 0; i < 40; ++i) {
        QString note;
        // The note has (i % 7) * 9 words, so every seventh account has none; account 20 gets the
        // huge note.
        for (int w = 0; w < (i % 7) * 9; ++w)
            note += QString("word%1 ").arg(w);
        accounts.push_back({QString("B%1").arg(i, 3, 10, QChar('0')), QString("Name %1").arg(i, 3, 10, QChar('0')),
                            1, 1.0, i == 20 ? huge : note.trimmed()});
    }
    addAccounts(accounts);
    reports::TFrmStatusReport w;
    child<QCheckBox>(w, "CkBxIncludeNotes")->setChecked(true);
    run(child<QPushButton>(w, "BtnPreview"));
    const auto rec = report();
    ASSERT_GE(rec.pageCount(), 4);
    int noteLines = 0;
    for (const auto &page : rec.pages) {
        for (const auto &run : page.texts) {
            // The footer lines sit below the bottom margin and are left out of the check.
            if (run.text.startsWith("Date: ") || run.text.startsWith("Page "))
                continue;
            // Paper 11 in tall minus the 0.5 in bottom margin.
            EXPECT_LE(run.y, 11 - 0.5 + 1e-9) << run.text.toStdString(); // never under the bottom margin
            noteLines += run.text.startsWith("Line ");
        }
    }
    EXPECT_EQ(noteLines, 140); // the long note is printed whole
    // A note that does not fit under its account starts on the next page, the account row
    // staying at the bottom of the page before.
    int carried = 0;
    for (int p = 0; p + 1 < rec.pageCount(); ++p) {
        const QStringList lines = reporttest::linesOf(rec, p);
        const QStringList next = reporttest::linesOf(rec, p + 1);
        // The last body line of the page; an account row there reads "B" plus three digits.
        const QString last = lines.value(lines.size() - 2); // the footer line is last
        const int account = last.startsWith("B") ? last.mid(1, 3).toInt() : -1;
        if (account < 0 || accounts[size_t(account)].note.isEmpty())
            continue;
        ++carried;
        // The first line under the column heads of the next page; indexOf gives -1 when the heads
        // are missing, so the page's first line is taken.
        const QString firstBody = next.value(int(next.indexOf("Account Number|Account Name|Status|Balance")) + 1);
        EXPECT_EQ(firstBody.section(' ', 0, 0), accounts[size_t(account)].note.section(' ', 0, 0))
            << "page " << p + 1;
    }
    EXPECT_GT(carried, 0);
}

TEST_F(StatusReportWindowTest, EveryPageEndsWithDateAndPageNumberInArial8)
{
    // Enough accounts for at least three pages.
    addMany(150);
    reports::TFrmStatusReport w;
    const ViewerSeen seen = run(child<QPushButton>(w, "BtnPreview"));
    const auto rec = report();
    ASSERT_GE(rec.pageCount(), 3);
    EXPECT_EQ(seen.pages, rec.pageCount());
    const QString date = "Date: " + qmk::DateFormat::formatDate(QDate(2026, 3, 4));
    for (int p = 0; p < rec.pageCount(); ++p) {
        const reportkit::ReportTextRun *dateRun = nullptr;
        const reportkit::ReportTextRun *pageRun = nullptr;
        for (const auto &run : rec.pages[size_t(p)].texts) {
            if (run.text == date)
                dateRun = &run;
            if (run.text == QString("Page %1").arg(p + 1))
                pageRun = &run;
        }
        ASSERT_TRUE(dateRun && pageRun) << "page " << p + 1;
        for (const auto *run : {dateRun, pageRun}) {
            EXPECT_EQ(rec.fonts[run->font].name, "Arial");
            EXPECT_EQ(rec.fonts[run->font].size, 8);
        }
        // Left edge at the 0.45 in left margin.
        EXPECT_NEAR(dateRun->x, 0.45, 1e-6);
        // The right edge is x plus the text's width; it must meet 8.5 - 0.25 = 8.25 in, the right
        // margin.
        const double right =
            pageRun->x + reportkit::ReportFonts::textWidth(rec.fonts[pageRun->font], pageRun->text);
        EXPECT_NEAR(right, 8.5 - 0.25, 1e-3);
        EXPECT_DOUBLE_EQ(dateRun->y, pageRun->y);
        EXPECT_GT(dateRun->y, 10.0); // at the bottom of the paper
    }
    // All 150 accounts are there, none twice.
    int rows = 0;
    // Only account rows start with 'N' and hold a '$'.
    for (const QString &line : reporttest::allLines(rec))
        rows += line.startsWith('N') && line.contains('$');
    EXPECT_EQ(rows, 150);
}

TEST_F(StatusReportWindowTest, PrintGoesThroughThePrinterSetUp)
{
    addAccounts(kAccounts);
    reports::TFrmStatusReport w;
    // Cancelled printer set-up: nothing runs.
    dialogs.pushPrint(false);
    EXPECT_FALSE(run(child<QPushButton>(w, "BtnPrint")).shown);
    EXPECT_EQ(w.VrnReportPrinter->recording().pageCount(), 0);

    const QString pdf = folder.file("printed.pdf");
    dialogs.pushPrintToFile(pdf);
    EXPECT_FALSE(run(child<QPushButton>(w, "BtnPrint")).shown); // printing shows no viewer
    EXPECT_EQ(reporttest::pdfPages(pdf), 1);
    const QString text = reporttest::pdfText(pdf);
    EXPECT_TRUE(text.contains("Status Report")) << text.toStdString();
    EXPECT_TRUE(text.contains("$1,750.25")) << text.toStdString();
    // The printer engine writes no report file.
    EXPECT_FALSE(QFile::exists(reportFile())); // the printer engine writes no report file
}

// A large group with statuses named and unnamed, long texts and large amounts: every account the
// ticks select is listed once, the total is their sum worked out here in cents, and every column
// of the printed report stays inside the page margins.
TEST_F(StatusReportWindowTest, TotalMatchesAnIndependentSumAndFitsThePaper)
{
    std::vector<Account> accounts;
    quint32 seed = 777;
    // A seeded linear congruential generator, so each run builds the same accounts.
    const auto next = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    for (int i = 0; i < 300; ++i) {
        // 0 to 199,999,999 minus 10,000,000 gives -10,000,000 to 189,999,999 cents, negative
        // balances included.
        const qint64 cents = qint64(next(200000000)) - 10000000;
        QString name = QString("Patient %1").arg(i);
        if (i % 50 == 0)
            name = "Featherstonehaugh-Cholmondeley, Maximilian Bartholomew Junior the Third";
        // Every 60th number gets a long suffix and every 50th a long name, to test the column
        // widths.
        accounts.push_back({QString("S%1").arg(i, 4, 10, QChar('0')) + (i % 60 == 0 ? "-9999999999" : ""), name,
                            int(next(16)) - 1, cents / 100.0, QString()});
    }
    accounts.push_back({"S9000", "Large", 1, 999999999.99, QString()});
    addAccounts(accounts);
    reports::TFrmStatusReport w;
    child<QLineEdit>(w, "EdSubHead")
        ->setText(QString(30, 'W') + " a sub-heading much longer than the page is wide " + QString(30, 'M'));
    // All entries; alternating with the unnamed entry ticked; every named status without it.
    const QString ticks[] = {"111111111111", "101010101011", "111111111110"};
    for (const QString &flags : ticks) {
        SCOPED_TRACE(flags.toStdString());
        QListWidget *types = child<QListWidget>(w, "LbTypes");
        for (int i = 0; i < types->count(); ++i)
            types->item(i)->setCheckState(flags[i] == '1' ? Qt::Checked : Qt::Unchecked);
        qint64 total = 0;
        QStringList expected;
        for (const Account &a : accounts) {
            // Mirrors the window's rule: a status of 0 or below, or above 11, counts under entry
            // 12.
            const int position = a.status <= 0 || a.status > 11 ? 12 : a.status; // unnamed: the last entry
            if (flags[position - 1] != '1')
                continue;
            // Summed in whole cents with llround so float error cannot build up over 301 amounts.
            total += qint64(std::llround(a.charges * 100));
            // Only the first five characters are kept, since only those are compared with what the
            // PDF shows.
            expected << a.number.left(5);
        }
        const QString pdf = folder.file("status.pdf");
        QFile::remove(pdf);
        dialogs.pushPrintToFile(pdf);
        run(child<QPushButton>(w, "BtnPrint"));
        const auto words = reporttest::pdfWords(pdf);
        ASSERT_FALSE(words.empty());
        // 612 pt is 8.5 in.
        EXPECT_EQ(words.front().pageWidth, 612);
        EXPECT_EQ(reporttest::wordsOutsideMargins(words, 0.45, 0.25), QStringList());
        QStringList listed;
        QString totalShown;
        for (size_t i = 0; i < words.size(); ++i) {
            // Account numbers are words of at least five characters, an 'S' then a digit; "Status"
            // fails the digit test.
            if (words[i].text.startsWith('S') && words[i].text.size() >= 5 && words[i].text[1].isDigit())
                listed << words[i].text.left(5);
        }
        // The figure on the line of "Total Balance", right of it.
        for (const auto &label : words) {
            // The figure is any word on the same line and page right of a "Balance" word at least
            // 5 in from the left; when several match, the last one found is kept.
            if (label.text != "Balance" || label.xMin < 5.0 * 72)
                continue;
            for (const auto &figure : words)
                if (figure.page == label.page && std::abs(figure.yMax - label.yMax) < 3
                    && figure.xMin > label.xMax)
                    totalShown = figure.text;
        }
        listed.sort();
        expected.sort();
        EXPECT_EQ(listed, expected);
        // The shown total must equal the cent sum formatted as money.
        EXPECT_EQ(totalShown, qmk::DateFormat::formatMoney(total / 100.0));
    }
}

TEST_F(StatusReportWindowTest, AUserNumberMustBeFitToNameTheReportFile)
{
    addAccounts(kAccounts);
    struct Case
    {
        QString user;
        QString file; // empty: no report file, preview refused
    };
    // Up to three letters or digits are accepted; four characters, an empty number, a space, dots
    // or a slash are refused.
    const Case cases[] = {{"001", "001RP.RPT"}, {"AB", "ABRP.RPT"}, {"../", ""}, {"..", ""},
                          {"a/b", ""},          {"1234", ""},       {"", ""},    {"1 2", ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user.toStdString());
        dialogs.clear();
        qmk::appState().CurrentUserNo = c.user;
        // An unfit user number gives an empty report file name.
        EXPECT_EQ(reports::ReportFileNames::reportFile(), c.file.isEmpty() ? QString() : folder.file(c.file));
        reports::TFrmStatusReport w;
        const ViewerSeen seen = run(child<QPushButton>(w, "BtnPreview"));
        EXPECT_EQ(seen.shown, !c.file.isEmpty());
        if (c.file.isEmpty()) {
            ASSERT_EQ(dialogs.messageTexts().size(), 1);
            EXPECT_TRUE(dialogs.messageTexts()[0].startsWith("The report cannot be previewed: your user number \""
                                                             + c.user
                                                             + "\" is not made of up to three letters or digits"));
        }
    }
    // Only the two fit user numbers wrote a file.
    EXPECT_EQ(QDir(folder.path()).entryList({"*RP.RPT"}, QDir::Files), QStringList({"001RP.RPT", "ABRP.RPT"}));
    // No file was written outside the data folder from the "../" number.
    EXPECT_FALSE(QFile::exists(folder.path() + "../RP.RPT"));
}

TEST_F(StatusReportWindowTest, NoStatusTickedRunsNothing)
{
    addAccounts(kAccounts);
    reports::TFrmStatusReport w;
    child<QPushButton>(w, "BtnClear")->click();
    dialogs.pushPrintToFile(folder.file("never.pdf"));
    // Both buttons are refused with the same message.
    for (QPushButton *button : {child<QPushButton>(w, "BtnPreview"), child<QPushButton>(w, "BtnPrint")})
        EXPECT_FALSE(run(button).shown);
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList(2, "At least one status type must be selected in order to print this report."));
    // No printer dialog came up, so the queued print-to-file answer stays unused.
    EXPECT_TRUE(dialogs.calls(ui::DialogCall::Kind::Print).empty());
    EXPECT_FALSE(QFile::exists(reportFile()));
}

TEST_F(StatusReportWindowTest, AccountsTableThatWillNotOpenShowsNoViewer)
{
    // Every file of the accounts table is removed so it cannot open.
    for (const QString &name : QDir(folder.path()).entryList({"Working_Accounts.*"}, QDir::Files))
        QFile::remove(folder.file(name));
    reports::TFrmStatusReport w;
    const ViewerSeen seen = run(child<QPushButton>(w, "BtnPreview"));
    EXPECT_FALSE(seen.shown);
    EXPECT_TRUE(qmk::appState().ReportTableOpenFailed);
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].startsWith("Unable to open the file: " + folder.path()))
        << dialogs.messageTexts()[0].toStdString();
    EXPECT_FALSE(QFile::exists(reportFile()));
    // No modal window is left open once the failure is shown.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr); // the runner closed
}

TEST_F(StatusReportWindowTest, CancelStopsTheRunWithoutAViewer)
{
    // Enough accounts that the engine is still running when the runner watch catches it.
    addMany(400);
    reports::TFrmStatusReport w;
    QString captionDuringRun;
    reports::TFrmReport *seenRunner = nullptr;
    const ViewerSeen seen = run(child<QPushButton>(w, "BtnPreview"), [&](reports::TFrmReport &runner) {
        seenRunner = &runner;
        captionDuringRun = child<QPushButton>(runner, "BtnAbort")->text();
        // Clicking Cancel mid-run aborts the engine; no viewer comes and no report file remains.
        child<QPushButton>(runner, "BtnAbort")->click();
    });
    EXPECT_EQ(captionDuringRun, "&Cancel");
    EXPECT_FALSE(seen.shown);
    EXPECT_TRUE(w.VrnReportFiler->aborted());
    EXPECT_EQ(w.VrnReportFiler->statusFormat(), "\rReport Canceled!");
    EXPECT_FALSE(QFile::exists(reportFile()));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(StatusReportWindowTest, PreviewRunsOverwriteTheUsersOwnFile)
{
    addAccounts(kAccounts);
    reports::TFrmStatusReport w;
    child<QLineEdit>(w, "EdSubHead")->setText("First");
    run(child<QPushButton>(w, "BtnPreview"));
    EXPECT_EQ(reporttest::allLines(report()).value(2), "First");
    EXPECT_EQ(w.VrnReportFiler->statusFormat(), "\rReport Completed!");
    child<QLineEdit>(w, "EdSubHead")->setText("Second");
    run(child<QPushButton>(w, "BtnPreview"));
    EXPECT_EQ(reporttest::allLines(report()).value(2), "Second");
    // A second run overwrites the default user's "000" file rather than adding one.
    EXPECT_EQ(QDir(folder.path()).entryList({"*RP.RPT"}, QDir::Files), QStringList({"000RP.RPT"}));

    // Another user's runs go to that user's file.
    qmk::appState().CurrentUserNo = "001";
    reports::TFrmStatusReport other;
    child<QLineEdit>(other, "EdSubHead")->setText("Other user");
    const ViewerSeen seen = run(child<QPushButton>(other, "BtnPreview"));
    EXPECT_TRUE(seen.shown);
    EXPECT_EQ(reporttest::allLines(report()).value(2), "Other user");
    EXPECT_EQ(QDir(folder.path()).entryList({"*RP.RPT"}, QDir::Files), QStringList({"000RP.RPT", "001RP.RPT"}));
}

} // namespace
