#include "core/AppState.h"
#include "core/BackupRestore.h"
#include "core/Clock.h"
#include "core/Conversions.h"
#include "core/SharedTables.h"
#include "core/TableCatalogue.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/InstalledDataFolder.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include "platform/dbf/StepHook.h"
#include "platform/dbf/TableHold.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRandomGenerator>

#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace {

using Row = QVariantMap;

const QDate kToday(2026, 3, 9);

// Every row of a table in its current order (the tag, when given), each field by name; memos as
// their stored bytes.
QList<Row> readRows(const QString &path, const QString &tag = QString())
{
    dbf::Table t;
    t.open(path);
    if (!tag.isEmpty())
        t.setCurrentTag(tag);
    QList<Row> rows;
    for (t.first(); !t.eof(); t.next()) {
        Row r;
        for (const dbf::FieldDef &f : t.fields())
            r[f.name] = f.type == dbf::FieldType::Memo ? QVariant(t.memoBytes(f.name)) : t.value(f.name);
        rows << r;
    }
    return rows;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A killed process is reaped before the kernel has always dropped the locks of the files it had
// open; the next start comes later than that. Waits until no table of the folder is held.
void waitForTheKilledStartsLocksToGo(const QString &folder)
{
    QElapsedTimer waited;
    waited.start();
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.dbf")}, QDir::Files)) {
        while (dbf::TableHold::isOpenAnywhere(folder + name) && waited.elapsed() < 10000)
            QThread::msleep(5);
        EXPECT_FALSE(dbf::TableHold::isOpenAnywhere(folder + name)) << name.toStdString() << " is still held";
    }
    // The files it was writing whole, too.
    for (const QString &sub : {QString(), QStringLiteral("Backup/")})
        for (const QString &name :
             QDir(folder + sub).entryList({QStringLiteral("*.new-*")}, QDir::Files | QDir::Hidden)) {
            const int fd = ::open(QFile::encodeName(folder + sub + name).constData(), O_RDONLY | O_CLOEXEC);
            struct flock fl;
            for (;;) {
                std::memset(&fl, 0, sizeof fl);
                fl.l_type = F_WRLCK;
                if (fd < 0 || ::fcntl(fd, F_OFD_GETLK, &fl) != 0 || fl.l_type == F_UNLCK
                    || waited.elapsed() >= 10000)
                    break;
                QThread::msleep(5);
            }
            if (fd >= 0)
                ::close(fd);
        }
}

// The temporary files of the whole-file writer left in the folder or its Backup folder.
QStringList halfWrittenFiles(const QString &folder)
{
    QStringList left;
    for (const QString &sub : {QString(), QStringLiteral("Backup/")})
        for (const QString &name :
             QDir(folder + sub).entryList({QStringLiteral("*.new-*")}, QDir::Files | QDir::Hidden))
            left << sub + name;
    return left;
}

class ConversionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = tmp.path() + QStringLiteral("Data/");
        ASSERT_NO_FATAL_FAILURE(qmktest::useInstalledDataFolderCopy(folder));
        qmk::Clock::setToday(kToday);
        setFlags(false, false, false);
    }
    void TearDown() override
    {
        groups.close();
        menu.close();
        qmk::Clock::reset();
        qmk::SharedTables::instance().closeAll();
    }

    void setFlags(bool v2, bool v25, bool v5)
    {
        ini::IniFile ini(folder + QStringLiteral("qmkglobal.ini"));
        ini.writeBool("Settings", "ConvertedToV2", v2);
        ini.writeBool("Settings", "ConvertedToV25", v25);
        ini.writeBool("Settings", "ConvertedToV5", v5);
    }

    // A group row in the current AccountGroups.dbf.
    void addGroupRow(const QString &name)
    {
        dbf::Table t;
        t.open(folder + QStringLiteral("AccountGroups.dbf"));
        t.append();
        t.setText("ACTGRPNAME", name);
        t.post();
    }

    // A group accounts table in an older layout, with accounts whose names run against their
    // record order, empty dates and amounts, memos, and (for the intermediate layout) follow-up data.
    QList<Row> makeOldAccounts(const QString &group, const qmk::TableLayout &layout)
    {
        const QString path = folder + group + QStringLiteral("_Accounts.dbf");
        for (const char *ext : {".dbf", ".dbt", ".mdx"})
            QFile::remove(folder + group + QStringLiteral("_Accounts") + QLatin1String(ext));
        dbf::Table::create(path, layout.fields, layout.tags);
        dbf::Table t;
        t.open(path);
        const bool followUp = layout.field("FUDATE") != nullptr;
        const struct
        {
            const char *number, *name;
            double charges;
            QDate discharge;
        } accounts[] = {{"A3", "Zimmer, Ann", 125.5, QDate(2001, 2, 3)},
                        {"A1", "Adams, Bob", 0, QDate()},
                        {"A2", "Miller, Cy", 99999.99, QDate(1999, 12, 31)}};
        int n = 0;
        for (const auto &a : accounts) {
            ++n;
            t.append();
            t.setText("ACTNUMBER", a.number);
            t.setText("ACTNAME", a.name);
            t.setText("PATNAME", QStringLiteral("Patient %1").arg(n));
            t.setMemo("PATADDRESS", QStringLiteral("%1 Main St\r\nSpringfield").arg(n));
            t.setMemo("POLICY2ADD", QStringLiteral("{\\rtf1 Carrier street %1}").arg(n));
            if (a.charges != 0)
                t.setNumber("TOTALCHGS", a.charges);
            t.setDate("DISCGDATE", a.discharge);
            if (n != 2)
                t.setDate("ADMITDATE", QDate(2000, 1, n));
            t.setText("POLICY1CAR", QStringLiteral("CAR%1").arg(n));
            t.setText("MISC3", QStringLiteral("misc %1").arg(n));
            t.setNumber("MISCNUM2", n * 1.25);
            t.setBoolean("MISCBOOL", n == 3);
            t.setDate("POLICY3EFF", QDate(2002, 5, n));
            if (followUp) {
                t.setDate("FUDATE", QDate(2005, 6, n));
                t.setText("USER", QStringLiteral("00%1").arg(n));
                if (n != 2)
                    t.setInteger("STATTYPE", n + 4);
                t.setMemo("STATNOTE", QStringLiteral("note %1").arg(n));
            }
            t.post();
        }
        t.close();
        return readRows(path, QStringLiteral("ACTNAME"));
    }

    void openGroups()
    {
        groups.open(folder + QStringLiteral("AccountGroups.dbf"));
        groups.setCurrentTag(QStringLiteral("ACTGRPNAME"));
    }

    // Every field of every old row has its value in the new table, in account-name order; the
    // fields the old layout lacked are checked by the caller.
    void expectAccountsKept(const QList<Row> &old, const QList<Row> &converted)
    {
        ASSERT_EQ(old.size(), converted.size());
        for (int i = 0; i < old.size(); ++i) {
            for (auto it = old[i].cbegin(); it != old[i].cend(); ++it) {
                QVariant expected = it.value();
                // An empty number becomes 0, an empty logical false.
                const QVariant &now = converted[i][it.key()];
                if (!expected.isValid() && now.isValid() && now.typeId() != QMetaType::QString
                    && now.typeId() != QMetaType::QByteArray && now.typeId() != QMetaType::QDate)
                    expected = QVariant(now.metaType());
                EXPECT_EQ(expected, converted[i][it.key()]) << "row " << i << " field " << it.key().toStdString();
            }
        }
    }

    QString accountsPath(const QString &group) const { return folder + group + QStringLiteral("_Accounts.dbf"); }

    qmktest::TempFolder tmp;
    ui::ScriptedDialogs dialogs;
    QString folder;
    dbf::Table groups;
    dbf::Table menu;
};

TEST_F(ConversionsTest, OldestAccountsGetFollowUpFieldsAndKeepEveryValueOnce)
{
    setFlags(false, true, true);
    addGroupRow(QStringLiteral("Clinic"));
    const qmk::TableLayout &preV2 = qmk::TableCatalogue::instance().preV2Accounts();
    const QList<Row> clinic = makeOldAccounts(QStringLiteral("Clinic"), preV2);
    const QList<Row> working = makeOldAccounts(QStringLiteral("Working"), preV2);
    const QByteArray oldClinicFile = fileBytes(accountsPath(QStringLiteral("Clinic")));
    addGroupRow(QStringLiteral("Gone")); // a group whose tables are missing is passed over
    openGroups();

    qmk::Conversions::RunPending(groups, menu);

    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join("|").toStdString();
    EXPECT_TRUE(qmk::Conversions::isDone(2));
    const QStringList expectedOrder{"Adams, Bob", "Miller, Cy", "Zimmer, Ann"};
    for (const auto &[group, old] :
         {std::pair{QStringLiteral("Clinic"), clinic}, std::pair{QStringLiteral("Working"), working}}) {
        SCOPED_TRACE(group.toStdString());
        // No index yet: the rows in record order are the appended order.
        const QList<Row> rows = readRows(accountsPath(group));
        expectAccountsKept(old, rows);
        QStringList order;
        for (const Row &r : rows) {
            order << r["ACTNAME"].toString();
            EXPECT_EQ(kToday, r["FUDATE"].toDate());
            EXPECT_EQ("000", r["USER"].toString());
            EXPECT_EQ(1, r["STATTYPE"].toInt());
            EXPECT_TRUE(r["STATNOTE"].toByteArray().isEmpty());
            EXPECT_FALSE(r["PRIORITY"].isValid());
            EXPECT_FALSE(r["PLACEDATE"].isValid());
        }
        EXPECT_EQ(expectedOrder, order);
        EXPECT_FALSE(QFile::exists(folder + group + "_Accounts.mdx"));
        // The table opens in the current layout.
        dbf::Table t;
        t.open(accountsPath(group));
        EXPECT_EQ(qmk::TableCatalogue::instance().groupTemplate(qmk::GroupTable::Accounts).fieldNames().size(),
                  t.fieldCount());
    }
    EXPECT_EQ(oldClinicFile, fileBytes(folder + QStringLiteral("Backup/Clinic_Accounts.dbf")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("CV_Accounts.dbf")));
    EXPECT_FALSE(QFile::exists(accountsPath(QStringLiteral("Gone"))));

    // Once recorded, the conversion does not run again.
    const QByteArray converted = fileBytes(accountsPath(QStringLiteral("Clinic")));
    qmk::Conversions::RunPending(groups, menu);
    EXPECT_EQ(converted, fileBytes(accountsPath(QStringLiteral("Clinic"))));
}

