/*
 * Runs a six-page export wizard held in a QStackedWidget, where WizardPage counts from 1 and the
 * stack index is WizardPage - 1. Next and Back move between pages. On the last page Next becomes
 * Finish and hands the collected choices to ExportRun, whose per-account callback updates the
 * progress bar, lets events run, and returns false to stop the run once a force close is pending.
 * mBusy keeps the dialog from closing while an export or a reset runs, and mCloseRequested defers
 * a force close until that work unwinds. The shared TableOpenFailed flag is recorded at
 * construction and put back at destruction, and settings are saved only after a written export.
 */
#include "exchange/TFrmExport.h"

#include "core/AppState.h"
#include "core/ForceClose.h"
#include "core/TFrmStatus.h"
#include "core/TableRoutines.h"
#include "exchange/ExportFieldList.h"
#include "exchange/ExportNoteLines.h"
#include "exchange/GroupChoice.h"
#include "exchange/ListPanel.h"
#include "exchange/ProgressLine.h"
#include "platform/dbf/TableModel.h"
#include "platform/ini/IniError.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RecordGrid.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace exchange {

namespace {

// The Next button's caption doubles as state: its text equal to FinishCaption means the last page
// is showing, and CloseCaption on Cancel means the export is done.
const QString NextCaption = QStringLiteral("&Next  >");
const QString FinishCaption = QStringLiteral("&Finish");
const QString CloseCaption = QStringLiteral("&Close");
// Fixed width of the hidden note box. The same value goes to ExportNoteLines::forFont, so the
// lines found match the box's wrapping.
constexpr int NoteMemoWidth = 441;

// Each caption becomes an unchecked, checkable item. Row i is field i in choices() and
// LoadExportSettings.
void fillChecklist(QListWidget *list, const QStringList &captions)
{
    for (const QString &caption : captions) {
        auto *item = new QListWidgetItem(caption, list);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsSelectable);
        item->setCheckState(Qt::Unchecked);
    }
}

void tickAll(QListWidget *list, bool ticked)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
}

// The heading of each page, so the user sees where in the wizard they are.
QString pageTitle(int page)
{
    // Pages count from 1; page 1 and any number not listed get the Welcome heading.
    switch (page) {
    case 2: return QStringLiteral("Account Group and Database");
    case 3: return QStringLiteral("Fields to Export");
    case 4: return QStringLiteral("Records and Type of Export");
    case 5: return QStringLiteral("Output File");
    case 6: return QStringLiteral("Export");
    default: return QStringLiteral("Welcome");
    }
}

// Called once the progress widgets are shown, so they paint before the long work starts.
void letEventsRun()
{
    // Repaint and serve timers; the user's own input waits until the work is done.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

} // namespace

