#include "accounts/AccountOps.h"
#include "accounts/TFrmAccounts.h"
#include "accounts/TFrmNotes.h"
#include "core/AppState.h"
#include "core/EditorGateway.h"
#include "core/LetterSelection.h"
#include "core/SharedTables.h"
#include "core/TFrmOpenFile.h"
#include "core/TableRoutines.h"
#include "platform/dbf/Table.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/InstalledDataFolder.h"
#include "support/ModalWatch.h"
#include "support/TestSupport.h"
#include "GroupsReadElsewhere.h"
#include "AccountWindowFixture.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

using qmktest::named;

namespace {

using accounts::TFrmAccounts;

// Another workstation on the same data folder: the account_actor program, which holds, deletes
// or moves an account, or keeps one of its notes open, through the program's own code.
class OtherWorkstation
{
public:
    void start(const QString &folder, const QString &action, const QString &number = QStringLiteral("A1"))
    {
        QStringList args{folder, QStringLiteral("Working"), number, action};
        if (action == QLatin1String("move"))
            args << QStringLiteral("Resolved");
        mProcess.start(QCoreApplication::applicationDirPath() + QStringLiteral("/account_actor/account_actor"),
                       args);
        ASSERT_TRUE(mProcess.waitForStarted(10000));
    }
    // Waits for the line the other workstation says once it holds the account or has its dialog up.
    void waitUntil(const QByteArray &word)
    {
        while (mLines.isEmpty() || mLines.last() != word) {
            if (!mProcess.canReadLine() && !mProcess.waitForReadyRead(20000))
                FAIL() << "no \"" << word.toStdString() << "\": " << mProcess.readAllStandardError().toStdString();
            while (mProcess.canReadLine())
                mLines << mProcess.readLine().trimmed();
        }
    }
    // Lets it go on (closes its input) and waits for its end.
    void finish()
    {
        mProcess.closeWriteChannel();
        ASSERT_TRUE(mProcess.waitForFinished(20000));
        for (const QByteArray &line : mProcess.readAllStandardOutput().split('\n'))
            if (!line.trimmed().isEmpty())
                mLines << line.trimmed();
        EXPECT_EQ(mProcess.exitCode(), 0) << mProcess.readAllStandardError().toStdString();
    }
    void run(const QString &folder, const QString &action)
    {
        start(folder, action);
        finish();
    }
    QString outcome() const
    {
        for (const QByteArray &line : mLines)
            if (line.startsWith("outcome: "))
                return QString::fromUtf8(line.mid(9));
        return QString();
    }
    QString messages() const
    {
        QStringList m;
        for (const QByteArray &line : mLines)
            if (line.startsWith("message: "))
                m << QString::fromUtf8(line.mid(9));
        return m.join(QLatin1Char('\n'));
    }

private:
    QProcess mProcess;
    QList<QByteArray> mLines;
};

// Two workstations on one account: the account window here, the other workstation there. Whatever
// the order of their actions, no note, letter or custom-fields row is left without its account, a
// command refused here leaves the window on the account, and each refusal says which account and
// why in the program's own words.
class AccountsBetweenWorkstationsTest : public qmktest::AccountWindowFixture
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(AccountWindowFixture::SetUp());
        choice.accepted = true;
        choice.blank = true;
        choice.description = QStringLiteral("Second appeal");
        choice.letterName = QStringLiteral("Blank");
        qmk::LetterSelection::setChooser([this](QWidget *) { return choice; });
        qmk::EditorGateway::setOpener([this](const qmk::EditorRequest &r) {
            // The editor stand-in: the letter row is the editor's while it is open.
            EXPECT_EQ(r.table->state(), dbf::Table::State::Edit);
            inEditor();
            return qmk::EditorResult{};
        });
        ASSERT_NO_FATAL_FAILURE(prepare());
    }

    // The group "Working" with A1 (one note, one letter, its custom fields) between two other
    // accounts in name order, so that "the first account" and "the next account" are both other
    // accounts than A1; the window open on A1.
    void prepare()
    {
        auto &shared = qmk::SharedTables::instance();
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblAccountGroups, QStringLiteral("AccountGroups.dbf")));
        shared.TblAccountGroups.setCurrentTag(QStringLiteral("ACTGRPNAME"));
        using accounts::AccountOps;
        ASSERT_EQ(AccountOps::createAccount("Working", "A0", "Aardvark, Al"), AccountOps::Outcome::Done);
        ASSERT_EQ(AccountOps::createAccount("Working", "A1", "Miller, Mary"), AccountOps::Outcome::Done);
        ASSERT_EQ(AccountOps::createAccount("Working", "A2", "Nolan, Ned"), AccountOps::Outcome::Done);
        addDetail(QStringLiteral("Working_Notes.dbf"), QStringLiteral("NOTEDESC"), QStringLiteral("First call"));
        addDetail(QStringLiteral("Working_Letters.dbf"), QStringLiteral("DESC"), QStringLiteral("First appeal"));
        window = std::make_unique<TFrmAccounts>();
        ASSERT_FALSE(window->tableOpenFailed());
        window->ProcessGridClick(QStringLiteral("A1"));
        ASSERT_EQ(shownAccount(), QStringLiteral("A1"));
    }

    // A data folder of its own for one case, prepared as for the first.
    void prepareAgain(const QString &name)
    {
        window.reset();
        qmk::SharedTables::instance().closeAll();
        folder = dir.path() + name + QLatin1Char('/');
        ASSERT_NO_FATAL_FAILURE(qmktest::useInstalledDataFolderCopy(folder));
        qmk::appState().CurrentGroupName = QStringLiteral("Working");
        auto &shared = qmk::SharedTables::instance();
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblUsers, QStringLiteral("users.dbf")));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblDenialTypes, QStringLiteral("DenialTypes.dbf")));
        ASSERT_TRUE(qmk::OpenDataTable(shared.TblAuditTrail, QStringLiteral("PatientTracking.dbf")));
        ASSERT_NO_FATAL_FAILURE(prepare());
    }

    void TearDown() override
    {
        qmk::LetterSelection::setChooser(nullptr);
        qmk::EditorGateway::setOpener(nullptr);
        AccountWindowFixture::TearDown();
    }

    void addDetail(const QString &table, const QString &descField, const QString &desc)
    {
        dbf::Table t;
        t.open(folder + table);
        t.append();
        t.setText(QStringLiteral("ACTNUMBER"), QStringLiteral("A1"));
        t.setText(descField, desc);
        t.post();
    }

    QString shownAccount() { return window->TblAccount.text(QStringLiteral("ACTNUMBER")); }

    QStringList tablesAsReadElsewhere() { return qmktest::groupsAsReadElsewhere(folder); }

    // The commands of this window, each answering its dialogs as a user who goes through with it;
    // `inDialog` runs while its note dialog or letter editor is open.
    void runHere(const QString &command)
    {
        qmktest::ScopedModalWatch watch; // none when the command is refused before its dialog
        if (command == QLatin1String("newnote") || command == QLatin1String("editnote")) {
            watch = qmktest::whenModal<accounts::TFrmNotes>([this](accounts::TFrmNotes *dialog) {
                named<QLineEdit>(dialog, "EdNoteDesc")->setText(QStringLiteral("Typed here"));
                inEditor();
                named<QPushButton>(dialog, "BtnOK")->click();
                if (dialog->isVisible()) {
                    // Refused for now: the dialog stays with what was typed, and OK works once the
                    // other workstation has let the account go.
                    stillOpenAfterOk = true;
                    afterRefusal();
                    named<QPushButton>(dialog, "BtnOK")->click();
                }
            });
            command == QLatin1String("newnote") ? window->NewNote1Click() : window->EditNote1Click();
        } else if (command == QLatin1String("newletter")) {
            window->NewLetter1Click();
        } else if (command == QLatin1String("editletter")) {
            window->EditLetter1Click();
        } else if (command == QLatin1String("deletenote")) {
            dialogs.pushAnswer(ui::Answer::Yes);
            window->DeleteNote1Click();
        } else if (command == QLatin1String("delete")) {
            dialogs.pushAnswer(ui::Answer::Yes);
            window->DeleteAccount1Click();
        } else if (command == QLatin1String("move")) {
            watch = moveAccountTo(QStringLiteral("Resolved"));
        }
        QCoreApplication::processEvents(); // the window moves on from a gone account once back in its loop
    }

    qmk::LetterChoice choice;
    std::function<void()> inEditor = [] {};
    std::function<void()> afterRefusal = [] {};
    bool stillOpenAfterOk = false;
};

