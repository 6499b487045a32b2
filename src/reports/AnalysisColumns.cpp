/*
 * Holds the fixed table of the analysis report's 35 columns and its ten sort choices, and answers
 * lookups on them by 1-based column number or by sort entry text. Both tables are built once, on
 * first use, and kept for the life of the program. Column lookups clamp out-of-range numbers,
 * while sort lookups need an exact match and fall back to a default when nothing matches. The
 * user-field columns carry no text of their own: their list entries come from captions the caller
 * passes, and their field names are built from the column number.
 */
#include "reports/AnalysisColumns.h"

#include <array>

namespace reports {

namespace {

using reportkit::Justify;
using Column = AnalysisColumns::Column;

const std::array<Column, AnalysisColumns::Count> &columns()
{
    // Filled once by the lambda below, the first time any lookup runs; entry n-1 holds column n.
    static const std::array<Column, AnalysisColumns::Count> all = [] {
        std::array<Column, AnalysisColumns::Count> c;
        // Takes the 1-based column number, so set(1, ...) fills entry 0.
        auto set = [&c](int n, const char *entry, const char *h1, const char *h2, Justify j, double w) {
            c[size_t(n - 1)] =
                Column{QString::fromLatin1(entry), QString::fromLatin1(h1), QString::fromLatin1(h2), j, w};
        };
        set(1, "Account Number", "Account", "Number", Justify::Left, 1.05);
        set(2, "Account Name", "Account", "Name", Justify::Left, 1.7);
        set(3, "Primary Insurance Carrier", "", "Primary Carrier", Justify::Left, 1.8);
        set(4, "Account Status", "", "Status", Justify::Left, 2.1);
        set(5, "Assigned User", "", "User", Justify::Center, 0.3);
        set(6, "Follow-up Date", "Follow-up", "Date", Justify::Center, 0.65);
        set(7, "Treatment Date", "Treatment", "Date", Justify::Center, 0.65);
        set(8, "Last Note Date", "Last Note", "Date", Justify::Center, 0.65);
        set(9, "Date Recovered", "Date", "Recovered", Justify::Center, 0.65);
        set(10, "Total Charges", "Total", "Charges", Justify::Right, 0.8);
        set(11, "Recovered Amount", "Amount", "Recovered", Justify::Right, 0.8);
        set(12, "Recovered Percentage", "Percent", "Recovered", Justify::Right, 0.65);
        set(13, "Secondary Insurance Carrier", "", "Secondary Carrier", Justify::Left, 1.8);
        set(14, "Placement Date", "Placement", "Date", Justify::Center, 0.65);
        set(15, "Priority Level", "", "Priority Level", Justify::Left, 1.6);
        set(16, "Denial Type", "", "Denial Type", Justify::Left, 1.6);
        // Columns 17 to 21 are the text user fields, STRING1 to STRING5 in userField.
        for (int n = 17; n <= 21; ++n)
            set(n, "", "", "", Justify::Left, 1.5);
        // Columns 22 to 26 are the logical user fields, BOOL1 to BOOL5.
        for (int n = 22; n <= 26; ++n)
            set(n, "", "", "", Justify::Center, 0.5);
        // Columns 27 to 29 are LONG1 to LONG3, given the widest cells of the table.
        for (int n = 27; n <= 29; ++n)
            set(n, "", "", "", Justify::Center, 2.5);
        // Columns 30 to 34 are the number user fields, NUM1 to NUM5.
        for (int n = 30; n <= 34; ++n)
            set(n, "", "", "", Justify::Center, 1.0);
        set(35, "A/R Days", "", "A/R Days", Justify::Center, 0.8);
        return c;
    }();
    return all;
}

// One sort choice. entry is the text the option window offers, index the accounts index tag it
// selects, and column the report column holding its key. The two subtotal strings are "" and null
// for the sorts that do not group.
struct Sort
{
    const char *entry;
    const char *index;
    int column;
    const char *subTotalLabel;
    const char *subTotalCaption;
};

// The sorts with a subtotal label group their accounts by the sort key's value.
const std::array<Sort, 10> &sorts()
{
    // Kept in the order sortEntries offers them. "Discharge Date" reads the DISCGDATE index and
    // column 7, the one headed Treatment Date.
    static const std::array<Sort, 10> all{{
        {"Account Name", "ACTNAME", 2, "", nullptr},
        {"Account Number", "ACTNUMBER", 1, "", nullptr},
        {"Follow-up Date", "FUDATE", 6, "Subtotal for Follow-up Date: ", "Subtotal by Follow-up Date"},
        {"Primary Carrier", "POLICY1CAR", 3, "Subtotal for Carrier: ", "Subtotal by Carrier"},
        {"Total Charges", "TOTALCHGS", 10, "", nullptr},
        {"Discharge Date", "DISCGDATE", 7, "", nullptr},
        {"Account Status", "STATTYPE", 4, "Subtotal for Account Status: ", "Subtotal by Account Status"},
        {"Assigned User", "USER", 5, "Subtotal for User: ", "Subtotal by User"},
        {"Priority Level", "PRIORITY", 15, "Subtotal for Priority Level: ", "Subtotal by Priority Level"},
        {"Denial Type", "DENIALTYPE", 16, "Subtotal for Denial Type: ", "Subtotal by Denial Type"},
    }};
    return all;
}

// A linear, case-sensitive match on the entry text. It returns null for any other text, and each
// caller supplies its own fallback.
const Sort *findSort(const QString &sortBy)
{
    for (const Sort &s : sorts())
        if (sortBy == QLatin1String(s.entry))
            return &s;
    return nullptr;
}

} // namespace

const AnalysisColumns::Column &AnalysisColumns::column(int n)
{
    // Clamped to the table: 0 or less gives column 1 and 36 or more gives column 35, so at() never
    // goes out of range.
    return columns().at(size_t(qBound(1, n, Count) - 1));
}

// Each range is counted from its own first column: 17 gives STRING1, 22 gives BOOL1, 27 gives
// LONG1 and 34 gives NUM5. A number outside 17 to 34 gives an empty name.
QString AnalysisColumns::userField(int n)
{
    if (n >= 17 && n <= 21)
        return QStringLiteral("STRING%1").arg(n - 16);
    if (n >= 22 && n <= 26)
        return QStringLiteral("BOOL%1").arg(n - 21);
    if (n >= 27 && n <= 29)
        return QStringLiteral("LONG%1").arg(n - 26);
    if (n >= 30 && n <= 34)
        return QStringLiteral("NUM%1").arg(n - 29);
    return QString();
}

QStringList AnalysisColumns::listEntries(const QStringList &userCaptions)
{
    QStringList out;
    // User-field column n takes userCaptions[n - 17]; when the list is shorter, value() gives an
    // empty caption for the rest.
    for (int n = 1; n <= Count; ++n)
        out << (n >= FirstUserField && n <= LastUserField ? userCaptions.value(n - FirstUserField)
                                                          : column(n).listEntry);
    return out;
}

bool AnalysisColumns::tickedAtFirst(int n)
{
    // Account number, name, primary carrier, status, user, charges, recovered amount and recovered
    // percentage.
    return (n >= 1 && n <= 5) || (n >= 10 && n <= 12);
}

QStringList AnalysisColumns::sortEntries()
{
    QStringList out;
    for (const Sort &s : sorts())
        out << QString::fromLatin1(s.entry);
    return out;
}

QString AnalysisColumns::indexOf(const QString &sortBy)
{
    const Sort *s = findSort(sortBy);
    // An unknown sort text still gets a usable index, the account-name order.
    return QString::fromLatin1(s ? s->index : "ACTNAME");
}

int AnalysisColumns::columnOf(const QString &sortBy)
{
    const Sort *s = findSort(sortBy);
    // The report reads cell 0 for an unknown sort, and that cell is always empty.
    return s ? s->column : 0;
}

QString AnalysisColumns::subTotalLabel(const QString &sortBy)
{
    const Sort *s = findSort(sortBy);
    // Sorts without subtotals store "", so they and unknown texts both give an empty label, which
    // the report takes to mean no grouping.
    return s ? QString::fromLatin1(s->subTotalLabel) : QString();
}

QString AnalysisColumns::subTotalCaption(const QString &sortBy)
{
    const Sort *s = findSort(sortBy);
    // A null caption, from a sort without subtotals or an unknown text, gives the "not available"
    // caption.
    return s && s->subTotalCaption ? QString::fromLatin1(s->subTotalCaption) : noSubTotalCaption();
}

} // namespace reports
