#pragma once

#include "platform/dbf/Table.h"

#include <QDate>
#include <QString>

namespace qmktest {

// Five accounts besides the group's placeholder, each first in one of the account orders (name,
// number, follow-up date, charges, carrier, discharge date, status, user).
struct SortOrderAccount
{
    const char *number;
    const char *name;
    QDate followUp;
    double charges;
    const char *carrier;
    QDate discharge;
    int status;
    const char *user;
};

inline const SortOrderAccount kSortOrderAccounts[] = {
    {"A300", "Carter, Bill", QDate(2026, 5, 1), 700.0, "MEDI", QDate(2025, 12, 1), 3, "002"},
    {"A100", "Adams, Ann", QDate(2026, 4, 1), 900.0, "BCBS", QDate(2025, 11, 5), 2, "001"},
    {"A200", "Baker, Cole", QDate(2026, 2, 1), 300.0, "ZETA", QDate(2025, 10, 9), 4, "003"},
    {"A500", "Evans, Dora", QDate(2026, 3, 1), 100.0, "AAAA", QDate(2025, 9, 9), 5, "004"},
    {"A400", "Diaz, Eli", QDate(2026, 1, 1), 500.0, "BCBS", QDate(2025, 8, 8), 1, "005"},
};

// Appends one account row to an open accounts table and posts it.
inline void appendSortOrderAccount(dbf::Table &accounts, const SortOrderAccount &a)
{
    accounts.append();
    accounts.setText(QStringLiteral("ACTNUMBER"), QString::fromLatin1(a.number));
    accounts.setText(QStringLiteral("ACTNAME"), QString::fromLatin1(a.name));
    accounts.setDate(QStringLiteral("FUDATE"), a.followUp);
    accounts.setNumber(QStringLiteral("TOTALCHGS"), a.charges);
    accounts.setText(QStringLiteral("POLICY1CAR"), QString::fromLatin1(a.carrier));
    accounts.setDate(QStringLiteral("DISCGDATE"), a.discharge);
    accounts.setInteger(QStringLiteral("STATTYPE"), a.status);
    accounts.setText(QStringLiteral("USER"), QString::fromLatin1(a.user));
    accounts.post();
}

} // namespace qmktest
