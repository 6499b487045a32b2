#include "DbfTestSupport.h"

#include "platform/dbf/Dbf.h"
#include "support/TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <memory>

#include <gtest/gtest.h>

using namespace dbf;
using namespace dbftest;

namespace {

bool smallRun()
{
    return qEnvironmentVariableIntValue("QMK_TEST_SMALL") == 1;
}

QList<FieldDef> sharedFields()
{
    return {{"ACTNUMBER", FieldType::Character, 12, 0},
            {"NOTEDESC", FieldType::Character, 10, 0},
            {"AMOUNT", FieldType::Numeric, 10, 2},
            {"COUNT", FieldType::Numeric, 8, 0},
            {"NOTE", FieldType::Memo, 10, 0}};
}

QList<TagDef> sharedTags()
{
    return {{"ACTNUMBER", "ACTNUMBER"}, {"AMOUNT", "AMOUNT"}, {"DESCACT", "NOTEDESC+ACTNUMBER"}};
}

// The order each tag must have, worked out here from the rows in record order.
QList<quint32> expectedOrder(Table &t, const QString &tag)
{
    struct R
    {
        quint32 rec;
        QString text;
        double amount;
    };
    QList<R> rows;
    const QString keep = t.currentTag();
    t.setCurrentTag(QString());
    for (t.first(); !t.eof(); t.next()) {
        const QString act = t.text("ACTNUMBER").leftJustified(12);
        rows.append(
            {t.recNo(), tag == "DESCACT" ? t.text("NOTEDESC").leftJustified(10) + act : act, t.number("AMOUNT")});
    }
    t.setCurrentTag(keep);
    std::stable_sort(rows.begin(), rows.end(), [&](const R &a, const R &b) {
        return tag == "AMOUNT" ? a.amount < b.amount : a.text < b.text;
    });
    QList<quint32> out;
    for (const R &r : rows)
        out << r.rec;
    return out;
}

QList<quint32> tagOrder(Table &t, const QString &tag)
{
    t.setCurrentTag(tag);
    QList<quint32> out;
    for (t.first(); !t.eof(); t.next())
        out << t.recNo();
    return out;
}

void createShared(const QString &path)
{
    Table::create(path, sharedFields(), sharedTags());
    Table t;
    t.open(path);
    t.append();
    t.setText("ACTNUMBER", "counter");
    t.setInteger("COUNT", 0);
    t.post();
}

std::unique_ptr<QProcess> startWorker(const QStringList &args)
{
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::SeparateChannels);
    p->start(QStringLiteral(DBF_WORKER), args);
    EXPECT_TRUE(p->waitForStarted(10000));
    return p;
}

TEST(Sharing, RecordLockIsSeenByEveryOtherCursorAndSurvivesOtherHandlesClosing)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("InUse.dbf");
    createShared(path);
    Table a, b;
    a.open(path);
    b.open(path);
    EXPECT_FALSE(b.isRecordLocked());
    a.edit();
    EXPECT_TRUE(a.holdsRecordLock());
    EXPECT_FALSE(a.isRecordLocked()); // its own lock is not someone else's
    EXPECT_TRUE(b.isRecordLocked());
    EXPECT_TRUE(b.isRecordLocked()); // testing does not disturb the lock
    {
        Table c; // another handle of this process opening and closing the table keeps a's lock
        c.open(path);
        EXPECT_TRUE(c.isRecordLocked());
    }
    EXPECT_TRUE(b.isRecordLocked());
    try {
        b.edit();
        FAIL() << "two cursors edited one row";
    } catch (const DbfError &e) {
        EXPECT_TRUE(e.isLockConflict());
        EXPECT_TRUE(QString(e.what()).contains("InUse.dbf"));
    }
    EXPECT_EQ(b.state(), Table::State::Browse);
    try {
        b.deleteRecord();
        FAIL() << "deleted a row another cursor holds";
    } catch (const DbfError &e) {
        EXPECT_TRUE(e.isLockConflict());
    }
    a.setInteger("COUNT", 5);
    a.post();
    EXPECT_FALSE(b.isRecordLocked());
    b.edit(); // reads the row fresh under its lock
    EXPECT_EQ(b.integer("COUNT"), 5);
    b.cancel();
}

