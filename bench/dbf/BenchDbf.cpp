// Table engine speed on the accounts table of an account group, as ratios against references
// measured in the same run:
//   scan_vs_raw         full scan reading every field and memo body / reading the files raw (goal <= 4x)
//   scan_vs_dbfread     the Python dbfread reader over the same file / our full scan (goal >= 30x)
//   find_vs_lower_bound find key on ACTNUMBER for every row / std::lower_bound on the keys (goal <= 20x)
//   append_vs_scan      appending every row with all ten tags kept / the full scan (reported)
//   open_first_vs_scan  open and read the first row in ACTNAME order / the full scan (reported)
// QMK_BENCH_SIZE=small uses 10,000 rows, otherwise 100,000.
#include "platform/dbf/Dbf.h"
#include "support/BenchSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <algorithm>
#include <random>
#include <cstdio>
#include <functional>
#include <fcntl.h>
#include <unistd.h>

using namespace dbf;

namespace {

QList<FieldDef> accountsFields()
{
    // Each Character field is built with its given width and no decimals.
    auto c = [](const char *n, int len) { return FieldDef{n, FieldType::Character, len, 0}; };
    // Money fields are 12 wide with 2 decimals, enough for the largest charge fill() writes,
    // 99999.99.
    auto money = [](const char *n) { return FieldDef{n, FieldType::Numeric, 12, 2}; };
    auto small = [](const char *n) { return FieldDef{n, FieldType::Numeric, 6, 0}; };
    auto date = [](const char *n) { return FieldDef{n, FieldType::Date, 8, 0}; };
    auto memo = [](const char *n) { return FieldDef{n, FieldType::Memo, 10, 0}; };
    auto logical = [](const char *n) { return FieldDef{n, FieldType::Logical, 1, 0}; };
    // The list ends with 52 fields, five of them memos. The memo bodies are what the raw read
    // counts in the .dbt file and what the scan reads through text().
    QList<FieldDef> f = {c("ACTNUMBER", 80), c("ACTNAME", 80),   c("PATNAME", 60),   memo("PATADDRESS"),
                         c("PATPHONE", 15),  c("RESPPARTY", 60), c("RESPPHONE", 15), money("TOTALCHGS"),
                         date("ADMITDATE"),  date("DISCGDATE"),  c("PROCCODE", 50),  c("DISCGDIAG", 50),
                         c("ATTENDPHY", 60)};
    for (const char *p : {"POLICY1", "POLICY2", "POLICY3"})
        f << FieldDef{p, FieldType::Character, 80, 0};
    for (const char *p : {"POLICY1CAR", "POLICY2CAR", "POLICY3CAR"})
        f << FieldDef{p, FieldType::Character, 80, 0};
    for (const char *p : {"POLICY1ADD", "POLICY2ADD", "POLICY3ADD"})
        f << memo(p);
    for (const char *p : {"POLICY1PH", "POLICY2PH", "POLICY3PH", "POLICY1FAX", "POLICY2FAX", "POLICY3FAX"})
        f << FieldDef{p, FieldType::Character, 15, 0};
    for (const char *p : {"POLICY1DAT", "POLICY2DAT", "POLICY3DAT", "POLICY1EFF", "POLICY2EFF", "POLICY3EFF"})
        f << date(p);
    for (const char *p : {"POLICY1EMP", "POLICY2EMP", "POLICY3EMP"})
        f << FieldDef{p, FieldType::Character, 60, 0};
    f << c("MISC1", 20) << c("MISC2", 20) << c("MISC3", 50) << money("MISCNUM1") << money("MISCNUM2")
      << date("MISCDATE") << logical("MISCBOOL") << logical("EXPORTED") << date("FUDATE") << small("STATTYPE")
      << memo("STATNOTE") << c("USER", 3) << small("DENIALTYPE") << small("PRIORITY") << date("PLACEDATE");
    return f;
}

// The ten tags each take the name of the field they cover for both of their members. main() uses
// this list twice: once to create the table and once to visit every tag after the fill.
QList<TagDef> accountsTags()
{
    QList<TagDef> tags;
    for (const char *n : {"ACTNUMBER", "ACTNAME", "FUDATE", "DISCGDATE", "POLICY1CAR", "TOTALCHGS", "STATTYPE",
                          "USER", "DENIALTYPE", "PRIORITY"})
        tags << TagDef{n, n};
    return tags;
}

QString actNumber(int i)
{
    // The number is zero-padded to eight digits, so 42 gives "ACT00000042". Text order then
    // matches numeric order, which the sorted lower_bound reference also relies on.
    return QString("ACT%1").arg(i, 8, 10, QChar('0'));
}

void fill(Table &t, int rows)
{
    // Both generators have fixed seeds, so every run writes the same rows and the figures compare
    // like with like.
    QRandomGenerator rng(42);
    const QStringList names = {"Smith", "Jones", "Garcia", "Miller", "Davis", "Lopez", "Wilson", "Moore"};
    const QStringList carriers = {"AETNA", "BLUE CROSS", "CIGNA", "HUMANA", "MEDICARE", "UNITED"};
    std::vector<int> order(static_cast<size_t>(rows));
    for (int i = 0; i < rows; ++i)
        order[size_t(i)] = i;
    // Each number from 0 to rows-1 is used once, but in shuffled order. Appends therefore arrive
    // out of ACTNUMBER order, and the ACTNUMBER tag cannot simply grow at its end.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    const QDate base(2024, 1, 1);
    for (int i = 0; i < rows; ++i) {
        // With eight names taken twice, 64 distinct names occur, such as "Smith, Jones". This
        // gives the ACTNAME tag many duplicate keys.
        const QString name = names[rng.bounded(names.size())] + ", " + names[rng.bounded(names.size())];
        t.append();
        t.setText("ACTNUMBER", actNumber(order[size_t(i)]));
        t.setText("ACTNAME", name);
        t.setText("PATNAME", name);
        t.setMemo("PATADDRESS",
                  QString("%1 Main Street\r\nSpringfield, IL 6270%2").arg(rng.bounded(9999)).arg(i % 10));
        t.setText("PATPHONE", "(217) 555-0100");
        t.setText("RESPPARTY", name);
        // bounded(10000000) is 0 to 9999999, so charges run from 0.00 to 99999.99 in cents.
        t.setNumber("TOTALCHGS", rng.bounded(10000000) / 100.0);
        t.setDate("ADMITDATE", base.addDays(rng.bounded(700)));
        t.setDate("DISCGDATE", base.addDays(rng.bounded(700)));
        t.setText("PROCCODE", "99213 99214");
        t.setText("DISCGDIAG", "J18.9");
        t.setText("ATTENDPHY", "Dr. Example");
        t.setText("POLICY1", QString("POL%1").arg(i));
        t.setText("POLICY1CAR", carriers[rng.bounded(carriers.size())]);
        t.setMemo("POLICY1ADD", "PO Box 1000\r\nHartford, CT 06101");
        t.setDate("POLICY1DAT", base.addDays(rng.bounded(700)));
        t.setDate("FUDATE", base.addDays(rng.bounded(900)));
        t.setInteger("STATTYPE", 1 + rng.bounded(20));
        // STATNOTE gets a rich-text body that differs per row, so every row carries its own memo
        // block.
        t.setMemo("STATNOTE",
                  QString("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Appeal sent %1, "
                          "awaiting the carrier's answer.\\par}")
                      .arg(i));
        // The user number is zero-filled to three characters to fit the 3-wide USER field, so 7
        // becomes "007".
        t.setText("USER", QString::number(rng.bounded(100)).rightJustified(3, '0'));
        t.setInteger("DENIALTYPE", 1 + rng.bounded(12));
        t.setInteger("PRIORITY", 1 + rng.bounded(20));
        t.setBoolean("MISCBOOL", i % 2);
        // post() commits the appended row. Without it the setters above would not be written.
        t.post();
    }
}

// Returns the bytes read from the file, or 0 when it cannot be opened. This gives the floor that
// the engine's full scan is measured against.
qint64 rawRead(const QString &path)
{
    int fd = ::open(path.toLocal8Bit().constData(), O_RDONLY);
    if (fd < 0)
        return 0;
    // The 64 KiB buffer is static, so every call reuses it and nothing is allocated inside the
    // timed pass.
    static char buf[1 << 16];
    qint64 total = 0;
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0)
        total += n;
    ::close(fd);
    return total;
}

