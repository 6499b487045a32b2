/*
 * Builds two static label tables, one for account sets and one for note sets, that map each label
 * to a Target naming the table field or holder that receives the value. Each table is built once
 * per process, on first use. Each keeps a case-insensitively sorted list for display and a hash
 * keyed by the lower-cased label for lookup, and addTo fills both together. target looks a label
 * up without regard to case and, when the label is unknown, treats the label itself as a field
 * name.
 */
#include "exchange/ImportLabels.h"

#include <QHash>

#include <algorithm>

namespace exchange {

namespace {

using Kind = ImportLabels::Kind;
using Holder = ImportLabels::Holder;
using Target = ImportLabels::Target;

// If a label were added twice, the list would hold two entries but the hash only the last target,
// because insert replaces the existing value for the same lower-cased key.
struct LabelTable
{
    QStringList labels;
    QHash<QString, Target> byLabel; // lower-case label
};

void sortLabels(QStringList &labels)
{
    // The order ignores case, matching the case-insensitive lookup in target.
    std::sort(labels.begin(), labels.end(),
              [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
}

void addTo(LabelTable &t, const QString &label, const Target &target)
{
    t.labels << label;
    t.byLabel.insert(label.toLower(), target);
}

Target field(Kind kind, const QString &name)
{
    Target t;
    t.kind = kind;
    t.field = name;
    return t;
}

// policy and line default to 0 for holders that use neither; MapFieldLabel subtracts one from them
// to index its arrays, so only the policy and address holders are given values 1 to 3.
Target holder(Holder h, int policy = 0, int line = 0)
{
    Target t;
    t.kind = Kind::Holder;
    t.holder = h;
    t.policy = policy;
    t.line = line;
    return t;
}

void addBlanks(LabelTable &t)
{
    // Nine labels, "Blank Field 1" to "Blank Field 9", get a default Target whose kind is Blank,
    // so MapFieldLabel returns false and the column's value goes nowhere.
    for (int n = 1; n <= 9; ++n)
        addTo(t, QStringLiteral("Blank Field %1").arg(n), Target{});
}

const LabelTable &accountTable()
{
    // The lambda runs only on the first call, and C++ makes this static initialisation
    // thread-safe.
    static const LabelTable table = [] {
        LabelTable t;
        const auto acc = [&t](const char *label, const char *name) {
            addTo(t, QLatin1String(label), field(Kind::Account, QLatin1String(name)));
        };
        acc("Account Number", "ACTNUMBER");
        acc("Account Name", "ACTNAME");
        acc("Patient Name", "PATNAME");
        acc("Patient Phone", "PATPHONE");
        acc("Responsible Party", "RESPPARTY");
        acc("Responsible Party Phone", "RESPPHONE");
        acc("Admission Date", "ADMITDATE");
        acc("Discharge Date", "DISCGDATE");
        acc("Procedure Code", "PROCCODE");
        acc("Discharge Diagnosis", "DISCGDIAG");
        acc("Attending Physician", "ATTENDPHY");
        acc("Follow-up Date", "FUDATE");
        acc("Account Status Type", "STATTYPE");
        acc("Account Status Note", "STATNOTE");
        acc("Assigned User", "USER");
        acc("Amount Recovered", "MISCNUM1");
        acc("Date Recovered", "MISCDATE");
        acc("Denial Type", "DENIALTYPE");
        acc("Priority Level", "PRIORITY");
        acc("Account Exported Status", "EXPORTED");
        static const char *const lineNames[] = {"One", "Two", "Three"};
        // Each policy adds ten labels (four fields, the carrier, three address lines, phone and
        // fax), thirty in all; for example p 1 maps "Insurance Policy 1 Employer" to POLICY1EMP.
        for (int p = 1; p <= 3; ++p) {
            const QString pre = QStringLiteral("Insurance Policy %1 ").arg(p);
            addTo(t, pre + "Number", field(Kind::Account, QStringLiteral("POLICY%1").arg(p)));
            addTo(t, pre + "Employer", field(Kind::Account, QStringLiteral("POLICY%1EMP").arg(p)));
            addTo(t, pre + "Effective Date", field(Kind::Account, QStringLiteral("POLICY%1EFF").arg(p)));
            addTo(t, pre + "Filing Date", field(Kind::Account, QStringLiteral("POLICY%1DAT").arg(p)));
            addTo(t, pre + "Carrier", holder(Holder::PolicyCarrier, p));
            for (int l = 1; l <= 3; ++l)
                addTo(t, pre + "Address Line " + QLatin1String(lineNames[l - 1]),
                      holder(Holder::PolicyAddress, p, l));
            addTo(t, pre + "Phone", holder(Holder::PolicyPhone, p));
            addTo(t, pre + "Fax", holder(Holder::PolicyFax, p));
        }
        // The 20 fields above, the 30 policy labels, total charges, three patient address lines
        // and five name and place parts make 59; the 16 user-defined fields and 9 blanks below
        // bring the total to 84.
        addTo(t, QStringLiteral("Total Charges"), holder(Holder::TotalCharges));
        for (int l = 1; l <= 3; ++l)
            addTo(t, QStringLiteral("Patient Address Line ") + QLatin1String(lineNames[l - 1]),
                  holder(Holder::PatientAddress, 0, l));
        addTo(t, QStringLiteral("Patient First Name"), holder(Holder::FirstName));
        addTo(t, QStringLiteral("Patient Last Name"), holder(Holder::LastName));
        addTo(t, QStringLiteral("Patient City"), holder(Holder::City));
        addTo(t, QStringLiteral("Patient State"), holder(Holder::State));
        addTo(t, QStringLiteral("Patient Zip"), holder(Holder::Zip));
        // These labels get Kind::UserField rather than Account; for example "User Defined Numeric
        // Field 4" maps to NUM4.
        for (int n = 1; n <= 3; ++n)
            addTo(t, QStringLiteral("User Defined Long String Field %1").arg(n),
                  field(Kind::UserField, QStringLiteral("LONG%1").arg(n)));
        for (int n = 1; n <= 5; ++n)
            addTo(t, QStringLiteral("User Defined String Field %1").arg(n),
                  field(Kind::UserField, QStringLiteral("STRING%1").arg(n)));
        for (int n = 1; n <= 5; ++n)
            addTo(t, QStringLiteral("User Defined Numeric Field %1").arg(n),
                  field(Kind::UserField, QStringLiteral("NUM%1").arg(n)));
        for (int n = 1; n <= 3; ++n)
            addTo(t, QStringLiteral("User Defined On/Off Field %1").arg(n),
                  field(Kind::UserField, QStringLiteral("BOOL%1").arg(n)));
        addBlanks(t);
        // Sorting happens after the hash is filled and changes only the display order, since
        // lookup does not depend on position.
        sortLabels(t.labels);
        return t;
    }();
    return table;
}

const LabelTable &noteTable()
{
    static const LabelTable table = [] {
        LabelTable t;
        // Five note fields plus the nine blanks give the 14 note labels.
        addTo(t, QStringLiteral("Patient Account Number"), field(Kind::Note, QStringLiteral("ACTNUMBER")));
        addTo(t, QStringLiteral("Note Description"), field(Kind::Note, QStringLiteral("NOTEDESC")));
        addTo(t, QStringLiteral("Date Note Created"), field(Kind::Note, QStringLiteral("DATE")));
        addTo(t, QStringLiteral("Note Exported Status"), field(Kind::Note, QStringLiteral("EXPORTED")));
        addTo(t, QStringLiteral("Note Detail"), field(Kind::Note, QStringLiteral("NOTE")));
        addBlanks(t);
        sortLabels(t.labels);
        return t;
    }();
    return table;
}

const LabelTable &tableOf(ImportLabels::Database database)
{
    // Any value other than Notes selects the account table.
    return database == ImportLabels::Database::Notes ? noteTable() : accountTable();
}

} // namespace

const QStringList &ImportLabels::accountLabels()
{
    return accountTable().labels;
}
const QStringList &ImportLabels::noteLabels()
{
    return noteTable().labels;
}
const QStringList &ImportLabels::labels(Database database)
{
    return tableOf(database).labels;
}

ImportLabels::Target ImportLabels::target(const QString &label, Database database)
{
    const LabelTable &t = tableOf(database);
    // Lower-casing the key lets "ACCOUNT NAME" find the entry stored as "account name".
    const auto it = t.byLabel.constFind(label.toLower());
    if (it != t.byLabel.constEnd())
        return *it;
    // An unknown label passes through unchanged as a field name; for example "PATNAME" in an
    // account set gives Kind::Account with field "PATNAME", and in a note set gives Kind::Note.
    return field(database == Database::Notes ? Kind::Note : Kind::Account, label);
}

} // namespace exchange
