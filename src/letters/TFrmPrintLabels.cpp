/*
 * Runs the print-labels-and-envelopes dialog: a grid over the label queue table, paper size and
 * orientation controls, and tabs of label-sheet and envelope settings. The constructor builds the
 * widgets, opens the queue and configuration tables and loads the stored settings from the ini
 * file. The queue buttons and a grid double-click change queue rows through LabelPrintQueue or
 * LabelInfoDialog, then refresh the grid. Printing checks the label measures, opens the queue
 * again as TblLabelsTemp, builds a LabelJob from the current settings and the ticked rows, and
 * draws it on a ReportCanvas for the printer or a preview. It then saves the settings. A
 * force-close event shuts any child dialogs and cancels an unposted edit before rejecting.
 */
#include "letters/TFrmPrintLabels.h"

#include "core/ForceClose.h"
#include "core/QmkPaths.h"
#include "core/TableRoutines.h"
#include "letters/LabelInfoDialog.h"
#include "letters/LabelJob.h"
#include "letters/LabelPreview.h"
#include "letters/LabelPrintQueue.h"
#include "letters/LabelStock.h"
#include "platform/dbf/TableModel.h"
#include "platform/ini/IniFile.h"
#include "platform/reportkit/ReportCanvas.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ProgressPacer.h"
#include "platform/ui/NamedButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFontDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageSize>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace letters {

namespace {

TFrmPrintLabels::FontPicker &fontPicker()
{
    // One function-local picker is shared by every instance of the dialog. It stays empty until
    // setFontPicker fills it, and while empty, pickFont falls back to the Qt font dialog.
    static TFrmPrintLabels::FontPicker picker;
    return picker;
}

// parent is not used, because the font dialog is shown through the shared dialogs service. A
// picked font with no point size (pointSize() is -1 for pixel-sized fonts) keeps the current size.
std::optional<LabelFont> qtFontPicker(const LabelFont &current, QWidget *parent)
{
    Q_UNUSED(parent)
    const std::optional<QFont> picked = ui::dialogs().chooseFont(QFont(current.name, current.size));
    if (!picked)
        return std::nullopt;
    const QFont &chosen = *picked;
    LabelFont f;
    f.name = chosen.family();
    f.size = chosen.pointSize() > 0 ? chosen.pointSize() : current.size;
    return f;
}

QLineEdit *makeEdit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaximumWidth(80);
    return e;
}

// Window messages run while every row of the queue is changed, on the pacer's clock rather
// than after each row: a long queue costs what its rows cost.
std::function<void()> pumpEvents(ui::ProgressPacer &pacer)
{
    // The lambda holds the pacer by reference, so it may be called only while the caller's pacer
    // lives. Both callers keep the pacer in the same try block as the queue call. Excluding user
    // input means clicks and keys wait until the run ends.
    return [&pacer] { pacer.runEvents(QEventLoop::ExcludeUserInputEvents); };
}

} // namespace

void TFrmPrintLabels::setFontPicker(FontPicker picker)
{
    // This replaces the picker for all instances, and passing an empty function brings back the Qt
    // dialog.
    fontPicker() = std::move(picker);
}

