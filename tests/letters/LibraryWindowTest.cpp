/*
 * Drives TFrmMasterLetter, the library window, against a fresh data folder. The fixture resets the
 * static MaintainerMode and routes every editor opening through EditorGateway to editor().
 * editor() records the request and the LETTERNAME of the row it points at, then runs editorAction
 * if one is set. TearDown removes that opener and deletes the form. answerDialogs() sets up a
 * modal watch that fills each "new entry" dialog from a queue and records its title and starting
 * name. Tests call the form's slots directly or click its buttons, then check the lists, button
 * states, scripted messages and table files opened separately.
 */
#include "letters/TFrmMasterLetter.h"
#include "letters/TFrmAdminLetter.h"
#include "letters/TFrmNewCat.h"
#include "letters/TFrmQckView.h"

#include "core/AppState.h"
#include "core/EditorGateway.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/ModalWatch.h"
#include "support/NamedWidget.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "LetterToolsDataFolder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

using letters::LetterLibrary;

namespace {

// Fills the next "new entry" dialog that comes up while a slot runs.
struct DialogAnswer
{
    QString name;
    QString identifier; // for letters: the "Copy From:" entry
    // When false, the dialog is rejected instead of confirmed.
    bool ok = true;
};

class LibraryWindow : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        useFreshDataFolder(folder);
        // The flag is static, so a previous test could leave it on; each test starts with it off.
        letters::LetterLibrary::MaintainerMode = false;
        // The opener captures this, so TearDown must clear it before the fixture goes away.
        qmk::EditorGateway::setOpener([this](const qmk::EditorRequest &r) { return editor(r); });
    }
    void TearDown() override
    {
        qmk::EditorGateway::setOpener({});
        // form is a QPointer, so if the window already deleted itself this deletes nothing.
        delete form;
    }

    void openWindow()
    {
        form = new letters::TFrmMasterLetter;
        form->show();
        // Waits until the window is exposed before any test looks at its widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form));
    }
    template <typename T> T *child(const char *name) { return qmktest::named<T>(form, name); }
    QPushButton *button(const char *name) { return child<QPushButton>(name); }
    QComboBox *categories() { return child<QComboBox>("CmBxCategory"); }
    QComboBox *subcategories() { return child<QComboBox>("CmBxSubCategory"); }
    QListWidget *letters() { return child<QListWidget>("LBLetters"); }
    QStringList items(QComboBox *box)
    {
        QStringList l;
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    }
    QStringList items(QListWidget *list)
    {
        QStringList l;
        for (int i = 0; i < list->count(); ++i)
            l << list->item(i)->text();
        return l;
    }
    void chooseCategory(const QString &name)
    {
        categories()->setCurrentIndex(categories()->findText(name));
        // The index is set in code and the change handler is then called directly.
        form->CmBxCategoryChange();
    }
    void chooseSubcategory(const QString &name)
    {
        subcategories()->setCurrentIndex(subcategories()->findText(name));
        form->CmBxSubCategoryChange();
    }
    void clickLetter(const QString &name)
    {
        const auto found = letters()->findItems(name, Qt::MatchExactly);
        // The name must match exactly one item, so a duplicate or a missing letter fails here.
        ASSERT_EQ(found.size(), 1) << name.toStdString();
        letters()->setCurrentItem(found.first());
        form->LBLettersClick();
    }

    // Answers the "new entry" dialogs of the next command in order; each seen dialog's fields are
    // recorded as it came up, to show that a dialog shown again starts empty.
    void answerDialogs(std::vector<DialogAnswer> answers)
    {
        pending = std::move(answers);
        // Matches only visible "new entry" dialogs, so one that is being closed is not answered
        // twice.
        answering = qmktest::whileModals(
            [](QWidget *w) { return qobject_cast<letters::TFrmNewCat *>(w) && w->isVisible(); },
            [this](QWidget *w) {
                auto *dlg = qobject_cast<letters::TFrmNewCat *>(w);
                seenTitles << dlg->windowTitle();
                seenNames << qmktest::named<QLineEdit>(dlg, "EdName")->text();
                // No answer left: the dialog is rejected so the command under way can finish.
                if (pending.empty()) {
                    dlg->reject();
                    return false;
                }
                const DialogAnswer a = pending.front();
                pending.erase(pending.begin());
                // A cancelled answer still uses up its queue entry.
                if (!a.ok) {
                    dlg->reject();
                    return true;
                }
                qmktest::named<QLineEdit>(dlg, "EdName")->setText(a.name);
                auto *copy = qmktest::named<QComboBox>(dlg, "CmBxCopyFrom");
                // Only the letter dialog shows the Copy From list. Its entries are recorded, and
                // the identifier field of the answer picks the source. An empty identifier keeps
                // the default entry.
                if (copy->isVisible()) {
                    copyFromEntries = items(copy);
                    if (!a.identifier.isEmpty())
                        copy->setCurrentIndex(copy->findText(a.identifier));
                } else {
                    qmktest::named<QLineEdit>(dlg, "EdIdentifier")->setText(a.identifier);
                }
                // Confirms through the dialog's own button, as a user would.
                QTest::mouseClick(qmktest::named<QPushButton>(dlg, "Button1"), Qt::LeftButton);
                return true;
            });
    }

    qmk::EditorResult editor(const qmk::EditorRequest &r)
    {
        requests.push_back(r);
        // The name is read at call time, because the window may move the row after the editor
        // returns.
        names.push_back(r.table->text("LETTERNAME"));
        if (editorAction)
            return editorAction(r);
        // An empty result when no action is set.
        return {};
    }

    dbf::Table &openTable(dbf::Table &t, const QString &file, const QString &tag)
    {
        // A separate Table on the same file, so reads and locks are independent of the window's
        // own cursor. An empty tag gives record order.
        t.open(folder.path() + file);
        t.setCurrentTag(tag);
        return t;
    }

    qmktest::TempFolder folder;
    qmktest::TempIni ini;
    ui::ScriptedDialogs dialogs;
    QPointer<letters::TFrmMasterLetter> form;
    std::vector<DialogAnswer> pending;
    // Held for the whole command, so every dialog it raises, including repeats after a refusal, is
    // answered.
    qmktest::ScopedModalWatch answering; // the dialogs of the command under way
    QStringList seenTitles, seenNames, copyFromEntries;
    std::vector<qmk::EditorRequest> requests;
    QStringList names;
    std::function<qmk::EditorResult(const qmk::EditorRequest &)> editorAction;
};

