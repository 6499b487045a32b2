/*
 * Takes and lets go of an account's hold, the record lock on its row in the group's accounts
 * table. Both take overloads go through takeAt, which either counts the caller's own edit lock as
 * the hold or opens a private cursor on the table; takeOn works on the caller's cursor and retries
 * while the row is in use. lockRow finds the row by the ACTNUMBER tag, picks among duplicates when
 * asked, locks it and reads it again. release cancels only a lock this object took, and refusal
 * turns the last outcome into a message.
 */
#include "core/AccountHold.h"

#include "core/GroupFiles.h"

#include <QElapsedTimer>
#include <QThread>

namespace qmk {

namespace {

const QString ActNumber = QStringLiteral("ACTNUMBER");

// Text fields keep no trailing blanks, so neither may the number they are compared with.
QString stored(const QString &number)
{
    // Example: "A12  " gives "A12".
    qsizetype n = number.size();
    while (n > 0 && number.at(n - 1) == QLatin1Char(' '))
        --n;
    return number.left(n);
}

} // namespace

AccountHold::~AccountHold()
{
    release();
}

AccountHold::Outcome AccountHold::take(const QString &group, const QString &number)
{
    return takeAt(GroupFiles::path(group, QStringLiteral("_Accounts.dbf")), number, nullptr);
}

AccountHold::Outcome AccountHold::take(const dbf::Table &accounts, const QString &number)
{
    return takeAt(accounts.path(), number, &accounts);
}

AccountHold::Outcome AccountHold::takeAt(const QString &path, const QString &number, const dbf::Table *own)
{
    // Any earlier hold goes first, so one object holds at most one row; mOutcome is set to Gone
    // before the open or the lock, so a throw leaves no stale Held.
    release();
    mNumber = stored(number);
    mOutcome = Outcome::Gone;
    if (own && own->isOpen() && own->holdsRecordLock() && own->text(ActNumber) == mNumber) {
        // This workstation's own edit of the account row holds the lock already; the row was read
        // again when that edit started, so it is there.
        mOutcome = Outcome::Held;
        mHeld = true;
        return mOutcome;
    }
    // The private cursor stays open across takes on the same table and is reopened only when the
    // path differs.
    if (mCursor.isOpen() && mCursor.path() != path)
        mCursor.close();
    if (!mCursor.isOpen())
        mCursor.open(path);
    // No preference is passed here, so of several rows with the number the first one found is
    // locked.
    return mOutcome = lockRow(mCursor, {});
}

AccountHold::Outcome AccountHold::takeOn(dbf::Table &cursor, const QString &number, const Prefer &prefer,
                                         const KeepWaiting &keepWaiting)
{
    release();
    mNumber = stored(number);
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        mOutcome = lockRow(cursor, prefer);
        // Only InUse is tried again; Held, Gone, or a keepWaiting that is empty or returns false
        // ends the loop, and keepWaiting gets the milliseconds waited so far.
        if (mOutcome != Outcome::InUse || !keepWaiting || !keepWaiting(int(waited.elapsed())))
            return mOutcome;
        QThread::msleep(20);
    }
}

AccountHold::Outcome AccountHold::lockRow(dbf::Table &cursor, const Prefer &prefer)
{
    // vanished counts searches made again after the found row disappeared before its lock; with it
    // the search runs at most three times before a missing row gives Gone.
    for (int vanished = 0;; ++vanished) {
        cursor.setCurrentTag(ActNumber);
        // The key search can stop on a neighbouring key, so the row's text is compared as well.
        if (mNumber.isEmpty() || !cursor.findKey({mNumber}) || cursor.text(ActNumber) != mNumber)
            return Outcome::Gone;
        if (prefer) {
            const dbf::Bookmark first = cursor.bookmark();
            bool found = false;
            // Rows with the same number are walked in tag order; when prefer accepts none, the
            // cursor goes back to the first of them.
            for (; !cursor.eof() && cursor.text(ActNumber) == mNumber; cursor.next())
                if ((found = prefer(cursor)))
                    break;
            if (!found)
                cursor.gotoBookmark(first);
        }
        const dbf::Bookmark row = cursor.bookmark();
        try {
            cursor.edit();
        } catch (const dbf::DbfError &e) {
            if (e.isLockConflict())
                return Outcome::InUse;
            // Deleted between the search and the lock: another row of the number may be left.
            if (!cursor.gotoBookmark(row) && vanished < 2)
                continue;
            if (!cursor.gotoBookmark(row))
                return Outcome::Gone;
            // The row is still there, so the fault was not its deletion and goes to the caller.
            throw;
        }
        // Read again under the lock: the row found may have been changed into another account's
        // meanwhile only by a delete, which the lock now keeps out.
        if (cursor.text(ActNumber) != mNumber) {
            cursor.cancel();
            return Outcome::Gone;
        }
        // mHolder may be the caller's cursor, so release() must run before that cursor is
        // destroyed or closed.
        mHolder = &cursor;
        mOwnLock = mHeld = true;
        return Outcome::Held;
    }
}

void AccountHold::release()
{
    // Only a lock this object took is cancelled, and only while its cursor is still editing; a
    // hold that is the account window's own edit, or a takeOn row the caller already posted, is
    // left alone.
    if (mOwnLock && mHolder && mHolder->isOpen() && mHolder->state() != dbf::Table::State::Browse)
        mHolder->cancel();
    mOwnLock = false;
    mHeld = false;
    mHolder = nullptr;
}

dbf::Table *AccountHold::cursor()
{
    return mOwnLock ? mHolder : nullptr;
}

QString AccountHold::goneText(const QString &number)
{
    return QStringLiteral("Account %1 is no longer in this group: another workstation deleted or moved it.")
        .arg(stored(number));
}

QString AccountHold::inUseText(const QString &number)
{
    return QStringLiteral("Account %1 is being changed at another workstation.").arg(stored(number));
}

QString AccountHold::refusal(const QString &notDone) const
{
    QString text;
    switch (mOutcome) {
    case Outcome::Held: return QString();
    // Example: Gone with "The note was not saved." gives the deleted-or-moved sentence followed by
    // that text; InUse instead puts notDone before the request to try again.
    case Outcome::Gone: text = goneText(mNumber); break;
    case Outcome::InUse:
        text = inUseText(mNumber);
        if (!notDone.isEmpty())
            text += QLatin1Char(' ') + notDone;
        return text + QStringLiteral(" Please try again when that workstation has finished with it.");
    }
    return notDone.isEmpty() ? text : text + QLatin1Char(' ') + notDone;
}

} // namespace qmk