TEST(Sharing, AnotherProcessesLockIsSeenAndVanishesWhenItIsKilled)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("InUse.dbf");
    createShared(path);
    auto holder = startWorker({"hold", path, "1"});
    ASSERT_TRUE(holder->waitForReadyRead(10000));
    EXPECT_EQ(holder->readLine().trimmed(), "locked");
    Table t;
    t.open(path);
    EXPECT_TRUE(t.isRecordLocked());
    EXPECT_THROW(t.edit(), DbfError);
    Table x;
    EXPECT_THROW(x.open(path, true), DbfError); // exclusive fails at once while another has it open
    ::kill(pid_t(holder->processId()), SIGKILL);
    holder->waitForFinished(10000);
    EXPECT_FALSE(t.isRecordLocked());
    t.edit();
    t.cancel();
    t.close();
    x.open(path, true);
}

class EightWorkstations : public ::testing::TestWithParam<const char *>
{ };

// Run as it is, and with the index change log starting over every few posts, so cursors keep
// switching between patching their tags and computing them again.
INSTANTIATE_TEST_SUITE_P(Sharing, EightWorkstations, ::testing::Values("", "5"));

TEST_P(EightWorkstations, AppendAndEditAtOnce)
{
    const QByteArray previous = qgetenv("QMK_DBF_MDX_LOG_LIMIT");
    qputenv("QMK_DBF_MDX_LOG_LIMIT", GetParam()); // read by the workers started below
    struct Restore
    {
        QByteArray v;
        ~Restore() { qputenv("QMK_DBF_MDX_LOG_LIMIT", v); }
    } restore{previous};
    qmktest::TempFolder folder;
    const QString path = folder.file("G_Notes.dbf");
    createShared(path);
    const int workers = 8;
    const int rows = smallRun() ? 25 : 120;

    Table watcher; // stays open through the run with every tag in use, patched from the log
    watcher.open(path);
    for (const TagDef &tag : sharedTags())
        tagOrder(watcher, tag.name);

    std::vector<std::unique_ptr<QProcess>> procs;
    for (int w = 0; w < workers; ++w)
        procs.push_back(startWorker({"append", path, QString("w%1").arg(w), QString::number(rows)}));
    bool running = true;
    while (running) { // read while they write
        running = false;
        for (auto &p : procs) {
            p->waitForFinished(1);
            running = running || p->state() != QProcess::NotRunning;
        }
        watcher.setCurrentTag("AMOUNT");
        watcher.recordCount();
        QThread::msleep(20);
    }
    for (auto &p : procs) {
        p->waitForFinished(60000);
        EXPECT_EQ(p->exitCode(), 0) << p->readAllStandardError().constData();
    }

    Table fresh;
    fresh.open(path);
    EXPECT_EQ(fresh.recordCount(), 1 + workers * rows);
    QSet<QString> seen;
    fresh.first();
    EXPECT_EQ(fresh.integer("COUNT"), workers * ((rows + 2) / 3)); // no lost update on the shared row
    for (fresh.next(); !fresh.eof(); fresh.next()) {
        const QString act = fresh.text("ACTNUMBER");
        EXPECT_FALSE(seen.contains(act)) << act.toStdString();
        seen.insert(act);
        const int i = act.section('-', 1).toInt();
        const bool edited = i < (rows + 1) / 2;
        EXPECT_EQ(fresh.text("NOTEDESC"), edited ? "edited" : "new") << act.toStdString();
        EXPECT_EQ(fresh.memo("NOTE"),
                  edited ? QString("edited %1").arg(act) : QString("memo %1 ").arg(act).repeated(1 + i % 7));
    }
    EXPECT_EQ(seen.size(), workers * rows);
    for (const TagDef &tag : sharedTags()) {
        SCOPED_TRACE(tag.name.toStdString());
        const QList<quint32> expected = expectedOrder(fresh, tag.name);
        EXPECT_EQ(tagOrder(fresh, tag.name), expected);
        EXPECT_EQ(tagOrder(watcher, tag.name), expected);
    }

    if (QByteArray(GetParam()) == "5") { // the log did start over: it never holds more than five posts
        // (the file goes on past the log with the stored tag orders: nothing was written to the
        // log's place past its fifth entry)
        QFile mdx(folder.file("G_Notes.mdx"));
        ASSERT_TRUE(mdx.open(QIODevice::ReadOnly));
        mdx.seek(ProductionIndex::HeaderSize + 5 * 4);
        const QByteArray rest = mdx.read((qint64(ProductionIndex::MaxLogEntries) - 5) * 4);
        EXPECT_EQ(rest.count('\0'), rest.size());
    }

    int code = 0;
    const QByteArray out = qmktest::runPython(R"PY(
import sys, json
from dbfread import DBF
rows = list(DBF(sys.argv[1]))
print(json.dumps([[r['ACTNUMBER'], r['NOTE']] for r in rows]))
)PY",
                                              {path}, &code);
    ASSERT_EQ(code, 0);
    const QJsonArray py = QJsonDocument::fromJson(out).array();
    ASSERT_EQ(py.size(), 1 + workers * rows);
    QSet<QString> pySeen;
    for (const auto &r : py)
        pySeen.insert(r.toArray()[0].toString());
    pySeen.remove("counter");
    EXPECT_EQ(pySeen, seen);
}

