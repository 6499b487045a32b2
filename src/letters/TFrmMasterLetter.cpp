/*
 * Browses the master appeal letter library as three linked levels: choosing a category fills its
 * subcategories, choosing a subcategory fills its letters, and choosing a letter moves the
 * library's letter cursor. The widgets only mirror the library, whose table cursors hold the
 * current category, subcategory and letter, so each handler first moves those cursors and then
 * refills the lists below. Every handler runs through guarded, which turns a DbfError into an
 * error dialog. After each change UpdateButtons asks LetterLibrary which actions the selection,
 * the default flag and maintainer mode allow. Letters are edited and printed by handing the
 * current record's LETTER memo to the editor gateway.
 */
#include "letters/TFrmMasterLetter.h"

#include "core/DialogRunner.h"

#include "core/WorkstationSettings.h"
#include "letters/TFrmAdminLetter.h"

#include "core/EditorGateway.h"
#include "core/HelpGateway.h"
#include "core/QmkPaths.h"
#include "core/TQMKPlace.h"
#include "letters/TFrmNewCat.h"
#include "letters/TFrmQckView.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedButton.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace letters {

using Level = LetterLibrary::Level;

TFrmMasterLetter::TFrmMasterLetter(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("FrmMasterLetter"));
    setWindowTitle(QStringLiteral("Master Appeal Letters"));
    // Closing deletes the window, and the destructor then saves the placement and closes the
    // library.
    setAttribute(Qt::WA_DeleteOnClose);

    mCmBxCategory = new QComboBox(this);
    mCmBxCategory->setObjectName(QStringLiteral("CmBxCategory"));
    mCmBxSubCategory = new QComboBox(this);
    mCmBxSubCategory->setObjectName(QStringLiteral("CmBxSubCategory"));
    mLBLetters = new QListWidget(this);
    mLBLetters->setObjectName(QStringLiteral("LBLetters"));
    mBtnNewCat = ui::namedButton(QStringLiteral("New"), QStringLiteral("BtnNewCat"), this);
    mBtnDeleteCat = ui::namedButton(QStringLiteral("Remove"), QStringLiteral("BtnDeleteCat"), this);
    mBtnNewSubCat = ui::namedButton(QStringLiteral("New"), QStringLiteral("BtnNewSubCat"), this);
    mBtnDeleteSubCat = ui::namedButton(QStringLiteral("Remove"), QStringLiteral("BtnDeleteSubCat"), this);
    mBtnNewLetter = ui::namedButton(QStringLiteral("&New Letter"), QStringLiteral("BtnNewLetter"), this);
    mBtnEditLetter = ui::namedButton(QStringLiteral("&Edit Letter"), QStringLiteral("BtnEditLetter"), this);
    mBtnRemoveLetter = ui::namedButton(QStringLiteral("&Remove Letter"), QStringLiteral("BtnRemoveLetter"), this);
    mBtnQuickView = ui::namedButton(QStringLiteral("Quick &View"), QStringLiteral("BtnQuickView"), this);
    // Alt+V is the main window's View menu, as in every other window: the caption keeps its
    // underline, but the key is the menu's.
    mBtnQuickView->setShortcut(QKeySequence());
    mBtnPrintLetter = ui::namedButton(QStringLiteral("&Print Letter"), QStringLiteral("BtnPrintLetter"), this);
    mDefaultLetter = new QCheckBox(QStringLiteral("Default Letter"), this);
    mDefaultLetter->setObjectName(QStringLiteral("DBCheckBox1"));
    // The box only reports whether the current letter is the default; UpdateButtons sets it, and
    // the user cannot change it.
    mDefaultLetter->setEnabled(false);
    auto *ok = ui::namedButton(QStringLiteral("OK"), QStringLiteral("BtnOk"), this);
    ok->setDefault(true);
    auto *help = ui::namedButton(QStringLiteral("&Help"), QStringLiteral("BtnHelp"), this);

    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Category:"), this), 0, 0);
    grid->addWidget(mCmBxCategory, 0, 1);
    grid->addWidget(mBtnNewCat, 0, 2);
    grid->addWidget(mBtnDeleteCat, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("Subcategory:"), this), 1, 0);
    grid->addWidget(mCmBxSubCategory, 1, 1);
    grid->addWidget(mBtnNewSubCat, 1, 2);
    grid->addWidget(mBtnDeleteSubCat, 1, 3);
    grid->setColumnStretch(1, 1);

    auto *letterButtons = new QVBoxLayout;
    for (QWidget *w : {static_cast<QWidget *>(mBtnNewLetter), static_cast<QWidget *>(mBtnEditLetter),
                       static_cast<QWidget *>(mBtnRemoveLetter), static_cast<QWidget *>(mBtnQuickView),
                       static_cast<QWidget *>(mBtnPrintLetter), static_cast<QWidget *>(mDefaultLetter)})
        letterButtons->addWidget(w);
    letterButtons->addStretch();
    auto *letters = new QHBoxLayout;
    letters->addWidget(mLBLetters, 1);
    letters->addLayout(letterButtons);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);
    bottom->addWidget(help);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(new QLabel(QStringLiteral("Letters:"), this));
    layout->addLayout(letters, 1);
    layout->addLayout(bottom);

    // activated fires only on a user's choice, not on setCurrentIndex, so the code that refills or
    // reselects the combos calls the change handlers itself.
    connect(mCmBxCategory, &QComboBox::activated, this, &TFrmMasterLetter::CmBxCategoryChange);
    connect(mCmBxSubCategory, &QComboBox::activated, this, &TFrmMasterLetter::CmBxSubCategoryChange);
    connect(mLBLetters, &QListWidget::itemClicked, this, &TFrmMasterLetter::LBLettersClick);
    // Keyboard moves change the row without a click; row -1 comes from clearing the list and is
    // ignored.
    connect(mLBLetters, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0)
            LBLettersClick();
    });
    connect(mLBLetters, &QListWidget::itemDoubleClicked, this, &TFrmMasterLetter::BtnEditLetterClick);
    connect(mBtnNewCat, &QPushButton::clicked, this, &TFrmMasterLetter::BtnNewCatClick);
    connect(mBtnDeleteCat, &QPushButton::clicked, this, &TFrmMasterLetter::BtnDeleteCatClick);
    connect(mBtnNewSubCat, &QPushButton::clicked, this, &TFrmMasterLetter::BtnNewSubCatClick);
    connect(mBtnDeleteSubCat, &QPushButton::clicked, this, &TFrmMasterLetter::BtnDeleteSubCatClick);
    connect(mBtnNewLetter, &QPushButton::clicked, this, &TFrmMasterLetter::BtnNewLetterClick);
    connect(mBtnEditLetter, &QPushButton::clicked, this, &TFrmMasterLetter::BtnEditLetterClick);
    connect(mBtnRemoveLetter, &QPushButton::clicked, this, &TFrmMasterLetter::BtnRemoveLetterClick);
    connect(mBtnQuickView, &QPushButton::clicked, this, &TFrmMasterLetter::BtnQuickViewClick);
    connect(mBtnPrintLetter, &QPushButton::clicked, this, &TFrmMasterLetter::BtnPrintLetterClick);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    connect(help, &QPushButton::clicked, this, [] { qmk::HelpGateway::show(1147); });

    // The placement is kept in the workstation ini file under this window's entry, restored on the
    // first show and saved on destruction.
    mPlacement = new qmk::TQMKPlace(this);
    mPlacement->setObjectName(QStringLiteral("Placement1"));
    mPlacement->setEntry(qmk::WorkstationSettings::MasterLetterPlacement.keyName());
    mPlacement->setIniFileName(qmk::QmkPaths::iniFile());

    // The window previews keys: Ctrl+F12 works whichever control has the focus.
    installEventFilter(this);
    // Only the children that exist at this point get the filter.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);

    // FormCreate
    if (mLibrary.open()) {
        guarded([this] {
            FillCategories();
            if (mCmBxCategory->count() > 0)
                mCmBxCategory->setCurrentIndex(0);
            // Called directly because setCurrentIndex does not emit activated.
            CmBxCategoryChange();
        });
        // Maintainer mode is cleared each time the window is built, so the key must be pressed
        // again in every new window.
        LetterLibrary::MaintainerMode = false;
    }
}

