#pragma once

#include "platform/dbf/Table.h"

#include <QString>

namespace dbf {

// Puts a cursor back on the tag and the row (or past the end) it was on when it was borrowed,
// whatever happens while it is borrowed, so that whoever shows the cursor keeps its order and
// current row. Given a tag, the cursor is put on it for the borrowing. A cursor that is not open
// when borrowed is left alone.
class BorrowedCursor
{
public:
    explicit BorrowedCursor(Table &table, const QString &tag = QString());
    ~BorrowedCursor();
    BorrowedCursor(const BorrowedCursor &) = delete;
    BorrowedCursor &operator=(const BorrowedCursor &) = delete;

private:
    Table &mTable;
    QString mTag;
    Bookmark mBookmark = 0;
    bool mEof = false;
    bool mBof = false;
    bool mKept = false;
};

} // namespace dbf