TFrmPrintLabels::TFrmPrintLabels(QWidget *parent)
    : QDialog(parent)
{
    setProperty("helpContext", 1141);
    setObjectName(QStringLiteral("FrmPrintLabels"));
    setWindowTitle(QStringLiteral("Print Labels & Envelopes"));

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(buildQueueBox(), 1);
    layout->addWidget(buildPaperBox());
    mTabs = new QTabWidget(this);
    mTabs->setObjectName(QStringLiteral("PageControl1"));
    mTabs->addTab(buildLabelTab(), QStringLiteral("Label Options"));
    mTabs->addTab(buildEnvelopeTab(), QStringLiteral("Envelope Options"));
    layout->addWidget(mTabs);
    layout->addLayout(buildButtons());

    connect(mSelectAll, &QPushButton::clicked, this, &TFrmPrintLabels::BtnSelectAllClick);
    connect(mUnMarkAll, &QPushButton::clicked, this, &TFrmPrintLabels::BtnUnMarkAllClick);
    connect(mRemoveAll, &QPushButton::clicked, this, &TFrmPrintLabels::BtnRemoveAllClick);
    connect(mGrid, &QTableView::doubleClicked, this, &TFrmPrintLabels::wwDBGrid1DblClick);
    // activated fires only when the user picks an item, not on setCurrentText. Because of this,
    // LoadSettings neither resets the envelope offsets nor reapplies the sheet.
    connect(mPaperSize, &QComboBox::activated, this, &TFrmPrintLabels::PaperSizeCloseUp);
    connect(mLabelType, &QComboBox::activated, this, &TFrmPrintLabels::CmBxLabelTypeCloseUp);
    // A change of orientation fires toggled on both buttons (one off, one on), and acting only on
    // the "on" signal runs RdTallClick once per change.
    for (QRadioButton *r : {mWide, mTall})
        connect(r, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                RdTallClick();
        });

    // The filter blocks arrow-key changes in the two lists and checks the four envelope offsets
    // when they lose focus.
    mLabelType->installEventFilter(this);
    mPaperSize->installEventFilter(this);
    for (QLineEdit *e : {mDelFromLeft, mDelFromTop, mRetFromLeft, mRetFromTop})
        e->installEventFilter(this);

    // FormCreate
    mTablesOpen = LabelPrintQueue::open(TblLabels) && qmk::OpenDataTable(TblConfig, QStringLiteral("Config.dbf"));
    showQueue();
    if (mTablesOpen) {
        // Leaves the config cursor on its first row, the row Button5Click later reads the return
        // address from.
        if (!TblConfig.isEmpty())
            TblConfig.first();
        LoadSettings();
    }
    // Runs even when the tables failed, so the queue buttons then start disabled.
    UpdateButtons();
}

QGroupBox *TFrmPrintLabels::buildQueueBox()
{
    auto *queueBox = new QGroupBox(QStringLiteral("Print Queue:"), this);
    mGrid = new QTableView(queueBox);
    mGrid->setObjectName(QStringLiteral("wwDBGrid1"));
    mGrid->setWordWrap(true);
    mGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    mGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A cell is edited on a click into an already selected cell or on the edit key, not on a
    // double-click, which opens the record dialog instead.
    mGrid->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
    mGrid->verticalHeader()->setVisible(false);
    mSelectAll = ui::namedButton(QStringLiteral("Mark All"), QStringLiteral("BtnSelectAll"), queueBox, false);
    mUnMarkAll = ui::namedButton(QStringLiteral("Unmark All"), QStringLiteral("BtnUnMarkAll"), queueBox, false);
    mRemoveAll = ui::namedButton(QStringLiteral("Remove All"), QStringLiteral("BtnRemoveAll"), queueBox, false);
    auto *editInfo =
        ui::namedButton(QStringLiteral("Edit Label Info..."), QStringLiteral("BtnEditLabel"), queueBox, false);
    auto *queueButtons = new QHBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(mSelectAll), static_cast<QWidget *>(mUnMarkAll),
                       static_cast<QWidget *>(mRemoveAll), static_cast<QWidget *>(editInfo)})
        queueButtons->addWidget(w);
    queueButtons->addStretch();
    auto *queueLayout = new QVBoxLayout(queueBox);
    queueLayout->addWidget(mGrid, 1);
    queueLayout->addLayout(queueButtons);
    // Does the same as a double-click on the grid: it opens the record dialog on the current row.
    connect(editInfo, &QPushButton::clicked, this, &TFrmPrintLabels::wwDBGrid1DblClick);
    return queueBox;
}

QGroupBox *TFrmPrintLabels::buildPaperBox()
{
    auto *paperBox = new QGroupBox(QStringLiteral("Paper Size:"), this);
    mPaperSize = new QComboBox(paperBox);
    mPaperSize->setObjectName(QStringLiteral("PaperSize"));
    mPaperSize->addItems(LabelPaperSize::names());
    mWidth = makeEdit(QStringLiteral("EdWidth"), paperBox);
    mHeight = makeEdit(QStringLiteral("EdHeight"), paperBox);
    mWide = new QRadioButton(QStringLiteral("Wide"), paperBox);
    mWide->setObjectName(QStringLiteral("RdWide"));
    mTall = new QRadioButton(QStringLiteral("Tall"), paperBox);
    mTall->setObjectName(QStringLiteral("RdTall"));
    // This runs before the constructor connects toggled, so checking Tall here swaps nothing.
    mTall->setChecked(true);
    auto *paperLayout = new QHBoxLayout(paperBox);
    paperLayout->addWidget(mPaperSize, 1);
    paperLayout->addWidget(new QLabel(QStringLiteral("Width"), paperBox));
    paperLayout->addWidget(mWidth);
    paperLayout->addWidget(new QLabel(QStringLiteral("Height"), paperBox));
    paperLayout->addWidget(mHeight);
    paperLayout->addWidget(mWide);
    paperLayout->addWidget(mTall);
    return paperBox;
}

