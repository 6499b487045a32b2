/*
 * Exercises the users window and the rules behind it against a data folder made fresh for each
 * test. The UsersFolder fixture resets the shared app state and closes shared tables. It then
 * makes a folder with a known administrator password hash and appends four users. Its helpers
 * reread rows through a cursor of their own, so checks see what reached the file. Rule tests call
 * UserList directly, while window tests drive TFrmUsers through named widgets. They answer its
 * modal dialogs with whenModal callbacks registered before the click that opens them, and read
 * message boxes from ScriptedDialogs.
 */
#include "admin/TFrmNewUser.h"
#include "admin/TFrmUserProps.h"
#include "admin/TFrmUsers.h"
#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "core/MenuAccess.h"
#include "core/PasswordHash.h"
#include "core/SharedTables.h"
#include "core/TableRoutines.h"
#include "core/UserList.h"
#include "platform/dbf/Table.h"
#include "platform/dbf/TableModel.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/ModalWatch.h"
#include "support/NamedWidget.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using qmktest::named;

namespace {

QString adminHash()
{
    // Computed once per process, so every folder made in SetUp holds this exact string; the
    // administrator test compares the stored password with it character for character.
    static const QString hash = qmk::DataFolderMaker::hashPassword(QStringLiteral("x"));
    return hash;
}

// Runs `act` on the first modal dialog of type D that shows while the code under test waits for it.
template <class D> void whenModal(std::function<void(D *)> act)
{
    // The template argument must be written at each call, since D cannot be deduced when a lambda
    // is passed for a std::function parameter.
    qmktest::whenModal<D>(act);
}

// A data folder of a new installation plus users "050", "120", "200" and "ABC".
class UsersFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // State left by an earlier test, such as a signed-in user or an open shared table, is
        // cleared before the new folder is made.
        qmk::appState().reset();
        qmk::SharedTables::instance().closeAll();
        qmk::DataFolderMaker(qmktest::sourcePath(QStringLiteral("data")))
            .makeWithPasswordHash(folder.path(), adminHash());
        qmk::appState().setDataFolder(folder.path());
        dbf::Table users;
        users.open(folder.path() + QStringLiteral("users.dbf"));
        // Appended out of number order, so the order the window shows, 000, 050, 120, 200, ABC,
        // can only come from the number index and not from insertion.
        for (const char *no : {"120", "050", "ABC", "200"}) {
            users.append();
            users.setText(QStringLiteral("EMPMSNUM"), QLatin1String(no));
            users.setText(QStringLiteral("EMPNAME"), QStringLiteral("User ") + QLatin1String(no));
            users.setText(QStringLiteral("EMPLOC"), QStringLiteral("Biller"));
            // Every added user starts at level 5, which differs from the new-user default of 10
            // checked later.
            users.setInteger(QStringLiteral("EMPLEVEL"), 5);
            users.post();
        }
        // Closed so the window and the helper cursors open the file themselves.
        users.close();
    }
    void TearDown() override { qmk::SharedTables::instance().closeAll(); }

    QString usersPath() const { return folder.path() + QStringLiteral("users.dbf"); }

    // The stored row of a user, read through a cursor of its own.
    struct Row
    {
        bool found = false;
        QString name, title, password;
        int level = 0;
    };
    // Looks the number up through the EMPMSNUM tag; when it is absent, found stays false and the
    // other fields stay empty or zero.
    Row storedUser(const QString &number) const
    {
        dbf::Table t;
        t.open(usersPath());
        t.setCurrentTag(QStringLiteral("EMPMSNUM"));
        Row r;
        r.found = t.findKey({number});
        if (r.found) {
            r.name = t.text(QStringLiteral("EMPNAME"));
            r.title = t.text(QStringLiteral("EMPLOC"));
            r.password = t.text(QStringLiteral("EMPPASS"));
            r.level = t.integer(QStringLiteral("EMPLEVEL"));
        }
        return r;
    }
    // Counts the records in the file, e.g. 5 after SetUp: the administrator row 000 of the new
    // folder plus the four appended users.
    int userCount() const
    {
        dbf::Table t;
        t.open(usersPath());
        return t.recordCount();
    }

    // Puts the window's grid on the user's row.
    static void selectUser(admin::TFrmUsers &w, const QString &number)
    {
        // Typing into the search box moves the grid to the nearest number, so the assertion stops
        // the test when the exact number is missing rather than acting on a neighbour.
        named<QLineEdit>(w, "Edit1")->setText(number);
        ASSERT_EQ(w.usersTable().text(QStringLiteral("EMPMSNUM")), number);
    }

    qmktest::TempIni ini;
    qmktest::TempFolder folder;
    ui::ScriptedDialogs dialogs;
};

