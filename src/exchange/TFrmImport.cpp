/*
 * Runs the import wizard. Six stacked pages choose the source (text file or Medisoft), a
 * configuration set or a starting claim number, the account group, the file or folder, and how
 * existing records are handled; the last page runs the import. Next and Back move mPage and call
 * ShowPage, which rewords pages 2 and 4 for the chosen source; the Medisoft path skips page 5 both
 * ways. Wizard settings and the configuration set's settings are read at construction and written
 * after a run. During a run, mCancel, mOutcome and mPendingWarning carry state between the run's
 * hooks, the Cancel button and the final report.
 */
#include "exchange/TFrmImport.h"

#include "core/AppState.h"
#include "core/ForceClose.h"
#include "core/SharedTables.h"
#include "exchange/ConfigSetFile.h"
#include "exchange/GroupChoice.h"
#include "exchange/ImportSettings.h"
#include "exchange/ImportTextRun.h"
#include "exchange/ListPanel.h"
#include "exchange/PracticeClaimImport.h"
#include "exchange/ProgressLine.h"
#include "exchange/TFrmConfigSet.h"
#include "exchange/TFrmFieldPosition.h"
#include "platform/dbf/TableModel.h"
#include "platform/practice/PracticeError.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/NamedButton.h"
#include "platform/ui/NamedWidget.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/RecordGrid.h"

#include <QButtonGroup>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace exchange {

namespace {

// The Next button's caption doubles as state: BtnNextClick and BtnBackClick compare its text with
// this to tell whether the last page is showing.
const QString FinishCaption = QStringLiteral("&Finish");
const QString NextCaption = QStringLiteral("&Next  >");

// ShowPage swaps this text with PracticePage2 on page 2, depending on the chosen source.
const QString TextPage2 = QStringLiteral(
    "You can create Import Configuration Sets that define the information needed by the Wizard.  If you have "
    "previously defined a Configuration Set, you can use it now.  Or, you can use one of the two default sets that "
    "were installed with your system.\r\n\r\nClick on the Select button to change the Configuration Set, or the Edit "
    "button to modify the selected set.");
const QString PracticePage2 = QStringLiteral(
    "Select the starting Medisoft claim number to be imported.  The number appearing below is the last claim number "
    "imported from Medisoft.Patient and claim data will be imported into Quillmark for each Medisoft claim with a "
    "status of either Denied or Challenge.");
// ShowPage swaps this text with PracticePage4 on page 4, depending on the chosen source.
const QString TextPage4 =
    QStringLiteral("Select the name of the file that contains the information that you desire to be imported.");
const QString PracticePage4 = QStringLiteral(
    "Select the location of the Medisoft data to be imported.  The selected folder should contain a file called, "
    "MWADD.ADT");
const QString FinishText =
    QStringLiteral("The Import Wizard now has the necessary information to complete the import "
                   "of data.  \nClick Finish to import the data, or Cancel to abort this process.");

QRadioButton *radio(QWidget *parent, const QString &caption, const char *name)
{
    return ui::named(new QRadioButton(caption, parent), name);
}

// A null name leaves the label's object name unset.
QLabel *wrapped(QWidget *parent, const QString &text, const char *name = nullptr)
{
    auto *l = new QLabel(text, parent);
    l->setWordWrap(true);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}

// A page appended to the notebook, its widgets in one column.
struct Page
{
    QWidget *widget;
    QVBoxLayout *column;
};
// Pages are numbered in the order they are added. ShowPage uses mPage - 1 as the index, so the
// build order in the constructor must match the page numbers.
Page addPage(QStackedWidget *notebook)
{
    auto *widget = new QWidget(notebook);
    notebook->addWidget(widget);
    return {widget, new QVBoxLayout(widget)};
}

// The heading of each page, so the user sees where in the wizard they are.
QString pageTitle(int page, bool textSource)
{
    // Only pages 2 and 4 differ by source; any other number, page 1 included, gets "Welcome".
    switch (page) {
    case 2: return textSource ? QStringLiteral("Configuration Set") : QStringLiteral("Claim Numbers");
    case 3: return QStringLiteral("Account Group");
    case 4: return textSource ? QStringLiteral("File to Import") : QStringLiteral("Medisoft Data");
    case 5: return QStringLiteral("Existing Records");
    case 6: return QStringLiteral("Import");
    default: return QStringLiteral("Welcome");
    }
}

QString folderOf(const QString &path)
{
    // An empty path gives an empty string; otherwise the folder holding the file, so
    // "/data/med/MWADD.ADT" gives "/data/med".
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

} // namespace

TFrmImport::TFrmImport(QWidget *parent)
    : QDialog(parent)
    , mTableOpenFailedBefore(qmk::appState().TableOpenFailed)
{
    setProperty("helpContext", 1136);
    setObjectName(QStringLiteral("FrmImport"));
    setWindowTitle(QStringLiteral("Import Wizard"));
    // The field-position dialog is made first because the configuration set dialog is given it.
    FrmFieldPosition = new TFrmFieldPosition(this);
    FrmConfigSet = new TFrmConfigSet(this, FrmFieldPosition);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buildHeading());

