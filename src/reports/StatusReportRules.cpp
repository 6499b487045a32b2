/*
 * Maps the status report's sort choices to their field tags, reads a status number's tick from a
 * flag string, names status numbers, and builds flag strings from tick lists. A sort name not in
 * the table falls back to ACTNAME, the first entry's tag.
 */
#include "reports/StatusReportRules.h"

#include <array>

namespace reports {

namespace {

struct SortEntry
{
    const char *name;
    const char *tag;
};

// sortNames lists the entries in this order.
constexpr std::array<SortEntry, 8> kSorts{{
    {"Account Name", "ACTNAME"},
    {"Account Number", "ACTNUMBER"},
    {"Follow-up Date", "FUDATE"},
    {"Primary Carrier", "POLICY1CAR"},
    {"Total Charges", "TOTALCHGS"},
    {"Discharge Date", "DISCGDATE"},
    {"Account Status", "STATTYPE"},
    {"Assigned User", "USER"},
}};

} // namespace

QStringList StatusReportRules::sortNames()
{
    QStringList names;
    for (const SortEntry &e : kSorts)
        names << QString::fromLatin1(e.name);
    return names;
}

QString StatusReportRules::sortTag(const QString &sortBy)
{
    for (const SortEntry &e : kSorts)
        if (sortBy == QLatin1String(e.name))
            return QString::fromLatin1(e.tag);
    return QStringLiteral("ACTNAME");
}

bool StatusReportRules::isSelected(const QString &flags, int status)
{
    // A status of 0 or less reads the first flag, so flags "10" select status -1 and status 1
    // alike. A status past the end of the flags is not selected.
    const int position = status <= 0 ? 1 : status;
    if (position > flags.size())
        return false;
    return flags.at(position - 1) == QLatin1Char('1');
}

QString StatusReportRules::statusName(const QStringList &names, int status)
{
    if (status < 1 || status > names.size())
        return QStringLiteral("[Invalid or Not Set]");
    return names.at(status - 1);
}

QString StatusReportRules::flagsFor(const QList<bool> &ticked)
{
    QString flags;
    for (bool on : ticked)
        flags += on ? QLatin1Char('1') : QLatin1Char('0');
    return flags;
}

} // namespace reports
