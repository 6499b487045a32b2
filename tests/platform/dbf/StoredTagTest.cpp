// The order of each tag is kept in the production index, so that opening a tag reads only the rows
// changed since it was stored. Whatever happened to the table in between, a cursor opening a tag
// sees exactly the order computed from the rows.
#include "DbfTestSupport.h"

#include "platform/dbf/Dbf.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <algorithm>

#include <gtest/gtest.h>

using namespace dbf;
using namespace dbftest;

namespace {

constexpr int kRows = 1500; // enough rows for a table to keep its tag orders

// Rows in a tag's order as "name#recno", so that the order of equal keys shows too.
QStringList tagOrder(Table &t, const QString &tag)
{
    t.setCurrentTag(tag);
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << QString("%1#%2").arg(t.text("NAME")).arg(t.recNo());
    return out;
}

QStringList tagOrder(const QString &path, const QString &tag)
{
    Table t;
    t.open(path);
    return tagOrder(t, tag);
}

// The order worked out here from the rows: by key, then by record number.
QStringList computedOrder(const QString &path, const QString &tag)
{
    Table t;
    t.open(path);
    t.setCurrentTag(QString());
    struct Row
    {
        QString name;
        int count;
        quint32 recno;
    };
    std::vector<Row> rows;
    for (t.first(); !t.eof(); t.next())
        rows.push_back({t.text("NAME"), int(t.integer("COUNT")), t.recNo()});
    std::stable_sort(rows.begin(), rows.end(), [&](const Row &a, const Row &b) {
        return tag == "NAME" ? a.name < b.name : a.count < b.count;
    });
    QStringList out;
    for (const Row &r : rows)
        out << QString("%1#%2").arg(r.name).arg(r.recno);
    return out;
}

// Names of four characters, many repeated, so ties are common.
void fill(const QString &path, int rows = kRows)
{
    Table::create(path, everyTypeFields(), {{"NAME", "NAME"}, {"COUNT", "COUNT"}});
    Table t;
    t.open(path);
    for (int i = 0; i < rows; ++i)
        appendRow(t, QString("n%1").arg((i * 37) % 613, 3, 10, QChar('0')), (i * 13) % 29);
}

std::unique_ptr<QProcess> runWorker(const QStringList &args, const QByteArray &logLimit)
{
    auto p = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!logLimit.isEmpty())
        env.insert("QMK_DBF_MDX_LOG_LIMIT", QString::fromLatin1(logLimit));
    p->setProcessEnvironment(env);
    p->start(QStringLiteral(DBF_WORKER), args);
    EXPECT_TRUE(p->waitForStarted(10000));
    EXPECT_TRUE(p->waitForFinished(60000));
    return p;
}

// Where the stored NAME order starts, when it was the last thing stored in an index file of the
// given size: the order (4 bytes a row) and a slot of a 2-byte length and the 20-byte key for rows
// 0..kRows, then a crc for each 4096 bytes of those.
qint64 nameOrderAt(qint64 fileSize, int rows = kRows)
{
    const qint64 run = qint64(rows) * 4 + qint64(rows + 1) * 22;
    return fileSize - run - (run + 4095) / 4096 * 4;
}

QByteArray readBytes(const QString &path, qint64 at, qint64 length)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(at))
        return {};
    return f.read(length);
}

