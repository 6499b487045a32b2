/*
 * Maintains the master letters on cursors the caller owns. The info group shows the current letter
 * row's fields: "Save Changes" writes the edits back to that row and accepts, while "Cancel
 * Changes", Esc and closing the window all cancel any pending edit. The output panel numbers the
 * letters and writes numbered letter files into a folder, using config.dbf's header, footer and
 * margins. It also writes the letter and subcategory import files, showing each list in the memo
 * as it goes. The fields are read at construction, so TblLetters must be on the wanted row before
 * the dialog is made. The window placement is restored at the first show and saved at destruction.
 */
#include "letters/TFrmAdminLetter.h"
#include "core/StorableText.h"

#include "core/AppState.h"
#include "core/ErrorText.h"
#include "core/QmkPaths.h"
#include "core/TQMKPlace.h"
#include "core/TableRoutines.h"
#include "core/TextRoutines.h"
#include "core/WorkstationSettings.h"
#include "letters/AdminLetterTools.h"
#include "platform/ui/BusyCursor.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/NamedButton.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace letters {

namespace {

QLineEdit *makeEdit(const QString &name, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}

} // namespace

// Only references are kept, so the three cursors must outlive the dialog. The dialog never opens
// or closes them, unlike TblConfig, which it opens and closes itself in BtnOkClick.
TFrmAdminLetter::TFrmAdminLetter(dbf::Table &letters, dbf::Table &categories, dbf::Table &subcategories,
                                 QWidget *parent)
    : QDialog(parent)
    , TblLetters(letters)
    , TblCategory(categories)
    , TblSubCategory(subcategories)
{
    setObjectName(QStringLiteral("FrmAdminLetter"));
    setWindowTitle(QStringLiteral("Admin Letters"));

    auto *info = new QGroupBox(QStringLiteral("Admin Letter Info"), this);
    mLetterName = makeEdit(QStringLiteral("EdLetterName"), info);
    mCatIdent = makeEdit(QStringLiteral("EdCatIdent"), info);
    mSubIdent = makeEdit(QStringLiteral("EdSubIdent"), info);
    mDate = makeEdit(QStringLiteral("EdDate"), info);
    mState = makeEdit(QStringLiteral("EdStateCode"), info);
    mNumber = makeEdit(QStringLiteral("EdLetterNumber"), info);
    // The validator limits what can be typed as the letter number to 0 through 999999.
    mNumber->setValidator(new QIntValidator(0, 999999, mNumber));
    mLink = makeEdit(QStringLiteral("EdLink"), info);
    mDefault = new QCheckBox(QStringLiteral("Default Letter"), info);
    mDefault->setObjectName(QStringLiteral("CkBxDefault"));
    auto *save = ui::namedButton(QStringLiteral("Save Changes"), QStringLiteral("Button3"), info, false);
    auto *cancel = ui::namedButton(QStringLiteral("Cancel Changes"), QStringLiteral("Button4"), info, false);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Letter Name:"), mLetterName);
    form->addRow(QStringLiteral("Category Id:"), mCatIdent);
    form->addRow(QStringLiteral("Subcat Id:"), mSubIdent);
    form->addRow(QStringLiteral("Date:"), mDate);
    form->addRow(QStringLiteral("State Code:"), mState);
    form->addRow(QStringLiteral("Letter #:"), mNumber);
    form->addRow(QStringLiteral("Link:"), mLink);
    form->addRow(mDefault);
    auto *infoButtons = new QHBoxLayout;
    infoButtons->addStretch();
    infoButtons->addWidget(save);
    infoButtons->addWidget(cancel);
    auto *infoLayout = new QVBoxLayout(info);
    infoLayout->addLayout(form);
    infoLayout->addLayout(infoButtons);

    mOutputPanel = new QWidget(this);
    mOutputPanel->setObjectName(QStringLiteral("Panel1"));
    mOutputFolder = makeEdit(QStringLiteral("Edit3"), mOutputPanel);
    mOutputFolder->setText(defaultOutputFolder());
    mFirstNumber = makeEdit(QStringLiteral("Edit1"), mOutputPanel);
    // The range starts at 1. "To" is left empty, and an empty "To" means up to the last letter
    // number when files are created.
    mFirstNumber->setText(QStringLiteral("1"));
    mLastNumber = makeEdit(QStringLiteral("Edit2"), mOutputPanel);
    mBtnOk = new QPushButton(QStringLiteral("&Create"), mOutputPanel);
    mBtnOk->setObjectName(QStringLiteral("BtnOk"));
    mBtnOk->setDefault(true);
    auto *number =
        ui::namedButton(QStringLiteral("Number Letters"), QStringLiteral("Button1"), mOutputPanel, false);
    auto *import = ui::namedButton(QStringLiteral("Create MySQL Import Files"), QStringLiteral("Button2"),
                                   mOutputPanel, false);
    auto *panelLayout = new QHBoxLayout(mOutputPanel);
    panelLayout->addWidget(new QLabel(QStringLiteral("Path:"), mOutputPanel));
    panelLayout->addWidget(mOutputFolder, 1);
    panelLayout->addWidget(mFirstNumber);
    panelLayout->addWidget(new QLabel(QStringLiteral("To"), mOutputPanel));
    panelLayout->addWidget(mLastNumber);
    panelLayout->addWidget(number);
    panelLayout->addWidget(import);
    panelLayout->addWidget(mBtnOk);
    mImportLines = new QPlainTextEdit(this);
    mImportLines->setObjectName(QStringLiteral("Memo1"));
    mImportLines->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(info);
    layout->addWidget(mOutputPanel);
    layout->addWidget(mImportLines, 1);

    connect(save, &QPushButton::clicked, this, &TFrmAdminLetter::Button3Click);
    connect(cancel, &QPushButton::clicked, this, &TFrmAdminLetter::Button4Click);
    connect(number, &QPushButton::clicked, this, &TFrmAdminLetter::Button1Click);
    connect(import, &QPushButton::clicked, this, &TFrmAdminLetter::Button2Click);
    connect(mBtnOk, &QPushButton::clicked, this, &TFrmAdminLetter::BtnOkClick);

    mPlacement = new qmk::TQMKPlace(this);
    mPlacement->setObjectName(QStringLiteral("Placement1"));
    mPlacement->setEntry(qmk::WorkstationSettings::AdminLetterPlacement.keyName());
    // The placement is stored in the program's ini file under the workstation key for this window.
    mPlacement->setIniFileName(qmk::QmkPaths::iniFile());

    showLetter();
}