// --- The rules, apart from the window ---------------------------------------------------------

struct NumberCase
{
    const char *typed;
    const char *message; // "" when the number can be used
    ui::BoxKind kind;
};

TEST_F(UsersFolder, NewNumbersBlankTakenOrMalformedAreRefused)
{
    // Three spaces count as blank, while " 12 " is accepted. "000" is taken because the new folder
    // already holds the administrator row.
    const NumberCase cases[] = {
        {"", "The User Number cannot be blank.", ui::BoxKind::Information},
        {"   ", "The User Number cannot be blank.", ui::BoxKind::Information},
        {"000", "A User named 000 already exists.", ui::BoxKind::Warning},
        // Numbers are stored in upper case, so "abc" is the taken "ABC".
        {"abc", "A User named ABC already exists.", ui::BoxKind::Warning},
        {" 12 ", "", ui::BoxKind::Information},
        {"AB1", "", ui::BoxKind::Information},
        {"1", "", ui::BoxKind::Information},
        {"A/B", "A User Number is made of up to three letters or digits.", ui::BoxKind::Information},
        {"ABCD", "A User Number is made of up to three letters or digits.", ui::BoxKind::Information},
    };
    dbf::Table users;
    // Opened by file name, relative to the data folder that SetUp gave to the app state.
    ASSERT_TRUE(qmk::OpenDataTable(users, QStringLiteral("Users.dbf")));
    users.setCurrentTag(QStringLiteral("EMPMSNUM"));
    const qmk::UserList list(users);
    for (const NumberCase &c : cases) {
        SCOPED_TRACE(c.typed);
        // Rewound on every pass, so a move left by an earlier case cannot hide a move in this one.
        users.first();
        users.next(); // on "050": a look-up must not move the window's row
        const qmk::UserRefusal r = list.newNumberRefusal(QString::fromLatin1(c.typed));
        EXPECT_EQ(r.text, QString::fromLatin1(c.message));
        // An accepted number gives an empty refusal, whose kind is not compared.
        if (!r.isEmpty()) {
            EXPECT_EQ(r.kind, c.kind);
        }
        EXPECT_EQ(users.text(QStringLiteral("EMPMSNUM")), QStringLiteral("050"));
    }
}

TEST(UserDeleteRules, OnlyTheAdministratorIsKept)
{
    // The check is static and needs no table. Only "000" is refused, while any other number, such
    // as "001" or "ABC", may be deleted.
    EXPECT_EQ(qmk::UserList::deleteRefusal(QStringLiteral("000")).text,
              QStringLiteral("The Administrator user cannot be removed."));
    EXPECT_TRUE(qmk::UserList::deleteRefusal(QStringLiteral("001")).isEmpty());
    EXPECT_TRUE(qmk::UserList::deleteRefusal(QStringLiteral("ABC")).isEmpty());
    EXPECT_EQ(qmk::UserList::deleteQuestion(QStringLiteral("Jane Roe")),
              QStringLiteral("Do you want to delete Jane Roe?"));
}

// A case in which user signedIn, starting at level 10, edits the row numbered edited to newLevel.
// follows tells whether the signed-in name, title and level take the edit, and levelAfter is the
// level expected afterwards.
struct SignedInCase
{
    const char *signedIn;
    const char *edited;
    int newLevel;
    bool follows;
    int levelAfter;
};