TEST_F(ConversionsTest, IntermediateAccountsGetDenialTypeAndPriorityAndMenuGetsItsOptionOnce)
{
    setFlags(true, true, false);
    const QList<Row> old =
        makeOldAccounts(QStringLiteral("Working"), qmk::TableCatalogue::instance().preV5Accounts());
    // Menu without its index and without the denial-types option.
    {
        dbf::Table m;
        m.open(folder + QStringLiteral("Menu.dbf"), true);
        for (m.first(); !m.eof();) {
            if (m.text("MENU_KEY") == QLatin1String("14"))
                m.deleteRecord();
            else
                m.next();
        }
        m.pack();
    }
    QFile::remove(folder + QStringLiteral("Menu.mdx"));
    openGroups();

    ASSERT_TRUE(qmk::Conversions::ConvertToV5(groups, menu));

    const QList<Row> rows = readRows(accountsPath(QStringLiteral("Working")));
    expectAccountsKept(old, rows); // follow-up date, user, status type and note are taken over
    for (const Row &r : rows) {
        EXPECT_EQ(1, r["PRIORITY"].toInt());
        EXPECT_EQ(1, r["DENIALTYPE"].toInt());
    }
    EXPECT_EQ(0, rows[0]["STATTYPE"].toInt()); // an empty status type becomes 0

    // A repeated run (after a failed group elsewhere) keeps values set since.
    {
        dbf::Table t;
        t.open(accountsPath(QStringLiteral("Working")));
        t.first();
        t.edit();
        t.setInteger("PRIORITY", 7);
        t.setInteger("DENIALTYPE", 3);
        t.post();
    }
    ASSERT_TRUE(qmk::Conversions::ConvertToV5(groups, menu));
    const QList<Row> again = readRows(accountsPath(QStringLiteral("Working")), QStringLiteral(""));
    EXPECT_EQ(7, again[0]["PRIORITY"].toInt());
    EXPECT_EQ(3, again[0]["DENIALTYPE"].toInt());
    EXPECT_EQ(rows[1], again[1]);

    int fourteen = 0;
    for (const Row &r : readRows(folder + QStringLiteral("Menu.dbf")))
        if (r["MENU_KEY"].toString() == QLatin1String("14")) {
            ++fourteen;
            EXPECT_EQ("Maintain Denial Types", r["MENU_DESC"].toString());
            EXPECT_EQ(1, r["MENU_ACCES"].toInt());
        }
    EXPECT_EQ(1, fourteen);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("Menu.mdx")));
    EXPECT_TRUE(qmk::Conversions::isDone(5));
}