TFrmMasterLetter::~TFrmMasterLetter()
{
    // The placement is saved only after the window has been shown with its table open, so a window
    // closed at once does not overwrite the stored placement.
    if (!LetterLibrary::MasterTableOpenFailed && mShownOnce)
        mPlacement->SavePlacement();
    mLibrary.close();
}

void TFrmMasterLetter::guarded(const std::function<void()> &command)
{
    // Only DbfError is caught; any other exception leaves the handler.
    try {
        command();
    } catch (const dbf::DbfError &e) {
        ui::dialogs().error(QString::fromStdString(e.what()));
    }
}

void TFrmMasterLetter::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // showEvent also comes on later shows, such as a restore from minimized; the flag limits
    // FormShow to the first.
    if (!mShownOnce) {
        mShownOnce = true;
        FormShow();
    }
}

void TFrmMasterLetter::FormShow()
{
    if (LetterLibrary::MasterTableOpenFailed) {
        // OpenDataTable has said which file; the window has nothing to show.
        showMinimized();
        // The close is queued so it runs after the show event has finished; because of
        // WA_DeleteOnClose it then deletes the window.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    UpdateButtons();
    mPlacement->RestorePlacement();
}

bool TFrmMasterLetter::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Returning true consumes the key, so the focused control does not also act on it.
        if (FormKeyDown(key->key(), key->modifiers()))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool TFrmMasterLetter::FormKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    if (!LetterLibrary::isMaintainerKey(key, modifiers))
        return false;
    // The mode stays on for the rest of this window's life and widens what buttonStates allows.
    LetterLibrary::MaintainerMode = true;
    OpenAdminLetters();
    return true;
}

