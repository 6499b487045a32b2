/*
 * Turns account and letter events into rows of the shared audit table. FieldSnapshot::of takes
 * each field's text through fieldText when an account becomes current; changeLines later compares
 * that snapshot with the row as it stands, field by field, labelled by fieldLabel. WriteAuditTrail
 * chooses the description and details by kind, then appends one row, posts it and flushes it.
 * fieldText is the one formatter on both sides, so an unchanged value gives the same text before
 * and after.
 */
#include "core/AuditTrail.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/ui/Dialogs.h"

#include <QHash>

namespace qmk {

FieldSnapshot FieldSnapshot::of(const dbf::Table &accounts)
{
    FieldSnapshot s;
    const auto fields = accounts.fields();
    for (int i = 0; i < fields.size(); ++i) {
        s.names << fields.at(i).name;
        // Values go through the same fieldText that changeLines uses, so an untouched field
        // compares equal.
        s.values << AuditTrail::fieldText(accounts, i);
    }
    return s;
}

QString AuditTrail::fieldLabel(const QString &fieldName)
{
    // Keys are upper case and the lookup upper-cases the name, so actname finds Account Name; an
    // unlisted field shows under its own name.
    static const QHash<QString, QString> labels = {
        {"ACTNUMBER", "Account Number"},
        {"ACTNAME", "Account Name"},
        {"PATNAME", "Name"},
        {"PATADDRESS", "Address"},
        {"PATPHONE", "Phone"},
        {"RESPPARTY", "Responsible Party"},
        {"RESPPHONE", "Responsible Party Phone"},
        {"TOTALCHGS", "Total Charges"},
        {"ADMITDATE", "Admit Date"},
        {"DISCGDATE", "Discharge Date"},
        {"PROCCODE", "Procedure Code"},
        {"DISCGDIAG", "Discharge Diagnosis"},
        {"ATTENDPHY", "Attending Physician"},
        {"POLICY1CAR", "Primary Carrier"},
        {"FUDATE", "Follow-up Date"},
    };
    return labels.value(fieldName.toUpper(), fieldName);
}

QString AuditTrail::fieldText(const dbf::Table &table, int fieldIndex)
{
    const QVariant v = table.value(fieldIndex);
    if (!v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return DateFormat::formatDate(v.toDate());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    // Up to fifteen significant digits in general format: 1234.5 stays 1234.5, and a sum such as
    // 0.1 + 0.2 shows as 0.3.
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

QString AuditTrail::changeLines(const FieldSnapshot &before, const dbf::Table &now)
{
    QString out;
    const auto fields = now.fields();
    for (int i = 0; i < fields.size(); ++i) {
        const QString name = fields.at(i).name;
        // Fields are matched by name, not position; one missing from the snapshot counts as empty
        // before, so it is listed only when it now has text.
        const int j = before.names.indexOf(name);
        const QString was = j >= 0 ? before.values.at(j) : QString();
        const QString is = fieldText(now, i);
        // A phone changed from 555-0100 to 555-0199 gives Phone:[555-0100] Changed to [555-0199]
        // followed by CR LF.
        if (was != is)
            out += fieldLabel(name) + QStringLiteral(":[") + was + QStringLiteral("] Changed to [") + is
                + QStringLiteral("]\r\n");
    }
    return out;
}

bool AuditTrail::WriteAuditTrail(int kind, const QString &accountNumber, const QString &letterName,
                                 const FieldSnapshot *before, const dbf::Table *accountsNow)
{
    AppState &st = appState();
    // Disabled writing counts as success, so callers carry on as if the entry was written.
    if (st.AuditTrailDisabled)
        return true;
    QString desc;
    QString details;
    switch (kind) {
    case RecordChanged:
        // With either side missing there is nothing to compare; true here means nothing to write,
        // not a failure.
        if (!before || !accountsNow)
            return true;
        details = changeLines(*before, *accountsNow);
        if (details.isEmpty())
            return true;
        desc = QStringLiteral("Record Changed");
        break;
    case RecordViewed:
        desc = QStringLiteral("Record Viewed");
        details = QStringLiteral("Patient Account viewed.  No changes made.");
        break;
    case NewLetterAdded:
        desc = QStringLiteral("New Letter Added");
        details = QStringLiteral("New Letter Added: ") + letterName;
        break;
    case LetterViewed:
        desc = QStringLiteral("Letter Viewed");
        details = QStringLiteral("Letter Viewed: ") + letterName;
        break;
    case LetterChanged:
        desc = QStringLiteral("Letter Changed");
        details = QStringLiteral("Letter Changed: ") + letterName;
        break;
    case LetterReprinted:
        desc = QStringLiteral("Letter Reprinted");
        details = QStringLiteral("Letter Reprinted: ") + letterName;
        break;
    // An unknown kind writes nothing and returns false, without a warning.
    default: return false;
    }
    dbf::Table &trail = SharedTables::instance().TblAuditTrail;
    try {
        // The table is opened on the first write and then stays open in SharedTables for later
        // entries.
        if (!trail.isOpen() && !OpenDataTable(trail, QStringLiteral("PatientTracking.dbf")))
            return false;
        trail.append();
        trail.setText(QStringLiteral("TRUSER"), st.CurrentUserNo);
        trail.setDate(QStringLiteral("TRDATE"), CurrentDate());
        // The account number is cut to 80 characters; the group name is already cut by
        // setCurrentGroupName.
        trail.setText(QStringLiteral("TRACCOUNT"), accountNumber.left(80));
        trail.setText(QStringLiteral("TRDESC"), desc);
        trail.setMemo(QStringLiteral("TRDESCL"), details);
        trail.setText(QStringLiteral("TRACTGROUP"), st.CurrentGroupName);
        SharedTables::postAndFlush(trail);
        return true;
    } catch (const std::exception &e) {
        // A row left appending or editing is cancelled so the shared table is not left half
        // changed for the next writer.
        if (trail.state() == dbf::Table::State::Append || trail.state() == dbf::Table::State::Edit)
            trail.cancel();
        // An entry that cannot be written is reported rather than lost without a word.
        ui::dialogs().warning(QStringLiteral("The audit trail entry could not be written: ")
                              + QString::fromLocal8Bit(e.what()));
        return false;
    }
}

} // namespace qmk