QWidget *TFrmPrintLabels::buildLabelTab()
{
    auto *labelTab = new QWidget(mTabs);
    labelTab->setObjectName(QStringLiteral("TabLabels"));
    auto *labelBox = new QGroupBox(QStringLiteral("Label Settings:"), labelTab);
    mLabelType = new QComboBox(labelBox);
    mLabelType->setObjectName(QStringLiteral("CmBxLabelType"));
    mLabelType->addItems(LabelStock::names());
    mMarginLeft = makeEdit(QStringLiteral("EdMarginLeft"), labelBox);
    mMarginTop = makeEdit(QStringLiteral("EdMarginTop"), labelBox);
    mSpacingV = makeEdit(QStringLiteral("EdSpacingV"), labelBox);
    mSpacingH = makeEdit(QStringLiteral("EdSpacingH"), labelBox);
    mColumns = makeEdit(QStringLiteral("EdColumns"), labelBox);
    mRows = makeEdit(QStringLiteral("EdRows"), labelBox);
    auto *labelFont = ui::namedButton(QStringLiteral("Label Font..."), QStringLiteral("Button9"), labelBox, false);
    auto *labelGrid = new QGridLayout(labelBox);
    labelGrid->addWidget(new QLabel(QStringLiteral("Label Type"), labelBox), 0, 0);
    labelGrid->addWidget(mLabelType, 0, 1, 1, 3);
    labelGrid->addWidget(new QLabel(QStringLiteral("Left Label Margin"), labelBox), 1, 0);
    labelGrid->addWidget(mMarginLeft, 1, 1);
    labelGrid->addWidget(new QLabel(QStringLiteral("Top Label Margin"), labelBox), 1, 2);
    labelGrid->addWidget(mMarginTop, 1, 3);
    labelGrid->addWidget(new QLabel(QStringLiteral("Label Spacing Height"), labelBox), 2, 0);
    labelGrid->addWidget(mSpacingV, 2, 1);
    labelGrid->addWidget(new QLabel(QStringLiteral("Label Spacing Width"), labelBox), 2, 2);
    labelGrid->addWidget(mSpacingH, 2, 3);
    labelGrid->addWidget(new QLabel(QStringLiteral("Columns"), labelBox), 3, 0);
    labelGrid->addWidget(mColumns, 3, 1);
    labelGrid->addWidget(new QLabel(QStringLiteral("Rows"), labelBox), 3, 2);
    labelGrid->addWidget(mRows, 3, 3);
    labelGrid->addWidget(labelFont, 4, 3);
    auto *labelTabLayout = new QVBoxLayout(labelTab);
    labelTabLayout->addWidget(labelBox);
    connect(labelFont, &QPushButton::clicked, this, &TFrmPrintLabels::Button9Click);
    return labelTab;
}