TFrmAdminLetter::~TFrmAdminLetter()
{
    // A dialog that was never shown has never restored its placement, so saving it would overwrite
    // the stored geometry with the default one.
    if (mShownOnce)
        mPlacement->SavePlacement();
}

void TFrmAdminLetter::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Restoring only on the first show lets later shows keep whatever the user moved the window
    // to.
    if (!mShownOnce) {
        mShownOnce = true;
        mPlacement->RestorePlacement();
    }
}

void TFrmAdminLetter::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the window without writing anything (QDialog's reject()); Enter still
    // presses the default button "&Create".
    QDialog::keyPressEvent(event);
}

void TFrmAdminLetter::reject()
{
    // Routing reject through Button4Click means Esc, the window's close button and "Cancel
    // Changes" all cancel a pending edit before the dialog closes.
    Button4Click();
}

QString TFrmAdminLetter::defaultOutputFolder()
{
    // The trailing slash is left for display. prepareOutputFolder compares through cleanPath, so a
    // typed folder without the slash still counts as the default one.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
               .filePath(QStringLiteral("QMKLetters"))
        + QLatin1Char('/');
}

bool TFrmAdminLetter::prepareOutputFolder()
{
    // The default folder is made the first time it is used; a folder typed by the
    // user must exist, so that a typing mistake does not scatter files elsewhere.
    const QString folder = outputFolder();
    if (QDir(folder).exists())
        return true;
    if (QDir::cleanPath(folder) == QDir::cleanPath(defaultOutputFolder()) && QDir().mkpath(folder))
        return true;
    ui::dialogs().error(QStringLiteral("The folder %1 does not exist.").arg(folder));
    return false;
}