TEST_F(AccountsBetweenWorkstationsTest, NoOrderOfActionsLeavesARowWithoutItsAccount)
{
    // when: "before"  the other workstation's action ends before the command here starts;
    //       "during"  it runs to its end while the command's note dialog or letter editor is open;
    //       "after"   it runs once the command here has ended;
    //       "holding" it holds the account (or keeps its note open) while the command here runs,
    //                 and lets go after the first refusal here (or at the command's end).
    // notes, letters: A1's rows in Working afterwards; in: where A1 is ("W" Working, "R" Resolved).
    const struct Case
    {
        const char *name;
        const char *here;
        const char *there;
        const char *when;
        const char *thereOutcome;
        const char *hereSays; // a part of a message shown here ("" for none)
        int notes;
        int letters;
        const char *in;
        const char *windowOn;
    } cases[] = {
        // clang-format off
        {"new note, deleted there meanwhile",    "newnote",    "delete",   "during",  "done",     "Account A1 is no longer in this group: another workstation deleted or moved it. The note was not saved.", 0, 0, "",  "A2"},
        {"new note, moved there meanwhile",      "newnote",    "move",     "during",  "done",     "Account A1 is no longer in this group",                      0, 0, "R", "A2"},
        {"new note while held there",            "newnote",    "hold",     "holding", "released", "Account A1 is being changed at another workstation. The note was not saved yet.", 2, 1, "W", "A1"},
        {"new note, then deleted there",         "newnote",    "delete",   "after",   "done",     "",                                                           0, 0, "",  "A1"},
        {"new note after a delete there",        "newnote",    "delete",   "before",  "done",     "Account A1 is no longer in this group: another workstation deleted or moved it. No note was made.", 0, 0, "", "A2"},
        {"note open here, delete there",         "editnote",   "delete",   "during",  "inuse",    "",                                                           1, 1, "W", "A1"},
        {"note open here, move there",           "editnote",   "move",     "during",  "inuse",    "",                                                           1, 1, "W", "A1"},
        {"letter open here, delete there",       "editletter", "delete",   "during",  "inuse",    "",                                                           1, 1, "W", "A1"},
        {"new letter while held there",          "newletter",  "hold",     "holding", "released", "Account A1 is being changed at another workstation. The letter was not made.", 1, 1, "W", "A1"},
        {"new letter after a move there",        "newletter",  "move",     "before",  "done",     "No letter was made.",                                        0, 0, "R", "A2"},
        {"note deleted here while held there",   "deletenote", "hold",     "holding", "released", "Account A1 is being changed at another workstation. The note was not deleted.", 1, 1, "W", "A1"},
        {"delete here, note open there",         "delete",     "editnote", "holding", "saved",    "A note of account A1 is being changed at another workstation, so the account was not deleted.", 1, 1, "W", "A1"},
        {"move here, note open there",           "move",       "editnote", "holding", "saved",    "A note of account A1 is being changed at another workstation, so the account was not moved.", 1, 1, "W", "A1"},
        {"delete here while held there",         "delete",     "hold",     "holding", "released", "Account A1 is being changed at another workstation. The account was not deleted.", 1, 1, "W", "A1"},
        {"move here while held there",           "move",       "hold",     "holding", "released", "Account A1 is being changed at another workstation. The account was not moved.", 1, 1, "W", "A1"},
        // clang-format on
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(prepareAgain(QStringLiteral("Case%1").arg(++n)));
        dialogs.clear();
        stillOpenAfterOk = false;

        OtherWorkstation other;
        const QString when = QLatin1String(c.when);
        inEditor = [] {};
        afterRefusal = [] {};
        if (when == QLatin1String("before")) {
            ASSERT_NO_FATAL_FAILURE(other.run(folder, QLatin1String(c.there)));
        }
        if (when == QLatin1String("during"))
            inEditor = [&] { other.run(folder, QLatin1String(c.there)); };
        if (when == QLatin1String("holding")) {
            other.start(folder, QLatin1String(c.there));
            ASSERT_NO_FATAL_FAILURE(
                other.waitUntil(QLatin1String(c.there) == QLatin1String("hold") ? "held" : "open"));
            afterRefusal = [&] { other.finish(); };
        }
        runHere(QLatin1String(c.here));
        if (when == QLatin1String("holding") && !stillOpenAfterOk)
            other.finish();
        if (when == QLatin1String("after")) {
            ASSERT_NO_FATAL_FAILURE(other.run(folder, QLatin1String(c.there)));
        }

        EXPECT_EQ(other.outcome(), QLatin1String(c.thereOutcome)) << other.messages().toStdString();
        const QString said = dialogs.messageTexts().join(QLatin1Char('\n'));
        if (*c.hereSays) {
            EXPECT_TRUE(said.contains(QLatin1String(c.hereSays))) << said.toStdString();
        }
        EXPECT_FALSE(said.contains(folder)) << "the data folder's path is shown: " << said.toStdString();
        EXPECT_EQ(shownAccount(), QLatin1String(c.windowOn));
        EXPECT_EQ(window->TblAccount.state(), dbf::Table::State::Browse);

        const QStringList tables = tablesAsReadElsewhere();
        for (const QString &line : tables)
            EXPECT_FALSE(line.startsWith(QLatin1String("orphan"))) << line.toStdString();
        const bool inWorking = QLatin1String(c.in) == QLatin1String("W");
        EXPECT_TRUE(tables.contains(QStringLiteral("Working Accounts A1 %1").arg(inWorking ? 1 : 0)));
        EXPECT_TRUE(tables.contains(QStringLiteral("Resolved Accounts A1 %1").arg(*c.in == 'R' ? 1 : 0)));
        EXPECT_TRUE(tables.contains(QStringLiteral("Working Notes A1 %1").arg(c.notes)))
            << tables.join('\n').toStdString();
        EXPECT_TRUE(tables.contains(QStringLiteral("Working Letters A1 %1").arg(c.letters)))
            << tables.join('\n').toStdString();
        if (*c.in == 'R') {
            EXPECT_TRUE(tables.contains(QStringLiteral("Resolved Notes A1 1"))) << tables.join('\n').toStdString();
        }

        window.reset();
        qmk::SharedTables::instance().closeAll();
    }
}

