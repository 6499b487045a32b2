#pragma once

#include "platform/dbf/Table.h"

#include <QString>

namespace dbf {

// Hands a cursor back on the tag and row it stood on, however the scope that borrowed it ends, so
// a window showing the cursor keeps its order and current row. Given a tag, the cursor is put on
// it for the scope. A row still being added or edited when the scope ends keeps its place; a
// cursor that was closed is left alone.
class CursorKeeper
{
public:
    explicit CursorKeeper(Table &table, const QString &tag = QString());
    ~CursorKeeper();
    CursorKeeper(const CursorKeeper &) = delete;
    CursorKeeper &operator=(const CursorKeeper &) = delete;

private:
    Table &mTable;
    QString mTag;
    Bookmark mRow = 0;
    bool mKept = false;
};

} // namespace dbf
