// Opens the account-group window on a group of 20,000 accounts (2,000 with QMK_BENCH_SIZE=small):
// its four group tables with the detail links, the first account on screen and the first screen
// of the letters grid, and compares the time with one full scan of the accounts table (every
// field of every row read). The window must not read the whole group to show its first account.
// Prints: figure open_group_vs_scan <ratio>x goal <= 0.5x met|missed
#include "accounts/TFrmAccounts.h"
#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "core/SharedTables.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr double Goal = 0.5;

void addAccounts(const QString &folder, int count)
{
    dbf::Table accounts;
    accounts.open(folder + QStringLiteral("Working_Accounts.dbf"));
    dbf::Table fields;
    fields.open(folder + QStringLiteral("Working_Fields.dbf"));
    dbf::Table notes;
    notes.open(folder + QStringLiteral("Working_Notes.dbf"));
    const QDate base(2025, 1, 1);
    for (int i = 0; i < count; ++i) {
        const QString number = QStringLiteral("ACT%1").arg(i, 7, 10, QLatin1Char('0'));
        accounts.append();
        accounts.setText(QStringLiteral("ACTNUMBER"), number);
        accounts.setText(QStringLiteral("ACTNAME"), QStringLiteral("Patient %1, %2").arg((i * 7919) % count).arg(i));
        accounts.setText(QStringLiteral("PATNAME"), QStringLiteral("Patient %1").arg(i));
        accounts.setMemo(QStringLiteral("PATADDRESS"), QStringLiteral("%1 Main Street\r\nSpringfield").arg(i));
        accounts.setNumber(QStringLiteral("TOTALCHGS"), (i % 997) * 10.5);
        accounts.setDate(QStringLiteral("FUDATE"), base.addDays(i % 365));
        accounts.setDate(QStringLiteral("DISCGDATE"), base.addDays(-(i % 200)));
        accounts.setText(QStringLiteral("POLICY1CAR"), QStringLiteral("CAR%1").arg(i % 50));
        accounts.setInteger(QStringLiteral("STATTYPE"), 1 + i % 5);
        accounts.setText(QStringLiteral("USER"), QStringLiteral("000"));
        accounts.post();
        fields.append();
        fields.setText(QStringLiteral("ACTNUMBER"), number);
        fields.post();
        if (i % 10 == 0) {
            notes.append();
            notes.setText(QStringLiteral("ACTNUMBER"), number);
            notes.setDate(QStringLiteral("DATE"), base);
            notes.setText(QStringLiteral("NOTEDESC"), QStringLiteral("Called the payer"));
            notes.post();
        }
    }
}

double bestOf(int runs, const std::function<void()> &work)
{
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, double(t.nsecsElapsed()));
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool small = qgetenv("QMK_BENCH_SIZE") == "small";
    const int count = small ? 2000 : 20000;

    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/Data/");
    qputenv("QMK_INI", (dir.path() + QStringLiteral("/QMK.INI")).toLocal8Bit());
    try {
        // The administrator's password is never used here; any hash text will do.
        qmk::DataFolderMaker(QStringLiteral(QMK_DATA_DIR)).makeWithPasswordHash(folder, QStringLiteral("$argon2id$bench"));
        addAccounts(folder, count);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_accounts: %s\n", e.what());
        return 1;
    }
    ui::ScriptedDialogs dialogs;
    qmk::appState().reset();
    qmk::appState().setDataFolder(folder);
    qmk::appState().CurrentGroupName = QStringLiteral("Working");
    // The main window keeps these open for every window.
    auto &shared = qmk::SharedTables::instance();
    shared.TblUsers.open(folder + QStringLiteral("users.dbf"));
    shared.TblDenialTypes.open(folder + QStringLiteral("DenialTypes.dbf"));

    volatile qint64 sink = 0;
    const double scan = bestOf(5, [&] {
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
    const double open = bestOf(5, [&] {
        accounts::TFrmAccounts window;
        failed = failed || window.tableOpenFailed();
        window.resize(1000, 700);
        window.show();
        window.findChild<QTabWidget *>(QStringLiteral("PageControl1"))->setCurrentIndex(3); // notes grid
        QApplication::processEvents();
    });
    if (failed || !dialogs.messageTexts().isEmpty()) {
        std::fprintf(stderr, "bench_accounts: the group did not open: %s\n",
                     qPrintable(dialogs.messageTexts().join(QLatin1Char('\n'))));
        return 1;
    }
    shared.closeAll();
    const double ratio = open / scan;
    std::printf("# %d accounts: open %.1f ms, scan %.1f ms\n", count, open / 1e6, scan / 1e6);
    std::printf("figure open_group_vs_scan %.2fx goal <= %gx %s\n", ratio, Goal, ratio <= Goal ? "met" : "missed");
    return 0;
}