void TFrmAdminLetter::showLetter()
{
    // With no current row (closed, empty, or positioned before the first or after the last
    // record), every field is shown blank and the checkbox unchecked.
    const bool row = TblLetters.isOpen() && !TblLetters.isEmpty() && !TblLetters.eof() && !TblLetters.bof();
    const auto text = [&](const char *field) {
        return row ? TblLetters.text(QString::fromLatin1(field)) : QString();
    };
    mLetterName->setText(text("LETTERNAME"));
    mCatIdent->setText(text("CATIDENT"));
    mSubIdent->setText(text("SUBIDENT"));
    mDate->setText(text("MISCSTR2"));
    mState->setText(text("MISCSTR1"));
    // MISCNUM1 is a floating-point field, so it is rounded for display; for example, 12.0 is shown
    // as "12".
    mNumber->setText(row ? QString::number(qRound(TblLetters.number(QStringLiteral("MISCNUM1")))) : QString());
    mLink->setText(text("LINK"));
    mDefault->setChecked(row && TblLetters.boolean(QStringLiteral("DEFAULT")));
}

QString TFrmAdminLetter::outputFolder() const
{
    return mOutputFolder->text();
}

void TFrmAdminLetter::Button3Click()
{
    // Nothing is written when checkAll returns false, and the dialog stays open.
    if (!qmk::StorableText::checkAll(this))
        return;
    // With no row to write to, the click does nothing and the dialog stays open.
    if (!TblLetters.isOpen() || TblLetters.isEmpty() || TblLetters.eof())
        return;
    try {
        // Edit is entered only from Browse, so an edit already pending on the row is continued
        // rather than restarted.
        if (TblLetters.state() == dbf::Table::State::Browse)
            TblLetters.edit();
        TblLetters.setText(QStringLiteral("LETTERNAME"), mLetterName->text());
        TblLetters.setText(QStringLiteral("CATIDENT"), mCatIdent->text());
        TblLetters.setText(QStringLiteral("SUBIDENT"), mSubIdent->text());
        TblLetters.setText(QStringLiteral("MISCSTR2"), mDate->text());
        TblLetters.setText(QStringLiteral("MISCSTR1"), mState->text());
        TblLetters.setNumber(QStringLiteral("MISCNUM1"), qmk::TextToInt(mNumber->text()));
        TblLetters.setText(QStringLiteral("LINK"), mLink->text());
        TblLetters.setBoolean(QStringLiteral("DEFAULT"), mDefault->isChecked());
        // Flushing right after the post puts the change on disk before the dialog closes.
        TblLetters.post();
        TblLetters.flush();
    } catch (const dbf::DbfError &e) {
        // On a table error the pending edit is cancelled so the row keeps its stored values. The
        // warning is shown and the dialog stays open for another try.
        if (TblLetters.state() != dbf::Table::State::Browse)
            TblLetters.cancel();
        ui::dialogs().warning(QString::fromUtf8(e.what()));
        return;
    }
    // The dialog is accepted only after a successful post and flush.
    accept();
}

void TFrmAdminLetter::Button4Click()
{
    if (TblLetters.isOpen() && TblLetters.state() != dbf::Table::State::Browse)
        TblLetters.cancel();
    QDialog::reject();
}

void TFrmAdminLetter::Button1Click()
{
    ui::BusyCursor busy;
    try {
        // Numbering can leave the cursor mid-edit when it fails, which is why the error path
        // cancels before warning.
        AdminLetterTools::numberLetters(TblLetters);
    } catch (const dbf::DbfError &e) {
        if (TblLetters.state() != dbf::Table::State::Browse)
            TblLetters.cancel();
        ui::dialogs().warning(QString::fromUtf8(e.what()));
    }
    // The fields are shown again whether numbering succeeded or not, so the number edit always
    // shows what the current row now holds.
    showLetter();
}

