/*
 * Start-up maintenance of the data folder. RebuildGlobalIndexes restores lost index tags and may
 * set AppState's PackPending, which PackGlobalTables then acts on, so rebuild comes before pack.
 * MergeLetterLibrary folds the Merge*.dbf update tables into the letter library. BuildCarrierTable
 * fills an empty carriers table from the account groups' policy fields. Failures are reported
 * through AppState's TableOpenFailed flag, and progress is shown in a TFrmStatus window that is
 * destroyed on return.
 */
#include "core/StartupMaintenance.h"

#include "core/AppState.h"
#include "core/ErrorText.h"
#include "core/TFrmStatus.h"
#include "core/TableCatalogue.h"
#include "core/TableRoutines.h"
#include "core/UpdateArchive.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/Table.h"
#include "platform/ui/Dialogs.h"

#include <QFile>

#include <memory>

namespace qmk {

namespace {

// Resolved against the data folder current at the time of the call.
QString dataPath(const QString &fileName)
{
    return dbf::FileResolver::resolve(appState().DataFolder, fileName);
}

bool dataFileExists(const QString &fileName)
{
    return dbf::FileResolver::exists(dataPath(fileName));
}

void removeDataFile(const QString &fileName)
{
    const QString path = dataPath(fileName);
    // A failed remove is not reported.
    if (QFile::exists(path))
        QFile::remove(path);
}

// An update table that cannot be read would stop every later start the same way: it moves aside
// (with its index and memo files, which belong to it) under the name + ".damaged", replacing an
// older one of that name, and the user learns where it went.
void setAsideDamagedUpdate(const QString &base, const QString &cause)
{
    // The aside name is computed whether or not the move succeeds; only the message differs.
    const QString dbfPath = dataPath(base + QStringLiteral(".dbf"));
    const QString aside = dbfPath + QStringLiteral(".damaged");
    const bool moved = UpdateArchive::SetAsideUpdateTable(dbfPath);
    QString text = QStringLiteral("Unable to open the file: ") + dbfPath + QStringLiteral("\n\n") + cause;
    if (moved)
        text += QStringLiteral("\n\nThe damaged update was set aside as ") + aside
            + QStringLiteral(" and the letter library was not updated from it.");
    else
        text += QStringLiteral("\n\nThe damaged update could not be moved aside; remove it from the data folder.");
    ui::dialogs().warning(text);
}

// Opens an update table, giving it back its tags first when its index is missing. A table that
// cannot be read is set aside and reported; false then.
bool openUpdateTable(const QString &base, dbf::Table &update)
{
    try {
        // Tags are restored first, then the table is reopened by its resolved path so it is open
        // with those tags.
        RestoreLostTags(base, update);
        update.close();
        update.open(dataPath(base + QStringLiteral(".dbf")));
        return true;
    } catch (const std::exception &e) {
        // The close is wrapped on its own so that its failure cannot hide the report that follows.
        try {
            update.close();
        } catch (const std::exception &) {
            // Closing a table that never opened has nothing left to release.
        }
        setAsideDamagedUpdate(base, ErrorText::causeFor(e, dataPath(base + QStringLiteral(".dbf"))));
        return false;
    }
}

// A letter keyed by category, subcategory and letter name; a row that is not found is skipped.
struct FixedChange
{
    const char *cat;
    const char *sub;
    const char *letter;
    const char *renameTo; // nullptr: delete
};

// Corrections to letters of earlier libraries, applied before every library merge.
const FixedChange kFixedChanges[] = {
    {"Mandates", "Cancer", "Pennsylvania Mastemtomy Law", nullptr},
    {"Mandates", "Mental", "Arkansas Mental/Nervous Law", "Arkansas Mental Parity"},
    {"reductions", "reducts-state", "Florida", "Florida Disclosure Law"},
    {"reductions", "reducts-state", "Minnesota", "Minnesota Disclosure Law"},
    {"reductions", "reducts-state", "Georgia", "Georgia Outpatient Payment Law"},
    {"reductions", "reducts-state", "Texas", "Texas Disclosure Law"},
    {"reductions", "reducts-state", "Oklahoma", "Oklahoma Disclosure Law"},
    {"reductions", "reducts-state", "Wyoming", "Wyoming Disclosure Law"},
    {"Mandates", "TMJ", "Iowa TMJ Statute", nullptr},
    {"Medical Necessity", "FDAmn", "Mew Mexico FDA Statute", nullptr},
    {"reductions", "reducts-state", "Utah Non-Participating Payment", nullptr},
    {"Refund", "refundreq.", "Georgia Refund Case Law", nullptr},
};

} // namespace

// Returns one message per table that failed; an empty list means every table was handled. One
// cursor is reused, and after a failure it is closed so the next name starts fresh. A table whose
// tags had to be restored requests a pack.
QStringList StartupMaintenance::RebuildGlobalIndexes()
{
    QStringList failures;
    dbf::Table cursor;
    for (const QString &name : TableCatalogue::globalIndexedTables()) {
        try {
            if (RestoreLostTags(name, cursor))
                appState().PackPending = true;
        } catch (const std::exception &e) {
            cursor.close();
            failures << QString::fromLocal8Bit(e.what());
        }
    }
    return failures;
}

// Runs only when a pack is pending and packs in the catalogue's order. If a pack throws, the flag
// is left set.
void StartupMaintenance::PackGlobalTables()
{
    AppState &st = appState();
    if (!st.PackPending)
        return;
    dbf::Table pack;
    for (const QString &name : TableCatalogue::globalPackOrder())
        PackDataTable(pack, name);
    st.PackPending = false;
}

void StartupMaintenance::MergeLetterLibrary()
{
    AppState &st = appState();
    const bool cats = dataFileExists("MergeCategories.dbf");
    const bool subs = dataFileExists("MergeSubCategories.dbf");
    const bool letters = dataFileExists("MergeMasterLetters.dbf");
    // With none of the three update tables present there is nothing to merge and no window is
    // shown.
    if (!cats && !subs && !letters)
        return;

    auto status = std::make_unique<TFrmStatus>();
    status->setWindowTitle(QStringLiteral("Updating QMK"));
    status->show();
    status->setStatus(QStringLiteral("Updating QMK"));

    // Returns void so that each failure path can read "return fail();".
    auto fail = [&]() { st.TableOpenFailed = true; };

    // Categories and subcategories: every update row replaces or joins the row of the same key.
    auto mergeRows = [&](const QString &label, const char *updateBase, const QString &targetFile,
                         const QString &tag, const QStringList &keyFields) {
        status->setStatus(label);
        dbf::Table update, target;
        if (!openUpdateTable(QString::fromLatin1(updateBase), update))
            return false;
        update.setCurrentTag(tag);
        status->setMaximum(update.recordCount());
        status->setPosition(0);
        if (!OpenDataTable(target, targetFile))
            return false;
        target.setCurrentTag(tag);
        int n = 0;
        for (update.first(); !update.eof(); update.next()) {
            // The key values follow keyFields in the tag's order, e.g. CATIDENT then SUBIDENT for
            // CATSUBCAT.
            QVariantList key;
            for (const QString &f : keyFields)
                key << update.text(f);
            if (target.findKey(key))
                target.edit();
            else
                target.append();
            // Every row is flushed as it is posted.
            CopyRecordFields(update, target);
            target.post();
            target.flush();
            status->setPosition(++n); // the window shows it, and lets events run, on its clock
        }
        update.close();
        target.close();
        removeDataFile(QString::fromLatin1(updateBase) + QStringLiteral(".dbf"));
        removeDataFile(QString::fromLatin1(updateBase) + QStringLiteral(".mdx"));
        return true;
    };

    // Categories go before subcategories. A failure stops the whole merge, leaving the later
    // updates for another start.
    if (cats
        && !mergeRows(QStringLiteral("Updating Master Letter Categories"), "MergeCategories",
                      QStringLiteral("Categories.dbf"), QStringLiteral("CATIDENT"), {QStringLiteral("CATIDENT")}))
        return fail();
    if (subs
        && !mergeRows(QStringLiteral("Updating Master Letter Subcategories"), "MergeSubCategories",
                      QStringLiteral("SubCategories.dbf"), QStringLiteral("CATSUBCAT"),
                      {QStringLiteral("CATIDENT"), QStringLiteral("SUBIDENT")}))
        return fail();

    if (letters) {
        status->setStatus(QStringLiteral("Updating Master Letters"));
        dbf::Table update, target;
        if (!openUpdateTable(QStringLiteral("MergeMasterLetters"), update))
            return fail();
        update.setCurrentTag(QStringLiteral("CATSUBLET"));
        status->setMaximum(update.recordCount());
        status->setPosition(0);
        if (!OpenDataTable(target, QStringLiteral("MasterLetters.dbf")))
            return fail();
        target.setCurrentTag(QStringLiteral("CATSUBLET"));

        // The corrections go first, so renamed or deleted letters are settled before update rows
        // are matched against them. Rows are posted one by one and flushed once at the end.
        for (const FixedChange &c : kFixedChanges) {
            if (!target.findKey(
                    {QString::fromLatin1(c.cat), QString::fromLatin1(c.sub), QString::fromLatin1(c.letter)}))
                continue;
            if (c.renameTo) {
                target.edit();
                target.setText(QStringLiteral("LETTERNAME"), QString::fromLatin1(c.renameTo));
                target.post();
            } else {
                target.deleteRecord();
            }
        }

        // Only fields present in both tables are copied; other target fields keep their values.
        static const char *const copied[] = {"CATIDENT", "SUBIDENT", "LETTERNAME", "LETTER",  "DEFAULT",
                                             "MISCSTR1", "MISCSTR2", "MISCNUM1",   "MISCNUM2"};
        int n = 0;
        for (update.first(); !update.eof(); update.next()) {
            const bool found =
                target.findKey({update.text("CATIDENT"), update.text("SUBIDENT"), update.text("LETTERNAME")});
            // A found letter is left alone when its MISCSTR2 matches the update's and no V25
            // conversion ran this start. For example, found with "A" in both and no conversion
            // means the row is kept; the same row is rewritten when the conversion ran or when
            // MISCSTR2 differs.
            const bool keep =
                found && !st.V25ConvertedThisStart && target.text("MISCSTR2") == update.text("MISCSTR2");
            if (!keep) {
                if (found)
                    target.edit();
                else
                    target.append();
                for (const char *f : copied) {
                    const QString field = QString::fromLatin1(f);
                    if (update.hasField(field) && target.hasField(field))
                        target.setValue(field, update.value(field));
                }
                target.post();
            }
            status->setPosition(++n); // the window shows it, and lets events run, on its clock
        }
        target.flush();
        update.close();
        target.close();
        // The letters update also has a .dbt memo file, and it is removed with the rest.
        removeDataFile("MergeMasterLetters.dbf");
        removeDataFile("MergeMasterLetters.dbt");
        removeDataFile("MergeMasterLetters.mdx");
    }
}

// Seeks the first row with this NAME and scans every row sharing it. A match needs the address
// equal ignoring case and exactly equal phone and fax; it returns that row's CARRIER key. Without
// a match the new key is the name itself when no row has it, otherwise name + " - " + count: two
// unmatched "Acme" rows give "Acme - 2". The carriers tag is left on NAME.
StartupMaintenance::CarrierMatch StartupMaintenance::FindMatchingCarrier(dbf::Table &carriers, const QString &name,
                                                                         const QString &address,
                                                                         const QString &phone, const QString &fax)
{
    carriers.setCurrentTag(QStringLiteral("NAME"));
    if (!carriers.findKey({name}))
        return {false, name};
    int count = 0;
    for (; !carriers.eof() && carriers.text("NAME") == name; carriers.next()) {
        ++count;
        if (carriers.memo("ADDRESS").compare(address, Qt::CaseInsensitive) == 0 && carriers.text("PHONE") == phone
            && carriers.text("FAX") == fax)
            return {true, carriers.text("CARRIER")};
    }
    return {false, name + QStringLiteral(" - ") + QString::number(count)};
}

// Builds only when the carriers table is open and empty. For each group's accounts file, each
// account's three policy carriers are matched or added, and each account's POLICYnCAR field is
// replaced by the carrier's key.
void StartupMaintenance::BuildCarrierTable(dbf::Table &carriers, dbf::Table &groups)
{
    AppState &st = appState();
    if (!carriers.isOpen() || !carriers.isEmpty())
        return;
    auto status = std::make_unique<TFrmStatus>();
    status->setWindowTitle(QStringLiteral("Updating QMK"));
    status->show();
    status->setStatus(QStringLiteral("Updating QMK"));
    status->setStatus(QStringLiteral("Building Carrier Database"));
    status->setMaximum(groups.recordCount());
    status->setPosition(0);

    // FindMatchingCarrier switches to the NAME tag; this tag is restored at the end.
    const QString savedTag = carriers.currentTag();
    int n = 0;
    for (groups.first(); !groups.eof(); groups.next()) {
        status->setPosition(++n);
        const QString file = groups.text("ACTGRPNAME") + QStringLiteral("_Accounts.dbf");
        // A group without an accounts file is skipped without raising any failure.
        if (!dataFileExists(file))
            continue;
        dbf::Table accounts;
        if (!OpenDataTable(accounts, file)) {
            // A file that exists but will not open marks the start as failed, and the next group
            // still runs.
            st.TableOpenFailed = true;
            continue;
        }
        try {
            accounts.setCurrentTag(QStringLiteral("ACTNAME"));
            for (accounts.first(); !accounts.eof(); accounts.next()) {
                for (int p = 1; p <= 3; ++p) {
                    const QString prefix = QStringLiteral("POLICY%1").arg(p);
                    // Names are cut to 200 characters before matching, so the stored name and the
                    // match key use the same text.
                    const QString name = accounts.text(prefix + "CAR").left(200);
                    if (name.isEmpty())
                        continue;
                    const QString address = accounts.memo(prefix + "ADD");
                    const QString phone = accounts.text(prefix + "PH");
                    const QString fax = accounts.text(prefix + "FAX");
                    const CarrierMatch m = FindMatchingCarrier(carriers, name, address, phone, fax);
                    if (!m.found) {
                        carriers.append();
                        carriers.setText(QStringLiteral("CARRIER"), m.key);
                        carriers.setText(QStringLiteral("NAME"), name);
                        carriers.setMemo(QStringLiteral("ADDRESS"), address);
                        carriers.setText(QStringLiteral("PHONE"), phone);
                        carriers.setText(QStringLiteral("FAX"), fax);
                        carriers.post();
                    }
                    // The key is written back even for a matched carrier, so the account refers to
                    // the carriers row and not to the name.
                    accounts.edit();
                    accounts.setText(prefix + "CAR", m.key);
                    accounts.post();
                }
                status->refresh(); // on the window's clock
            }
        } catch (const std::exception &) {
            // A group that cannot be read is left as it is; the next group follows.
            if (accounts.state() == dbf::Table::State::Edit)
                accounts.cancel();
        }
        accounts.close();
    }
    // The groups cursor is put back on its first row.
    groups.first();
    // When no account named a carrier, one default row is added. The table is then no longer
    // empty, so later starts skip the build.
    if (carriers.isEmpty()) {
        carriers.append();
        carriers.setText(QStringLiteral("NAME"), QStringLiteral("Default Insurance Carrier"));
        carriers.setText(QStringLiteral("CARRIER"), QStringLiteral("Default Insurance Carrier"));
        carriers.post();
    }
    // Carriers are posted one by one and written out with a single flush.
    carriers.flush();
    carriers.setCurrentTag(savedTag);
}

} // namespace qmk