void TFrmMasterLetter::OpenAdminLetters()
{
    // The letter maintenance window works on this window's cursors in these orders.
    guarded([this] {
        mLibrary.TblLetters.setCurrentTag(QString());
        mLibrary.TblSubCategory.setCurrentTag(QStringLiteral("CATSUBCAT"));
        mLibrary.TblCategory.setCurrentTag(QStringLiteral("CATIDENT"));
        {
            // The dialog is scoped so it is destroyed before the browsing orders are put back.
            TFrmAdminLetter dlg(mLibrary.TblLetters, mLibrary.TblCategory, mLibrary.TblSubCategory, this);
            dlg.exec();
        }
        // Puts back the orders the browsing code uses: letters by SUBIDENT, subcategories by
        // CATIDENT and categories by CATDESC.
        mLibrary.TblLetters.setCurrentTag(QStringLiteral("SUBIDENT"));
        mLibrary.TblSubCategory.setCurrentTag(QStringLiteral("CATIDENT"));
        mLibrary.TblCategory.setCurrentTag(QStringLiteral("CATDESC"));
    });
}

bool TFrmMasterLetter::currentLetterIsDefault() const
{
    // The DEFAULT field is read only when there is a current letter.
    return mLibrary.hasLetter() && mLibrary.TblLetters.boolean(QStringLiteral("DEFAULT"));
}

void TFrmMasterLetter::UpdateButtons()
{
    // A level counts only when its widget has a selection and the library cursor is on a record; a
    // subcategory also needs a category.
    const bool category = mCmBxCategory->currentIndex() >= 0 && mLibrary.hasCategory();
    const bool subcategory = category && mCmBxSubCategory->currentIndex() >= 0 && mLibrary.hasSubcategory();
    const bool letter = mLBLetters->currentRow() >= 0 && mLibrary.hasLetter();
    const bool isDefault = letter && currentLetterIsDefault();
    const auto b =
        LetterLibrary::buttonStates(category, subcategory, letter, isDefault, LetterLibrary::MaintainerMode);
    mBtnNewCat->setEnabled(b.newCategory);
    mBtnDeleteCat->setEnabled(b.removeCategory);
    mBtnNewSubCat->setEnabled(b.newSubcategory);
    mBtnDeleteSubCat->setEnabled(b.removeSubcategory);
    mBtnNewLetter->setEnabled(b.newLetter);
    mBtnEditLetter->setEnabled(b.editLetter);
    mBtnRemoveLetter->setEnabled(b.removeLetter);
    mBtnQuickView->setEnabled(b.quickView);
    mBtnPrintLetter->setEnabled(b.printLetter);
    mDefaultLetter->setChecked(isDefault);
}

