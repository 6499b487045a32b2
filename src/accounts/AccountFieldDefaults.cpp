/*
 * Maps the field being left to the copy it asks for, and checks whether the current row takes that
 * copy. Both functions are static and keep no state.
 */
#include "accounts/AccountFieldDefaults.h"

#include "platform/dbf/Table.h"

#include <QStringList>

namespace accounts {

std::optional<AccountFieldDefaults::Copy> AccountFieldDefaults::copyOnLeaving(const QString &field)
{
    // Leaving any of these, the discharge date included, asks for the admission date to go into
    // the discharge date.
    static const QStringList dates{
        QStringLiteral("ADMITDATE"),  QStringLiteral("DISCGDATE"),  QStringLiteral("POLICY1EFF"),
        QStringLiteral("POLICY1DAT"), QStringLiteral("POLICY2EFF"), QStringLiteral("POLICY2DAT"),
        QStringLiteral("POLICY3EFF"), QStringLiteral("POLICY3DAT"), QStringLiteral("MISCDATE")};
    // Names are compared exactly, so field names must come in upper case.
    if (field == QLatin1String("PATNAME"))
        return Copy{QStringLiteral("RESPPARTY"), QStringLiteral("PATNAME")};
    if (field == QLatin1String("PATPHONE"))
        return Copy{QStringLiteral("RESPPHONE"), QStringLiteral("PATPHONE")};
    if (dates.contains(field))
        return Copy{QStringLiteral("DISCGDATE"), QStringLiteral("ADMITDATE")};
    return std::nullopt;
}

bool AccountFieldDefaults::applies(const dbf::Table &account, const Copy &copy)
{
    // A target that holds a value is never overwritten, and a null source copies nothing.
    return account.isNull(copy.target) && !account.isNull(copy.source);
}

} // namespace accounts