// Opening the Accounts menu saves what was typed; the field typed in is left afterwards and its
// default applied then. That default is saved at once: the window, idle from here on, holds no
// lock on the account, so another workstation may change it.
TEST_F(AccountsBetweenWorkstationsTest, AnIdleWindowHoldsNoLockAfterASaveThroughTheMenu)
{
    auto *name = child<QLineEdit>(QStringLiteral("EdPATNAME"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Mary Miller"));
    emit window->accountsMenu()->aboutToShow();
    emit name->editingFinished();

    EXPECT_EQ(window->TblAccount.state(), dbf::Table::State::Browse);
    EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A1"), QStringLiteral("PATNAME")),
              QVariant(QStringLiteral("Mary Miller")));
    EXPECT_EQ(stored(QStringLiteral("Working_Accounts.dbf"), QStringLiteral("A1"), QStringLiteral("RESPPARTY")),
              QVariant(QStringLiteral("Mary Miller")));
    OtherWorkstation other;
    other.start(folder, QStringLiteral("hold"));
    ASSERT_NO_FATAL_FAILURE(other.waitUntil("held"));
    other.finish();
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
}

// The account on screen deleted at another workstation: the first keystroke says so in the
// program's words and the window goes on to the next account, with nothing typed kept.
TEST_F(AccountsBetweenWorkstationsTest, AnAccountDeletedElsewhereIsLeftWithAMessage)
{
    OtherWorkstation other;
    ASSERT_NO_FATAL_FAILURE(other.run(folder, QStringLiteral("delete")));
    ASSERT_EQ(other.outcome(), QStringLiteral("done"));
    auto *name = child<QLineEdit>(QStringLiteral("EdPATNAME"));
    QTest::keyClicks(name, QStringLiteral("X"));
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{QStringLiteral(
                  "Account A1 is no longer in this group: another workstation deleted or moved it.")});
    EXPECT_EQ(shownAccount(), QStringLiteral("A2"));
    EXPECT_EQ(name->text(), QString());
    EXPECT_EQ(window->TblAccount.state(), dbf::Table::State::Browse);
}