TEST_F(LibraryWindow, ShowsTheFirstCategoryWithItsSubcategoriesAndLetters)
{
    openWindow();
    EXPECT_EQ(form->windowTitle(), "Master Appeal Letters");
    EXPECT_EQ(form->objectName(), "FrmMasterLetter");
    ASSERT_EQ(categories()->count(), 7);
    // The categories are listed in sorted order, so this delivered category comes first and is
    // current.
    EXPECT_EQ(categories()->currentText(), "Authorization and Referral");
    EXPECT_EQ(items(subcategories()), QStringList{"Authorization Appeals"});
    EXPECT_EQ(items(letters()), QStringList{"Authorization Denial Appeal"});
    // No letter is selected on opening, so the letter buttons below stay disabled.
    EXPECT_EQ(letters()->currentRow(), -1);
    struct Expect
    {
        const char *name;
        bool enabled;
    };
    for (const Expect &e : {Expect{"BtnNewCat", true},
                            {"BtnDeleteCat", true},
                            {"BtnNewSubCat", true},
                            {"BtnDeleteSubCat", true},
                            {"BtnNewLetter", true},
                            {"BtnEditLetter", false},
                            {"BtnRemoveLetter", false},
                            {"BtnQuickView", false},
                            {"BtnPrintLetter", false}})
        EXPECT_EQ(button(e.name)->isEnabled(), e.enabled) << e.name;

    clickLetter("Authorization Denial Appeal");
    EXPECT_TRUE(child<QCheckBox>("DBCheckBox1")->isChecked());
    // The delivered letter is a system row, so edit and remove stay off while print is allowed.
    EXPECT_FALSE(button("BtnEditLetter")->isEnabled()); // a system letter
    EXPECT_FALSE(button("BtnRemoveLetter")->isEnabled());
    EXPECT_TRUE(button("BtnPrintLetter")->isEnabled());

    chooseCategory("General Appeals and Follow-up");
    // Subcategories are not listed alphabetically here.
    EXPECT_EQ(items(subcategories()), (QStringList{"Reconsideration Requests", "Claim Status Inquiries"}));
}

