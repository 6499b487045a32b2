#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace dbf {
class Table;
}

namespace accounts {

// Reads what the account window's table-backed lists offer: the carriers of the three policies,
// the users an account can be assigned to, the denial types, the status and priority lists, and
// the captions of the custom fields. Nothing here shows anything; the window fills its widgets
// from the rows.
class AccountListLoader
{
public:
    // One entry of a list: what it shows and the value stored for it.
    struct Choice
    {
        QString text;
        QString value;
    };

    // The carriers in name order, each as name, key, user field 1, user field 2 and phone. The
    // table keeps its order. Throws dbf::DbfError.
    static QList<QStringList> carrierRows(dbf::Table &carriers);
    // The users by name, the value their EMPMSNUM: from the shared table while it is open (its
    // cursor is put back), otherwise from the file. Empty when the table cannot be read, so the
    // stored value still shows.
    static QList<Choice> userChoices(dbf::Table &shared, const QString &file);
    // The denial types by description, the value their number; read as userChoices() reads.
    static QList<Choice> denialChoices(dbf::Table &shared, const QString &file);
    // A status or priority list ("name" TAB "number" entries): the name, the value the number.
    static QList<Choice> codeChoices(const QStringList &entries);

    // The custom fields the account window shows, in order.
    static QStringList customFields();
    // The caption the group's configuration gives a custom field; empty when it gives none.
    static QString customFieldCaption(const dbf::Table &config, const QString &field);
};

} // namespace accounts