class ConversionsV25Test : public ConversionsTest
{
protected:
    void SetUp() override
    {
        ConversionsTest::SetUp();
        // The delivered new-layout tables, then the old groups and configuration tables.
        for (const char *ext : {".dbf", ".dbt", ".mdx"}) {
            QFile::copy(folder + "AccountGroups" + ext, folder + "AccountGroupsCV" + ext);
            QFile::copy(folder + "config" + ext, folder + "ConfigCV" + ext);
        }
        for (const char *ext : {".dbf", ".dbt", ".mdx"}) {
            QFile::remove(folder + "AccountGroups" + ext);
            QFile::remove(folder + "config" + ext);
        }
        dbf::Table::create(folder + "AccountGroups.dbf",
                           {{"ACTGRPNAME", dbf::FieldType::Character, 60, 0},
                            {"ACTGRPORD", dbf::FieldType::Numeric, 10, 0},
                            {"ACTGRPDFLT", dbf::FieldType::Logical, 1, 0}},
                           {{"ACTGRPNAME", "ACTGRPNAME"}, {"ACTGRPORD", "ACTGRPORD"}});
        {
            dbf::Table t;
            t.open(folder + "AccountGroups.dbf");
            for (const auto &[name, dflt] : {std::pair{"Working", true}, std::pair{"Resolved", false},
                                             std::pair{"Clinic", false}, std::pair{"Billing", true}}) {
                t.append();
                t.setText("ACTGRPNAME", QString::fromLatin1(name));
                t.setBoolean("ACTGRPDFLT", dflt);
                t.setInteger("ACTGRPORD", 5);
                t.post();
            }
        }
        QList<dbf::FieldDef> configFields;
        for (const dbf::FieldDef &f : qmk::TableCatalogue::instance().table("config").fields)
            if (f.type != dbf::FieldType::Memo)
                configFields << f;
        for (const char *f : {"SALUTTEXT", "SALUTLINE1", "SALUTLINE2", "SALUTLINE3"})
            configFields << dbf::FieldDef{QString::fromLatin1(f), dbf::FieldType::Character, 60, 0};
        dbf::Table::create(folder + "config.dbf", configFields);
        dbf::Table c;
        c.open(folder + "config.dbf");
        c.append();
        c.setText("NAME", "Valley Clinic");
        c.setText("CITY", "Springfield");
        c.setText("STRING2", "Referral");
        c.setText("LONG3", "Remarks");
        c.setText("NUM5", "Copay");
        c.setNumber("MARGINL", 1.25);
        c.setNumber("MARGINT", 0.5);
        c.setNumber("MARGINR", 0.75);
        c.setNumber("MARGINB", 2);
        c.setText("SALUTTEXT", "Sincerely,");
        c.setText("SALUTLINE1", "Jo Smith");
        c.setText("SALUTLINE2", "Billing");
        c.setText("SALUTLINE3", "Valley Clinic");
        c.post();
        c.close();
        setFlags(true, false, true);
        openGroups();
    }
};

TEST_F(ConversionsV25Test, GroupsAndSettingsMoveToTheNewLayoutsAndOldCopiesStayInBackup)
{
    const QByteArray oldGroups = fileBytes(folder + "AccountGroups.dbf");
    const QByteArray oldConfig = fileBytes(folder + "config.dbf");
    const int delivered = readRows(folder + "AccountGroupsCV.dbf").size();

    qmk::Conversions::RunPending(groups, menu);

    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join("|").toStdString();
    EXPECT_TRUE(qmk::Conversions::isDone(25));
    EXPECT_TRUE(qmk::appState().V25ConvertedThisStart);
    // The cursor is open again on the new table, in the order it had.
    ASSERT_TRUE(groups.isOpen());
    EXPECT_EQ("ACTGRPNAME", groups.currentTag());
    EXPECT_TRUE(groups.hasField("DEFLETTER"));

    const QList<Row> rows = readRows(folder + "AccountGroups.dbf", "ACTGRPNAME");
    ASSERT_EQ(delivered + 2, rows.size());
    QStringList names;
    for (const Row &r : rows)
        names << r["ACTGRPNAME"].toString();
    EXPECT_EQ(1, names.count("Working"));
    EXPECT_EQ(1, names.count("Resolved"));
    for (const Row &r : rows) {
        const QString name = r["ACTGRPNAME"].toString();
        if (name != "Clinic" && name != "Billing")
            continue;
        EXPECT_EQ(name == "Billing", r["ACTGRPDFLT"].toBool()) << name.toStdString();
        EXPECT_TRUE(r["DEFPROVIDE"].toBool());
        EXPECT_TRUE(r["DEFLETTER"].toBool());
        EXPECT_DOUBLE_EQ(1.25, r["MARGINL"].toDouble());
        EXPECT_DOUBLE_EQ(0.75, r["MARGINR"].toDouble());
        EXPECT_DOUBLE_EQ(0.5, r["MARGINT"].toDouble());
        EXPECT_DOUBLE_EQ(2, r["MARGINB"].toDouble());
        EXPECT_FALSE(r["ACTGRPORD"].isValid());
    }

    const QList<Row> config = readRows(folder + "config.dbf");
    ASSERT_EQ(1, config.size());
    EXPECT_EQ("Valley Clinic", config[0]["NAME"].toString());
    EXPECT_EQ("Springfield", config[0]["CITY"].toString());
    EXPECT_EQ("Referral", config[0]["STRING2"].toString());
    EXPECT_EQ("Remarks", config[0]["LONG3"].toString());
    EXPECT_EQ("Copay", config[0]["NUM5"].toString());
    EXPECT_DOUBLE_EQ(1.25, config[0]["MARGINL"].toDouble());
    EXPECT_EQ(QByteArray("Sincerely,\n\r\n\r\n\rJo Smith\n\rBilling\n\rValley Clinic"),
              config[0]["FOOTER"].toByteArray());
    EXPECT_FALSE(QFile::exists(folder + "ConfigCV.dbf"));
    EXPECT_FALSE(QFile::exists(folder + "AccountGroupsCV.dbf"));

    EXPECT_EQ(oldGroups, fileBytes(folder + "Backup/AccountGroups.dbf"));
    EXPECT_EQ(oldConfig, fileBytes(folder + "Backup/Config.dbf"));
}

