#include "reports/AnalysisReportBody.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DateFormat.h"
#include "core/GroupFiles.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "platform/reportkit/ReportCanvas.h"
#include "platform/ui/Dialogs.h"
#include "reports/AnalysisColumns.h"
#include "reports/TFrmReport.h"

#include <cmath>

namespace reports {

namespace {

using reportkit::BoxLine;
using reportkit::ReportCanvas;

constexpr double kFirstCell = 0.45;
constexpr double kCellGap = 0.05;
constexpr double kCellMargin = 0.02;
constexpr int kHeadingTop = 1; // tab set with a line along the top of each cell
constexpr int kHeadingBottom = 2;
constexpr int kRows = 3;
// Seven blanks set the labels of the subtotal and totals lines off the account numbers.
const QString kLabelIndent = QStringLiteral("       ");

// The report looks codes up in the main window's shared cursors; they are handed back on the tag
// and row they stood on, so the windows showing them keep their order and current row.
class CursorKeeper
{
public:
    CursorKeeper(dbf::Table &table, const QString &tag) : mTable(table)
    {
        if (!mTable.isOpen())
            return;
        mTag = mTable.currentTag();
        mRow = mTable.bookmark();
        mTable.setCurrentTag(tag);
        mKept = true;
    }
    ~CursorKeeper()
    {
        if (!mKept)
            return;
        try {
            mTable.setCurrentTag(mTag);
            if (mRow)
                mTable.gotoBookmark(mRow);
        } catch (const std::exception &) {
            // The cursor stays where the report left it; nothing the report drew depends on it.
        }
    }
    CursorKeeper(const CursorKeeper &) = delete;
    CursorKeeper &operator=(const CursorKeeper &) = delete;

private:
    dbf::Table &mTable;
    QString mTag;
    dbf::Bookmark mRow = 0;
    bool mKept = false;
};

QString carrierName(dbf::Table &carriers, const QString &key)
{
    if (!carriers.isOpen() || !carriers.findKey({key}) || carriers.text(QStringLiteral("CARRIER")) != key)
        return AnalysisReportBody::invalidName();
    return carriers.text(QStringLiteral("NAME"));
}

QString denialName(dbf::Table &denials, int number)
{
    if (!denials.isOpen() || !denials.findKey({number}))
        return AnalysisReportBody::invalidName();
    return denials.text(QStringLiteral("DENIALDESC"));
}

QString nameAt(const QStringList &names, int number)
{
    if (number < 1 || number > names.size())
        return AnalysisReportBody::invalidName();
    return names.at(number - 1);
}

// A user field as its text: dates in the short format, logicals as "True"/"False", numbers in
// general format; a blank field prints nothing.
QString userFieldText(const dbf::Table &fields, const QString &name)
{
    if (!fields.hasField(name) || fields.isNull(name))
        return QString();
    const QVariant v = fields.value(name);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDate:
        return qmk::DateFormat::formatDate(v.toDate());
    default:
        return fields.text(name);
    }
}

// A tab inside a value would push the rest of the row into the wrong cells.
QString cellText(QString text)
{
    text.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return text;
}

} // namespace

AnalysisReportBody::AnalysisReportBody(TFrmReport &runner) : mRunner(runner) {}

QString AnalysisReportBody::RecoveredPercentage(double recovered, double charges)
{
    double value = charges == 0 ? 0 : recovered / charges * 100;
    // Held to four decimals as the amounts are; a value beyond that range cannot be shown.
    if (!std::isfinite(value) || std::fabs(value) >= 922337203685477.0)
        return QStringLiteral("[Out of Range]");
    value = std::round(value * 10000) / 10000;
    QString text = QString::number(value, 'f', 2);
    if (text == QLatin1String("-0.00"))
        text = QStringLiteral("0.00");
    return text + QLatin1Char('%');
}

int AnalysisReportBody::ARDays(const QDate &placed, const QDate &recovered, const QDate &today)
{
    if (!placed.isValid())
        return 0;
    const QDate end = recovered.isValid() ? recovered : today;
    return int(placed.daysTo(end));
}

bool AnalysisReportBody::StatusSelected(const QString &flags, int statType)
{
    const int index = statType <= 0 ? 0 : statType - 1;
    return index < flags.size() && flags.at(index) == QLatin1Char('1');
}

bool AnalysisReportBody::ticked(int column) const
{
    return column >= 1 && column <= mRunner.RptColumnFlags.size() &&
           mRunner.RptColumnFlags.at(column - 1) == QLatin1Char('1');
}

