#pragma once

#include "platform/dbf/Table.h"

#include <QString>

namespace qmktest {

// Sets one field of the row whose key field holds the key, or appends that row when there is
// none: what another window or workstation does to a list's table.
inline void writeListRow(const QString &file, const QString &keyField, const QString &key, const QString &field,
                         const QString &value)
{
    dbf::Table t;
    t.open(file);
    bool found = false;
    for (t.first(); !t.eof(); t.next())
        if (t.text(keyField).trimmed() == key) {
            found = true;
            break;
        }
    if (found) {
        t.edit();
    } else {
        t.append();
        t.setText(keyField, key);
    }
    t.setText(field, value);
    t.post();
    t.close();
}

} // namespace qmktest
