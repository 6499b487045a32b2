/*
 * Damages a freshly made table or its memo file in one chosen way: cutting it short, overwriting
 * header, field-list or memo bytes, or removing the memo file. The test then opens the table and
 * reads every field of every row, expecting a DbfError whose message names the damaged file and
 * whose cause is not empty. Other tests check that bad index key expressions throw without leaving
 * a half-made table. The last test stages a finished pack beside the table as .packing copies with
 * a .packed mark, then damages the table; the next open must complete the pack.
 */
#include "DbfTestSupport.h"

#include "platform/dbf/Dbf.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <functional>

#include <gtest/gtest.h>

using namespace dbf;
using namespace dbftest;

namespace {

// Overwrites the bytes at offset in place; the rest of the file is left as it was.
void patch(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.seek(offset);
    f.write(bytes);
}

// Truncates the file to the given size.
void cut(const QString &path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.resize(size);
}

// Little-endian 32-bit encoding: 1000000 (0x000F4240) gives the bytes 40 42 0F 00.
QByteArray le32(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char(v >> (8 * i));
    return b;
}

// One kind of damage, the file whose name the error must contain, and the change to make to the
// .dbf or .dbt path.
struct Damage
{
    const char *what;
    const char *file; // which file the message must name
    std::function<void(const QString &dbf, const QString &dbt)> apply;
};

// Each damage must end in a DbfError naming the damaged file, on open or when reading every
// field of every row; never a crash or a read past the end.
TEST(DamagedFiles, EveryDamageIsAClearErrorNamingTheFile)
{
    // Header damage hits the bytes the case names give: the row count at 4, the header length at 8
    // and the record length at 10. Field descriptors are 32 bytes each from offset 32, so the end
    // mark of the six fields sits at 32+32*6, and 32+11 is the first field's type byte.
    const QList<Damage> damages = {
        {"table cut to a few bytes", "T.dbf", [](auto &d, auto &) { cut(d, 10); }},
        {"table cut inside the field list", "T.dbf", [](auto &d, auto &) { cut(d, 70); }},
        {"table cut inside the rows", "T.dbf", [](auto &d, auto &) { cut(d, QFileInfo(d).size() - 30); }},
        {"header claims a million rows", "T.dbf", [](auto &d, auto &) { patch(d, 4, le32(1000000)); }},
        {"header length past the end", "T.dbf", [](auto &d, auto &) { patch(d, 8, QByteArray("\xff\x7f", 2)); }},
        {"record length disagrees with fields", "T.dbf",
         [](auto &d, auto &) { patch(d, 10, QByteArray("\x05\x00", 2)); }},
        {"field list without end mark", "T.dbf", [](auto &d, auto &) { patch(d, 32 + 32 * 6, "X"); }},
        {"unknown field type", "T.dbf", [](auto &d, auto &) { patch(d, 32 + 11, "Q"); }},
        {"not a table at all", "T.dbf", [](auto &d, auto &) { patch(d, 0, "PK\x03\x04"); }},
        {"memo file missing", "T.dbt", [](auto &, auto &m) { QFile::remove(m); }},
        {"memo file cut to nothing", "T.dbt", [](auto &, auto &m) { cut(m, 3); }},
        {"memo pointer past the end", "T.dbt", [](auto &, auto &m) { cut(m, 1024); }},
        {"memo length past the end", "T.dbt", [](auto &, auto &m) { patch(m, 512 + 4, le32(0x7fffffff)); }},
        {"memo length below its header", "T.dbt", [](auto &, auto &m) { patch(m, 512 + 4, le32(3)); }},
        {"memo pointer not a number", "T.dbf",
         [](auto &d, auto &) {
             Table t;
             t.open(d);
             // The NOTE field starts after the deletion flag and the widths of NAME, AMOUNT,
             // COUNT, BORN and OK (1+20+12+5+8+1). The first row starts after the 32-byte header,
             // six descriptors and the end mark.
             const qint64 noteOffset = 1 + 20 + 12 + 5 + 8 + 1;
             const qint64 rowStart = 32 + 32 * 6 + 1;
             t.close();
             patch(d, rowStart + noteOffset, "12ab567890");
         }},
    };
    for (const Damage &dmg : damages) {
        SCOPED_TRACE(dmg.what);
        qmktest::TempFolder folder;
        const QString dbfPath = folder.file("T.dbf");
        Table::create(dbfPath, everyTypeFields());
        {
            Table t;
            t.open(dbfPath);
            for (int i = 0; i < 3; ++i)
                appendRow(t, QString("row%1").arg(i), i, QString("memo %1 ").arg(i).repeated(200));
        }
        dmg.apply(dbfPath, folder.file("T.dbt"));
        try {
            Table t;
            t.open(dbfPath);
            for (t.first(); !t.eof(); t.next())
                for (const FieldDef &f : t.fields())
                    t.value(f.name);
            // Reaching this line means the open and every read succeeded, which counts as a
            // failure.
            ADD_FAILURE() << "no error";
        } catch (const DbfError &e) {
            EXPECT_TRUE(QString(e.what()).contains(dmg.file)) << e.what();
            EXPECT_FALSE(e.cause().isEmpty());
        }
    }
}

TEST(DamagedFiles, BadKeyExpressionInAnIndexIsAnErrorNotACrash)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("T.dbf");
    // A key naming an unknown field must throw and leave no table file behind.
    EXPECT_THROW(Table::create(path, everyTypeFields(), {{"BAD", "UPPER(NOSUCH)"}}), DbfError);
    EXPECT_FALSE(QFile::exists(path)); // nothing half made
    Table::create(path, everyTypeFields());
    Table t;
    t.open(path);
    EXPECT_THROW(t.addTag("BAD", "NAME+"), DbfError);
    // Neither an unfinished expression nor a memo field may become a tag, and selecting an unknown
    // tag throws; none of these leaves a tag.
    EXPECT_THROW(t.addTag("BAD", "NOTE"), DbfError); // a memo cannot be a key
    EXPECT_THROW(t.setCurrentTag("NOSUCH"), DbfError);
    EXPECT_TRUE(t.tags().isEmpty());
}

} // namespace

