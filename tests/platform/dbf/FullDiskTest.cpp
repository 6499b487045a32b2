#include "DbfTestSupport.h"

#include "platform/dbf/Dbf.h"
#include "support/TestSupport.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using dbf::Table;
using dbftest::appendRow;
using dbftest::names;

// What the child reports when a check after the failed post does not hold.
enum Outcome {
    Ok = 0,
    PostDidNotFail = 10,
    StillEditing,
    NotAsStored,
    LockStillHeld,
    NextMoveFailed,
    RowsChanged,
    OtherCannotEdit,
    Crashed,
    TableBytesChanged,
};

struct Case
{
    const char *name;
    bool tagged;  // a NAME tag, so that the index has to stay exact too
    bool editing; // edit "r02" rather than append a row
    bool bigMemo; // the change carries a memo that cannot fit; else the row itself cannot
};

// clang-format off
const Case kCases[] = {
    {"append whose memo does not fit", true,  false, true},
    {"edit whose memo does not fit",   true,  true,  true},
    {"append whose row does not fit",  false, false, false},
};
// clang-format on

class FailedPost : public ::testing::TestWithParam<Case>
{ };

// The disk fills in the middle of a post. The error is raised, and the cursor is left on the row
// as the files hold it, browsing, with no lock: the next move does not post the same change again
// (and fail again, for ever), another cursor can edit the row, nothing half-made is seen, and the
// index still lists exactly the stored rows. The table file holds the very bytes it held before.
TEST_P(FailedPost, LeavesTheCursorAsStoredAndTheNextMoveWorks)
{
    const Case c = GetParam();
    qmktest::TempFolder folder;
    const QString path = folder.file("People.dbf");
    QStringList stored;
    {
        Table::create(path, dbftest::everyTypeFields(),
                      c.tagged ? QList<dbf::TagDef>{{"NAME", "NAME"}} : QList<dbf::TagDef>{});
        Table t;
        t.open(path);
        // Without memos the table file is the largest, so that a new row is what cannot fit.
        for (int i = 0; i < (c.bigMemo ? 20 : 400); ++i) {
            const QString name = QString("r%1").arg(i, 2, 10, QChar('0'));
            appendRow(t, name, i, c.bigMemo ? QString("note %1").arg(i) : QString());
            stored << name;
        }
    }
    qint64 largest = 0;
    for (const char *ext : {".dbf", ".dbt", ".mdx"})
        largest = std::max(largest, QFileInfo(folder.file(QString("People") + ext)).size());

    // A row is never left past the counted rows: a reader that goes by the end-of-file mark would
    // list it (dBASE readers do).
    const QByteArray tableBefore = dbftest::readBytes(path);
    const int outcome = qmktest::inChildWithFilesUpTo(c.bigMemo ? largest + 512 : largest, [&] {
        try {
            Table t, other;
            t.open(path);
            other.open(path);
            if (c.tagged)
                t.setCurrentTag("NAME");
            t.first();
            t.next();
            t.next(); // "r02"
            const dbf::Bookmark at = t.bookmark();
            if (c.editing)
                t.edit();
            else
                t.append();
            t.setText("NAME", "changed");
            if (c.bigMemo)
                t.setMemo("NOTE", QString(int(largest) + 4096, QChar('x')));
            try {
                t.post();
                return int(PostDidNotFail);
            } catch (const dbf::DbfError &) {
            }
            if (dbftest::readBytes(path) != tableBefore)
                return int(TableBytesChanged);
            if (t.state() != Table::State::Browse)
                return int(StillEditing);
            if (t.bookmark() != at || t.text("NAME") != "r02")
                return int(NotAsStored);
            if (!other.gotoBookmark(at) || other.isRecordLocked())
                return int(LockStillHeld);
            try {
                t.next();
                if (t.text("NAME") != "r03")
                    return int(NotAsStored);
                if (c.tagged && !t.findKey({"r02"}))
                    return int(RowsChanged);
                if (names(t) != stored)
                    return int(RowsChanged);
            } catch (const dbf::DbfError &) {
                return int(NextMoveFailed);
            }
            try {
                other.edit();
                other.setInteger("COUNT", 99);
                other.post();
            } catch (const dbf::DbfError &) {
                return int(OtherCannotEdit);
            }
            return int(Ok);
        } catch (...) {
            return int(Crashed);
        }
    });
    EXPECT_EQ(outcome, int(Ok));

    // With space again, every workstation reads the rows as they were, and the index lists them.
    Table t;
    t.open(path);
    EXPECT_EQ(names(t), stored);
    if (c.tagged) {
        t.setCurrentTag("NAME");
        EXPECT_EQ(names(t), stored);
        EXPECT_TRUE(t.findKey({"r02"}));
        EXPECT_EQ(t.integer("COUNT"), 99);
    }
    appendRow(t, "after", 1);
    EXPECT_EQ(t.recordCount(), stored.size() + 1);
}

INSTANTIATE_TEST_SUITE_P(FullDisk, FailedPost, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) {
                             QString name = QString::fromLatin1(info.param.name);
                             name.replace(' ', '_');
                             return name.toStdString();
                         });

} // namespace
