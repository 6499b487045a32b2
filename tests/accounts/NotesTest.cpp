/*
 * Tests the note functions of AccountLetters: adding, editing, listing in date order and deleting
 * an account's notes in the Working group of a fresh data folder. SetUp adds accounts A-1001 and
 * B-2002 and leaves the accounts cursor on A-1001. It links the notes table to that cursor by
 * ACTNUMBER, so each function acts on A-1001's notes. Today is fixed at 2026-12-14 so new notes
 * get a known date. Each note dialog is answered by a step set up with whenNoteDialogShows before
 * the call that opens it.
 */
#include "accounts/AccountLetters.h"
#include "accounts/TFrmNotes.h"

#include "core/AppState.h"
#include "core/Clock.h"
#include "core/DataFolderMaker.h"
#include "core/SharedTables.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/Memo.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/ModalWatch.h"
#include "support/TestSupport.h"
#include "support/NamedWidget.h"

#include <QApplication>
#include "core/DateBox.h"
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using qmktest::named;

namespace {

using accounts::AccountLetters;
using accounts::TFrmNotes;

const QString &notesPasswordHash()
{
    // Computed once and reused by every test.
    static const QString hash = qmk::DataFolderMaker::hashPassword(QStringLiteral("x"));
    return hash;
}

// Acts on the note dialog once it is up.
void whenNoteDialogShows(std::function<void(TFrmNotes *)> act)
{
    qmktest::whenModal<TFrmNotes>(act);
}

class NotesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The folder is made in a "data" subfolder. dir gets a trailing slash because every table
        // path below is built by plain concatenation.
        qmk::DataFolderMaker(qmktest::sourcePath("data"))
            .makeWithPasswordHash(folder.path() + "data", notesPasswordHash());
        dir = folder.path() + "data/";
        qmk::appState().reset();
        qmk::appState().setDataFolder(dir);
        qmk::appState().setCurrentGroupName("Working");
        qmk::Clock::setToday(QDate(2026, 12, 14));
        // The shared menu table is opened here and closed in TearDown by closeAll().
        qmk::SharedTables::instance().TblMenu.open(dir + "Menu.dbf");
        accountsT.open(dir + "Working_Accounts.dbf");
        accountsT.setCurrentTag("ACTNUMBER");
        for (const char *number : {"A-1001", "B-2002"}) {
            accountsT.append();
            accountsT.setText("ACTNUMBER", number);
            accountsT.post();
        }
        // Every test starts with the accounts cursor on A-1001, the master row for the linked
        // notes.
        ASSERT_TRUE(accountsT.findKey({"A-1001"}));
        notes.open(dir + "Working_Notes.dbf");
        notes.setCurrentTag("ACTNUMBER");
        notes.setMasterLink(&accountsT, "ACTNUMBER");
    }

    void TearDown() override
    {
        qmk::SharedTables::instance().closeAll();
        // Restores the real clock and clears the group and user so later tests do not inherit
        // them.
        qmk::Clock::reset();
        qmk::appState().reset();
    }

    // Writes through a separate handle and posts, so the row is on disk for the linked notes
    // table.
    void addNote(const char *account, const QDate &date, const char *desc)
    {
        dbf::Table t;
        t.open(dir + "Working_Notes.dbf");
        t.append();
        t.setText("ACTNUMBER", account);
        t.setDate("DATE", date);
        t.setText("NOTEDESC", desc);
        t.post();
    }

    qmktest::TempFolder folder;
    qmktest::TempIni ini;
    ui::ScriptedDialogs dialogs;
    QString dir;
    // Declared after folder, so these tables are destroyed first, while the temporary folder still
    // exists.
    dbf::Table accountsT, notes;
};

TEST_F(NotesTest, NewNoteIsDatedTodayKeepsItsRichTextAndCancelLeavesNoRow)
{
    whenNoteDialogShows([](TFrmNotes *dlg) {
        EXPECT_EQ(dlg->windowTitle(), "Account Note");
        EXPECT_EQ(named<qmk::DateBox>(dlg, "EdDate")->date(), QDate(2026, 12, 14));
        named<QLineEdit>(dlg, "EdNoteDesc")->setText("Called the payer");
        named<QTextEdit>(dlg, "EdNote")->setHtml("<p>Spoke with <b>Ann</b>.</p>");
        named<QPushButton>(dlg, "BtnOK")->click();
    });
    // OK makes NewNote return true and store a row for the current account, dated today.
    ASSERT_TRUE(AccountLetters::NewNote(accountsT, notes, nullptr));
    notes.first();
    ASSERT_EQ(notes.recordCount(), 1);
    EXPECT_EQ(notes.text("ACTNUMBER"), "A-1001");
    EXPECT_EQ(notes.text("NOTEDESC"), "Called the payer");
    EXPECT_EQ(notes.date("DATE"), QDate(2026, 12, 14));
    const QByteArray stored = notes.memoBytes("NOTE");
    // The note body is stored as RTF. Loading it back and finding bold weight 700 shows the
    // formatting survived.
    EXPECT_TRUE(stored.startsWith("{\\rtf"));
    QTextDocument doc;
    richtext::Memo::load(stored, &doc);
    EXPECT_EQ(doc.toPlainText().trimmed(), "Spoke with Ann.");
    EXPECT_NE(doc.toHtml().indexOf("font-weight:700"), -1);

    whenNoteDialogShows([](TFrmNotes *dlg) {
        named<QLineEdit>(dlg, "EdNoteDesc")->setText("Never kept");
        named<QPushButton>(dlg, "BtnCancel")->click();
    });
    // Cancel returns false and adds nothing, so the count stays at 1.
    EXPECT_FALSE(AccountLetters::NewNote(accountsT, notes, nullptr));
    notes.first();
    EXPECT_EQ(notes.recordCount(), 1);
}