// The flag is read before the constructor body overwrites it with this wizard's table-open result.
TFrmExport::TFrmExport(QWidget *parent)
    : QDialog(parent)
    , mTableOpenFailedBefore(qmk::appState().TableOpenFailed)
{
    setObjectName(QStringLiteral("FrmExport"));
    setWindowTitle(QStringLiteral("Export Wizard"));
    setProperty("helpContext", 1111);
    // Only the title and close button are asked for, so the window gets no minimize or maximize
    // buttons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    QHBoxLayout *heading = buildHeading();
    Pages = new QStackedWidget(this);
    Pages->setObjectName(QStringLiteral("Pages"));
    // The pages must be added in this order, because the stack index of each one is WizardPage -
    // 1: welcome is 1 and finish is 6.
    Pages->addWidget(buildWelcomePage());
    Pages->addWidget(buildGroupPage());
    Pages->addWidget(buildFieldsPage());
    Pages->addWidget(buildRecordsPage());
    Pages->addWidget(buildOutputPage());
    Pages->addWidget(buildFinishPage());

    // The note text is laid out in this box to find its lines, as the notes window shows them.
    NoteMemo = new QPlainTextEdit(this);
    NoteMemo->setObjectName(QStringLiteral("NoteMemo"));
    // This width must stay equal to the one passed to forFont in runExport and BtnResetClick.
    NoteMemo->setFixedWidth(NoteMemoWidth);
    NoteMemo->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    NoteMemo->hide();

    QHBoxLayout *buttons = buildButtons();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);

    // The connections follow the builders, which set the button pointers.
    connect(BtnNext, &QPushButton::clicked, this, &TFrmExport::BtnNextClick);
    connect(BtnBack, &QPushButton::clicked, this, &TFrmExport::BtnBackClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmExport::BtnCancelClick);
    connect(BtnNone, &QPushButton::clicked, this, &TFrmExport::BtnNoneClick);
    connect(BtnAll, &QPushButton::clicked, this, &TFrmExport::BtnAllClick);
    connect(BtnReset, &QPushButton::clicked, this, &TFrmExport::BtnResetClick);
    connect(mBrowseButton, &QPushButton::clicked, this, &TFrmExport::Button1Click);

    // FormCreate
    WizardPage = 1;
    WizardPageCount = 6;
    ShowPage();
    // Settings are loaded only when the carriers table opens; otherwise the controls keep their
    // built-in defaults.
    const bool opened = qmk::OpenDataTable(TblCarriers, QStringLiteral("Carriers.dbf"));
    qmk::appState().TableOpenFailed = !opened;
    if (opened)
        LoadExportSettings();
    resize(620, 460);
}

QHBoxLayout *TFrmExport::buildHeading()
{
    auto *heading = new QHBoxLayout;
    auto *picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(style()->standardIcon(QStyle::SP_DialogSaveButton).pixmap(48, 48));
    auto *titles = new QVBoxLayout;
    LblPageTitle = new QLabel(QStringLiteral("Welcome"), this);
    LblPageTitle->setObjectName(QStringLiteral("LblPageTitle"));
    QFont bold = LblPageTitle->font();
    bold.setBold(true);
    // The page title is bold and 1.3 times the normal size: at 9 pt it shows at 11.7 pt.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    LblPageTitle->setFont(bold);
    auto *subtitle = new QLabel(QStringLiteral("Export Data from Quillmark"), this);
    subtitle->setObjectName(QStringLiteral("LblSubtitle"));
    titles->addWidget(LblPageTitle);
    titles->addWidget(subtitle);
    heading->addWidget(picture);
    heading->addLayout(titles, 1);
    return heading;
}

QWidget *TFrmExport::buildWelcomePage()
{
    // The welcome label is kept in mWelcomeText under the name LblPage1.
    return makePage(
        QStringLiteral(
            "Welcome to the Quillmark Export Wizard.  The wizard will guide you through the \n"
            "process of exporting data from various databases contained within Quillmark.  \n"
            "\n"
            "Click Cancel to exit the wizard without exporting data.  Answer the prompts and then click \n"
            "Next to proceed through the necessary steps."),
        &mWelcomeText, QStringLiteral("LblPage1"));
}

QWidget *TFrmExport::buildGroupPage()
{
    QWidget *page = makePage(QStringLiteral(
        "Select the Account Group and database that contains the information you desire to export."));
    auto *box = new QGroupBox(QStringLiteral("Account &Group to Export"), page);
    auto *boxLayout = new QVBoxLayout(box);
    mGroupGrid = ui::recordGrid(QStringLiteral("DBGrid1"), box);
    // The model may be null. When it exists, the grid selects the row under the model's cursor, so
    // the current group shows highlighted; a negative row selects nothing.
    mGroupModel = GroupChoice::showIn(mGroupGrid, this);
    if (mGroupModel) {
        const int row = mGroupModel->rowOfCursor();
        if (row >= 0)
            mGroupGrid->selectRow(row);
    }
    boxLayout->addWidget(mGroupGrid);
    auto *database = new QGroupBox(QStringLiteral("Database to Export"), page);
    auto *dbLayout = new QVBoxLayout(database);
    RBAccounts = new QRadioButton(QStringLiteral("Patient &Account Information"), database);
    RBAccounts->setObjectName(QStringLiteral("RBAccounts"));
    RBNotes = new QRadioButton(QStringLiteral("&Patient Notes"), database);
    RBNotes->setObjectName(QStringLiteral("RBNotes"));
    RBAccounts->setChecked(true);
    dbLayout->addWidget(RBAccounts);
    dbLayout->addWidget(RBNotes);
    dbLayout->addStretch();
    auto *row = new QHBoxLayout;
    row->addWidget(box, 1);
    row->addWidget(database);
    // makePage gives every page a QVBoxLayout, and the cast relies on that to call addLayout with
    // a stretch.
    static_cast<QVBoxLayout *>(page->layout())->addLayout(row, 1);
    return page;
}