TEST(Sharing, KilledWriterLosesNothingItPostedAndTagsStayExact)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("G_Accounts.dbf");
    createShared(path);
    Table watcher;
    watcher.open(path);
    tagOrder(watcher, "ACTNUMBER");
    const int wanted = smallRun() ? 20 : 150;
    auto w = startWorker({"writer", path, "k"});
    int posted = -1;
    QByteArray pending;
    QElapsedTimer clock;
    clock.start();
    while (posted < wanted && clock.elapsed() < 60000) {
        w->waitForReadyRead(1000);
        pending += w->readAllStandardOutput();
        while (pending.contains('\n')) {
            const int nl = int(pending.indexOf('\n'));
            posted = pending.left(nl).toInt();
            pending.remove(0, nl + 1);
        }
    }
    ::kill(pid_t(w->processId()), SIGKILL);
    w->waitForFinished(10000);
    pending += w->readAllStandardOutput();
    for (const QByteArray &line : pending.split('\n'))
        if (!line.trimmed().isEmpty())
            posted = line.toInt();
    ASSERT_GE(posted, wanted);

    Table t;
    t.open(path);
    t.setCurrentTag("ACTNUMBER");
    for (int i = 0; i <= posted; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(t.findKey({QString("k-%1").arg(i, 6, 10, QChar('0'))}));
        EXPECT_EQ(t.memo("NOTE"), QString("row %1").arg(i));
        EXPECT_DOUBLE_EQ(t.number("AMOUNT"), i % 50);
    }
    for (const TagDef &tag : sharedTags()) {
        SCOPED_TRACE(tag.name.toStdString());
        const QList<quint32> expected = expectedOrder(t, tag.name);
        EXPECT_EQ(tagOrder(t, tag.name), expected);
        EXPECT_EQ(tagOrder(watcher, tag.name), expected);
    }
    // The writer held no lock that outlives it: the table can be packed.
    t.close();
    watcher.close();
    Table x;
    x.open(path, true);
    x.pack();
}

// What a mixed writer (DbfWorker.cpp) must have left after its last printed step: each of its
// rows that must be there, may be there, and in which forms.
struct MixedRow
{
    bool must = false;
    bool may = false;
    bool mustBeEdited = false;
    bool mayBeEdited = false;
};

MixedRow expectedMixedRow(int j, int lastPrinted)
{
    MixedRow r;
    const int next = lastPrinted + 1; // the step under way when it was killed, done or not
    if (j > next)
        return r;
    const int editAt = (j + 2) % 5 == 4 ? j + 2 : -1;
    const int deleteAt = (j + 3) % 7 == 6 ? j + 3 : -1;
    r.may = deleteAt < 0 || deleteAt >= next;
    r.must = j <= lastPrinted && (deleteAt < 0 || deleteAt > next);
    r.mustBeEdited = editAt >= 0 && editAt <= lastPrinted;
    r.mayBeEdited = editAt >= 0 && editAt <= next;
    return r;
}

