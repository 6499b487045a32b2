#pragma once

#include "platform/dbf/Table.h"

#include <QFile>
#include <QList>
#include <QString>

#include <functional>

namespace dbftest {

// A small table with every field type the program uses.
inline QList<dbf::FieldDef> everyTypeFields()
{
    using dbf::FieldType;
    return {{"NAME", FieldType::Character, 20, 0}, {"AMOUNT", FieldType::Numeric, 12, 2},
            {"COUNT", FieldType::Numeric, 5, 0},   {"BORN", FieldType::Date, 8, 0},
            {"OK", FieldType::Logical, 1, 0},      {"NOTE", FieldType::Memo, 10, 0}};
}

// Appends one row NAME/COUNT (and a memo) and posts it.
inline void appendRow(dbf::Table &t, const QString &name, int count, const QString &note = {})
{
    t.append();
    t.setText("NAME", name);
    t.setInteger("COUNT", count);
    if (!note.isEmpty())
        t.setMemo("NOTE", note);
    t.post();
}

// Creates a table of every field type at `path` and fills it through a cursor of its own, closed
// again before this returns.
inline void createEveryTypeTable(const QString &path, const std::function<void(dbf::Table &)> &fill)
{
    dbf::Table::create(path, everyTypeFields());
    dbf::Table t;
    t.open(path);
    fill(t);
}

// Names of the visible rows in the cursor's current order.
// A file's bytes as they are on the disk (empty when it cannot be read).
inline QByteArray readBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QStringList names(dbf::Table &t, const QString &field = "NAME")
{
    QStringList out;
    for (t.first(); !t.eof(); t.next())
        out << t.text(field);
    return out;
}

} // namespace dbftest
