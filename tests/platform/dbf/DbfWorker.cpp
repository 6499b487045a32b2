// A second workstation for the sharing tests: runs table operations in its own process.
//   dbf_worker append <table> <worker> <rows>   append rows, edit each once, bump the shared counter
//   dbf_worker writer <table> <worker>          append until killed, printing each posted row
//   dbf_worker mixed <table> <worker>           append, edit and delete its own rows until killed,
//                                               printing the number of each step once it is posted
//   dbf_worker hold <table> <recno>             keep a row in edit state until killed
//   dbf_worker commit <folder> <step> <n> <source>=<name>...
//                                               put the files in as one unit, dying (SIGKILL) the
//                                               n-th time the named step is reached
//   dbf_worker pack <table> <step> <n>          pack the table alone, dying at the step the same way
//   dbf_worker churn <table> <how>              append, rename and delete rows of a NAME/COUNT table;
//                                               how: posts (as usual), noindex (with the table's index
//                                               flag cleared, set again after), storecut (noindex, then
//                                               open the NAME tag, dying between the stored tag's bytes
//                                               and its slot)
#include "platform/dbf/FileSetCommit.h"
#include "platform/dbf/ProductionIndex.h"
#include "platform/dbf/StepHook.h"
#include "platform/dbf/Table.h"

#include <QCoreApplication>
#include <QFile>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using dbf::DbfError;
using dbf::Table;