TEST_F(ConversionsV25Test, AFailedRunKeepsTheGroupsAndRunsAgainWithoutOverwritingTheFirstBackup)
{
    const QList<Row> oldRows = readRows(folder + "AccountGroups.dbf");
    // A delivered table that cannot be read.
    QFile::remove(folder + "AccountGroupsCV.dbt");
    {
        QFile f(folder + "AccountGroupsCV.dbf");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a table");
    }
    // An earlier run's copy in the Backup folder.
    QDir(folder).mkdir("BACKUP");
    QFile::copy(folder + "AccountGroups.dbf", folder + "BACKUP/AccountGroups.dbf");
    {
        QFile f(folder + "BACKUP/AccountGroups.dbf");
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("first run");
    }
    const QByteArray firstBackup = fileBytes(folder + "BACKUP/AccountGroups.dbf");

    EXPECT_FALSE(qmk::Conversions::ConvertToV25(groups));

    EXPECT_FALSE(qmk::Conversions::isDone(25));
    EXPECT_FALSE(qmk::appState().V25ConvertedThisStart);
    ASSERT_EQ(1, dialogs.messageTexts().filter("could not be converted").size())
        << dialogs.messageTexts().join("|").toStdString();
    EXPECT_TRUE(groups.isOpen());
    EXPECT_EQ(oldRows, readRows(folder + "AccountGroups.dbf"));
    EXPECT_FALSE(QFile::exists(folder + "CV_AccountGroups.dbf"));

    // With a good delivered table the next run succeeds, and the first copy stays as it was.
    QFile::remove(folder + "AccountGroupsCV.dbf");
    dbf::Table::create(folder + "AccountGroupsCV.dbf",
                       qmk::TableCatalogue::instance().table("AccountGroups").fields);
    EXPECT_TRUE(qmk::Conversions::ConvertToV25(groups));
    EXPECT_EQ(firstBackup, fileBytes(folder + "BACKUP/AccountGroups.dbf"));
    EXPECT_FALSE(QDir(folder).exists("Backup"));                 // the folder there is used, whatever its case
    EXPECT_EQ(2, readRows(folder + "AccountGroups.dbf").size()); // Clinic and Billing
}

TEST_F(ConversionsTest, AllThreeRunInOneStartInTheirOrder)
{
    // A folder whose qmkglobal.ini never heard of the conversions.
    {
        ini::IniFile ini(folder + QStringLiteral("qmkglobal.ini"));
        ini.eraseSection("Settings");
    }
    const QList<Row> old =
        makeOldAccounts(QStringLiteral("Working"), qmk::TableCatalogue::instance().preV2Accounts());
    openGroups();

    qmk::Conversions::RunPending(groups, menu);

    for (int c : {2, 25, 5})
        EXPECT_TRUE(qmk::Conversions::isDone(c)) << c;
    EXPECT_TRUE(qmk::appState().V25ConvertedThisStart);
    const QList<Row> rows = readRows(accountsPath(QStringLiteral("Working")));
    expectAccountsKept(old, rows);
    for (const Row &r : rows) {
        EXPECT_EQ(kToday, r["FUDATE"].toDate());
        EXPECT_EQ(1, r["STATTYPE"].toInt());
        EXPECT_EQ(1, r["PRIORITY"].toInt());
        EXPECT_EQ(1, r["DENIALTYPE"].toInt());
    }
}

// Ways a group's conversion can fail part of the way through.
struct GroupFault
{
    const char *name;
    std::function<void(const QString &folder)> arrange;
};

class ConversionsFaultTest : public ConversionsTest,
                             public ::testing::WithParamInterface<std::tuple<GroupFault, int>>
{ };

// Both group conversions, from their own source layouts.
TEST_P(ConversionsFaultTest, AFailedGroupKeepsItsOldTablesAndTheConversionRunsAgain)
{
    const auto &[fault, conversion] = GetParam();
    setFlags(conversion != 2, true, conversion != 5);
    addGroupRow(QStringLiteral("Clinic"));
    const qmk::TableLayout &layout = conversion == 2 ? qmk::TableCatalogue::instance().preV2Accounts()
                                                     : qmk::TableCatalogue::instance().preV5Accounts();
    makeOldAccounts(QStringLiteral("Clinic"), layout);
    const QList<Row> working = makeOldAccounts(QStringLiteral("Working"), layout);
    fault.arrange(folder);
    QMap<QString, QByteArray> before;
    for (const char *ext : {".dbf", ".dbt", ".mdx"})
        before[ext] = fileBytes(folder + "Clinic_Accounts" + ext);
    openGroups();

    qmk::Conversions::RunPending(groups, menu);

    EXPECT_FALSE(qmk::Conversions::isDone(conversion));
    const QStringList warnings = dialogs.messageTexts().filter("could not be converted");
    ASSERT_EQ(1, warnings.size()) << dialogs.messageTexts().join("|").toStdString();
    EXPECT_TRUE(warnings[0].contains("\"Clinic\"")) << warnings[0].toStdString();
    EXPECT_FALSE(warnings[0].contains("\"Working\"")) << warnings[0].toStdString();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(it.value(), fileBytes(folder + "Clinic_Accounts" + it.key())) << it.key().toStdString();
    EXPECT_FALSE(QFile::exists(folder + "CV_Accounts.dbf"));
    EXPECT_FALSE(QFile::exists(folder + "CV_Accounts.dbt"));
    // The other group was converted all the same.
    expectAccountsKept(working, readRows(accountsPath(QStringLiteral("Working"))));
    EXPECT_TRUE(groups.isOpen());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ConversionsFaultTest,
    ::testing::Combine(::testing::Values(GroupFault{"RowCutShort",
                                                    [](const QString &folder) {
                                                        QFile f(folder + "Clinic_Accounts.dbf");
                                                        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                                                        f.resize(f.size() - 40);
                                                    }},
                                         GroupFault{"BackupCopyRefused",
                                                    [](const QString &folder) {
                                                        ASSERT_TRUE(
                                                            QDir(folder).mkpath("Backup/Clinic_Accounts.dbt"));
                                                    }}),
                       ::testing::Values(2, 5)),
    [](const ::testing::TestParamInfo<std::tuple<GroupFault, int>> &info) {
        return std::string(std::get<0>(info.param).name) + "V" + std::to_string(std::get<1>(info.param));
    });

