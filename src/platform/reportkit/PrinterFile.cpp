/*
 * Prints a report either straight to a printer or, when the printer has an output file name, into
 * a whole-file writer's temporary file that replaces the target only after the written bytes pass
 * a structural PDF check. isWholePdf walks the file's trailer, cross-reference table and object
 * headers. print swaps the printer's file name for the temporary path around the draw call, always
 * puts it back, and turns each failure into a message naming the file and its cause.
 */
#include "platform/reportkit/PrinterFile.h"

#include "platform/ini/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QPrinter>
#include <QScopeGuard>

#include <cerrno>

namespace reportkit {

bool PrinterFile::isWholePdf(const QByteArray &pdf)
{
    // The end is checked on the trimmed bytes so trailing line breaks after %%EOF do not matter,
    // while the start and all offsets are checked on the untrimmed bytes.
    const QByteArray end = pdf.trimmed();
    if (!pdf.startsWith("%PDF-") || !end.endsWith("%%EOF"))
        return false;
    const qsizetype startxref = end.lastIndexOf("startxref");
    if (startxref < 0)
        return false;
    bool ok = false;
    // The number between "startxref" (9 characters) and the closing "%%EOF" (5 characters) is the
    // byte offset of the cross-reference table, which must lie inside the file and begin with
    // "xref".
    const qint64 xref = end.mid(startxref + 9, end.size() - 5 - startxref - 9).trimmed().toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= pdf.size() || pdf.mid(xref, 4) != "xref")
        return false;
    // Subsections of "first count" lines, each followed by count entries "offset generation n|f".
    qsizetype at = xref + 4;
    // Skips any line breaks, then returns the trimmed text up to the next CR or LF, advancing
    // `at`; at the end of the bytes it returns an empty line.
    const auto nextLine = [&]() -> QByteArray {
        while (at < pdf.size() && (pdf[at] == '\r' || pdf[at] == '\n'))
            ++at;
        const qsizetype start = at;
        while (at < pdf.size() && pdf[at] != '\r' && pdf[at] != '\n')
            ++at;
        return pdf.mid(start, at - start).trimmed();
    };
    for (;;) {
        // A line that is not a "first count" pair ends the table; the file counts as whole only
        // when that line is "trailer", so an empty or cut line fails.
        const QList<QByteArray> head = nextLine().split(' ');
        if (head.size() != 2)
            return head.size() == 1 && head.first() == "trailer";
        bool firstOk = false, countOk = false;
        const qint64 first = head[0].toLongLong(&firstOk);
        const qint64 count = head[1].toLongLong(&countOk);
        // More entries than the file has bytes cannot be real, so such a count is refused before
        // the entry loop runs.
        if (!firstOk || !countOk || count < 0 || count > pdf.size())
            return false;
        for (qint64 i = 0; i < count; ++i) {
            const QList<QByteArray> entry = nextLine().split(' ');
            if (entry.size() < 3)
                return false;
            // Only entries marked "n" point at an object; free entries ("f") have nothing to
            // check.
            if (entry[2] != "n")
                continue;
            const qint64 offset = entry[0].toLongLong(&ok);
            // The object header expected at the offset, for example subsection first 10, entry 2,
            // generation 0 gives "12 0 obj".
            const QByteArray object =
                QByteArray::number(first + i) + ' ' + QByteArray::number(entry[1].toLongLong()) + " obj";
            if (!ok || offset <= 0 || pdf.mid(offset, object.size()) != object)
                return false;
        }
    }
}

bool PrinterFile::print(QPrinter &printer, const std::function<bool()> &draw, QString *error)
{
    // An empty output file name means the pages go to a printing device, so nothing is staged and
    // draw's result is returned as it is.
    const QString target = printer.outputFileName();
    if (target.isEmpty())
        return draw();
    const QString shown = QDir::toNativeSeparators(target);
    const auto failed = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("The PDF file %1 could not be written: %2. A file of that name keeps its old "
                                    "contents.")
                         .arg(shown, reason);
        return false;
    };
    // The whole-file writer provides the temporary path and, on commit, the move into place; until
    // then the target keeps its old contents.
    ini::WholeFile file(target);
    if (!file.open())
        return failed(file.errorString());
    printer.setOutputFileName(file.tempPath());
    bool drawn = false;
    int code = 0;
    {
        // The guard restores the caller's file name on leaving this block, even when draw throws,
        // so the printer never keeps pointing at the temporary file.
        const auto putBack = qScopeGuard([&] { printer.setOutputFileName(target); });
        // errno is cleared first so that the value read after draw comes from the writes made
        // while drawing.
        errno = 0;
        drawn = draw();
        code = errno;
    }
    // The printer writes without checking its writes: a file that came out cut is told by its
    // end, and the cause by the system's last word, when it was one of a full disk.
    const bool full = code == ENOSPC || code == EDQUOT || code == EFBIG;
    const auto cause = [&] {
        return full ? ini::WholeFile::reasonOf(code) : QStringLiteral("the file came out incomplete");
    };
    // A draw that reports failure gets the disk-full reason when errno shows one, otherwise a
    // general printer message.
    if (!drawn)
        return failed(full ? cause() : QStringLiteral("the printer could not write it"));
    QFile written(file.tempPath());
    // A draw that reports success is still checked: a temporary file that cannot be reopened or is
    // not a whole PDF fails with the disk reason or "incomplete".
    if (!written.open(QIODevice::ReadOnly) || !isWholePdf(written.readAll()))
        return failed(cause());
    written.close();
    // Commit is the only step that replaces the target; its error text is passed on as the reason.
    if (!file.commit())
        return failed(file.errorString());
    return true;
}

} // namespace reportkit
