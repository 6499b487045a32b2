/*
 * Tests the table's index tags on a notes table with three tags: a text key, a date-plus-text key
 * and a numeric key. The fixture creates the table and opens cursor t. Tests add rows through
 * add(), walk a tag with first/next and compare the record numbers with an order computed in
 * memory by expectedOrder. Other tests cover key search, multi-field keys, a lost or damaged index
 * file, adding tags and packing, master-detail links and filters. Several cursors on one file
 * check that posts made through one show in another's tags.
 */
#include "DbfTestSupport.h"

#include "platform/dbf/Dbf.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QRandomGenerator>

#include <algorithm>

#include <gtest/gtest.h>

using namespace dbf;
using namespace dbftest;

namespace {

// Character fields are fixed width, so keys on them compare padded to 10 and 12 characters.
QList<FieldDef> notesFields()
{
    return {{"ACTNUMBER", FieldType::Character, 10, 0},
            {"DATE", FieldType::Date, 8, 0},
            {"NOTEDESC", FieldType::Character, 12, 0},
            {"AMOUNT", FieldType::Numeric, 10, 2},
            {"NOTE", FieldType::Memo, 10, 0}};
}

QList<TagDef> notesTags()
{
    // DATEDESC joins the date as text with the description, so its order is that of the joined
    // strings, not of the dates.
    return {{"ACTNUMBER", "ACTNUMBER"}, {"DATEDESC", "DTOC(DATE)+NOTEDESC"}, {"AMOUNT", "AMOUNT"}};
}

class IndexTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = folder.file("G_Notes.dbf");
        Table::create(path, notesFields(), notesTags());
        t.open(path);
    }
    void add(const QString &act, const QDate &date, const QString &desc, double amount)
    {
        // Each call appends and posts one complete row; the NOTE memo is left unset.
        t.append();
        t.setText("ACTNUMBER", act);
        t.setDate("DATE", date);
        t.setText("NOTEDESC", desc);
        t.setNumber("AMOUNT", amount);
        t.post();
    }
    QList<quint32> order(Table &c)
    {
        QList<quint32> out;
        // Visits rows in the current tag's order, or in record order with no tag, and collects
        // each record number.
        for (c.first(); !c.eof(); c.next())
            out << c.recNo();
        return out;
    }
    qmktest::TempFolder folder;
    QString path;
    Table t;
};

// What each tag must list: the live rows sorted by the tag's key, equal keys in record order.
QList<quint32> expectedOrder(Table &t, const QString &tag)
{
    struct R
    {
        quint32 rec;
        QString act;
        QDate date;
        QString desc;
        double amount;
    };
    QList<R> rows;
    // The caller's tag is restored after the walk, which reads in record order with no tag.
    const QString keep = t.currentTag();
    t.setCurrentTag(QString());
    for (t.first(); !t.eof(); t.next())
        rows.append({t.recNo(), t.text("ACTNUMBER").leftJustified(10), t.date("DATE"),
                     t.text("NOTEDESC").leftJustified(12), t.number("AMOUNT")});
    t.setCurrentTag(keep);
    // Dates become MM/dd/yy text, and blank dates eight blanks, as in the DATEDESC key; so
    // 12/01/20 sorts after 01/05/21.
    auto dtoc = [](const QDate &d) { return d.isValid() ? d.toString("MM/dd/yy") : QString(8, ' '); };
    // stable_sort keeps rows with equal keys in record order, which is what each tag must list.
    // Any tag name other than the first two falls to the amount comparison.
    std::stable_sort(rows.begin(), rows.end(), [&](const R &a, const R &b) {
        if (tag == "ACTNUMBER")
            return a.act < b.act;
        if (tag == "DATEDESC")
            return dtoc(a.date) + a.desc < dtoc(b.date) + b.desc;
        return a.amount < b.amount;
    });
    QList<quint32> out;
    for (const R &r : rows)
        out << r.rec;
    return out;
}