TEST_F(LibraryWindow, NewCategoryRefusesATakenIdentifierAndAsksAgainWithAnEmptyDialog)
{
    openWindow();
    // The first answer reuses a delivered identifier and is refused. The dialog comes back and the
    // second answer is added.
    answerDialogs({{"Duplicate", "General"}, {"My Appeals", "Mine"}});
    form->BtnNewCatClick();
    EXPECT_EQ(
        dialogs.messageTexts(),
        QStringList{"A Category with the same Identifier already exists.  Please select another Identifier."});
    EXPECT_EQ(seenTitles, (QStringList{"New Category", "New Category"}));
    // The repeated dialog starts with an empty name, not the refused one.
    EXPECT_EQ(seenNames, (QStringList{"", ""}));
    EXPECT_EQ(categories()->count(), 8);
    EXPECT_EQ(categories()->currentText(), "My Appeals");
    // The new category has no subcategory yet, so a letter cannot be added and no subcategory can
    // be removed.
    EXPECT_EQ(subcategories()->count(), 0);
    EXPECT_FALSE(button("BtnNewLetter")->isEnabled());
    EXPECT_FALSE(button("BtnDeleteSubCat")->isEnabled());
    EXPECT_TRUE(button("BtnNewSubCat")->isEnabled());

    dialogs.clear();
    // A blank identifier is refused with its own message, which ends in a space. The queue is then
    // empty, so the repeated dialog is rejected.
    answerDialogs({{"Blank identifier", ""}});
    form->BtnNewCatClick();
    EXPECT_EQ(dialogs.messageTexts(), QStringList{"The Category Identifier cannot be blank. "});
    EXPECT_EQ(categories()->count(), 8);
}

TEST_F(LibraryWindow, NewSubcategoryAndLetterOpenTheNewLetterInTheEditor)
{
    openWindow();
    chooseCategory("Timely Filing");
    // mn-first belongs to another category but is still refused, because subcategory identifiers
    // are unique over the whole table.
    answerDialogs({{"Dup", "mn-first"}, {"My Timely", "tf-mine"}});
    form->BtnNewSubCatClick();
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"A Subcategory with the same Identifier already exists.  Please "
                          "select another Identifier."});
    EXPECT_EQ(seenTitles.value(0), "New Subcategory");
    // The new subcategory is listed after the delivered one.
    EXPECT_EQ(items(subcategories()), (QStringList{"Timely Filing Appeals", "My Timely"}));
    chooseSubcategory("My Timely");
    EXPECT_TRUE(letters()->count() == 0);

    dialogs.clear();
    seenTitles.clear();
    // The first name repeats a delivered letter. The second copies from that letter.
    answerDialogs({{"Timely Filing Appeal", ""}, {"My Letter", "Timely Filing Appeal"}});
    form->BtnNewLetterClick();
    EXPECT_EQ(seenTitles, (QStringList{"New Letter", "New Letter"}));
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"A Letter with the same Name already exists.  Please select another Name."});
    // One "blank letter" entry plus every one of the 18 delivered letters, whichever subcategory
    // they are in.
    ASSERT_EQ(copyFromEntries.size(), 1 + 18);
    EXPECT_EQ(copyFromEntries.first(), "*** Create a blank letter ***");
    EXPECT_EQ(items(letters()), QStringList{"My Letter"});
    // Only the letter that was actually added is opened in the editor.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, qmk::EditorMode::MasterLetter);
    EXPECT_EQ(names.value(0), "My Letter");
    EXPECT_EQ(requests[0].caption, "Master Appeal Letter: My Letter");

    dbf::Table t;
    openTable(t, "MasterLetters.dbf", "LETTERNAME");
    ASSERT_TRUE(t.findKey({"My Letter"}));
    EXPECT_EQ(t.text("SUBIDENT"), "tf-mine");
    // The letter is filed under the current category's identifier and the new subcategory.
    EXPECT_EQ(t.text("CATIDENT"), "TimelyFiling");
    EXPECT_FALSE(t.boolean("DEFAULT"));
}

