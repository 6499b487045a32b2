/*
 * Tests the dbf Table cursor against real files in a temporary folder. They cover typed values
 * read back by a second cursor, navigation over deleted rows, edit, cancel and post with memos,
 * bookmarks, copying fields by name, file names in any case, and open errors. A second Table on
 * the same path stands in for another workstation, so the checks are on what reached the file
 * rather than on one cursor's buffer. Parameterised suites check that isEmpty agrees with
 * recordCount under tags, ranges and filters, and that it leaves the current row and any edit
 * alone. A last test checks that changeStamp moves on every kind of change.
 */
#include "DbfTestSupport.h"

#include "platform/dbf/Dbf.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>

#include <functional>

#include <gtest/gtest.h>

using namespace dbf;
using namespace dbftest;

namespace {

// Each test gets a fresh temporary folder holding an empty People.dbf with every field type,
// already open in table; the file is created before it is opened because opening a missing table
// throws.
class CursorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        path = folder.file("People.dbf");
        Table::create(path, everyTypeFields());
        table.open(path);
    }
    qmktest::TempFolder folder;
    QString path;
    Table table;
};

// One round trip: the value written to a field and the value a fresh cursor must read back from
// the file.
struct ValueCase
{
    const char *field;
    QVariant written;
    QVariant readBack; // invalid = null
};

TEST_F(CursorTest, TypedValuesRoundTripThroughTheFile)
{
    // NAME is 20 characters wide, so the long name reads back as its first 20 ("a name far longer
    // th"), trailing blanks are dropped, and an all-blank name reads as null. AMOUNT keeps two
    // decimals, so -0.004 comes back as 0.0. An invalid date and an empty memo both read as null.
    const QList<ValueCase> cases = {
        {"NAME", QString("Alice  "), QString("Alice")},
        {"NAME", QString::fromUtf8("Zoë €uro"), QString::fromUtf8("Zoë €uro")},
        {"NAME", QString("a name far longer than twenty"), QString("a name far longer th")},
        {"NAME", QString("   "), QVariant()},
        {"AMOUNT", 1234.5, 1234.5},
        {"AMOUNT", -0.004, 0.0},
        {"AMOUNT", QVariant(), QVariant()},
        {"COUNT", 42, 42},
        {"COUNT", -7, -7},
        {"BORN", QDate(1999, 12, 31), QDate(1999, 12, 31)},
        {"BORN", QDate(), QVariant()},
        {"OK", true, true},
        {"OK", false, false},
        {"OK", QVariant(), QVariant()},
        {"NOTE", QString("line one\r\nline two"), QString("line one\r\nline two")},
        {"NOTE", QString(), QVariant()},
    };
    // Every case appends its own row, so the bookmark taken after post points at exactly the row
    // just written.
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.written.toString().toStdString());
        table.append();
        table.setValue(c.field, c.written);
        table.post();
        const Bookmark b = table.bookmark();
        Table other; // a second cursor reads from the file, not from this one's buffer
        other.open(path);
        ASSERT_TRUE(other.gotoBookmark(b));
        const QVariant got = other.value(c.field);
        EXPECT_EQ(got.isValid(), c.readBack.isValid());
        if (c.readBack.isValid()) {
            // Doubles are compared with EXPECT_DOUBLE_EQ because the number is stored as decimal
            // text and parsed again.
            if (c.readBack.typeId() == QMetaType::Double)
                EXPECT_DOUBLE_EQ(got.toDouble(), c.readBack.toDouble());
            else
                EXPECT_EQ(got, c.readBack);
        }
        // isNull must agree with whether value() gave an invalid QVariant.
        EXPECT_EQ(other.isNull(c.field), !c.readBack.isValid());
    }
}

// COUNT is 5 wide, so the 7 digits of 1234567 cannot fit and must throw instead of being stored
// cut short. Cancelling the append then leaves no row behind.
TEST_F(CursorTest, NumberTooWideForItsFieldIsAnErrorNotAWrongValue)
{
    table.append();
    EXPECT_THROW(table.setInteger("COUNT", 1234567), DbfError);
    EXPECT_THROW(table.setText("BORN", "not a date"), DbfError);
    table.cancel();
    EXPECT_EQ(table.recordCount(), 0);
}