QWidget *TFrmExport::buildFieldsPage()
{
    QWidget *page = makePage(QStringLiteral("Choose the fields you desire to export from the database."));
    GBFields = new QGroupBox(QStringLiteral("&Fields to Export:"), page);
    GBFields->setObjectName(QStringLiteral("GBFields"));
    auto *boxLayout = new QHBoxLayout(GBFields);
    CkLstAccount = new QListWidget(GBFields);
    CkLstAccount->setObjectName(QStringLiteral("CkLstAccount"));
    fillChecklist(CkLstAccount, ExportFieldList::accountCaptions());
    CkLstNotes = new QListWidget(GBFields);
    CkLstNotes->setObjectName(QStringLiteral("CkLstNotes"));
    fillChecklist(CkLstNotes, ExportFieldList::noteCaptions());
    // The notes list starts hidden; ShowPage decides which list shows on page 3.
    CkLstNotes->hide();
    auto *buttons = new QVBoxLayout;
    BtnNone = new QPushButton(QStringLiteral("&Select None"), GBFields);
    BtnNone->setObjectName(QStringLiteral("BtnNone"));
    BtnAll = new QPushButton(QStringLiteral("Select &All"), GBFields);
    BtnAll->setObjectName(QStringLiteral("BtnAll"));
    buttons->addWidget(BtnNone);
    buttons->addWidget(BtnAll);
    buttons->addStretch();
    boxLayout->addWidget(CkLstAccount, 1);
    boxLayout->addWidget(CkLstNotes, 1);
    boxLayout->addLayout(buttons);
    page->layout()->addWidget(GBFields);
    return page;
}

QWidget *TFrmExport::buildRecordsPage()
{
    QWidget *page = makePage(
        QStringLiteral("Select which records from the database you want to include.  Select the Type of export \n"
                       "you desire."));
    auto *records = new QGroupBox(QStringLiteral("&Records to Export:"), page);
    auto *recLayout = new QVBoxLayout(records);
    RBAllRecords = new QRadioButton(QStringLiteral("All Records"), records);
    RBAllRecords->setObjectName(QStringLiteral("RBAllRecords"));
    RBExported = new QRadioButton(QStringLiteral("Those marked as exported"), records);
    RBExported->setObjectName(QStringLiteral("RBExported"));
    RBNotExported = new QRadioButton(QStringLiteral("Those marked as not exported"), records);
    RBNotExported->setObjectName(QStringLiteral("RBNotExported"));
    // These defaults hold until LoadExportSettings replaces them.
    RBAllRecords->setChecked(true);
    BtnReset = new QPushButton(QStringLiteral("Re&set all records to not exported..."), records);
    BtnReset->setObjectName(QStringLiteral("BtnReset"));
    recLayout->addWidget(RBAllRecords);
    recLayout->addWidget(RBExported);
    recLayout->addWidget(RBNotExported);
    recLayout->addWidget(BtnReset, 0, Qt::AlignLeft);
    ExportType = new QGroupBox(QStringLiteral("Export &Type:"), page);
    ExportType->setObjectName(QStringLiteral("ExportType"));
    auto *typeLayout = new QVBoxLayout(ExportType);
    RBDelimited = new QRadioButton(QStringLiteral("Variable length fields (delimited)"), ExportType);
    RBDelimited->setObjectName(QStringLiteral("RBDelimited"));
    RBFixed = new QRadioButton(QStringLiteral("Fixed length fields"), ExportType);
    RBFixed->setObjectName(QStringLiteral("RBFixed"));
    RBDelimited->setChecked(true);
    typeLayout->addWidget(RBDelimited);
    typeLayout->addWidget(RBFixed);
    page->layout()->addWidget(records);
    page->layout()->addWidget(ExportType);
    return page;
}