// Every side of a figure is timed the same way: the best of the same number of passes.
int passes()
{
    // qEnvironmentVariableIntValue gives 0 when BENCH_PASSES is unset or not a number, so both
    // cases, and any value below 1, fall back to three passes.
    const int n = qEnvironmentVariableIntValue("BENCH_PASSES");
    return n > 0 ? n : 3;
}

// In seconds.
double bestOf(const std::function<void()> &pass)
{
    // qmkbench::bestOf yields nanoseconds. Dividing by 1e9 keeps every side in the same unit as
    // the Python time, which is printed in seconds.
    return qmkbench::bestOf(passes(), pass) / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const bool small = qmkbench::sizeIs("small");
    const int rows = small ? 10000 : 100000;
    QTemporaryDir dir;
    // The memo bodies live in this second file. Both the raw read and the scan cover it, so the
    // two sides read the same bytes.
    const QString path = dir.filePath("G_Accounts.dbf");
    const QString dbt = dir.filePath("G_Accounts.dbt");
    std::printf("bench_dbf: %d rows of the accounts table with ten tags\n", rows);

    // Append every row, then bring all ten tags up to date (as the next reader of each would).
    Table::create(path, accountsFields(), accountsTags());
    // Appending is timed once rather than best of passes, because each pass would need a fresh
    // table.
    const double appendTime = qmkbench::timed([&] {
                                  Table t;
                                  t.open(path);
                                  fill(t, rows);
                                  for (const TagDef &tag : accountsTags()) {
                                      t.setCurrentTag(tag.name);
                                      t.first();
                                  }
                                  // flush() is inside the timed block, so writing the data and
                                  // index files to disk counts toward the append.
                                  t.flush();
                                  t.close();
                              })
        / 1e9;

    // Raw read of the same files (warm, like the scan).
    rawRead(path);
    // The untimed first reads pull both files into the cache, so the raw side starts as warm as
    // the scan does.
    rawRead(dbt);
    qint64 bytes = 0;
    const double rawTime = bestOf([&] { bytes = rawRead(path) + rawRead(dbt); });

    // Full scan: every field of every row, memo bodies included.
    Table t;
    t.open(path);
    // Field count and types are fetched once outside the timed pass, so the scan loop spends its
    // time only in the engine's accessors.
    const int fields = t.fieldCount();
    std::vector<FieldType> types;
    for (const FieldDef &f : t.fields())
        types.push_back(f.type);
    // sink accumulates every value read so the reads are not discarded. It is printed at the end
    // as a checksum.
    qint64 sink = 0;
    int seen = 0;
    const double scanTime = bestOf([&] {
        // seen is reset on each pass, so the check below tests the row count of a single pass.
        seen = 0;
        for (t.first(); !t.eof(); t.next()) {
            for (int f = 0; f < fields; ++f) {
                switch (types[size_t(f)]) {
                case FieldType::Character:
                case FieldType::Memo: sink += t.text(f).size(); break;
                case FieldType::Numeric: sink += qint64(t.number(f)); break;
                case FieldType::Date: sink += t.date(f).toJulianDay(); break;
                case FieldType::Logical: sink += t.boolean(f); break;
                }
            }
            ++seen;
        }
    });
    if (seen != rows) {
        std::fprintf(stderr, "scan saw %d rows, expected %d\n", seen, rows);
        return 1;
    }

    // dbfread over the same file, timed inside Python (interpreter start not counted), best of the
    // same number of passes as our scan.
    QProcess py;
    // With -c, sys.argv[1] is the table path and sys.argv[2] is the pass count. The script prints
    // only its best pass, in seconds.
    py.start("/usr/bin/python3",
             {"-c", R"PY(
import sys, time
from dbfread import DBF
t = DBF(sys.argv[1], char_decode_errors='replace')
best = None
for p in range(int(sys.argv[2])):
    start = time.perf_counter()
    n = 0
    for r in t:
        for v in r.values():
            n += 1
    took = time.perf_counter() - start
    best = took if best is None else min(best, took)
print(best)
)PY",
              path, QString::number(passes())});
    py.waitForFinished(-1);
    const double dbfreadTime = py.readAllStandardOutput().trimmed().toDouble();

    // Find key on ACTNUMBER for every row in random order, against std::lower_bound.
    std::vector<QString> keys;
    for (int i = 0; i < rows; ++i)
        keys.push_back(actNumber(i));
    // A separate seed (11) gives a probe order unrelated to the append order.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(11));
    t.setCurrentTag("ACTNUMBER");
    bool allFound = true;
    const double findTime = bestOf([&] {
        for (const QString &k : keys)
            allFound = t.findKey({k}) && allFound;
    });
    if (!allFound) {
        std::fprintf(stderr, "a key was not found\n");
        return 1;
    }
    std::vector<QByteArray> sorted;
    for (int i = 0; i < rows; ++i)
        sorted.push_back(actNumber(i).toLatin1().leftJustified(80, ' '));
    std::sort(sorted.begin(), sorted.end());
    const double lowerBoundTime = bestOf([&] {
        for (const QString &k : keys) {
            // The probe is converted and padded inside the timed loop, so the reference also pays
            // for turning each QString into a key.
            const QByteArray probe = k.toLatin1().leftJustified(80, ' ');
            auto it = std::lower_bound(sorted.begin(), sorted.end(), probe);
            sink += it - sorted.begin();
        }
    });
    // The scan table is closed so the open test below starts from a table no one holds open.
    t.close();

    // Open and read the first row in ACTNAME order.
    const double openTime = bestOf([&] {
        // A new Table is made on each pass, so opening the files and selecting the tag are part of
        // the time, not just reading one row.
        Table o;
        o.open(path);
        o.setCurrentTag("ACTNAME");
        o.first();
        sink += o.text("ACTNAME").size();
    });

    std::printf("raw read %.3fs (%lld bytes), scan %.3fs, dbfread %.3fs, find %.3fs, lower_bound %.4fs, "
                "append %.3fs, open+first %.3fs (checksum %lld)\n",
                rawTime, bytes, scanTime, dbfreadTime, findTime, lowerBoundTime, appendTime, openTime, sink);
    qmkbench::figure("scan_vs_raw", scanTime / rawTime, "<=", 4);
    // This ratio is inverted: dbfread's time over ours, with a floor of 30 rather than a ceiling.
    qmkbench::figure("scan_vs_dbfread", dbfreadTime / scanTime, ">=", 30);
    qmkbench::figure("find_vs_lower_bound", findTime / lowerBoundTime, "<=", 20);
    // The append and open figures are printed with no goal, for reference only.
    qmkbench::figure("append_vs_scan", appendTime / scanTime);
    qmkbench::figure("open_first_vs_scan", openTime / scanTime);
    return 0;
}
