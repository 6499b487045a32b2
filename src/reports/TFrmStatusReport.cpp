/*
 * Builds and runs the options window for the account status report of one account group. The
 * constructor lays out the widgets, gives both report engines the same page setup, wires the
 * buttons and then calls FormCreate, which fills the group, sort and status-type lists. Print...
 * and Preview... both lead to RunReport, which hands the engine and the chosen options to a modal
 * TFrmReport runner. The window deletes itself when closed, but closeEvent refuses to close while
 * a run is in progress. Placement is restored on each show and saved when the window is destroyed.
 */
#include "reports/TFrmStatusReport.h"

#include "core/AppState.h"
#include "core/ErrorText.h"
#include "core/QmkPaths.h"
#include "core/SharedTables.h"
#include "core/TQMKPlace.h"
#include "core/TableRoutines.h"
#include "core/WorkstationSettings.h"
#include "platform/dbf/DbfError.h"
#include "platform/reportkit/ReportCanvas.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedWidget.h"
#include "reports/OptionsScroll.h"
#include "reports/ReportCodes.h"
#include "reports/ReportFileNames.h"
#include "reports/StatusReportRules.h"
#include "reports/TFrmReport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>

namespace reports {

using ui::named;

TFrmStatusReport::TFrmStatusReport(QWidget *parent)
    : QWidget(parent)
    , VrnReportPrinter(std::make_unique<reportkit::ReportCanvas>())
    , VrnReportFiler(std::make_unique<reportkit::ReportCanvas>())
    , Printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setProperty("helpContext", 1200);
    setObjectName(QStringLiteral("FrmStatusReport"));
    setWindowTitle(QStringLiteral("Account Status Report"));
    // The window is deleted once it closes, which also destroys both engines and Printer;
    // closeEvent holds off closing while mRunning is set.
    setAttribute(Qt::WA_DeleteOnClose);

    mGroupLabel = named(new QLabel(QStringLiteral("Account Group"), this), "Label1");
    LupAcctGroup = named(new QComboBox(this), "LupAcctGroup");
    mSortLabel = named(new QLabel(QStringLiteral("Sort Accounts by:"), this), "Label3");
    CmBxSort = named(new QComboBox(this), "CmBxSort");
    mSubHeadLabel = named(new QLabel(QStringLiteral("Sub-Heading"), this), "Label4");
    EdSubHead = named(new QLineEdit(this), "EdSubHead");
    CkBxIncludeNotes = named(new QCheckBox(QStringLiteral("Include Status Note"), this), "CkBxIncludeNotes");
    mTypesLabel = named(new QLabel(QStringLiteral("Status Types to Include"), this), "Label2");
    LbTypes = named(new QListWidget(this), "LbTypes");
    BtnSelect = named(new QPushButton(QStringLiteral("Select All Status Types"), this), "BtnSelect");
    BtnClear = named(new QPushButton(QStringLiteral("Clear All Status Types"), this), "BtnClear");
    BtnPrint = named(new QPushButton(QStringLiteral("Print..."), this), "BtnPrint");
    BtnPreview = named(new QPushButton(QStringLiteral("Preview..."), this), "BtnPreview");
    BtnClose = named(new QPushButton(QStringLiteral("Close"), this), "BtnClose");
    mPlacement = new qmk::TQMKPlace(this);
    mPlacement->setObjectName(QStringLiteral("Placement1"));
    mGroupLabel->setBuddy(LupAcctGroup);
    mSortLabel->setBuddy(CmBxSort);
    mSubHeadLabel->setBuddy(EdSubHead);
    mTypesLabel->setBuddy(LbTypes);