    mPages = new QStackedWidget(this);
    mPages->setObjectName(QStringLiteral("Notebook1"));
    layout->addWidget(mPages, 1);

    // These calls run in page order, from 1 to 6.
    buildSourcePage();
    buildConfigSetPage();
    buildGroupPage();
    buildFilePage();
    buildExistingRecordsPage();
    buildFinishPage();

    layout->addLayout(buildButtons());

    connect(BtnNext, &QPushButton::clicked, this, &TFrmImport::BtnNextClick);
    connect(BtnBack, &QPushButton::clicked, this, &TFrmImport::BtnBackClick);
    connect(BtnCancel, &QPushButton::clicked, this, &TFrmImport::BtnCancelClick);
    connect(BtnSelectConfigSet, &QPushButton::clicked, this, &TFrmImport::BtnSelectConfigSetClick);
    connect(BtnEditConfigSet, &QPushButton::clicked, this, &TFrmImport::BtnEditConfigSetClick);
    connect(ConfigSet, &QLineEdit::textChanged, this, &TFrmImport::ConfigSetChange);
    connect(mBrowseButton, &QPushButton::clicked, this, &TFrmImport::Button1Click);

    // The groups, from the main window's table.
    mGroupModel = GroupChoice::showIn(mGroupGrid, this);
    // The model can be null. Otherwise the group table is moved to its first record and the first
    // row is selected as the default, which positionGroup may later replace.
    if (mGroupModel) {
        qmk::SharedTables::instance().TblAccountGroups.first();
        if (mGroupModel->rowCount() > 0)
            mGroupGrid->selectRow(0);
    }

    // FormCreate
    mPage = 1;
    mCancel = false;
    // Taken from the notebook, so it is 6 with the pages built above.
    mPageCount = mPages->count();
    // The textChanged connection already exists, so a set name read here updates the Edit button.
    // The explicit ConfigSetChange below covers an empty name, which sends no change signal.
    ReadWizardSettings();
    ConfigSetChange();
    // mPage is 1, so this shows the welcome page with Back disabled.
    ShowPage();
}

QVBoxLayout *TFrmImport::buildHeading()
{
    auto *header = new QVBoxLayout;
    LblPageTitle = ui::named(new QLabel(QStringLiteral("Welcome"), this), "LblPageTitle");
    QFont big = LblPageTitle->font();
    big.setBold(true);
    // The heading is bold and four points larger than the dialog's own font.
    big.setPointSize(big.pointSize() + 4);
    LblPageTitle->setFont(big);
    header->addWidget(LblPageTitle);
    header->addWidget(new QLabel(QStringLiteral("Import Data to Quillmark"), this));
    return header;
}

void TFrmImport::buildSourcePage()
{
    auto [p, l] = addPage(mPages);
    l->addWidget(wrapped(p,
                         QStringLiteral("This Wizard brings patient accounts, or notes of accounts, into an "
                                        "account group. Choose where the information comes from.")));
    RdBtnTextFile = radio(p, QStringLiteral("Import Data from ASCII Text File"), "RdBtnTextFile");
    RdBtnMedisoft = radio(p, QStringLiteral("Import Data from Medisoft Software"), "RdBtnMedisoft");
    auto *g = new QButtonGroup(p);
    g->addButton(RdBtnTextFile);
    g->addButton(RdBtnMedisoft);
    // Text file is only the default until ReadWizardSettings applies the saved import type.
    RdBtnTextFile->setChecked(true);
    l->addWidget(RdBtnTextFile);
    l->addWidget(RdBtnMedisoft);
    l->addStretch();
}

void TFrmImport::buildConfigSetPage()
{
    auto [p, l] = addPage(mPages);
    mSetOrClaimIntro = wrapped(p, TextPage2, "LblPage2");
    l->addWidget(mSetOrClaimIntro);
    GrpConfigSet = ui::named(new QGroupBox(QStringLiteral("Selected Configuration Set:"), p), "GrpConfigSet");
    auto *gl = new QVBoxLayout(GrpConfigSet);
    ConfigSet = ui::named(new QLineEdit(GrpConfigSet), "ConfigSet");
    // Read-only, so the set changes only through the Select button.
    ConfigSet->setReadOnly(true);
    gl->addWidget(ConfigSet);
    auto *bl = new QHBoxLayout;
    BtnSelectConfigSet = ui::namedButton(QStringLiteral("Select Configuration Set..."),
                                         QStringLiteral("BtnSelectConfigSet"), GrpConfigSet);
    BtnEditConfigSet = ui::namedButton(QStringLiteral("Edit Configuration Set..."),
                                       QStringLiteral("BtnEditConfigSet"), GrpConfigSet);
    bl->addWidget(BtnSelectConfigSet);
    bl->addWidget(BtnEditConfigSet);
    gl->addLayout(bl);
    l->addWidget(GrpConfigSet);
    // For a Medisoft source, ShowPage shows this group on page 2 in place of the configuration set
    // group.
    GrpClaimNumber = ui::named(new QGroupBox(QStringLiteral("Claim Number Selection: "), p), "GrpClaimNumber");
    auto *cl = new QHBoxLayout(GrpClaimNumber);
    cl->addWidget(
        new QLabel(QStringLiteral("Import all denied claims starting with claim number:"), GrpClaimNumber));
    EdStartClaimNumber = ui::named(new QLineEdit(GrpClaimNumber), "EdStartClaimNumber");
    cl->addWidget(EdStartClaimNumber);
    l->addWidget(GrpClaimNumber);
    l->addStretch();
}

