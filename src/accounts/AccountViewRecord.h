#pragma once

#include <QString>

namespace accounts {

// Which views of an account go into the audit trail. An account that stays on screen for a while
// counts as viewed; the group's placeholder account never does, and neither does the account
// recorded last, so moving away and straight back, or saving, does not add another entry.
class AccountViewRecord
{
public:
    // The name of the account every group keeps, which stands for no patient.
    static QString placeholderName();
    // Whether an account of this name starts the wait after which it counts as viewed.
    static bool counts(const QString &accountName);

    // Whether the account on screen is to be recorded as viewed now.
    bool isNewView(const QString &accountName, const QString &accountNumber) const;
    // Notes the account just recorded.
    void recorded(const QString &accountNumber);
    QString lastRecorded() const { return mLast; }

private:
    QString mLast;
};

} // namespace accounts