void TFrmMasterLetter::FillCategories()
{
    mCmBxCategory->clear();
    mCmBxCategory->addItems(mLibrary.categoryNames());
}

void TFrmMasterLetter::FillSubcategories()
{
    const QStringList names = mLibrary.chooseCategory(mCmBxCategory->currentText());
    mCmBxSubCategory->clear();
    mCmBxSubCategory->addItems(names);
    // With no subcategories the index is -1, so currentText is empty for the handlers that read
    // it.
    mCmBxSubCategory->setCurrentIndex(names.isEmpty() ? -1 : 0);
}

void TFrmMasterLetter::FillLetters()
{
    UpdateButtons();
    const QStringList names = mLibrary.letterNames();
    {
        // Signals are blocked so that clearing and filling do not reach LBLettersClick and move
        // the letter cursor; row -1 leaves no letter chosen.
        const QSignalBlocker block(mLBLetters);
        mLBLetters->clear();
        mLBLetters->addItems(names);
        mLBLetters->setCurrentRow(-1);
    }
    // With no row chosen, letter is false here, so the letter buttons follow the empty selection.
    UpdateButtons();
}

void TFrmMasterLetter::CmBxCategoryChange()
{
    guarded([this] {
        FillSubcategories();
        FillLetters();
    });
}

void TFrmMasterLetter::CmBxSubCategoryChange()
{
    guarded([this] {
        // The library moves to the chosen subcategory before FillLetters asks it for letter names.
        mLibrary.chooseSubcategory(mCmBxSubCategory->currentText());
        FillLetters();
    });
}

void TFrmMasterLetter::LBLettersClick()
{
    guarded([this] {
        if (QListWidgetItem *item = mLBLetters->currentItem())
            mLibrary.chooseLetter(item->text());
        UpdateButtons();
    });
}

// Loops until the entry is added or given up: a blank name ends it silently, a blank identifier
// ends it with a message, a duplicate warns and opens a fresh dialog, and a new entry refills the
// lists. Only a new category changes the category combo; a new subcategory refills the
// subcategories of the current category.
void TFrmMasterLetter::newEntry(Level level)
{
    const bool category = level == Level::Category;
    for (;;) {
        TFrmNewCat dialog(this);
        dialog.setWindowTitle(category ? QStringLiteral("New Category") : QStringLiteral("New Subcategory"));
        dialog.setInstruction(
            category
                ? QStringLiteral("Enter the Category Name and Identifier for the new Category.  The Identifier "
                                 "field is used internally by the system and must be unique.")
                : QStringLiteral("Enter the Subcategory Name and Identifier for the new Subcategory.  The "
                                 "Identifier field is used internally by the system and must be unique."));
        if (dialog.exec() != QDialog::Accepted)
            return;
        const auto result = category ? mLibrary.addCategory(dialog.name(), dialog.identifier())
                                     : mLibrary.addSubcategory(dialog.name(), dialog.identifier());
        switch (result) {
        case LetterLibrary::AddResult::BlankName: return;
        case LetterLibrary::AddResult::BlankIdentifier:
            ui::dialogs().information(LetterLibrary::blankIdentifierMessage(level));
            return;
        case LetterLibrary::AddResult::Duplicate:
            ui::dialogs().warning(LetterLibrary::duplicateMessage(level));
            continue; // a fresh, empty dialog
        case LetterLibrary::AddResult::Added: break;
        }
        if (category) {
            // storedText gives the name as the table keeps it at NameWidth, so the exact findText
            // can match the refilled combo entry; if nothing matches, the index becomes -1.
            const QString name = LetterLibrary::storedText(dialog.name(), LetterLibrary::NameWidth);
            FillCategories();
            mCmBxCategory->setCurrentIndex(mCmBxCategory->findText(name, Qt::MatchExactly));
        }
        FillSubcategories();
        FillLetters();
        return;
    }
}