    // The options go in column 0 and the status-type list in column 1, where it spans rows 1 to 7.
    // The stretch on row 7 pushes the left-hand options to the top.
    auto *options = new QGridLayout;
    options->addWidget(mGroupLabel, 0, 0);
    options->addWidget(LupAcctGroup, 1, 0);
    options->addWidget(mSortLabel, 2, 0);
    options->addWidget(CmBxSort, 3, 0);
    options->addWidget(mSubHeadLabel, 4, 0);
    options->addWidget(EdSubHead, 5, 0);
    options->addWidget(CkBxIncludeNotes, 6, 0);
    options->setRowStretch(7, 1);
    options->addWidget(mTypesLabel, 0, 1);
    options->addWidget(LbTypes, 1, 1, 7, 1);
    auto *ticks = new QHBoxLayout;
    ticks->addWidget(BtnSelect);
    ticks->addWidget(BtnClear);
    options->addLayout(ticks, 8, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtnPrint);
    buttons->addWidget(BtnPreview);
    buttons->addWidget(BtnClose);
    OptionsScroll::place(this, {options, buttons});

    // The engines as every report window makes them: inches, half-inch margins, portrait.
    VrnReportPrinter->setTitle(QStringLiteral("Test Report"));
    VrnReportFiler->setTitle(QStringLiteral("VARNWICK Report"));
    for (reportkit::ReportCanvas *engine : {VrnReportPrinter.get(), VrnReportFiler.get()}) {
        engine->setOrientation(reportkit::Orientation::Portrait);
        engine->setMarginLeft(0.5);
        engine->setMarginRight(0.5);
        engine->setMarginTop(0.5);
        engine->setMarginBottom(0.5);
    }

    connect(BtnSelect, &QPushButton::clicked, this, &TFrmStatusReport::BtnSelectClick);
    connect(BtnClear, &QPushButton::clicked, this, &TFrmStatusReport::BtnClearClick);
    connect(BtnPrint, &QPushButton::clicked, this, &TFrmStatusReport::BtnPrintClick);
    // Preview shares the Print slot, and BtnPrintClick tells the two buttons apart with sender().
    connect(BtnPreview, &QPushButton::clicked, this, &TFrmStatusReport::BtnPrintClick);
    connect(BtnClose, &QPushButton::clicked, this, &TFrmStatusReport::BtnCloseClick);

    // This runs last because FormCreate fills widgets that must already exist and sets the file
    // name on an engine that is already set up.
    FormCreate();
}

// This saves the placement that showEvent restored, so the next window opens where this one stood.
TFrmStatusReport::~TFrmStatusReport()
{
    // FormDestroy
    mPlacement->SavePlacement();
}

void TFrmStatusReport::FormCreate()
{
    LoadGroupNames();
    // The group currently open in the application is chosen first. If the list lacks it, "Working"
    // is used, and "Working" is added to the list when it is missing as well.
    int index = LupAcctGroup->findText(qmk::appState().CurrentGroupName);
    if (index < 0) {
        index = LupAcctGroup->findText(QStringLiteral("Working"));
        if (index < 0) {
            LupAcctGroup->addItem(QStringLiteral("Working"));
            index = LupAcctGroup->count() - 1;
        }
    }
    LupAcctGroup->setCurrentIndex(index);

    CmBxSort->addItems(StatusReportRules::sortNames());
    CmBxSort->setCurrentIndex(0);

    QStringList names;
    qmk::LoadStatusTypes(names, false);
    // Accounts whose status number has no name are chosen by the entry after the names.
    names << ReportCodes::unnamedStatusEntry();
    for (const QString &name : names) {
        auto *item = new QListWidgetItem(name, LbTypes);
        // The items are only made checkable here. The box appears once a check state is set, which
        // setAllTicks(true) at the end of FormCreate does.
        item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    }
    // The file name is set now and set again on every preview run, so a report file name changed
    // later still takes effect.
    VrnReportFiler->setFileName(ReportFileNames::reportFile());
    setAllTicks(true);
}

