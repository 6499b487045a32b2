#include "core/AccountHold.h"

#include "core/GroupFiles.h"

namespace qmk {

namespace {

const QString ActNumber = QStringLiteral("ACTNUMBER");

// Text fields keep no trailing blanks, so neither may the number they are compared with.
QString stored(const QString &number)
{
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
    if (mCursor.isOpen() && mCursor.path() != path)
        mCursor.close();
    if (!mCursor.isOpen())
        mCursor.open(path);
    mCursor.setCurrentTag(ActNumber);
    if (mNumber.isEmpty() || !mCursor.findKey({mNumber}) || mCursor.text(ActNumber) != mNumber)
        return mOutcome;
    const dbf::Bookmark row = mCursor.bookmark();
    try {
        mCursor.edit();
    } catch (const dbf::DbfError &e) {
        if (e.isLockConflict()) {
            mOutcome = Outcome::InUse;
            return mOutcome;
        }
        // Deleted between the search and the lock: the row is gone, not faulty.
        if (!mCursor.gotoBookmark(row))
            return mOutcome;
        throw;
    }
    // Read again under the lock: the row found may have been changed into another account's
    // meanwhile only by a delete, which the lock now keeps out.
    if (mCursor.text(ActNumber) != mNumber) {
        mCursor.cancel();
        return mOutcome;
    }
    mOwnLock = mHeld = true;
    mOutcome = Outcome::Held;
    return mOutcome;
}

void AccountHold::release()
{
    if (mOwnLock && mCursor.isOpen() && mCursor.state() != dbf::Table::State::Browse)
        mCursor.cancel();
    mOwnLock = false;
    mHeld = false;
}

dbf::Table *AccountHold::cursor()
{
    return mOwnLock ? &mCursor : nullptr;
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