void TFrmImport::buildGroupPage()
{
    auto [p, l] = addPage(mPages);
    l->addWidget(wrapped(p,
                         QStringLiteral("Select the Account Group and database that the information will be "
                                        "imported into.")));
    auto *g = new QGroupBox(QStringLiteral("Import into this Account &Group"), p);
    auto *gl = new QVBoxLayout(g);
    mGroupGrid = ui::recordGrid(QStringLiteral("DBGrid1"), g);
    gl->addWidget(mGroupGrid);
    l->addWidget(g);
}

void TFrmImport::buildFilePage()
{
    auto [p, l] = addPage(mPages);
    mFileOrFolderIntro = wrapped(p, TextPage4, "LblPage4");
    l->addWidget(mFileOrFolderIntro);
    GrpImportFile = ui::named(new QGroupBox(QStringLiteral("File to import:"), p), "GrpImportFile");
    auto *gl = new QHBoxLayout(GrpImportFile);
    ImportFile = ui::named(new QLineEdit(GrpImportFile), "ImportFile");
    // The object name "Button1" matches the slot Button1Click that the constructor connects to
    // this button.
    mBrowseButton = ui::namedButton(QStringLiteral("Bro&wse..."), QStringLiteral("Button1"), GrpImportFile);
    gl->addWidget(ImportFile);
    gl->addWidget(mBrowseButton);
    l->addWidget(GrpImportFile);
    l->addStretch();
}

void TFrmImport::buildExistingRecordsPage()
{
    auto [p, l] = addPage(mPages);
    l->addWidget(new QLabel(QStringLiteral("And finally, select how you desire the Wizard to handle records being "
                                           "imported that already "),
                            p));
    l->addWidget(new QLabel(QStringLiteral("exist in the database."), p));
    auto *g = new QGroupBox(QStringLiteral("Existing &Records:"), p);
    auto *gl = new QVBoxLayout(g);
    RdBtnAlways = radio(g, QStringLiteral("&Always overwrite existing records"), "RdBtnAlways");
    RdBtnNever = radio(g, QStringLiteral("Ne&ver overwrite existing records"), "RdBtnNever");
    RdBtnPrompt = radio(g, QStringLiteral("&Prompt the user on each existing record"), "RdBtnPrompt");
    // Prompt is only the default until a set's Overwrite value of 1 to 3 picks another.
    RdBtnPrompt->setChecked(true);
    gl->addWidget(RdBtnAlways);
    gl->addWidget(RdBtnNever);
    gl->addWidget(RdBtnPrompt);
    l->addWidget(g);
    l->addStretch();
}

void TFrmImport::buildFinishPage()
{
    auto [p, l] = addPage(mPages);
    LblFinish = wrapped(p, FinishText, "LblFinish");
    l->addWidget(LblFinish);
    // After a run, reportTextImport fills this panel with the refused lines, and it offers to save
    // them.
    Refusals = new ListPanel(QStringLiteral("Save Refused Lines"), p);
    Refusals->setObjectName(QStringLiteral("Refusals"));
    l->addWidget(Refusals, 1);
    auto *row = new QHBoxLayout;
    LblImporting = ui::named(new QLabel(QStringLiteral("Importing:"), p), "LblImporting");
    auto *statusLine = new ProgressLine(QStringLiteral("LblStatus"), p);
    LblStatus = statusLine->label();
    row->addWidget(LblImporting);
    row->addWidget(statusLine, 1);
    l->addLayout(row);
    mImportProgress = ui::named(new QProgressBar(p), "ProgressBar1");
    l->addWidget(mImportProgress);
    // The progress widgets stay hidden until BeginImportDisplay, and FinishImportDisplay hides
    // them again.
    LblImporting->hide();
    LblStatus->hide();
    mImportProgress->hide();
    l->addStretch();
}

