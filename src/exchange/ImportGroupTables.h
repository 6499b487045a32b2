#pragma once

#include "platform/dbf/Table.h"

#include <QElapsedTimer>

#include <QString>

namespace exchange {

// The tables an import writes: the group's accounts (ordered by ACTNAME), notes and fields
// (by ACTNUMBER, used apart from the accounts), letters (opened with them, never written), and
// the carriers (by CARRIER). Posts go through postAndFlush.
class ImportGroupTables
{
public:
    dbf::Table TblAccount;
    dbf::Table TblNotes;
    dbf::Table TblFields;
    dbf::Table TblLetters;
    dbf::Table TblCarriers;

    // Rebuilds the group's missing indexes and opens its tables, then Carriers.dbf. False at the
    // first group table that fails (its message already shown); a carriers table that fails only
    // leaves carriers unadded. Sets appState().TableOpenFailed. A group name that is not a valid
    // group name opens nothing.
    bool OpenGroupTables(const QString &group);
    // Cancels pending edits and closes every table.
    void close();
    // Cancels whatever row is left in edit or append state (after a failed line).
    void cancelPending();

    // Posts the row (other workstations see it at once, and a killed program loses nothing it
    // posted) and makes the import's rows durable against a power failure at least every
    // FlushEveryMs; closing makes the rest durable.
    void postAndFlush(dbf::Table &table);

    static constexpr qint64 FlushEveryMs = 1000;

private:
    QElapsedTimer mSinceFlush;
};

} // namespace exchange
