/*
 * Runs the sign-in dialog. It fills the user list from the Users table in EMPNAME order,
 * preselects the user remembered for this workstation, and leaves the password check to
 * qmk::SignIn. Each list item carries its row's bookmark. selectUser moves the table's cursor to
 * that row, so the current row is the chosen user's when the attempt runs. On success the
 * signed-in name is written back as the remembered user and the dialog is accepted. If Users.dbf
 * cannot be opened, the list stays empty, mSignIn is never created, and OK only asks for a user.
 */
#include "admin/TFrmLogin.h"

#include "core/AppState.h"
#include "core/QmkPaths.h"
#include "core/SharedTables.h"
#include "core/SignIn.h"
#include "core/TableRoutines.h"
#include "core/WorkstationSettings.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowRules.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace admin {

TFrmLogin::TFrmLogin(QWidget *parent)
    : QDialog(parent)
    , TblUsers(std::make_unique<dbf::Table>())
{
    setObjectName(QStringLiteral("FrmLogin"));
    setWindowTitle(QStringLiteral("User Login"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui::centreOnScreen(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Quillmark User Login."), this));
    layout->addWidget(
        new QLabel(QStringLiteral("Please select a user to log in as and enter your password."), this));
    auto *form = new QFormLayout;
    LupUser = new QComboBox(this);
    LupUser->setObjectName(QStringLiteral("LupUser"));
    LupUser->setEditable(false);
    EdPassword = new QLineEdit(this);
    EdPassword->setObjectName(QStringLiteral("EdPassword"));
    EdPassword->setEchoMode(QLineEdit::Password);
    // What is typed turns into upper case, as the password comparison does.
    connect(EdPassword, &QLineEdit::textEdited, this, [this](const QString &t) {
        // The cursor position is saved and put back around setText, which would otherwise move it
        // to the end. This lets the user type in the middle of the text.
        const int pos = EdPassword->cursorPosition();
        EdPassword->setText(t.toUpper());
        EdPassword->setCursorPosition(pos);
    });
    form->addRow(QStringLiteral("User:"), LupUser);
    form->addRow(QStringLiteral("Password:"), EdPassword);
    layout->addLayout(form);
    auto *buttons = new QHBoxLayout;
    BtnOk = new QPushButton(QStringLiteral("Ok"), this);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->setDefault(true);
    BtnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    BtnCancel->setObjectName(QStringLiteral("BtnCancel"));
    buttons->addStretch();
    buttons->addWidget(BtnOk);
    buttons->addWidget(BtnCancel);
    layout->addLayout(buttons);
    connect(BtnOk, &QPushButton::clicked, this, &TFrmLogin::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(LupUser, qOverload<int>(&QComboBox::currentIndexChanged), this, &TFrmLogin::selectUser);
    // FormCreate needs LupUser built and its signal connected first. It blocks that signal while
    // filling the list and calls selectUser itself afterwards.
    FormCreate();
    EdPassword->setFocus();
}

TFrmLogin::~TFrmLogin() = default;

void TFrmLogin::FormCreate()
{
    qmk::AppState &st = qmk::appState();
    // The outcome is kept both for tableOpenFailed() and in the shared app state, where other code
    // can read it.
    mOpenFailed = !qmk::OpenDataTable(*TblUsers, QStringLiteral("Users.dbf"));
    st.TableOpenFailed = mOpenFailed;
    if (mOpenFailed)
        return;
    mSignIn = std::make_unique<qmk::SignIn>(*TblUsers, qmk::SharedTables::instance().TblInUse);
    TblUsers->setCurrentTag(QStringLiteral("EMPNAME"));
    // Adding the first item makes it current, which would emit currentIndexChanged. Blocking the
    // signal keeps selectUser from moving the table's cursor while the loop walks the rows with
    // first and next.
    QSignalBlocker block(LupUser);
    for (TblUsers->first(); !TblUsers->eof(); TblUsers->next())
        LupUser->addItem(TblUsers->text(QStringLiteral("EMPNAME")), TblUsers->bookmark());
    ini::IniFile qmkIni(qmk::QmkPaths::iniFile());
    // The remembered name is cut to 80 characters, then matched exactly and case-sensitively. No
    // match falls back to the first user; an empty list leaves the index at -1.
    const QString remembered = qmk::WorkstationSettings::LoginUser.read(qmkIni).left(80);
    int index = LupUser->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 && LupUser->count() > 0)
        index = 0;
    LupUser->setCurrentIndex(index);
    // This is called directly because the signal was blocked and setCurrentIndex may not change
    // the index. With -1, selectUser does nothing.
    selectUser(index);
}

void TFrmLogin::selectUser(int index)
{
    // An index of -1 means no user is chosen, and a closed table has no rows to go to.
    if (index < 0 || !TblUsers->isOpen())
        return;
    TblUsers->gotoBookmark(LupUser->itemData(index).value<dbf::Bookmark>());
}

void TFrmLogin::BtnOkClick()
{
    using Result = qmk::SignIn::Result;
    // mSignIn exists only when Users.dbf opened, so here there is no user to choose.
    if (!mSignIn) {
        ui::dialogs().information(QStringLiteral("Please select a user."));
        return;
    }
    const bool chosen = LupUser->currentIndex() >= 0;
    // The cursor is moved to the current choice again just before the attempt, rather than relying
    // on the last change signal.
    if (chosen)
        selectUser(LupUser->currentIndex());
    const Result r = mSignIn->attempt(chosen, EdPassword->text());
    // NoUser and AlreadySignedIn keep the typed password. WrongPassword clears it for another try.
    // TooManyFailures also clears it, then ends the dialog with Rejected after the message.
    switch (r) {
    case Result::NoUser:
    case Result::AlreadySignedIn: ui::dialogs().information(mSignIn->message(r)); return;
    case Result::WrongPassword:
    case Result::TooManyFailures:
        ui::dialogs().information(mSignIn->message(r));
        EdPassword->clear();
        EdPassword->setFocus();
        if (r == Result::TooManyFailures)
            reject();
        return;
    case Result::SignedIn: break;
    }
    ini::IniFile qmkIni(qmk::QmkPaths::iniFile());
    // The name is saved only after a successful sign-in, so the next login on this workstation
    // preselects this user.
    qmk::WorkstationSettings::LoginUser.write(qmkIni, qmk::appState().CurrentUserName);
    accept();
}

} // namespace admin
