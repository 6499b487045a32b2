/*
 * Prints the body of the account analysis report on a ReportCanvas, reading its options and tables
 * from the TFrmReport runner it holds. BeforePrintReport2 must run first: it lays out the ticked
 * columns, saves three tab sets, opens and positions the group's tables and loads the user-field
 * captions that the header and rows need. PrintReportReport2 walks the accounts in the chosen
 * sort's index order, skips those the options exclude, builds one cell per column and prints the
 * ticked ones. It keeps whole-cent sums that CheckPrintSubTotal prints when the group value
 * changes and that end in a report totals line.
 */
#include "reports/AnalysisReportBody.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/GroupFiles.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/dbf/BorrowedCursor.h"
#include "platform/reportkit/ReportCanvas.h"
#include "reports/AnalysisColumns.h"
#include "reports/ReportCells.h"
#include "reports/ReportCodes.h"
#include "reports/TFrmReport.h"

#include <cmath>

namespace reports {

namespace {

using reportkit::BoxLine;
using reportkit::ReportCanvas;

// Left edge of the first cell, in inches like every position here; it stays fixed when the columns
// are scaled.
constexpr double kFirstCell = 0.45;
// Space between neighbouring cells before any scaling.
constexpr double kCellGap = 0.05;
// Space kept inside each side of a cell, also taken off the room a totals label may use.
constexpr double kCellMargin = 0.02;
constexpr int kHeadingTop = 1; // tab set with a line along the top of each cell
constexpr int kHeadingBottom = 2;
// Tab set with no lines, used for account rows, subtotals and totals.
constexpr int kRows = 3;
// Seven blanks set the labels of the subtotal and totals lines off the account numbers.
const QString kLabelIndent = QStringLiteral("       ");

QString carrierName(dbf::Table &carriers, const QString &key)
{
    // An empty table, a missing key, or a row found whose CARRIER is not exactly the key all print
    // the invalid name instead of some other carrier's name.
    if (!carriers.isOpen() || !carriers.findKey({key}) || carriers.text(QStringLiteral("CARRIER")) != key)
        return AnalysisReportBody::invalidName();
    return carriers.text(QStringLiteral("NAME"));
}

QString denialName(dbf::Table &denials, int number)
{
    // Same check as carrierName, falling back to the code's own unnamed text when no denial type
    // has that number.
    if (!denials.isOpen() || !denials.findKey({number}) || denials.integer(QStringLiteral("DENIALNO")) != number)
        return ReportCodes::unnamed(number);
    return denials.text(QStringLiteral("DENIALDESC"));
}

// Amounts, percentages, counts and dates: shrunk to fit their cells, never cut.
bool isFigure(int column)
{
    // Dates are 6 to 9 and 14, amounts and the percentage are 10 to 12, and 35 is the day count.
    switch (column) {
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 12:
    case 14:
    case AnalysisColumns::ARDays: return true;
    default: return column >= 30 && column <= 34; // the number user fields
    }
}

// A user field as its text: dates in the short format, logicals as "True"/"False", numbers in
// general format; a blank field prints nothing.
QString userFieldText(const dbf::Table &fields, const QString &name)
{
    // A field the table lacks and a blank field both print nothing.
    if (!fields.hasField(name) || fields.isNull(name))
        return QString();
    const QVariant v = fields.value(name);
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Int:
    // Integers go through double as well, with up to 15 significant digits: 3 prints "3" and 12.5
    // prints "12.5".
    case QMetaType::LongLong: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate: return qmk::DateFormat::formatDate(v.toDate());
    default: return fields.text(name);
    }
}

} // namespace

// Keeps a reference to the runner, so the runner must outlive this body.
AnalysisReportBody::AnalysisReportBody(TFrmReport &runner)
    : mRunner(runner)
{
}

