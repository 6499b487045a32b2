// Reads every field of every row of a transactions-like practice-system table (100,000
// rows; 10,000 with QMK_BENCH_SIZE=small) by field name, as the claims import does, and
// compares the time with reading the same file raw (every byte read into memory and summed).
// Prints: figure practice_scan_vs_raw <ratio>x (no goal was set before it was first measured)
#include "AdtWriter.h"

#include "platform/practice/Practice.h"
#include "support/BenchSupport.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// Runs of each side; the best of each is compared.
constexpr int Runs = 11;

const QList<AdtWriter::ColumnSpec> &columns()
{
    // The writer builds its schema from this list, and readTable picks each field's accessor from
    // the same type codes, so one list keeps the two sides in step.
    static const QList<AdtWriter::ColumnSpec> list = {{"Entry Number", 15, 4},
                                                      {"Claim Number", 11, 4},
                                                      {"Chart Number", 4, 8},
                                                      {"Case Number", 11, 4},
                                                      {"Amount", 10, 8},
                                                      {"Procedure Code", 4, 10},
                                                      {"Date From", 3, 4},
                                                      {"Date To", 3, 4},
                                                      {"Date Created", 14, 8},
                                                      {"Units", 12, 2},
                                                      {"Billed", 1, 1},
                                                      {"Description", 20, 40},
                                                      {"Attending Provider", 4, 5},
                                                      {"Insurance Carrier", 4, 5}};
    return list;
}

void writeTable(const QString &path, int rows)
{
    AdtWriter w(columns());
    const QDate base(2023, 1, 1);
    for (int r = 0; r < rows; ++r) {
        const QDate from = base.addDays(r % 700);
        // The values follow the column order. For r = 5: entry 6, claim 2, "CHART005", amount
        // 6.25, code "99205", from 2023-01-06, to 2023-01-08.
        w.addRow({r + 1, r / 4 + 1, QString("CHART%1").arg(r % 5000, 3, 10, QChar('0')), r % 40, (r % 1000) * 1.25,
                  QString::number(99200 + r % 30), from, from.addDays(r % 3), QDateTime(from, QTime(9, 30)), r % 5,
                  r % 2 == 0, QString("Office visit, level %1").arg(r % 5), "DR1", "BC01"},
                 r % 97 == 0);
    }
    w.save(path);
}

quint64 readRaw(const QString &path)
{
    QFile f(path);
    // An unopenable file counts as a sum of zero rather than an error.
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = f.readAll();
    quint64 sum = 0;
    for (char c : bytes)
        sum += quint8(c);
    return sum;
}

quint64 readTable(const QString &path)
{
    practice::Table t = practice::Table::openFile(path);
    quint64 sum = 0;
    for (t.first(); !t.eof(); t.next()) {
        for (const AdtWriter::ColumnSpec &col : columns()) {
            // Codes 4 and 20 are read as text, 3 as dates, 14 as date-times, 10 as money and 1 as
            // booleans. Any other code, such as 15, 11 or 12, is read as an integer, so every
            // field is read by its name.
            switch (col.typeCode) {
            case 4:
            case 20: sum += quint64(t.asText(col.name).size()); break;
            case 3: sum += quint64(t.asDate(col.name).day()); break;
            case 14: sum += quint64(t.asDateTime(col.name).time().minute()); break;
            case 10: sum += quint64(t.asMoney(col.name)); break;
            case 1: sum += t.asBool(col.name) ? 1 : 0; break;
            default: sum += quint64(t.asInteger(col.name));
            }
        }
    }
    return sum;
}

} // namespace

int main()
{
    const bool small = qmkbench::sizeIs("small");
    const int rows = small ? 10000 : 100000;
    QTemporaryDir dir;
    const QString path = dir.filePath("MWTRN.ADT");
    writeTable(path, rows);

    // Both readers feed the sink, and part of it is printed, so neither read's result goes unused.
    quint64 sink = 0;
    // The best-of time is divided by 1e9 and then printed times 1e3 as milliseconds, so it is
    // treated as nanoseconds.
    const double raw = qmkbench::bestOf(Runs, [&] { sink += readRaw(path); }) / 1e9;
    const double scan = qmkbench::bestOf(Runs, [&] { sink += readTable(path); }) / 1e9;
    // Raw at 2 ms and the scan at 30 ms would print 15x.
    const double ratio = scan / raw;
    std::printf("rows %d, file %lld bytes: raw %.2f ms, every field %.2f ms (checksum %llu)\n", rows,
                static_cast<long long>(QFile(path).size()), raw * 1e3, scan * 1e3,
                static_cast<unsigned long long>(sink % 1000));
    // No goal is passed, so only the ratio is reported.
    qmkbench::figure("practice_scan_vs_raw", ratio);
    return 0;
}