QHBoxLayout *TFrmImport::buildButtons()
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    BtnBack = ui::namedButton(QStringLiteral("<  &Back"), QStringLiteral("BtnBack"), this);
    BtnNext = ui::namedButton(NextCaption, QStringLiteral("BtnNext"), this);
    // The default button, so Enter moves to the next page or, on the last page, runs the import.
    BtnNext->setDefault(true);
    BtnCancel = ui::namedButton(QStringLiteral("&Cancel"), QStringLiteral("BtnCancel"), this);
    buttons->addWidget(BtnBack);
    buttons->addWidget(BtnNext);
    buttons->addWidget(BtnCancel);
    return buttons;
}

TFrmImport::~TFrmImport()
{
    // Group tables are closed even when the wizard ends without a run, and the table-open flag
    // goes back to what it was before the wizard.
    mTables.close();
    qmk::appState().TableOpenFailed = mTableOpenFailedBefore;
}

int TFrmImport::execute(QWidget *parent)
{
    // The wizard lives on this stack frame for the whole of exec and is recorded as the active
    // dialog before it is shown.
    TFrmImport wizard(parent);
    qmk::appState().ActiveDialogHandle = &wizard;
    return wizard.exec();
}

bool TFrmImport::textSource() const
{
    // Any state but Medisoft checked counts as a text source, so this is true even when neither
    // button is checked.
    return !RdBtnMedisoft->isChecked();
}

// --- settings ---

void TFrmImport::ReadWizardSettings()
{
    const exchange::ImportSettings s = exchange::ImportSettings::read();
    ConfigSet->setText(s.ConfigSet);
    // The saved ImportType is true for a text file; both buttons are set explicitly so the saved
    // choice replaces the default.
    RdBtnTextFile->setChecked(s.ImportType);
    RdBtnMedisoft->setChecked(!s.ImportType);
    mMedisoftFolder = s.MedisoftFolder;
    mLastClaimNumber = s.LastClaimNumber;
    // The box starts at the last claim number recorded in the settings.
    EdStartClaimNumber->setText(QString::number(mLastClaimNumber));
    // Must come after the set name is in ConfigSet, since the set's settings are read from the
    // file it names.
    LoadConfigSetSettings();
}

void TFrmImport::SaveWizardSettings()
{
    exchange::ImportSettings s;
    s.ConfigSet = ConfigSet->text();
    s.ImportType = textSource();
    s.MedisoftFolder = mMedisoftFolder;
    s.LastClaimNumber = mLastClaimNumber;
    // A failed write is reported in a box instead of propagating, so the closing steps that follow
    // still run.
    try {
        s.write();
    } catch (const std::exception &e) {
        showError(e);
    }
}

void TFrmImport::LoadConfigSetSettings()
{
    const exchange::ConfigSetSettings s = exchange::ConfigSetFile::readSettings(ConfigSet->text());
    // A Database value of 1 means Accounts; any other value means Notes.
    FrmConfigSet->setDatabase(s.Database == 1 ? exchange::ImportLabels::Database::Accounts
                                              : exchange::ImportLabels::Database::Notes);
    // An Overwrite value outside 1 to 3 leaves the radio buttons as they were.
    if (s.Overwrite == 1)
        RdBtnAlways->setChecked(true);
    else if (s.Overwrite == 2)
        RdBtnNever->setChecked(true);
    else if (s.Overwrite == 3)
        RdBtnPrompt->setChecked(true);
    // An ImportType of 1 means fixed length; any other value means delimited.
    FrmConfigSet->setFixedLength(s.ImportType == 1);
    ImportFile->setText(s.InputFile);
    positionGroup(s.GroupName);
    FrmConfigSet->setSeparator(s.FieldSeparator);
    FrmConfigSet->setDelimiter(s.FieldDelimiter);
}

exchange::ConfigSetSettings TFrmImport::currentConfigSetSettings() const
{
    exchange::ConfigSetSettings s;
    s.Database = FrmConfigSet->database() == exchange::ImportLabels::Database::Accounts ? 1 : 2;
    // The same 1/2/3 codes LoadConfigSetSettings reads; 0 when none of the three is checked.
    s.Overwrite = RdBtnAlways->isChecked() ? 1 : RdBtnNever->isChecked() ? 2 : RdBtnPrompt->isChecked() ? 3 : 0;
    s.FieldSeparator = FrmConfigSet->separator();
    s.FieldDelimiter = FrmConfigSet->delimiter();
    s.ImportType = FrmConfigSet->isFixedLength() ? 1 : 0;
    s.InputFile = ImportFile->text();
    s.GroupName = currentGroupName();
    return s;
}

void TFrmImport::SaveConfigSetSettings()
{
    try {
        exchange::ConfigSetFile::writeSettings(ConfigSet->text(), currentConfigSetSettings());
    } catch (const std::exception &e) {
        showError(e);
    }
}

QString TFrmImport::currentGroupName() const
{
    return GroupChoice::name();
}

