#pragma once

#include <QString>

class QTextStream;

namespace practice {

// Prints a practice-system table for support and tests: a line per column (name, type,
// length), then the column names and one line per row, tab-separated, in record order.
// Empty values print as nothing; tabs, line breaks and backslashes in text are escaped.
// Throws PracticeError as opening the table does.
void dumpTable(const QString &path, QTextStream &out);

} // namespace practice
