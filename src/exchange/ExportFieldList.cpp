/*
 * Builds the fixed catalogue of the account fields an export can write, once, and serves it
 * alongside fixed caption and column lists for notes. The order of appends is the order of
 * captions in the wizard and of columns in every line, so inserting an entry shifts each later
 * column. Each entry pairs a caption with the source its value comes from and the field name to
 * read there; carrier entries also carry their policy number 1 to 3. The list holds 65 account
 * entries.
 */
#include "exchange/ExportFieldList.h"

namespace exchange {

namespace {

QList<ExportFieldList::AccountField> makeAccountFields()
{
    using S = ExportFieldList::Source;
    QList<ExportFieldList::AccountField> f = {
        {QStringLiteral("Account Number"), S::Account, QStringLiteral("ACTNUMBER")},
        {QStringLiteral("Account Name"), S::Account, QStringLiteral("ACTNAME")},
        {QStringLiteral("Patient Name"), S::Account, QStringLiteral("PATNAME")},
        {QStringLiteral("Patient Address"), S::Address, QStringLiteral("PATADDRESS")},
        {QStringLiteral("Patient Phone"), S::Account, QStringLiteral("PATPHONE")},
        {QStringLiteral("Responsible Party"), S::Account, QStringLiteral("RESPPARTY")},
        {QStringLiteral("Responsible Party Phone"), S::Account, QStringLiteral("RESPPHONE")},
        {QStringLiteral("Total Charges "), S::Account, QStringLiteral("TOTALCHGS")},
        {QStringLiteral("Addmission Date"), S::Account, QStringLiteral("ADMITDATE")},
        {QStringLiteral("Discharge Date"), S::Account, QStringLiteral("DISCGDATE")},
        {QStringLiteral("Procedure Code"), S::Account, QStringLiteral("PROCCODE")},
        {QStringLiteral("Discharge Diagnosis"), S::Account, QStringLiteral("DISCGDIAG")},
        {QStringLiteral("Attending Physician"), S::Account, QStringLiteral("ATTENDPHY")},
    };
    // Each policy adds eight entries in the same order. For n = 2, the account fields are POLICY2,
    // POLICY2DAT, POLICY2EFF and POLICY2EMP, and the carrier entries NAME, ADDRESS, PHONE and FAX
    // carry policy 2.
    for (int n = 1; n <= 3; ++n) {
        const QString caption = QStringLiteral("Insurance Policy %1 ").arg(n);
        const QString policy = QStringLiteral("POLICY%1").arg(n);
        f.append({caption + QStringLiteral("Number"), S::Account, policy});
        // Carrier entries share one field name across the three policies; the policy number tells
        // them apart.
        f.append({caption + QStringLiteral("Carrier"), S::Carrier, QStringLiteral("NAME"), n});
        f.append({caption + QStringLiteral("Address"), S::CarrierAddress, QStringLiteral("ADDRESS"), n});
        f.append({caption + QStringLiteral("Phone"), S::Carrier, QStringLiteral("PHONE"), n});
        f.append({caption + QStringLiteral("Fax"), S::Carrier, QStringLiteral("FAX"), n});
        f.append({caption + QStringLiteral("Filing Date"), S::Account, policy + QStringLiteral("DAT")});
        f.append({caption + QStringLiteral("Effective Date"), S::Account, policy + QStringLiteral("EFF")});
        f.append({caption + QStringLiteral("Employer"), S::Account, policy + QStringLiteral("EMP")});
    }
    f.append({QStringLiteral("Exported Status"), S::Account, QStringLiteral("EXPORTED")});
    // The user-defined groups read LONG1..3, STRING1..5, BOOL1..5 and NUM1..5, all from the
    // user-defined row.
    for (int n = 1; n <= 3; ++n)
        f.append({QStringLiteral("User Defined Long String Field %1").arg(n), S::User,
                  QStringLiteral("LONG%1").arg(n)});
    for (int n = 1; n <= 5; ++n)
        f.append(
            {QStringLiteral("User Defined String Field %1").arg(n), S::User, QStringLiteral("STRING%1").arg(n)});
    for (int n = 1; n <= 5; ++n)
        f.append(
            {QStringLiteral("User Defined On/Off Field %1").arg(n), S::User, QStringLiteral("BOOL%1").arg(n)});
    for (int n = 1; n <= 5; ++n)
        f.append(
            {QStringLiteral("User Defined Numeric Field %1").arg(n), S::User, QStringLiteral("NUM%1").arg(n)});
    f.append({QStringLiteral("Account Status Note"), S::Account, QStringLiteral("STATNOTE")});
    f.append({QStringLiteral("Account Status Type"), S::Account, QStringLiteral("STATTYPE")});
    f.append({QStringLiteral("Assigned User"), S::Account, QStringLiteral("USER")});
    f.append({QStringLiteral("Follow-up Date"), S::Account, QStringLiteral("FUDATE")});
    // This caption reads the field MISCNUM1.
    f.append({QStringLiteral("Amount Recovered"), S::Account, QStringLiteral("MISCNUM1")});
    f.append({QStringLiteral("Date Recovered"), S::Account, QStringLiteral("MISCDATE")});
    f.append({QStringLiteral("Denial Type"), S::Account, QStringLiteral("DENIALTYPE")});
    f.append({QStringLiteral("Priority Level"), S::Account, QStringLiteral("PRIORITY")});
    f.append({QStringLiteral("Account Placement Date"), S::Account, QStringLiteral("PLACEDATE")});
    return f;
}

} // namespace

const QList<ExportFieldList::AccountField> &ExportFieldList::accountFields()
{
    // The list is built on the first call. The returned reference stays valid for the life of the
    // program.
    static const QList<AccountField> fields = makeAccountFields();
    return fields;
}

QStringList ExportFieldList::accountCaptions()
{
    // The captions come in the same order as accountFields, so index i names column i.
    QStringList captions;
    for (const AccountField &f : accountFields())
        captions << f.caption;
    return captions;
}

QStringList ExportFieldList::noteCaptions()
{
    // There are five captions; the fifth stands for the note text and has no column field.
    return {QStringLiteral("Patient Account Number"), QStringLiteral("Note Description"),
            QStringLiteral("Date Note Created"), QStringLiteral("Note Exported Status"),
            QStringLiteral("Note Detail Lines")};
}

QStringList ExportFieldList::noteColumnFields()
{
    // These are index-aligned with the first four note captions. The fifth caption sits at
    // NoteDetailLines, index 4.
    return {QStringLiteral("ACTNUMBER"), QStringLiteral("NOTEDESC"), QStringLiteral("DATE"),
            QStringLiteral("EXPORTED")};
}

} // namespace exchange
