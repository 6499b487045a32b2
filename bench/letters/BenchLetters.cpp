// Generates and finalizes one batch letter ("Claim Status Inquiry") for 500 ticked accounts
// (50 with QMK_BENCH_SIZE=small): the work tables, the merge of each letter between the
// practice's header and footer, and the filing of every letter into the group's letters table.
// The reference merges the same master letter for the same accounts with the merge engine
// alone (keyword values of the account, the letter read, every keyword replaced), so the figure
// is what the batch costs on top of the merging itself.
// The second figure is what the user waits for in the batch letters window: generate and finalize
// run through the window's own progress hooks (its progress window shown, events handled on its
// clock), against the same two steps run bare, each side set up alike and untimed.
// Prints: figure batch_vs_merge <ratio>x goal <= 3x met|missed
//         figure batch_window_vs_bare <ratio>x goal <= 1.3x met|missed
#include "core/AppState.h"
#include "core/MergeEngine.h"
#include "core/SharedTables.h"
#include "letters/BatchLetters.h"
#include "letters/TFrmBatchLetters.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/Memo.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/BenchDataFolder.h"
#include "support/BenchSupport.h"

#include <QApplication>
#include <QFile>
#include <QTextDocument>

#include <cstdio>
#include <memory>

namespace {

constexpr double Goal = 3.0;
constexpr double WindowGoal = 1.3;
// The windowed figure compares two runs of the same work, so each side gets more of them to find
// its best on a busy machine.
constexpr int WindowRuns = 5;
constexpr int Runs = 3;

// Twenty carriers and the accounts insured by them.
void addAccounts(const qmkbench::BenchDataFolder &data, int count)
{
    dbf::Table carriers;
    carriers.open(data.folder() + QStringLiteral("Carriers.dbf"));
    for (int c = 0; c < 20; ++c) {
        carriers.append();
        carriers.setText(QStringLiteral("CARRIER"), QStringLiteral("CAR%1").arg(c));
        carriers.setText(QStringLiteral("NAME"), QStringLiteral("Health Plan %1").arg(c));
        carriers.setMemo(QStringLiteral("ADDRESS"), QStringLiteral("PO Box %1\r\nDenver, CO 80201").arg(c));
        carriers.post();
    }
    const QDate base(2025, 1, 1);
    qmkbench::AccountRows rows;
    rows.account = [&](int i, dbf::Table &accounts) {
        accounts.setText(QStringLiteral("PATNAME"), QStringLiteral("Patient %1").arg(i));
        accounts.setText(QStringLiteral("RESPPARTY"), QStringLiteral("Parent %1").arg(i));
        accounts.setMemo(QStringLiteral("PATADDRESS"), QStringLiteral("%1 Main Street\r\nSpringfield").arg(i));
        accounts.setNumber(QStringLiteral("TOTALCHGS"), (i % 997) * 10.5);
        accounts.setDate(QStringLiteral("ADMITDATE"), base.addDays(i % 300));
        accounts.setDate(QStringLiteral("DISCGDATE"), base.addDays(i % 300 + 3));
        accounts.setText(QStringLiteral("POLICY1"), QStringLiteral("POL%1").arg(i));
        accounts.setText(QStringLiteral("POLICY1CAR"), QStringLiteral("CAR%1").arg(i % 20));
        accounts.setDate(QStringLiteral("POLICY1DAT"), base.addDays(i % 200));
        accounts.setText(QStringLiteral("MISC3"), QStringLiteral("Insured %1").arg(i));
    };
    rows.fields = [](int i, dbf::Table &fields) {
        fields.setText(QStringLiteral("STRING1"), QStringLiteral("CLAIM-%1").arg(i));
    };
    data.addAccounts(count, rows);
}

void tickAll(const QString &folder)
{
    dbf::Table accounts;
    accounts.open(folder + QStringLiteral("Working_Accounts.dbf"));
    for (accounts.first(); !accounts.eof(); accounts.next()) {
        // The delivered group holds a placeholder account that is no patient of the batch.
        if (!accounts.text(QStringLiteral("ACTNUMBER")).startsWith(QStringLiteral("ACT")))
            continue;
        accounts.edit();
        accounts.setBoolean(QStringLiteral("MISCBOOL"), true);
        accounts.post();
    }
}

} // namespace

