// The account window on a real X display while the note dialog or the letter editor is open and
// the whole program loses the focus to another program's window: what was typed is stored.

#include "accounts/TFrmAccounts.h"
#include "accounts/TFrmNotes.h"
#include "admin/TFrmLogin.h"
#include "app/TMainForm.h"
#include "core/AppState.h"
#include "core/EditorGateway.h"
#include "core/LetterComposer.h"
#include "core/SharedTables.h"
#include "letters/EditorInstall.h"
#include "letters/EditorTextEdit.h"
#include "letters/TFrmEditor.h"
#include "platform/dbf/Table.h"
#include "platform/ini/IniFile.h"
#include "platform/richtext/Memo.h"
#include "platform/ui/ScriptedDialogs.h"
#include "DesktopWorkstation.h"
#include "support/NamedWidget.h"
#include "support/InstalledDataFolder.h"
#include "support/ModalWatch.h"
#include "support/TestSupport.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProcess>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextDocument>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// Fixture that signs in on the real display, opens the group "Working" and selects account A100,
// so each test starts from one current account. The tests then drive that account window's dialogs
// and read the tables afterwards to see what was stored.
class AccountFocus : public qmktest::DesktopWorkstation
{
protected:
    void SetUp() override
    {
        // Wrapped so that a fatal failure in the base SetUp stops here, before seeding writes into
        // a folder that was never prepared.
        ASSERT_NO_FATAL_FAILURE(qmktest::DesktopWorkstation::SetUp());
        seed();
        letters::installEditor(); // as the program does at start
    }
    void TearDown() override
    {
        qmk::EditorGateway::setOpener({});
        // Only a test that failed partway through loseTheFocusAndComeBack leaves xmessage running.
        // Waiting for it to finish means the process is gone before the base teardown runs.
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished(5000);
        }
        qmktest::DesktopWorkstation::TearDown();
    }

    // One account with a note and a letter, the first of the group "Working".
    void seed()
    {
        // The RTF bytes are the account's letter, whose text starts "Dear Sir,"; the letter test
        // types after its end.
        seedAccount(QByteArray("{\\rtf1 Dear Sir,\\par}"));
        dbf::Table notes;
        notes.open(folder + QStringLiteral("Working_Notes.dbf"));
        notes.append();
        // The note belongs to the account only through ACTNUMBER matching "A100". Its description
        // is what the "note changed" case extends to "Called the plan, again".
        notes.setText(QStringLiteral("ACTNUMBER"), QStringLiteral("A100"));
        notes.setDate(QStringLiteral("DATE"), QDate(2026, 3, 15));
        notes.setText(QStringLiteral("NOTEDESC"), QStringLiteral("Called the plan"));
        notes.post();
    }

    void start()
    {
        ASSERT_NO_FATAL_FAILURE(signIn());
        QTest::qWait(100);
        openGroup(QStringLiteral("Working"));
        // Picks the account window out of the MDI children by type. If none is found, window stays
        // null and the next assertion fails.
        for (QMdiSubWindow *sub : form->mdiArea()->subWindowList())
            if (auto *w = qobject_cast<accounts::TFrmAccounts *>(sub->widget()))
                window = w;
        ASSERT_NE(window, nullptr);
        // Makes A100 current as a grid click would. The note and letter commands act on the
        // current account, and the following line checks the table cursor really moved there.
        window->ProcessGridClick(QStringLiteral("A100"));
        ASSERT_EQ(window->TblAccount.text(QStringLiteral("ACTNUMBER")), QStringLiteral("A100"));
    }

    // Another program's window takes the focus; the program gets it back once it has gone.
    void loseTheFocusAndComeBack(QDialog *dialog)
    {
        // xmessage is a separate X program; when its window appears it takes the focus, so
        // activeWindow() turns null. The loop polls up to 500 × 10 ms = 5 s.
        other.start(QStringLiteral("xmessage"), {QStringLiteral("-center"), QStringLiteral("Another program")});
        ASSERT_TRUE(other.waitForStarted(5000));
        for (int i = 0; i < 500 && QApplication::activeWindow(); ++i)
            QTest::qWait(10);
        ASSERT_EQ(QApplication::activeWindow(), nullptr) << "the other program never took the focus";
        // Keeps the program without the focus a moment longer, so its focus-out handling has run
        // before the focus returns.
        QTest::qWait(100);
        other.kill();
        other.waitForFinished(5000);
        // The focus is handed back to the dialog itself rather than the main window. The loop
        // polls again for up to 5 s.
        dialog->activateWindow();
        for (int i = 0; i < 500 && QApplication::activeWindow() != dialog; ++i)
            QTest::qWait(10);
        ASSERT_EQ(QApplication::activeWindow(), dialog);
    }

    // Runs the command; once its dialog shows, act() works it.
    void whenModal(const QString &objectName, const QString &action, std::function<void(QDialog *)> act)
    {
        // The command's handler runs the dialog, so act() happens inside trigger(). acted is
        // checked only after trigger() returns.
        bool acted = false;
        // Once the dialog has the focus too, as the user would find it.
        const qmktest::ScopedModalWatch watch = qmktest::whenModalMatches(
            [&](QWidget *w) {
                // Waiting for isActiveWindow() too means act() starts with the focus already in
                // the dialog.
                return qobject_cast<QDialog *>(w) && w->objectName() == objectName && w->isActiveWindow();
            },
            [&](QWidget *w) {
                acted = true;
                act(qobject_cast<QDialog *>(w));
            });
        QAction *command = qmktest::named<QAction>(window, action.toLatin1().constData());
        // A disabled action would trigger nothing and the dialog would never show; the message
        // names the action.
        ASSERT_TRUE(command->isEnabled()) << action.toStdString();
        command->trigger();
        EXPECT_TRUE(acted);
    }

    // The tests read messageTexts() from this and expect it to stay empty through a save.
    ui::ScriptedDialogs dialogs;
    accounts::TFrmAccounts *window = nullptr;
    // Kept as a member so that TearDown can stop it when a test ends early.
    QProcess other;
};