QWidget *TFrmPrintLabels::buildEnvelopeTab()
{
    auto *envelopeTab = new QWidget(mTabs);
    envelopeTab->setObjectName(QStringLiteral("TabEnvelopes"));
    auto *deliveryBox = new QGroupBox(QStringLiteral("Delivery Address:"), envelopeTab);
    mDelFromLeft = makeEdit(QStringLiteral("DelFromLeft"), deliveryBox);
    mDelFromTop = makeEdit(QStringLiteral("DelFromTop"), deliveryBox);
    auto *deliveryFont = ui::namedButton(QStringLiteral("Font..."), QStringLiteral("Button7"), deliveryBox, false);
    auto *deliveryGrid = new QGridLayout(deliveryBox);
    deliveryGrid->addWidget(new QLabel(QStringLiteral("From Left"), deliveryBox), 0, 0);
    deliveryGrid->addWidget(mDelFromLeft, 0, 1);
    deliveryGrid->addWidget(new QLabel(QStringLiteral("From Top"), deliveryBox), 1, 0);
    deliveryGrid->addWidget(mDelFromTop, 1, 1);
    deliveryGrid->addWidget(deliveryFont, 2, 1);
    auto *returnBox = new QGroupBox(QStringLiteral("Return Address:"), envelopeTab);
    mRetFromLeft = makeEdit(QStringLiteral("RetFromLeft"), returnBox);
    mRetFromTop = makeEdit(QStringLiteral("RetFromTop"), returnBox);
    auto *returnFont = ui::namedButton(QStringLiteral("Font..."), QStringLiteral("Button8"), returnBox, false);
    mDontPrint = new QCheckBox(QStringLiteral("Don't Print"), returnBox);
    mDontPrint->setObjectName(QStringLiteral("CkBxDontPrint"));
    auto *returnGrid = new QGridLayout(returnBox);
    returnGrid->addWidget(new QLabel(QStringLiteral("From Left"), returnBox), 0, 0);
    returnGrid->addWidget(mRetFromLeft, 0, 1);
    returnGrid->addWidget(new QLabel(QStringLiteral("From Top"), returnBox), 1, 0);
    returnGrid->addWidget(mRetFromTop, 1, 1);
    returnGrid->addWidget(returnFont, 2, 1);
    returnGrid->addWidget(mDontPrint, 3, 1);
    auto *envelopeLayout = new QHBoxLayout(envelopeTab);
    envelopeLayout->addWidget(deliveryBox);
    envelopeLayout->addWidget(returnBox);
    connect(deliveryFont, &QPushButton::clicked, this, &TFrmPrintLabels::Button7Click);
    connect(returnFont, &QPushButton::clicked, this, &TFrmPrintLabels::Button8Click);
    return envelopeTab;
}

QHBoxLayout *TFrmPrintLabels::buildButtons()
{
    auto *print = ui::namedButton(QStringLiteral("Print"), QStringLiteral("Button5"), this, false);
    auto *close = ui::namedButton(QStringLiteral("Close"), QStringLiteral("Button6"), this, false);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(print);
    bottom->addWidget(close);
    connect(print, &QPushButton::clicked, this, &TFrmPrintLabels::Button5Click);
    connect(close, &QPushButton::clicked, this, &TFrmPrintLabels::Button6Click);
    return bottom;
}

void TFrmPrintLabels::showQueue()
{
    if (!TblLabels.isOpen())
        return;
    // The model is parented to the dialog, and the destructor deletes it explicitly after the grid
    // lets go of it.
    mModel = new dbf::TableModel(&TblLabels, this);
    mModel->addField(QStringLiteral("INCLUDE"), QStringLiteral("Print"), true);
    mModel->addField(QStringLiteral("NAME"), QStringLiteral("Name/Organization"), true);
    mModel->addField(QStringLiteral("CONTACT"), QStringLiteral("Contact"), true);
    mModel->addField(QStringLiteral("ADDRESS"), QStringLiteral("Address"), true);
    mGrid->setModel(mModel);
    // Widths are counted in average characters plus 8 pixels of padding. At an average width of 7
    // pixels, the Name column is 31*7+8 = 225 pixels.
    const int charWidth = mGrid->fontMetrics().averageCharWidth();
    const int widths[] = {4, 31, 17, 29};
    for (int c = 0; c < 4; ++c)
        mGrid->setColumnWidth(c, widths[c] * charWidth + 8);
    mGrid->resizeRowsToContents();
}

TFrmPrintLabels::~TFrmPrintLabels()
{
    // The model is detached first so the view never holds a deleted model.
    mGrid->setModel(nullptr);
    delete mModel;
    mModel = nullptr;
}

// --- settings

