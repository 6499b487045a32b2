#pragma once

#include <QString>
#include <QStringList>

namespace reports {

// The choices of the account status report that depend on an account's values alone.
class StatusReportRules
{
public:
    // The sort texts of the option window, in their list order.
    static QStringList sortNames();
    // The accounts tag for a sort text; any other text sorts by account name.
    static QString sortTag(const QString &sortBy);
    // Whether an account with this status is printed: flags holds "1" at position n for each
    // status type n to print; a status of 0 or less counts as status 1, one beyond the flags
    // is never printed.
    static bool isSelected(const QString &flags, int status);
    // The status name printed for an account: "[Invalid or Not Set]" for a number with no name.
    static QString statusName(const QStringList &names, int status);
    // "1" or "0" for each status type, in order.
    static QString flagsFor(const QList<bool> &ticked);
};

} // namespace reports