TEST(SignedInUserRules, SharedFieldsFollowOnlyTheirOwnRow)
{
    // "abc" editing "ABC" still follows, so the row match ignores case. Editing "120" leaves all
    // three signed-in fields at their before values.
    const SignedInCase cases[] = {{"ABC", "ABC", 3, true, 3},
                                  {"ABC", "abc", 4, true, 4},
                                  {"ABC", "120", 3, false, 10},
                                  // The administrator's level never changes.
                                  {"000", "000", 2, true, 10}};
    for (const SignedInCase &c : cases) {
        SCOPED_TRACE(::testing::Message() << c.signedIn << " edits " << c.edited);
        // Signing in again on every pass keeps a followed edit from an earlier case from carrying
        // over.
        qmk::appState().reset();
        qmk::appState().setCurrentUser(QLatin1String(c.signedIn), 10, QStringLiteral("Before"),
                                       QStringLiteral("Old"));
        qmk::UserProperties p;
        p.name = QStringLiteral("After");
        p.title = QStringLiteral("New");
        p.level = c.newLevel;
        EXPECT_EQ(qmk::UserList::followSignedInUser(QLatin1String(c.edited), p), c.follows);
        EXPECT_EQ(qmk::appState().CurrentUserLevel, c.levelAfter);
        EXPECT_EQ(qmk::appState().CurrentUserName, c.follows ? QStringLiteral("After") : QStringLiteral("Before"));
        EXPECT_EQ(qmk::appState().CurrentUserTitle, c.follows ? QStringLiteral("New") : QStringLiteral("Old"));
    }
    // Leaves no signed-in user behind for the tests that follow.
    qmk::appState().reset();
}

// --- The window ------------------------------------------------------------------------------

class UsersWindow : public UsersFolder
{
protected:
    // The window is held in a QPointer so TearDown and the last test can tell whether it has
    // already freed itself. processEvents lets work queued by show() run before any check.
    admin::TFrmUsers *openWindow()
    {
        auto *w = new admin::TFrmUsers;
        window = w;
        w->show();
        QApplication::processEvents();
        return w;
    }
    void TearDown() override
    {
        // When the window freed itself, data() is null and deleting it does nothing. The window
        // goes before the base class closes the shared tables.
        delete window.data();
        UsersFolder::TearDown();
    }
    QPointer<admin::TFrmUsers> window;
};