void TFrmImport::positionGroup(const QString &name)
{
    dbf::Table &groups = qmk::SharedTables::instance().TblAccountGroups;
    // Nothing moves when the table is closed, there is no model, or no group name was saved.
    if (!groups.isOpen() || !mGroupModel || name.isEmpty())
        return;
    // Group names are matched without regard to case, as their files are; a group that is
    // gone leaves the grid where it was.
    const dbf::Bookmark before = groups.bookmark();
    dbf::Bookmark at = before;
    // A linear scan from the first record; the first match wins.
    for (groups.first(); !groups.eof(); groups.next()) {
        if (groups.text(QStringLiteral("ACTGRPNAME")).compare(name, Qt::CaseInsensitive) == 0) {
            at = groups.bookmark();
            break;
        }
    }
    // The table's cursor drives the model, so its row is found after the table is positioned; a
    // row of -1 leaves the grid selection as it is.
    groups.gotoBookmark(at);
    const int row = mGroupModel->rowOfCursor();
    if (row >= 0)
        mGroupGrid->selectRow(row);
}

// --- pages ---

void TFrmImport::ShowPage()
{
    const bool text = textSource();
    // Only pages 4 and 2 change with the source, and only when they are the page shown.
    if (mPage == 4) {
        mFileOrFolderIntro->setText(text ? TextPage4 : PracticePage4);
        GrpImportFile->setTitle(text ? QStringLiteral("File to import:")
                                     : QStringLiteral("Medisoft Data Location:"));
        // For Medisoft, the stored folder replaces whatever the box held, such as a text file path
        // chosen earlier.
        if (!text)
            ImportFile->setText(mMedisoftFolder);
    }
    if (mPage == 2) {
        mSetOrClaimIntro->setText(text ? TextPage2 : PracticePage2);
        GrpConfigSet->setVisible(text);
        GrpClaimNumber->setVisible(!text);
    }
    mPages->setCurrentIndex(mPage - 1);
    LblPageTitle->setText(pageTitle(mPage, text));
    // Back is disabled only on page 1.
    BtnBack->setEnabled(mPage > 1);
}

void TFrmImport::BtnNextClick()
{
    // Until the caption reads Finish, Next only moves pages. From page 5 of a text import it moves
    // to 6 and the caption becomes Finish; the next press runs the import.
    if (BtnNext->text() != FinishCaption) {
        if (mPage < mPageCount)
            ++mPage;
        // The Medisoft path has no existing-records page: from 4, Next goes straight to 6.
        if (!textSource() && mPage == 5)
            mPage = 6;
        ShowPage();
        if (mPage == mPageCount)
            BtnNext->setText(FinishCaption);
        return;
    }

    ShowPage();
    // Nothing runs unless a file is named and the set names the account-number field.
    if (!CheckImportReady())
        return;
    // mRunning lets BtnCancelClick tell a Cancel during the run from one before it; the outcome,
    // warning and refused-line list are cleared for this run.
    mRunning = true;
    mOutcome.clear();
    mPendingWarning.clear();
    Refusals->setLines({});
    {
        // The busy cursor lasts until the display is put away at the end of this block.
        ui::BusyCursor busy;
        BeginImportDisplay();
        // Lets the progress widgets appear before the long run starts.
        QCoreApplication::processEvents();
        if (textSource())
            ImportTextFile();
        else
            ImportPracticeData();
        FinishImportDisplay();
    }
    mRunning = false;
    // A user Cancel during the run has already rejected the dialog, so any outcome is shown in its
    // own box and the finish page is not updated.
    if (mCancel && mRunCancelledByUser && !mOutcome.isEmpty()) {
        // Cancel put the wizard away while the run stopped: what went in is said on its own.
        ui::dialogs().information(mOutcome);
        return;
    }
    // After a run the wizard can only be closed; Back and Next are disabled below.
    BtnCancel->setText(QStringLiteral("&Close"));
    // Only a run that took every line says it is complete.
    LblFinish->setText(mOutcome.isEmpty() ? QStringLiteral("The import process is complete.") : mOutcome);
    BtnBack->setEnabled(false);
    BtnNext->setEnabled(false);
    // The warning is shown only after the progress display is hidden, so it is not raised over the
    // bar.
    if (!mPendingWarning.isEmpty())
        ui::dialogs().warning(mPendingWarning);
}

void TFrmImport::BtnBackClick()
{
    // Leaving the last page restores the Next caption so the next press moves pages again.
    if (BtnNext->text() == FinishCaption)
        BtnNext->setText(NextCaption);
    if (mPage > 1)
        --mPage;
    // Mirrors the skip in BtnNextClick: from 6, a Medisoft import goes back to 4.
    if (!textSource() && mPage == 5)
        mPage = 4;
    ShowPage();
}

void TFrmImport::BtnCancelClick()
{
    // mCancel is polled by the run's cancelled hook, so a run stops at its next check;
    // mRunCancelledByUser makes BtnNextClick report what went in.
    if (mRunning)
        mRunCancelledByUser = true;
    mCancel = true;
    QDialog::reject();
}

