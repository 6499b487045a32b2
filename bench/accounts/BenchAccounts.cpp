// Opens the account-group window on a group of 20,000 accounts (2,000 with QMK_BENCH_SIZE=small):
// its four group tables with the detail links, the first account on screen and the first screen
// of the letters grid, and compares the time with one full scan of the accounts table (every
// field of every row read). The window must not read the whole group to show its first account.
// The full run opens a group of 200,000 accounts the same way too: showing the first account
// must cost about as much there as it does at 20,000.
// Prints: figure open_group_vs_scan <ratio>x goal <= 0.5x met|missed
//         figure open_group_200k_vs_20k <ratio>x goal <= 1.5x met|missed (full run only)
#include "accounts/TFrmAccounts.h"
#include "core/AppState.h"
#include "core/SharedTables.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/BenchDataFolder.h"
#include "support/BenchSupport.h"

#include <QApplication>
#include <QTabWidget>

#include <cstdio>

namespace {

constexpr double Goal = 0.5;
// An open at ten times the accounts may cost at most this much more.
constexpr double GrowthGoal = 1.5;

// The accounts of the group: a note for every tenth.
void addAccounts(const qmkbench::BenchDataFolder &data, int count)
{
    const QDate base(2025, 1, 1);
    qmkbench::AccountRows rows;
    rows.account = [&](int i, dbf::Table &accounts) {
        accounts.setText(QStringLiteral("PATNAME"), QStringLiteral("Patient %1").arg(i));
        accounts.setMemo(QStringLiteral("PATADDRESS"), QStringLiteral("%1 Main Street\r\nSpringfield").arg(i));
        accounts.setNumber(QStringLiteral("TOTALCHGS"), (i % 997) * 10.5);
        accounts.setDate(QStringLiteral("FUDATE"), base.addDays(i % 365));
        accounts.setDate(QStringLiteral("DISCGDATE"), base.addDays(-(i % 200)));
        accounts.setText(QStringLiteral("POLICY1CAR"), QStringLiteral("CAR%1").arg(i % 50));
        accounts.setInteger(QStringLiteral("STATTYPE"), 1 + i % 5);
        accounts.setText(QStringLiteral("USER"), QStringLiteral("000"));
    };
    rows.noteDates = [&](int i) { return i % 10 == 0 ? QList<QDate>{base} : QList<QDate>{}; };
    data.addAccounts(count, rows);
}

struct Timing
{
    double open = 0; // ns, the fastest of five opens
    double scan = 0; // ns, the fastest of five scans
};

// Makes a data folder with a group of `count` accounts and times opening the window on it against
// a full scan of its accounts table. False (after saying why) when the group did not open.
bool measure(int count, Timing *timing)
{
    qmkbench::BenchDataFolder data;
    const QString folder = data.folder();
    if (!data.install("bench_accounts", [&] { addAccounts(data, count); }))
        return false;
    ui::ScriptedDialogs dialogs;
    qmk::appState().CurrentGroupName = QStringLiteral("Working");
    // The main window keeps these open for every window.
    auto &shared = qmk::SharedTables::instance();
    shared.TblUsers.open(folder + QStringLiteral("users.dbf"));
    shared.TblDenialTypes.open(folder + QStringLiteral("DenialTypes.dbf"));

    volatile qint64 sink = 0;
    timing->scan = qmkbench::bestOf(5, [&] {
        dbf::Table accounts;
        accounts.open(folder + QStringLiteral("Working_Accounts.dbf"));
        // Read each field through its typed accessor, the fastest way the engine offers.
        const QList<dbf::FieldDef> defs = accounts.fields();
        const int fields = int(defs.size());
        for (accounts.first(); !accounts.eof(); accounts.next()) {
            qint64 row = 0;
            for (int f = 0; f < fields; ++f) {
                switch (defs[f].type) {
                case dbf::FieldType::Character:
                case dbf::FieldType::Memo: row += accounts.text(f).size(); break;
                case dbf::FieldType::Numeric: row += qint64(accounts.number(f)); break;
                case dbf::FieldType::Date: row += accounts.date(f).toJulianDay(); break;
                case dbf::FieldType::Logical: row += accounts.boolean(f); break;
                }
            }
            sink = sink + row;
        }
    });
    bool failed = false;
    const auto open = [&] {
        accounts::TFrmAccounts window;
        failed = failed || window.tableOpenFailed();
        window.resize(1000, 700);
        window.show();
        window.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(3); // notes grid
        QApplication::processEvents();
    };
    // The first open of a group whose index has no stored tag orders yet (a new group, or the
    // first open after the index log started over) computes them from the rows and stores them;
    // every later open, on any workstation, takes them from the index. Shown, not held to a goal.
    const double first = qmkbench::timed(open);
    timing->open = qmkbench::bestOf(5, open);
    shared.closeAll();
    if (failed || !dialogs.messageTexts().isEmpty()) {
        std::fprintf(stderr, "bench_accounts: the group of %d accounts did not open: %s\n", count,
                     qPrintable(dialogs.messageTexts().join(QLatin1Char('\n'))));
        return false;
    }
    std::printf("# %d accounts: open %.1f ms (first open %.1f ms), scan %.1f ms\n", count, timing->open / 1e6,
                first / 1e6, timing->scan / 1e6);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    qmkbench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    const bool small = qmkbench::sizeIs("small");
    Timing base;
    if (!measure(small ? 2000 : 20000, &base))
        return 1;
    qmkbench::figure("open_group_vs_scan", base.open / base.scan, "<=", Goal);
    if (small)
        return 0;
    Timing large;
    if (!measure(200000, &large))
        return 1;
    qmkbench::figure("open_group_200k_vs_20k", large.open / base.open, "<=", GrowthGoal);
    return 0;
}