void TFrmPrintLabels::LoadSettings()
{
    const ini::IniFile ini(qmk::QmkPaths::iniFile());
    const LabelSettings s = LabelSettings::load(ini);
    // The stored Width and Height are those of the page as it lies, so turning the
    // paper while loading must not exchange them again.
    mLoading = true;
    mPaperSize->setCurrentText(s.paperSize);
    mWidth->setText(s.width);
    mHeight->setText(s.height);
    // Both flags are applied in turn, so if both are stored, Wide wins. If neither is stored, Tall
    // stays checked from construction.
    if (s.tall)
        mTall->setChecked(true);
    if (s.wide)
        mWide->setChecked(true);
    // Set here directly because toggled does not fire when the loaded choice is already checked,
    // so RdTallClick may not have run.
    mOrientation = mWide->isChecked() ? reportkit::Orientation::Landscape : reportkit::Orientation::Portrait;
    mMarginLeft->setText(s.marginLeft);
    mMarginTop->setText(s.marginTop);
    mSpacingH->setText(s.spacingH);
    mSpacingV->setText(s.spacingV);
    mColumns->setText(s.columns);
    mRows->setText(s.rows);
    mLabelType->setCurrentText(s.labelType);
    mLabelFont = s.labelFont;
    mDeliveryFont = s.deliveryFont;
    mReturnFont = s.returnFont;
    mDontPrint->setChecked(s.dontPrintReturn);
    mDelFromLeft->setText(s.delFromLeft);
    mDelFromTop->setText(s.delFromTop);
    mRetFromLeft->setText(s.returnFromLeft);
    mRetFromTop->setText(s.returnFromTop);
    mLoading = false;
    // The sheet is that of the stock shown from the start, so the first labels printed fit it.
    if (const auto stock = LabelStock::find(s.labelType))
        stock->applyTo(mSheet);
    LabelStock::fitLabelSize(mSheet, s.labelType, s.spacingH, s.spacingV);
}

// One snapshot of every control serves both the print job and SaveSettings, so what prints and
// what is stored agree.
LabelSettings TFrmPrintLabels::currentSettings() const
{
    LabelSettings s;
    s.paperSize = mPaperSize->currentText();
    s.width = mWidth->text();
    s.height = mHeight->text();
    s.tall = mTall->isChecked();
    s.wide = mWide->isChecked();
    s.marginLeft = mMarginLeft->text();
    s.marginTop = mMarginTop->text();
    s.spacingH = mSpacingH->text();
    s.spacingV = mSpacingV->text();
    s.columns = mColumns->text();
    s.rows = mRows->text();
    s.labelType = mLabelType->currentText();
    s.labelFont = mLabelFont;
    s.deliveryFont = mDeliveryFont;
    s.returnFont = mReturnFont;
    s.dontPrintReturn = mDontPrint->isChecked();
    s.delFromLeft = mDelFromLeft->text();
    s.delFromTop = mDelFromTop->text();
    s.returnFromLeft = mRetFromLeft->text();
    s.returnFromTop = mRetFromTop->text();
    return s;
}