QWidget *TFrmExport::buildOutputPage()
{
    QWidget *page = makePage(QStringLiteral(
        "And finally, select the folder and file name where the exported information will be stored."));
    auto *box = new QGroupBox(QStringLiteral("&Output File:"), page);
    auto *boxLayout = new QHBoxLayout(box);
    EdFileName = new QLineEdit(box);
    EdFileName->setObjectName(QStringLiteral("EdFileName"));
    // The file name can be changed only through Browse.
    EdFileName->setReadOnly(true);
    mBrowseButton = new QPushButton(QStringLiteral("Bro&wse..."), box);
    mBrowseButton->setObjectName(QStringLiteral("Button1"));
    boxLayout->addWidget(EdFileName, 1);
    boxLayout->addWidget(mBrowseButton);
    page->layout()->addWidget(box);
    return page;
}

QWidget *TFrmExport::buildFinishPage()
{
    QWidget *page = makePage(
        QStringLiteral(
            "The Export Wizard now has the necessary information to complete the export of information.  \n"
            "Click Finish to export the data, or Cancel to abort this process."),
        &LblFinish, QStringLiteral("LblFinish"));
    LblExporting = new QLabel(QStringLiteral("Exporting:"), page);
    LblExporting->setObjectName(QStringLiteral("LblExporting"));
    // The account name sits in a ProgressLine, so the text changing for each account does not
    // resize the page.
    auto *accountLine = new ProgressLine(QStringLiteral("LblAccountName"), page);
    LblAccountName = accountLine->label();
    mExportProgress = new QProgressBar(page);
    mExportProgress->setObjectName(QStringLiteral("ProgressBar1"));
    auto *row = new QHBoxLayout;
    row->addWidget(LblExporting);
    row->addWidget(accountLine, 1);
    static_cast<QVBoxLayout *>(page->layout())->addLayout(row);
    page->layout()->addWidget(mExportProgress);
    // The panel is filled with the cut report after a written export.
    Cuts = new ListPanel(QStringLiteral("Save List of Cut Values"), page);
    Cuts->setObjectName(QStringLiteral("Cuts"));
    static_cast<QVBoxLayout *>(page->layout())->addWidget(Cuts, 1);
    // The progress widgets stay hidden until BeginExportDisplay.
    LblExporting->hide();
    LblAccountName->hide();
    mExportProgress->hide();
    return page;
}

QHBoxLayout *TFrmExport::buildButtons()
{
    auto *buttons = new QHBoxLayout;
    BtnBack = new QPushButton(QStringLiteral("<  &Back"), this);
    BtnBack->setObjectName(QStringLiteral("BtnBack"));
    BtnNext = new QPushButton(NextCaption, this);
    BtnNext->setObjectName(QStringLiteral("BtnNext"));
    BtnNext->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addStretch();
    buttons->addWidget(BtnBack);
    buttons->addWidget(BtnNext);
    buttons->addSpacing(12);
    buttons->addWidget(BtnCancel);
    return buttons;
}

TFrmExport::~TFrmExport()
{
    // A failure of the wizard's own tables or file ends with the wizard: it must not keep the
    // session's settings from being saved at exit.
    qmk::appState().TableOpenFailed = mTableOpenFailedBefore;
}