TEST_F(LibraryWindow, EditGoesThroughTheEditorOnTheChosenRowAndSystemLettersNeedMaintainerMode)
{
    openWindow();
    chooseCategory("Timely Filing");
    answerDialogs({{"Own Letter", ""}});
    form->BtnNewLetterClick();
    // Adding a letter opened the editor once; those records are cleared so that only the edit is
    // counted.
    ASSERT_EQ(requests.size(), 1u);
    requests.clear();
    names.clear();

    // The stand-in editor saves a new text as the real one does: edit, change, post.
    editorAction = [](const qmk::EditorRequest &r) {
        r.table->edit();
        r.table->setMemo(r.field, "{\\rtf1 changed}");
        r.table->setText("MISCSTR2", "12/14/2026");
        r.table->post();
        return qmk::EditorResult{true, false, "changed"};
    };
    chooseSubcategory("Timely Filing Appeals");
    clickLetter("Own Letter");
    EXPECT_TRUE(button("BtnEditLetter")->isEnabled());
    QTest::mouseClick(button("BtnEditLetter"), Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, qmk::EditorMode::MasterLetter);
    EXPECT_EQ(requests[0].field, "LETTER");
    EXPECT_EQ(names.value(0), "Own Letter");
    dbf::Table t;
    openTable(t, "MasterLetters.dbf", "LETTERNAME");
    ASSERT_TRUE(t.findKey({"Own Letter"}));
    // The change made through the window's table reached the file.
    EXPECT_EQ(t.memo("LETTER"), "{\\rtf1 changed}");

    // a system letter: refused, no editor
    requests.clear();
    dialogs.clear();
    clickLetter("Timely Filing Appeal");
    form->BtnEditLetterClick();
    // The refusal comes before the editor, so no request is made.
    EXPECT_TRUE(requests.empty());
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"The selected Letter is used by the system and cannot be "
                          "modified.  Only Letters which were added by you can be modified."});

    // Ctrl+Shift+F12 does nothing; Ctrl+F12 lets the system letter be edited
    QTest::keyClick(letters(), Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(letters::LetterLibrary::MaintainerMode);
    // ...and opens the letter maintenance window, which is closed here.
    QString adminTitle;
    {
        // The watch lives only for this block, so it closes only the maintenance window that the
        // key press opens.
        const qmktest::ScopedModalWatch closer =
            qmktest::whenModal<letters::TFrmAdminLetter>([&](letters::TFrmAdminLetter *admin) {
                adminTitle = admin->windowTitle();
                admin->reject();
            });
        QTest::keyClick(letters(), Qt::Key_F12, Qt::ControlModifier);
    }
    EXPECT_TRUE(letters::LetterLibrary::MaintainerMode);
    EXPECT_FALSE(adminTitle.isEmpty());
    clickLetter("Timely Filing Appeal");
    EXPECT_TRUE(button("BtnEditLetter")->isEnabled());
    // Maintainer mode lifts the edit protection but never the remove protection.
    EXPECT_FALSE(button("BtnRemoveLetter")->isEnabled());
    form->BtnEditLetterClick();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(names.value(names.size() - 1), "Timely Filing Appeal");
    // a new opening of the window ends maintainer mode
    delete form;
    openWindow();
    EXPECT_FALSE(letters::LetterLibrary::MaintainerMode);
}

