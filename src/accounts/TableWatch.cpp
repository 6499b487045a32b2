#include "accounts/TableWatch.h"

#include "platform/dbf/DbfError.h"
#include "platform/dbf/Table.h"

namespace accounts {

bool TableWatch::changed()
{
    const bool wasDrawn = mDrawn;
    const quint64 before = mStamp;
    drawn();
    return !wasDrawn || !mDrawn || mStamp != before;
}

void TableWatch::drawn()
{
    mDrawn = false;
    if (!mTable->isOpen())
        return;
    try {
        mStamp = mTable->changeStamp();
        mDrawn = true;
    } catch (const dbf::DbfError &) {
        // A table that cannot be read now is read again next time.
    }
}

} // namespace accounts