void TFrmImport::reject()
{
    // Escape and the close box end the wizard as Cancel does.
    BtnCancelClick();
}

bool TFrmImport::event(QEvent *e)
{
    // A force close goes straight to QDialog::reject and never sets mRunCancelledByUser, so
    // BtnNextClick shows no outcome box after a run stopped this way.
    if (qmk::isForceClose(e)) {
        // A set being edited ends as cancelled before the wizard itself.
        if (FrmFieldPosition->isVisible())
            FrmFieldPosition->reject();
        if (FrmConfigSet->isVisible())
            FrmConfigSet->reject();
        // The session is ending: no box may wait for an answer.
        mCancel = true;
        QDialog::reject();
        return true;
    }
    return QDialog::event(e);
}

// --- configuration set ---

void TFrmImport::ConfigSetChange()
{
    // Edit is enabled only when the set name is not blank.
    BtnEditConfigSet->setEnabled(!ConfigSet->text().trimmed().isEmpty());
}

void TFrmImport::BtnSelectConfigSetClick()
{
    QString path = ui::dialogs().existingOrNewFileName(
        QStringLiteral("Select Configuration Set"), ConfigSet->text(),
        QStringLiteral("Configuration Set Files (*.SET *.set);;All Files (*)"));
    if (path.isEmpty())
        return;
    // A name without a suffix gets ".SET", so "Office" becomes "Office.SET".
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".SET");
    const QFileInfo info(path);
    // Anything that exists but is not a plain file, such as a folder, is refused.
    if (info.exists() && !info.isFile()) {
        ui::dialogs().warning(path + QStringLiteral(" is not a configuration set file."));
        return;
    }
    if (!info.exists()) {
        // A new set starts from the choices on screen with no fields; Edit then lists them.
        if (ui::dialogs().confirm(QStringLiteral("The configuration set ") + path
                                      + QStringLiteral(" does not exist.\n\nDo you want to create it?"),
                                  ui::Buttons::YesNo)
            != ui::Answer::Yes)
            return;
        // The previous name is kept so a failed create can put it back.
        const QString previous = ConfigSet->text();
        ConfigSet->setText(path);
        try {
            exchange::ConfigSetFile::create(path, currentConfigSetSettings());
        } catch (const std::exception &e) {
            ConfigSet->setText(previous);
            showError(e);
            return;
        }
    }
    // Existing or just created, the set's settings are then loaded onto the pages.
    ConfigSet->setText(path);
    LoadConfigSetSettings();
}

void TFrmImport::BtnEditConfigSetClick()
{
    FrmConfigSet->setConfigSetPath(ConfigSet->text());
    // OK writes both the set's settings and its field list; Cancel reloads the settings from the
    // file, undoing any changes made to them in the dialog.
    if (FrmConfigSet->exec() == QDialog::Accepted) {
        SaveConfigSetSettings();
        try {
            exchange::ConfigSetFile::writeFields(ConfigSet->text(), FrmConfigSet->selectedItems());
        } catch (const std::exception &e) {
            showError(e);
        }
    } else {
        LoadConfigSetSettings();
    }
}

void TFrmImport::Button1Click()
{
    if (textSource()) {
        QString path = ui::dialogs().openFileName(
            QStringLiteral("Select File to import"), ImportFile->text(),
            QStringLiteral("ASCII Text Files (*.TXT *.txt);;Medisoft Data (*.ADT *.adt);;All Files (*)"));
        if (path.isEmpty())
            return;
        // A text file name without a suffix gets ".TXT".
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".TXT");
        ImportFile->setText(path);
        return;
    }
    const QString path =
        ui::dialogs().openFileName(QStringLiteral("Select Medisoft Data to import"), ImportFile->text(),
                                   QStringLiteral("Medisoft Data (*.ADT *.adt)"));
    if (path.isEmpty())
        return;
    // The user picks a file in the Medisoft data, but only its folder is kept and shown.
    mMedisoftFolder = folderOf(path);
    ImportFile->setText(mMedisoftFolder);
}

// --- import ---

bool TFrmImport::CheckImportReady()
{
    // A blank or all-space path is refused before anything is opened.
    if (ImportFile->text().trimmed().isEmpty()) {
        ui::dialogs().warning(
            QStringLiteral("Invalid Import File.  Please select the name of the file to import."));
        return false;
    }
    // This check reads the set named on page 2 for either source; the warning's wording follows
    // the set's database.
    if (exchange::ConfigSetFile::namesAccountNumber(ConfigSet->text()))
        return true;
    ui::dialogs().warning(
        FrmConfigSet->database() == exchange::ImportLabels::Database::Accounts
            ? QStringLiteral("The field called, Account Number, is required on each record being "
                             "imported.")
            : QStringLiteral("The field called, Patient Account Number, is required on each record "
                             "being imported."));
    return false;
}