TEST_F(LibraryWindow, AFailedOrCancelledPrintChangesAndLocksNothing)
{
    openWindow();
    chooseCategory("Timely Filing");
    clickLetter("Timely Filing Appeal");
    dbf::Table before;
    openTable(before, "MasterLetters.dbf", "LETTERNAME");
    ASSERT_TRUE(before.findKey({"Timely Filing Appeal"}));
    // The memo bytes and MISCSTR2 are kept from before the print, to compare afterwards.
    const QByteArray text = before.memoBytes("LETTER");
    const QString stamp = before.text("MISCSTR2");

    // The stand-in leaves the row in edit state with a change, as a print that never finished might.
    editorAction = [](const qmk::EditorRequest &r) {
        r.table->edit();
        r.table->setText("MISCSTR2", "01/01/1999");
        return qmk::EditorResult{false, false, {}};
    };
    QTest::mouseClick(button("BtnPrintLetter"), Qt::LeftButton);
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].mode, qmk::EditorMode::PrintMasterLetter);
    EXPECT_EQ(names.value(0), "Timely Filing Appeal");

    dbf::Table after;
    openTable(after, "MasterLetters.dbf", "LETTERNAME");
    ASSERT_TRUE(after.findKey({"Timely Filing Appeal"}));
    // Neither the memo nor the pending MISCSTR2 change reached the file.
    EXPECT_EQ(after.memoBytes("LETTER"), text);
    EXPECT_EQ(after.text("MISCSTR2"), stamp);
    // No lock is left behind: another table can still start an edit on the row.
    EXPECT_FALSE(after.isRecordLocked());
    EXPECT_NO_THROW(after.edit());
    after.cancel();
}

TEST_F(LibraryWindow, RemoveAsksFirstAndRefusesSystemRows)
{
    openWindow();
    // system category, subcategory and letter
    chooseCategory("Timely Filing");
    clickLetter("Timely Filing Appeal");
    // The window starts on delivered entries, so all three removals are refused with their own
    // messages, in order.
    form->BtnDeleteCatClick();
    form->BtnDeleteSubCatClick();
    form->BtnRemoveLetterClick();
    EXPECT_EQ(dialogs.messageTexts(),
              (QStringList{"The selected Category is used by the system and cannot be deleted.  Only Categories "
                           "which were added by you can be deleted.",
                           "The selected Subcategory is used by the system and cannot be deleted.  Only "
                           "Subcategories which were added by you can be deleted.",
                           "The selected Letter is used by the system and cannot be deleted.  Only Letters which "
                           "were added by you can be deleted."}));
    EXPECT_EQ(letters()->count(), 1);

    // own entries: No keeps them, Yes removes them
    answerDialogs({{"Mine", "Mine"}});
    form->BtnNewCatClick();
    answerDialogs({{"Mine Sub", "mine-sub"}});
    form->BtnNewSubCatClick();
    answerDialogs({{"Mine Letter", ""}});
    form->BtnNewLetterClick();
    ASSERT_EQ(items(letters()), QStringList{"Mine Letter"});

    dialogs.clear();
    // The first removal click gets No and the second gets Cancel; neither removes the letter. The
    // Yes is used by the third click.
    dialogs.pushAnswer(ui::Answer::No).pushAnswer(ui::Answer::Cancel).pushAnswer(ui::Answer::Yes);
    form->BtnRemoveLetterClick();
    form->BtnRemoveLetterClick();
    EXPECT_EQ(letters()->count(), 1);
    clickLetter("Mine Letter");
    form->BtnRemoveLetterClick();
    EXPECT_EQ(letters()->count(), 0);
    EXPECT_EQ(dialogs.messageTexts().value(0), "Are you sure you want to delete the letter titled, Mine Letter ?");
    // The question offers Yes, No and Cancel.
    EXPECT_EQ(dialogs.calls().at(0).buttons, ui::Buttons::YesNoCancel);

    // A second letter is added, so the category is removed with contents in it.
    answerDialogs({{"Second Letter", ""}});
    form->BtnNewLetterClick();
    dialogs.clear();
    dialogs.pushAnswer(ui::Answer::No).pushAnswer(ui::Answer::Yes);
    form->BtnDeleteCatClick();
    EXPECT_EQ(categories()->count(), 8);
    form->BtnDeleteCatClick();
    // The first question was answered No; the second, answered Yes, removes the category.
    EXPECT_EQ(dialogs.messageTexts().value(1), "Are you sure you want to delete the Category titled, Mine?");
    EXPECT_EQ(categories()->count(), 7);
    // After the removal the first category is current again.
    EXPECT_EQ(categories()->currentIndex(), 0);
    dbf::Table s, l;
    // The added subcategory and letter went with their category.
    EXPECT_EQ(openTable(s, "SubCategories.dbf", "").recordCount(), 16);
    EXPECT_EQ(openTable(l, "MasterLetters.dbf", "").recordCount(), 18);
}

