#pragma once

#include <QString>

#include <functional>

namespace qmk {
class TFrmGauge;
}

namespace dbf {
class Table;
}

namespace accounts {

// Creating, deleting and moving one account of an account group, apart from the
// account window that offers the commands (it asks the questions and checks the
// option key; these routines do the table work). An account number occurs once
// per group, an account and its notes, letters and user-fields row always sit in
// the same group, and a group never loses its last account.
class AccountOps
{
public:
    enum class Outcome {
        Done,
        Refused,     // the last account of its group
        NumberTaken, // the destination already holds an account with this number
        OpenFailed,  // a table could not be opened (OpenDataTable showed why)
        Gone,        // the account is no longer in the group (deleted or moved elsewhere); the user was told
        InUse,       // a row of the account is being changed at another workstation; the user was told
    };

    // The points of a move and a delete at which a test may make the work fail: the hook is
    // called before each row is copied or deleted and before the copies are checked, and
    // whatever it throws is handled as a failure of that step.
    enum class Step {
        CopyNotes,
        CopyLetters,
        CopyFields,
        CopyAccount,
        Verify,
        DeleteNotes,
        DeleteLetters,
        DeleteFields,
        DeleteAccount,
    };
    using StepHook = std::function<void(Step)>;
    static void setStepHook(StepHook hook);

    // New account: the caller's accounts cursor is in append state; gives it the number,
    // the name and the starting values (follow-up in two days, user "000", status,
    // priority and denial type 1, placed today). With a copy source, its patient,
    // responsible party, physician and policy fields are copied too.
    static void fillNewAccount(dbf::Table &account, const QString &number, const QString &name,
                               const dbf::Table *copyFrom = nullptr);
    // The user-fields row of a new account (fields cursor in append state).
    static void fillNewFields(dbf::Table &fields, const QString &number);
    // Whether the accounts cursor's table holds the number (the name); the cursor's tag and
    // position are kept.
    static bool numberExists(dbf::Table &accounts, const QString &number);
    static bool nameExists(dbf::Table &accounts, const QString &name);

    // Appends and posts a new account with its user-fields row to the group's tables.
    // NumberTaken when the number is in use; copyFromNumber names the account whose
    // patient and policy data are copied (empty: none).
    static Outcome createAccount(const QString &group, const QString &number, const QString &name,
                                 const QString &copyFromNumber = QString());

    // Deletes the account with its notes, letters and user-fields row. The account's own row
    // is held first (qmk::AccountHold), so no row of it can be added meanwhile; nothing is
    // deleted when any of its rows is being changed somewhere (InUse, after a message naming
    // the account). The account row goes last, so a failure part-way never leaves rows without
    // their account. Refused for the group's last account.
    static Outcome deleteAccount(const QString &group, const QString &number);

    // Moves the account with its notes, letters and user-fields row to the destination
    // group. Shows "Account Number n already exists in the destination account group."
    // and gives NumberTaken when the number is in use there (always so for the account's
    // own group). The account's own row is held as for a delete (Gone or InUse, after a
    // message, when that cannot be). The rows are first copied into the destination and checked there, then
    // removed here; a failure at any point removes what was copied and puts back what was
    // removed, then raises the error, so the account ends complete in exactly one group.
    // The gauge (optional) goes from 0 to 4.
    static Outcome moveAccount(const QString &group, const QString &number, const QString &destination,
                               qmk::TFrmGauge *gauge = nullptr);
};

} // namespace accounts