void TFrmPrintLabels::SaveSettings()
{
    // An ini write error is shown, not passed on. Button5Click calls this after each print attempt
    // that got past validation.
    try {
        ini::IniFile ini(qmk::QmkPaths::iniFile());
        currentSettings().save(ini);
    } catch (const std::exception &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
}

// --- queue

void TFrmPrintLabels::UpdateButtons()
{
    // The queue buttons are enabled only when the queue is open and has rows.
    const bool rows = TblLabels.isOpen() && !TblLabels.isEmpty();
    mSelectAll->setEnabled(rows);
    mRemoveAll->setEnabled(rows);
    mUnMarkAll->setEnabled(rows);
}

void TFrmPrintLabels::refreshGrid()
{
    // Does nothing without a model, as when showQueue found the queue closed.
    if (!mModel)
        return;
    mModel->refresh();
    mGrid->resizeRowsToContents();
}

void TFrmPrintLabels::postPendingEdit()
{
    if (!TblLabels.isOpen())
        return;
    // A grid edit still pending in Edit or Append state is posted and flushed, so the record
    // dialog and the second handle used for printing see it.
    if (TblLabels.state() == dbf::Table::State::Edit || TblLabels.state() == dbf::Table::State::Append) {
        TblLabels.post();
        TblLabels.flush();
    }
}

void TFrmPrintLabels::SetAllIncluded(bool flag)
{
    if (!TblLabels.isOpen())
        return;
    ui::BusyCursor busy;
    // Repainting is paused while every row changes, so the grid does not redraw row by row. The
    // error path and the normal path both turn it back on before refreshing.
    mGrid->setUpdatesEnabled(false);
    try {
        ui::ProgressPacer pacer;
        // Whether this completes or throws a DbfError, the grid is refreshed, so it shows what the
        // table now holds.
        LabelPrintQueue::setAllIncluded(TblLabels, flag, pumpEvents(pacer));
    } catch (const dbf::DbfError &e) {
        mGrid->setUpdatesEnabled(true);
        refreshGrid();
        ui::dialogs().warning(QString::fromUtf8(e.what()));
        return;
    }
    mGrid->setUpdatesEnabled(true);
    refreshGrid();
}

void TFrmPrintLabels::BtnRemoveAllClick()
{
    if (!TblLabels.isOpen())
        return;
    // Any answer but Yes, including Cancel, leaves the queue alone.
    if (ui::dialogs().confirm(
            QStringLiteral("This option will delete all records from the label queue.  Continue?"),
            ui::Buttons::YesNoCancel)
        != ui::Answer::Yes)
        return;
    ui::BusyCursor busy;
    try {
        ui::ProgressPacer pacer;
        LabelPrintQueue::removeAll(TblLabels, pumpEvents(pacer));
    } catch (const dbf::DbfError &e) {
        refreshGrid();
        ui::dialogs().warning(QString::fromUtf8(e.what()));
        return;
    }
    refreshGrid();
}

void TFrmPrintLabels::wwDBGrid1DblClick()
{
    if (!TblLabels.isOpen())
        return;
    try {
        // Before the dialog opens, the pending edit is posted and the table cursor is moved to the
        // grid's selected row, so the dialog opens with the table on the row the grid shows.
        postPendingEdit();
        const QModelIndex current = mGrid->currentIndex();
        if (mModel && current.isValid())
            mModel->moveCursorTo(current.row());
    } catch (const dbf::DbfError &e) {
        // A failure here is only reported, and the dialog still opens on whatever row the table is
        // on.
        ui::dialogs().warning(QString::fromUtf8(e.what()));
    }
    {
        LabelInfoDialog dialog(TblLabels, this);
        dialog.exec();
    }
    refreshGrid();
}

// --- paper and labels

void TFrmPrintLabels::PaperSizeCloseUp()
{
    // All four envelope offsets are reset to 0 first. An unknown paper name therefore leaves zeros
    // and keeps the width and height as typed.
    for (QLineEdit *e : {mDelFromLeft, mDelFromTop, mRetFromLeft, mRetFromTop})
        e->setText(QStringLiteral("0"));
    const auto size = LabelPaperSize::find(mPaperSize->currentText());
    if (!size)
        return;
    // Width and height are copied only when paperCode is nonzero; otherwise the boxes keep what
    // was typed.
    if (size->paperCode != 0) {
        mWidth->setText(size->width);
        mHeight->setText(size->height);
    }
    mDelFromLeft->setText(size->deliveryLeft);
    mDelFromTop->setText(size->deliveryTop);
    mRetFromLeft->setText(size->returnLeft);
    mRetFromTop->setText(size->returnTop);
    // An envelope size switches to Wide. If Tall was checked, the toggle runs RdTallClick and
    // swaps the values just filled in, so width 4 and height 9 become width 9 and height 4.
    if (size->envelope)
        mWide->setChecked(true);
}

void TFrmPrintLabels::RdTallClick()
{
    // Each orientation change outside LoadSettings swaps the two boxes, so width 8.5 and height 11
    // become 11 and 8.5.
    if (!mLoading) {
        const QString w = mWidth->text();
        mWidth->setText(mHeight->text());
        mHeight->setText(w);
    }
    mOrientation = mWide->isChecked() ? reportkit::Orientation::Landscape : reportkit::Orientation::Portrait;
}

void TFrmPrintLabels::fillLabelEdits()
{
    // The loop assumes editTexts returns at least six texts, in the same order as the edits array.
    const QStringList texts = LabelStock::editTexts(mSheet);
    QLineEdit *edits[] = {mMarginLeft, mMarginTop, mSpacingH, mSpacingV, mColumns, mRows};
    for (int i = 0; i < 6; ++i)
        edits[i]->setText(texts[i]);
}

void TFrmPrintLabels::CmBxLabelTypeCloseUp()
{
    // An unknown stock leaves mSheet as it was, and the edits then show its current values.
    if (const auto stock = LabelStock::find(mLabelType->currentText()))
        stock->applyTo(mSheet);
    fillLabelEdits();
}

void TFrmPrintLabels::pickFont(LabelFont &font)
{
    const auto &picker = fontPicker();
    // A picker set through setFontPicker wins over the Qt dialog. A cancelled choice (nullopt)
    // leaves the font unchanged.
    const auto chosen = picker ? picker(font, this) : qtFontPicker(font, this);
    if (chosen)
        font = *chosen;
}

void TFrmPrintLabels::Button9Click()
{
    pickFont(mLabelFont);
}

void TFrmPrintLabels::Button7Click()
{
    pickFont(mDeliveryFont);
}

void TFrmPrintLabels::Button8Click()
{
    pickFont(mReturnFont);
}

// Returns true when the text parses as a number. Otherwise it warns, clears the box and takes
// focus back. The flag keeps the focus loss caused by the warning box from queuing another check.
bool TFrmPrintLabels::DelFromLeftExit(QLineEdit *box)
{
    if (LabelStock::parseNumber(box->text()))
        return true;
    mInExitCheck = true;
    ui::dialogs().warning(QStringLiteral("Invalid Value.  Please enter a numerical value."));
    box->clear();
    box->setFocus();
    mInExitCheck = false;
    return false;
}

// --- printing

void TFrmPrintLabels::ApplyPaperSize(LabelJob &job, reportkit::ReportCanvas &canvas)
{
    Q_UNUSED(job);
    // Only the paper name, the two sizes and the Wide choice decide the page. An empty result
    // keeps the canvas's own paper size, but the orientation is applied either way.
    const auto paper =
        LabelPaperSize::paperFor(mPaperSize->currentText(), mWidth->text(), mHeight->text(), mWide->isChecked());
    if (paper)
        canvas.setPaperSize(*paper);
    canvas.setOrientation(mOrientation);
}

void TFrmPrintLabels::Button5Click()
{
    // Reset first so that a cancelled or failed print leaves zero rows recorded as printed.
    mLastPrinted = 0;
    try {
        postPendingEdit();
    } catch (const dbf::DbfError &e) {
        ui::dialogs().warning(QString::fromUtf8(e.what()));
        return;
    }
    // Only the Label Options tab (index 0) checks its measures; envelope printing skips these
    // checks.
    if (mTabs->currentIndex() == 0) {
        // Margins and spacings that are no finite measure would print blank pages and be stored.
        QLineEdit *const measures[] = {mMarginLeft, mMarginTop, mSpacingH, mSpacingV};
        int which = -1;
        const QString measureProblem = LabelStock::measureProblem(
            {mMarginLeft->text(), mMarginTop->text(), mSpacingH->text(), mSpacingV->text()}, &which);
        if (!measureProblem.isEmpty()) {
            ui::dialogs().warning(measureProblem);
            // which gets the index of the failing measure, in the order the texts were passed,
            // matching the measures array.
            measures[which]->setFocus();
            measures[which]->selectAll();
            return;
        }
        const QString problem = LabelStock::countProblem(mColumns->text(), mRows->text());
        if (!problem.isEmpty()) {
            ui::dialogs().warning(problem);
            // The box to focus is chosen from the message text: a message starting with "Columns"
            // points at the column count, and any other at rows.
            const bool columns = problem.startsWith(QStringLiteral("Columns"));
            (columns ? mColumns : mRows)->setFocus();
            (columns ? mColumns : mRows)->selectAll();
            return;
        }
    }
    // If the second handle on the queue fails to open, nothing prints and the settings are not
    // saved.
    if (!LabelPrintQueue::open(TblLabelsTemp))
        return;
    // Because exceptions are caught below, every path after this reaches the lines that close
    // TblLabelsTemp and turn repainting back on.
    mGrid->setUpdatesEnabled(false);
    try {
        LabelJob job;
        job.kind = mTabs->currentIndex() == 0 ? LabelJob::Kind::Labels : LabelJob::Kind::Envelopes;
        job.settings = currentSettings();
        reportkit::ReportCanvas canvas;
        canvas.setTitle(QStringLiteral("Quillmark"));
        canvas.setStatusFormat(QStringLiteral("Printing page %p"));
        ApplyPaperSize(job, canvas);

        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(QStringLiteral("Quillmark"));
        // The printer starts with the canvas page size in inches and the dialog's orientation, so
        // the setup dialog shows them.
        printer.setPageSize(QPageSize(canvas.paperSize(), QPageSize::Inch));
        printer.setPageOrientation(mOrientation == reportkit::Orientation::Landscape ? QPageLayout::Landscape
                                                                                     : QPageLayout::Portrait);
        const ui::ReportDestination destination =
            ui::dialogs().reportSetup(printer, QStringLiteral("Report Setup"));
        // On Cancel nothing prints, but the settings are still saved below.
        if (destination != ui::ReportDestination::Cancel) {
            if (job.kind == LabelJob::Kind::Labels) {
                // Only a label job folds the edit boxes into the sheet; an envelope job takes
                // mSheet as it was last set.
                LabelStock::applyEdits(mSheet,
                                       {mMarginLeft->text(), mMarginTop->text(), mSpacingH->text(),
                                        mSpacingV->text(), mColumns->text(), mRows->text()});
                LabelStock::fitLabelSize(mSheet, mLabelType->currentText(), mSpacingH->text(), mSpacingV->text());
            }
            job.sheet = mSheet;
            job.rows = LabelPrintQueue::tickedRows(TblLabelsTemp);
            // The return address comes from the first config row when there is one; otherwise
            // job.returnAddress keeps its default.
            if (TblConfig.isOpen() && !TblConfig.isEmpty()) {
                TblConfig.first();
                job.returnAddress = LabelJob::returnAddressLines(TblConfig);
            }
            // Nothing ticked: nothing goes to the printer, not even an empty sheet.
            if (!job.rows.empty()) {
                // The draw callback holds job by reference, and job lives in the same scope as the
                // canvas that calls it.
                canvas.setOnPrint([&job](reportkit::ReportCanvas &c) { job.draw(c); });
                // Only the Printer destination gets the QPrinter. A Preview run draws without it
                // and shows the recording afterwards.
                if (destination == ui::ReportDestination::Printer)
                    canvas.setPrinter(&printer);
                if (canvas.execute()) {
                    mLastPrinted = int(job.rows.size());
                    // The cutLabels message is shown only when that count is above zero.
                    if (job.cutLabels() > 0)
                        ui::dialogs().information(LabelJob::cutMessage(job.cutLabels()));
                    if (destination == ui::ReportDestination::Preview) {
                        // takeRecording hands the drawn pages to the modal preview. The
                        // force-close handler finds this preview while it is open.
                        LabelPreview preview(canvas.takeRecording(), this);
                        preview.exec();
                    }
                }
            }
        }
    } catch (const std::exception &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    // Settings are saved after every attempt that got past validation and the table open, whether
    // or not anything printed.
    SaveSettings();
    TblLabelsTemp.close();
    mGrid->setUpdatesEnabled(true);
}

void TFrmPrintLabels::Button6Click()
{
    close();
}

// --- events

bool TFrmPrintLabels::event(QEvent *e)
{
    if (qmk::isForceClose(e)) {
        // The session is ending: the record-view dialog or the preview, if one is
        // up, goes first (the record view without keeping what was typed), then
        // this window closes.
        for (auto *info : findChildren<LabelInfoDialog *>())
            if (info->isVisible())
                info->forceClose();
        for (auto *preview : findChildren<LabelPreview *>())
            preview->reject();
        // A row left in Edit or Append state is cancelled rather than posted.
        if (TblLabels.isOpen() && TblLabels.state() != dbf::Table::State::Browse)
            TblLabels.cancel();
        // The window closes through reject, and returning true stops the event here.
        reject();
        return true;
    }
    return QDialog::event(e);
}

bool TFrmPrintLabels::eventFilter(QObject *watched, QEvent *e)
{
    if ((watched == mLabelType || watched == mPaperSize) && e->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(e);
        // A choice is made only through the list, which applies it.
        if (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down)
            return true;
        // Escape or Ctrl+Z in the label type list is swallowed and opens the list's popup instead,
        // so a choice still goes through the list.
        if (watched == mLabelType
            && (key->key() == Qt::Key_Escape
                || (key->key() == Qt::Key_Z && key->modifiers() == Qt::ControlModifier))) {
            mLabelType->showPopup();
            return true;
        }
    }
    // Skipped while a check's own warning is up.
    if (e->type() == QEvent::FocusOut && !mInExitCheck) {
        for (QLineEdit *box : {mDelFromLeft, mDelFromTop, mRetFromLeft, mRetFromTop})
            if (watched == box) {
                // The check waits until focus has settled, so the box can take it back.
                QPointer<QLineEdit> guard(box);
                QMetaObject::invokeMethod(
                    this,
                    [this, guard] {
                        // The guard drops the check if the box has been destroyed, and isVisible
                        // drops it once the dialog has closed.
                        if (guard && isVisible())
                            DelFromLeftExit(guard);
                    },
                    Qt::QueuedConnection);
            }
    }
    // Every event is still passed on, so the focus change itself goes ahead normally.
    return QDialog::eventFilter(watched, e);
}

} // namespace letters
