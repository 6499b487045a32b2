#pragma once

#include "exchange/ImportLineParser.h"

#include <QString>

#include <functional>
#include <stdexcept>

namespace qmk {

class ImportGroupTables;

// The text-file import over a group's open tables, without widgets: each line appends an
// account (with its fields row) or a note, overwrites the account of the same number, or is
// skipped, as the Existing Records choice says. Errors of the table engine and amounts that are
// not numbers end the import at that line (rows posted before stay) and reach the caller.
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

    // Lines of the file, letting events run while counting; -1 when it cannot be read.
    static int countLines(const QString &path, const std::function<void()> &processEvents = {});

    ImportTextRun(ImportGroupTables &tables, ImportLayout layout, Overwrite overwrite, QString currentUserNo);

    // Imports the lines of the file; returns the number of lines imported or skipped. Throws
    // std::runtime_error when the file cannot be read.
    int run(const QString &path, int lineCount, const Hooks &hooks);

    // What to do with a line whose account number pass 1 kept. Looks the number up on the
    // ACTNUMBER order (a found account stays current), then puts the accounts back on their order.
    Action ExistingRecordAction(const QString &accountNumber, const Hooks &hooks);

private:
    void importLine(const QString &line, const Hooks &hooks);

    ImportGroupTables &mTables;
    ImportLayout mLayout;
    Overwrite mOverwrite;
    QString mUserNo;
};

} // namespace qmk