TEST_F(IndexTest, EveryTagListsTheRowsInKeyOrderThroughEditsAndDeletes)
{
    // A fixed seed gives the same 200 rows and the same later edits on every run.
    QRandomGenerator rng(7);
    Table keeper; // holds every tag while rows come and change: its tags are patched, not rebuilt
    keeper.open(path);
    // Each setCurrentTag call makes keeper take up that tag; clearing it afterwards returns keeper
    // to record order.
    for (const TagDef &tag : notesTags())
        keeper.setCurrentTag(tag.name);
    keeper.setCurrentTag(QString());
    for (int i = 0; i < 200; ++i) {
        if (i == 20) // this cursor's own tags, too, from here on take the changes in
            for (const TagDef &tag : notesTags()) {
                // Each pass of the inner loop ends on AMOUNT, so afterwards t has taken up all
                // three tags and walks by AMOUNT.
                t.setCurrentTag(tag.name);
                t.setCurrentTag("AMOUNT");
            }
        // bounded(2000) gives 0..1999; divided by 4 and lowered by 200, that yields amounts from
        // -200 to 299.75 in quarter steps.
        add(QString::number(rng.bounded(40)), QDate(2020, 1, 1).addDays(rng.bounded(900)),
            QString("d%1").arg(rng.bounded(5)), rng.bounded(2000) / 4.0 - 200);
    }
    t.setCurrentTag(QString());
    t.first();
    // A delete is not followed by next(), so whatever deleteRecord leaves current is the next row
    // handled. New amounts run from 0 down to -99.
    for (int i = 0; i < 60; ++i) { // change keys of some rows, delete others
        if (i % 4 == 0) {
            t.deleteRecord();
        } else {
            t.edit();
            t.setText("ACTNUMBER", QString::number(rng.bounded(40)));
            t.setNumber("AMOUNT", -rng.bounded(100));
            t.post();
            t.next();
        }
    }
    // Each tag is checked five ways: against the order computed here, against a cursor opened
    // afterwards, against keeper's patched copy, through the record count, and walked backwards.
    for (const QString tag : {"ACTNUMBER", "DATEDESC", "AMOUNT"}) {
        SCOPED_TRACE(tag.toStdString());
        t.setCurrentTag(tag);
        EXPECT_EQ(order(t), expectedOrder(t, tag));
        Table fresh; // a cursor opened afterwards computes the same order
        fresh.open(path);
        fresh.setCurrentTag(tag);
        EXPECT_EQ(order(fresh), order(t));
        keeper.setCurrentTag(tag);
        EXPECT_EQ(order(keeper), order(t));
        keeper.setCurrentTag(QString()); // counted from a tag in memory, in record order
        EXPECT_EQ(keeper.recordCount(), order(keeper).size());
        EXPECT_EQ(keeper.recordCount(), order(fresh).size());
        QList<quint32> backwards;
        // Walking from last to bof and prepending must rebuild the forward order, which checks
        // prior() against next().
        for (t.last(); !t.bof(); t.prior())
            backwards.prepend(t.recNo());
        EXPECT_EQ(backwards, order(t));
    }
}

TEST_F(IndexTest, ChangesOfAnotherCursorShowInThisCursorsTags)
{
    Table reader;
    reader.open(path);
    // The reader takes up its tag while the table is empty, so every later row reaches it only
    // through t's posts.
    reader.setCurrentTag("ACTNUMBER");
    EXPECT_EQ(names(reader, "ACTNUMBER"), QStringList());
    add("B", QDate(2021, 1, 1), "x", 1);
    add("A", QDate(2021, 1, 1), "x", 1);
    EXPECT_EQ(names(reader, "ACTNUMBER"), QStringList({"A", "B"}));
    t.first();
    t.edit();
    t.setText("ACTNUMBER", "C");
    t.post();
    // Editing the first record moves its key from B to C, so the reader lists A, then C.
    EXPECT_EQ(names(reader, "ACTNUMBER"), QStringList({"A", "C"}));
    ASSERT_TRUE(reader.findKey({"A"}));
    t.last(); // record order: A is the second row
    t.deleteRecord();
    reader.next(); // the reader's row vanished: it moves to what follows it
    EXPECT_EQ(reader.text("ACTNUMBER"), "C");
    EXPECT_EQ(names(reader, "ACTNUMBER"), QStringList({"C"}));
}