// An empty table is at both ends with record number 0.
TEST_F(CursorTest, NavigationSkipsDeletedRowsAndReportsEnds)
{
    EXPECT_TRUE(table.eof());
    EXPECT_TRUE(table.bof());
    EXPECT_EQ(table.recNo(), 0u);
    for (const char *n : {"a", "b", "c", "d"})
        appendRow(table, n, 1);
    EXPECT_EQ(names(table), QStringList({"a", "b", "c", "d"}));

    table.first();
    table.next(); // b
    // Deleting moves the cursor on to the next visible row, and recordCount then counts only the
    // rows not deleted.
    table.deleteRecord();
    EXPECT_EQ(table.text("NAME"), "c"); // the cursor moves on to the next row
    EXPECT_EQ(names(table), QStringList({"a", "c", "d"}));
    EXPECT_EQ(table.recordCount(), 3);

    table.last();
    EXPECT_EQ(table.text("NAME"), "d");
    // Stepping past either end sets eof or bof but keeps the end row current.
    table.next();
    EXPECT_TRUE(table.eof());
    EXPECT_EQ(table.text("NAME"), "d"); // stays on the last row
    table.first();
    table.prior();
    EXPECT_TRUE(table.bof());
    EXPECT_EQ(table.text("NAME"), "a");

    QStringList backwards;
    // Trace: last is d, prior gives c, then a; the prior after a sets bof, so a is collected
    // before the loop stops.
    for (table.last(); !table.bof(); table.prior())
        backwards << table.text("NAME");
    EXPECT_EQ(backwards, QStringList({"d", "c", "a"}));
}

TEST_F(CursorTest, EditCancelPostAndMemoReplacement)
{
    appendRow(table, "a", 1, "first note");
    table.edit();
    table.setText("NAME", "changed");
    table.setMemo("NOTE", "second note");
    EXPECT_EQ(table.memo("NOTE"), "second note");
    // Cancel must undo both the field and the memo, restoring what was last posted.
    table.cancel();
    EXPECT_EQ(table.text("NAME"), "a");
    EXPECT_EQ(table.memo("NOTE"), "first note");

    table.edit();
    table.setMemo("NOTE", QString(3000, 'x')); // spans several blocks
    table.post();
    Table other;
    other.open(path);
    EXPECT_EQ(other.memo("NOTE"), QString(3000, 'x'));
    EXPECT_EQ(other.text("NAME"), "a");

    // The length is passed explicitly because the literal begins with a NUL byte; the bytes
    // include 0xff and 0x1a, so the memo must be stored as raw bytes, not as text.
    const QByteArray binary("\x00\x01\xff{\\rtf1}\x1a", 10);
    table.edit();
    table.setMemoBytes("NOTE", binary);
    table.post();
    // refresh makes the second cursor read its current row again from the file, so it sees the new
    // memo.
    other.refresh();
    EXPECT_EQ(other.memoBytes("NOTE"), binary);
}

TEST_F(CursorTest, MovingAwayFromAnEditedOrNewRowPostsIt)
{
    for (const char *n : {"a", "b"})
        appendRow(table, n, 1);
    Table other;
    other.open(path);
    table.first();
    table.edit();
    table.setText("NAME", "changed");
    // While one cursor edits row 1, another cursor on the same file sees that row locked until the
    // edit is posted.
    EXPECT_TRUE(other.isRecordLocked());
    table.next(); // posts "changed" into row 1, not into row 2
    EXPECT_EQ(table.state(), Table::State::Browse);
    EXPECT_EQ(table.text("NAME"), "b");
    EXPECT_FALSE(other.isRecordLocked());
    EXPECT_EQ(names(other), QStringList({"changed", "b"}));

    table.append();
    table.setText("NAME", "c");
    // The appended row was never posted explicitly; moving to the first row posts it.
    table.first();
    EXPECT_EQ(names(other), QStringList({"changed", "b", "c"}));
}

TEST_F(CursorTest, BookmarksAndOneCursorOnAnothersRow)
{
    for (const char *n : {"a", "b", "c"})
        appendRow(table, n, 1);
    table.first();
    table.next();
    const Bookmark b = table.bookmark();
    table.last();
    EXPECT_TRUE(table.gotoBookmark(b));
    EXPECT_EQ(table.text("NAME"), "b");

    Table other;
    // Only the file name's case differs from the path on disk; the folder part keeps its own
    // spelling.
    other.open(path.toUpper().replace(folder.path().toUpper(), folder.path())); // any case of the name
    EXPECT_TRUE(other.gotoCursor(table));
    EXPECT_EQ(other.text("NAME"), "b");
    // A bookmark past the three rows returns false and leaves the cursor on its row.
    EXPECT_FALSE(other.gotoBookmark(99));
    EXPECT_EQ(other.text("NAME"), "b");
}