void overwrite(const QString &path, qint64 at, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

struct StoredCase
{
    const char *name;
    const char *how;      // what the other process does: dbf_worker churn <table> <how> ("": nothing)
    const char *logLimit; // the other process's log limit ("" for the usual one)
    bool damage;          // the stored order is damaged after the other process ran
};

class StoredTagOrder : public ::testing::TestWithParam<StoredCase>
{ };

TEST_P(StoredTagOrder, MatchesTheOrderComputedFromTheRows)
{
    const StoredCase &c = GetParam();
    qmktest::TempFolder folder;
    const QString path = folder.file("People.dbf");
    const QString mdx = folder.file("People.mdx");
    fill(path);

    // This cursor computes the NAME order and stores it; it stays open and follows the changes.
    Table held;
    held.open(path);
    ASSERT_EQ(tagOrder(held, "NAME"), computedOrder(path, "NAME"));
    const qint64 stored = QFileInfo(mdx).size();

    if (*c.how) {
        const auto worker = runWorker({"churn", path, c.how}, c.logLimit);
        if (QByteArray(c.how) == "storecut")
            EXPECT_EQ(worker->exitStatus(), QProcess::CrashExit);
        else
            EXPECT_EQ(worker->exitCode(), 0) << worker->readAllStandardError().toStdString();
    }

    if (c.damage) {
        // The NAME order stored first lies at the end of the file. Swap its first two rows (equal
        // names, so only their record numbers tell).
        const qint64 order = nameOrderAt(stored);
        const QByteArray first = readBytes(mdx, order, 8);
        overwrite(mdx, order, first.mid(4, 4) + first.left(4));
    }

    for (const char *tag : {"NAME", "COUNT"}) {
        SCOPED_TRACE(tag);
        const QStringList expected = computedOrder(path, tag);
        EXPECT_EQ(tagOrder(path, tag), expected) << "a cursor opening the tag";
        EXPECT_EQ(tagOrder(path, tag), expected) << "the next cursor, after the first stored its order";
        if (QByteArray(c.how) == "posts" || !*c.how) {
            EXPECT_EQ(tagOrder(held, tag), expected) << "the cursor that stayed open";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StoredTagOrder,
                         ::testing::Values(StoredCase{"PostsAndDeletesByAnotherProcess", "posts", "", false},
                                           StoredCase{"AfterTheLogStartedOver", "posts", "8", false},
                                           StoredCase{"AfterPostsWithTheIndexFlagCleared", "noindex", "", false},
                                           StoredCase{"StoreKilledBeforeItsSlot", "storecut", "", false},
                                           StoredCase{"DamagedStoredOrder", "", "", true}),
                         [](const ::testing::TestParamInfo<StoredCase> &info) {
                             return std::string(info.param.name);
                         });

// Runs the cursors opened meanwhile as on a network folder: nothing read through a mapping.
class MappingOff
{
public:
    explicit MappingOff(bool on)
        : mOn(on)
    {
        if (mOn)
            qputenv("QMK_DBF_NETWORK_FOLDER", "1");
    }
    ~MappingOff()
    {
        if (mOn)
            qunsetenv("QMK_DBF_NETWORK_FOLDER");
    }
    MappingOff(const MappingOff &) = delete;
    MappingOff &operator=(const MappingOff &) = delete;

private:
    bool mOn;
};

struct InUseCase
{
    const char *name;
    const char *what; // what happens to the stored order while a cursor uses it:
                      // damage (a page of it), cut (the index file cut back to its header by
                      // another program), rewrite (another process starts the log over and
                      // stores the order again)
    bool mappingOff;
};

class StoredOrderInUse : public ::testing::TestWithParam<InUseCase>
{ };

// A cursor that took a stored order and has read only its first row goes on with exactly the rows
// of the computed order, whatever happens to the stored order under it; read in place, the bytes
// it reads are never reused or cut by another workstation.
TEST_P(StoredOrderInUse, GoesOnWithTheRowsOfTheComputedOrder)
{
    const InUseCase &c = GetParam();
    const MappingOff mappingOff(c.mappingOff);
    qmktest::TempFolder folder;
    const QString path = folder.file("People.dbf");
    const QString mdx = folder.file("People.mdx");
    constexpr int rows = 5000; // an order of several pages
    fill(path, rows);
    ASSERT_EQ(tagOrder(path, "NAME"), computedOrder(path, "NAME")); // computes and stores it
    const qint64 order = nameOrderAt(QFileInfo(mdx).size(), rows);
    const QByteArray storedBytes = readBytes(mdx, order, QFileInfo(mdx).size() - order);

    Table reader;
    reader.open(path);
    reader.setCurrentTag("NAME");
    reader.first();
    ASSERT_EQ(reader.text("NAME"), "n000");
    const quint32 firstRecno = reader.recNo();
    ASSERT_EQ(firstRecno, 1u);

    const QString what = c.what;
    if (what == "damage") {
        // Two rows swapped in a page of the order the reader has not read yet.
        const QByteArray two = readBytes(mdx, order + 2000 * 4, 8);
        overwrite(mdx, order + 2000 * 4, two.mid(4, 4) + two.left(4));
    } else if (what == "cut") {
        QFile f(mdx);
        ASSERT_TRUE(f.resize(4096));
    } else if (what == "rewrite") {
        const auto worker = runWorker({"churn", path, "posts"}, "8");
        ASSERT_EQ(worker->exitCode(), 0) << worker->readAllStandardError().toStdString();
        // The next cursor stores the order of the new rows (under a new log).
        EXPECT_EQ(tagOrder(path, "NAME"), computedOrder(path, "NAME"));
        if (!c.mappingOff) {
            EXPECT_EQ(readBytes(mdx, order, storedBytes.size()), storedBytes)
                << "the order read in place was reused or cut";
        }
    }

    const QStringList expected = computedOrder(path, "NAME");
    QStringList walked;
    for (reader.first(); !reader.eof(); reader.next())
        walked << QString("%1#%2").arg(reader.text("NAME")).arg(reader.recNo());
    EXPECT_EQ(walked, expected);
    reader.last();
    EXPECT_EQ(QString("%1#%2").arg(reader.text("NAME")).arg(reader.recNo()), expected.last());
    EXPECT_EQ(reader.recordCount(), expected.size());

    if (what == "rewrite") {
        // Once nobody reads them, the stored orders go with the next log started over.
        reader.close();
        const auto worker = runWorker({"churn", path, "posts"}, "8");
        ASSERT_EQ(worker->exitCode(), 0) << worker->readAllStandardError().toStdString();
        EXPECT_LT(QFileInfo(mdx).size(), order);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, StoredOrderInUse,
                         ::testing::Values(InUseCase{"DamagedPage", "damage", false},
                                           InUseCase{"DamagedPageWithoutMapping", "damage", true},
                                           InUseCase{"FileCutShort", "cut", false},
                                           InUseCase{"FileCutShortWithoutMapping", "cut", true},
                                           InUseCase{"RewrittenByAnotherProcess", "rewrite", false},
                                           InUseCase{"RewrittenWithoutMapping", "rewrite", true}),
                         [](const ::testing::TestParamInfo<InUseCase> &info) {
                             return std::string(info.param.name);
                         });

// Opening a stored tag reads only the rows the log names: a row changed behind the engine's back
// (no log entry, no count) is not read again, which shows the stored order was taken as it stood.
TEST(Table, OpeningAStoredTagReadsOnlyTheRowsChangedSince)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("People.dbf");
    fill(path);
    const QStringList before = tagOrder(path, "NAME");
    ASSERT_EQ(before, computedOrder(path, "NAME"));

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray h = f.read(12);
    f.close();
    const int headerLen = quint8(h[8]) | quint8(h[9]) << 8;
    const int recordLen = quint8(h[10]) | quint8(h[11]) << 8;
    overwrite(path, headerLen + qint64(kRows - 1) * recordLen + 1, "a000");
    const auto recnos = [](const QStringList &order) {
        QStringList out;
        for (const QString &row : order)
            out << row.section('#', 1);
        return out;
    };
    EXPECT_EQ(recnos(tagOrder(path, "NAME")), recnos(before));
    EXPECT_NE(recnos(computedOrder(path, "NAME")), recnos(before)) << "the row did change";
}

} // namespace
