/*
 * Tests the table routines that open, repair, pack and copy data tables in a temporary data
 * folder, with scripted dialogs standing in for the user. DataFolderTest resets the application
 * state, points DataFolder at the folder and builds tables from catalogue layouts. Each table gets
 * one deleted row, so the record count in the .dbf header shows whether a pack ran. The tests then
 * check the tags, that count, the file bytes and the messages the dialogs recorded. Two tests run
 * work in a child process with a file-size limit so they can check behaviour when the disk is
 * full, and the last test checks AppState's limits on its own.
 */
#include "core/AppState.h"
#include "core/TableCatalogue.h"
#include "core/TableRoutines.h"
#include "platform/dbf/FileResolver.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"

#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QtEndian>

#include <cstdio>
#include <unistd.h>

namespace {

using qmk::appState;

// What the user is told when a data table cannot be opened: the program's line naming the file,
// then the table engine's own message naming the file and the cause.
QString cannotOpen(const QString &path, const QString &cause = QStringLiteral("the table file does not exist"))
{
    // The message is the program's line with the full path, a newline, and then the engine's
    // cause.
    return QStringLiteral("Unable to open the file: ") + path + QLatin1Char('\n') + cause;
}
using qmk::GroupTable;
using qmk::TableCatalogue;

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // Returns an empty array when the file cannot be opened, so comparisons against a missing file
    // still run.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // ASSERT_TRUE returns only from this helper, so a caller keeps going after a failed open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Records in the .dbf header, deleted ones included: a pack brings it down to the live rows.
quint32 physicalRecords(const QString &dbfPath)
{
    // Bytes 4 to 7 of a dBASE header hold the record count, little-endian. Deleted rows are still
    // counted, so two rows with one deleted read 2 before a pack and 1 after it.
    return qFromLittleEndian<quint32>(readFile(dbfPath).constData() + 4);
}

// A data folder in a temporary directory, set as the program's DataFolder, with the scripted
// dialog service in place.
class DataFolderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The state is reset before and after each test, so a flag such as PackPending set in one
        // test never reaches the next.
        appState().reset();
        appState().setDataFolder(mDir.path());
    }
    void TearDown() override { appState().reset(); }

    // DataFolder-style paths end in a slash, so the file name is joined without a separator.
    QString path(const QString &file) const { return mDir.path() + file; }

    // A table of the catalogue layout with two rows, the first deleted (so a pack shows).
    void makeTable(const QString &file, const qmk::TableLayout &layout, bool withTags = true)
    {
        // With withTags false the table is created with no tags at all.
        dbf::Table::create(path(file), layout.fields, withTags ? layout.tags : QList<dbf::TagDef>());
        dbf::Table t;
        t.open(path(file));
        for (const char *key : {"GONE", "KEPT"}) {
            t.append();
            // The key text goes into the first field of the layout, whatever that field is called.
            t.setText(layout.fields.first().name, key);
            t.post();
        }
        t.first();
        // Deleting the first row leaves two physical records and one live record, so a pack shows
        // as a drop from 2 to 1.
        t.deleteRecord();
        t.close();
    }

    void makeGroup(const QString &group, bool withTags = true)
    {
        // Creates one table for each group table kind, named with the group plus the kind's
        // suffix, such as Working_Notes.dbf.
        for (GroupTable g : TableCatalogue::groupTables())
            makeTable(group + TableCatalogue::groupSuffix(g) + ".dbf", TableCatalogue::instance().groupTemplate(g),
                      withTags);
    }

    QStringList tagNames(const QString &file)
    {
        dbf::Table t;
        t.open(path(file));
        QStringList names;
        for (const dbf::TagDef &tag : t.tags())
            names << tag.name + "=" + tag.expression;
        return names;
    }

    static QStringList catalogueTags(const QList<dbf::TagDef> &tags)
    {
        QStringList names;
        for (const dbf::TagDef &tag : tags)
            names << tag.name + "=" + tag.expression;
        return names;
    }

    qmktest::TempFolder mDir;
    ui::ScriptedDialogs mDialogs;
};