TEST_F(UsersWindow, ShowsEveryUserInNumberOrderWithTheColumnsNamed)
{
    admin::TFrmUsers *w = openWindow();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Users"));
    dbf::TableModel *m = w->DSUsers();
    ASSERT_NE(m, nullptr);
    QStringList headers;
    for (int c = 0; c < m->columnCount(); ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(
        headers,
        (QStringList{"User No.", "User Name", "Access Level", "Title", "Phone No.", "Extension", "Fax No."}));
    QStringList numbers;
    for (int r = 0; r < m->rowCount(); ++r)
        numbers << m->data(m->index(r, 0)).toString();
    // 000 comes first and ABC last: the grid follows the number index, where digits sort before
    // letters.
    EXPECT_EQ(numbers, (QStringList{"000", "050", "120", "200", "ABC"}));
    EXPECT_TRUE(named<QPushButton>(w, "BtnDelete")->isEnabled());
    EXPECT_TRUE(named<QPushButton>(w, "BtnProperties")->isEnabled());
    // Resizing keeps the buttons at the bottom and "Close" at the right.
    w->resize(500, 320);
    // At 500 by 320, Close sits at (413, 262), keeping 87 pixels from the right and 58 from the
    // bottom. The grid keeps the window's size less 22 and 108, i.e. 478 by 212.
    EXPECT_EQ(named<QPushButton>(w, "BtnClose")->geometry().topLeft(), QPoint(500 - 87, 320 - 58));
    EXPECT_EQ(named<QPushButton>(w, "BtnNew")->y(), 320 - 58);
    EXPECT_EQ(named<QTableView>(w, "DBGrid1")->size(), QSize(500 - 22, 320 - 108));
}

TEST_F(UsersWindow, SearchBoxMovesToTheNearestNumber)
{
    admin::TFrmUsers *w = openWindow();
    const struct
    {
        const char *typed;
        const char *row;
    } cases[] = {{"1", "120"}, {"05", "050"}, {"2", "200"}, {"a", "ABC"}, {"000", "000"}, {"Z", "ABC"}};
    for (const auto &c : cases) {
        // Retyped key by key, so the search runs on each keystroke as it would for a user.
        named<QLineEdit>(w, "Edit1")->clear();
        QTest::keyClicks(named<QLineEdit>(w, "Edit1"), QLatin1String(c.typed));
        EXPECT_EQ(named<QLineEdit>(w, "Edit1")->text(), QString::fromLatin1(c.typed).toUpper());
        // The grid's current row is read, so the check covers what the user sees.
        const int row = named<QTableView>(w, "DBGrid1")->currentIndex().row();
        EXPECT_EQ(w->DSUsers()->data(w->DSUsers()->index(row, 0)).toString(), QLatin1String(c.row)) << c.typed;
    }
}

TEST_F(UsersWindow, NewUserTypedInLowerCaseIsStoredInUpperCaseAtLevelTen)
{
    admin::TFrmUsers *w = openWindow();
    // Registered before the click, because BtnNew opens the dialog modally and the click returns
    // only when it closes. The properties callback is likewise registered inside it before BtnOK
    // opens the next dialog.
    whenModal<admin::TFrmNewUser>([](admin::TFrmNewUser *d) {
        // Typed as keys rather than set, so the upper-casing of typed letters is exercised and the
        // properties dialog shows "AB".
        QTest::keyClicks(qmktest::named<QLineEdit>(d, "Edit1"), QStringLiteral("ab"));
        qmktest::named<QLineEdit>(d, "Edit2")->setText(QStringLiteral("Alex Brown"));
        whenModal<admin::TFrmUserProps>([](admin::TFrmUserProps *p) {
            EXPECT_EQ(qmktest::named<QLineEdit>(p, "EdNumber")->text(), QStringLiteral("AB"));
            EXPECT_TRUE(qmktest::named<QLineEdit>(p, "EdNumber")->isReadOnly());
            EXPECT_EQ(qmktest::named<QComboBox>(p, "CbLevel")->currentText(), QStringLiteral("10"));
            EXPECT_TRUE(qmktest::named<QLineEdit>(p, "EdPassword")->text().isEmpty());
            qmktest::named<QPushButton>(p, "Button1")->click();
        });
        qmktest::named<QPushButton>(d, "BtnOK")->click();
    });
    named<QPushButton>(w, "BtnNew")->click();
    const Row r = storedUser(QStringLiteral("AB"));
    ASSERT_TRUE(r.found);
    EXPECT_EQ(r.name, QStringLiteral("Alex Brown"));
    EXPECT_EQ(r.level, 10);
    EXPECT_TRUE(r.password.isEmpty()) << "no password typed: the user signs in with an empty box";
    EXPECT_TRUE(qmk::PasswordHash::verify(r.password, QString()));
    EXPECT_EQ(userCount(), 6);
    EXPECT_EQ(w->DSUsers()->rowCount(), 6);
    // The window's cursor ends on the newly added row.
    EXPECT_EQ(w->usersTable().text(QStringLiteral("EMPMSNUM")), QStringLiteral("AB"));
    EXPECT_TRUE(dialogs.messageTexts().isEmpty());
}

TEST_F(UsersWindow, NewUserCancelledInPropertiesLeavesTheTableUnchanged)
{
    admin::TFrmUsers *w = openWindow();
    // The whole file is kept byte for byte, so the last check proves that the cancel wrote nothing
    // at all, not merely that no row was added.
    QFile before(usersPath());
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray bytes = before.readAll();
    before.close();
    whenModal<admin::TFrmNewUser>([](admin::TFrmNewUser *d) {
        qmktest::named<QLineEdit>(d, "Edit1")->setText(QStringLiteral("XY"));
        qmktest::named<QLineEdit>(d, "Edit2")->setText(QStringLiteral("Not Kept"));
        whenModal<admin::TFrmUserProps>(
            [](admin::TFrmUserProps *p) { qmktest::named<QPushButton>(p, "Button2")->click(); });
        qmktest::named<QPushButton>(d, "BtnOK")->click();
    });
    named<QPushButton>(w, "BtnNew")->click();
    EXPECT_FALSE(storedUser(QStringLiteral("XY")).found);
    EXPECT_EQ(userCount(), 5);
    EXPECT_EQ(w->DSUsers()->rowCount(), 5);
    // Browse shows that no append was left open on the window's cursor.
    EXPECT_EQ(w->usersTable().state(), dbf::Table::State::Browse);
    QFile after(usersPath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), bytes);
}