void TFrmImport::BeginImportDisplay()
{
    mImportProgress->setValue(0);
    mImportProgress->show();
    LblImporting->show();
    LblStatus->show();
    BtnBack->setEnabled(false);
    BtnNext->setEnabled(false);
    // Cancel stays enabled during the run so the user can stop it.
    BtnCancel->setEnabled(true);
}

void TFrmImport::FinishImportDisplay()
{
    mImportProgress->hide();
    LblImporting->hide();
    LblStatus->hide();
    BtnCancel->setEnabled(true);
}

void TFrmImport::showError(const std::exception &e)
{
    ui::dialogs().error(QString::fromUtf8(e.what()));
}

void TFrmImport::importStopped(const std::exception &e)
{
    // BtnNextClick then shows this text on the finish page, or in its own box after a user Cancel.
    mOutcome = QStringLiteral("The import stopped: %1").arg(QString::fromUtf8(e.what()));
    showError(e);
}

void TFrmImport::ImportTextFile()
{
    const QString path = ImportFile->text();
    mPacer.reset();
    // A negative count means the file could not be read; the pacer lets events run while the lines
    // are counted.
    mLineCount = exchange::ImportTextRun::countLines(path, [this] { mPacer.runEvents(); });
    // Each exit after the count runs these steps: group tables are closed, then wizard and set
    // settings are saved.
    const auto closingSteps = [this] {
        mTables.close();
        SaveWizardSettings();
        SaveConfigSetSettings();
    };
    if (mLineCount < 0) {
        qmk::appState().TableOpenFailed = true;
        ui::dialogs().warning(QStringLiteral("Unable to open import file."));
        mOutcome = QStringLiteral("The import file could not be read; nothing was imported.");
        closingSteps();
        // An unreadable file ends the wizard at once.
        QDialog::reject();
        return;
    }

    exchange::ImportLayout layout;
    layout.database = FrmConfigSet->database();
    layout.fixedLength = FrmConfigSet->isFixedLength();
    layout.separator = FrmConfigSet->separator();
    layout.delimiter = FrmConfigSet->delimiter();
    // The field layout is read from the set file at run time, not from the dialog.
    layout.fields = exchange::ConfigSetFile::readImportFields(ConfigSet->text());
    const auto overwrite = RdBtnAlways->isChecked() ? exchange::ImportTextRun::Overwrite::Always
        : RdBtnNever->isChecked()                   ? exchange::ImportTextRun::Overwrite::Never
                                                    : exchange::ImportTextRun::Overwrite::Prompt;
    exchange::ImportTextRun::Result result;
    try {
        // Opening the group's tables can fail, which ends the wizard with the outcome text above.
        if (!mTables.OpenGroupTables(currentGroupName())) {
            mOutcome = QStringLiteral("The account group could not be opened; nothing was imported.");
            closingSteps();
            QDialog::reject();
            return;
        }
        // The maximum is at least 1, since a bar whose maximum is 0 shows a busy indicator in
        // place of a value.
        mImportProgress->setMaximum(std::max(1, mLineCount));
        exchange::ImportTextRun run(mTables, layout, overwrite, qmk::appState().CurrentUserNo);
        exchange::ImportTextRun::Hooks hooks;
        // The run reports every line; the label and the bar follow a few times a second, and
        // events (Cancel among them) run on their own clock.
        mPacer.reset();
        hooks.progress = [this](int n, int count) {
            if (!mPacer.screenDue())
                return;
            LblStatus->setText(QStringLiteral("Importing Record %1 of %2 records").arg(n).arg(count));
            // Clamped, so a count above the line count never overruns the bar.
            mImportProgress->setValue(std::min(n, mImportProgress->maximum()));
        };
        // Reads the flag set by Cancel; the run stops once this returns true.
        hooks.cancelled = [this] { return mCancel; };
        hooks.processEvents = [this] { mPacer.runEvents(); };
        // Asked for each existing account: Yes replaces it, No skips it.
        hooks.replaceExisting = [](const QString &number) {
            return ui::dialogs().confirm(
                       QStringLiteral("An existing Account Number ") + number
                           + QStringLiteral(" was found.\n\nClick Yes to replace the existing account,"
                                            " or No to skip this one."),
                       ui::Buttons::YesNo)
                == ui::Answer::Yes;
        };
        result = run.run(path, mLineCount, hooks);
    } catch (const std::exception &e) {
        closingSteps();
        importStopped(e);
        return;
    }
    closingSteps();
    reportTextImport(result);
}

