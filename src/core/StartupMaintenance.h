#pragma once

#include <QStringList>

#include <QString>

namespace dbf {
class Table;
}

namespace qmk {

// The maintenance that runs while the program starts, before anyone signs in:
// lost index tags of the global tables come back, a letter-library update
// delivered into the data folder is merged into the master letters, and an
// empty carrier table is built from the carriers typed into the accounts.
class StartupMaintenance
{
public:
    // Adds the tags of every global table whose index file is missing; each
    // rebuild asks for a pack (PackPending). A table whose tags cannot be added
    // (a damaged file) does not stop the others: the engine's message for each
    // such table is returned.
    static QStringList RebuildGlobalIndexes();
    // Packs the twelve global tables when a pack was asked for, then clears the request.
    static void PackGlobalTables();
    // Merges MergeCategories, MergeSubCategories and MergeMasterLetters into
    // the library and deletes them. Sets TableOpenFailed when a table fails to open.
    // An update table that cannot be read is set aside as <name>.damaged, so that
    // it cannot stop every later start, and reported with the path it was moved to.
    static void MergeLetterLibrary();
    // Builds Carriers.dbf from the accounts of every group when it has no rows.
    // groups: the account groups cursor (any order; walked first to last).
    static void BuildCarrierTable(dbf::Table &carriers, dbf::Table &groups);

    struct CarrierMatch
    {
        bool found = false;
        QString key;
    };
    // The carrier of that name whose address (ignoring case), phone and fax
    // equal the account's policy p; otherwise the key a new carrier gets:
    // the name, or the name + " - " + how many carriers already have it.
    static CarrierMatch FindMatchingCarrier(dbf::Table &carriers, const QString &name, const QString &address,
                                            const QString &phone, const QString &fax);
};

} // namespace qmk
