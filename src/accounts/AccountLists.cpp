/*
 * Translates between the account window's sort positions, captions and index tags through one
 * fixed table, and reads status and priority entries by their first segment (the name) and second
 * segment (the number).
 */
#include "accounts/AccountLists.h"

#include "core/TextRoutines.h"

namespace accounts {

namespace {

struct SortOrder
{
    const char *caption;
    const char *tag;
};

// An entry's index here is the position that sortTag and sortPosition use, so caption and tag must
// stay paired.
constexpr SortOrder kOrders[AccountLists::SortOrderCount] = {
    {"Account Name", "ACTNAME"},       {"Account Number", "ACTNUMBER"}, {"Follow-up Date", "FUDATE"},
    {"Primary Carrier", "POLICY1CAR"}, {"Total Charges", "TOTALCHGS"},  {"Discharge Date", "DISCGDATE"},
    {"Account Status", "STATTYPE"},    {"Assigned User", "USER"},
};

} // namespace

QStringList AccountLists::sortCaptions()
{
    QStringList captions;
    for (const SortOrder &o : kOrders)
        captions << QString::fromLatin1(o.caption);
    return captions;
}

QString AccountLists::sortTag(int position)
{
    // A position outside the table gives an empty tag instead of reading past the array.
    if (position < 0 || position >= SortOrderCount)
        return QString();
    return QString::fromLatin1(kOrders[position].tag);
}

int AccountLists::sortPosition(const QString &tag)
{
    // Tags match without regard to case; an unknown tag gives -1.
    for (int i = 0; i < SortOrderCount; ++i)
        if (tag.compare(QLatin1String(kOrders[i].tag), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString AccountLists::entryName(const QString &entry)
{
    return qmk::ItemSegment(entry, 1);
}

int AccountLists::entryNumber(const QString &entry)
{
    // A second segment that is not a number gives 0, since toInt returns 0 on failure.
    return qmk::ItemSegment(entry, 2).trimmed().toInt();
}

QString AccountLists::statTypeText(const QStringList &statusList, int statType)
{
    // statType is 1-based, so 1 reads entry 0. Zero, negative values and numbers beyond the list
    // give the placeholder, and names are cut to 40 characters.
    if (statType <= 0 || statType > statusList.size())
        return QStringLiteral("[Invalid or Not Set]");
    return entryName(statusList.at(statType - 1)).left(40);
}

} // namespace accounts
