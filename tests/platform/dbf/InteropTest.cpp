/*
 * Checks that tables written here read the same in dbfread, and that tables from other writers
 * read and extend correctly here. Python scripts run through qmktest::runPython. dbfread() turns
 * the dump script's JSON output into an array of row objects. The last test builds a table and its
 * memo file byte by byte, for two memo block sizes, then reads, edits and rereads them.
 */
#include "DbfTestSupport.h"

#include "platform/dbf/Dbf.h"
#include "support/TestSupport.h"

#include <QFile>
#include <cstring>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

using namespace dbf;
using namespace dbftest;

namespace {

// Every row as dbfread sees it: one JSON object per row, values as text (null for None).
const char *kDbfreadDump = R"PY(
import sys, json
from dbfread import DBF
t = DBF(sys.argv[1], char_decode_errors='strict')
rows = []
for r in t:
    rows.append({k: (None if v is None else (v.isoformat() if hasattr(v, 'isoformat') else str(v))) for k, v in r.items()})
print(json.dumps(rows))
)PY";

QJsonArray dbfread(const QString &path)
{
    int code = 0;
    QByteArray err;
    // The exit code is checked here, and on failure the script's error output is shown. Output
    // that is not JSON yields an empty array.
    const QByteArray out = qmktest::runPython(kDbfreadDump, {path}, &code, &err);
    EXPECT_EQ(code, 0) << err.constData();
    return QJsonDocument::fromJson(out).array();
}

TEST(Interop, DbfreadReadsEveryFieldAndMemoWeWrite)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("Notes.dbf");
    Table::create(path, everyTypeFields());
    Table t;
    t.open(path);
    struct Row
    {
        QString name;
        double amount;
        int count;
        QDate born;
        QVariant ok;
        QString note;
    };
    // The rows cover non-ASCII text, a 2000-character memo, a blank date, a null logical and an
    // empty memo. The dump decodes text with strict errors, so a wrongly encoded name makes the
    // script fail.
    const QList<Row> rows = {
        {"Alice", 12.5, 3, QDate(2020, 1, 31), true, "line1\r\nline2"},
        {QString::fromUtf8("Zoë €"), -40.25, 0, QDate(), false, QString(2000, 'm')},
        {"", 0, -12, QDate(1901, 2, 3), QVariant(), ""},
    };
    for (const Row &r : rows) {
        t.append();
        t.setText("NAME", r.name);
        t.setNumber("AMOUNT", r.amount);
        t.setInteger("COUNT", r.count);
        t.setDate("BORN", r.born);
        t.setValue("OK", r.ok);
        t.setMemo("NOTE", r.note);
        t.post();
    }
    // A replaced memo and a deleted row must not show up either.
    t.first();
    t.edit();
    t.setMemo("NOTE", "replaced\r\nmemo");
    t.post();
    // The appended row gets a memo and is then deleted, so neither may reach the reader.
    appendRow(t, "gone", 1, "deleted memo");
    t.last();
    t.deleteRecord();
    t.close();

    const QJsonArray got = dbfread(path);
    // Only the three live rows appear, in record order.
    ASSERT_EQ(got.size(), 3);
    const QStringList expectNames = {"Alice", QString::fromUtf8("Zoë €"), ""};
    const QStringList expectNotes = {"replaced\r\nmemo", QString(2000, 'm'), QString()};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject o = got[i].toObject();
        EXPECT_EQ(o["NAME"].toString(), expectNames[i]);
        // The dump gives every value as text, so numbers are parsed back before comparing.
        EXPECT_DOUBLE_EQ(o["AMOUNT"].toString().toDouble(), rows[i].amount);
        EXPECT_EQ(o["COUNT"].toString().toInt(), rows[i].count);
        // A blank date and a null logical come out as None, which the dump writes as JSON null.
        if (rows[i].born.isValid())
            EXPECT_EQ(o["BORN"].toString(), rows[i].born.toString(Qt::ISODate));
        else
            EXPECT_TRUE(o["BORN"].isNull());
        if (rows[i].ok.isValid())
            EXPECT_EQ(o["OK"].toString(), rows[i].ok.toBool() ? "True" : "False");
        else
            EXPECT_TRUE(o["OK"].isNull());
        // An empty memo may appear as null or as an empty string.
        if (expectNotes[i].isEmpty())
            EXPECT_TRUE(o["NOTE"].isNull() || o["NOTE"].toString().isEmpty());
        else
            EXPECT_EQ(o["NOTE"].toString(), expectNotes[i]);
    }
}