QString AnalysisReportBody::RecoveredPercentage(double recovered, double charges)
{
    // Zero charges give 0% rather than a division by zero.
    double value = charges == 0 ? 0 : recovered / charges * 100;
    // Held to four decimals as the amounts are; a value beyond that range cannot be shown.
    if (!std::isfinite(value) || std::fabs(value) >= 922337203685477.0)
        return QStringLiteral("[Out of Range]");
    // In decimal, from the amounts' whole cents: held to four decimals, then shown to two, each
    // rounded half away from zero, so 39,939.91 of 259,097.28 (15.4150%) shows 15.42%, not the
    // 15.41% a binary 15.41499... would give.
    constexpr double MaxCents = 9.0e15;
    // Both amounts are turned into whole cents first, so the percentage matches the amounts as
    // printed.
    const double recoveredCents = std::round(recovered * 100);
    const double chargeCents = std::round(charges * 100);
    QString text;
    // Takes the exact integer path when charges round to at least one cent and both amounts stay
    // below 9.0e15 cents, where a double still holds every whole number exactly. The 128-bit
    // arithmetic keeps cents times a million from overflowing.
    if (chargeCents != 0 && std::fabs(recoveredCents) < MaxCents && std::fabs(chargeCents) < MaxCents) {
        // Divides the magnitudes rounding half away from zero as (2n + d) / (2d), then puts the
        // sign back: 7/2 gives (14 + 2) / 4 = 4, and -7/2 gives -4.
        const auto halfUp = [](__int128 numerator, __int128 denominator) {
            const bool negative = (numerator < 0) != (denominator < 0);
            const __int128 n = numerator < 0 ? -numerator : numerator;
            const __int128 d = denominator < 0 ? -denominator : denominator;
            const __int128 q = (2 * n + d) / (2 * d);
            return negative ? -q : q;
        };
        // Ten-thousandths of a percent: recovered / charges * 100 * 10000.
        const __int128 held = halfUp(__int128(qint64(recoveredCents)) * 1000000, __int128(qint64(chargeCents)));
        // Continuing the example, 333333 / 100 rounds to 3333, printed as "33.33%".
        const __int128 shown = halfUp(held, 100); // hundredths of a percent
        const bool negative = shown < 0;
        const qint64 magnitude = qint64(negative ? -shown : shown);
        // The remainder is zero-padded to two digits, so 1205 prints as "12.05" and not "12.5".
        text = QStringLiteral("%1%2.%3")
                   .arg(negative ? QStringLiteral("-") : QString())
                   .arg(magnitude / 100)
                   .arg(magnitude % 100, 2, 10, QLatin1Char('0'));
    } else {
        // Fallback when charges are under half a cent or an amount is too large: the double is
        // held to four decimals, then shown to two.
        value = std::round(value * 10000) / 10000;
        text = QString::number(value, 'f', 2);
    }
    // Only the fallback can give a negative zero, from a tiny negative value; it is shown
    // unsigned.
    if (text == QLatin1String("-0.00"))
        text = QStringLiteral("0.00");
    return text + QLatin1Char('%');
}

// Counts from placement to the recovery date or, when there is none, to today: placed ten days ago
// and not recovered gives 10. No placement date gives 0.
int AnalysisReportBody::ARDays(const QDate &placed, const QDate &recovered, const QDate &today)
{
    if (!placed.isValid())
        return 0;
    const QDate end = recovered.isValid() ? recovered : today;
    return int(placed.daysTo(end));
}

bool AnalysisReportBody::StatusSelected(const QString &flags, int statType)
{
    // Status types are numbered from 1, and 0 or below reads the first flag. With flags "0101",
    // type 2 is selected while types 0 and 3 are not.
    const int index = statType <= 0 ? 0 : statType - 1;
    return index < flags.size() && flags.at(index) == QLatin1Char('1');
}

bool AnalysisReportBody::ticked(int column) const
{
    // RptColumnFlags holds one '1' or '0' per column, with column n at index n-1; a column past
    // the string's end counts as unticked.
    return column >= 1 && column <= mRunner.RptColumnFlags.size()
        && mRunner.RptColumnFlags.at(column - 1) == QLatin1Char('1');
}

qint64 AnalysisReportBody::Cents(double amount)
{
    // Rounds half away from zero to whole cents, so 1,000,000.49 becomes 100000049. NaN and
    // infinity count as zero.
    return std::isfinite(amount) ? qint64(std::llround(amount * 100)) : 0;
}

QString AnalysisReportBody::EmptyGroupValue(const QString &sortBy)
{
    // The group name printed after the subtotal label for accounts with no value for the sort key.
    if (sortBy == QLatin1String("Follow-up Date"))
        return QStringLiteral("No follow-up date");
    if (sortBy == QLatin1String("Assigned User"))
        return QStringLiteral("No assigned user");
    return QStringLiteral("None");
}

