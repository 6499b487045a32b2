/*
 * Tests the start-up merge of letter-library update tables and the building of the carrier table,
 * against a copy of the installed data folder made fresh for each test. Each test writes
 * Merge*.dbf update tables or account rows with dbf::Table, then calls a StartupMaintenance
 * routine. It then reads the permanent tables back by their index tags. TearDown closes every
 * shared table, so carrier and group tables opened through SharedTables do not stay open into the
 * next test.
 */
#include "core/AppState.h"
#include "core/SharedTables.h"
#include "core/StartupMaintenance.h"
#include "core/TableCatalogue.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/InstalledDataFolder.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

class StartupMaintenanceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The data folder sits inside the temporary folder, so each test starts from an untouched
        // copy of the installed data.
        folder = tmp.path() + QStringLiteral("Data/");
        ASSERT_NO_FATAL_FAILURE(qmktest::useInstalledDataFolderCopy(folder));
    }
    void TearDown() override { qmk::SharedTables::instance().closeAll(); }

    // A letter-library update table with the permanent table's layout.
    void makeUpdate(const QString &name, const QString &like)
    {
        // Only the fields are passed to create, so the update table gets the permanent table's
        // columns but no index tags.
        const qmk::TableLayout &layout = qmk::TableCatalogue::instance().table(like);
        dbf::Table::create(folder + name, layout.fields);
    }

    // Looks the letter up on the CATSUBLET key. It returns "<missing>" when no record matches, and
    // it fills miscstr2 with the stored MISCSTR2 only when a pointer is given.
    QString storedLetter(const QString &cat, const QString &sub, const QString &name, QString *miscstr2 = nullptr)
    {
        dbf::Table t;
        t.open(folder + QStringLiteral("MasterLetters.dbf"));
        t.setCurrentTag(QStringLiteral("CATSUBLET"));
        if (!t.findKey({cat, sub, name}))
            return QStringLiteral("<missing>");
        if (miscstr2)
            *miscstr2 = t.text(QStringLiteral("MISCSTR2"));
        return t.memo(QStringLiteral("LETTER"));
    }

    qmktest::TempFolder tmp;
    ui::ScriptedDialogs dialogs;
    QString folder;
};

TEST_F(StartupMaintenanceTest, LibraryUpdateKeepsUnchangedLettersReplacesChangedOnesAndAddsNewOnes)
{
    // Pick two delivered letters to stand for the stored library.
    dbf::Table lib;
    lib.open(folder + QStringLiteral("MasterLetters.dbf"));
    lib.setCurrentTag(QStringLiteral("CATSUBLET"));
    lib.first();
    // The first two records in CATSUBLET order become the stored letters the update is matched
    // against.
    const QString cat1 = lib.text("CATIDENT"), sub1 = lib.text("SUBIDENT"), name1 = lib.text("LETTERNAME");
    lib.edit();
    // MISCSTR2 carries the letter's version, and the merge compares it between the stored and
    // update rows.
    lib.setText("MISCSTR2", "v1");
    lib.setMemo("LETTER", "local edit");
    lib.post();
    lib.next();
    const QString cat2 = lib.text("CATIDENT"), sub2 = lib.text("SUBIDENT"), name2 = lib.text("LETTERNAME");
    lib.edit();
    lib.setText("MISCSTR2", "v1");
    lib.post();
    lib.close();

    makeUpdate(QStringLiteral("MergeMasterLetters.dbf"), QStringLiteral("MasterLetters"));
    dbf::Table up;
    up.open(folder + QStringLiteral("MergeMasterLetters.dbf"));
    auto add = [&](const QString &c, const QString &s, const QString &n, const QString &version,
                   const QString &text) {
        up.append();
        up.setText("CATIDENT", c);
        up.setText("SUBIDENT", s);
        up.setText("LETTERNAME", n);
        up.setText("MISCSTR2", version);
        up.setMemo("LETTER", text);
        up.post();
    };
    // Three rows cover the three cases: the same version ("v1" against "v1"), a changed version
    // ("v2" against "v1"), and a letter name not yet in the library.
    add(cat1, sub1, name1, "v1", "update of an unchanged version");
    add(cat2, sub2, name2, "v2", "new version");
    add(cat2, sub2, QStringLiteral("A Brand New Letter"), "v1", "added");
    up.close();

    qmk::StartupMaintenance::MergeLetterLibrary();
    EXPECT_FALSE(qmk::appState().TableOpenFailed);
    // The first letter's update has the same version, so its memo stays at the local edit and is
    // not replaced by the update text.
    EXPECT_EQ(storedLetter(cat1, sub1, name1), QStringLiteral("local edit")) << "same version keeps local edits";
    EXPECT_EQ(storedLetter(cat2, sub2, name2), QStringLiteral("new version"));
    EXPECT_EQ(storedLetter(cat2, sub2, QStringLiteral("A Brand New Letter")), QStringLiteral("added"));
    // The merge removes the update table and its .dbt memo file once it is done.
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("MergeMasterLetters.dbf")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("MergeMasterLetters.dbt")));

    // A start that ran the letter conversion overwrites whatever the version says.
    makeUpdate(QStringLiteral("MergeMasterLetters.dbf"), QStringLiteral("MasterLetters"));
    up.open(folder + QStringLiteral("MergeMasterLetters.dbf"));
    add(cat1, sub1, name1, "v1", "forced");
    up.close();
    // With the conversion flag set, the same-version row that was kept above is now overwritten.
    qmk::appState().V25ConvertedThisStart = true;
    qmk::StartupMaintenance::MergeLetterLibrary();
    EXPECT_EQ(storedLetter(cat1, sub1, name1), QStringLiteral("forced"));
}