// python3-dbf writes dBASE III tables whose memos end with 0x1A 0x1A.
const char *kPythonDbfWrite = R"PY(
import sys, dbf, datetime
t = dbf.Table(sys.argv[1], 'NAME C(20); AMOUNT N(12,2); COUNT N(5,0); BORN D; OK L; NOTE M',
              dbf_type='db3', codepage='cp1252')
t.open(dbf.READ_WRITE)
t.append(('Bob', 99.95, 4, datetime.date(1980, 5, 17), True, 'memo of bob\r\nsecond line'))
t.append(('Eve', -1.5, 0, None, False, 'x' * 1500))
t.append(('Del', 0, 0, None, None, 'deleted'))
dbf.delete(t[2])
t.close()
)PY";

TEST(Interop, WeReadAndExtendTablesWrittenByPythonDbf)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("py.dbf");
    int code = 0;
    QByteArray err;
    qmktest::runPython(kPythonDbfWrite, {path}, &code, &err);
    ASSERT_EQ(code, 0) << err.constData();

    Table t;
    t.open(path);
    // The script deletes its third row, so only two rows count.
    ASSERT_EQ(t.recordCount(), 2);
    EXPECT_EQ(t.text("NAME"), "Bob");
    EXPECT_DOUBLE_EQ(t.number("AMOUNT"), 99.95);
    EXPECT_EQ(t.integer("COUNT"), 4);
    EXPECT_EQ(t.date("BORN"), QDate(1980, 5, 17));
    EXPECT_TRUE(t.boolean("OK"));
    EXPECT_EQ(t.memo("NOTE"), "memo of bob\r\nsecond line");
    t.next();
    EXPECT_EQ(t.text("NAME"), "Eve");
    // The script wrote None for Eve's date, which reads as null here.
    EXPECT_TRUE(t.isNull("BORN"));
    EXPECT_EQ(t.memo("NOTE"), QString(1500, 'x'));

    // Our changes to their table keep it readable by an independent reader.
    t.edit();
    // The cursor is still on Eve, so her 1500-character memo is the one replaced.
    t.setMemo("NOTE", "rewritten by us");
    t.post();
    appendRow(t, "Ours", 8, "our memo");
    t.close();
    const QJsonArray got = dbfread(path);
    ASSERT_EQ(got.size(), 3);
    // Bob's memo is left alone and still reads as the script wrote it.
    EXPECT_EQ(got[0].toObject()["NOTE"].toString(), "memo of bob\r\nsecond line");
    EXPECT_EQ(got[1].toObject()["NOTE"].toString(), "rewritten by us");
    EXPECT_EQ(got[2].toObject()["NAME"].toString(), "Ours");
    EXPECT_EQ(got[2].toObject()["NOTE"].toString(), "our memo");
}

// A dBASE IV memo file as other dBASE IV writers leave it: block header with the length.
TEST(Interop, DbfreadAgreesWithUsOnDbase4MemosAfterPack)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("Pack.dbf");
    // Notes grow with i: row 0 has none and row 19 repeats its text 570 times, so memos span
    // differing numbers of blocks.
    createEveryTypeTable(path, [](Table &t) {
        for (int i = 0; i < 20; ++i)
            appendRow(t, QString("row%1").arg(i), i, QString("note %1 ").arg(i).repeated(i * 30));
        t.first();
        // Rows 0, 3, ..., 18 are deleted, seven of twenty. No next() follows a delete, so the row
        // deleteRecord leaves current is the next one handled.
        for (int i = 0; i < 20; ++i) {
            if (i % 3 == 0)
                t.deleteRecord();
            else
                t.next();
        }
    });
    const qint64 before = QFileInfo(folder.file("Pack.dbt")).size();
    Table t;
    t.open(path, true);
    t.pack();
    t.close();
    // Pack drops the deleted rows' memos, so the memo file must shrink.
    EXPECT_LT(QFileInfo(folder.file("Pack.dbt")).size(), before);
    const QJsonArray got = dbfread(path);
    // Thirteen rows survive, in their original order, and each keeps its own memo.
    ASSERT_EQ(got.size(), 13);
    int k = 0;
    for (int i = 0; i < 20; ++i) {
        if (i % 3 == 0)
            continue;
        const QJsonObject o = got[k++].toObject();
        EXPECT_EQ(o["NAME"].toString(), QString("row%1").arg(i));
        const QString note = QString("note %1 ").arg(i).repeated(i * 30);
        EXPECT_EQ(o["NOTE"].toString(), note);
    }
}

} // namespace

