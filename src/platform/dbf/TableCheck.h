#pragma once

#include <QString>

namespace dbf {

// Tells whether a file is a table this engine can open, from its header and size alone, without
// opening it as a table (which would take locks and bring its index up to date). Used before a
// delivered or restored file may replace a table.
class TableCheck
{
public:
    // Empty when the file looks like a sound table; else the cause, in words a user can act on.
    static QString problem(const QString &dbfPath);
};

} // namespace dbf
