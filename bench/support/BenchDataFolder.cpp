/*
 * Builds a throwaway data folder for benchmarks inside its own temporary directory and fills it
 * with generated accounts. The constructor points QMK_INI into that directory. install() creates
 * the folder, runs the caller's fill step and only then points the shared app state at it, so
 * reports see complete tables. addAccounts() writes one accounts row and one fields row per
 * account, plus optional note rows, letting the AccountRows hooks add their own fields.
 */
#include "BenchDataFolder.h"

#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "platform/dbf/Table.h"
#include "support/BenchSupport.h"

namespace qmkbench {

// The INI variable is set at construction, before install() or any table is opened, so every later
// read of it finds the INI beside the Data folder.
BenchDataFolder::BenchDataFolder()
    : mFolder(mDir.path() + QStringLiteral("/Data/"))
{
    qputenv("QMK_INI", (mDir.path() + QStringLiteral("/QMK.INI")).toLocal8Bit());
}

bool BenchDataFolder::install(const char *bench, const std::function<void()> &fill) const
{
    // Making the folder and filling it run as one attempt; if either fails, install() returns
    // false and the app state is left as it was.
    const bool made = attempt(bench, [&] {
        // The administrator's password is never used here; any hash text will do.
        qmk::DataFolderMaker(QStringLiteral(QMK_DATA_DIR))
            .makeWithPasswordHash(mFolder, QStringLiteral("$argon2id$bench"));
        fill();
    });
    if (!made)
        return false;
    // The state is reset and switched only after fill() has written every table.
    qmk::appState().reset();
    qmk::appState().setDataFolder(mFolder);
    return true;
}

void BenchDataFolder::addAccounts(int count, const AccountRows &rows) const
{
    dbf::Table accounts;
    accounts.open(mFolder + QStringLiteral("Working_Accounts.dbf"));
    dbf::Table fields;
    fields.open(mFolder + QStringLiteral("Working_Fields.dbf"));
    dbf::Table notes;
    // The notes table is opened only when note dates are wanted; without them each account stops
    // after its fields row.
    if (rows.noteDates)
        notes.open(mFolder + QStringLiteral("Working_Notes.dbf"));
    for (int i = 0; i < count; ++i) {
        // Zero-padded to seven digits, so i = 42 gives "ACT0000042".
        const QString number = QStringLiteral("ACT%1").arg(i, 7, 10, QLatin1Char('0'));
        accounts.append();
        accounts.setText(QStringLiteral("ACTNUMBER"), number);
        // (i * 7919) % count scatters names against numbers; with count 2000 and i = 3 it gives
        // 1757, so "Patient 1757, 3". With a count of zero the loop never runs, so there is no
        // modulo by zero.
        accounts.setText(QStringLiteral("ACTNAME"),
                         QStringLiteral("Patient %1, %2").arg((i * 7919) % count).arg(i));
        // The hook runs after the standard fields are set and before post(), so it can add fields
        // or overwrite them.
        if (rows.account)
            rows.account(i, accounts);
        accounts.post();
        fields.append();
        fields.setText(QStringLiteral("ACTNUMBER"), number);
        if (rows.fields)
            rows.fields(i, fields);
        fields.post();
        if (!rows.noteDates)
            continue;
        for (const QDate &date : rows.noteDates(i)) {
            notes.append();
            notes.setText(QStringLiteral("ACTNUMBER"), number);
            notes.setDate(QStringLiteral("DATE"), date);
            notes.setText(QStringLiteral("NOTEDESC"), QStringLiteral("Called the payer"));
            notes.post();
        }
    }
}

} // namespace qmkbench