TEST_F(UsersWindow, NewUserDialogStaysOpenOnBlankOrTakenNumbers)
{
    admin::TFrmUsers *w = openWindow();
    QStringList stillOpen;
    whenModal<admin::TFrmNewUser>([&stillOpen](admin::TFrmNewUser *d) {
        // An empty number, a lower-case taken number and the administrator's number; each must
        // leave the dialog open.
        for (const QString &typed : {QString(), QStringLiteral("abc"), QStringLiteral("000")}) {
            qmktest::named<QLineEdit>(d, "Edit1")->setText(typed);
            qmktest::named<QPushButton>(d, "BtnOK")->click();
            // Records the typed text when the dialog stayed up unaccepted and "closed" otherwise,
            // so a wrong close shows which entry caused it.
            stillOpen << (d->isVisible() && d->result() != QDialog::Accepted ? typed : QStringLiteral("closed"));
            // The number box is the dialog's focus, whether or not the window system made the dialog active.
            EXPECT_EQ(d->focusWidget(), qmktest::named<QLineEdit>(d, "Edit1"));
        }
        // Cancel ends the modal dialog, so the BtnNew click below can return.
        qmktest::named<QPushButton>(d, "BtnCancel")->click();
    });
    named<QPushButton>(w, "BtnNew")->click();
    EXPECT_EQ(stillOpen, (QStringList{QString(), "abc", "000"}));
    EXPECT_EQ(dialogs.messageTexts(),
              (QStringList{"The User Number cannot be blank.", "A User named ABC already exists.",
                           "A User named 000 already exists."}));
    // A blank number gives an information box, while a taken number gives a warning, as in the
    // rule test.
    EXPECT_EQ(dialogs.calls()[0].box, ui::BoxKind::Information);
    EXPECT_EQ(dialogs.calls()[1].box, ui::BoxKind::Warning);
    EXPECT_EQ(userCount(), 5);
}

TEST_F(UsersWindow, AdministratorCannotBeDeletedOthersAfterConfirmation)
{
    admin::TFrmUsers *w = openWindow();
    selectUser(*w, QStringLiteral("000"));
    named<QPushButton>(w, "BtnDelete")->click();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"The Administrator user cannot be removed."});
    EXPECT_TRUE(storedUser(QStringLiteral("000")).found);

    dialogs.clear();
    // Answers are used in order: No to the first question and Yes to the second.
    dialogs.pushAnswer(ui::Answer::No).pushAnswer(ui::Answer::Yes);
    selectUser(*w, QStringLiteral("120"));
    named<QPushButton>(w, "BtnDelete")->click();
    // After the No answer the row is still stored.
    EXPECT_TRUE(storedUser(QStringLiteral("120")).found);
    named<QPushButton>(w, "BtnDelete")->click();
    EXPECT_EQ(dialogs.messageTexts(),
              (QStringList{"Do you want to delete User 120?", "Do you want to delete User 120?"}));
    EXPECT_FALSE(storedUser(QStringLiteral("120")).found);
    EXPECT_EQ(userCount(), 4);
    // The grid is refreshed to four rows as well.
    EXPECT_EQ(w->DSUsers()->rowCount(), 4);
}

TEST_F(UsersWindow, EmptyTableDisablesDeleteAndProperties)
{
    {
        dbf::Table t;
        t.open(usersPath());
        // Goes back to first() after each delete until eof() reports that no row is left; the
        // inner scope closes this cursor before the window opens the file.
        for (t.first(); !t.eof(); t.first())
            t.deleteRecord();
    }
    admin::TFrmUsers *w = openWindow();
    EXPECT_FALSE(named<QPushButton>(w, "BtnDelete")->isEnabled());
    EXPECT_FALSE(named<QPushButton>(w, "BtnProperties")->isEnabled());
    EXPECT_TRUE(named<QPushButton>(w, "BtnNew")->isEnabled());
}