TEST_F(LibraryWindow, QuickViewStepsThroughTheWholeLibraryAndGivesTheChosenLetterBack)
{
    openWindow();
    chooseCategory("General Appeals and Follow-up");
    chooseSubcategory("Claim Status Inquiries");
    ASSERT_FALSE(letters()->count() == 0);
    const QString chosen = letters()->item(0)->text();
    clickLetter(chosen);

    // the library in category, subcategory and name order
    QStringList expected;
    {
        dbf::Table t;
        // The expected order comes from the CATSUBLET tag: category, then subcategory, then letter
        // name.
        openTable(t, "MasterLetters.dbf", "CATSUBLET");
        for (t.first(); !t.eof(); t.next())
            expected << t.text("LETTERNAME");
    }
    const int start = int(expected.indexOf(chosen));
    ASSERT_GE(start, 0);
    QStringList shown;
    // Clicks Next as many times as there are letters, which is more than needed to reach the end
    // from start. The last clicks show whether the viewer stays on the final letter.
    qmktest::whenModal<letters::TFrmQckView>([&shown, n = expected.size()](letters::TFrmQckView *viewer) {
        auto *name = qmktest::named<QLabel>(viewer, "L1");
        shown << name->text();
        for (int i = 0; i < n; ++i) {
            QTest::mouseClick(qmktest::named<QPushButton>(viewer, "BtnNext"), Qt::LeftButton);
            shown << name->text();
        }
        QTest::mouseClick(qmktest::named<QPushButton>(viewer, "BtnOk"), Qt::LeftButton);
    });
    QTest::mouseClick(button("BtnQuickView"), Qt::LeftButton);

    // One label before any click plus one per click.
    ASSERT_EQ(shown.size(), expected.size() + 1);
    // The viewer starts at the chosen letter and goes on in library order to the end.
    EXPECT_EQ(shown.mid(0, expected.size() - start), expected.mid(start));
    EXPECT_EQ(shown.last(), expected.last()); // stays on the last letter
    // After OK the window's cursor is back on the letter chosen before the viewer opened, with the
    // SUBIDENT tag current.
    form->library().TblLetters.refresh();
    EXPECT_EQ(form->library().TblLetters.text("LETTERNAME"), chosen);
    EXPECT_EQ(form->library().TblLetters.currentTag().toUpper(), "SUBIDENT");
}

