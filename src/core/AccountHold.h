#pragma once

#include "platform/dbf/Table.h"

#include <QString>

#include <functional>

namespace qmk {

// The one rule for every row that belongs to an account (its notes, its letters, its custom
// fields, the letters a batch files for it): such a row is added, or starts being changed, only
// while the account's own row is held; deleting or moving the account takes the same hold first.
// The hold is the account row's record lock, taken by a cursor of its own and read again under
// that lock, so whichever of two workstations comes second is refused or finds the account gone,
// and no row is ever left without its account.
//
//     qmk::AccountHold hold;
//     if (hold.take(group, number) != qmk::AccountHold::Outcome::Held) {
//         ui::dialogs().warning(hold.refusal(QStringLiteral("The note was not saved.")));
//         return;
//     }
//     ... append and post the note, or put the letter row into edit state ...
//     hold.release(); // or let the hold end with its scope
//
// A row already in edit state keeps its own record lock until it is posted, and a delete or move
// is refused while any row of the account is locked; so only the start of a change needs the hold,
// and an account's row is held for moments, never while a dialog waits for the user.
class AccountHold
{
public:
    enum class Outcome {
        Held,  // the account row is held: rows of the account may be added or locked now
        Gone,  // no account with this number in the group (deleted or moved elsewhere)
        InUse, // another cursor, here or at another workstation, holds the account row
    };

    AccountHold() = default;
    ~AccountHold();
    AccountHold(const AccountHold &) = delete;
    AccountHold &operator=(const AccountHold &) = delete;

    // Holds the account numbered `number` of the group (appState().DataFolder + group +
    // "_Accounts.dbf"). A fault of the table other than the lock raises dbf::DbfError.
    Outcome take(const QString &group, const QString &number);
    // The same for the table a cursor of this workstation has open (the account window's). When
    // that cursor has the account row in edit state itself (the user is typing in it), its lock
    // counts as the hold. The cursor is not moved.
    Outcome take(const dbf::Table &accounts, const QString &number);
    // The same on the caller's own cursor (a batch filing letters, which clears a tick on the row
    // it holds): the cursor is left in edit state on the account row, to be changed and posted
    // by the caller, which ends the hold. Of several rows with the number, the first that
    // `prefer` accepts is held (else the first). While the row is held elsewhere the hold is
    // tried again every few milliseconds for as long as `keepWaiting(waitedMs)` says so (never,
    // when it is empty).
    using Prefer = std::function<bool(const dbf::Table &row)>;
    using KeepWaiting = std::function<bool(int waitedMs)>;
    Outcome takeOn(dbf::Table &cursor, const QString &number, const Prefer &prefer = {},
                   const KeepWaiting &keepWaiting = {});
    Outcome outcome() const { return mOutcome; }
    bool held() const { return mHeld; }
    // Lets the account row go, unchanged. Also done by the hold's end. outcome() still tells what
    // take() found.
    void release();

    // The hold's own cursor, in edit state on the account row (nothing changed), when take()
    // locked the row itself; a delete or a move removes the row through it, which also ends the
    // hold. Null when the hold is the account window's own edit, or not held.
    dbf::Table *cursor();

    // The refusal in the program's words, naming the account, followed by what was not done
    // ("The note was not saved."); empty when held.
    QString refusal(const QString &notDone = QString()) const;
    static QString goneText(const QString &number);
    static QString inUseText(const QString &number);

private:
    Outcome takeAt(const QString &path, const QString &number, const dbf::Table *own);
    // One try at locking the account row on the cursor.
    Outcome lockRow(dbf::Table &cursor, const Prefer &prefer);

    dbf::Table mCursor;
    dbf::Table *mHolder = nullptr; // the cursor holding the row: mCursor or the caller's
    QString mNumber;
    Outcome mOutcome = Outcome::Gone;
    bool mOwnLock = false;
    bool mHeld = false;
};

} // namespace qmk