TEST_F(AccountFocus, ANoteTypedWhileAnotherProgramHadTheFocusIsStored)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // Both cases run in order on the same account and table, so the second sees the first's
    // result. "note changed" leaves one row reading "Called the plan, again", and "new note" adds
    // "Typed meanwhile" beside it.
    const struct Case
    {
        const char *name;
        const char *action;
        const char *stored; // the account's note descriptions afterwards
    } cases[] = {
        {"note changed", "EditNote1", "Called the plan, again"},
        {"new note", "NewNote1", "Called the plan, again|Typed meanwhile"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        whenModal(QStringLiteral("FrmNotes"), QString::fromLatin1(c.action), [&](QDialog *d) {
            auto *description = qmktest::named<QLineEdit>(d, "EdNoteDesc");
            description->setFocus();
            description->end(false);
            // In the edit case the field holds "Called the plan", so typing at its end gives
            // "Called the plan, again". A new note's field is empty and gets "Typed meanwhile"
            // instead.
            QTest::keyClicks(description,
                             description->text().isEmpty() ? QStringLiteral("Typed meanwhile")
                                                           : QStringLiteral(", again"));
            loseTheFocusAndComeBack(d);
            // OK is clicked only after the focus has come back, so the stored text must include
            // what was typed before the focus went away.
            qmktest::named<QPushButton>(d, "BtnOK")->click();
        });
        // Any message shown during the save counts as a failure, and its text is printed.
        EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
        dbf::Table t;
        t.open(folder + QStringLiteral("Working_Notes.dbf"));
        QStringList descs;
        for (t.first(); !t.eof(); t.next())
            descs << t.text(QStringLiteral("NOTEDESC"));
        // Sorting makes the joined string independent of row order, e.g. "Called the plan,
        // again|Typed meanwhile".
        descs.sort();
        EXPECT_EQ(descs.join('|'), QString::fromLatin1(c.stored));
    }
}

