#pragma once

#include "platform/reportkit/ReportTab.h"

#include <QString>
#include <QStringList>

namespace reports {

// The 35 columns of the account analysis report and the sort choices that go with them. Column n
// is entry n of the option window's column list and character n of the runner's column flags.
// Columns 17 to 34 are the group's user fields, named by the captions of config.dbf.
class AnalysisColumns
{
public:
    static constexpr int Count = 35;
    static constexpr int FirstUserField = 17;
    static constexpr int LastUserField = 34;
    static constexpr int ARDays = 35;

    struct Column
    {
        QString listEntry; // empty for the user fields: the caption stands there
        QString heading1;
        QString heading2; // empty for the user fields: the caption stands there
        reportkit::Justify justify = reportkit::Justify::Left;
        double width = 0;
    };

    // Column n, 1 to 35.
    static const Column &column(int n);
    // The field of the user-field table behind column n (17 to 34): STRING1..5, BOOL1..5,
    // LONG1..3, NUM1..5; the caption of that field in config.dbf has the same name.
    static QString userField(int n);
    // The list entries in column order; userCaptions holds the 18 captions of columns 17 to 34.
    static QStringList listEntries(const QStringList &userCaptions);
    // Ticked when the option window opens.
    static bool tickedAtFirst(int n);

    // The sort entries in the order the option window offers them.
    static QStringList sortEntries();
    // The accounts index of a sort; ACTNAME for any text that is no sort entry.
    static QString indexOf(const QString &sortBy);
    // The column a sort needs on the page; 0 for an unknown text.
    static int columnOf(const QString &sortBy);
    // "Subtotal for User: " and so on; empty for the sorts without subtotals.
    static QString subTotalLabel(const QString &sortBy);
    // The caption of the option window's subtotal box for a sort.
    static QString subTotalCaption(const QString &sortBy);
    static QString noSubTotalCaption() { return QStringLiteral("Subtotal not Available"); }
};

} // namespace reports