// 11 inches less 0.25 gives 10.75.
double AnalysisReportBody::PrintableRight()
{
    // Landscape letter paper, less the reports' right margin.
    return 11.0 - 0.25;
}

// Places the ticked cells left to right from 0.45 inches, leaving a 0.05 gap after each. When they
// pass the right edge, every gap and width is scaled by one factor.
AnalysisReportBody::ColumnLayout AnalysisReportBody::LayoutColumns(const QString &columnFlags, double right)
{
    ColumnLayout layout;
    double x = kFirstCell;
    // A flag string shorter than 35 leaves the later columns unticked.
    for (int n = 1; n <= AnalysisColumns::Count && n <= columnFlags.size(); ++n) {
        if (columnFlags.at(n - 1) != QLatin1Char('1'))
            continue;
        const double w = AnalysisColumns::column(n).width;
        layout.columns.push_back(n);
        layout.positions.push_back(x);
        layout.widths.push_back(w);
        // Ends at the last ticked cell's right edge; the gap after it is not counted.
        layout.naturalRight = x + w;
        x += w + kCellGap;
    }
    const double natural = layout.naturalRight - kFirstCell;
    // The tolerance keeps summed widths that only look larger through rounding from being scaled.
    if (layout.columns.empty() || layout.naturalRight <= right + 1e-9 || natural <= 0)
        return layout;
    // For example, a last cell ending at 13.3 inches with a right limit of 10.75 gives (10.75 -
    // 0.45) / 12.85, about 0.80.
    layout.scale = (right - kFirstCell) / natural;
    for (size_t i = 0; i < layout.columns.size(); ++i) {
        // Scaled relative to the first cell, so the first cell stays at 0.45 and the gaps shrink
        // with the widths.
        layout.positions[i] = kFirstCell + (layout.positions[i] - kFirstCell) * layout.scale;
        layout.widths[i] *= layout.scale;
    }
    return layout;
}

void AnalysisReportBody::BeforePrintReport2(ReportCanvas &engine)
{
    // The runner's shared report setup runs before anything of this report's own.
    mRunner.BeforePrintStandard(engine);

    // Columns that would pass the paper's right margin are drawn smaller, all alike, so every
    // ticked column is on the page.
    mLayout = LayoutColumns(mRunner.RptColumnFlags, engine.pageWidth() - engine.marginRight());
    // The row and heading font shrinks with the columns: a scale of 0.80 prints at 6.4 points.
    mFontSize = 8 * mLayout.scale;
    // Set 1 draws a line along each heading cell's top, set 2 along its bottom, and set 3 none.
    const int lines[] = {reportkit::BoxLineTop, reportkit::BoxLineBottom, reportkit::BoxLineNone};
    for (int set = 1; set <= 3; ++set) {
        engine.clearTabs();
        for (size_t i = 0; i < mLayout.columns.size(); ++i) {
            const AnalysisColumns::Column &c = AnalysisColumns::column(mLayout.columns[i]);
            engine.setTab(mLayout.positions[i], c.justify, mLayout.widths[i], kCellMargin, lines[set - 1]);
        }
        engine.saveTabs(set);
    }

    // When a table cannot be opened, the print is aborted before any table is positioned;
    // openTables has already reported it.
    if (!openTables()) {
        engine.abort();
        return;
    }
    // The rows come out in the chosen sort's index order, or by account name when the sort is
    // unknown.
    mRunner.TblAccount.setCurrentTag(AnalysisColumns::indexOf(mRunner.RptSortBy));
    mRunner.TblAccount.first();
    // Notes and user fields are keyed by account number, which the row loop's setRange and findKey
    // need.
    mRunner.TblNotes.setCurrentTag(QStringLiteral("ACTNUMBER"));
    mRunner.TblFields.setCurrentTag(QStringLiteral("ACTNUMBER"));
    qmk::LoadStatusTypes(mRunner.RptStatusTypes, false);
    qmk::LoadPriorityLevels(mRunner.RptPLevels, false);

    // The 18 captions come from config's first row and are indexed by column less 17. They are
    // empty when config has no row or lacks the field.
    mUserCaptions.clear();
    mRunner.TblConfig.first();
    for (int n = AnalysisColumns::FirstUserField; n <= AnalysisColumns::LastUserField; ++n) {
        const QString field = AnalysisColumns::userField(n);
        mUserCaptions << (!mRunner.TblConfig.eof() && mRunner.TblConfig.hasField(field)
                              ? mRunner.TblConfig.text(field)
                              : QString());
    }
}