void AnalysisReportBody::BeforePrintReport2(ReportCanvas &engine)
{
    mRunner.BeforePrintStandard(engine);

    const int lines[] = {reportkit::BoxLineTop, reportkit::BoxLineBottom, reportkit::BoxLineNone};
    for (int set = 1; set <= 3; ++set) {
        engine.clearTabs();
        double x = kFirstCell;
        for (int n = 1; n <= AnalysisColumns::Count; ++n) {
            if (!ticked(n))
                continue;
            const AnalysisColumns::Column &c = AnalysisColumns::column(n);
            engine.setTab(x, c.justify, c.width, kCellMargin, lines[set - 1]);
            x += c.width + kCellGap;
        }
        engine.saveTabs(set);
    }

    if (!openTables()) {
        engine.abort();
        return;
    }
    mRunner.TblAccount.setCurrentTag(AnalysisColumns::indexOf(mRunner.RptSortBy));
    mRunner.TblAccount.first();
    mRunner.TblNotes.setCurrentTag(QStringLiteral("ACTNUMBER"));
    mRunner.TblFields.setCurrentTag(QStringLiteral("ACTNUMBER"));
    qmk::LoadStatusTypes(mRunner.RptStatusTypes, false);
    qmk::LoadPriorityLevels(mRunner.RptPLevels, false);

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
        ui::dialogs().information(QStringLiteral("Unable to open the file: ") + state.DataFolder + group +
                                  QStringLiteral("_Accounts.dbf"));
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
    engine.setTab(0.45, reportkit::Justify::Center, 10.05, 0.05);

    engine.setFont(font, 11);
    engine.setBold(true);
    engine.print(QLatin1Char('\t') + mRunner.RptGroup);
    engine.setFont(font, 16);
    engine.newLine();
    engine.print(QStringLiteral("\tAnalysis Report"));
    engine.newLine();
    engine.setFont(font, 11);
    engine.printLn(QLatin1Char('\t') + mRunner.RptSubHeading);
    engine.setBold(false);

    engine.setFont(font, 8);
    engine.setMarginTop(1.4);
    engine.home();
    engine.setBold(true);
    for (int set : {kHeadingTop, kHeadingBottom}) {
        engine.restoreTabs(set);
        for (int n = 1; n <= AnalysisColumns::Count; ++n) {
            if (!ticked(n))
                continue;
            const AnalysisColumns::Column &c = AnalysisColumns::column(n);
            QString heading = set == kHeadingTop ? c.heading1 : c.heading2;
            if (set == kHeadingBottom && n >= AnalysisColumns::FirstUserField && n <= AnalysisColumns::LastUserField)
                heading = mUserCaptions.value(n - AnalysisColumns::FirstUserField);
            engine.print(QLatin1Char('\t') + cellText(heading));
        }
        engine.printLn(QStringLiteral("\t"));
    }

    engine.setFont(font, 8);
    engine.setMarginTop(1.8);
    engine.home();
    engine.setBold(false);
}

QString AnalysisReportBody::groupValue(const QStringList &cells) const
{
    if (SubTotalLabel.isEmpty())
        return QString();
    return cells.value(AnalysisColumns::columnOf(mRunner.RptSortBy));
}

