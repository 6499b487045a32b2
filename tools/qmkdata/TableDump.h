#pragma once

#include <QString>
#include <QTextStream>

// Prints a table for support and tests: one line per row in record order, the fields separated
// by tabs (backslash, tab, line feed and carriage return escaped as \\ \t \n \r), or its tags as
// "NAME<TAB>KEY EXPRESSION" lines.
class TableDump
{
public:
    static void rows(const QString &dbfPath, QTextStream &out);
    static void tags(const QString &dbfPath, QTextStream &out);
    static QString escape(const QString &value);
};