bool AnalysisReportBody::openTables()
{
    auto &state = qmk::appState();
    const QString group = mRunner.RptGroup;
    // Only a group name made of letters may become part of a file name.
    if (!qmk::GroupFiles::isValidName(group)) {
        // An invalid group is reported under the accounts file name it would have opened.
        qmk::showCannotOpen(state.DataFolder + group + QStringLiteral("_Accounts.dbf"));
        state.ReportTableOpenFailed = true;
        return false;
    }
    using Rebuild = void (*)(const QString &, dbf::Table &);
    const struct
    {
        Rebuild rebuild;
        dbf::Table *table;
        const char *suffix;
    } groupTables[] = {
        {qmk::RebuildAccountsIndexes, &mRunner.TblAccount, "_Accounts.dbf"},
        {qmk::RebuildNotesIndexes, &mRunner.TblNotes, "_Notes.dbf"},
        {qmk::RebuildFieldsIndexes, &mRunner.TblFields, "_Fields.dbf"},
    };
    // Accounts, notes and fields are opened in that order, each after its indexes are rebuilt. The
    // first failed open stops the rest and leaves ReportTableOpenFailed set.
    for (const auto &t : groupTables) {
        try {
            t.rebuild(group, *t.table);
        } catch (const std::exception &) {
            // A table that cannot even be repaired is reported by the open that follows.
        }
        state.ReportTableOpenFailed = !qmk::OpenDataTable(*t.table, group + QLatin1String(t.suffix));
        if (state.ReportTableOpenFailed)
            return false;
    }
    // config.dbf is opened last, after every group table has opened.
    state.ReportTableOpenFailed = !qmk::OpenDataTable(mRunner.TblConfig, QStringLiteral("config.dbf"));
    return !state.ReportTableOpenFailed;
}

void AnalysisReportBody::PrintHeaderReport2(ReportCanvas &engine)
{
    const QString font = mRunner.ReportFontName;
    engine.setMarginTop(0.5);
    engine.home();
    engine.clearTabs();
    engine.setFontColor(Qt::black);
    // One centred tab from 0.45 to 10.5 inches holds each of the three title lines.
    engine.setTab(0.45, reportkit::Justify::Center, 10.05, 0.05);
    const reportkit::ReportTab title = engine.tabs().front();

    engine.setFont(font, 11);
    engine.setBold(true);
    ReportCells::printTab(engine, title, mRunner.RptGroup);
    engine.setFont(font, 16);
    engine.newLine();
    engine.printTab(QStringLiteral("Analysis Report"));
    engine.newLine();
    engine.setFont(font, 11);
    ReportCells::printTab(engine, title, mRunner.RptSubHeading);
    engine.newLine();
    engine.setBold(false);

    // The column headings use the scaled font, starting 1.4 inches down.
    engine.setFont(font, mFontSize);
    engine.setMarginTop(1.4);
    engine.home();
    engine.setBold(true);
    // Both heading rows are printed, the top one with top-line tabs and the bottom one with
    // bottom-line tabs, so each heading pair is boxed above and below.
    for (int set : {kHeadingTop, kHeadingBottom}) {
        engine.restoreTabs(set);
        for (size_t i = 0; i < mLayout.columns.size(); ++i) {
            const int n = mLayout.columns[i];
            const AnalysisColumns::Column &c = AnalysisColumns::column(n);
            QString heading = set == kHeadingTop ? c.heading1 : c.heading2;
            // User-field columns have no heading of their own, so their second row shows the
            // caption from config.
            if (set == kHeadingBottom && n >= AnalysisColumns::FirstUserField
                && n <= AnalysisColumns::LastUserField)
                heading = mUserCaptions.value(n - AnalysisColumns::FirstUserField);
            ReportCells::printTab(engine, engine.tabs()[i], heading);
        }
        // Ends the heading row.
        engine.printLn(QStringLiteral("\t"));
    }

    engine.setFont(font, mFontSize);
    // Account rows start 1.8 inches down, below the headings.
    engine.setMarginTop(1.8);
    engine.home();
    engine.setBold(false);
}

