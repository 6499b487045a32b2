#pragma once

#include <QString>
#include <QStringList>

namespace accounts {

// The account window's fixed lists: the eight orders an account group can be browsed in (the
// position is what QMK.INI [Settings] AccountIndex keeps), and the status and priority lists
// filled as "name" TAB "number".
class AccountLists
{
public:
    static constexpr int SortOrderCount = 8;

    // "Account Name", "Account Number", ... in list order.
    static QStringList sortCaptions();
    // The accounts tag of a position; empty outside 0 to 7.
    static QString sortTag(int position);
    // The position of a tag (case ignored); -1 when the tag is not one of the eight.
    static int sortPosition(const QString &tag);

    // The name part of a list entry ("name" TAB "number").
    static QString entryName(const QString &entry);
    // The number part of a list entry; 0 when there is none.
    static int entryNumber(const QString &entry);

    // The status name shown for a STATTYPE value: the name of the entry at that position
    // (1-based), "[Invalid or Not Set]" when the value is 0 or less or beyond the list.
    static QString statTypeText(const QStringList &statusList, int statType);
};

} // namespace accounts
