#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace dbf {
class Table;
enum class FieldType : char;
}

namespace accounts {

// What the "Search For" boxes of the account window and the account lookup look for: the text
// typed, read as a value of the field the current order is on, so that "700" finds a total of
// 700.00 and "5/1/26" a follow-up date, not the first row whose key happens to sort after the
// text.
class AccountSearchKeys
{
public:
    // The key for text in a field of this type: an amount for a number ("$1,234.50" is 1234.5),
    // a date in the short date format for a date (none when the text is no date), the text itself
    // for any other field.
    static std::optional<QVariant> keyFor(dbf::FieldType type, const QString &text);
    // The key for text in the table's current order. An order that is not on a single field is
    // searched for the text itself.
    static std::optional<QVariant> keyForOrder(const dbf::Table &accounts, const QString &text);
    // Moves to the first account whose key is at or after the text in the current order, or to
    // the last account when none is. False, with the cursor where it was, when the text is no
    // key of the order. Throws dbf::DbfError.
    static bool seekNearest(dbf::Table &accounts, const QString &text);
};

} // namespace accounts