TEST_F(UsersWindow, PasswordIsStoredOnlyAsHashAndNeverShown)
{
    admin::TFrmUsers *w = openWindow();
    // Mixed case, so the lower-case verification and the scans in each case below are meaningful.
    const QString typed = QStringLiteral("Secret7word");
    selectUser(*w, QStringLiteral("ABC"));
    whenModal<admin::TFrmUserProps>([&typed](admin::TFrmUserProps *p) {
        EXPECT_EQ(qmktest::named<QLineEdit>(p, "EdPassword")->echoMode(), QLineEdit::Password);
        qmktest::named<QLineEdit>(p, "EdPassword")->setText(typed);
        qmktest::named<QPushButton>(p, "Button1")->click();
    });
    named<QPushButton>(w, "BtnProperties")->click();
    const QString stored = storedUser(QStringLiteral("ABC")).password;
    EXPECT_TRUE(qmk::PasswordHash::isHash(stored));
    // The stored hash verifies against the lower-case form of what was typed.
    EXPECT_TRUE(qmk::PasswordHash::verify(stored, typed.toLower()));

    // An independent reader finds the password nowhere in the table, in any case.
    int exitCode = -1;
    QByteArray err;
    // A separate Python reader using the dbfread library decodes every field of every record as
    // Latin-1 and prints each row joined by bars; the row check below proves that it read the
    // users.
    const QByteArray out = qmktest::runPython(QStringLiteral(R"(
import sys, dbfread
t = dbfread.DBF(sys.argv[1], encoding='latin-1', char_decode_errors='replace')
for r in t:
    print('|'.join(str(v) for v in r.values()))
)"),
                                              {usersPath()}, &exitCode, &err);
    ASSERT_EQ(exitCode, 0) << err.toStdString();
    EXPECT_TRUE(out.contains("ABC|User ABC"));
    // The password must not appear in any of its three cases.
    for (const QString &form : {typed, typed.toUpper(), typed.toLower()})
        EXPECT_FALSE(out.contains(form.toUtf8())) << form.toStdString();
    QFile raw(usersPath());
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The raw bytes are scanned too, upper-cased on both sides, so a copy that the reader skipped
    // or decoded differently is still caught.
    EXPECT_FALSE(raw.readAll().toUpper().contains(typed.toUpper().toUtf8()));

    // Opening the dialog again shows an empty box, and leaving it empty keeps the password.
    whenModal<admin::TFrmUserProps>([](admin::TFrmUserProps *p) {
        EXPECT_TRUE(qmktest::named<QLineEdit>(p, "EdPassword")->text().isEmpty());
        qmktest::named<QLineEdit>(p, "EdTitle")->setText(QStringLiteral("Lead Biller"));
        qmktest::named<QPushButton>(p, "Button1")->click();
    });
    named<QPushButton>(w, "BtnProperties")->click();
    const Row r = storedUser(QStringLiteral("ABC"));
    // The earlier hash is kept unchanged, while the title change is still stored.
    EXPECT_EQ(r.password, stored);
    EXPECT_EQ(r.title, QStringLiteral("Lead Biller"));
}

TEST_F(UsersWindow, LoweringOwnLevelTakesEffectAtOnceAndIsSignalled)
{
    // Signs in as ABC at level 10 before the window opens, so editing row ABC edits the signed-in
    // user.
    qmk::appState().setCurrentUser(QStringLiteral("ABC"), 10, QStringLiteral("User ABC"),
                                   QStringLiteral("Biller"));
    ASSERT_TRUE(qmk::OpenDataTable(qmk::SharedTables::instance().TblMenu, QStringLiteral("Menu.dbf")));
    admin::TFrmUsers *w = openWindow();
    // Attached before either edit, so the count covers both edits below.
    QSignalSpy changed(w, &admin::TFrmUsers::signedInUserChanged);

    // Another user's level leaves the signed-in user alone.
    selectUser(*w, QStringLiteral("120"));
    whenModal<admin::TFrmUserProps>([](admin::TFrmUserProps *p) {
        qmktest::named<QComboBox>(p, "CbLevel")->setCurrentText(QStringLiteral("2"));
        qmktest::named<QPushButton>(p, "Button1")->click();
    });
    named<QPushButton>(w, "BtnProperties")->click();
    EXPECT_EQ(storedUser(QStringLiteral("120")).level, 2);
    EXPECT_EQ(qmk::appState().CurrentUserLevel, 10);
    EXPECT_EQ(changed.count(), 0);
    // At level 10 the check for menu "1" passes, and after the drop to 3 the same check fails, so
    // its required level lies above 3 and at most 10.
    EXPECT_TRUE(qmk::MenuAccess::CheckMenuAccess(QStringLiteral("1")));

    selectUser(*w, QStringLiteral("ABC"));
    whenModal<admin::TFrmUserProps>([](admin::TFrmUserProps *p) {
        EXPECT_TRUE(qmktest::named<QComboBox>(p, "CbLevel")->isEnabled());
        qmktest::named<QComboBox>(p, "CbLevel")->setCurrentText(QStringLiteral("3"));
        qmktest::named<QLineEdit>(p, "EdName")->setText(QStringLiteral("Alice Cole"));
        qmktest::named<QLineEdit>(p, "EdTitle")->setText(QStringLiteral("Clerk"));
        qmktest::named<QPushButton>(p, "Button1")->click();
    });
    named<QPushButton>(w, "BtnProperties")->click();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(qmk::appState().CurrentUserLevel, 3);
    EXPECT_EQ(qmk::appState().CurrentUserName, QStringLiteral("Alice Cole"));
    EXPECT_EQ(qmk::appState().CurrentUserTitle, QStringLiteral("Clerk"));
    EXPECT_EQ(storedUser(QStringLiteral("ABC")).level, 3);
    // The very next guarded command is refused at the new level.
    EXPECT_FALSE(qmk::MenuAccess::CheckMenuAccess(QStringLiteral("1")));
    // The refusal appears as a single message box, whose text MenuAccess supplies.
    EXPECT_EQ(dialogs.messageTexts(), QStringList{qmk::MenuAccess::refusalMessage()});
}

