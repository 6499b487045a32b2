#pragma once

#include "exchange/ImportLineParser.h"
#include "exchange/ImportRecordWriter.h"

#include <QString>

#include <functional>
#include <stdexcept>

namespace exchange {

class ImportGroupTables;

// The text-file import over a group's open tables, without widgets: each line appends an
// account (with its fields row) or a note, overwrites the account of the same number, or is
// skipped, as the Existing Records choice says.
//
// Records end where a standard reader of separated values (Python's csv module) ends them. A line
// that gives no account number, is too long, holds a value that does not fit its field, opens an
// enclosed value that is never closed, or has delimiters that do not enclose a value whole is
// refused: nothing of it is written, and the
// result names it (with every line its value ran on over). Empty lines at the end of the file are no records and are not refused. An error of the table engine
// ends the import at that line (rows posted before stay); the result says where.
//
// The file is Windows-1252 text (UTF-8 when it starts with the byte-order mark); CR LF, LF and a
// lone CR all end a line, and an enclosed value may hold line breaks.
class ImportTextRun
{
public:
    enum class Overwrite { Always = 1, Never = 2, Prompt = 3 };
    enum class Action { Append = 1, Skip = 2, Replace = 3 };

    struct Hooks
    {
        // Before each line: the line's number (from 1) and the number of lines.
        std::function<void(int line, int count)> progress;
        // Polled before each line; true ends the import.
        std::function<bool()> cancelled;
        // Asked for an existing account when prompting: true replaces it.
        std::function<bool(const QString &accountNumber)> replaceExisting;
        // Lets the window's events run.
        std::function<void()> processEvents;
    };

    struct Result
    {
        int lines = 0;        // lines of the file read, numbered as the refusals number them
        int imported = 0;     // records that appended or replaced a record
        int skipped = 0;      // records of existing accounts left as they were
        int refused = 0;      // lines refused
        QStringList refusals; // "Line n ...", one for each refused line
        bool cancelled = false;
        QString stopped; // "Line n: " + the error that ended the import; empty when it ran to its end

        bool complete() const { return refused == 0 && stopped.isEmpty() && !cancelled; }
    };
    // How many lines of the file one enclosed value may run on over; one still open after them is
    // refused with every line it runs over, up to the one that closes it.
    static constexpr int MaxLinesInValue = 50;

    // Lines of the file, letting events run while counting; -1 when it cannot be read (also when
    // it is not a regular file).
    static int countLines(const QString &path, const std::function<void()> &processEvents = {},
                          qsizetype maxLineBytes = 0);

    ImportTextRun(ImportGroupTables &tables, ImportLayout layout, Overwrite overwrite, QString currentUserNo);

    // A limit other than the reader's default, for lines and for records spanning lines.
    void setMaxLineBytes(qsizetype bytes) { mMaxLineBytes = bytes; }

    // Imports the lines of the file. Throws std::runtime_error when the file cannot be opened.
    Result run(const QString &path, int lineCount, const Hooks &hooks);

    // What to do with a line whose account number pass 1 kept. Looks the number up on the
    // ACTNUMBER order (a found account stays current), then puts the accounts back on their order.
    Action ExistingRecordAction(const QString &accountNumber, const Hooks &hooks);

private:
    // How a record that begins inside an enclosed value ended.
    enum class Spread {
        Whole,     // on one line, or its value closed on a later line
        NotClosed, // the file ended first
        OverLimit  // not closed within MaxLinesInValue more lines
    };
    QString notClosedText(qint64 number, qint64 last, Spread spread) const;

    enum class LineOutcome { Imported, Skipped, Refused };
    LineOutcome importLine(const QString &line, const Hooks &hooks, QString &refusal);

    ImportGroupTables &mTables;
    ImportLayout mLayout;
    Overwrite mOverwrite;
    QString mUserNo;
    qsizetype mMaxLineBytes = 0;
    CarrierNames mCarrierNames;
};

} // namespace exchange