namespace {

// A pack that stopped while copying its finished files over the table (a crash or power cut) is
// finished by the next open; the half-copied table is never seen.
TEST(DamagedFiles, InterruptedPackIsFinishedByTheNextOpen)
{
    qmktest::TempFolder folder;
    qmktest::TempFolder scratch;
    const QString path = folder.file("T.dbf");
    Table::create(path, everyTypeFields(), {{"NAME", "NAME"}});
    {
        Table t;
        t.open(path);
        for (int i = 0; i < 30; ++i)
            appendRow(t, QString("row%1").arg(i, 2, 10, QChar('0')), i, QString("memo %1 ").arg(i).repeated(40));
        // deleteRecord moves on to the next row, so this deletes every odd row and leaves 15 rows:
        // row00, row02 and so on.
        t.first();
        for (int i = 0; i < 30; ++i) {
            if (i % 2)
                t.deleteRecord();
            else
                t.next();
        }
    }
    // What a finished pack writes, made on a copy.
    for (const char *ext : {".dbf", ".dbt", ".mdx"})
        ASSERT_TRUE(QFile::copy(folder.file(QString("T") + ext), scratch.file(QString("T") + ext)));
    {
        Table x;
        // The pack runs on copies in a separate folder, so the table itself still holds its
        // deleted rows.
        x.open(scratch.file("T.dbf"), true);
        x.pack();
    }
    // The packed files are staged beside the table as .packing copies, with the .packed mark that
    // says they are complete.
    ASSERT_TRUE(QFile::copy(scratch.file("T.dbf"), folder.file("T.dbf.packing")));
    ASSERT_TRUE(QFile::copy(scratch.file("T.dbt"), folder.file("T.dbt.packing")));
    QFile mark(folder.file("T.dbf.packed"));
    ASSERT_TRUE(mark.open(QIODevice::WriteOnly));
    mark.close();
    // Both the table and its memo file are now damaged, so correct rows can only come from the
    // staged files.
    cut(path, QFileInfo(path).size() / 2); // the copy over the table stopped half way
    patch(folder.file("T.dbt"), 600, QByteArray(300, 'X'));

    Table t;
    t.open(path);
    EXPECT_EQ(t.recordCount(), 15);
    QStringList got;
    for (t.first(); !t.eof(); t.next()) {
        got << t.text("NAME");
        // Each memo must match its row's COUNT, which shows the memos were taken from the packed
        // memo file.
        EXPECT_EQ(t.memo("NOTE"), QString("memo %1 ").arg(t.integer("COUNT")).repeated(40));
    }
    EXPECT_EQ(got.size(), 15);
    EXPECT_EQ(got.first(), "row00");
    // The NAME tag must also give all 15 rows after the pack is finished.
    t.setCurrentTag("NAME");
    EXPECT_EQ(names(t).size(), 15);
    // Once the pack is finished, the mark and both staged copies are gone.
    EXPECT_FALSE(QFile::exists(folder.file("T.dbf.packed")));
    EXPECT_FALSE(QFile::exists(folder.file("T.dbf.packing")));
    EXPECT_FALSE(QFile::exists(folder.file("T.dbt.packing")));
}

} // namespace