void AnalysisReportBody::PrintReportReport2(ReportCanvas &engine)
{
    TFrmReport &r = mRunner;
    mReportCharges = mReportRecovered = mReportARDays = 0;
    SubTotalCharges = SubTotalRecovered = SubTotalARDays = 0;
    CurrentGroupValue.clear();
    PreviousGroupValue.clear();
    SubTotalLabel = AnalysisColumns::subTotalLabel(r.RptSortBy);

    auto &shared = qmk::SharedTables::instance();
    CursorKeeper carriers(shared.TblCarriers, QStringLiteral("CARRIER"));
    CursorKeeper denials(shared.TblDenialTypes, QStringLiteral("DENIALNO"));
    const QDate today = qmk::Clock::today();
    const bool withARDays = ticked(AnalysisColumns::ARDays);

    dbf::Table &acc = r.TblAccount;
    for (acc.first(); !acc.eof(); acc.next()) {
        engine.restoreTabs(kRows);
        const QString number = acc.text(QStringLiteral("ACTNUMBER"));
        const double charges = acc.number(QStringLiteral("TOTALCHGS"));
        const QDate followUp = acc.date(QStringLiteral("FUDATE"));
        const QDate treated = acc.date(QStringLiteral("DISCGDATE"));

        // The last note is the one added last among the account's own notes.
        QDate lastNote;
        r.TblNotes.setRange({number});
        if (!r.TblNotes.isEmpty()) {
            r.TblNotes.last();
            lastNote = r.TblNotes.date(QStringLiteral("DATE"));
        }
        r.TblNotes.cancelRange();

        const auto outside = [](const QDate &d, const QDate &from, const QDate &to) {
            return d.isValid() && (d < from || d > to);
        };
        const bool passedOver =
            !StatusSelected(r.RptStatusFlags, acc.integer(QStringLiteral("STATTYPE"))) ||
            charges < r.RptBalanceFrom || charges > r.RptBalanceTo ||
            (!r.RptAllUsers && acc.text(QStringLiteral("USER")) != r.RptUser) ||
            (!r.RptAllPriorities && acc.integer(QStringLiteral("PRIORITY")) != r.RptPriority) ||
            (!r.RptAllDenials && acc.integer(QStringLiteral("DENIALTYPE")) != r.RptDenialType) ||
            (r.RptCarrierMode == 2 && acc.text(QStringLiteral("POLICY1CAR")) != r.RptCarrier) ||
            (r.RptCarrierMode == 3 && acc.text(QStringLiteral("POLICY2CAR")) != r.RptCarrier) ||
            (!r.RptAllFollowup && outside(followUp, r.RptFollowupFrom, r.RptFollowupTo)) ||
            (!r.RptAllTreatment && outside(treated, r.RptTreatFrom, r.RptTreatTo)) ||
            (!r.RptAllLastNote && outside(lastNote, r.RptLastNoteFrom, r.RptLastNoteTo));
        if (passedOver)
            continue;

        const bool hasFields = r.TblFields.findKey({number});
        const double recovered = acc.number(QStringLiteral("MISCNUM1"));
        const int arDays = ARDays(acc.date(QStringLiteral("PLACEDATE")), acc.date(QStringLiteral("MISCDATE")), today);

        QStringList cells(AnalysisColumns::Count + 1);
        cells[1] = number;
        cells[2] = acc.text(QStringLiteral("ACTNAME"));
        cells[3] = carrierName(shared.TblCarriers, acc.text(QStringLiteral("POLICY1CAR")));
        cells[4] = nameAt(r.RptStatusTypes, acc.integer(QStringLiteral("STATTYPE")));
        cells[5] = acc.text(QStringLiteral("USER"));
        cells[6] = qmk::DateFormat::formatDate(followUp);
        cells[7] = qmk::DateFormat::formatDate(treated);
        cells[8] = lastNote.isValid() ? qmk::DateFormat::formatDate(lastNote) : QStringLiteral("N/A");
        cells[9] = qmk::DateFormat::formatDate(acc.date(QStringLiteral("MISCDATE")));
        cells[10] = qmk::DateFormat::formatMoney(charges);
        cells[11] = qmk::DateFormat::formatMoney(recovered);
        cells[12] = RecoveredPercentage(recovered, charges);
        cells[13] = carrierName(shared.TblCarriers, acc.text(QStringLiteral("POLICY2CAR")));
        cells[14] = qmk::DateFormat::formatDate(acc.date(QStringLiteral("PLACEDATE")));
        cells[15] = nameAt(r.RptPLevels, acc.integer(QStringLiteral("PRIORITY")));
        cells[16] = denialName(shared.TblDenialTypes, acc.integer(QStringLiteral("DENIALTYPE")));
        // An account without a user-field row shows those cells empty.
        for (int n = AnalysisColumns::FirstUserField; n <= AnalysisColumns::LastUserField; ++n)
            cells[n] = hasFields ? userFieldText(r.TblFields, AnalysisColumns::userField(n)) : QString();
        cells[35] = QString::number(arDays);

        CurrentGroupValue = groupValue(cells);
        if (PreviousGroupValue.isEmpty())
            PreviousGroupValue = CurrentGroupValue;
        CheckPrintSubTotal(engine);

        for (int n = 1; n <= AnalysisColumns::Count; ++n)
            if (ticked(n))
                engine.print(QLatin1Char('\t') + cellText(cells[n]));
        engine.printLn(QStringLiteral("\t"));

        const double days = withARDays ? arDays : 0;
        mReportCharges += charges;
        mReportRecovered += recovered;
        mReportARDays += days;
        SubTotalCharges += charges;
        SubTotalRecovered += recovered;
        SubTotalARDays += days;
        if (engine.linesLeft() <= 2)
            engine.newPage();
    }

    CurrentGroupValue.clear();
    CheckPrintSubTotal(engine);
    if (engine.linesLeft() <= 2)
        engine.newPage();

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
    if (!mRunner.RptSubtotals || CurrentGroupValue == PreviousGroupValue)
        return;
    if (engine.linesLeft() <= 4)
        engine.newPage();
    engine.restoreTabs(kRows);
    engine.newLine();
    engine.setBold(true);
    printTotalsCells(engine, kLabelIndent + SubTotalLabel + PreviousGroupValue, SubTotalCharges, SubTotalRecovered,
                     SubTotalARDays);
    engine.setBold(false);
    PreviousGroupValue = CurrentGroupValue;
    SubTotalCharges = SubTotalRecovered = SubTotalARDays = 0;
    engine.newLine();
    engine.newLine();
}

void AnalysisReportBody::printTotalsCells(ReportCanvas &engine, const QString &label, double charges,
                                          double recovered, double arDays)
{
    for (int n = 1; n <= AnalysisColumns::Count; ++n) {
        if (!ticked(n))
            continue;
        QString cell;
        if (n == 1)
            cell = label;
        else if (n == 10)
            cell = qmk::DateFormat::formatMoney(charges);
        else if (n == 11)
            cell = qmk::DateFormat::formatMoney(recovered);
        else if (n == 12)
            cell = RecoveredPercentage(recovered, charges);
        else if (n == AnalysisColumns::ARDays)
            cell = QString::number(arDays, 'f', 0);
        engine.print(QLatin1Char('\t') + cellText(cell));
    }
}

} // namespace reports