TEST_F(IndexTest, FindKeyIsExactAndStaysPutOnNoMatch)
{
    // Records 1 to 5 hold 100, 1001, 200, 300 and 200; the second 200 is record 5.
    for (const char *a : {"100", "1001", "200", "300", "200"})
        add(a, QDate(2022, 3, 4), "n", 0);
    t.setCurrentTag("ACTNUMBER");
    struct Case
    {
        QString key;
        bool found;
        quint32 rec;
    };
    // "10" fails although 100 and 1001 begin with it, because findKey matches whole keys; an empty
    // key matches nothing.
    const QList<Case> cases = {{"200", true, 3}, {"100", true, 1},   {"1001", true, 2},
                               {"10", false, 0}, {"2000", false, 0}, {"", false, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.toStdString());
        // Each search starts from the last row, so on a miss recNo must still be that row.
        t.last();
        const quint32 before = t.recNo();
        EXPECT_EQ(t.findKey({c.key}), c.found);
        EXPECT_EQ(t.recNo(), c.found ? c.rec : before); // equal keys: the first in record order
    }
    // findNearest goes to the first key not below the one given. 10 lands on 100 and 250 on 300;
    // 999 is above every key, so the cursor ends at eof.
    t.findNearest({"10"});
    EXPECT_EQ(t.text("ACTNUMBER"), "100");
    t.findNearest({"250"});
    EXPECT_EQ(t.text("ACTNUMBER"), "300");
    t.findNearest({"999"});
    EXPECT_TRUE(t.eof());

    t.setCurrentTag("AMOUNT");
    // Every amount is 0, so first() in AMOUNT order is record 1. After the edit, 12.5 is found
    // exactly and 12.25 is not.
    t.first();
    t.edit();
    t.setNumber("AMOUNT", 12.5);
    t.post();
    EXPECT_TRUE(t.findKey({12.5}));
    EXPECT_FALSE(t.findKey({12.25}));
    t.setCurrentTag(QString());
    // With no current tag there is no key to search, and findKey throws.
    EXPECT_THROW(t.findKey({"x"}), DbfError);
}

TEST_F(IndexTest, SetKeyWithSeveralKeyFields)
{
    const QString lettersPath = folder.file("G_Letters.dbf");
    Table::create(lettersPath,
                  {{"CATIDENT", FieldType::Character, 6, 0},
                   {"SUBIDENT", FieldType::Character, 6, 0},
                   {"LETTERNAME", FieldType::Character, 12, 0}},
                  {{"CATSUBLET", "CATIDENT+SUBIDENT+LETTERNAME"}});
    Table l;
    l.open(lettersPath);
    // In key order these rows become A1alpha, A1gamma, A2beta, B1eta and B2zeta.
    const QStringList rows = {"B|2|zeta", "A|2|beta", "A|1|gamma", "A|1|alpha", "B|1|eta"};
    for (const QString &r : rows) {
        const QStringList p = r.split('|');
        l.append();
        l.setText("CATIDENT", p[0]);
        l.setText("SUBIDENT", p[1]);
        l.setText("LETTERNAME", p[2]);
        l.post();
    }
    // setOrderByFields picks the tag whose expression joins exactly these fields. LETTERNAME alone
    // has no such tag and is refused.
    l.setOrderByFields("CATIDENT;SUBIDENT;LETTERNAME");
    EXPECT_EQ(l.currentTag(), "CATSUBLET");
    EXPECT_THROW(l.setOrderByFields("LETTERNAME"), DbfError);
    EXPECT_EQ(names(l, "LETTERNAME"), QStringList({"alpha", "gamma", "beta", "eta", "zeta"}));
    // After setKey, the setText calls fill the search key, and gotoKey then looks that key up.
    l.setKey();
    l.setText("CATIDENT", "A");
    l.setText("SUBIDENT", "2");
    l.setText("LETTERNAME", "beta");
    EXPECT_TRUE(l.gotoKey());
    EXPECT_EQ(l.text("LETTERNAME"), "beta");
    l.setKey(); // two of three fields: the first row of that category and subcategory
    l.setText("CATIDENT", "B");
    l.setText("SUBIDENT", "1");
    EXPECT_TRUE(l.gotoKey());
    EXPECT_EQ(l.text("LETTERNAME"), "eta");
    l.setKey();
    l.setText("CATIDENT", "A");
    l.setText("SUBIDENT", "3");
    // No row has category A and subcategory 3. The failed search leaves the cursor on eta, where
    // the previous search put it.
    EXPECT_FALSE(l.gotoKey());
    EXPECT_EQ(l.text("LETTERNAME"), "eta");
    l.setKey();
    l.setText("CATIDENT", "A");
    l.setText("SUBIDENT", "3");
    // gotoNearest goes to the first key above A3, which is B1eta, the row already current.
    l.gotoNearest();
    EXPECT_EQ(l.text("LETTERNAME"), "eta");
}