TEST_F(UsersWindow, AdministratorLevelCannotBeChanged)
{
    admin::TFrmUsers *w = openWindow();
    selectUser(*w, QStringLiteral("000"));
    whenModal<admin::TFrmUserProps>([](admin::TFrmUserProps *p) {
        EXPECT_FALSE(qmktest::named<QComboBox>(p, "CbLevel")->isEnabled());
        // Forcing a value on the disabled box shows that the level is kept when saving, not only
        // that the box is locked.
        qmktest::named<QComboBox>(p, "CbLevel")->setCurrentText(QStringLiteral("1")); // even when forced
        qmktest::named<QPushButton>(p, "Button1")->click();
    });
    named<QPushButton>(w, "BtnProperties")->click();
    EXPECT_EQ(storedUser(QStringLiteral("000")).level, 10);
    // The password hash from SetUp is also untouched, since no password was typed.
    EXPECT_EQ(storedUser(QStringLiteral("000")).password, adminHash());
}

TEST_F(UsersWindow, RowChangedAtAnotherWorkstationIsNotOpened)
{
    admin::TFrmUsers *w = openWindow();
    // A second cursor on the same file holds row 200 in edit, as another workstation would.
    dbf::Table other;
    other.open(usersPath());
    other.setCurrentTag(QStringLiteral("EMPMSNUM"));
    ASSERT_TRUE(other.findKey({QStringLiteral("200")}));
    other.edit();
    selectUser(*w, QStringLiteral("200"));
    named<QPushButton>(w, "BtnProperties")->click(); // no dialog may show: it would wait for an answer
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"This user is being changed at another workstation.  Please try again later."});
    // The window's cursor stays in Browse, having started no edit of its own.
    EXPECT_EQ(w->usersTable().state(), dbf::Table::State::Browse);
    // Releases the edit so TearDown closes the tables with nothing pending.
    other.cancel();
}

TEST_F(UsersWindow, UnopenableTableClosesTheWindowWhenShown)
{
    // With the file gone, the window cannot open its table when shown.
    ASSERT_TRUE(QFile::remove(usersPath()));
    admin::TFrmUsers *w = openWindow();
    EXPECT_TRUE(w->tableOpenFailed());
    EXPECT_TRUE(qmk::appState().LetterTableOpenFailed);
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_TRUE(dialogs.messageTexts()[0].startsWith(QStringLiteral("Unable to open the file: ")));
    // Waits up to about 250 ms (50 waits of 5 ms) for the window to close and free itself; the
    // QPointer becomes null once it is deleted.
    for (int i = 0; i < 50 && window; ++i)
        QTest::qWait(5);
    EXPECT_TRUE(window.isNull()) << "the window closes itself and is freed";
}

} // namespace
