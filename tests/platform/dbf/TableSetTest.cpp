// A table's .dbf, .dbt and .mdx are replaced as a set, and the engine never hands out part of a
// row or another row's memo: what a damaged or cut file gives is an error naming it.
#include "DbfTestSupport.h"

#include "platform/dbf/Dbf.h"
#include "platform/dbf/FileSetCommit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace dbf;
using namespace dbftest;

namespace {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QMap<QString, QByteArray> folderBytes(const QString &folder)
{
    QMap<QString, QByteArray> files;
    for (const QString &name : QDir(folder).entryList(QDir::Files | QDir::Hidden))
        files[name] = bytesOf(folder + name);
    return files;
}

// Rows "<prefix>-<n>" with the memo "memo of <prefix>-<n>", and a tag on NAME.
void makeTable(const QString &path, const QString &prefix, int rows)
{
    Table::create(path, everyTypeFields(), {{"NAME", "NAME"}});
    Table t;
    t.open(path);
    for (int i = 0; i < rows; ++i)
        appendRow(t, QStringLiteral("%1-%2").arg(prefix).arg(i), i,
                  QStringLiteral("memo of %1-%2").arg(prefix).arg(i));
}

struct SetCase
{
    const char *name;
    QStringList incoming;    // the extensions that come
    const char *refusedFile; // the file the error names; null when the set is put in
};

class TableSet : public ::testing::TestWithParam<SetCase>
{ };

TEST_P(TableSet, IsReplacedWholeOrNotAtAll)
{
    const SetCase &c = GetParam();
    qmktest::TempFolder data, incoming;
    makeTable(data.file("A.dbf"), "old", 30);
    makeTable(incoming.file("A.dbf"), "new", 12);
    QList<FileSetCommit::File> files;
    for (const QString &ext : c.incoming)
        files.append({incoming.file("A" + ext), "A" + ext});
    const auto before = folderBytes(data.path());

    if (c.refusedFile) {
        try {
            FileSetCommit::commit(data.path(), files);
            FAIL() << "the set was put in";
        } catch (const DbfError &e) {
            EXPECT_TRUE(e.file().endsWith(c.refusedFile)) << e.what();
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains("nothing was replaced")) << e.what();
        }
        EXPECT_EQ(folderBytes(data.path()), before);
        return;
    }
    FileSetCommit::commit(data.path(), files);
    Table t;
    t.open(data.file("A.dbf"));
    QStringList rows;
    for (t.first(); !t.eof(); t.next()) {
        EXPECT_EQ(t.memo("NOTE"), "memo of " + t.text("NAME"));
        rows << t.text("NAME");
    }
    EXPECT_EQ(rows.size(), 12);
    EXPECT_TRUE(rows.first().startsWith("new-"));
    // An index that did not come is gone with the old table, to be built again, never the old
    // table's keys over the new rows.
    EXPECT_EQ(QFileInfo::exists(data.file("A.mdx")), c.incoming.contains(".mdx"));
    if (!c.incoming.contains(".mdx")) {
        t.close();
        EXPECT_FALSE(hasProductionIndex(data.file("A.dbf")));
        t.open(data.file("A.dbf"));
        t.addTag("NAME", "NAME");
        t.setCurrentTag("NAME");
        EXPECT_EQ(names(t).size(), 12);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, TableSet,
                         ::testing::Values(SetCase{"Whole", {".dbt", ".mdx", ".dbf"}, nullptr},
                                           SetCase{"WithoutIndex", {".dbf", ".dbt"}, nullptr},
                                           SetCase{"MemoTableWithoutMemoFile", {".dbf", ".mdx"}, "A.dbf"},
                                           SetCase{"MemoFileAlone", {".dbt"}, "A.dbt"},
                                           SetCase{"IndexAlone", {".mdx"}, "A.mdx"}),
                         [](const ::testing::TestParamInfo<SetCase> &info) {
                             return std::string(info.param.name);
                         });

void patchBytes(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

constexpr qint64 kHeaderLength = 32 + 32 * 6 + 1;
constexpr qint64 kRecordLength = 57;
constexpr qint64 kNoteOffset = 1 + 20 + 12 + 5 + 8 + 1;

// Damage that must give an error naming the file, never another row's data or a signal.
struct DamageCase
{
    const char *name;
    // Damages the table at path, with the cursor t open on it (first row read); then reads.
    std::function<void(const QString &path, Table &t)> damageAndRead;
};

class DamagedRow : public ::testing::TestWithParam<DamageCase>
{ };

TEST_P(DamagedRow, IsAnErrorNeverAnotherRowsData)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("T.dbf");
    createEveryTypeTable(path, [](Table &w) {
        for (int i = 0; i < 40; ++i)
            appendRow(w, QString("row%1").arg(i), i, QString("memo of row%1 ").arg(i).repeated(1 + i % 5));
    });
    Table t;
    t.open(path);
    t.first();
    ASSERT_EQ(t.memo("NOTE"), "memo of row0 ");
    try {
        GetParam().damageAndRead(path, t);
        FAIL() << "the damaged row was read";
    } catch (const DbfError &e) {
        EXPECT_TRUE(e.file().endsWith(".dbf")) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DamagedRow,
    ::testing::Values(
        // The file is cut inside its last row under a reader that reads the rows in place: the
        // zeros past the end are no part of the row.
        DamageCase{"FileCutInsideTheLastRow",
                   [](const QString &path, Table &t) {
                       ASSERT_TRUE(QFile::resize(path, kHeaderLength + 39 * kRecordLength + kNoteOffset + 2));
                       for (t.first(); !t.eof(); t.next())
                           if (t.memo("NOTE")
                               != QString("memo of %1 ").arg(t.text("NAME")).repeated(1 + t.integer("COUNT") % 5))
                               return; // another row's memo: the fault
                   }},
        // A memo pointer whose digits are followed by NULs is not a number.
        DamageCase{"MemoPointerEndingInNuls",
                   [](const QString &path, Table &t) {
                       patchBytes(path, kHeaderLength + 5 * kRecordLength + kNoteOffset,
                                  QByteArray("1") + QByteArray(9, '\0'));
                       t.close();
                       t.open(path);
                       for (t.first(); !t.eof(); t.next())
                           if (t.memo("NOTE")
                               != QString("memo of %1 ").arg(t.text("NAME")).repeated(1 + t.integer("COUNT") % 5))
                               return;
                   }}),
    [](const ::testing::TestParamInfo<DamageCase> &info) { return std::string(info.param.name); });

// A cursor whose open failed keeps nothing of that file: opened again on a sound table, it reads
// that table's rows, and a second failed open in between changes nothing.
TEST(FailedOpen, LeavesTheCursorAsANewOne)
{
    qmktest::TempFolder folder;
    createEveryTypeTable(folder.file("Good.dbf"), [](Table &w) {
        for (int i = 0; i < 3000; ++i)
            appendRow(w, QString("good%1").arg(i), i, QString("memo %1").arg(i));
    });
    createEveryTypeTable(folder.file("Bad.dbf"), [](Table &w) {
        for (int i = 0; i < 3000; ++i)
            appendRow(w, QString("bad%1").arg(i), i, QString("memo %1").arg(i));
    });
    ASSERT_TRUE(QFile::remove(folder.file("Bad.dbt"))); // a memo table without its memo file
    Table t;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        EXPECT_THROW(t.open(folder.file("Bad.dbf")), DbfError);
        EXPECT_FALSE(t.isOpen());
        EXPECT_NO_THROW(t.close());
        EXPECT_THROW(t.first(), DbfError);
        t.open(folder.file("Good.dbf"));
        int n = 0;
        for (t.first(); !t.eof(); t.next(), ++n)
            ASSERT_EQ(t.text("NAME"), QString("good%1").arg(n));
        EXPECT_EQ(n, 3000);
    }
}

// Text the tables' code page cannot hold is refused, naming the table, the field and the
// character; the row keeps what it had. Characters the code page has are stored as typed.
TEST(CodePage, TextItCannotHoldIsRefusedNotStoredAsQuestionMarks)
{
    const struct
    {
        const char *field;
        QString text;
        QString refused; // the character the error names; empty when the text is stored
    } cases[] = {
        {"NAME", QString::fromUtf8("Zoë Müller €5 – ok"), {}},
        {"NAME", QString::fromUtf8("Ayşe"), QString::fromUtf8("ş")},
        {"NAME", QString::fromUtf8("Dr. Ōta"), QString::fromUtf8("Ō")},
        {"NOTE", QString::fromUtf8("smile 😀 here"), QString::fromUtf8("😀")},
        {"NOTE", QString::fromUtf8("naïve café"), {}},
    };
    qmktest::TempFolder folder;
    const QString path = folder.file("T.dbf");
    createEveryTypeTable(path, [](Table &t) { appendRow(t, "before", 1, "memo before"); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        Table t;
        t.open(path);
        t.first();
        t.edit();
        try {
            if (QByteArray(c.field) == "NAME")
                t.setText(c.field, c.text);
            else
                t.setMemo(c.field, c.text);
            t.post();
            EXPECT_TRUE(c.refused.isEmpty()) << "stored";
        } catch (const DbfError &e) {
            const QString message = QString::fromUtf8(e.what());
            EXPECT_FALSE(c.refused.isEmpty()) << e.what();
            EXPECT_TRUE(e.file().endsWith("T.dbf")) << e.what();
            EXPECT_TRUE(message.contains(c.field)) << e.what();
            EXPECT_TRUE(message.contains(c.refused)) << e.what();
            t.cancel();
        }
        t.close();
        t.open(path);
        t.first();
        const QString stored = QByteArray(c.field) == "NAME" ? t.text("NAME") : t.memo("NOTE");
        if (c.refused.isEmpty())
            EXPECT_EQ(stored, c.text);
        else
            EXPECT_FALSE(stored.contains('?')) << stored.toStdString();
    }
}

} // namespace