int main(int argc, char **argv)
{
    qmkbench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    const bool small = qmkbench::sizeIs("small");
    const int count = small ? 50 : 500;

    qmkbench::BenchDataFolder data;
    const QString folder = data.folder();
    ui::ScriptedDialogs dialogs;
    QByteArray letter;
    const bool ready = data.install("bench_letters", [&] {
        addAccounts(data, count);
        dbf::Table master;
        master.open(folder + QStringLiteral("MasterLetters.dbf"));
        master.setCurrentTag(QStringLiteral("LETTERNAME"));
        if (!master.findKey({QStringLiteral("Claim Status Inquiry")}))
            throw std::runtime_error("the master letter is missing");
        letter = master.memoBytes(QStringLiteral("LETTER"));
    });
    if (!ready)
        return 1;
    qmk::appState().CurrentUserNo = QStringLiteral("1");
    qmk::appState().setCurrentGroupName(QStringLiteral("Working"));
    auto &shared = qmk::SharedTables::instance();
    shared.TblAccountGroups.open(folder + QStringLiteral("AccountGroups.dbf"));
    shared.TblAccountGroups.setCurrentTag(QStringLiteral("ACTGRPORD"));
    shared.TblCarriers.open(folder + QStringLiteral("Carriers.dbf"));
    qmk::MergeEngine engine;

    volatile qint64 sink = 0;
    const double merge = qmkbench::bestOf(Runs, [&] {
        dbf::Table accounts, config, fields;
        accounts.open(folder + QStringLiteral("Working_Accounts.dbf"));
        config.open(folder + QStringLiteral("config.dbf"));
        config.first();
        fields.open(folder + QStringLiteral("Working_Fields.dbf"));
        fields.setCurrentTag(QStringLiteral("ACTNUMBER"));
        for (accounts.first(); !accounts.eof(); accounts.next()) {
            if (!accounts.text(QStringLiteral("ACTNUMBER")).startsWith(QStringLiteral("ACT")))
                continue;
            fields.setRange({accounts.text(QStringLiteral("ACTNUMBER"))});
            fields.first();
            engine.LoadKeywordValues(accounts, shared.TblCarriers, config, shared.TblAccountGroups, fields,
                                     QStringLiteral("Working"));
            QTextDocument document;
            richtext::Memo::load(letter, &document);
            sink = sink + engine.MergeDocument(&document);
        }
    });

    int filed = 0;
    bool ok = true;
    const double batch = qmkbench::bestOf(
        Runs, [&] { tickAll(folder); },
        [&] {
            letters::BatchLetters work;
            ok = ok && work.open() && work.OpenGroupAccounts();
            work.setTemplate(letter);
            ok = ok && work.generate() == letters::BatchLetters::GenerateResult::Done;
            filed = work.TblBatchTemp.recordCount();
            ok = ok && work.finalize(QDate(2026, 12, 14));
            work.removeWorkTables();
        });

    // The two steps alone, bare and through the window, from the same prepared start: the same
    // ticks and the group's letters table as it was before either side filed into it.
    const QStringList lettersFiles{QStringLiteral("Working_Letters.dbf"), QStringLiteral("Working_Letters.dbt"),
                                   QStringLiteral("Working_Letters.mdx")};
    for (const QString &name : lettersFiles)
        QFile::copy(folder + name, folder + QStringLiteral("start_") + name);
    std::unique_ptr<letters::BatchLetters> bare;
    std::unique_ptr<letters::TFrmBatchLetters> window;
    const auto prepared = [&](letters::BatchLetters &work) {
        tickAll(folder);
        for (const QString &name : lettersFiles) {
            QFile::remove(folder + name);
            QFile::copy(folder + QStringLiteral("start_") + name, folder + name);
        }
        ok = ok && work.workTablesReady() && work.OpenGroupAccounts();
        work.setTemplate(letter);
    };
    const double stepsBare = qmkbench::bestOf(
        WindowRuns,
        [&] {
            bare = std::make_unique<letters::BatchLetters>();
            ok = ok && bare->open();
            prepared(*bare);
        },
        [&] {
            ok = ok && bare->generate() == letters::BatchLetters::GenerateResult::Done;
            ok = ok && bare->fileBatch(QDate(2026, 12, 14)) == letters::BatchLetters::FinalizeResult::Done;
            bare.reset();
        });
    int filedInWindow = 0;
    const double stepsWindow = qmkbench::bestOf(
        WindowRuns,
        [&] {
            window = std::make_unique<letters::TFrmBatchLetters>();
            prepared(window->batch());
            window->batch().BatchLetterDesc = QStringLiteral("Batch");
            window->show();
            QApplication::processEvents();
        },
        [&] {
            ok = ok && window->runGenerate() == letters::BatchLetters::GenerateResult::Done;
            filedInWindow = window->batch().TblBatchTemp.recordCount();
            letters::BatchLetters::FinalizeReport left;
            ok = ok && window->runFinalize(&left) == letters::BatchLetters::FinalizeResult::Done;
            window.reset();
        });

    shared.closeAll();
    if (!ok || filed != count || filedInWindow != count || !dialogs.messageTexts().isEmpty()) {
        std::fprintf(stderr, "bench_letters: the batch did not run: %d letters; %s\n", filed,
                     qPrintable(dialogs.messageTexts().join(QLatin1Char('\n'))));
        return 1;
    }
    const double ratio = batch / merge;
    std::printf("# %d accounts: batch %.1f ms, merge alone %.1f ms\n", count, batch / 1e6, merge / 1e6);
    qmkbench::figure("batch_vs_merge", ratio, "<=", Goal);
    std::printf("# generate and finalize: bare %.1f ms, through the window %.1f ms\n", stepsBare / 1e6,
                stepsWindow / 1e6);
    qmkbench::figure("batch_window_vs_bare", stepsWindow / stepsBare, "<=", WindowGoal);
    return 0;
}