void TFrmAdminLetter::BtnOkClick()
{
    // The folder is checked before config.dbf is opened, so a bad folder leaves the config table
    // untouched.
    if (!prepareOutputFolder())
        return;
    auto &state = qmk::appState();
    // The open result is recorded in the application state. A failed open returns here with the
    // dialog still open.
    state.MasterTableOpenFailed = !qmk::OpenDataTable(TblConfig, QStringLiteral("config.dbf"));
    if (state.MasterTableOpenFailed)
        return;
    ui::BusyCursor busy;
    try {
        TblConfig.first();
        // Both application-wide flags are set before writing and are left set afterwards.
        state.UseDefaultLetter = true;
        state.UseDefaultProvider = true;
        // The margins are passed in the order left, right, top, bottom.
        const std::array<double, 4> margins{
            TblConfig.number(QStringLiteral("MARGINL")), TblConfig.number(QStringLiteral("MARGINR")),
            TblConfig.number(QStringLiteral("MARGINT")), TblConfig.number(QStringLiteral("MARGINB"))};
        const int from = qmk::TextToInt(mFirstNumber->text());
        // For example, "From" 1 with "To" empty writes letters 1 through the highest number found
        // by lastNumber.
        const int to = mLastNumber->text().isEmpty() ? AdminLetterTools::lastNumber(TblLetters)
                                                     : qmk::TextToInt(mLastNumber->text());
        AdminLetterTools::writeNumberedLetters(TblLetters, TblConfig.memoBytes(QStringLiteral("HEADER")),
                                               TblConfig.memoBytes(QStringLiteral("FOOTER")), margins, from, to,
                                               outputFolder());
    } catch (const std::exception &e) {
        // Any error, including a failure to write a file, is shown. Config is still closed and the
        // dialog still accepted afterwards.
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
    TblConfig.close();
    accept();
}

void TFrmAdminLetter::Button2Click()
{
    if (!prepareOutputFolder())
        return;
    ui::BusyCursor busy;
    const QDir dir(outputFolder());
    try {
        mImportLines->clear();
        const QStringList letterLines = AdminLetterTools::letterLines(TblLetters);
        mImportLines->setPlainText(letterLines.join(QLatin1Char('\n')));
        // The letters import file is written before the subcategory cursor is touched. An error in
        // the subcategory part therefore leaves the letters file already written.
        AdminLetterTools::writeLines(dir.filePath(AdminLetterTools::LettersImportFile), letterLines);

        mImportLines->clear();
        // The subcategory cursor is switched to the empty tag while its lines are read. Back puts
        // CATSUBCAT back when this block ends, whether it ends normally or by an exception.
        TblSubCategory.setCurrentTag(QString());
        struct Back
        {
            dbf::Table &t;
            ~Back()
            {
                try {
                    // The catch-all keeps an exception from leaving the destructor while another
                    // exception may already be unwinding.
                    t.setCurrentTag(QStringLiteral("CATSUBCAT"));
                } catch (...) {
                    // The library window lists the subcategories by this order; a damaged or
                    // missing index leaves them in record order, which the user is told.
                    ui::dialogs().error(qmk::ErrorText::current());
                }
            }
        } back{TblSubCategory};
        // The category cursor is passed along with the subcategories and may be moved while the
        // lines are built.
        const QStringList subLines = AdminLetterTools::subcategoryLines(TblSubCategory, TblCategory);
        mImportLines->setPlainText(subLines.join(QLatin1Char('\n')));
        AdminLetterTools::writeLines(dir.filePath(AdminLetterTools::SubcategoryImportFile), subLines);
    } catch (const std::exception &e) {
        // Errors are shown and the dialog stays open. The memo keeps whichever list was last put
        // into it.
        ui::dialogs().error(QString::fromUtf8(e.what()));
    }
}

} // namespace letters