// Fields are matched by name. Source fields the target lacks (COUNT, BORN, OK) are ignored, and
// EXTRA, which the source lacks, keeps the value set before the copy.
TEST_F(CursorTest, CopyFieldsTakesNonNullValuesByName)
{
    table.append();
    table.setText("NAME", "src");
    table.setNumber("AMOUNT", 5.25);
    table.setMemo("NOTE", "memo text");
    table.post();

    const QString otherPath = folder.file("Other.dbf");
    Table::create(otherPath,
                  {{"NAME", FieldType::Character, 10, 0},
                   {"AMOUNT", FieldType::Numeric, 10, 2},
                   {"NOTE", FieldType::Memo, 10, 0},
                   {"EXTRA", FieldType::Character, 5, 0}});
    Table target;
    target.open(otherPath);
    target.append();
    target.setText("EXTRA", "keep");
    target.copyFieldsFrom(table);
    target.post();
    EXPECT_EQ(target.text("NAME"), "src");
    EXPECT_DOUBLE_EQ(target.number("AMOUNT"), 5.25);
    EXPECT_EQ(target.memo("NOTE"), "memo text");
    EXPECT_EQ(target.text("EXTRA"), "keep");
}

// Rows are read in place from the page cache on a local disk: a cursor's current row must still
// stay as it was read until the cursor moves, while rows another cursor appends past the end
// that was first read (and their memos) show at the next read.
TEST_F(CursorTest, CurrentRowStaysAsReadAndLaterRowsOfOthersShow)
{
    for (int i = 0; i < 50; ++i)
        appendRow(table, QStringLiteral("Row %1").arg(i), i, QStringLiteral("note %1").arg(i));
    // Flushing puts the 50 rows on disk before the reader opens and reads the file for the first
    // time.
    table.flush();
    Table reader;
    reader.open(path);
    reader.first();
    ASSERT_EQ(reader.text("NAME"), "Row 0");

    table.first();
    table.edit();
    table.setText("NAME", "Changed");
    table.post();
    // Moving the reader, even back to the same row, is what makes it read the posted change.
    EXPECT_EQ(reader.text("NAME"), "Row 0") << "the current row is what was read";
    reader.first();
    EXPECT_EQ(reader.text("NAME"), "Changed");

    // Many rows more than the file held when the reader first read it, with memos that take the
    // memo file far past its first mapping.
    for (int i = 50; i < 3000; ++i)
        appendRow(table, QStringLiteral("Row %1").arg(i), i, QString(i % 50 ? 300 : 400000, QChar('a' + i % 26)));
    int seen = 0;
    QString lastNote;
    for (reader.first(); !reader.eof(); reader.next()) {
        ++seen;
        lastNote = reader.memo("NOTE");
    }
    EXPECT_EQ(seen, 3000);
    // The last row, 2999, is not a multiple of 50, so its memo is the 300-character one.
    EXPECT_EQ(lastNote, QString(300, QChar('a' + 2999 % 26)));
    reader.last();
    // COUNT equals the row's index, and row 2900 is a multiple of 50, so its memo is the
    // 400000-character one reached by walking backwards.
    while (reader.integer("COUNT") != 2900)
        reader.prior();
    EXPECT_EQ(reader.memo("NOTE"), QString(400000, QChar('a' + 2900 % 26)));
}

TEST(FileNames, FoundWhateverTheirCaseAndCreatedAsSpelled)
{
    qmktest::TempFolder folder;
    Table::create(folder.file("Users.dbf"), {{"EMPMSNUM", FieldType::Character, 3, 0}});
    // Any case of an existing name resolves to its spelling on disk; a name with no file resolves
    // to itself as spelled.
    EXPECT_EQ(FileResolver::resolve(folder.file("USERS.DBF")), folder.file("Users.dbf"));
    EXPECT_EQ(FileResolver::resolve(folder.file("users.dbf")), folder.file("Users.dbf"));
    EXPECT_EQ(FileResolver::resolve(folder.file("new.dbf")), folder.file("new.dbf"));
    Table t;
    t.open(folder.file("users.DBF"));
    EXPECT_EQ(t.path(), folder.file("Users.dbf"));
    // Creating under another spelling replaces the existing file instead of adding a second one.
    Table::create(folder.file("USERS.dbf"), {{"EMPNAME", FieldType::Character, 30, 0}});
    // This fails only when both spellings exist as different paths and the folder holds more than
    // one file, that is, when a second file was added beside the first.
    EXPECT_FALSE(QFile::exists(folder.file("USERS.dbf")) && QFile::exists(folder.file("Users.dbf"))
                 && folder.file("USERS.dbf") != folder.file("Users.dbf")
                 && QDir(folder.path()).entryList(QDir::Files).size() > 1);
}

