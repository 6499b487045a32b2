#pragma once

#include "platform/practice/Table.h"

#include <QString>

#include <functional>
#include <optional>

namespace exchange {

class ImportGroupTables;

// Turns the denied and challenged claims of the practice-management system into accounts of a
// group, reading that system's tables where they lie and never writing them. Each claim from a
// start number on whose status is 3 or 4 becomes one account (chart number + ":" + claim
// number) unless the group already has it; carriers the claims name are added to the carriers
// table when the practice system knows them.
class PracticeClaimImport
{
public:
    struct Hooks
    {
        std::function<void(const QString &text)> status;
        std::function<void(int maximum)> progressMaximum;
        std::function<void()> progressStep;
        std::function<bool()> cancelled; // polled before each claim
        std::function<void()> processEvents;
    };

    // The tables, in the order their presence is checked.
    static QStringList requiredFiles();
    // Empty when the folder holds every table; else the message to show ("Invalid folder - ...",
    // "A Medisoft data file is missing - ...").
    static QString checkFolder(const QString &folder);

    // Opens the six tables read-only. On failure returns false, names the file that failed and
    // says why (a cut, damaged or encrypted table, one that cannot be read), the file's path first.
    bool openTables(const QString &folder, QString *failedFile, QString *reason = nullptr);

    // Reads the claims from the start number (the start box's text) to the end of the claims
    // table into the group's open tables. lastClaimNumber is the claim last visited, also when
    // the run is cancelled or fails with an error (PracticeError, dbf::DbfError) that reaches the
    // caller.
    void ImportPracticeClaims(ImportGroupTables &tables, const QString &startText, int &lastClaimNumber,
                              const Hooks &hooks);

private:
    std::optional<practice::Table> mClaims, mTransactions, mPatients, mCarriers, mProviders, mCases;
};

} // namespace exchange