// Another workstation has a group's accounts table open while a conversion would replace it: the
// table is left alone and named, the conversion runs again at the next start, and nothing that
// workstation posts meanwhile is lost.
TEST_F(ConversionsTest, ATableOpenAtAnotherWorkstationWaitsForTheNextStart)
{
    for (const int conversion : {2, 5}) {
        SCOPED_TRACE(conversion);
        dialogs.clear();
        setFlags(conversion != 2, true, conversion != 5);
        const qmk::TableLayout &layout = conversion == 2 ? qmk::TableCatalogue::instance().preV2Accounts()
                                                         : qmk::TableCatalogue::instance().preV5Accounts();
        makeOldAccounts(QStringLiteral("Working"), layout);
        {
            dbf::Table elsewhere; // a table open in another cursor is held like one at another workstation
            elsewhere.open(accountsPath(QStringLiteral("Working")));
            openGroups();
            qmk::Conversions::RunPending(groups, menu);
            groups.close();
            EXPECT_FALSE(qmk::Conversions::isDone(conversion));
            const QStringList warnings = dialogs.messageTexts().filter("Working_Accounts.dbf");
            ASSERT_EQ(warnings.size(), 1) << dialogs.messageTexts().join("|").toStdString();
            EXPECT_TRUE(warnings[0].contains("another workstation")) << warnings[0].toStdString();
            // That workstation goes on working in the table, which is still the table.
            elsewhere.setCurrentTag(QStringLiteral("ACTNAME"));
            ASSERT_TRUE(elsewhere.findKey({QStringLiteral("Adams, Bob")}));
            elsewhere.edit();
            elsewhere.setText("MISC3", "posted meanwhile");
            elsewhere.post();
        }
        openGroups();
        qmk::Conversions::RunPending(groups, menu);
        groups.close();
        EXPECT_TRUE(qmk::Conversions::isDone(conversion));
        bool found = false;
        for (const Row &r : readRows(accountsPath(QStringLiteral("Working"))))
            found = found || r["MISC3"].toString() == QLatin1String("posted meanwhile");
        EXPECT_TRUE(found);
    }
}

// When both account conversions run in one start, the Backup folder keeps the accounts tables as
// the user left them, not the first conversion's output.
TEST_F(ConversionsTest, BackupCopiesOfOneStartAreThoseOfTheTablesAsTheUserLeftThem)
{
    makeOldAccounts(QStringLiteral("Working"), qmk::TableCatalogue::instance().preV2Accounts());
    QMap<QString, QByteArray> original;
    for (const char *ext : {".dbf", ".dbt"})
        original[ext] = fileBytes(folder + "Working_Accounts" + ext);
    setFlags(false, true, false);
    openGroups();
    qmk::Conversions::RunPending(groups, menu);
    EXPECT_TRUE(qmk::Conversions::isDone(2));
    EXPECT_TRUE(qmk::Conversions::isDone(5));
    for (auto it = original.cbegin(); it != original.cend(); ++it)
        EXPECT_EQ(fileBytes(folder + "Backup/Working_Accounts" + it.key()), it.value()) << it.key().toStdString();
}