QString AnalysisReportBody::groupValue(const QStringList &cells) const
{
    // A sort without a subtotal label gives every account the same empty value, so no subtotal
    // ever prints.
    if (SubTotalLabel.isEmpty())
        return QString();
    // An unknown sort gives column 0, whose cell is always empty.
    const QString value = cells.value(AnalysisColumns::columnOf(mRunner.RptSortBy));
    // Accounts without a value for the key are a group of their own, never part of the next one.
    return value.isEmpty() ? EmptyGroupValue(mRunner.RptSortBy) : value;
}

void AnalysisReportBody::PrintReportReport2(ReportCanvas &engine)
{
    TFrmReport &r = mRunner;
    // Every sum and group marker is reset, so printing the report again starts from zero.
    mReportCharges = mReportRecovered = 0;
    mReportARDays = 0;
    SubTotalCharges = SubTotalRecovered = 0;
    SubTotalARDays = 0;
    CurrentGroupValue.clear();
    PreviousGroupValue.clear();
    GroupStarted = false;
    SubTotalLabel = AnalysisColumns::subTotalLabel(r.RptSortBy);

    auto &shared = qmk::SharedTables::instance();
    // The report looks codes up in the main window's shared cursors; they are handed back on the
    // tag and row they stood on, so the windows showing them keep their order and current row.
    const dbf::BorrowedCursor carriers(shared.TblCarriers, QStringLiteral("CARRIER"));
    const dbf::BorrowedCursor denials(shared.TblDenialTypes, QStringLiteral("DENIALNO"));
    const QDate today = qmk::Clock::today();
    // AR days add to the totals only when their column is ticked.
    const bool withARDays = ticked(AnalysisColumns::ARDays);
    const int namedStatuses = int(r.RptStatusTypes.size());
    // The balance bounds are compared in whole cents, like the charges.
    const qint64 fromCents = Cents(r.RptBalanceFrom);
    const qint64 toCents = Cents(r.RptBalanceTo);

    dbf::Table &acc = r.TblAccount;
    for (acc.first(); !acc.eof(); acc.next()) {
        // Each account row prints on the unlined tab set.
        engine.restoreTabs(kRows);
        const QString number = acc.text(QStringLiteral("ACTNUMBER"));
        const double charges = acc.number(QStringLiteral("TOTALCHGS"));
        const qint64 chargeCents = Cents(charges);
        const QDate followUp = acc.date(QStringLiteral("FUDATE"));
        const QDate treated = acc.date(QStringLiteral("DISCGDATE"));

        // The last note is the one added last among the account's own notes.
        QDate lastNote;
        // The notes are limited to this account's key, and the range is cancelled again so that no
        // later lookup is limited by it.
        r.TblNotes.setRange({number});
        if (!r.TblNotes.isEmpty()) {
            r.TblNotes.last();
            lastNote = r.TblNotes.date(QStringLiteral("DATE"));
        }
        r.TblNotes.cancelRange();

        // An account with no date is never left out by that date's range.
        const auto outside = [](const QDate &d, const QDate &from, const QDate &to) {
            return d.isValid() && (d < from || d > to);
        };
        // Amounts are compared in cents, as they are shown: $1,000,000.49 is above $1,000,000.00.
        const bool passedOver =
            !ReportCodes::statusSelected(r.RptStatusFlags, acc.integer(QStringLiteral("STATTYPE")), namedStatuses)
            || (!r.RptAllBalances && (chargeCents < fromCents || chargeCents > toCents))
            || (!r.RptAllUsers && acc.text(QStringLiteral("USER")) != r.RptUser)
            || (!r.RptAllPriorities && acc.integer(QStringLiteral("PRIORITY")) != r.RptPriority)
            || (!r.RptAllDenials && acc.integer(QStringLiteral("DENIALTYPE")) != r.RptDenialType)
            || (r.RptCarrierMode == 2 && acc.text(QStringLiteral("POLICY1CAR")) != r.RptCarrier)
            || (r.RptCarrierMode == 3 && acc.text(QStringLiteral("POLICY2CAR")) != r.RptCarrier)
            || (!r.RptAllFollowup && outside(followUp, r.RptFollowupFrom, r.RptFollowupTo))
            || (!r.RptAllTreatment && outside(treated, r.RptTreatFrom, r.RptTreatTo))
            || (!r.RptAllLastNote && outside(lastNote, r.RptLastNoteFrom, r.RptLastNoteTo));
        if (passedOver)
            continue;

        // Positions the fields table on the account's row; false leaves the user-field cells
        // empty.
        const bool hasFields = r.TblFields.findKey({number});
        // MISCNUM1 holds the recovered amount, printed in column 11; MISCDATE holds the recovery
        // date of column 9.
        const double recovered = acc.number(QStringLiteral("MISCNUM1"));
        const qint64 recoveredCents = Cents(recovered);
        const int arDays =
            ARDays(acc.date(QStringLiteral("PLACEDATE")), acc.date(QStringLiteral("MISCDATE")), today);

        // 36 entries, so cells[n] is column n and cells[0] stays empty.
        QStringList cells(AnalysisColumns::Count + 1);
        cells[1] = number;
        cells[2] = acc.text(QStringLiteral("ACTNAME"));
        cells[3] = carrierName(shared.TblCarriers, acc.text(QStringLiteral("POLICY1CAR")));
        cells[4] = ReportCodes::nameAt(r.RptStatusTypes, acc.integer(QStringLiteral("STATTYPE")));
        cells[5] = acc.text(QStringLiteral("USER"));
        cells[6] = qmk::DateFormat::formatDate(followUp);
        cells[7] = qmk::DateFormat::formatDate(treated);
        // An account with no notes shows "N/A" rather than a blank date.
        cells[8] = lastNote.isValid() ? qmk::DateFormat::formatDate(lastNote) : QStringLiteral("N/A");
        cells[9] = qmk::DateFormat::formatDate(acc.date(QStringLiteral("MISCDATE")));
        // Amounts print from whole cents, so each row matches what is added to the sums.
        cells[10] = qmk::DateFormat::formatMoney(chargeCents / 100.0);
        cells[11] = qmk::DateFormat::formatMoney(recoveredCents / 100.0);
        // Takes the raw amounts, which RecoveredPercentage rounds to cents itself.
        cells[12] = RecoveredPercentage(recovered, charges);
        cells[13] = carrierName(shared.TblCarriers, acc.text(QStringLiteral("POLICY2CAR")));
        cells[14] = qmk::DateFormat::formatDate(acc.date(QStringLiteral("PLACEDATE")));
        cells[15] = ReportCodes::nameAt(r.RptPLevels, acc.integer(QStringLiteral("PRIORITY")));
        cells[16] = denialName(shared.TblDenialTypes, acc.integer(QStringLiteral("DENIALTYPE")));
        // An account without a user-field row shows those cells empty.
        for (int n = AnalysisColumns::FirstUserField; n <= AnalysisColumns::LastUserField; ++n)
            cells[n] = hasFields ? userFieldText(r.TblFields, AnalysisColumns::userField(n)) : QString();
        // Always filled; it prints only when column 35 is ticked.
        cells[35] = QString::number(arDays);

        CurrentGroupValue = groupValue(cells);
        // The first printed account opens the first group, so no subtotal comes before it.
        if (!GroupStarted) {
            PreviousGroupValue = CurrentGroupValue;
            GroupStarted = true;
        }
        // Runs before the row prints, so the finished group's subtotal lands above the new group's
        // first row.
        CheckPrintSubTotal(engine);

        // Tab i of set 3 belongs to the layout's i-th ticked column.
        for (size_t i = 0; i < mLayout.columns.size(); ++i) {
            const int n = mLayout.columns[i];
            ReportCells::printTab(engine, engine.tabs()[i], cells[n],
                                  isFigure(n) ? ReportCells::Kind::Figure : ReportCells::Kind::Text);
        }
        engine.printLn(QStringLiteral("\t"));

        const double days = withARDays ? arDays : 0;
        mReportCharges += chargeCents;
        mReportRecovered += recoveredCents;
        mReportARDays += days;
        SubTotalCharges += chargeCents;
        SubTotalRecovered += recoveredCents;
        SubTotalARDays += days;
        // Starts a new page when two or fewer lines remain.
        if (engine.linesLeft() <= 2)
            engine.newPage();
    }

    // The last group's subtotal: no group has an empty value, so this ends it.
    CurrentGroupValue.clear();
    CheckPrintSubTotal(engine);
    if (engine.linesLeft() <= 2)
        engine.newPage();

    // The totals line is bold, two blank lines below the last row or subtotal.
    engine.restoreTabs(kRows);
    engine.newLine();
    engine.newLine();
    engine.setBold(true);
    printTotalsCells(engine, kLabelIndent + QStringLiteral("Report Totals"), mReportCharges, mReportRecovered,
                     mReportARDays);
    engine.setBold(false);
}

