// Imports 10,000 delimited lines (1,000 with QMK_BENCH_SIZE=small) as new accounts into a group that
// already holds 20,000 accounts (2,000 small), through the text import the wizard runs: reading,
// splitting, the account-number look-up, completion, an account and a fields row per line. The
// reference appends the same rows, their values already split, through the table engine alone.
// Both sides start from the same copy of the group and run the same number of times; the best of
// each is compared.
// The same import is also run the way the user waits on it: through the Import Wizard, shown
// (offscreen), from Finish until it says the import is complete, its progress label, bar and
// event handling at work; against the bare import above.
// Prints: figure import_vs_engine_append <ratio>x goal <= 3x met|missed
//         figure import_wizard_vs_import <ratio>x goal <= 1.3x met|missed
#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "exchange/ConfigSetFile.h"
#include "exchange/ImportGroupTables.h"
#include "exchange/ImportSettings.h"
#include "exchange/ImportTextRun.h"
#include "exchange/TFrmImport.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/BenchDataFolder.h"
#include "support/BenchSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

namespace {

// The import may cost at most three times the bare engine append of the same rows.
constexpr double Goal = 3.0;
// The shown wizard may add at most 30 percent to the bare import.
constexpr double WizardGoal = 1.3;
// Each of the three sides runs this many times, and the best of each is kept.
constexpr int Runs = 3;

const QStringList GroupFiles = {QStringLiteral("Working_Accounts"), QStringLiteral("Working_Fields"),
                                QStringLiteral("Working_Notes"), QStringLiteral("Working_Letters")};

struct Row
{
    // One import line, kept as the text written to the file. The engine side converts these same
    // strings itself.
    QString number, name, patient, street, city, state, zip, charges, admitted, procedure;
};

Row rowOf(int i)
{
    // For i = 5 this gives "NEW0000005", "Importee 5, \"Pat\"", zip "78705", charges "5.25" and
    // date "03/06/2026". The name carries a comma and quotes, so the import's quote handling is
    // exercised. The NEW prefix keeps the numbers apart from the ACT accounts already in the
    // group.
    return {QStringLiteral("NEW%1").arg(i, 7, 10, QLatin1Char('0')),
            QStringLiteral("Importee %1, \"Pat\"").arg(i),
            QStringLiteral("Pat Importee %1").arg(i),
            QStringLiteral("%1 Elm Street").arg(i),
            QStringLiteral("Austin"),
            QStringLiteral("TX"),
            QStringLiteral("787%1").arg(i % 100, 2, 10, QLatin1Char('0')),
            QStringLiteral("%1.25").arg(i % 5000),
            QStringLiteral("03/%1/2026").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
            QStringLiteral("99213")};
}

// The accounts already in the group.
void addAccounts(const qmkbench::BenchDataFolder &data, int count)
{
    qmkbench::AccountRows rows;
    // The existing accounts get only a few fields set. They exist to make the group, and its
    // account-number look-up, 20,000 rows large.
    rows.account = [](int i, dbf::Table &accounts) {
        accounts.setMemo(QStringLiteral("PATADDRESS"), QStringLiteral("%1 Main Street\r\nSpringfield").arg(i));
        accounts.setNumber(QStringLiteral("TOTALCHGS"), (i % 997) * 10.5);
        accounts.setInteger(QStringLiteral("STATTYPE"), 1 + i % 5);
        accounts.setText(QStringLiteral("USER"), QStringLiteral("000"));
    };
    data.addAccounts(count, rows);
}

// Copies every group file from one folder to the other and throws on the first copy that fails.
void copyGroup(const QString &from, const QString &to)
{
    for (const QString &base : GroupFiles)
        for (const char *ext : {".dbf", ".dbt", ".mdx"}) {
            const QString name = base + QLatin1String(ext);
            // The target is removed first because QFile::copy does not overwrite an existing file.
            // A file absent from the source is then also absent from the target.
            QFile::remove(to + name);
            if (QFile::exists(from + name) && !QFile::copy(from + name, to + name))
                throw std::runtime_error(("cannot copy " + name).toStdString());
        }
}

// Runs the import through a shown wizard, from Finish to its last page; the nanoseconds it took.
// Throws when the wizard does not end with the import complete.
double importThroughWizard()
{
    exchange::TFrmImport wizard;
    wizard.show();
    auto *next = wizard.findChild<QPushButton *>(QStringLiteral("BtnNext"));
    const auto *finish = wizard.findChild<QLabel *>(QStringLiteral("LblFinish"));
    if (!next || !finish)
        throw std::runtime_error("the wizard has no BtnNext or LblFinish");
    // Next is clicked through the pages until its caption reads "&Finish", at most six times.
    for (int i = 0; i < 6 && next->text() != QStringLiteral("&Finish"); ++i)
        next->click();
    // Pending events of the page changes are handled before timing, so only the Finish click is
    // measured.
    QApplication::processEvents();
    // The import runs inside this click's handler, so timing the click covers the whole import and
    // its progress updates.
    const double took = qmkbench::timed([&] { next->click(); });
    // The text on the last page is the only sign of success the wizard gives. Anything else is
    // thrown with that text.
    if (finish->text() != QStringLiteral("The import process is complete."))
        throw std::runtime_error(("the wizard said: " + finish->text()).toStdString());
    return took;
}

int recordCount(const QString &path)
{
    dbf::Table t;
    t.open(path);
    return t.recordCount();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const bool small = qmkbench::sizeIs("small");
    const int existing = small ? 2000 : 20000;
    const int lines = small ? 1000 : 10000;

    qmkbench::BenchDataFolder data;
    const QString folder = data.folder();
    // The pristine copy holds the group before any import. Each of the three sides restores it
    // first, so every run imports into the same 20,000 accounts.
    const QString pristine = data.root() + QStringLiteral("/Pristine/");
    QDir().mkpath(pristine);
    ui::ScriptedDialogs dialogs;
    // The import parses the admission dates in the short date format. Setting MM/dd/yyyy makes it
    // read "03/06/2026" the way the engine side's QDate::fromString does.
    qmk::DateFormat::setShortFormat(QStringLiteral("MM/dd/yyyy"));
    // Fixing today makes any date the import fills in the same on every run.
    qmk::Clock::setToday(QDate(2026, 6, 1));
    QList<Row> rows;
    const QString input = data.root() + QStringLiteral("/import.txt");
    const bool ready = data.install("bench_exchange", [&] {
        addAccounts(data, existing);
        // The copy is taken right after the accounts are added, before the import file exists or
        // any import has run.
        copyGroup(folder, pristine);
        QFile f(input);
        if (!f.open(QIODevice::WriteOnly))
            throw std::runtime_error("cannot write the import file");
        for (int i = 0; i < lines; ++i) {
            const Row r = rowOf(i);
            rows << r;
            QString name = r.name;
            // Embedded quotes are doubled, so the name is written as "Importee 5, ""Pat""".
            name.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            // The first four values are quoted and the rest are bare. The tenth value gets its own
            // arg() because the multi-argument QString::arg takes at most nine strings.
            f.write(QStringLiteral("\"%1\",\"%2\",\"%3\",\"%4\",%5,%6,%7,%8,%9,%10\r\n")
                        .arg(r.number, name, r.patient, r.street, r.city, r.state, r.zip, r.charges, r.admitted)
                        .arg(r.procedure)
                        .toLatin1());
        }
    });
    if (!ready)
        return 1;

    exchange::ImportLayout layout;
    for (const char *label :
         {"Account Number", "Account Name", "Patient Name", "Patient Address Line One", "Patient City",
          "Patient State", "Patient Zip", "Total Charges", "Admission Date", "Procedure Code"})
        layout.fields << QLatin1String(label) + QStringLiteral(",0,0");

    // The wizard's configuration set names the same fields; existing accounts are never overwritten.
    const QString setPath = data.root() + QStringLiteral("/Bench.SET");
    {
        exchange::ConfigSetSettings set;
        set.Database = 1;
        set.Overwrite = 2;
        set.ImportType = 0;
        set.InputFile = input;
        set.GroupName = QStringLiteral("Working");
        // The configuration set is written to disk and named in ImportSettings, so the wizard
        // opens with this file, group and field list already chosen.
        exchange::ConfigSetFile::create(setPath, set);
        exchange::ConfigSetFile::writeFields(setPath, layout.fields);
        exchange::ImportSettings settings;
        settings.ConfigSet = setPath;
        settings.ImportType = true;
        settings.write();
    }
    qmk::appState().CurrentUserNo = QStringLiteral("000");

    // Each best starts far above any real time, so the first run always replaces it.
    double importBest = 1e300;
    double engineBest = 1e300;
    double wizardBest = 1e300;
    int throughWizard = 0;
    int imported = 0;
    int appended = 0;
    // An exception thrown in any run ends all runs, and main then returns 1 when attempt reports
    // failure.
    const bool ran = qmkbench::attempt("bench_exchange", [&] {
        for (int run = 0; run < Runs; ++run) {
            copyGroup(pristine, folder);
            importBest = std::min(
                importBest, qmkbench::timed([&] {
                    exchange::ImportGroupTables tables;
                    if (!tables.OpenGroupTables(QStringLiteral("Working")))
                        throw std::runtime_error("the group did not open");
                    exchange::ImportTextRun importRun(tables, layout, exchange::ImportTextRun::Overwrite::Never,
                                                      QStringLiteral("000"));
                    // The line count is passed in as the total so the run can measure its progress
                    // against it. It is counted before the import, inside the timed block.
                    const auto result = importRun.run(input, exchange::ImportTextRun::countLines(input), {});
                    imported = result.imported;
                    // An incomplete run throws its first refusal, or its stop message when nothing
                    // was refused.
                    if (!result.complete())
                        throw std::runtime_error(result.refusals.value(0, result.stopped).toStdString());
                    tables.close();
                }));

            copyGroup(pristine, folder);
            // The reference skips reading, splitting, the account-number look-up and completion,
            // and appends the already-split values directly.
            engineBest =
                std::min(engineBest, qmkbench::timed([&] {
                             dbf::Table accounts;
                             accounts.open(folder + QStringLiteral("Working_Accounts.dbf"));
                             dbf::Table fields;
                             fields.open(folder + QStringLiteral("Working_Fields.dbf"));
                             appended = 0;
                             for (const Row &r : rows) {
                                 accounts.append();
                                 accounts.setText(QStringLiteral("ACTNUMBER"), r.number);
                                 accounts.setText(QStringLiteral("ACTNAME"), r.name);
                                 accounts.setText(QStringLiteral("PATNAME"), r.patient);
                                 // The address memo is built like the import's, for example "5 Elm
                                 // Street\r\nAustin, TX 78705".
                                 accounts.setMemo(QStringLiteral("PATADDRESS"),
                                                  r.street + QStringLiteral("\r\n") + r.city + QStringLiteral(", ")
                                                      + r.state + QLatin1Char(' ') + r.zip);
                                 accounts.setNumber(QStringLiteral("TOTALCHGS"), r.charges.toDouble());
                                 accounts.setDate(QStringLiteral("ADMITDATE"),
                                                  QDate::fromString(r.admitted, QStringLiteral("MM/dd/yyyy")));
                                 accounts.setText(QStringLiteral("PROCCODE"), r.procedure);
                                 accounts.setInteger(QStringLiteral("STATTYPE"), 1);
                                 accounts.setInteger(QStringLiteral("DENIALTYPE"), 1);
                                 accounts.setInteger(QStringLiteral("PRIORITY"), 1);
                                 accounts.setText(QStringLiteral("USER"), QStringLiteral("000"));
                                 // The Fields row carries only the account number, one per account
                                 // like the import writes. It is posted before its account row.
                                 fields.append();
                                 fields.setText(QStringLiteral("ACTNUMBER"), r.number);
                                 fields.post();
                                 accounts.post();
                                 ++appended;
                             }
                             fields.close();
                             accounts.close();
                         }));

            copyGroup(pristine, folder);
            // The wizard needs the shared account-groups table open. It is closed after each run
            // so the next run opens it fresh.
            auto &groups = qmk::SharedTables::instance().TblAccountGroups;
            if (!qmk::OpenDataTable(groups, QStringLiteral("AccountGroups.dbf")))
                throw std::runtime_error("the groups did not open");
            wizardBest = std::min(wizardBest, importThroughWizard());
            groups.close();
            // New accounts are counted against the pristine table. With all lines new, a complete
            // import adds exactly the number of lines.
            throughWizard = recordCount(folder + QStringLiteral("Working_Accounts.dbf"))
                - recordCount(pristine + QStringLiteral("Working_Accounts.dbf"));
        }
    });
    if (!ran)
        return 1;
    // All three sides must have added every line and shown no message, or the timings do not
    // describe a full import.
    if (imported != lines || appended != lines || throughWizard != lines || !dialogs.messageTexts().isEmpty()) {
        std::fprintf(stderr, "bench_exchange: imported %d, appended %d, through the wizard %d of %d lines %s\n",
                     imported, appended, throughWizard, lines,
                     qPrintable(dialogs.messageTexts().join(QLatin1Char('\n'))));
        return 1;
    }
    // Each side's best is compared, and both are timed the same way, in nanoseconds.
    const double ratio = importBest / engineBest;
    std::printf("# %d lines into %d accounts: import %.1f ms, engine append %.1f ms (best of %d each)\n", lines,
                existing, importBest / 1e6, engineBest / 1e6, Runs);
    qmkbench::figure("import_vs_engine_append", ratio, "<=", Goal);
    std::printf("# the same import through the shown wizard, Finish to its last page: %.1f ms (best of %d)\n",
                wizardBest / 1e6, Runs);
    qmkbench::figure("import_wizard_vs_import", wizardBest / importBest, "<=", WizardGoal);
    return 0;
}