// The maintenance window walks the library's own cursor (numbering, import files); when it
// closes, the letter chosen before is still the current one: Quick View shows it at once, and
// from its first line.
TEST_F(LibraryWindow, AfterAdminLettersQuickViewShowsTheChosenLetterFromItsStart)
{
    openWindow();
    chooseCategory("General Appeals and Follow-up");
    chooseSubcategory("Claim Status Inquiries");
    ASSERT_FALSE(letters()->count() == 0);
    const QString chosen = letters()->item(0)->text();
    clickLetter(chosen);
    {
        // A long text, so that a viewer left at its end shows it scrolled down.
        dbf::Table &t = form->library().TblLetters;
        // The edit must not move the cursor, so the bookmark is compared after the post.
        const auto row = t.bookmark();
        QByteArray rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs22 ";
        // 120 paragraphs, enough that the text does not fit and the viewer could scroll.
        for (int i = 0; i < 120; ++i)
            rtf += "Line " + QByteArray::number(i) + "\\par ";
        t.edit();
        t.setMemoBytes("LETTER", rtf + "}");
        t.post();
        ASSERT_EQ(t.bookmark(), row);
    }
    QString numbered;
    qmktest::whenModal<letters::TFrmAdminLetter>([&numbered](letters::TFrmAdminLetter *w) {
        QTest::mouseClick(qmktest::named<QPushButton>(w, "Button1"), Qt::LeftButton); // Number Letters
        // Read after numbering, to show the maintenance window is still on the letter it opened
        // with.
        numbered = qmktest::named<QLineEdit>(w, "EdLetterName")->text();
        w->reject();
    });
    form->OpenAdminLetters();
    EXPECT_EQ(numbered, chosen) << "the maintenance window keeps showing the letter it opened on";

    QString shown;
    int cursorAt = -1;
    int scrolledTo = -1;
    qmktest::whenModal<letters::TFrmQckView>([&](letters::TFrmQckView *viewer) {
        // Lets events already queued for the viewer run before the cursor and scroll positions are
        // read.
        QTest::qWait(20);
        shown = qmktest::named<QLabel>(viewer, "L1")->text();
        auto *text = qmktest::named<QTextEdit>(viewer, "DBRichEdit1");
        cursorAt = text->textCursor().position();
        scrolledTo = text->verticalScrollBar()->value();
        viewer->accept();
    });
    QTest::mouseClick(button("BtnQuickView"), Qt::LeftButton);
    EXPECT_EQ(shown, chosen);
    // The viewer opens at the start of the text, not at its end.
    EXPECT_EQ(cursorAt, 0);
    EXPECT_EQ(scrolledTo, 0);
}

TEST_F(LibraryWindow, ALetterHeldByAnotherWorkstationIsReportedAndKept)
{
    openWindow();
    chooseCategory("Timely Filing");
    answerDialogs({{"Held Letter", ""}});
    form->BtnNewLetterClick();
    chooseSubcategory("Timely Filing Appeals");
    clickLetter("Held Letter");

    // A second Table editing the row holds it locked, as another workstation would.
    dbf::Table other;
    openTable(other, "MasterLetters.dbf", "LETTERNAME");
    ASSERT_TRUE(other.findKey({"Held Letter"}));
    other.edit();
    dialogs.clear();
    // Yes to the question, so the removal is attempted on the locked row.
    dialogs.pushAnswer(ui::Answer::Yes);
    form->BtnRemoveLetterClick();
    // The question, then an error box that names the table.
    ASSERT_EQ(dialogs.messageTexts().size(), 2);
    EXPECT_EQ(dialogs.calls().at(1).box, ui::BoxKind::Error);
    EXPECT_TRUE(dialogs.messageTexts().at(1).contains("MasterLetters", Qt::CaseInsensitive))
        << dialogs.messageTexts().at(1).toStdString();
    // Ends the other edit so the check below reads a row that is no longer locked.
    other.cancel();
    dbf::Table check;
    openTable(check, "MasterLetters.dbf", "LETTERNAME");
    // The failed removal left the letter in place.
    EXPECT_TRUE(check.findKey({"Held Letter"}));
}

TEST_F(LibraryWindow, AMissingTableClosesTheWindow)
{
    // Removed before the window opens, so the library cannot open its tables.
    ASSERT_TRUE(QFile::remove(folder.path() + "MasterLetters.dbf"));
    form = new letters::TFrmMasterLetter;
    form->show();
    // Waits until the window has deleted itself, which clears the QPointer.
    QTRY_VERIFY(form.isNull());
    EXPECT_TRUE(letters::LetterLibrary::MasterTableOpenFailed);
    EXPECT_EQ(dialogs.messageTexts(),
              QStringList{"Unable to open the file: " + folder.path()
                          + "MasterLetters.dbf\nthe table file does not exist"});
}

} // namespace