namespace {

// A dBASE IV table as other dBASE IV programs write it, built byte by byte: memo blocks of the
// size the memo header announces, each memo with its length header and an end mark after it.
QByteArray dbase4Table()
{
    // Each row's length and the header's length are set below, along with the row count.
    QByteArray h(32, '\0');
    h[0] = char(0x8B);
    h[4] = 2; // two rows
    // 97 bytes: this 32-byte header, one 32-byte descriptor for each of the two fields, and one
    // terminating byte.
    const int headerLen = 32 + 2 * 32 + 1;
    h[8] = char(headerLen);
    // 19 bytes per row: one leading byte, then NAME's 8 and TEXT's 10.
    h[10] = char(1 + 8 + 10);
    QByteArray f1(32, '\0');
    std::memcpy(f1.data(), "NAME", 4);
    f1[11] = 'C';
    f1[16] = 8;
    QByteArray f2(32, '\0');
    std::memcpy(f2.data(), "TEXT", 4);
    f2[11] = 'M';
    f2[16] = 10;
    QByteArray out = h + f1 + f2 + "\x0d";
    // Each row has a blank leading byte and an 8-character name. The memo field holds the block
    // number where the row's memo starts, 1 and 2, right-aligned in 10 characters.
    out += QByteArray(" first   ") + QByteArray("         1");
    out += QByteArray(" second  ") + QByteArray("         2");
    out += '\x1a';
    return out;
}

QByteArray dbase4Memo(int blockSize, const QList<QByteArray> &memos)
{
    QByteArray m(blockSize, '\0');
    // The memo header counts its own block plus one per memo, since each memo here fits in a
    // single block.
    m[0] = char(1 + memos.size());
    // The block size is stored low byte first: 512 gives 0x00, then 0x02.
    m[20] = char(blockSize & 0xff);
    m[21] = char(blockSize >> 8);
    for (const QByteArray &body : memos) {
        QByteArray block("\xff\xff\x08\x00", 4);
        // The length includes the 8-byte block header: "second memo" gives 19.
        const quint32 len = quint32(body.size() + 8);
        for (int i = 0; i < 4; ++i)
            block.append(char((len >> (8 * i)) & 0xff));
        block += body + "\x1a\x1a";
        // Each memo is padded to a whole block. For "second memo" the data is 4 + 4 + 11 + 2 = 21
        // bytes, so 491 zero bytes follow at block size 512.
        block.append(QByteArray(blockSize - block.size() % blockSize, '\0'));
        m += block;
    }
    return m;
}

TEST(Interop, WeReadDbase4MemosOfOtherWritersWhateverTheirBlockSize)
{
    // Both sizes must read correctly, so the reader has to take the block size from the memo
    // header.
    for (int blockSize : {512, 1024}) {
        SCOPED_TRACE(blockSize);
        qmktest::TempFolder folder;
        QFile dbfFile(folder.file("FOREIGN.DBF"));
        ASSERT_TRUE(dbfFile.open(QIODevice::WriteOnly));
        dbfFile.write(dbase4Table());
        dbfFile.close();
        QFile dbtFile(folder.file("FOREIGN.DBT"));
        ASSERT_TRUE(dbtFile.open(QIODevice::WriteOnly));
        dbtFile.write(dbase4Memo(blockSize, {"memo one\r\nline two", "second memo"}));
        dbtFile.close();

        Table t;
        // The files are written with upper-case names and opened by a lower-case name.
        t.open(folder.file("foreign.dbf"));
        EXPECT_EQ(t.text("NAME"), "first");
        EXPECT_EQ(t.memo("TEXT"), "memo one\r\nline two");
        t.next();
        EXPECT_EQ(t.memo("TEXT"), "second memo");
        t.edit(); // a memo we write into their file goes into a block of their size
        t.setMemo("TEXT", "changed here");
        t.post();
        t.close();
        // After reopening, both rows are read back: the edited second row and the untouched first.
        t.open(folder.file("FOREIGN.DBF"));
        t.last();
        EXPECT_EQ(t.memo("TEXT"), "changed here");
        t.first();
        EXPECT_EQ(t.memo("TEXT"), "memo one\r\nline two");
    }
}

} // namespace