int TFrmExport::execute(QWidget *parent)
{
    // The wizard lives on the stack for the length of exec. The returned value is exec's result:
    // Accepted only through Close after a written export.
    TFrmExport wizard(parent);
    qmk::appState().ActiveDialogHandle = &wizard;
    return wizard.exec();
}

// The label pointer is optional; the label gets an object name only when the caller asks for the
// pointer.
QWidget *TFrmExport::makePage(const QString &text, QLabel **label, const QString &labelName)
{
    auto *page = new QWidget(Pages);
    auto *layout = new QVBoxLayout(page);
    auto *lbl = new QLabel(text, page);
    lbl->setWordWrap(true);
    layout->addWidget(lbl);
    if (label) {
        lbl->setObjectName(labelName);
        *label = lbl;
    }
    return page;
}

QString TFrmExport::chosenGroup() const
{
    // The group comes from GroupChoice::name(), not from the grid's selection.
    return GroupChoice::name();
}

ExportSettings TFrmExport::choices() const
{
    ExportSettings s;
    // Anything but Accounts checked counts as Notes.
    s.database = RBAccounts->isChecked() ? ExportSettings::Database::Accounts : ExportSettings::Database::Notes;
    // NotExported is tested first, then Exported; if neither is checked, All is used.
    s.records = RBNotExported->isChecked() ? ExportSettings::Records::NotExported
        : RBExported->isChecked()          ? ExportSettings::Records::Exported
                                           : ExportSettings::Records::All;
    s.layout = RBFixed->isChecked() ? ExportSettings::Layout::FixedWidth : ExportSettings::Layout::Delimited;
    s.outputFile = EdFileName->text();
    s.fieldDelimiter = mExportDelimiter;
    // Assumes each checklist has at least as many rows as its field count, with row i matching
    // field i.
    for (int i = 0; i < ExportSettings::AccountFieldCount; ++i)
        s.accountFields[size_t(i)] = CkLstAccount->item(i)->checkState() == Qt::Checked;
    for (int i = 0; i < ExportSettings::NoteFieldCount; ++i)
        s.noteFields[size_t(i)] = CkLstNotes->item(i)->checkState() == Qt::Checked;
    return s;
}

void TFrmExport::LoadExportSettings()
{
    // The delimiter has no control; it is kept in mExportDelimiter so it is written back when the
    // settings are saved.
    const ExportSettings s = ExportSettings::load(ExportSettings::settingsFile());
    (s.database == ExportSettings::Database::Accounts ? RBAccounts : RBNotes)->setChecked(true);
    switch (s.records) {
    case ExportSettings::Records::All: RBAllRecords->setChecked(true); break;
    case ExportSettings::Records::Exported: RBExported->setChecked(true); break;
    case ExportSettings::Records::NotExported: RBNotExported->setChecked(true); break;
    }
    (s.layout == ExportSettings::Layout::FixedWidth ? RBFixed : RBDelimited)->setChecked(true);
    EdFileName->setText(s.outputFile);
    mExportDelimiter = s.fieldDelimiter;
    for (int i = 0; i < ExportSettings::NoteFieldCount; ++i)
        CkLstNotes->item(i)->setCheckState(s.noteFields[size_t(i)] ? Qt::Checked : Qt::Unchecked);
    for (int i = 0; i < ExportSettings::AccountFieldCount; ++i)
        CkLstAccount->item(i)->setCheckState(s.accountFields[size_t(i)] ? Qt::Checked : Qt::Unchecked);
}

// Only IniError is caught here; the caller has already written the export file.
void TFrmExport::SaveExportSettings()
{
    try {
        choices().save(ExportSettings::settingsFile());
    } catch (const ini::IniError &e) {
        // The file is written; only the choices could not be kept for the next export.
        ui::dialogs().warning(QString::fromUtf8(e.what()));
    }
}