TEST_F(DataFolderTest, OpenDataTableReportsTheFullPathOfAMissingTable)
{
    makeTable("Agencies.dbf", TableCatalogue::instance().table("Agencies"));
    dbf::Table t;
    // The file is Agencies.dbf on disk but is asked for as "agencies.DBF", and it still opens with
    // no message shown.
    EXPECT_TRUE(qmk::OpenDataTable(t, "agencies.DBF")); // any spelling
    EXPECT_TRUE(t.isOpen());
    EXPECT_TRUE(mDialogs.calls().empty());

    EXPECT_FALSE(qmk::OpenDataTable(t, "Missing.dbf"));
    EXPECT_FALSE(t.isOpen());
    ASSERT_NE(mDialogs.lastMessage(), nullptr);
    // The message names the path in the data folder, not just the bare file name.
    EXPECT_EQ(mDialogs.lastMessage()->text, cannotOpen(mDir.path() + "Missing.dbf"));
    EXPECT_EQ(mDialogs.lastMessage()->box, ui::BoxKind::Warning);
    EXPECT_EQ(mDialogs.lastMessage()->buttons, ui::Buttons::Ok);
}

TEST_F(DataFolderTest, GroupWithoutIndexFilesGetsEveryTagBackAndEachTableIsPacked)
{
    makeGroup("Working");
    // Each group table loses its .mdx, so every table counts as having no index.
    for (GroupTable g : TableCatalogue::groupTables())
        ASSERT_TRUE(QFile::remove(path("Working" + TableCatalogue::groupSuffix(g) + ".mdx")));

    dbf::Table accounts, notes, fields, letters;
    qmk::RepairGroupTables("Working", accounts, notes, fields, letters);

    EXPECT_FALSE(appState().PackPending);
    for (GroupTable g : TableCatalogue::groupTables()) {
        const QString file = "Working" + TableCatalogue::groupSuffix(g) + ".dbf";
        EXPECT_EQ(tagNames(file), catalogueTags(TableCatalogue::instance().groupTemplate(g).tags))
            << file.toStdString();
        // Each repaired table is also packed, leaving one physical record.
        EXPECT_EQ(physicalRecords(path(file)), 1u) << file.toStdString() << " was not packed";
    }
    // The repair leaves the passed cursor closed.
    EXPECT_FALSE(accounts.isOpen());
}

TEST_F(DataFolderTest, IntactGroupIsLeftAloneUnlessAPackIsPending)
{
    makeGroup("Working");
    QMap<QString, QByteArray> before;
    // A byte snapshot of every .dbf and .mdx lets the test see any write at all, not just changes
    // to tags.
    for (const char *ext : {".dbf", ".mdx"})
        for (GroupTable g : TableCatalogue::groupTables()) {
            const QString file = "Working" + TableCatalogue::groupSuffix(g) + ext;
            before[file] = readFile(path(file));
        }
    dbf::Table a, n, f, l;
    qmk::RepairGroupTables("Working", a, n, f, l);
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        EXPECT_EQ(readFile(path(it.key())), it.value()) << it.key().toStdString() << " was touched";

    // A pending pack is done on the first table and then cleared.
    appState().PackPending = true;
    qmk::RepairGroupTables("Working", a, n, f, l);
    EXPECT_FALSE(appState().PackPending);
    EXPECT_EQ(physicalRecords(path("Working_Accounts.dbf")), 1u);
    EXPECT_EQ(physicalRecords(path("Working_Notes.dbf")), 2u);
    EXPECT_EQ(physicalRecords(path("Working_Letters.dbf")), 2u);
}

TEST_F(DataFolderTest, ForeignIndexFileCountsAsMissing)
{
    makeGroup("Resolved");
    // The .mdx is overwritten with bytes the engine did not write, and the repair treats it as a
    // missing index.
    writeFile(path("Resolved_Notes.mdx"), QByteArray(4096, '\x02'));
    dbf::Table a, n, f, l;
    qmk::RepairGroupTables("Resolved", a, n, f, l);
    EXPECT_EQ(tagNames("Resolved_Notes.dbf"),
              catalogueTags(TableCatalogue::instance().groupTemplate(GroupTable::Notes).tags));
    EXPECT_EQ(physicalRecords(path("Resolved_Notes.dbf")), 1u);
    // Only the notes table, whose index was replaced, is packed; fields keeps its deleted row.
    EXPECT_EQ(physicalRecords(path("Resolved_Fields.dbf")), 2u) << "only the repaired table is packed";
}