namespace {

void bumpCounter(Table &t)
{
    // Row 1 is shared by every worker: take its lock, read the count fresh, write it back.
    for (;;) {
        t.setCurrentTag(QString());
        t.first();
        try {
            t.edit();
        } catch (const DbfError &e) {
            if (!e.isLockConflict())
                throw;
            QThread::usleep(200);
            continue;
        }
        t.setInteger("COUNT", t.integer("COUNT") + 1);
        t.post();
        return;
    }
}

int append(const QString &path, const QString &worker, int rows)
{
    Table t;
    t.open(path);
    for (int i = 0; i < rows; ++i) {
        const QString act = QString("%1-%2").arg(worker).arg(i, 4, 10, QChar('0'));
        t.append();
        t.setText("ACTNUMBER", act);
        t.setText("NOTEDESC", "new");
        t.setNumber("AMOUNT", (i * 37) % 101);
        t.setMemo("NOTE", QString("memo %1 ").arg(act).repeated(1 + i % 7));
        t.post();
        if (i % 3 == 0)
            bumpCounter(t);
        // Edit a row of this worker posted earlier, found through a tag another process also changes.
        t.setCurrentTag("ACTNUMBER");
        const QString earlier = QString("%1-%2").arg(worker).arg(i / 2, 4, 10, QChar('0'));
        if (!t.findKey({earlier}))
            return 3;
        t.edit();
        t.setText("NOTEDESC", "edited");
        t.setMemo("NOTE", QString("edited %1").arg(earlier));
        t.post();
        t.setCurrentTag(QString());
    }
    t.close();
    return 0;
}

int writer(const QString &path, const QString &worker)
{
    Table t;
    t.open(path);
    for (int i = 0;; ++i) {
        t.append();
        t.setText("ACTNUMBER", QString("%1-%2").arg(worker).arg(i, 6, 10, QChar('0')));
        t.setNumber("AMOUNT", i % 50);
        t.setMemo("NOTE", QString("row %1").arg(i));
        t.post();
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}

// One step i of a mixed writer: append row i; every fifth step rewrite row i-2, every seventh
// delete row i-3. The checker knows from the last step printed which rows must be there and how.
int mixed(const QString &path, const QString &worker)
{
    Table t;
    t.open(path);
    const auto name = [&](int i) { return QString("%1-%2").arg(worker).arg(i, 6, 10, QChar('0')); };
    for (int i = 0;; ++i) {
        t.setCurrentTag(QString());
        t.append();
        t.setText("ACTNUMBER", name(i));
        t.setText("NOTEDESC", "new");
        t.setNumber("AMOUNT", i % 50);
        t.setMemo("NOTE", QString("row %1 ").arg(name(i)).repeated(1 + i % 9));
        t.post();
        t.setCurrentTag("ACTNUMBER");
        if (i % 5 == 4) {
            if (!t.findKey({name(i - 2)}))
                return 3;
            t.edit();
            t.setText("NOTEDESC", "edited");
            t.setMemo("NOTE", QString("edited %1").arg(name(i - 2)));
            t.post();
        }
        if (i % 7 == 6) {
            if (!t.findKey({name(i - 3)}))
                return 3;
            t.deleteRecord();
        }
        std::printf("%d\n", i);
        std::fflush(stdout);
    }
}

int hold(const QString &path, quint32 recno)
{
    Table t;
    t.open(path);
    if (!t.gotoBookmark(recno))
        return 4;
    t.edit();
    std::printf("locked\n");
    std::fflush(stdout);
    for (;;)
        QThread::sleep(1);
}

// Where to die: a crash at a chosen point of a multi-step change, as a power cut would.
QByteArray gDieAt;
int gDieCount = 0;

void dieAtStep(const char *step)
{
    if (gDieAt == step && --gDieCount == 0)
        std::raise(SIGKILL);
}

void dieAt(const QString &step, int n)
{
    gDieAt = step.toUtf8();
    gDieCount = n;
    dbf::setStepHook(dieAtStep);
}

int commit(const QStringList &a)
{
    dieAt(a[3], a[4].toInt());
    QList<dbf::FileSetCommit::File> files;
    for (qsizetype i = 5; i < a.size(); ++i) {
        const qsizetype eq = a[i].lastIndexOf('=');
        files << dbf::FileSetCommit::File{a[i].left(eq), a[i].mid(eq + 1)};
    }
    dbf::FileSetCommit::commit(a[2], files);
    return 0;
}

int pack(const QString &path, const QString &step, int n)
{
    dieAt(step, n);
    Table t;
    t.open(path, true);
    t.pack();
    return 0;
}

int churn(const QString &path, const QString &how)
{
    if (how != "posts")
        dbf::clearMdxFlag(path);
    {
        Table t;
        t.open(path);
        for (int i = 0; i < 30; ++i) {
            t.append();
            t.setText("NAME", QString("n%1").arg((i * 7919) % 53, 3, 10, QChar('0')));
            t.setInteger("COUNT", (i * 31) % 17);
            t.post();
        }
        // Rename every ninth row and delete every eleventh, spread over the old and the new rows.
        for (quint32 r = 3; r <= quint32(t.recordCount()); r += 9) {
            if (!t.gotoBookmark(r))
                continue;
            t.edit();
            t.setText("NAME", QString("m%1").arg(r % 23, 3, 10, QChar('0')));
            t.post();
        }
        for (quint32 r = 5; r <= quint32(t.recordCount()); r += 11)
            if (t.gotoBookmark(r))
                t.deleteRecord();
    }
    if (how == "posts")
        return 0;
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(28) || f.write("\x01", 1) != 1)
        return 5;
    f.close();
    if (how == "storecut") {
        dieAt("mdx-tag-bytes-written", 1);
        Table t;
        t.open(path);
        t.setCurrentTag("NAME");
        return 6; // the store should have ended the process
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    try {
        if (a.size() == 5 && a[1] == "append")
            return append(a[2], a[3], a[4].toInt());
        if (a.size() == 4 && a[1] == "writer")
            return writer(a[2], a[3]);
        if (a.size() == 4 && a[1] == "mixed")
            return mixed(a[2], a[3]);
        if (a.size() == 4 && a[1] == "hold")
            return hold(a[2], a[3].toUInt());
        if (a.size() >= 6 && a[1] == "commit")
            return commit(a);
        if (a.size() == 4 && a[1] == "churn")
            return churn(a[2], a[3]);
        if (a.size() == 5 && a[1] == "pack")
            return pack(a[2], a[3], a[4].toInt());
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 2;
    }
    std::fprintf(stderr, "usage: dbf_worker append|writer|hold ...\n");
    return 1;
}