TEST_F(StartupMaintenanceTest, CategoryAndSubcategoryUpdatesReplaceOrJoinByKey)
{
    dbf::Table cats;
    cats.open(folder + QStringLiteral("Categories.dbf"));
    cats.first();
    const QString existing = cats.text("CATIDENT");
    cats.close();

    // Both update tables are built from their permanent layouts before rows are added to them.
    makeUpdate(QStringLiteral("MergeCategories.dbf"), QStringLiteral("Categories"));
    makeUpdate(QStringLiteral("MergeSubCategories.dbf"), QStringLiteral("SubCategories"));
    {
        dbf::Table up;
        up.open(folder + QStringLiteral("MergeCategories.dbf"));
        // One row reuses an existing CATIDENT and one is new, so the merge must replace the first
        // and append the second.
        for (const QString &id : {existing, QStringLiteral("NewCat")}) {
            up.append();
            up.setText("CATIDENT", id);
            up.setText("CATDESC", QStringLiteral("Updated ") + id);
            up.post();
        }
        up.close();
        dbf::Table subs;
        subs.open(folder + QStringLiteral("MergeSubCategories.dbf"));
        subs.append();
        subs.setText("CATIDENT", QStringLiteral("NewCat"));
        subs.setText("SUBIDENT", QStringLiteral("NewSub"));
        subs.setText("SUBCATDESC", QStringLiteral("A new subcategory"));
        subs.post();
    }
    int before = 0;
    {
        dbf::Table t;
        t.open(folder + QStringLiteral("Categories.dbf"));
        before = t.recordCount();
    }
    qmk::StartupMaintenance::MergeLetterLibrary();
    dbf::Table t;
    t.open(folder + QStringLiteral("Categories.dbf"));
    // Only NewCat adds a record; the existing category is updated in place, so the count grows by
    // exactly one.
    EXPECT_EQ(t.recordCount(), before + 1);
    t.setCurrentTag("CATIDENT");
    ASSERT_TRUE(t.findKey({existing}));
    EXPECT_EQ(t.text("CATDESC"), QStringLiteral("Updated ") + existing);
    dbf::Table s;
    s.open(folder + QStringLiteral("SubCategories.dbf"));
    s.setCurrentTag("CATSUBCAT");
    EXPECT_TRUE(s.findKey({QStringLiteral("NewCat"), QStringLiteral("NewSub")}));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("MergeCategories.dbf")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("MergeSubCategories.dbf")));
}

TEST_F(StartupMaintenanceTest, CarrierBuildSeparatesAddressesAndPointsAccountsAtTheirCarrier)
{
    dbf::Table acc;
    acc.open(folder + QStringLiteral("Working_Accounts.dbf"));
    auto account = [&](const QString &number, const QString &carrier, const QString &address) {
        acc.append();
        acc.setText("ACTNUMBER", number);
        acc.setText("ACTNAME", number);
        acc.setText("POLICY1CAR", carrier);
        acc.setMemo("POLICY1ADD", address);
        acc.post();
    };
    // A1 and A3 have addresses that differ only in letter case and end up on the same carrier key,
    // while A2's different address gets a numbered key of its own.
    account("A1", "Acme Health", "1 Main St");
    account("A2", "Acme Health", "9 Side Rd");
    account("A3", "Acme Health", "1 MAIN ST");
    acc.close();

    dbf::Table &carriers = qmk::SharedTables::instance().TblCarriers;
    dbf::Table &groups = qmk::SharedTables::instance().TblAccountGroups;
    ASSERT_TRUE(qmk::OpenDataTable(carriers, QStringLiteral("Carriers.dbf")));
    ASSERT_TRUE(qmk::OpenDataTable(groups, QStringLiteral("AccountGroups.dbf")));
    qmk::StartupMaintenance::BuildCarrierTable(carriers, groups);

    QStringList keys;
    for (carriers.setCurrentTag("CARRIER"), carriers.first(); !carriers.eof(); carriers.next())
        keys << carriers.text("CARRIER");
    // The carrier table ends with the plain name plus one suffixed key, "Acme Health - 1", for the
    // second address.
    EXPECT_EQ(keys, (QStringList{"Acme Health", "Acme Health - 1"}));

    acc.open(folder + QStringLiteral("Working_Accounts.dbf"));
    acc.setCurrentTag("ACTNUMBER");
    const struct
    {
        const char *number;
        const char *key;
    } expected[] = {{"A1", "Acme Health"}, {"A2", "Acme Health - 1"}, {"A3", "Acme Health"}};
    for (const auto &e : expected) {
        ASSERT_TRUE(acc.findKey({QString::fromLatin1(e.number)})) << e.number;
        EXPECT_EQ(acc.text("POLICY1CAR"), QString::fromLatin1(e.key)) << e.number;
    }
}

TEST_F(StartupMaintenanceTest, FolderWithoutCarrierDataGetsTheDefaultCarrier)
{
    dbf::Table &carriers = qmk::SharedTables::instance().TblCarriers;
    dbf::Table &groups = qmk::SharedTables::instance().TblAccountGroups;
    ASSERT_TRUE(qmk::OpenDataTable(carriers, QStringLiteral("Carriers.dbf")));
    ASSERT_TRUE(qmk::OpenDataTable(groups, QStringLiteral("AccountGroups.dbf")));
    qmk::StartupMaintenance::BuildCarrierTable(carriers, groups);
    // With no account naming a carrier, the build leaves exactly one row, and both its NAME and
    // CARRIER are "Default Insurance Carrier".
    ASSERT_EQ(carriers.recordCount(), 1);
    carriers.first();
    EXPECT_EQ(carriers.text("NAME"), QStringLiteral("Default Insurance Carrier"));
    EXPECT_EQ(carriers.text("CARRIER"), QStringLiteral("Default Insurance Carrier"));
}

} // namespace