void TFrmExport::ShowPage()
{
    // The checklist shown on page 3 follows the database chosen on page 2, so changing the
    // database and pressing Next shows the other list.
    if (WizardPage == 3) {
        CkLstNotes->setVisible(RBNotes->isChecked());
        CkLstAccount->setVisible(RBAccounts->isChecked());
    }
    Pages->setCurrentIndex(WizardPage - 1);
    LblPageTitle->setText(pageTitle(WizardPage));
    BtnBack->setEnabled(WizardPage > 1);
}

void TFrmExport::BtnNextClick()
{
    // This is read before the page changes. On page 5, Next moves to 6 and the caption becomes
    // Finish. On page 6, Finish keeps the page at 6, redraws it and starts the export.
    const bool finishing = BtnNext->text() == FinishCaption;
    if (WizardPage < WizardPageCount)
        ++WizardPage;
    ShowPage();
    if (finishing) {
        runExport();
        return;
    }
    if (WizardPage == WizardPageCount)
        BtnNext->setText(FinishCaption);
}

void TFrmExport::BtnBackClick()
{
    // Leaving the last page turns Finish back into Next.
    if (BtnNext->text() == FinishCaption)
        BtnNext->setText(NextCaption);
    if (WizardPage > 1)
        --WizardPage;
    ShowPage();
}

void TFrmExport::BtnCancelClick()
{
    // After a written export, Close ends with Accepted. Otherwise the base reject is called
    // directly, bypassing this class's busy check; Cancel is disabled while the work runs.
    if (BtnCancel->text() == CloseCaption)
        done(QDialog::Accepted);
    else
        QDialog::reject();
}

void TFrmExport::closeEvent(QCloseEvent *e)
{
    // Ending the dialog always comes here; the choice of result was made before.
    if (mBusy)
        e->ignore();
    else
        e->accept();
}

void TFrmExport::reject()
{
    // Escape and the window's close box act as "&Cancel", but not while the work runs.
    if (mBusy)
        return;
    BtnCancelClick();
}

void TFrmExport::WMForceClose()
{
    // A force close during the work only sets a flag. showProgress and the reset callback then
    // return false, and the work's caller closes the wizard after it ends.
    if (mBusy) {
        // Stopped at the next account; the wizard closes once the work has unwound.
        mCloseRequested = true;
        return;
    }
    BtnCancelClick();
}

bool TFrmExport::event(QEvent *e)
{
    // A force-close event is handled here and not passed to QDialog.
    if (qmk::isForceClose(e)) {
        WMForceClose();
        return true;
    }
    return QDialog::event(e);
}

void TFrmExport::BtnNoneClick()
{
    // Acts on the list of the database now checked, which is the one page 3 shows.
    tickAll(RBNotes->isChecked() ? CkLstNotes : CkLstAccount, false);
}

void TFrmExport::BtnAllClick()
{
    tickAll(RBNotes->isChecked() ? CkLstNotes : CkLstAccount, true);
}

void TFrmExport::Button1Click()
{
    QString start = EdFileName->text();
    // Repeats the save dialog while the user declines to create a missing file, starting from the
    // name just chosen. Cancelling the dialog keeps the old name.
    for (;;) {
        const QString chosen =
            ui::dialogs().saveFileName(QStringLiteral("Select Export File Name"), start,
                                       QStringLiteral("ASCII Text Files (*.TXT *.txt);;All Files (*)"));
        if (chosen.isEmpty())
            return;
        if (QFileInfo::exists(chosen)
            || ui::dialogs().confirm(chosen
                                     + QStringLiteral("\nThis file does not exist.\nDo you want to create it?"))
                == ui::Answer::Yes) {
            EdFileName->setText(chosen);
            return;
        }
        start = chosen;
    }
}

