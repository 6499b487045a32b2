#include "platform/dbf/CursorKeeper.h"

namespace dbf {

CursorKeeper::CursorKeeper(Table &table, const QString &tag)
    : mTable(table)
{
    if (!mTable.isOpen())
        return;
    mTag = mTable.currentTag();
    mRow = mTable.bookmark();
    mKept = true;
    if (!tag.isNull())
        mTable.setCurrentTag(tag);
}

CursorKeeper::~CursorKeeper()
{
    if (!mKept || !mTable.isOpen() || mTable.state() != Table::State::Browse)
        return;
    try {
        mTable.setCurrentTag(mTag);
        if (mRow)
            mTable.gotoBookmark(mRow);
    } catch (const std::exception &) {
        // Only the cursor's place is lost; the rows are as the scope left them.
    }
}

} // namespace dbf
