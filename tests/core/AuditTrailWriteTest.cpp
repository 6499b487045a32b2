/*
 * Tests AuditTrail::WriteAuditTrail against a PatientTracking table created in a temporary data
 * folder. The fixture fixes the current user, group name and today's date through appState and
 * Clock. It resets them and closes the shared tables afterwards, so a later test starts from none
 * of these values. Each test reads the table back through entriesOf and compares user, formatted
 * date, account, description, memo details and group. Messages that would be shown are caught by
 * ScriptedDialogs and checked through its messageTexts.
 */
#include "core/AppState.h"
#include "core/AuditTrail.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/SharedTables.h"
#include "core/TableCatalogue.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

using qmk::AuditTrail;

// Keeps every field as text; the date goes through DateFormat so it matches expected values
// formatted the same way.
struct Entry
{
    QString user, date, account, desc, details, group;
};

QList<Entry> entriesOf(const QString &path)
{
    QList<Entry> out;
    dbf::Table t;
    t.open(path);
    for (t.first(); !t.eof(); t.next())
        out << Entry{t.text("TRUSER"),    qmk::DateFormat::formatDate(t.date("TRDATE")),
                     t.text("TRACCOUNT"), t.text("TRDESC"),
                     t.memo("TRDESCL"),   t.text("TRACTGROUP")};
    return out;
}

class AuditTrailWrite : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Resets first, so values left by an earlier test cannot carry into this one.
        qmk::appState().reset();
        qmk::appState().setDataFolder(mDir.path());
        qmk::appState().setCurrentUser(QStringLiteral("007"), 5, QStringLiteral("Pat Biller"), QString());
        qmk::appState().setCurrentGroupName(QStringLiteral("Working"));
        qmk::Clock::setToday(QDate(2026, 3, 2));
        const auto &layout = qmk::TableCatalogue::instance().table(QStringLiteral("PatientTracking.dbf"));
        dbf::Table::create(mDir.file("PatientTracking.dbf"), layout.fields, layout.tags);
    }
    void TearDown() override
    {
        qmk::SharedTables::instance().closeAll();
        qmk::Clock::reset();
        qmk::appState().reset();
    }

    qmktest::TempFolder mDir;
    ui::ScriptedDialogs mDialogs;
};

TEST_F(AuditTrailWrite, EachKindLeavesItsEntryUnlessWritingIsDisabled)
{
    // An account row changed in two fields since it became current.
    const auto &accountsLayout = qmk::TableCatalogue::instance().groupTemplate(qmk::GroupTable::Accounts);
    dbf::Table accounts;
    dbf::Table::create(mDir.file("Working_Accounts.dbf"), accountsLayout.fields);
    accounts.open(mDir.file("Working_Accounts.dbf"));
    accounts.append();
    accounts.setText("ACTNUMBER", "A-100");
    accounts.setInteger("STATTYPE", 1);
    accounts.post();
    // The snapshot is taken after the first post, so kind 1 compares STATTYPE 1 with 3 and an
    // empty follow-up date with 2026-04-01. The expected details list FUDATE under its label
    // Follow-up Date, ahead of STATTYPE.
    const qmk::FieldSnapshot before = qmk::FieldSnapshot::of(accounts);
    accounts.edit();
    accounts.setInteger("STATTYPE", 3);
    accounts.setDate("FUDATE", QDate(2026, 4, 1));
    accounts.post();

    const struct
    {
        int kind;
        QString desc;
        QString details;
    } kinds[] = {
        {1, "Record Changed",
         "Follow-up Date:[] Changed to [" + qmk::DateFormat::formatDate(QDate(2026, 4, 1))
             + "]\r\nSTATTYPE:[1] Changed to [3]\r\n"},
        {2, "Record Viewed", "Patient Account viewed.  No changes made."},
        {3, "New Letter Added", "New Letter Added: Appeal <1>"},
        {4, "Letter Viewed", "Letter Viewed: Appeal <1>"},
        {5, "Letter Changed", "Letter Changed: Appeal <1>"},
        {6, "Letter Reprinted", "Letter Reprinted: Appeal <1>"},
    };
    // The disabled pass runs second, after six entries exist; each disabled call must still return
    // true yet leave the count unchanged.
    for (bool disabled : {false, true}) {
        for (const auto &k : kinds) {
            SCOPED_TRACE(testing::Message() << "kind " << k.kind << " disabled " << disabled);
            const QString path = mDir.file("PatientTracking.dbf");
            const int countBefore = entriesOf(path).size();
            qmk::appState().AuditTrailDisabled = disabled;
            // Every kind gets the same snapshot and account table. Only kind 1 reports field
            // changes; the letter kinds put the letter name into their details.
            EXPECT_TRUE(AuditTrail::WriteAuditTrail(k.kind, "A-100", "Appeal <1>", &before, &accounts));
            const auto entries = entriesOf(path);
            if (disabled) {
                EXPECT_EQ(entries.size(), countBefore);
                continue;
            }
            ASSERT_EQ(entries.size(), countBefore + 1);
            const Entry &e = entries.last();
            EXPECT_EQ(e.user, "007");
            EXPECT_EQ(e.date, qmk::DateFormat::formatDate(QDate(2026, 3, 2)));
            EXPECT_EQ(e.account, "A-100");
            EXPECT_EQ(e.desc, k.desc);
            EXPECT_EQ(e.details, k.details);
            EXPECT_EQ(e.group, "Working");
        }
    }
    // No kind, enabled or disabled, may raise a message.
    EXPECT_TRUE(mDialogs.messageTexts().isEmpty());
}

TEST_F(AuditTrailWrite, AnUnchangedAccountLeavesNoEntry)
{
    const auto &accountsLayout = qmk::TableCatalogue::instance().groupTemplate(qmk::GroupTable::Accounts);
    dbf::Table accounts;
    dbf::Table::create(mDir.file("Working_Accounts.dbf"), accountsLayout.fields);
    accounts.open(mDir.file("Working_Accounts.dbf"));
    accounts.append();
    accounts.setText("ACTNUMBER", "A-1");
    accounts.post();
    const qmk::FieldSnapshot before = qmk::FieldSnapshot::of(accounts);
    // No field has changed since the snapshot, so kind 1 adds nothing yet still reports success.
    EXPECT_TRUE(AuditTrail::WriteAuditTrail(1, "A-1", QString(), &before, &accounts));
    EXPECT_TRUE(entriesOf(mDir.file("PatientTracking.dbf")).isEmpty());
}

TEST_F(AuditTrailWrite, AFailedWriteIsReportedNotSwallowed)
{
    // Removing the table with its memo and index files makes the write fail, which must return
    // false and show a message.
    QFile::remove(mDir.file("PatientTracking.dbf"));
    QFile::remove(mDir.file("PatientTracking.dbt"));
    QFile::remove(mDir.file("PatientTracking.mdx"));
    // The snapshot and table arguments are left to their defaults here.
    EXPECT_FALSE(AuditTrail::WriteAuditTrail(2, "A-1"));
    EXPECT_FALSE(mDialogs.messageTexts().isEmpty());
}

} // namespace
