#pragma once

#include <QString>
#include <QStringList>

namespace exchange {

// The fixed lists of labels a configuration set names its values with, and where each label's
// value goes: straight into a field of the group's tables, or into a holder that the account
// completion works into the account (carriers, addresses, names, total charges).
class ImportLabels
{
public:
    enum class Database { Accounts = 1, Notes = 2 };
    // Where a value goes.
    enum class Kind { Account, UserField, Note, Holder, Blank };
    // The holders (one value per line; a policy's slots are numbered by policy 1 to 3).
    enum class Holder {
        None,
        PatientAddress, // line 1..3
        PolicyAddress,  // policy 1..3, line 1..3
        PolicyCarrier,  // policy 1..3
        PolicyPhone,
        PolicyFax,
        TotalCharges,
        FirstName,
        LastName,
        City,
        State,
        Zip,
    };

    struct Target
    {
        Kind kind = Kind::Blank;
        QString field; // table field for Account, UserField and Note
        Holder holder = Holder::None;
        int policy = 0; // 1..3 for the policy holders
        int line = 0;   // 1..3 for the address holders
    };

    // The 84 labels of account sets and the 14 of note sets, in alphabetical order.
    static const QStringList &accountLabels();
    static const QStringList &noteLabels();
    static const QStringList &labels(Database database);

    // Where a label's value goes in a set of that database; labels are matched without regard to
    // case. A label in neither list is taken as a field name of the accounts table (account sets)
    // or the notes table (note sets); the writer ignores names the table does not have.
    static Target target(const QString &label, Database database);
};

} // namespace exchange
