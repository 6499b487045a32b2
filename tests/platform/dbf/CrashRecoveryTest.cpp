// Tables stay whole when a process dies in the middle of replacing them (a restore or an update,
// a pack), when another program cuts their files short under a reader, and when a post was cut
// off between writing its row and counting it.
#include "DbfTestSupport.h"

#include "platform/dbf/Dbf.h"
#include "platform/dbf/FileSetCommit.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QtEndian>

#include <csignal>

#include <gtest/gtest.h>

using namespace dbf;
using namespace dbftest;

namespace {

void patchBytes(const QString &path, qint64 offset, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(offset));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

QString memoFor(const QString &name, int i)
{
    return QStringLiteral("memo of %1 ").arg(name).repeated(3 + (i * 7) % 40);
}

// A table whose every row carries its own name in its memo, so a row beside another table's
// memo file shows at once.
void makeTable(const QString &path, const QString &prefix, int rows)
{
    Table::create(path, everyTypeFields(), {{"NAME", "NAME"}});
    Table t;
    t.open(path);
    for (int i = 0; i < rows; ++i) {
        const QString name = QStringLiteral("%1-%2").arg(prefix).arg(i, 3, 10, QChar('0'));
        appendRow(t, name, i, memoFor(name, i));
    }
}

// The prefix every row of the table carries ("old", "new"), after checking that each row's memo
// is its own and the tag lists exactly the rows; empty when the table is mixed or unreadable.
QString wholeTableOf(const QString &path, int *count)
{
    Table t;
    t.open(path);
    QString prefix;
    *count = 0;
    for (t.first(); !t.eof(); t.next()) {
        const QString name = t.text("NAME");
        if (t.memo("NOTE") != memoFor(name, t.integer("COUNT")))
            return QString();
        const QString p = name.section('-', 0, 0);
        if (!prefix.isEmpty() && p != prefix)
            return QString();
        prefix = p;
        ++*count;
    }
    t.setCurrentTag("NAME");
    QStringList byTag = names(t);
    QStringList sorted = byTag;
    sorted.sort();
    if (byTag != sorted || byTag.size() != *count)
        return QString();
    return prefix;
}

std::unique_ptr<QProcess> runWorker(const QStringList &args)
{
    auto p = std::make_unique<QProcess>();
    p->start(QStringLiteral(DBF_WORKER), args);
    EXPECT_TRUE(p->waitForStarted(10000));
    EXPECT_TRUE(p->waitForFinished(60000));
    return p;
}

QStringList workFolders(const QString &folder)
{
    return QDir(folder).entryList({FileSetCommit::workPrefix() + "*"},
                                  QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
}

// A restore or update killed at any step of putting two tables in: the next open finds each
// table whole, old or new, never its new .dbf beside its old .dbt, and nothing left over.
TEST(CrashRecovery, ACommitKilledAtEveryStepLeavesEveryTableWhole)
{
    const struct
    {
        const char *step;
        int n;
        const char *expected; // what the tables are after the next start
    } cases[] = {
        {"commit-staged", 1, "old"},    {"commit-journal", 1, "new"},   {"commit-old-moved", 1, "new"},
        {"commit-new-moved", 1, "new"}, {"commit-old-moved", 3, "new"}, {"commit-new-moved", 4, "new"},
        {"commit-old-moved", 6, "new"}, {"commit-new-moved", 5, "new"}, {"commit-done", 1, "new"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.step) + " #" + std::to_string(c.n));
        qmktest::TempFolder data, incoming;
        makeTable(data.file("A.dbf"), "old", 60);
        makeTable(data.file("B.dbf"), "old", 30);
        makeTable(incoming.file("A.dbf"), "new", 45);
        makeTable(incoming.file("B.dbf"), "new", 70);
        QStringList args{"commit", data.path(), c.step, QString::number(c.n)};
        for (const char *t : {"A", "B"})
            for (const char *ext : {".dbf", ".dbt", ".mdx"})
                args << incoming.file(QString(t) + ext) + "=" + QString(t) + ext;
        const auto worker = runWorker(args);
        EXPECT_EQ(worker->exitStatus(), QProcess::CrashExit) << worker->readAllStandardError().toStdString();

        // What the start-up does first; opening a table does the same.
        FileSetCommit::recover(data.path());
        int countA = 0, countB = 0;
        EXPECT_EQ(wholeTableOf(data.file("A.dbf"), &countA), c.expected);
        EXPECT_EQ(wholeTableOf(data.file("B.dbf"), &countB), c.expected);
        EXPECT_EQ(countA, QByteArray(c.expected) == "new" ? 45 : 60);
        EXPECT_EQ(countB, QByteArray(c.expected) == "new" ? 70 : 30);
        EXPECT_FALSE(FileSetCommit::pending(data.path()));
        EXPECT_TRUE(workFolders(data.path()).isEmpty()) << workFolders(data.path()).join(' ').toStdString();
    }
}

// The next open of a table finishes a commit on its own, before it reads anything.
TEST(CrashRecovery, OpeningATableFinishesAnInterruptedCommitFirst)
{
    qmktest::TempFolder data, incoming;
    makeTable(data.file("A.dbf"), "old", 20);
    makeTable(incoming.file("A.dbf"), "new", 33);
    const auto worker =
        runWorker({"commit", data.path(), "commit-new-moved", "2", incoming.file("A.dbt") + "=A.dbt",
                   incoming.file("A.mdx") + "=A.mdx", incoming.file("A.dbf") + "=A.dbf"});
    ASSERT_EQ(worker->exitStatus(), QProcess::CrashExit);
    ASSERT_TRUE(FileSetCommit::pending(data.path()));
    int count = 0;
    EXPECT_EQ(wholeTableOf(data.file("A.dbf"), &count), "new");
    EXPECT_EQ(count, 33);
    EXPECT_FALSE(FileSetCommit::pending(data.path()));
}

// A pack killed after its mark was written leaves packed copies of the old table. When the table
// is then replaced (a restore, or another program), those copies must not be copied over it.
TEST(CrashRecovery, AStalePackMarkNeverUndoesAReplacedTable)
{
    enum class Then { Nothing, Commit, PlainRename };
    const struct
    {
        const char *label;
        Then then;
        const char *expected;
        int rows;
    } cases[] = {
        {"the pack is finished", Then::Nothing, "old", 20},
        {"a restore replaced the table", Then::Commit, "new", 12},
        {"another program replaced the table", Then::PlainRename, "new", 12},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        qmktest::TempFolder data, incoming;
        makeTable(data.file("T.dbf"), "old", 40);
        {
            Table t;
            t.open(data.file("T.dbf"));
            t.first();
            for (int i = 0; i < 40; ++i) {
                if (i % 2)
                    t.deleteRecord();
                else
                    t.next();
            }
        }
        const auto worker = runWorker({"pack", data.file("T.dbf"), "pack-marked", "1"});
        ASSERT_EQ(worker->exitStatus(), QProcess::CrashExit) << worker->readAllStandardError().toStdString();
        ASSERT_TRUE(QFileInfo::exists(data.file("T.dbf.packed")));
        makeTable(incoming.file("T.dbf"), "new", 12);
        if (c.then == Then::Commit) {
            FileSetCommit::commit(data.path(),
                                  {{incoming.file("T.dbt"), "T.dbt"},
                                   {incoming.file("T.mdx"), "T.mdx"},
                                   {incoming.file("T.dbf"), "T.dbf"}});
            EXPECT_FALSE(QFileInfo::exists(data.file("T.dbf.packed")));
        } else if (c.then == Then::PlainRename) {
            for (const char *ext : {".dbf", ".dbt", ".mdx"})
                ASSERT_EQ(std::rename(QFile::encodeName(incoming.file(QString("T") + ext)).constData(),
                                      QFile::encodeName(data.file(QString("T") + ext)).constData()),
                          0);
        }
        int count = 0;
        EXPECT_EQ(wholeTableOf(data.file("T.dbf"), &count), c.expected);
        EXPECT_EQ(count, c.rows);
        EXPECT_FALSE(QFileInfo::exists(data.file("T.dbf.packed")));
        EXPECT_FALSE(QFileInfo::exists(data.file("T.dbf.packing")));
        EXPECT_FALSE(QFileInfo::exists(data.file("T.dbt.packing")));
    }
}

// A pack killed before its mark leaves its packed copies beside the table: the next start removes
// them, unless the table is held (another workstation may be packing it right now) or the mark
// says the pack is to be finished by the table's next open.
TEST(CrashRecovery, PackedCopiesWithoutAMarkGoAtTheNextStart)
{
    const struct
    {
        const char *name;
        bool marked, held, removed;
    } cases[] = {
        {"killed before its mark", false, false, true},
        {"table held elsewhere", false, true, false},
        {"marked: the open finishes it", true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        qmktest::TempFolder data;
        makeTable(data.file("T.dbf"), "row", 20);
        const QByteArray table = [&] {
            QFile f(data.file("T.dbf"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        for (const char *copy : {"T.dbf.packing", "T.dbt.packing"}) {
            QFile f(data.file(copy));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("half a packed copy");
        }
        if (c.marked) {
            QFile f(data.file("T.dbf.packed"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("packed\n");
        }
        {
            Table holder;
            if (c.held)
                holder.open(data.file("T.dbf"));
            FileSetCommit::recover(data.path());
        }
        EXPECT_EQ(QFileInfo::exists(data.file("T.dbf.packing")), !c.removed);
        EXPECT_EQ(QFileInfo::exists(data.file("T.dbt.packing")), !c.removed);
        EXPECT_EQ(QFileInfo::exists(data.file("T.dbf.packed")), c.marked);
        QFile f(data.file("T.dbf"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), table);
    }
}

quint32 headerCount(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray h = f.read(8);
    return h.size() < 8 ? 0 : qFromLittleEndian<quint32>(h.constData() + 4);
}

// A pack killed from outside at moments spread over the whole of it, as a power cut would: the
// next open finds the table wholly as it was or wholly packed, every row with its own memo, the
// tag listing exactly the rows, another program's reader agreeing, and no work file left after
// the next start.
TEST(CrashRecovery, APackKilledAtAnyMomentLeavesTheTableWholeOldOrPacked)
{
    constexpr int kRows = 3000;
    qmktest::TempFolder pristine;
    makeTable(pristine.file("T.dbf"), "row", kRows);
    QMap<QString, QString> kept; // the rows a pack keeps, with their memos
    {
        // Every third row deleted, every fifth memo rewritten (its old block is left for the pack
        // to drop).
        Table t;
        t.open(pristine.file("T.dbf"));
        for (quint32 r = 1; r <= kRows; ++r) {
            ASSERT_TRUE(t.gotoBookmark(r));
            const QString name = t.text("NAME");
            if (r % 3 == 0) {
                t.deleteRecord();
                continue;
            }
            int count = t.integer("COUNT");
            if (r % 5 == 0) {
                count += 1000;
                t.edit();
                t.setInteger("COUNT", count);
                t.setMemo("NOTE", memoFor(name, count));
                t.post();
            }
            kept[name] = memoFor(name, count);
        }
    }
    const QStringList files{"T.dbf", "T.dbt", "T.mdx"};
    qmktest::TempFolder data;
    const auto prepare = [&] {
        for (const QString &name : QDir(data.path()).entryList(QDir::Files | QDir::Hidden))
            QFile::remove(data.file(name));
        for (const QString &name : files)
            QFile::copy(pristine.file(name), data.file(name));
    };
    const auto startPack = [&](QProcess &p) {
        p.start(QStringLiteral(DBF_WORKER), {"pack", data.file("T.dbf"), "no step: killed from outside", "1"});
        return p.waitForStarted(10000);
    };

    // How long a whole pack takes here, so that the kills fall over all of it.
    qint64 whole = 0;
    {
        prepare();
        QProcess p;
        QElapsedTimer clock;
        clock.start();
        ASSERT_TRUE(startPack(p));
        ASSERT_TRUE(p.waitForFinished(60000));
        whole = clock.elapsed();
        ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        ASSERT_EQ(headerCount(data.file("T.dbf")), quint32(kept.size()));
    }

    const int kills = qmktest::tortureKills(12);
    QRandomGenerator random(qmktest::tortureSeed());
    int killed = 0;     // packs that were over before their moment came are not counted
    int unfinished = 0; // kills that left packed copies without a mark
    const qmktest::RecordOnExit recordKills("kills", killed);
    const qmktest::RecordOnExit recordUnfinished("unfinished", unfinished);
    for (int i = 0; i < kills; ++i) {
        const qint64 at = qint64(double(whole) * (i + random.generateDouble()) / kills);
        SCOPED_TRACE("killed after " + std::to_string(at) + " ms of " + std::to_string(whole) + ", seed "
                     + std::to_string(qmktest::tortureSeed()));
        prepare();
        QProcess p;
        ASSERT_TRUE(startPack(p));
        p.waitForFinished(int(at)); // returns early if the pack is already over
        if (p.state() != QProcess::NotRunning) {
            ++killed;
            ::kill(pid_t(p.processId()), SIGKILL);
            ASSERT_TRUE(p.waitForFinished(30000));
        }

        // The next start clears what the killed pack left unfinished; the next open finishes the
        // pack when it got as far as its mark.
        if (QFileInfo::exists(data.file("T.dbf.packing")) && !QFileInfo::exists(data.file("T.dbf.packed")))
            ++unfinished;
        FileSetCommit::recover(data.path());
        QMap<QString, QString> rows;
        {
            Table t;
            ASSERT_NO_THROW(t.open(data.file("T.dbf")));
            for (t.first(); !t.eof(); t.next()) {
                EXPECT_FALSE(rows.contains(t.text("NAME"))) << t.text("NAME").toStdString();
                rows[t.text("NAME")] = t.memo("NOTE");
            }
            t.setCurrentTag("NAME");
            QStringList sorted = rows.keys();
            EXPECT_EQ(names(t), sorted);
        }
        EXPECT_TRUE(rows == kept) << rows.size() << " rows, " << kept.size() << " expected";
        const quint32 count = headerCount(data.file("T.dbf"));
        EXPECT_TRUE(count == quint32(kRows) || count == quint32(kept.size())) << count;
        const QStringList left =
            QDir(data.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        EXPECT_EQ(left, files) << left.join(' ').toStdString();

        int code = 0;
        QByteArray err;
        const QByteArray out = qmktest::runPython(R"PY(
import sys, json
from dbfread import DBF
print(json.dumps({r['NAME']: r['NOTE'] for r in DBF(sys.argv[1], char_decode_errors='strict')}))
)PY",
                                                  {data.file("T.dbf")}, &code, &err);
        ASSERT_EQ(code, 0) << err.constData();
        const QJsonObject py = QJsonDocument::fromJson(out).object();
        EXPECT_EQ(py.size(), kept.size());
        for (auto it = kept.cbegin(); it != kept.cend(); ++it)
            if (py.value(it.key()).toString() != it.value()) {
                ADD_FAILURE() << "dbfread shows " << it.key().toStdString() << " with another memo";
                break;
            }
        if (HasFailure())
            return;
    }
}

// Another program cuts a table or memo file short while a cursor reads it in place: the cursor
// raises its usual error; the process lives on.
TEST(CrashRecovery, AFileCutShortUnderAReaderGivesAnErrorNotASignal)
{
    for (const char *which : {"table", "memo"}) {
        SCOPED_TRACE(which);
        qmktest::TempFolder folder;
        const QString path = folder.file("T.dbf");
        createEveryTypeTable(path, [](Table &w) {
            appendRow(w, "big", 0, QString("x").repeated(300000));
            for (int i = 1; i < 6000; ++i)
                appendRow(w, QString("row%1").arg(i), i, QString("memo %1").arg(i));
        });
        Table t;
        t.open(path);
        t.first();
        t.next();
        ASSERT_EQ(t.memo("NOTE"), "memo 1");
        if (QByteArray(which) == "table")
            ASSERT_TRUE(QFile::resize(path, 32 * 7 + 1 + 57 * 3));
        else
            ASSERT_TRUE(QFile::resize(folder.file("T.dbt"), 512));
        bool failed = false;
        try {
            for (int i = 0; i < 6000 && !t.eof(); ++i) {
                t.memo("NOTE");
                t.text("NAME");
                t.next();
            }
        } catch (const DbfError &e) {
            failed = true;
            EXPECT_TRUE(e.file().endsWith(QByteArray(which) == "table" ? "T.dbf" : "T.dbt")) << e.what();
        }
        EXPECT_TRUE(failed);
    }
}

// A post killed between writing its row and counting it leaves a row other dBASE readers count;
// the next exclusive open removes it, a shared one leaves the file alone.
TEST(CrashRecovery, ARowPastTheCountGoesAtTheNextExclusiveOpen)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("T.dbf");
    createEveryTypeTable(path, [](Table &t) {
        for (int i = 0; i < 3; ++i)
            appendRow(t, QString("r%1").arg(i), i);
    });
    const qint64 sound = QFileInfo(path).size();
    const qint64 rowsEnd = sound - 1; // before the end-of-file mark
    const qint64 recordLength = 57;
    patchBytes(path, rowsEnd, QByteArray(" half-posted").leftJustified(recordLength, ' '));
    ASSERT_EQ(QFileInfo(path).size(), rowsEnd + recordLength);
    {
        Table shared;
        shared.open(path);
        EXPECT_EQ(shared.recordCount(), 3);
    }
    EXPECT_EQ(QFileInfo(path).size(), rowsEnd + recordLength);
    {
        Table alone;
        alone.open(path, true);
        EXPECT_EQ(alone.recordCount(), 3);
    }
    EXPECT_EQ(QFileInfo(path).size(), sound);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().right(1), "\x1a");
}

// A header count damaged too low leaves many whole rows past it: they are no cut-off post, so
// neither the exclusive open nor a pack drops them; the pack says why it refuses.
TEST(CrashRecovery, RowsPastACountDamagedTooLowAreKeptAndThePackRefuses)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("T.dbf");
    createEveryTypeTable(path, [](Table &t) {
        for (int i = 0; i < 10; ++i)
            appendRow(t, QString("r%1").arg(i), i, QString("memo %1").arg(i));
    });
    const qint64 size = QFileInfo(path).size();
    patchBytes(path, 4, QByteArray("\x04\x00\x00\x00", 4));
    Table alone;
    alone.open(path, true);
    try {
        alone.pack();
        FAIL() << "packed";
    } catch (const DbfError &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("6 rows past the 4")) << e.what();
    }
    alone.close();
    EXPECT_EQ(QFileInfo(path).size(), size);
    patchBytes(path, 4, QByteArray("\x0a\x00\x00\x00", 4)); // the count repaired
    Table t;
    t.open(path);
    EXPECT_EQ(names(t).size(), 10);
}

// A memo pointer into the middle of a dBASE IV memo is damage: the bytes there belong to another
// memo and must not be shown as this one.
TEST(CrashRecovery, APointerIntoTheMiddleOfADbase4MemoIsAnError)
{
    qmktest::TempFolder folder;
    const QString path = folder.file("T.dbf");
    createEveryTypeTable(path, [](Table &t) {
        appendRow(t, "long", 1, QString("another letter's page ").repeated(100));
        appendRow(t, "short", 2, "its own");
    });
    const qint64 headerLength = 32 + 32 * 6 + 1;
    const qint64 noteOffset = 1 + 20 + 12 + 5 + 8 + 1;
    patchBytes(path, headerLength + 57 + noteOffset, QByteArray("         3")); // inside the first memo
    Table t;
    t.open(path);
    t.first();
    EXPECT_EQ(t.memo("NOTE"), QString("another letter's page ").repeated(100));
    t.next();
    EXPECT_THROW(t.memo("NOTE"), DbfError);
}

} // namespace
