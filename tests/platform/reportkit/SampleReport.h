#pragma once

#include "platform/reportkit/ReportCanvas.h"

#include "support/QtPrinters.h"

#include <QString>
#include <QStringList>

#include <ostream>

// A report of account rows drawn the way the program's reports draw: a
// centred title block, boxed column headings, rows in tab cells, and a footer
// with the date at the left and the page number at the right.
struct SampleReport
{
    int rows = 120;
    QStringList events; // handler calls in order, with the page number

    void attach(reportkit::ReportCanvas &canvas);
    // The recording of a run with the given number of rows (130 make three pages).
    static reportkit::ReportRecording record(int rows);
    static QString accountNumber(int row);
    static QString accountName(int row);
    static QString balance(int row);
};