void TFrmMasterLetter::BtnNewCatClick()
{
    guarded([this] { newEntry(Level::Category); });
}

void TFrmMasterLetter::BtnNewSubCatClick()
{
    guarded([this] {
        // Subcategories hang off a category, so nothing happens without a current category.
        if (mLibrary.hasCategory())
            newEntry(Level::Subcategory);
    });
}

void TFrmMasterLetter::BtnDeleteCatClick()
{
    guarded([this] {
        if (!mLibrary.hasCategory())
            return;
        const QString refusal =
            LetterLibrary::removeRefusal(Level::Category, mLibrary.TblCategory.boolean(QStringLiteral("DEFAULT")));
        if (!refusal.isEmpty()) {
            ui::dialogs().information(refusal);
            return;
        }
        const QString question =
            LetterLibrary::removeQuestion(Level::Category, mLibrary.TblCategory.text(QStringLiteral("CATDESC")));
        // No and Cancel both leave the category in place.
        if (ui::dialogs().confirm(question, ui::Buttons::YesNoCancel) != ui::Answer::Yes)
            return;
        mLibrary.removeCategory();
        FillCategories();
        // After the removal the first category left is chosen, or none (-1) if the table is empty,
        // and its subcategories and letters are refilled.
        mCmBxCategory->setCurrentIndex(mCmBxCategory->count() > 0 ? 0 : -1);
        FillSubcategories();
        FillLetters();
    });
}

void TFrmMasterLetter::BtnDeleteSubCatClick()
{
    guarded([this] {
        if (!mLibrary.hasSubcategory())
            return;
        const QString refusal = LetterLibrary::removeRefusal(
            Level::Subcategory, mLibrary.TblSubCategory.boolean(QStringLiteral("DEFAULT")));
        if (!refusal.isEmpty()) {
            ui::dialogs().information(refusal);
            return;
        }
        const QString question = LetterLibrary::removeQuestion(
            Level::Subcategory, mLibrary.TblSubCategory.text(QStringLiteral("SUBCATDESC")));
        if (ui::dialogs().confirm(question, ui::Buttons::YesNoCancel) != ui::Answer::Yes)
            return;
        mLibrary.removeSubcategory();
        FillSubcategories();
        FillLetters();
    });
}

void TFrmMasterLetter::BtnNewLetterClick()
{
    guarded([this] {
        if (!mLibrary.hasCategory())
            return;
        for (;;) {
            TFrmNewCat dialog(this);
            dialog.setWindowTitle(QStringLiteral("New Letter"));
            dialog.setInstruction(QStringLiteral(
                "Enter the Letter Name.  The Letter Name is used to identify the letter and must be unique."));
            dialog.useCopyFrom(mLibrary.allLetterNames());
            if (dialog.exec() != QDialog::Accepted)
                return;
            const auto result = mLibrary.addLetter(dialog.name(), dialog.copyFrom());
            if (result == LetterLibrary::AddResult::Duplicate) {
                ui::dialogs().warning(LetterLibrary::duplicateMessage(Level::Letter));
                continue;
            }
            if (result != LetterLibrary::AddResult::Added)
                return;
            const QString name = LetterLibrary::storedText(dialog.name(), LetterLibrary::NameWidth);
            // The new name is added to the list directly, then events are processed so the list is
            // up to date before the search; the last exact match is taken.
            mLBLetters->addItem(name);
            QCoreApplication::processEvents();
            const auto found = mLBLetters->findItems(name, Qt::MatchExactly);
            if (found.isEmpty())
                return;
            mLBLetters->setCurrentItem(found.last());
            // This moves the library's letter cursor to the new letter, so the edit check and the
            // editor work on that record.
            LBLettersClick();
            if (!LetterLibrary::editRefusal(currentLetterIsDefault(), LetterLibrary::MaintainerMode).isEmpty()) {
                BtnEditLetterClick(); // says why it cannot be edited
                return;
            }
            // The session counter is read before the editor opens so that a session ending while
            // it is open can be detected.
            const int sessionEndsBefore = qmk::DialogRunner::sessionEnds();
            const bool saved = openEditor(qmk::EditorMode::MasterLetter);
            // The session ended while the new letter was open in the editor: nobody wrote it, and
            // an empty letter would stay in the library under the name typed.
            if (!saved && qmk::DialogRunner::sessionEnds() != sessionEndsBefore && mLibrary.hasLetter()
                && mLibrary.TblLetters.text(QStringLiteral("LETTERNAME")) == name) {
                mLibrary.removeLetter();
                FillLetters();
            }
            return;
        }
    });
}

