#pragma once

#include <QString>
#include <QStringList>

namespace dbf {
class Table;
}

namespace qmk {

// The text of every field of an account row as it stood when the account
// became current; "Record Changed" entries list the fields that differ from it.
struct FieldSnapshot
{
    QStringList names;
    QStringList values;

    static FieldSnapshot of(const dbf::Table &accounts);
    bool isEmpty() const { return names.isEmpty(); }
};

// The audit trail (PatientTracking.dbf): who changed or looked at which account
// and letter, and when. WriteAuditTrail is its only writer.
class AuditTrail
{
public:
    enum Kind {
        RecordChanged = 1,
        RecordViewed = 2,
        NewLetterAdded = 3,
        LetterViewed = 4,
        LetterChanged = 5,
        LetterReprinted = 6,
    };

    // Appends an entry for the signed-in user, today and the open group to the
    // shared audit table (SharedTables::TblAuditTrail; opened on the data folder
    // when it is not open). Kind 1 needs the snapshot and the account row as it
    // is now and writes nothing when no field differs. Nothing is written while
    // writing is disabled. A failure is reported to the user (a warning) and
    // gives false; the user's work goes on.
    static bool WriteAuditTrail(int kind, const QString &accountNumber, const QString &letterName = QString(),
                                const FieldSnapshot *before = nullptr, const dbf::Table *accountsNow = nullptr);

    // Change lines: label + ":[" + before + "] Changed to [" + now + "]" + CR LF,
    // in the field order of the accounts table.
    static QString changeLines(const FieldSnapshot &before, const dbf::Table &accountsNow);
    // The label of an accounts field in change lines (its name when it has none).
    static QString fieldLabel(const QString &fieldName);
    // A field's plain text as the trail shows it: numbers in general format, dates
    // in the short date format, booleans "True"/"False", memos in full.
    static QString fieldText(const dbf::Table &table, int fieldIndex);
};

} // namespace qmk