void TFrmStatusReport::LoadGroupNames()
{
    // This table is shared with the main window, so its cursor position matters to other code.
    dbf::Table &groups = qmk::SharedTables::instance().TblAccountGroups;
    if (!groups.isOpen())
        return;
    // The main window's cursor: leave it on the row it was on.
    const dbf::Bookmark at = groups.bookmark();
    try {
        for (groups.first(); !groups.eof(); groups.next())
            LupAcctGroup->addItem(groups.text(QStringLiteral("ACTGRPNAME")));
    } catch (const dbf::DbfError &) {
        // The list keeps the groups read before the failure; the user learns why others are missing.
        ui::dialogs().error(qmk::ErrorText::current());
    }
    // The cursor is restored after both a normal pass and a failed one, but only when a valid
    // bookmark was taken.
    if (at)
        groups.gotoBookmark(at);
}

void TFrmStatusReport::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The ini file and entry are set before RestorePlacement, and this happens on every show.
    mPlacement->setIniFileName(qmk::QmkPaths::iniFile());
    mPlacement->setEntry(qmk::WorkstationSettings::StatusReportPlacement.keyName());
    mPlacement->RestorePlacement();
}

void TFrmStatusReport::closeEvent(QCloseEvent *event)
{
    // The runner from RunReport is still running inside its own exec loop and uses this window's
    // engines and printer. Closing now would delete them under it, so the close is refused until
    // the run ends.
    if (mRunning) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

void TFrmStatusReport::setAllTicks(bool on)
{
    for (int i = 0; i < LbTypes->count(); ++i)
        LbTypes->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}

void TFrmStatusReport::BtnSelectClick()
{
    setAllTicks(true);
}

void TFrmStatusReport::BtnClearClick()
{
    setAllTicks(false);
}

void TFrmStatusReport::BtnCloseClick()
{
    close();
}

// Builds one bool per list item, in list order with the unnamed-status entry last, and lets
// StatusReportRules::flagsFor turn that list into the flag string.
QString TFrmStatusReport::statusFlags() const
{
    QList<bool> ticked;
    for (int i = 0; i < LbTypes->count(); ++i)
        ticked << (LbTypes->item(i)->checkState() == Qt::Checked);
    return StatusReportRules::flagsFor(ticked);
}

bool TFrmStatusReport::CheckStatusSelection()
{
    // At least one '1' in the flags means at least one type is ticked. With nothing ticked the
    // user is told why and the run stops.
    if (statusFlags().contains(QLatin1Char('1')))
        return true;
    ui::dialogs().information(
        QStringLiteral("At least one status type must be selected in order to print this report."));
    return false;
}

void TFrmStatusReport::BtnPrintClick()
{
    RunReport(sender() == BtnPreview);
}

void TFrmStatusReport::RunReport(bool preview)
{
    // The cheap selection check comes first, so an empty selection never opens a print dialog.
    // Preview needs a usable report file. Print needs the user to accept the print setup, and
    // cancelling it ends the run quietly.
    if (!CheckStatusSelection())
        return;
    if (preview && !ReportFileNames::checkReportFile())
        return;
    if (!preview && !ui::dialogs().printSetup(*Printer))
        return;

    // The runner lives on the stack, and exec() blocks until the run is finished, so the engine
    // pointers handed to it stay valid throughout.
    TFrmReport runner(this);
    if (preview) {
        VrnReportFiler->setFileName(ReportFileNames::reportFile());
        runner.RptEngine = VrnReportFiler.get();
        // For a preview the file engine is detached from any printer, so its output goes only to
        // the report file. For printing, the printer engine is given this window's Printer.
        runner.RptEngine->setPrinter(nullptr);
    } else {
        runner.RptEngine = VrnReportPrinter.get();
        runner.RptEngine->setPrinter(Printer.get());
    }
    runner.RptPreview = preview;
    runner.RptGroup = LupAcctGroup->currentText();
    runner.RptIncludeNotes = CkBxIncludeNotes->isChecked();
    runner.RptSortBy = CmBxSort->currentText();
    runner.RptSubHeading = EdSubHead->text();
    runner.RptStatusFlags = statusFlags();
    runner.RptKind = 1;
    // The flag is set just before the runner's modal loop and cleared once it returns.
    mRunning = true;
    runner.exec();
    mRunning = false;
}

} // namespace reports