// Opens the editor on the current letter record's LETTER memo with the letter name in the caption.
// After the editor returns, an edit or append still pending on the letters table is cancelled, a
// saved result is flushed and the buttons are refreshed. The saved flag is returned for
// BtnNewLetterClick.
bool TFrmMasterLetter::openEditor(qmk::EditorMode mode)
{
    qmk::EditorRequest request;
    request.mode = mode;
    request.table = &mLibrary.TblLetters;
    request.field = QStringLiteral("LETTER");
    request.caption =
        QStringLiteral("Master Appeal Letter: ") + mLibrary.TblLetters.text(QStringLiteral("LETTERNAME"));
    request.putInEdit = false;
    request.parent = this;
    // No hourglass around the editor: it is a modal window the user works in.
    const qmk::EditorResult result = qmk::EditorGateway::open(request);
    dbf::Table &letters = mLibrary.TblLetters;
    // A letter left unsaved (Exit without changes, or a print) must not stay locked for the other
    // workstations.
    if (letters.state() == dbf::Table::State::Edit || letters.state() == dbf::Table::State::Append)
        letters.cancel();
    if (result.saved)
        letters.flush();
    UpdateButtons();
    return result.saved;
}

void TFrmMasterLetter::BtnEditLetterClick()
{
    guarded([this] {
        if (!mLibrary.hasLetter())
            return;
        const QString refusal =
            LetterLibrary::editRefusal(currentLetterIsDefault(), LetterLibrary::MaintainerMode);
        if (!refusal.isEmpty()) {
            ui::dialogs().information(refusal);
            return;
        }
        openEditor(qmk::EditorMode::MasterLetter);
    });
}

void TFrmMasterLetter::BtnPrintLetterClick()
{
    guarded([this] {
        // Printing goes through the same editor in print mode, with no default or maintainer
        // check.
        if (mLibrary.hasLetter())
            openEditor(qmk::EditorMode::PrintMasterLetter);
    });
}

void TFrmMasterLetter::BtnRemoveLetterClick()
{
    guarded([this] {
        if (!mLibrary.hasLetter())
            return;
        // The default flag decides the refusal; a non-empty text stops the removal.
        const QString refusal = LetterLibrary::removeRefusal(Level::Letter, currentLetterIsDefault());
        if (!refusal.isEmpty()) {
            ui::dialogs().information(refusal);
            return;
        }
        const QString question =
            LetterLibrary::removeQuestion(Level::Letter, mLibrary.TblLetters.text(QStringLiteral("LETTERNAME")));
        if (ui::dialogs().confirm(question, ui::Buttons::YesNoCancel) != ui::Answer::Yes)
            return;
        mLibrary.removeLetter();
        // The subcategory is chosen again by its combo text so the library and the refilled list
        // agree after the removal.
        mLibrary.chooseSubcategory(mCmBxSubCategory->currentText());
        FillLetters();
    });
}

void TFrmMasterLetter::BtnQuickViewClick()
{
    guarded([this] {
        if (!mLibrary.hasLetter())
            return;
        dbf::Table &letters = mLibrary.TblLetters;
        // The viewer steps through the whole library in category, subcategory and name order.
        letters.setCurrentTag(QStringLiteral("CATSUBLET"));
        {
            TFrmQckView viewer(letters, this);
            viewer.exec();
        }
        // SUBIDENT is the browsing order set by OpenAdminLetters as well.
        letters.setCurrentTag(QStringLiteral("SUBIDENT"));
        // The viewer may have moved the letter cursor, so it is moved back to the list's current
        // item and the buttons are refreshed.
        LBLettersClick();
    });
}

} // namespace letters
