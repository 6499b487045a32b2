#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QPrinter;

namespace reportkit {

// Printing through the print dialog, which may send the pages to a PDF file instead of a
// printer. The printer writes such a file straight to its name and reports it printed even
// when the disk filled half way, leaving a cut file no reader opens where the old one was. Every
// print path goes through here instead: the pages go to the whole-file writer's temporary file
// and are put in place only when the file is complete, so a failure keeps the old file and says
// why.
class PrinterFile
{
public:
    // Runs `draw`, which prints on `printer` and says whether it finished. A printer that prints to
    // a file gets its name back afterwards. False when the print failed; for a file, *error
    // then says which file and why ("the disk is full"); for a printer it is left empty, for the
    // caller's own words.
    static bool print(QPrinter &printer, const std::function<bool()> &draw, QString *error = nullptr);

    // True when the bytes are a PDF file written to its end: its cross-reference table is where
    // its trailer says and every object is where the table says.
    static bool isWholePdf(const QByteArray &pdf);
};

} // namespace reportkit