TEST_F(AccountFocus, ALetterTypedWhileAnotherProgramHadTheFocusIsStored)
{
    ASSERT_NO_FATAL_FAILURE(start());
    whenModal(QStringLiteral("FrmEditor"), QStringLiteral("EditLetter1"), [&](QDialog *d) {
        auto *editor = qobject_cast<letters::TFrmEditor *>(d);
        QTextEdit *text = editor->textEdit();
        text->setFocus();
        // Moves the cursor to the end so the typing lands after "Dear Sir," instead of replacing
        // it.
        text->moveCursor(QTextCursor::End);
        QTest::keyClicks(text, QStringLiteral("Typed meanwhile"));
        loseTheFocusAndComeBack(d);
        QAction *save = qmktest::named<QAction>(d, "FileSaveItem");
        ASSERT_NE(save, nullptr);
        // Saves through the editor's own File Save action while the dialog is still open.
        save->trigger();
    });
    EXPECT_TRUE(dialogs.messageTexts().isEmpty()) << dialogs.messageTexts().join('\n').toStdString();
    dbf::Table t;
    t.open(folder + QStringLiteral("Working_Letters.dbf"));
    // Only the first row is read; the seed wrote a single letter.
    t.first();
    QTextDocument doc;
    // The stored RTF memo is loaded into a document, so the check looks at plain text and ignores
    // formatting.
    richtext::Memo::load(t.memoBytes(QStringLiteral("LETTER")), &doc);
    EXPECT_TRUE(doc.toPlainText().contains(QStringLiteral("Typed meanwhile"))) << doc.toPlainText().toStdString();
}

// Tab goes round the fields of the page on screen and never on to the search box; a page chosen
// with the mouse puts the focus on its first field.
TEST_F(AccountFocus, TabStaysOnThePageAndAClickedPageFocusesItsFirstField)
{
    ASSERT_NO_FATAL_FAILURE(start());
    auto *pages = qmktest::named<QTabWidget>(window, "PageControl1");
    ASSERT_NE(pages, nullptr);
    auto *search = qmktest::named<QLineEdit>(window, "EdSearch");
    // The window must be active before focus moves mean anything; the loop polls up to 2 s.
    window->activateWindow();
    for (int i = 0; i < 200 && !window->isActiveWindow(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(window->isActiveWindow());
    const struct Case
    {
        const char *name;
        int page;
        const char *first; // the page's first field
        const char *last;  // and its last
    } cases[] = {
        {"Patient Info", 0, "EdPATNAME", "EdATTENDPHY"},
        {"Status", 4, "CmbSTATTYPE", "MemoSTATNOTE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Shows some other page first, page 1 when page 0 is tested and page 0 otherwise, so the
        // click really changes page. Focus goes to the search box, so that a move away from it can
        // be seen.
        pages->setCurrentIndex(c.page == 0 ? 1 : 0);
        search->setFocus();
        QTest::qWait(50);
        QTabBar *bar = pages->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(c.page).center());
        // Waits up to 2 s for the focus to leave the search box after the tab click.
        for (int i = 0; i < 200 && QApplication::focusWidget() == search; ++i)
            QTest::qWait(10);
        QWidget *first = qmktest::named<QWidget>(window, c.first);
        QWidget *last = qmktest::named<QWidget>(window, c.last);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(last, nullptr);
        EXPECT_EQ(QApplication::focusWidget(), first);
        last->setFocus();
        QTest::qWait(20);
        // Tab from the last field must wrap round to the first rather than reach the search box.
        // Shift+Tab from the first must then return to the last.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::qWait(20);
        EXPECT_EQ(QApplication::focusWidget(), first);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QTest::qWait(20);
        EXPECT_EQ(QApplication::focusWidget(), last);
    }
}

} // namespace
