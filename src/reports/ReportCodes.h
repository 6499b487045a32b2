#pragma once

#include <QString>
#include <QStringList>

namespace reports {

// How the reports show and select codes (status, priority, denial type) that are kept as
// numbers. A number without a name is still shown, under its number, and an account whose status
// has no name is still selectable, by the last entry of the status list, so no account drops out
// of a report because a name was deleted or never given.
class ReportCodes
{
public:
    // The printed form of a code that no name can be found for.
    static QString invalidName() { return QStringLiteral("[Invalid or Not Set]"); }
    // "[Invalid or Not Set] (7)": a code without a name, under its number.
    static QString unnamed(int number);
    // Name number n (1-based) of names; unnamed(n) when there is none.
    static QString nameAt(const QStringList &names, int number);
    // The entry after the status names in the status lists of the option windows: it selects
    // the accounts whose status number has no name.
    static QString unnamedStatusEntry() { return invalidName(); }
    // Whether flags (one "1"/"0" per status name, then the flag of unnamedStatusEntry()) select
    // an account of this status: a status with a name reads its own flag; one without (0 or
    // less, or beyond the namedCount names) reads the flag after them, the entry it is printed
    // under.
    static bool statusSelected(const QString &flags, int status, int namedCount);
};

} // namespace reports