// A conversion killed at any step of copying a table into Backup or putting the converted table in
// its place: the next start finds the old table or the new one, each with its own memo file,
// converts what is left, and Backup still holds the table as the user left it.
TEST_F(ConversionsTest, AConversionKilledAtAnyStepIsWholeAfterTheNextStart)
{
    const struct
    {
        const char *step;
        int n;
    } steps[] = {
        {"conversion-backup-copied", 1}, {"conversion-backup-copied", 2}, {"commit-staged", 1},
        {"commit-journal", 1},           {"commit-old-moved", 1},         {"commit-old-moved", 3},
        {"commit-new-moved", 1},         {"commit-new-moved", 2},         {"conversion-replaced", 1},
    };
    for (const auto &c : steps) {
        SCOPED_TRACE(std::string(c.step) + " #" + std::to_string(c.n));
        setFlags(false, true, true);
        QDir(folder + "Backup").removeRecursively();
        const QList<Row> old =
            makeOldAccounts(QStringLiteral("Working"), qmk::TableCatalogue::instance().preV2Accounts());
        QMap<QString, QByteArray> original;
        for (const char *ext : {".dbf", ".dbt"})
            original[ext] = fileBytes(folder + "Working_Accounts" + ext);

        // The start that is killed runs in a process of its own (windows and all), as a real one.
        QProcess start;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QMK_KILL_FOLDER", folder);
        env.insert("QMK_KILL_STEP", c.step);
        env.insert("QMK_KILL_COUNT", QString::number(c.n));
        env.insert("QT_QPA_PLATFORM", "offscreen");
        start.setProcessEnvironment(env);
        start.start(
            QCoreApplication::applicationFilePath(),
            {"--gtest_also_run_disabled_tests", "--gtest_filter=ConversionKill.DISABLED_StartUntilKilled"});
        ASSERT_TRUE(start.waitForFinished(120000));
        ASSERT_EQ(start.exitStatus(), QProcess::NormalExit);
        ASSERT_EQ(start.exitCode(), 77) << "not killed at the step: " << start.readAll().toStdString();
        waitForTheKilledStartsLocksToGo(folder);

        // The next start: its first step finishes or clears what the killed one left.
        dialogs.clear();
        qmk::BackupRestore::RecoverInterruptedCommits(folder);
        openGroups();
        qmk::Conversions::RunPending(groups, menu);
        groups.close();
        EXPECT_TRUE(qmk::Conversions::isDone(2)) << dialogs.messageTexts().join("|").toStdString();
        const QList<Row> rows = readRows(accountsPath(QStringLiteral("Working"))); // built in name order
        expectAccountsKept(old, rows);
        for (const Row &r : rows)
            EXPECT_TRUE(r.contains("FUDATE"));
        for (auto it = original.cbegin(); it != original.cend(); ++it)
            EXPECT_EQ(fileBytes(folder + "Backup/Working_Accounts" + it.key()), it.value())
                << it.key().toStdString();
        EXPECT_FALSE(QFile::exists(folder + "CV_Accounts.dbf"));
        EXPECT_TRUE(QDir(folder).entryList({".qmk-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
        EXPECT_EQ(halfWrittenFiles(folder), QStringList());
    }
}

// The same conversion killed from outside at moments spread over a whole start, as a power cut or
// a killed program would: whatever moment it dies at, the next start leaves every account whole,
// the original tables in Backup and no work files behind.
TEST_F(ConversionsTest, AConversionKilledAtAnyMomentIsWholeAfterTheNextStart)
{
    const auto prepare = [&](QMap<QString, QByteArray> *original) {
        setFlags(false, true, true);
        QDir(folder + "Backup").removeRecursively();
        const QList<Row> old =
            makeOldAccounts(QStringLiteral("Working"), qmk::TableCatalogue::instance().preV2Accounts());
        for (const char *ext : {".dbf", ".dbt"})
            (*original)[ext] = fileBytes(folder + "Working_Accounts" + ext);
        return old;
    };
    const auto startConversion = [&](QProcess &start) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QMK_KILL_FOLDER", folder);
        env.insert("QMK_KILL_STEP", "no step: killed from outside");
        env.insert("QMK_KILL_COUNT", "1");
        env.insert("QT_QPA_PLATFORM", "offscreen");
        start.setProcessEnvironment(env);
        start.start(
            QCoreApplication::applicationFilePath(),
            {"--gtest_also_run_disabled_tests", "--gtest_filter=ConversionKill.DISABLED_StartUntilKilled"});
        return start.waitForStarted(30000);
    };

    // How long a whole start takes here, so that the kills fall over all of it.
    qint64 whole = 0;
    {
        QMap<QString, QByteArray> original;
        prepare(&original);
        QProcess start;
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(startConversion(start));
        ASSERT_TRUE(start.waitForFinished(120000));
        whole = clock.elapsed();
        ASSERT_EQ(start.exitCode(), 0) << start.readAll().toStdString();
        groups.close();
        menu.close();
    }

    // A few kills in the normal run, QMK_TORTURE_RUNS for a long one; QMK_TORTURE_SEED moves them.
    const int kills = qmktest::tortureKills(16);
    const quint32 seed = qmktest::tortureSeed();
    QRandomGenerator random(seed);
    int killed = 0; // runs that were over before their moment came are not counted
    const qmktest::RecordOnExit recordKills("kills", killed);
    for (int i = 0; i < kills; ++i) {
        const qint64 at = qint64(double(whole) * (i + (seed ? random.generateDouble() : 0.5)) / kills);
        SCOPED_TRACE("killed after " + std::to_string(at) + " ms of " + std::to_string(whole) + ", seed "
                     + std::to_string(seed));
        QMap<QString, QByteArray> original;
        const QList<Row> old = prepare(&original);
        QProcess start;
        ASSERT_TRUE(startConversion(start));
        start.waitForFinished(int(at)); // returns early if the start is already over
        if (start.state() != QProcess::NotRunning) {
            ++killed;
            ::kill(pid_t(start.processId()), SIGKILL);
            ASSERT_TRUE(start.waitForFinished(30000));
        }
        waitForTheKilledStartsLocksToGo(folder);

        dialogs.clear();
        qmk::BackupRestore::RecoverInterruptedCommits(folder);
        openGroups();
        qmk::Conversions::RunPending(groups, menu);
        groups.close();
        menu.close();
        EXPECT_TRUE(qmk::Conversions::isDone(2)) << dialogs.messageTexts().join("|").toStdString();
        // It finished the conversion without a word: nothing was wrong to tell of.
        EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join("|").toStdString();
        const QList<Row> rows = readRows(accountsPath(QStringLiteral("Working")));
        expectAccountsKept(old, rows);
        for (auto it = original.cbegin(); it != original.cend(); ++it)
            EXPECT_EQ(fileBytes(folder + "Backup/Working_Accounts" + it.key()), it.value())
                << it.key().toStdString();
        EXPECT_FALSE(QFile::exists(folder + "CV_Accounts.dbf"));
        EXPECT_EQ(halfWrittenFiles(folder), QStringList());
        // A work folder the killed start had only just made, before its owner file took its name,
        // cannot be told from one being made at this moment: the next start leaves it, and a
        // later one removes it.
        for (const QString &left : QDir(folder).entryList({".qmk-*"}, QDir::AllEntries | QDir::Hidden)) {
            const QStringList held =
                QDir(folder + left).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
            EXPECT_TRUE(held.isEmpty() || held == QStringList{"owner-new"})
                << "left behind: " << left.toStdString() << " holding " << held.join(' ').toStdString();
            const struct timeval aWhileAgo[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
            ASSERT_EQ(::utimes(QFile::encodeName(folder + left).constData(), aWhileAgo), 0);
        }
        qmk::BackupRestore::RecoverInterruptedCommits(folder);
        EXPECT_TRUE(QDir(folder).entryList({".qmk-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
        if (HasFailure())
            return;
    }
}

// The start a test kills: runs the pending conversions on QMK_KILL_FOLDER and ends its process on
// the spot the QMK_KILL_COUNT-th time the program reaches QMK_KILL_STEP.
TEST(ConversionKill, DISABLED_StartUntilKilled)
{
    static QByteArray dieAt = qgetenv("QMK_KILL_STEP");
    static int dieCount = qEnvironmentVariableIntValue("QMK_KILL_COUNT");
    ASSERT_FALSE(dieAt.isEmpty());
    dbf::setStepHook([](const char *reached) {
        if (dieAt == reached && --dieCount == 0)
            ::_exit(77);
    });
    ui::ScriptedDialogs dialogs;
    qmk::appState().reset();
    qmk::appState().setDataFolder(qEnvironmentVariable("QMK_KILL_FOLDER"));
    dbf::Table groups, menu;
    groups.open(qmk::appState().DataFolder + QStringLiteral("AccountGroups.dbf"));
    groups.setCurrentTag(QStringLiteral("ACTGRPNAME"));
    qmk::Conversions::RunPending(groups, menu);
}

// qmkglobal.ini is there but cannot be read: its flags are not taken as "not done", so no table
// is converted again on a guess; the message names the file.
TEST_F(ConversionsTest, UnreadableSettingsStopTheConversionsWithAMessage)
{
    const QMap<QString, QByteArray> before = [&] {
        QMap<QString, QByteArray> files;
        for (const QString &name : QDir(folder).entryList(QDir::Files))
            files[name] = fileBytes(folder + name);
        return files;
    }();
    ASSERT_TRUE(QFile::remove(folder + "qmkglobal.ini"));
    ASSERT_TRUE(QDir(folder).mkdir("qmkglobal.ini"));
    openGroups();
    qmk::Conversions::RunPending(groups, menu);
    const QStringList texts = dialogs.messageTexts();
    ASSERT_EQ(texts.size(), 1) << texts.join("|").toStdString();
    EXPECT_TRUE(texts[0].contains(folder + "qmkglobal.ini")) << texts[0].toStdString();
    EXPECT_FALSE(QDir(folder + "Backup").exists());
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (it.key() != "qmkglobal.ini") {
            EXPECT_EQ(fileBytes(folder + it.key()), it.value()) << it.key().toStdString();
        }
    }
}

} // namespace