// A table whose header counts fewer rows than it holds is not packed (that would drop the rows
// past the count); the start says why instead of passing over it silently.
TEST_F(DataFolderTest, PackOfATableWithADamagedCountSaysWhyAndKeepsEveryRow)
{
    makeTable("Working_Notes.dbf", TableCatalogue::instance().groupTemplate(GroupTable::Notes));
    {
        dbf::Table t;
        t.open(path("Working_Notes.dbf"));
        // Five blank rows follow GONE and KEPT, so the file holds 7 rows.
        for (int i = 0; i < 5; ++i) {
            t.append();
            t.post();
        }
    }
    QByteArray bytes = readFile(path("Working_Notes.dbf"));
    // The header count is set to 2 while 7 rows are stored; packing by the count would keep only
    // the first two rows.
    bytes.replace(4, 4, QByteArray("\x02\x00\x00\x00", 4));
    writeFile(path("Working_Notes.dbf"), bytes);
    dbf::Table cursor;
    qmk::PackDataTable(cursor, "Working_Notes.dbf");
    // The file must be byte for byte as it was before the call, and exactly one message must name
    // the table and say it was not packed.
    EXPECT_EQ(readFile(path("Working_Notes.dbf")), bytes);
    ASSERT_EQ(mDialogs.messageTexts().size(), 1);
    EXPECT_TRUE(mDialogs.messageTexts().first().contains("Working_Notes.dbf"))
        << mDialogs.messageTexts().first().toStdString();
    EXPECT_TRUE(mDialogs.messageTexts().first().contains("not packed"))
        << mDialogs.messageTexts().first().toStdString();
}