void TFrmImport::reportTextImport(const exchange::ImportTextRun::Result &r)
{
    // Singular only for 1: lines(1) is "1 line", lines(3) is "3 lines".
    const auto lines = [](int n) { return n == 1 ? QStringLiteral("1 line") : QStringLiteral("%1 lines").arg(n); };
    // A cancelled run counts against the whole file, not only the lines read before Cancel.
    const int total = r.cancelled ? std::max(r.lines, mLineCount) : r.lines;
    QString counts = QStringLiteral("%1 of %2 went in").arg(lines(r.imported)).arg(total);
    if (r.skipped > 0)
        counts += QStringLiteral(", %1 skipped as existing records").arg(r.skipped);
    if (r.refused > 0)
        counts += QStringLiteral(", %1 refused").arg(r.refused);
    counts += QLatin1Char('.');
    // A complete run leaves mOutcome empty, which makes the finish page say the import is
    // complete.
    if (r.complete()) {
        mOutcome.clear();
        return;
    }
    // A stop at an error outranks a cancel, and a cancel outranks refused lines.
    if (!r.stopped.isEmpty())
        mOutcome = QStringLiteral("The import stopped at an error and is not complete.  ") + counts;
    else if (r.cancelled)
        mOutcome = QStringLiteral("The import was cancelled and is not complete.  ") + counts;
    else
        mOutcome = QStringLiteral("The import ended with lines that were refused.  ") + counts;

    QStringList details;
    if (!r.stopped.isEmpty())
        details << r.stopped;
    // At most 20 refusals go in the warning; with 35 refused, 20 are listed and then "... and 15
    // more".
    constexpr int Shown = 20;
    for (int i = 0; i < r.refusals.size() && i < Shown; ++i)
        details << r.refusals.at(i);
    if (r.refused > Shown)
        details << QStringLiteral("... and %1 more refused lines; the last page lists them all.")
                       .arg(r.refused - Shown);
    // The panel gets the stop reason and every refusal, not just the first 20.
    QStringList all;
    if (!r.stopped.isEmpty())
        all << r.stopped;
    all += r.refusals;
    Refusals->setLines(all);
    if (!ImportFile->text().isEmpty())
        Refusals->setProposedPath(folderOf(ImportFile->text()) + QStringLiteral("/Refused lines.txt"));
    // Shown once the progress display is put away.
    if (!details.isEmpty() && !r.cancelled)
        mPendingWarning = mOutcome + QStringLiteral("\n\n") + details.join(QLatin1Char('\n'));
}

void TFrmImport::ImportPracticeData()
{
    const QString folder = ImportFile->text();
    // The folder is stored before any check, so it is saved with the settings even when the import
    // fails.
    mMedisoftFolder = folder;
    // Only wizard settings are saved on this path; the configuration set file is not written.
    const auto closingSteps = [this] {
        mTables.close();
        SaveWizardSettings();
    };
    const QString problem = exchange::PracticeClaimImport::checkFolder(folder);
    // An empty string from checkFolder means the folder passed; otherwise the text is shown and
    // the wizard ends.
    if (!problem.isEmpty()) {
        ui::dialogs().warning(problem);
        qmk::appState().TableOpenFailed = true;
        closingSteps();
        QDialog::reject();
        return;
    }
    exchange::PracticeClaimImport import;
    QString failed;
    QString reason;
    // On failure, openTables names the file that could not be opened and the reason for it.
    if (!import.openTables(folder, &failed, &reason)) {
        // The reader's reason (cut, damaged, encrypted) on the next line tells the office what to mend.
        ui::dialogs().warning(QStringLiteral("Unable to open Medisoft ") + failed + QStringLiteral(" file.")
                              + QLatin1Char('\n') + reason);
        qmk::appState().TableOpenFailed = true;
        closingSteps();
        QDialog::reject();
        return;
    }
    try {
        // A group that cannot be opened ends the wizard after the tables are closed and settings
        // saved.
        if (!mTables.OpenGroupTables(currentGroupName())) {
            closingSteps();
            QDialog::reject();
            return;
        }
        exchange::PracticeClaimImport::Hooks hooks;
        // Every claim is counted; the bar shows the count a few times a second.
        int claims = 0;
        mPacer.reset();
        hooks.status = [this](const QString &text) { LblStatus->setText(text); };
        hooks.progressMaximum = [this](int maximum) { mImportProgress->setMaximum(std::max(1, maximum)); };
        // Captures the local count by reference; it stays valid because the hooks are used only
        // within the import call in this block.
        hooks.progressStep = [this, &claims] {
            ++claims;
            if (mPacer.screenDue())
                mImportProgress->setValue(std::min(claims, mImportProgress->maximum()));
        };
        hooks.cancelled = [this] { return mCancel; };
        hooks.processEvents = [this] { mPacer.runEvents(); };
        import.ImportPracticeClaims(mTables, EdStartClaimNumber->text(), mLastClaimNumber, hooks);
    } catch (const std::exception &e) {
        closingSteps();
        importStopped(e);
        return;
    }
    // The success path closes the tables and saves the wizard settings, the last claim number
    // among them.
    closingSteps();
}

} // namespace exchange
