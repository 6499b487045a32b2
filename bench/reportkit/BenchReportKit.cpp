// Recording, writing, reading back and replaying to PDF a report of account
// rows, each against writing the same text to a plain file in the same run.
// QMK_BENCH_SIZE=full draws 1,000 pages, small 100.
#include "platform/reportkit/ReportCanvas.h"
#include "platform/reportkit/ReportFile.h"
#include "platform/reportkit/ReportRenderer.h"
#include "support/BenchSupport.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace reportkit;

namespace {

QString row(int i)
{
    static const char *const names[] = {"Harper, Ellen", "Okafor, James", "Lindqvist, Maja", "Moreno, Luis",
                                        "Baker, Thomas"};
    static const char *const statuses[] = {"Appealed", "Denied - Timely Filing", "Pending Review", "Paid in Full"};
    return QStringLiteral("\tA%1\t%2 %3\t%4\t$%5.%6")
        .arg(100000 + i)
        .arg(QLatin1String(names[i % 5]))
        .arg(i)
        .arg(QLatin1String(statuses[i % 4]))
        .arg(1000 + (i * 37) % 90000)
        .arg(i % 100, 2, 10, QLatin1Char('0'));
}

// Draws account rows until the report has the given number of full pages;
// rows receives how many were drawn.
void attach(ReportCanvas &canvas, int pages, int *rows)
{
    canvas.setOnBeforePrint([](ReportCanvas &c) {
        c.setMarginLeft(0.45);
        c.setMarginRight(0.25);
        c.clearTabs();
        c.setTab(0.45, Justify::Left, 1.9, 0.02);
        c.setTab(2.45, Justify::Left, 2.45, 0.02);
        c.setTab(5.0, Justify::Left, 2.05, 0.02);
        c.setTab(7.15, Justify::Right, 0.9, 0.02);
        c.saveTabs(2);
    });
    canvas.setOnPrintHeader([](ReportCanvas &c) {
        c.setFont(QStringLiteral("Arial"), 11);
        c.setBold(true);
        c.home();
        c.printCenter(QStringLiteral("Status Report"), 4.25);
        c.setBold(false);
        c.setFont(QStringLiteral("Arial"), 9);
        c.setMarginTop(1.0);
        c.home();
    });
    canvas.setOnPrint([pages, rows](ReportCanvas &c) {
        for (int i = 0;; ++i) {
            c.restoreTabs(2);
            c.printLn(row(i));
            if (c.linesLeft() <= 2) {
                if (c.currentPage() == pages) {
                    *rows = i + 1;
                    return;
                }
                c.newPage();
            }
        }
    });
    canvas.setOnPrintFooter([](ReportCanvas &c) {
        c.setFont(QStringLiteral("Arial"), 8);
        c.printFooter(QStringLiteral("Page %1").arg(c.currentPage()), Justify::Right);
        c.printFooter(QStringLiteral("Date: 12/14/2026"), Justify::Left);
    });
}

} // namespace

int main(int argc, char **argv)
{
    qmkbench::useOffscreenUnlessSet();
    QApplication app(argc, argv);
    const bool full = qmkbench::sizeIs("full");
    const int pages = full ? 1000 : 100;
    const int runs = full ? 2 : 3;
    QTemporaryDir dir;

    int rows = 0;
    ReportCanvas canvas;
    attach(canvas, pages, &rows);
    const double record = qmkbench::bestOf(runs, [&] { canvas.execute(); });
    const ReportRecording &rec = canvas.recording();

    // Reference: the same rows as text lines in a plain file.
    const QString plainPath = dir.filePath(QStringLiteral("plain.txt"));
    const double plain = qmkbench::bestOf(runs, [&] {
        QFile f(plainPath);
        if (!f.open(QIODevice::WriteOnly))
            std::abort();
        for (int i = 0; i < rows; ++i) {
            f.write(row(i).toUtf8());
            f.write("\n");
        }
        f.close();
    });

    const QString rpt = dir.filePath(QStringLiteral("001RP.RPT"));
    const double write = qmkbench::bestOf(runs, [&] { ReportFile::write(rec, rpt); });
    ReportRecording back;
    const double read = qmkbench::bestOf(runs, [&] { back = ReportFile::read(rpt); });
    if (!(back == rec) || rec.pageCount() != pages) {
        std::fprintf(stderr, "report read back differs or is short (%d pages)\n", rec.pageCount());
        return 1;
    }
    const QString pdf = dir.filePath(QStringLiteral("001RP.PDF"));
    const double toPdf = qmkbench::bestOf(runs, [&] { ReportRenderer::savePdf(rec, pdf); });

    std::printf("# %d pages, %d rows; plain text %.1f ms, record %.1f ms, write %.1f ms (%.1f MB), "
                "read %.1f ms, PDF %.1f ms (%.1f MB)\n",
                rec.pageCount(), rows, plain / 1e6, record / 1e6, write / 1e6, QFile(rpt).size() / 1e6, read / 1e6,
                toPdf / 1e6, QFile(pdf).size() / 1e6);
    // Goals: laying out a row (measuring and justifying its cells) should cost
    // no more than ten times formatting its text; the report file, binary
    // with a checksum per page and synced to disk, within eight times the
    // text file either way; the PDF (fonts embedded, every run drawn) within
    // twenty times, so a PDF costs what its pages cost.
    qmkbench::figure("report_record_vs_plain", record / plain, "<=", 10);
    qmkbench::figure("report_write_vs_plain", write / plain, "<=", 8);
    qmkbench::figure("report_read_vs_plain", read / plain, "<=", 8);
    qmkbench::figure("report_pdf_vs_plain", toPdf / plain, "<=", 20);
    return 0;
}