// A disk that fills while a table is packed (a file-size limit, in a child process): the table
// stays as it was and the start says so in its own words, naming the table, not a work file.
TEST_F(DataFolderTest, PackOnAFullDiskNamesTheTableAndKeepsIt)
{
    makeTable("InUse.dbf", TableCatalogue::instance().table("InUse"));
    {
        dbf::Table t;
        t.open(path("InUse.dbf"));
        // 1500 rows push the file well past the 4096-byte limit the child runs under, so the pack
        // cannot write its result.
        for (int i = 0; i < 1500; ++i) {
            t.append();
            t.setText(t.fields().first().name, QStringLiteral("U%1").arg(i));
            t.post();
        }
    }
    const QByteArray before = readFile(path("InUse.dbf"));
    ASSERT_GT(before.size(), 6000);
    // The child returns 0 only when exactly one message was shown and it starts with the expected
    // wording; any other outcome gives 2.
    const int status = qmktest::inChildWithFilesUpTo(4096, [&] {
        dbf::Table cursor;
        qmk::PackDataTable(cursor, "InUse.dbf");
        const QStringList said = mDialogs.messageTexts();
        return said.size() == 1
                && said[0].startsWith(
                    "The table InUse.dbf could not be packed (the file would be larger than this system "
                    "allows). It was left as it was")
            ? 0
            : 2;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFile(path("InUse.dbf")), before);
}

TEST_F(DataFolderTest, PackThatCannotGetTheTableIsSkippedSilently)
{
    makeGroup("Working");
    // Removing the index and clearing the header flag lets another cursor open the table without
    // its index.
    QFile::remove(path("Working_Accounts.mdx"));
    qmk::ClearMdxFlag(path("Working_Accounts.dbf"));
    dbf::Table other;
    // This second open stands for another workstation holding the table, so the pack cannot get
    // the table.
    other.open(path("Working_Accounts.dbf")); // another workstation has the table open

    dbf::Table accounts;
    EXPECT_NO_THROW(qmk::RebuildAccountsIndexes("Working", accounts));
    EXPECT_FALSE(appState().PackPending);
    // The pack is skipped: both rows remain, the flag is clear and no dialog is shown.
    EXPECT_EQ(physicalRecords(path("Working_Accounts.dbf")), 2u);
    EXPECT_TRUE(mDialogs.calls().empty());
    other.close();
    // Once the other cursor closes, the table has 10 tags, so the index rebuild still ran although
    // the pack did not.
    EXPECT_EQ(tagNames("Working_Accounts.dbf").size(), 10);
}

TEST_F(DataFolderTest, OlderAccountLayoutsGetTheirOwnTagsWithoutAPack)
{
    const struct
    {
        const qmk::TableLayout &layout;
        // Each case pairs an older layout with the routine that rebuilds that layout's tags.
        void (*rebuild)(const QString &, dbf::Table &);
    } cases[] = {
        {TableCatalogue::instance().preV2Accounts(), &qmk::RebuildPreV2AccountsIndexes},
        {TableCatalogue::instance().preV5Accounts(), &qmk::RebuildPreV5AccountsIndexes},
    };
    for (const auto &c : cases) {
        makeTable("Old_Accounts.dbf", c.layout);
        QFile::remove(path("Old_Accounts.mdx"));
        dbf::Table cursor;
        c.rebuild("Old", cursor);
        EXPECT_EQ(tagNames("Old_Accounts.dbf"), catalogueTags(c.layout.tags)) << c.layout.fileName.toStdString();
        // Both physical rows remain, so these rebuilds do not pack.
        EXPECT_EQ(physicalRecords(path("Old_Accounts.dbf")), 2u);
        EXPECT_FALSE(appState().PackPending);
    }
}

TEST_F(DataFolderTest, GlobalTableGetsItsCatalogueTagsBackOnlyWhenTheIndexIsLost)
{
    const qmk::TableLayout &menu = TableCatalogue::instance().table("Menu");
    makeTable("Menu.dbf", menu);
    const QByteArray before = readFile(path("Menu.mdx"));
    dbf::Table cursor;
    // With the index present, the call returns false and leaves Menu.mdx byte for byte the same.
    EXPECT_FALSE(qmk::RestoreLostTags("Menu", cursor));
    EXPECT_EQ(readFile(path("Menu.mdx")), before);

    QFile::remove(path("Menu.mdx"));
    // With the index gone, the call accepts a lower-case name, restores the catalogue's two tags
    // and closes the cursor.
    EXPECT_TRUE(qmk::RestoreLostTags("menu", cursor));
    EXPECT_FALSE(cursor.isOpen());
    EXPECT_EQ(tagNames("Menu.dbf"), QStringList({"KEY=MENU_KEY", "USED=MENU_USED"}));
    EXPECT_EQ(physicalRecords(path("Menu.dbf")), 2u) << "no pack of its own";
}

TEST_F(DataFolderTest, ClearMdxFlagLetsATableOpenWithoutItsIndex)
{
    makeTable("Menu.dbf", TableCatalogue::instance().table("Menu"));
    // Byte 28 of the header is the production index flag: 1 after creating with tags, and 0 once
    // cleared.
    ASSERT_EQ(readFile(path("Menu.dbf")).at(28), 1);
    qmk::ClearMdxFlag(path("Menu.dbf"));
    EXPECT_EQ(readFile(path("Menu.dbf")).at(28), 0);
    // Clearing the flag on a file that does not exist throws DbfError.
    EXPECT_THROW(qmk::ClearMdxFlag(path("Nothing.dbf")), dbf::DbfError);
}

struct NamesCase
{
    const char *name;
    QMap<int, QString> names;
    bool withNumbers;
    QStringList expected;
};

TEST_F(DataFolderTest, StatusAndPriorityNamesSkipEmptySlots)
{
    // The slot numbers are the field suffixes, so {3, "Paid"} goes into STATTYPE3 or LEVEL3. Names
    // are listed in slot order, empty and blank slots are skipped, and withNumbers adds a tab and
    // the slot number.
    const NamesCase cases[] = {
        {"full", {{1, "Open"}, {2, "Appeal Sent"}}, false, {"Open", "Appeal Sent"}},
        {"gap", {{1, "Open"}, {3, "Paid"}, {20, "Last"}}, false, {"Open", "Paid", "Last"}},
        {"numbered", {{1, "Open"}, {3, "Paid"}}, true, {"Open\t1", "Paid\t3"}},
        {"blank name", {{1, "   "}, {2, "Two"}}, true, {"Two\t2"}},
        {"none", {}, false, {}},
    };
    const struct
    {
        const char *file;
        const char *prefix;
        void (*load)(QStringList &, bool);
    } tables[] = {{"stattype.dbf", "STATTYPE", &qmk::LoadStatusTypes},
                  {"plevels.dbf", "LEVEL", &qmk::LoadPriorityLevels}};
    for (const auto &table : tables) {
        for (const NamesCase &c : cases) {
            dbf::Table::create(path(table.file), TableCatalogue::instance().table(table.file).fields);
            dbf::Table t;
            t.open(path(table.file));
            t.append();
            for (auto it = c.names.cbegin(); it != c.names.cend(); ++it)
                t.setText(table.prefix + QString::number(it.key()), it.value());
            t.post();
            t.close();
            // The list starts with a stale entry, and each load must replace the list, not append
            // to it.
            QStringList list{"stale entry"};
            table.load(list, c.withNumbers);
            EXPECT_EQ(list, c.expected) << table.file << " " << c.name;
        }
        // Missing: empty and quiet. Unreadable: empty after the open message.
        QFile::remove(path(table.file));
        QStringList list{"stale entry"};
        table.load(list, false);
        EXPECT_TRUE(list.isEmpty());
        EXPECT_TRUE(mDialogs.calls().empty());
        writeFile(path(table.file), "not a table");
        list = QStringList{"stale entry"};
        table.load(list, false);
        EXPECT_TRUE(list.isEmpty());
        EXPECT_EQ(mDialogs.messageTexts(),
                  QStringList{cannotOpen(path(table.file),
                                         "not a dBASE table (the file is shorter than a table header)")});
        mDialogs.clear();
    }
}

TEST_F(DataFolderTest, UniqueCarrierKeyAppendsTheFirstFreeNumberAndFitsTheField)
{
    // The carrier key field is 80 characters long, so an 80-character name leaves no room for a
    // number.
    const QString long80 = QString(80, 'X');
    const struct
    {
        const char *why;
        QString name;
        QStringList existing;
        QString expected;
    } cases[] = {
        {"two taken", "ABC", {"ABC", "ABC1", "ABC2"}, "ABC3"},
        {"none taken", "ABC", {}, "ABC1"},
        {"longer key with the same start", "ABC", {"ABC10", "ABC1X"}, "ABC1"},
        {"keys differ in case", "ABC", {"abc1"}, "ABC1"},
        {"gap", "ABC", {"ABC2"}, "ABC1"},
        {"name of 80 characters", long80, {long80}, QString(79, 'X') + "1"},
        {"cut name taken too", long80, {long80, QString(79, 'X') + "1"}, QString(79, 'X') + "2"},
        {"two-digit number",
         long80,
         {QString(79, 'X') + "1", QString(79, 'X') + "2", QString(79, 'X') + "3", QString(79, 'X') + "4",
          QString(79, 'X') + "5", QString(79, 'X') + "6", QString(79, 'X') + "7", QString(79, 'X') + "8",
          QString(79, 'X') + "9"},
         QString(78, 'X') + "10"},
    };
    for (const auto &c : cases) {
        const qmk::TableLayout &layout = TableCatalogue::instance().table("Carriers");
        dbf::Table::create(path("Carriers.dbf"), layout.fields, layout.tags);
        dbf::Table carriers;
        carriers.open(path("Carriers.dbf"));
        for (const QString &key : c.existing) {
            carriers.append();
            carriers.setText("CARRIER", key);
            // Every existing row has the same NAME, so the key search runs over rows of one
            // carrier name.
            carriers.setText("NAME", c.name);
            carriers.post();
        }
        carriers.setCurrentTag("NAME");
        const QString key = qmk::UniqueCarrierKey(carriers, c.name);
        EXPECT_EQ(key.toStdString(), c.expected.toStdString()) << c.why;
        EXPECT_LE(key.size(), 80) << c.why;
        // The search may change tags, but it must leave the cursor on the tag it was given.
        EXPECT_EQ(carriers.currentTag(), "NAME") << c.why;
        carriers.close();
    }
}

TEST_F(DataFolderTest, CopyFileToReplacesTheTargetOnlyWithACompleteCopy)
{
    QByteArray data(200000, '\0');
    // The 200000 bytes follow a repeating pattern, so a short or shifted copy would not match.
    for (int i = 0; i < data.size(); ++i)
        data[i] = char(i * 7);
    writeFile(path("source.dbf"), data);
    writeFile(path("target.dbf"), "old contents that are longer than nothing");
    EXPECT_TRUE(qmk::CopyFileTo(path("source.dbf"), path("target.dbf")));
    EXPECT_EQ(readFile(path("target.dbf")), data);

    // A copy from a missing source fails and leaves the earlier target untouched.
    EXPECT_FALSE(qmk::CopyFileTo(path("missing.dbf"), path("target.dbf")));
    EXPECT_EQ(readFile(path("target.dbf")), data);
    EXPECT_FALSE(qmk::CopyFileTo(path("source.dbf"), path("no/such/folder/target.dbf")));
}

// The disk fills part of the way through the copy (a file-size limit, in a child process): the
// copy reports failure, the old target is still there whole, and no partial file is left.
TEST_F(DataFolderTest, CopyFileToOnAFullDiskKeepsTheOldTarget)
{
    const QByteArray data(300000, 'n');
    writeFile(path("source.dbf"), data);
    writeFile(path("target.dbf"), "the old table");
    // Hidden files are listed too, so a leftover work file from the copy would show up in the
    // comparison.
    const QStringList before = QDir(appState().DataFolder).entryList(QDir::Files | QDir::Hidden);
    const int status = qmktest::inChildWithFilesUpTo(
        100000, [&] { return qmk::CopyFileTo(path("source.dbf"), path("target.dbf")) ? 1 : 0; });
    EXPECT_EQ(status, 0) << "the copy was reported whole";
    EXPECT_EQ(readFile(path("target.dbf")), "the old table");
    EXPECT_EQ(QDir(appState().DataFolder).entryList(QDir::Files | QDir::Hidden), before);
}

TEST_F(DataFolderTest, CopyRecordFieldsCopiesOnlyFieldsThatHoldAValue)
{
    const qmk::TableLayout &layout = TableCatalogue::instance().table("MasterLetters");
    dbf::Table::create(path("MergeMasterLetters.dbf"), layout.fields);
    dbf::Table::create(path("MasterLetters.dbf"), layout.fields);
    dbf::Table source, target;
    source.open(path("MergeMasterLetters.dbf"));
    source.append();
    source.setText("LETTERNAME", "Appeal");
    source.setMemo("LETTER", "{\\rtf1 new}");
    source.setBoolean("DEFAULT", true);
    source.post();
    target.open(path("MasterLetters.dbf"));
    target.append();
    target.setText("LINK", "kept");
    target.setText("LETTERNAME", "old");
    // Only source fields that hold a value are copied: LETTERNAME, LETTER and DEFAULT are set in
    // the source and overwrite the target, while the empty LINK leaves the target's "kept" in
    // place.
    qmk::CopyRecordFields(source, target);
    target.post();
    EXPECT_EQ(target.text("LETTERNAME"), "Appeal");
    EXPECT_EQ(target.memo("LETTER"), "{\\rtf1 new}");
    EXPECT_TRUE(target.boolean("DEFAULT"));
    EXPECT_EQ(target.text("LINK"), "kept");
}

TEST(AppState, KeepsValuesWithinTheirLimits)
{
    qmk::AppState s;
    // A fresh state has user number "000" and user level 10.
    EXPECT_EQ(s.CurrentUserNo, "000");
    EXPECT_EQ(s.CurrentUserLevel, 10);
    const struct
    {
        QString folder;
        QString expected;
    } folders[] = {{"/data", "/data/"},
                   {"/data/", "/data/"},
                   {"/data//", "/data/"},
                   {"", ""},
                   {"/" + QString(200, 'd'), "/" + QString(200, 'd') + "/"}};
    for (const auto &f : folders) {
        s.setDataFolder(f.folder);
        EXPECT_EQ(s.DataFolder, f.expected);
    }
    // The user number is cut to 3 characters ("1234" gives "123"), level 11 is lowered to 10, and
    // the name and title are cut to 80 characters.
    s.setCurrentUser("1234", 11, QString(90, 'n'), QString(81, 't'));
    EXPECT_EQ(s.CurrentUserNo, "123");
    EXPECT_EQ(s.CurrentUserLevel, 10);
    EXPECT_EQ(s.CurrentUserName.size(), 80);
    EXPECT_EQ(s.CurrentUserTitle.size(), 80);
    s.setCurrentUser("7", 0, "", "");
    // Level 0 is raised to 1, so the level stays within 1 to 10.
    EXPECT_EQ(s.CurrentUserLevel, 1);
    s.setCurrentGroupName(QString(60, 'G'));
    // Group names are cut to 50 characters.
    EXPECT_EQ(s.CurrentGroupName.size(), 50);
    s.PackPending = true;
    // reset clears PackPending and empties DataFolder.
    s.reset();
    EXPECT_FALSE(s.PackPending);
    EXPECT_TRUE(s.DataFolder.isEmpty());
}

} // namespace