// Sixteen workstations append, rewrite and delete rows of one table while one of them after
// another is killed at a random moment and another starts in its place: every step a writer
// finished is there, a step it was killed in is there wholly or not at all, no row shows another
// row's memo, the tags list exactly the rows, and another program's reader agrees.
TEST(Sharing, SixteenWritersKilledAtRandomLoseNothingTheyPosted)
{
    constexpr int kWriters = 16;
    constexpr int kKillsPerTable = 16; // then a fresh table, so the load never outgrows the test
    const int kills = qmktest::tortureKills(smallRun() ? 8 : 16);
    QRandomGenerator random(qmktest::tortureSeed());
    int killed = 0;
    const qmktest::RecordOnExit recordKills("kills", killed);
    for (int round = 0; killed < kills; ++round) {
        SCOPED_TRACE("table " + std::to_string(round) + ", seed " + std::to_string(qmktest::tortureSeed()));
        qmktest::TempFolder folder;
        const QString path = folder.file("G_Accounts.dbf");
        createShared(path);
        struct Writer
        {
            QString name;
            std::unique_ptr<QProcess> process;
            QByteArray output;
        };
        std::vector<Writer> running;
        std::vector<Writer> done;
        int started = 0;
        const auto startOne = [&] {
            const QString name = QString("w%1").arg(started++, 3, 10, QChar('0'));
            running.push_back(Writer{name, startWorker({"mixed", path, name}), {}});
        };
        for (int w = 0; w < kWriters; ++w)
            startOne();
        for (int k = 0; k < kKillsPerTable && killed < kills; ++k, ++killed) {
            // Their output is read meanwhile, so that no writer waits on a full pipe.
            QElapsedTimer wait;
            wait.start();
            const qint64 until = 20 + random.bounded(200);
            while (wait.elapsed() < until)
                for (Writer &w : running) {
                    w.process->waitForReadyRead(1);
                    w.output += w.process->readAllStandardOutput();
                }
            const size_t victim = random.bounded(quint32(running.size()));
            Writer &w = running[victim];
            ::kill(pid_t(w.process->processId()), SIGKILL);
            w.process->waitForFinished(10000);
            done.push_back(std::move(w));
            running.erase(running.begin() + qsizetype(victim));
            startOne();
        }
        for (Writer &w : running) {
            ::kill(pid_t(w.process->processId()), SIGKILL);
            w.process->waitForFinished(10000);
            done.push_back(std::move(w));
        }
        running.clear();

        // Each writer's last printed step, and every row as the engine and dbfread see it.
        QMap<QString, int> lastPrinted;
        for (Writer &w : done) {
            EXPECT_EQ(w.process->exitStatus(), QProcess::CrashExit)
                << w.name.toStdString()
                << " stopped by itself: " << w.process->readAllStandardError().toStdString();
            int last = -1;
            for (const QByteArray &line : (w.output + w.process->readAllStandardOutput()).split('\n'))
                if (!line.trimmed().isEmpty())
                    last = line.toInt();
            lastPrinted[w.name] = last;
        }
        QMap<QString, QPair<QString, QString>> rows; // name -> (NOTEDESC, NOTE)
        Table t;
        t.open(path);
        t.first();
        ASSERT_EQ(t.text("ACTNUMBER"), "counter");
        for (t.next(); !t.eof(); t.next()) {
            const QString act = t.text("ACTNUMBER");
            EXPECT_FALSE(rows.contains(act)) << "twice: " << act.toStdString();
            rows[act] = {t.text("NOTEDESC"), t.memo("NOTE")};
            EXPECT_DOUBLE_EQ(t.number("AMOUNT"), act.section('-', 1).toInt() % 50) << act.toStdString();
        }
        int checked = 0;
        for (auto it = lastPrinted.cbegin(); it != lastPrinted.cend(); ++it) {
            for (int j = 0; j <= it.value() + 1; ++j) {
                const QString act = QString("%1-%2").arg(it.key()).arg(j, 6, 10, QChar('0'));
                const MixedRow e = expectedMixedRow(j, it.value());
                SCOPED_TRACE(act.toStdString() + " (its writer printed step " + std::to_string(it.value()) + ")");
                if (!rows.contains(act)) {
                    EXPECT_FALSE(e.must) << "lost";
                    continue;
                }
                ++checked;
                EXPECT_TRUE(e.may) << "a row that is gone came back";
                const auto [desc, note] = rows.take(act);
                const bool edited = desc == "edited";
                EXPECT_TRUE(edited ? e.mayBeEdited : !e.mustBeEdited) << "as " << desc.toStdString();
                EXPECT_EQ(note,
                          edited ? QString("edited %1").arg(act)
                                 : QString("row %1 ").arg(act).repeated(1 + j % 9));
            }
        }
        EXPECT_TRUE(rows.isEmpty()) << "rows no writer posted: " << rows.firstKey().toStdString();
        EXPECT_GT(checked, 0);
        for (const TagDef &tag : sharedTags()) {
            SCOPED_TRACE(tag.name.toStdString());
            EXPECT_EQ(tagOrder(t, tag.name), expectedOrder(t, tag.name));
        }
        t.setCurrentTag(QString());
        QStringList engineRows;
        for (t.first(); !t.eof(); t.next())
            engineRows << t.text("ACTNUMBER") + "|" + t.memo("NOTE");
        t.close();
        {
            // No lock outlives its killed writer. The exclusive open drops a row a writer killed
            // inside its post wrote but did not count, which other readers would read until
            // the next append wrote over it; the rows are the same.
            Table alone;
            alone.open(path, true);
            QStringList rowsAlone;
            for (alone.first(); !alone.eof(); alone.next())
                rowsAlone << alone.text("ACTNUMBER") + "|" + alone.memo("NOTE");
            EXPECT_TRUE(rowsAlone == engineRows);
        }

        int code = 0;
        QByteArray err;
        const QByteArray out = qmktest::runPython(R"PY(
import sys, json
from dbfread import DBF
print(json.dumps([r['ACTNUMBER'] + '|' + (r['NOTE'] or '') for r in DBF(sys.argv[1], char_decode_errors='strict')]))
)PY",
                                                  {path}, &code, &err);
        ASSERT_EQ(code, 0) << err.constData();
        QStringList pyRows;
        for (const auto &v : QJsonDocument::fromJson(out).array())
            pyRows << v.toString();
        const QSet<QString> pySet(pyRows.cbegin(), pyRows.cend()),
            engineSet(engineRows.cbegin(), engineRows.cend());
        EXPECT_EQ(pyRows.size(), engineRows.size())
            << "only dbfread reads: "
            << QStringList((pySet - engineSet).values()).join(", ").left(300).toStdString()
            << "; only the engine: "
            << QStringList((engineSet - pySet).values()).join(", ").left(300).toStdString();
        for (qsizetype i = 0; i < std::min(pyRows.size(), engineRows.size()); ++i)
            if (pyRows[i] != engineRows[i]) {
                ADD_FAILURE() << "row " << i << ": dbfread reads " << pyRows[i].toStdString() << ", the engine "
                              << engineRows[i].toStdString();
                break;
            }
        if (HasFailure())
            return;
    }
}

} // namespace

namespace {

TEST(Sharing, TableHoldSeesOpenTablesAndKeepsCursorsOut)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("Held.dbf");
    Table::create(path, dbftest::everyTypeFields());
    EXPECT_FALSE(TableHold::isOpenAnywhere(path));
    {
        Table open;
        open.open(path);
        EXPECT_TRUE(TableHold::isOpenAnywhere(path));
        TableHold hold;
        EXPECT_EQ(hold.tryHold(path), TableHold::Outcome::InUse);
        EXPECT_FALSE(hold.holding());
    }
    EXPECT_FALSE(TableHold::isOpenAnywhere(path));
    TableHold hold;
    ASSERT_EQ(hold.tryHold(path), TableHold::Outcome::Held);
    Table blocked;
    EXPECT_THROW(blocked.open(path), DbfError);
    hold.release();
    EXPECT_NO_THROW(blocked.open(path));
}

} // namespace