TEST_F(NotesTest, EditCancelKeepsTheStoredValues)
{
    addNote("A-1001", QDate(2026, 11, 2), "Original");
    notes.first();
    whenNoteDialogShows([](TFrmNotes *dlg) {
        EXPECT_EQ(named<QLineEdit>(dlg, "EdNoteDesc")->text(), "Original");
        named<QLineEdit>(dlg, "EdNoteDesc")->setText("Changed");
        named<QPushButton>(dlg, "BtnCancel")->click();
    });
    // Cancel returns false, and the description read back is the stored one, not the text typed in
    // the dialog.
    EXPECT_FALSE(AccountLetters::EditNote(accountsT, notes, nullptr));
    EXPECT_EQ(notes.text("NOTEDESC"), "Original");

    whenNoteDialogShows([](TFrmNotes *dlg) {
        named<QLineEdit>(dlg, "EdNoteDesc")->setText("Changed");
        named<QPushButton>(dlg, "BtnOK")->click();
    });
    EXPECT_TRUE(AccountLetters::EditNote(accountsT, notes, nullptr));
    // A separate handle confirms that the OK edit was written to the file.
    dbf::Table check;
    check.open(dir + "Working_Notes.dbf");
    check.first();
    EXPECT_EQ(check.text("NOTEDESC"), "Changed");
}

TEST_F(NotesTest, NotesFollowTheDateTagWhoseKeyStartsWithTheMonth)
{
    addNote("A-1001", QDate(2026, 12, 1), "December");
    // This note belongs to B-2002, so it must not appear in A-1001's list.
    addNote("B-2002", QDate(2026, 6, 1), "Other account");
    addNote("A-1001", QDate(2027, 1, 5), "January next year");
    addNote("A-1001", QDate(2026, 3, 10), "March");
    // Same date as "March" and added after it, yet the expected order lists it first.
    addNote("A-1001", QDate(2026, 3, 10), "Earlier same day");

    QStringList order;
    dbf::Table rows;
    rows.open(dir + "Working_Notes.dbf");
    // The function returns bookmarks; a separate handle reads each row so the linked notes cursor
    // is not moved.
    for (dbf::Bookmark b : AccountLetters::NotesInDateOrder(notes, "A-1001")) {
        ASSERT_TRUE(rows.gotoBookmark(b));
        order << rows.text("NOTEDESC");
    }
    // DTOC gives MM/DD/YY: the month leads, so January of the next year comes first.
    EXPECT_EQ(order, (QStringList{"January next year", "Earlier same day", "March", "December"}));
}

TEST_F(NotesTest, DeleteNoteNeedsTheAccessLevelAndAYes)
{
    addNote("A-1001", QDate(2026, 11, 2), "Called");
    notes.first();
    // A level-3 user is refused before any question is asked, and the row stays.
    qmk::appState().setCurrentUser("007", 3, "Clerk", "");
    EXPECT_FALSE(AccountLetters::DeleteNote(accountsT, notes, nullptr));
    EXPECT_EQ(dialogs.messageTexts().last(), "You do not have the required access level for this option.");
    EXPECT_EQ(notes.recordCount(), 1);

    qmk::appState().setCurrentUser("008", 5, "Manager", "");
    // At level 5 the question appears; Cancel keeps the note, and only Yes deletes it.
    dialogs.pushAnswer(ui::Answer::Cancel);
    EXPECT_FALSE(AccountLetters::DeleteNote(accountsT, notes, nullptr));
    EXPECT_EQ(dialogs.messageTexts().last(), "Delete Note titled, Called?");
    dialogs.pushAnswer(ui::Answer::Yes);
    EXPECT_TRUE(AccountLetters::DeleteNote(accountsT, notes, nullptr));
    notes.first();
    EXPECT_EQ(notes.recordCount(), 0);
}

} // namespace
