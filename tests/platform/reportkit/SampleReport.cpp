/*
 * Builds a fixed sample report on a ReportCanvas by installing four handlers. The before-print
 * handler sets the margins and saves two tab sets. The header draws the title block and the boxed
 * column headings with set 1. The body prints the rows with set 2, and the footer prints the page
 * number and date. Each handler appends its name and the current page to events, so tests can
 * check the order of calls. record builds a fresh canvas and sample, attaches, executes and takes
 * the recording.
 */
#include "SampleReport.h"

using namespace reportkit;

QString SampleReport::accountNumber(int row)
{
    // Row numbers map to account codes spaced by 7: row 0 gives A100000 and row 3 gives A100021.
    return QStringLiteral("A%1").arg(100000 + row * 7);
}

QString SampleReport::accountName(int row)
{
    static const char *const names[] = {"Harper, Ellen", "Okafor, James", "Lindqvist, Maja", "Moreno, Luis",
                                        "Baker, Thomas"};
    // Cycles through the five names and appends the row number, so each row's name is unique: row
    // 7 takes the third name followed by " 7".
    return QString::fromLatin1(names[row % 5]) + QStringLiteral(" %1").arg(row);
}

QString SampleReport::balance(int row)
{
    // Dollars grow by 37 per row and the cents are the row mod 100, padded to two digits: row 5
    // gives $1185.05.
    return QStringLiteral("$%1.%2").arg(1000 + row * 37).arg(row % 100, 2, 10, QLatin1Char('0'));
}

void SampleReport::attach(ReportCanvas &canvas)
{
    // Clears the log so that attaching again starts a fresh record; the handlers capture this, so
    // the sample must outlive the canvas's run.
    events.clear();
    canvas.setOnBeforePrint([this](ReportCanvas &c) {
        events << QStringLiteral("before");
        c.setMarginLeft(0.45);
        c.setMarginRight(0.25);
        c.setMarginTop(0.5);
        c.setMarginBottom(0.5);
        c.clearTabs();
        // Tab set 1 holds the four heading cells, each with a bottom box line; the last cell is
        // right-justified for the balance.
        c.setTab(0.45, Justify::Left, 1.9, 0.02, BoxLineBottom);
        c.setTab(2.45, Justify::Left, 2.45, 0.02, BoxLineBottom);
        c.setTab(5.0, Justify::Left, 2.05, 0.02, BoxLineBottom);
        c.setTab(7.15, Justify::Right, 0.9, 0.02, BoxLineBottom);
        c.saveTabs(1);
        c.clearTabs();
        // Tab set 2 has the same positions and widths without box lines, for the body rows.
        c.setTab(0.45, Justify::Left, 1.9, 0.02);
        c.setTab(2.45, Justify::Left, 2.45, 0.02);
        c.setTab(5.0, Justify::Left, 2.05, 0.02);
        c.setTab(7.15, Justify::Right, 0.9, 0.02);
        c.saveTabs(2);
    });
    canvas.setOnPrintHeader([this](ReportCanvas &c) {
        events << QStringLiteral("header %1").arg(c.currentPage());
        // The previous page's header ends with the top margin at 1.6, so it is reset here before
        // homing.
        c.setMarginTop(0.5);
        c.home();
        c.clearTabs();
        // One centred tab from 0.45 to 8.5 carries all three title lines.
        c.setTab(0.45, Justify::Center, 8.05, 0.05);
        c.setFont(QStringLiteral("Arial"), 11);
        c.setBold(true);
        c.printTab(QStringLiteral("Working"));
        c.setFontSize(16);
        c.newLine();
        c.printTab(QStringLiteral("Status Report"));
        c.newLine();
        c.setFontSize(11);
        c.printTab(QStringLiteral("Denied claims"));
        c.newLine();
        c.setBold(false);
        c.drawLine(0.45, c.yPos() + 0.03, 8.05, c.yPos() + 0.03);
        c.setFont(QStringLiteral("Arial"), 9);
        // Homing at 1.4 puts the headings below the title rule, and 1.6 later puts the body below
        // the headings.
        c.setMarginTop(1.4);
        c.home();
        c.restoreTabs(1);
        c.setBold(true);
        c.printLn(QStringLiteral("\tAccount Number\tAccount Name\tStatus\tBalance"));
        c.setBold(false);
        c.setMarginTop(1.6);
        c.home();
    });
    canvas.setOnPrint([this](ReportCanvas &c) {
        events << QStringLiteral("body %1").arg(c.currentPage());
        for (int row = 0; row < rows; ++row) {
            // Restored before each row rather than once, so every row prints with set 2 even if a
            // handler changed the tabs since the last row.
            c.restoreTabs(2);
            c.printLn(QStringLiteral("\t%1\t%2\t%3\t%4")
                          .arg(accountNumber(row), accountName(row), QStringLiteral("Appealed"), balance(row)));
            // Breaks the page when two or fewer lines remain, but not after the last row, so no
            // empty trailing page is started.
            if (c.linesLeft() <= 2 && row + 1 < rows)
                c.newPage();
        }
    });
    canvas.setOnPrintFooter([this](ReportCanvas &c) {
        events << QStringLiteral("footer %1").arg(c.currentPage());
        c.setFont(QStringLiteral("Arial"), 8);
        c.setMarginBottom(c.bottomWaste() + 0.15);
        c.printFooter(QStringLiteral("Page %1").arg(c.currentPage()), Justify::Right);
        c.printFooter(QStringLiteral("Date: 12/14/2026"), Justify::Left);
        // Puts back a floor of 0.5 when bottomWaste plus 0.15 came out smaller.
        if (c.marginBottom() < 0.5)
            c.setMarginBottom(0.5);
    });
}

ReportRecording SampleReport::record(int rows)
{
    // A fresh canvas and sample keep events and settings of other runs out; the sample lives until
    // execute returns, which the captured this needs.
    ReportCanvas canvas;
    SampleReport sample;
    sample.rows = rows;
    sample.attach(canvas);
    canvas.setTitle(QStringLiteral("Quillmark Report"));
    canvas.execute();
    return canvas.takeRecording();
}
