/*
 * Saves an open cursor's tag, row and end flags when constructed and restores them in the
 * destructor, so the borrowing scope may move the cursor or change its tag freely.
 */
#include "platform/dbf/BorrowedCursor.h"

namespace dbf {

BorrowedCursor::BorrowedCursor(Table &table, const QString &tag)
    : mTable(table)
{
    if (!mTable.isOpen())
        return;
    mTag = mTable.currentTag();
    mEof = mTable.eof();
    mBof = mTable.bof();
    // When recNo() is 0 no bookmark is taken, and a bookmark of 0 means there is no row to go back
    // to.
    mBookmark = mTable.recNo() != 0 ? mTable.bookmark() : 0;
    mKept = true;
    if (!tag.isNull() && mTable.currentTag().compare(tag, Qt::CaseInsensitive) != 0)
        mTable.setCurrentTag(tag);
}

BorrowedCursor::~BorrowedCursor()
{
    if (!mKept || !mTable.isOpen())
        return;
    try {
        if (mTable.currentTag().compare(mTag, Qt::CaseInsensitive) != 0)
            mTable.setCurrentTag(mTag);
        // Both flags set means no rows at all, and first() reproduces that.
        if (mEof && mBof) {
            mTable.first();
        } else if (mEof) {
            // last() and then next() rebuilds the position past the end; first() and prior()
            // rebuild the one before the start.
            mTable.last();
            mTable.next();
        } else if (mBof) {
            mTable.first();
            mTable.prior();
        } else if (mBookmark != 0) {
            mTable.gotoBookmark(mBookmark);
        }
    } catch (...) {
        // Putting the cursor back is a courtesy; a failure of the borrower has already been raised.
    }
}

} // namespace dbf