bool TFrmExport::showProgress(const ExportRun::Progress &progress)
{
    // The run reports every account; the name and the bar follow a few times a second, at once
    // when marking begins.
    if (progress.phase != mShownPhase) {
        mShownPhase = progress.phase;
        mPacer.reset();
    }
    if (mPacer.screenDue()) {
        // Only the writing phase names an account; during marking only the bar moves.
        if (progress.phase == ExportRun::Progress::Phase::Writing)
            LblAccountName->setText(progress.accountName);
        // The maximum is set only when the total differs, so each phase's total takes effect on
        // its first shown report.
        if (mExportProgress->maximum() != progress.total)
            mExportProgress->setMaximum(progress.total);
        mExportProgress->setValue(progress.position);
    }
    // Repaint and serve timers; the user's own input waits until the work is done.
    mPacer.runEvents(QEventLoop::ExcludeUserInputEvents);
    // False tells the run to stop once a force close has been asked for.
    return !mCloseRequested;
}

void TFrmExport::BeginExportDisplay()
{
    mExportProgress->setValue(0);
    // The display starts in the writing phase, so the run's first writing report does not reset
    // the pacer again.
    mShownPhase = ExportRun::Progress::Phase::Writing;
    mPacer.reset();
    mExportProgress->show();
    LblExporting->show();
    LblAccountName->show();
    // Paired with restoreOverrideCursor in EndExportDisplay; the two must stay balanced.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    BtnBack->setEnabled(false);
    BtnNext->setEnabled(false);
    // With every button disabled, only a force close can end the export.
    BtnCancel->setEnabled(false);
    letEventsRun();
}

void TFrmExport::EndExportDisplay()
{
    mExportProgress->hide();
    LblExporting->hide();
    LblAccountName->hide();
    QApplication::restoreOverrideCursor();
    // Only Cancel comes back here; Back and Next stay disabled unless runExport enables them
    // again.
    BtnCancel->setEnabled(true);
}

