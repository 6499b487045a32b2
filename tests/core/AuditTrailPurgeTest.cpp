/*
 * Tests the audit-trail purge against a freshly created PatientTracking table. makeTrail writes
 * six entries, the purge runs over a table opened in TRUSER order, and usersLeft reads back the
 * remaining users in that same order. Each case builds its own folder, so no purge sees another
 * case's deletions. The lock test shows that a purge stops with the engine's error at an entry
 * another open table holds in edit, keeping what it had already removed.
 */
#include "core/AuditPurge.h"
#include "core/TableCatalogue.h"
#include "platform/dbf/Table.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// Entries of three days (and one without a date), in an order unlike their dates.
QString makeTrail(const qmktest::TempFolder &dir)
{
    // Uses the catalogue's fields and tags, so the TRUSER index that both readers below select
    // exists.
    const auto &layout = qmk::TableCatalogue::instance().table(QStringLiteral("PatientTracking.dbf"));
    const QString path = dir.file("PatientTracking.dbf");
    dbf::Table::create(path, layout.fields, layout.tags);
    dbf::Table t;
    t.open(path);
    const struct
    {
        const char *user;
        QDate date;
    } rows[] = {
        {"001", QDate(2026, 3, 2)}, {"002", QDate(2026, 3, 1)}, {"003", QDate(2026, 3, 3)},
        {"004", QDate(2026, 3, 1)}, {"005", QDate()},           {"006", QDate(2026, 3, 2)},
    };
    for (const auto &r : rows) {
        t.append();
        t.setText("TRUSER", r.user);
        t.setDate("TRDATE", r.date);
        t.setText("TRDESC", "Record Viewed");
        t.post();
    }
    return path;
}

QStringList usersLeft(const QString &path)
{
    dbf::Table t;
    t.open(path);
    t.setCurrentTag("TRUSER");
    QStringList users;
    for (t.first(); !t.eof(); t.next())
        users << t.text("TRUSER");
    return users;
}

TEST(AuditTrailPurge, RemovesExactlyTheChosenEntries)
{
    // With priorTo 2026-03-02, only 002 and 004 (dated 03-01) are older, giving 2. The undated 005
    // survives every dated case, while all=true removes all six whatever the date.
    const struct
    {
        bool all;
        QDate priorTo;
        int deleted;
        QStringList left;
    } cases[] = {
        // The chosen day's entries stay; only those before it go.
        {false, QDate(2026, 3, 2), 2, {"001", "003", "005", "006"}},
        {false, QDate(2026, 3, 1), 0, {"001", "002", "003", "004", "005", "006"}},
        {false, QDate(2026, 3, 3), 4, {"003", "005"}},
        {false, QDate(2026, 3, 4), 5, {"005"}},
        {true, QDate(2026, 3, 1), 6, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.priorTo.toString(Qt::ISODate).toStdString() + (c.all ? " all" : ""));
        qmktest::TempFolder dir;
        const QString path = makeTrail(dir);
        dbf::Table t;
        t.open(path);
        t.setCurrentTag("TRUSER");
        int steps = 0;
        EXPECT_EQ(qmk::AuditPurge::purge(t, c.all, c.priorTo, [&steps] { ++steps; }), c.deleted);
        EXPECT_EQ(steps, 6 + c.deleted); // each entry read once, each chosen one deleted once
        t.close();
        EXPECT_EQ(usersLeft(path), c.left);
    }
}

TEST(AuditTrailPurge, ALockedEntryStopsThePurgeWithTheEngineError)
{
    qmktest::TempFolder dir;
    const QString path = makeTrail(dir);
    dbf::Table other;
    other.open(path);
    other.setCurrentTag("TRUSER");
    ASSERT_TRUE(other.findKey({"004"}));
    other.edit(); // another workstation is on this entry

    dbf::Table t;
    t.open(path);
    t.setCurrentTag("TRUSER");
    // With all=true the purge walks in TRUSER order: 001 to 003 go before it reaches the held 004
    // and throws, which is why 004 to 006 remain below.
    EXPECT_THROW(qmk::AuditPurge::purge(t, true, QDate()), dbf::DbfError);
    // Releases the held entry before the table is read back.
    other.cancel();
    t.close();
    EXPECT_EQ(usersLeft(path), (QStringList{"004", "005", "006"}));
}

} // namespace