void AnalysisReportBody::CheckPrintSubTotal(ReportCanvas &engine)
{
    // Nothing prints when subtotals are off or the value has not changed; without grouping, both
    // values stay empty.
    if (!mRunner.RptSubtotals || CurrentGroupValue == PreviousGroupValue)
        return;
    // Starts a new page unless there is room for the blank line, the subtotal line and the two
    // lines after it.
    if (engine.linesLeft() <= 4)
        engine.newPage();
    engine.restoreTabs(kRows);
    engine.newLine();
    engine.setBold(true);
    // The label names the group just ended, the previous value, beside that group's sums.
    printTotalsCells(engine, kLabelIndent + SubTotalLabel + PreviousGroupValue, SubTotalCharges, SubTotalRecovered,
                     SubTotalARDays);
    engine.setBold(false);
    // The new group starts with zeroed sums.
    PreviousGroupValue = CurrentGroupValue;
    SubTotalCharges = SubTotalRecovered = 0;
    SubTotalARDays = 0;
    engine.newLine();
    engine.newLine();
}

void AnalysisReportBody::printTotalsCells(ReportCanvas &engine, const QString &label, qint64 chargeCents,
                                          qint64 recoveredCents, double arDays)
{
    // One cell per ticked column. Only account number, charges, recovered amount, percentage and
    // AR days get text, so the label is not printed when column 1 is unticked.
    std::vector<QString> cells;
    for (int n : mLayout.columns) {
        QString cell;
        if (n == 1)
            cell = label;
        else if (n == 10)
            cell = qmk::DateFormat::formatMoney(chargeCents / 100.0);
        else if (n == 11)
            cell = qmk::DateFormat::formatMoney(recoveredCents / 100.0);
        else if (n == 12)
            cell = RecoveredPercentage(recoveredCents / 100.0, chargeCents / 100.0);
        else if (n == AnalysisColumns::ARDays)
            cell = QString::number(arDays, 'f', 0);
        cells.push_back(cell);
    }
    const auto &tabs = engine.tabs();
    for (size_t i = 0; i < cells.size(); ++i) {
        // For example, with columns 1, 2 and 10 unscaled, the tabs stand at 0.45, 1.55 and 3.3.
        // The label may use 3.3 - 0.45 - 0.04 = 2.81 inches.
        if (i == 0 && mLayout.columns[0] == 1) {
            // The label may run on over the empty cells after it, up to the first figure.
            size_t next = 1;
            while (next < cells.size() && cells[next].isEmpty())
                ++next;
            // When every later cell is empty, the label may reach the right edge of the last cell.
            const double right =
                next < cells.size() ? tabs[next].position : tabs.back().position + tabs.back().width;
            const double room = right - tabs[0].position - 2 * kCellMargin;
            const ReportCells::Fitted f = ReportCells::fit(engine, cells[0], room, ReportCells::Kind::Label);
            // The label may be fitted at a smaller size, and the font size is put back after it so
            // the figures print at the row size.
            const double size = engine.font().size;
            engine.tab();
            engine.setFontSize(f.points);
            engine.printLeft(f.text, tabs[0].position + kCellMargin);
            engine.setFontSize(size);
            continue;
        }
        // The remaining cells print like an account row's, with the figures shrunk to fit and
        // never cut.
        ReportCells::printTab(engine, tabs[i], cells[i],
                              isFigure(mLayout.columns[i]) ? ReportCells::Kind::Figure : ReportCells::Kind::Text);
    }
}

} // namespace reports
