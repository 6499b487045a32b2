#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace exchange {

// The fields an export can write, in the order of the wizard's checklists and of the columns of
// every line.
class ExportFieldList
{
public:
    // Where an account column's value comes from.
    enum class Source {
        Account,        // a field of the account row
        Address,        // a memo of the account row whose lines are joined into one
        Carrier,        // a field of the carrier of policy `policy` (NAME, PHONE, FAX)
        CarrierAddress, // the carrier's ADDRESS, lines joined like a patient address
        User,           // a field of the account's row of user-defined fields
    };

    struct AccountField
    {
        QString caption;
        Source source;
        QString field;
        int policy = 0; // 1 to 3 for carrier values
    };

    static const QList<AccountField> &accountFields();
    static QStringList accountCaptions();
    // "Patient Account Number", "Note Description", "Date Note Created", "Note Exported Status",
    // "Note Detail Lines".
    static QStringList noteCaptions();

    // The columns 0 to 3 of a note line; column 4 is the text of the note.
    static QStringList noteColumnFields();
    static constexpr int NoteDetailLines = 4;
};

} // namespace exchange
