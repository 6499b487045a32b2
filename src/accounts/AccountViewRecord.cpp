/*
 * Decides which account views enter the audit trail: a view counts when the account is not the
 * placeholder and its number differs from the last one recorded.
 */
#include "accounts/AccountViewRecord.h"

namespace accounts {

QString AccountViewRecord::placeholderName()
{
    return QStringLiteral("[Default Patient Account]");
}

bool AccountViewRecord::counts(const QString &accountName)
{
    return accountName != placeholderName();
}

bool AccountViewRecord::isNewView(const QString &accountName, const QString &accountNumber) const
{
    return counts(accountName) && accountNumber != mLast;
}

void AccountViewRecord::recorded(const QString &accountNumber)
{
    // As long as an account number can be.
    mLast = accountNumber.left(80);
}

} // namespace accounts