// Letters filed for the account elsewhere (a batch, another workstation) show in its Letters tab
// when the window is looked at again, without moving to another account and back.
TEST_F(AccountsBetweenWorkstationsTest, LettersFiledElsewhereShowWhenTheWindowIsActivatedAgain)
{
    auto *grid = child<QTableView>(QStringLiteral("DBGridLetters"));
    ASSERT_EQ(grid->model()->rowCount(), 1);
    addDetail(QStringLiteral("Working_Letters.dbf"), QStringLiteral("DESC"), QStringLiteral("Filed by a batch"));
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(window.get(), &activate);
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->model()->rowCount(), 2);
}

} // namespace

namespace {

// A note the other workstation has open cannot be deleted here; the message says so in the
// program's words, and the note stays.
TEST_F(AccountsBetweenWorkstationsTest, ANoteOpenElsewhereIsNotDeleted)
{
    OtherWorkstation other;
    other.start(folder, QStringLiteral("editnote"));
    ASSERT_NO_FATAL_FAILURE(other.waitUntil("open"));
    dialogs.pushAnswer(ui::Answer::Yes);
    window->DeleteNote1Click();
    other.finish();
    EXPECT_EQ(other.outcome(), QStringLiteral("saved"));
    EXPECT_TRUE(dialogs.messageTexts().contains(QStringLiteral(
        "This note is being changed at another workstation, so it was not deleted. Please try again "
        "when that workstation has finished with it.")))
        << dialogs.messageTexts().join('\n').toStdString();
    EXPECT_TRUE(tablesAsReadElsewhere().contains(QStringLiteral("Working Notes A1 1")));
}

} // namespace