void TFrmExport::runExport()
{
    // Set before the display begins, so a close that arrives during the first event run is
    // deferred.
    mBusy = true;
    BeginExportDisplay();
    // An empty or blank name is replaced by the default file before the run.
    if (EdFileName->text().trimmed().isEmpty())
        EdFileName->setText(ExportSettings::defaultOutputFile());
    // Read after the default is filled in, so the completion message names the file actually used.
    const QString fileName = EdFileName->text();
    ExportRun::Result result;
    // A force close that arrived while the display was being set up gives Stopped without starting
    // the run.
    if (!mCloseRequested) {
        try {
            ExportRun run(choices(), &TblCarriers, ExportNoteLines::forFont(NoteMemo->font(), NoteMemoWidth));
            result = run.run(chosenGroup(), [this](const ExportRun::Progress &p) { return showProgress(p); });
        } catch (const std::exception &e) {
            // A table that cannot be read to its end: the unfinished file was dropped with the run.
            result.outcome = ExportRun::Outcome::WriteFailed;
            result.error = QString::fromUtf8(e.what());
        }
    } else {
        result.outcome = ExportRun::Outcome::Stopped;
    }
    // Settings are saved only after a written export, while the busy cursor is still shown.
    if (result.outcome == ExportRun::Outcome::Written)
        SaveExportSettings();
    EndExportDisplay();
    // mBusy is cleared before any message or close, so closeEvent accepts from here on.
    mBusy = false;

    switch (result.outcome) {
    case ExportRun::Outcome::Written: break;
    case ExportRun::Outcome::FileRefused:
    // The "Nothing was exported." line is added only for a value problem. Back and Next come back,
    // and a deferred close is carried out now.
    case ExportRun::Outcome::ValueProblem:
        // Nothing was written or marked: the user can choose another file, or other fields.
        ui::dialogs().warning(result.error
                              + (result.outcome == ExportRun::Outcome::ValueProblem
                                     ? QStringLiteral("\n\nNothing was exported.")
                                     : QString()));
        BtnBack->setEnabled(true);
        BtnNext->setEnabled(true);
        if (mCloseRequested)
            BtnCancelClick();
        return;
    case ExportRun::Outcome::NoCarriers:
        // Nothing was written: the wizard stays on its last page so the notes can still be exported.
        ui::dialogs().warning(QStringLiteral("The accounts cannot be exported because the file of insurance "
                                             "carriers could not be opened."));
        BtnBack->setEnabled(true);
        BtnNext->setEnabled(true);
        if (mCloseRequested)
            BtnCancelClick();
        return;
    case ExportRun::Outcome::CannotCreate:
        // The failure is kept only for this wizard's life; the destructor restores the earlier
        // value.
        qmk::appState().TableOpenFailed = true;
        ui::dialogs().warning(QStringLiteral("Unable to create export file."));
        break;
    case ExportRun::Outcome::WriteFailed:
        qmk::appState().TableOpenFailed = true;
        ui::dialogs().warning(QStringLiteral("Unable to create export file.") + QStringLiteral("\n\n")
                              + result.error);
        break;
    // These outcomes show no message and fall through to closing the wizard.
    case ExportRun::Outcome::TablesNotOpened:
    case ExportRun::Outcome::Stopped: break;
    }

    if (result.outcome == ExportRun::Outcome::Written) {
        BtnCancel->setText(CloseCaption);
        QString finished = QStringLiteral("The export process is complete.  A file called, ") + fileName
            + QStringLiteral(", has been created.");
        // Sums the counts over all fields. Cuts of 3 and 1 give 4, and the text reads "4 values
        // were cut to fit their fixed-width column"; a total of 1 reads "1 value was cut to fit
        // its fixed-width column".
        int cut = 0;
        for (const auto &c : std::as_const(result.cuts))
            cut += c.second;
        if (cut > 0)
            finished +=
                QStringLiteral("\n\n%1 cut to fit %2 fixed-width column; the list below names the fields.")
                    .arg(cut == 1 ? QStringLiteral("1 value was") : QStringLiteral("%1 values were").arg(cut))
                    .arg(cut == 1 ? QStringLiteral("its") : QStringLiteral("their"));
        LblFinish->setText(finished);
        Cuts->setLines(result.cutReport());
        // Proposes a file named Cut values.txt in the output file's folder.
        Cuts->setProposedPath(QFileInfo(fileName).absolutePath() + QStringLiteral("/Cut values.txt"));
        // A close deferred during the run ends with Accepted here, because Cancel now reads Close.
        if (mCloseRequested)
            BtnCancelClick();
        return;
    }
    // A failed or stopped export closes the wizard; its file was never put in place.
    QDialog::reject();
}

void TFrmExport::BtnResetClick()
{
    // Set so that closing is refused while the marks are being reset.
    mBusy = true;
    bool completed = false;
    QString failure;
    {
        // The block ends the busy cursor and the status window before any message appears.
        ui::BusyCursor busy;
        qmk::TFrmStatus status(this);
        status.show();
        try {
            ExportRun run(choices(), &TblCarriers, ExportNoteLines::forFont(NoteMemo->font(), NoteMemoWidth));
            ui::ProgressPacer pacer;
            completed = run.resetExported(chosenGroup(), [this, &status, &pacer](const ExportRun::Progress &p) {
                // Every account reports; the name and the bar follow on the clock, and the
                // window repaints and lets events run on its own.
                if (pacer.screenDue())
                    status.setFigures(p.accountName, p.position, p.total);
                // Refreshed on every report, while the figures change only when the pacer is due.
                status.refresh();
                return !mCloseRequested;
            });
        } catch (const std::exception &e) {
            failure = QString::fromUtf8(e.what());
        }
    }
    mBusy = false;
    // After a failure with no close request the wizard stays open; with a close request it falls
    // through to reject.
    if (!failure.isEmpty()) {
        // The marks cleared so far stay cleared; the rest keep theirs.
        ui::dialogs().error(failure);
        if (!mCloseRequested)
            return;
    }
    // A reset stopped by a force close returns false, so completed stays false and the wizard
    // closes; a completed reset leaves it open.
    if (!completed || mCloseRequested)
        QDialog::reject();
}

} // namespace exchange
