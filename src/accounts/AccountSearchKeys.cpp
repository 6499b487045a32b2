/*
 * Turns the text typed into a "Search For" box into a key of the type of the field the accounts
 * table's current order is on, then places the cursor there. seekNearest asks keyForOrder for the
 * key, and keyForOrder passes the field's type to keyFor; without a key the cursor is left where
 * it was.
 */
#include "accounts/AccountSearchKeys.h"

#include "core/DateFormat.h"
#include "core/TextRoutines.h"
#include "platform/dbf/Table.h"

namespace accounts {

std::optional<QVariant> AccountSearchKeys::keyFor(dbf::FieldType type, const QString &text)
{
    switch (type) {
    case dbf::FieldType::Numeric: return QVariant(qmk::ParseAmount(text).toDouble());
    case dbf::FieldType::Date: {
        const QDate d = qmk::DateFormat::parseDate(text);
        if (!d.isValid())
            return std::nullopt;
        return QVariant(d);
    }
    default: return QVariant(text);
    }
}

std::optional<QVariant> AccountSearchKeys::keyForOrder(const dbf::Table &accounts, const QString &text)
{
    // The current tag's name is looked up as a field name; a tag that is no field name gives a
    // negative index.
    const int i = accounts.fieldIndex(accounts.currentTag());
    if (i < 0)
        return QVariant(text);
    return keyFor(accounts.fields().at(i).type, text);
}

bool AccountSearchKeys::seekNearest(dbf::Table &accounts, const QString &text)
{
    const std::optional<QVariant> key = keyForOrder(accounts, text);
    if (!key)
        return false;
    accounts.findNearest({*key});
    // A key past every row leaves the cursor at end of file, so it is moved back to the last
    // account.
    if (accounts.eof())
        accounts.last();
    return true;
}

} // namespace accounts
