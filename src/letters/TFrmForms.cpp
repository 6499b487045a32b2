/*
 * Lists the form names from MasterForms.dbf and opens the letter editor on the chosen form's FORM
 * memo, either to print it or to edit it. The constructor opens the table, fills the list in
 * FORMNAME tag order and selects the first entry. Each click or change of selection seeks the
 * table to that name, so the table's current row is always the form the editor binds to. The
 * open-failure flag in the shared application state decides whether the first show closes the
 * window at once and whether the destructor saves its placement.
 */
#include "letters/TFrmForms.h"

#include "core/AppState.h"
#include "core/HelpGateway.h"
#include "core/QmkPaths.h"
#include "core/TQMKPlace.h"
#include "core/TableRoutines.h"
#include "core/WorkstationSettings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedButton.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace letters {

TFrmForms::TFrmForms(QWidget *parent)
    : QWidget(parent)
{
    setProperty("helpContext", 1116);
    setObjectName(QStringLiteral("FrmForms"));
    setWindowTitle(QStringLiteral("Print Forms"));
    // Closing destroys the window, so the destructor's placement save runs on every close.
    setAttribute(Qt::WA_DeleteOnClose);

    auto *label = new QLabel(QStringLiteral("&Select Form:"), this);
    mLBLetters = new QListWidget(this);
    mLBLetters->setObjectName(QStringLiteral("LBLetters"));
    label->setBuddy(mLBLetters);
    auto *close = ui::namedButton(QStringLiteral("&Close"), QStringLiteral("BtnClose"), this);
    close->setDefault(true);
    mBtnPrint = ui::namedButton(QStringLiteral("&Print..."), QStringLiteral("BtnPrintLetter"), this);
    mBtnEdit = ui::namedButton(QStringLiteral("&Edit..."), QStringLiteral("BtnEditLetter"), this);
    // Editing is reached by a double-click on a form's name only.
    mBtnEdit->setVisible(false);
    auto *help = ui::namedButton(QStringLiteral("&Help"), QStringLiteral("BtnHelp"), this);

    auto *buttons = new QVBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(close), static_cast<QWidget *>(mBtnPrint),
                       static_cast<QWidget *>(mBtnEdit), static_cast<QWidget *>(help)})
        buttons->addWidget(w);
    buttons->addStretch();
    auto *list = new QVBoxLayout;
    list->addWidget(label);
    list->addWidget(mLBLetters, 1);
    auto *layout = new QHBoxLayout(this);
    layout->addLayout(list, 1);
    layout->addLayout(buttons);

    connect(mLBLetters, &QListWidget::itemClicked, this, &TFrmForms::LBLettersClick);
    // Clearing the list reports row -1; the guard keeps that from seeking the table with no item.
    connect(mLBLetters, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            LBLettersClick();
    });
    connect(mLBLetters, &QListWidget::itemDoubleClicked, this, &TFrmForms::BtnEditLetterClick);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    connect(mBtnPrint, &QPushButton::clicked, this, &TFrmForms::BtnPrintLetterClick);
    connect(mBtnEdit, &QPushButton::clicked, this, &TFrmForms::BtnEditLetterClick);
    connect(help, &QPushButton::clicked, this, [] { qmk::HelpGateway::show(1108); });

    mPlacement = new qmk::TQMKPlace(this);
    mPlacement->setObjectName(QStringLiteral("Placement1"));
    mPlacement->setEntry(qmk::WorkstationSettings::FormsPlacement.keyName());
    mPlacement->setIniFileName(qmk::QmkPaths::iniFile());

    // FormCreate
    qmk::appState().FormsTableOpenFailed = !qmk::OpenDataTable(TblForms, QStringLiteral("MasterForms.dbf"));
    if (!qmk::appState().FormsTableOpenFailed) {
        try {
            TblForms.setCurrentTag(QStringLiteral("FORMNAME"));
            FillForms();
            if (mLBLetters->count() > 0)
                mLBLetters->setCurrentRow(0);
            // FillForms leaves the table past its last row; first() puts it back on a real row,
            // which under the FORMNAME tag is the name listed first.
            TblForms.first();
        } catch (const dbf::DbfError &e) {
            ui::dialogs().error(QString::fromUtf8(e.what()));
        }
    }
}

TFrmForms::~TFrmForms()
{
    // Placement is saved only after a show has restored it, so a window closed unshown or without
    // its table leaves the stored placement as it was.
    if (!qmk::appState().FormsTableOpenFailed && mShownOnce)
        mPlacement->SavePlacement();
}

void TFrmForms::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Runs once, so later shows, such as restoring from minimized, do not reset the placement.
    if (!mShownOnce) {
        mShownOnce = true;
        FormShow();
    }
}

void TFrmForms::FormShow()
{
    if (qmk::appState().FormsTableOpenFailed) {
        // OpenDataTable has said which file; the window has nothing to show.
        showMinimized();
        // The close is queued with a zero timer so that it happens after showEvent returns, not
        // inside it.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    UpdateButtons();
    mPlacement->RestorePlacement();
}

void TFrmForms::FillForms()
{
    UpdateButtons();
    mLBLetters->clear();
    for (TblForms.first(); !TblForms.eof(); TblForms.next())
        mLBLetters->addItem(TblForms.text(QStringLiteral("FORMNAME")));
    UpdateButtons();
}

void TFrmForms::UpdateButtons()
{
    // A list can have a current item that is not selected; both are required before a form can be
    // printed or edited.
    const bool selected = mLBLetters->currentItem() != nullptr && mLBLetters->currentItem()->isSelected();
    mBtnPrint->setEnabled(selected);
    mBtnEdit->setEnabled(selected);
}

void TFrmForms::LBLettersClick()
{
    if (auto *item = mLBLetters->currentItem()) {
        try {
            // Moves the table to the form with this name, which openEditor then hands to the
            // editor.
            TblForms.findKey({item->text()});
        } catch (const dbf::DbfError &e) {
            ui::dialogs().error(QString::fromUtf8(e.what()));
        }
    }
    UpdateButtons();
}

void TFrmForms::openEditor(qmk::EditorMode mode)
{
    if (!TblForms.isOpen() || !mLBLetters->currentItem())
        return;
    qmk::EditorRequest request;
    request.mode = mode;
    request.table = &TblForms;
    request.field = QStringLiteral("FORM");
    request.caption = QStringLiteral("Form: ") + TblForms.text(QStringLiteral("FORMNAME"));
    request.parent = this;
    // If the gateway throws, the result stays default-constructed, and the cleanup below still
    // runs.
    qmk::EditorResult result;
    try {
        result = qmk::EditorGateway::open(request);
    } catch (const std::exception &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    // A form left unsaved must not stay locked for the other workstations, and a
    // saved one reaches them at once.
    try {
        // The editor can leave the row in edit or append state, holding its lock. Cancelling
        // releases that lock even after a save has written the text.
        if (TblForms.state() == dbf::Table::State::Edit || TblForms.state() == dbf::Table::State::Append)
            TblForms.cancel();
        if (result.saved)
            TblForms.flush();
    } catch (const dbf::DbfError &e) {
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
}

void TFrmForms::BtnPrintLetterClick()
{
    openEditor(qmk::EditorMode::PrintForm);
}

void TFrmForms::BtnEditLetterClick()
{
    openEditor(qmk::EditorMode::EditForm);
}

} // namespace letters