TEST(OpenErrors, MissingTableNamesTheFile)
{
    qmktest::TempFolder folder;
    Table t;
    try {
        t.open(folder.file("Nothing.dbf"));
        FAIL() << "opened a missing table";
    } catch (const DbfError &e) {
        // The error names the file both in file() and in its message.
        EXPECT_TRUE(e.file().endsWith("Nothing.dbf"));
        EXPECT_TRUE(QString(e.what()).contains("Nothing.dbf"));
    }
    // A failed open leaves the cursor closed.
    EXPECT_FALSE(t.isOpen());
}

} // namespace

namespace {

// isEmpty stops at the first row it can show; it must agree with a whole count in every order,
// range and filter, and see what another cursor added or deleted.
struct EmptinessCase
{
    const char *name;
    QStringList rows;   // appended in this order; a name starting with "-" is deleted after
    const char *tag;    // "" for record order
    const char *range;  // nullptr for none
    const char *filter; // nullptr for none
    bool expected;
};

class Emptiness : public ::testing::TestWithParam<EmptinessCase>
{ };

TEST_P(Emptiness, AgreesWithTheCount)
{
    const EmptinessCase &c = GetParam();
    qmktest::TempFolder folder;
    const QString path = folder.file("People.dbf");
    // The table gets a tag named NAME keyed on the NAME field.
    Table::create(path, everyTypeFields(), {{"NAME", "NAME"}});
    Table t;
    t.open(path);
    for (const QString &row : c.rows)
        appendRow(t, row.startsWith('-') ? row.mid(1) : row, 1);
    // deleteRecord already moves to the next row, so next() is called only when a row is kept.
    for (t.first(); !t.eof();) {
        if (c.rows.contains("-" + t.text("NAME")))
            t.deleteRecord();
        else
            t.next();
    }
    t.setCurrentTag(QString::fromLatin1(c.tag));
    if (c.range)
        t.setRange({QString::fromLatin1(c.range)});
    if (c.filter) {
        t.setFilter(QString::fromLatin1(c.filter));
        t.setFiltered(true);
    }
    EXPECT_EQ(t.isEmpty(), c.expected);
    // Whatever the case expects, isEmpty must match a full count of the same view.
    EXPECT_EQ(t.isEmpty(), t.recordCount() == 0);

    // Another workstation's add shows; its delete of the last row it can show empties the view.
    Table other;
    other.open(path);
    // zed lies outside range b, range x and both filters, so only the unrestricted views must gain
    // a row.
    appendRow(other, "zed", 1);
    EXPECT_EQ(t.isEmpty(), t.recordCount() == 0);
    if (!c.range && !c.filter) {
        EXPECT_FALSE(t.isEmpty());
    }
    // At most two rows are visible in any case (one kept row plus zed), so ten deletions are
    // enough; the comma expression checks eof after first() before each delete.
    for (int i = 0; i < 10 && (other.first(), !other.eof()); ++i)
        other.deleteRecord();
    EXPECT_TRUE(t.isEmpty());
    EXPECT_EQ(t.recordCount(), 0);
}

// Each instance is named after its case's name field.
INSTANTIATE_TEST_SUITE_P(
    Table, Emptiness,
    ::testing::Values(EmptinessCase{"NoRows", {}, "", nullptr, nullptr, true},
                      EmptinessCase{"RecordOrder", {"a", "b"}, "", nullptr, nullptr, false},
                      EmptinessCase{"OnlyDeletedRows", {"-a", "-b"}, "", nullptr, nullptr, true},
                      EmptinessCase{"DeletedRowsFirst", {"-a", "-b", "c"}, "", nullptr, nullptr, false},
                      EmptinessCase{"TagOrder", {"b", "a"}, "NAME", nullptr, nullptr, false},
                      EmptinessCase{"RangeWithoutRows", {"a", "b"}, "NAME", "x", nullptr, true},
                      EmptinessCase{"RangeWithARow", {"a", "b"}, "NAME", "b", nullptr, false},
                      EmptinessCase{"FilterWithoutRows", {"a", "b"}, "", nullptr, "NAME = 'x'", true},
                      EmptinessCase{"FilterMatchingTheLastRow", {"a", "b"}, "", nullptr, "NAME = 'b'", false},
                      EmptinessCase{"FilterInTagOrder", {"b", "a"}, "NAME", nullptr, "NAME = 'b'", false}),
    [](const ::testing::TestParamInfo<EmptinessCase> &info) { return std::string(info.param.name); });

// Asking whether a view has rows leaves the cursor where it was: the current row's fields, an
// edit under way, and the next row in the current order.
struct EmptinessKeepsCase
{
    const char *name;
    const char *tag;    // "" for record order
    const char *filter; // nullptr for none
    bool editing;
};

class EmptinessKeeps : public ::testing::TestWithParam<EmptinessKeepsCase>
{ };

TEST_P(EmptinessKeeps, TheCurrentRowAndItsEdit)
{
    const EmptinessKeepsCase &c = GetParam();
    qmktest::TempFolder folder;
    const QString path = folder.file("People.dbf");
    Table::create(path, everyTypeFields(), {{"NAME", "NAME"}});
    Table t;
    t.open(path);
    // Enough rows for several read-ahead blocks, the first ones deleted.
    for (int i = 0; i < 6000; ++i)
        appendRow(t, QString("p%1").arg(i, 5, 10, QChar('0')), i);
    // Names are p00000 to p05999 and COUNT is the row index, so record n holds index n-1. The loop
    // deletes records 1 to 3 and stops on record 4.
    for (t.first(); !t.eof() && t.recNo() <= 3;)
        t.deleteRecord();
    t.setCurrentTag(QString::fromLatin1(c.tag));
    if (c.filter) {
        t.setFilter(QString::fromLatin1(c.filter));
        t.setFiltered(true);
    }
    // Record 4321 holds p04320 with COUNT 4320, which also passes the filter COUNT > '1000'.
    ASSERT_TRUE(t.gotoBookmark(4321));
    if (c.editing) {
        t.edit();
        t.setText("NAME", "changed");
    }
    // Asking isEmpty mid-edit must neither post the edit nor move the cursor.
    EXPECT_FALSE(t.isEmpty());
    EXPECT_EQ(t.recNo(), 4321u);
    EXPECT_EQ(t.integer("COUNT"), 4320);
    if (c.editing) {
        EXPECT_EQ(t.state(), Table::State::Edit);
        EXPECT_EQ(t.text("NAME"), "changed");
        t.post();
        EXPECT_EQ(t.text("NAME"), "changed");
        Table other;
        other.open(path);
        ASSERT_TRUE(other.gotoBookmark(4321));
        EXPECT_EQ(other.text("NAME"), "changed");
    } else {
        EXPECT_EQ(t.text("NAME"), "p04320");
        // The names are zero-padded, so the NAME tag orders them like record order, and the next
        // row is 4322 in both orders.
        t.next();
        EXPECT_EQ(t.recNo(), 4322u);
        EXPECT_EQ(t.text("NAME"), "p04321");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, EmptinessKeeps,
    ::testing::Values(EmptinessKeepsCase{"BrowsingInRecordOrder", "", nullptr, false},
                      EmptinessKeepsCase{"EditingInRecordOrder", "", nullptr, true},
                      EmptinessKeepsCase{"BrowsingAFilteredTag", "NAME", "COUNT > '1000'", false},
                      EmptinessKeepsCase{"EditingAFilteredTag", "NAME", "COUNT > '1000'", true}),
    [](const ::testing::TestParamInfo<EmptinessKeepsCase> &info) { return std::string(info.param.name); });

// A list drawn from a table knows it must be filled again when any cursor, here or at another
// workstation, changed a row: each kind of change gives a new stamp, and no change keeps it.
TEST(Table, ChangeStampMovesWithEveryKindOfChange)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("People.dbf");
    Table::create(path, everyTypeFields(), {{"NAME", "NAME"}});
    Table shown;
    shown.open(path);
    Table other;
    other.open(path);
    // Changes are made through a second cursor as well as through shown itself, and the stamp is
    // always read through shown.
    quint64 stamp = shown.changeStamp();
    EXPECT_EQ(shown.changeStamp(), stamp) << "nothing changed";

    const std::vector<std::pair<const char *, std::function<void()>>> changes{
        {"append", [&] { appendRow(other, "ann", 1); }},
        {"edit",
         [&] {
             other.first();
             other.edit();
             other.setText("NAME", "anne");
             other.post();
         }},
        {"delete",
         [&] {
             other.first();
             other.deleteRecord();
         }},
        {"own append", [&] { appendRow(shown, "bob", 1); }},
    };
    for (const auto &[what, change] : changes) {
        change();
        const quint64 now = shown.changeStamp();
        EXPECT_NE(now, stamp) << what;
        // Reading the stamp twice with nothing changed in between must give the same value.
        EXPECT_EQ(shown.changeStamp(), now) << what << ": no further change";
        stamp = now;
    }
}

} // namespace