TEST_F(IndexTest, LostOrForeignIndexBlocksTheOpenUntilTheFlagIsCleared)
{
    add("1", QDate(2020, 1, 1), "a", 1);
    t.close();
    const QString mdx = folder.file("G_Notes.mdx");
    struct Case
    {
        const char *what;
        std::function<void()> damage;
    };
    // The index file is made unusable in four ways: removed, replaced by 8192 bytes of 'M', two
    // bytes overwritten at offset 40, or cut to 100 bytes.
    const QList<Case> cases = {
        {"missing", [&] { QFile::remove(mdx); }},
        {"foreign",
         [&] {
             QFile f(mdx);
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(8192, 'M'));
         }},
        {"damaged",
         [&] {
             QFile f(mdx);
             f.open(QIODevice::ReadWrite);
             f.seek(40);
             f.write("XX");
         }},
        {"cut short",
         [&] {
             QFile f(mdx);
             f.open(QIODevice::ReadWrite);
             f.resize(100);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case first recreates the table and its tags, so the damage applies to a freshly
        // written index.
        Table::create(path, notesFields(), notesTags());
        c.damage();
        EXPECT_FALSE(hasProductionIndex(path));
        Table u;
        try {
            u.open(path);
            FAIL() << "opened without its index";
        } catch (const DbfError &e) {
            // The error names the index file in its message and the table file in file().
            EXPECT_TRUE(QString(e.what()).contains("G_Notes.mdx"));
            EXPECT_TRUE(e.file().endsWith("G_Notes.dbf"));
        }
        // The flag is cleared through a path cased differently from the one created. After that
        // the open succeeds and the table has no tags.
        clearMdxFlag(folder.file("g_notes.DBF"));
        u.open(path);
        EXPECT_TRUE(u.tags().isEmpty());
    }
}

TEST_F(IndexTest, TagsAddedAfterTheFlagIsClearedWorkAndPackRebuilds)
{
    for (int i = 0; i < 10; ++i)
        add(QString::number(9 - i), QDate(2020, 1, 1 + i), "n", i);
    t.close();
    QFile::remove(folder.file("G_Notes.mdx"));
    // With the index file removed and the flag cleared, the tags added next make a new index file.
    clearMdxFlag(path);
    Table u;
    u.open(path);
    for (const TagDef &tag : notesTags())
        u.addTag(tag.name, tag.expression);
    EXPECT_TRUE(hasProductionIndex(path));
    // A tag whose expression names an unknown field is refused.
    EXPECT_THROW(u.addTag("BAD", "NOSUCHFIELD+ACTNUMBER"), DbfError);
    u.setCurrentTag("ACTNUMBER");
    EXPECT_EQ(names(u, "ACTNUMBER").first(), "0");
    u.first();
    // The first row in ACTNUMBER order holds 0, so that row is the one marked deleted.
    u.deleteRecord();
    u.close();

    Table x;
    // The second argument opens the table exclusively, which pack needs, as the last lines check.
    x.open(path, true);
    Table shared;
    EXPECT_THROW(shared.open(path), DbfError); // exclusive means alone
    x.pack();
    x.setCurrentTag("ACTNUMBER");
    // Pack removes the deleted row and rebuilds the tag, leaving nine rows keyed 1 to 9.
    EXPECT_EQ(x.recordCount(), 9);
    EXPECT_EQ(names(x, "ACTNUMBER"), QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9"}));
    x.close();
    shared.open(path);
    EXPECT_THROW(x.open(path, true), DbfError); // and fails at once while others have it open
    Table notExclusive;
    notExclusive.open(path);
    EXPECT_THROW(notExclusive.pack(), DbfError);
}

TEST_F(IndexTest, DetailFollowsItsMaster)
{
    const QString accountsPath = folder.file("G_Accounts.dbf");
    Table::create(accountsPath, {{"ACTNUMBER", FieldType::Character, 10, 0}}, {{"ACTNUMBER", "ACTNUMBER"}});
    Table accounts;
    accounts.open(accountsPath);
    for (const char *a : {"A1", "A2", "A3"}) {
        accounts.append();
        accounts.setText("ACTNUMBER", a);
        accounts.post();
    }
    add("A2", QDate(2020, 1, 2), "two-1", 0);
    add("A1", QDate(2020, 1, 1), "one-1", 0);
    add("A2", QDate(2020, 1, 3), "two-2", 0);
    // The link limits t to notes whose ACTNUMBER equals the master row's, through t's ACTNUMBER
    // tag.
    t.setCurrentTag("ACTNUMBER");
    t.setMasterLink(&accounts, "ACTNUMBER");
    accounts.setCurrentTag("ACTNUMBER");
    accounts.first();
    // With the master on A1 there is one note. On A2 there are two, equal keys in record order. On
    // A3 there are none, so t is at eof with a count of 0.
    EXPECT_EQ(names(t, "NOTEDESC"), QStringList({"one-1"}));
    accounts.next();
    EXPECT_EQ(t.recordCount(), 2);
    EXPECT_EQ(names(t, "NOTEDESC"), QStringList({"two-1", "two-2"}));
    accounts.next();
    EXPECT_TRUE(t.eof());
    EXPECT_EQ(t.recordCount(), 0);
    t.append(); // a new detail row takes the master's key
    t.setText("NOTEDESC", "three-1");
    t.post();
    EXPECT_EQ(t.text("ACTNUMBER"), "A3");
    EXPECT_EQ(names(t, "NOTEDESC"), QStringList({"three-1"}));
    // Passing nullptr removes the link, and all four notes count again.
    t.setMasterLink(nullptr, {});
    EXPECT_EQ(t.recordCount(), 4);
    accounts.close(); // a master without a row shows no detail rows, not those with a blank key
    add("", QDate(2020, 1, 4), "orphan", 0);
    t.setMasterLink(&accounts, "ACTNUMBER");
    // While the closed master has no row, even the blank-key orphan is hidden.
    EXPECT_EQ(t.recordCount(), 0);
    EXPECT_TRUE(t.eof());
}

TEST_F(IndexTest, FilterSwitchesOnAndOffAsAWhole)
{
    add("1", QDate(2026, 1, 1), "a", 10);
    add("2", QDate(2027, 1, 1), "b", 20);
    add("3", QDate(2026, 6, 1), "a", 30);
    // setFilter only stores the text, so the count stays 3 until setFiltered(true).
    t.setFilter("NOTEDESC = 'a' AND DATE < '12/31/2026'");
    EXPECT_EQ(t.recordCount(), 3); // not on yet
    t.setFiltered(true);
    // Row 2 fails both conditions: its description is b and its date is in 2027.
    EXPECT_EQ(names(t, "ACTNUMBER"), QStringList({"1", "3"}));
    EXPECT_EQ(t.recordCount(), 2);
    t.setCurrentTag("AMOUNT");
    EXPECT_EQ(names(t, "ACTNUMBER"), QStringList({"1", "3"}));
    // The filter also hides rows from key search. Amount 20 belongs to the filtered-out row, and
    // it is found once filtering is off.
    EXPECT_FALSE(t.findKey({20.0}));
    t.setFiltered(false);
    EXPECT_TRUE(t.findKey({20.0}));
    // OR is not part of the filter language, so the text is refused.
    EXPECT_THROW(t.setFilter("NOTEDESC = 'a' OR 1=1"), DbfError);
}

} // namespace
