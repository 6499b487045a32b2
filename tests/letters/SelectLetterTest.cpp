/*
 * Tests the new-letter selection dialog against a data folder copied from the delivered data,
 * which SetUp extends with an extra category, a subcategory reused under another category and a
 * duplicate letter name. One test drives TFrmSelectLetter directly through its named widgets. The
 * others install the letter selection, register a script with whenSelectionShows and then call
 * LetterSelection::choose, which shows the dialog modally so that the script runs inside it. Tests
 * that install the chooser clear it with setChooser(nullptr) when they finish, and TearDown resets
 * the shared app state, so no test passes global state on to the next.
 */
#include "letters/LetterSelectionInstall.h"
#include "letters/TFrmSelectLetter.h"
#include "core/HelpGateway.h"

#include "core/AppState.h"
#include "core/DataFolderMaker.h"
#include "core/LetterSelection.h"
#include "platform/dbf/Table.h"
#include "platform/richtext/Memo.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/ModalWatch.h"
#include "support/TestSupport.h"
#include "support/NamedWidget.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

using qmktest::named;

namespace {

using letters::TFrmSelectLetter;

// The static local hashes once per process, and every SetUp reuses the result, because every
// test's copied data folder takes the same hash.
const QString &selectPasswordHash()
{
    static const QString hash = qmk::DataFolderMaker::hashPassword(QStringLiteral("x"));
    return hash;
}

// Collects the visible texts in row order, so a test can compare a whole list in one assertion.
QStringList items(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

QStringList items(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// Letters are stored as RTF memos; loading one into a QTextDocument drops the markup, so a test
// can compare just the letter's words.
QString plainText(const QByteArray &memo)
{
    QTextDocument doc;
    richtext::Memo::load(memo, &doc);
    return doc.toPlainText();
}

// The script runs when the next TFrmSelectLetter is shown modally, so it must be registered before
// the call that opens the dialog.
void whenSelectionShows(std::function<void(TFrmSelectLetter *)> act)
{
    qmktest::whenModal<TFrmSelectLetter>(act);
}

// The delivered library plus a letter whose name also stands in another
// subcategory, a subcategory name used by two categories, and a category
// without subcategories.
class SelectLetterTest : public ::testing::Test
{
protected:
    // The app state is reset before it is pointed at the fresh folder, so no folder or flag from
    // an earlier test carries over.
    void SetUp() override
    {
        qmk::DataFolderMaker(qmktest::sourcePath("data"))
            .makeWithPasswordHash(folder.path() + "data", selectPasswordHash());
        dir = folder.path() + "data/";
        qmk::appState().reset();
        qmk::appState().setDataFolder(dir);

        // The three tables are edited on disk before any dialog opens, so every dialog in the test
        // sees these rows.
        dbf::Table cats, subs, lets;
        cats.open(dir + "Categories.dbf");
        cats.append();
        cats.setText("CATIDENT", "Empty");
        cats.setText("CATDESC", "Zeta Without Subcategories");
        cats.post();
        subs.open(dir + "SubCategories.dbf");
        // mn-recon gets the description that General's subcategory also has, giving one
        // subcategory name under two categories.
        subs.append();
        subs.setText("CATIDENT", "MedNecessity");
        subs.setText("SUBIDENT", "mn-recon");
        subs.setText("SUBCATDESC", "Reconsideration Requests");
        subs.post();
        lets.open(dir + "MasterLetters.dbf");
        // This letter has the same name as a delivered letter in another General subcategory, so
        // only the subcategory tells the two apart.
        addLetter(lets, "General", "gen-reconsider", "Claim Status Inquiry", "Same name, reconsideration text");
        addLetter(lets, "MedNecessity", "mn-recon", "Necessity Reconsideration", "Necessity text");
    }

    void TearDown() override { qmk::appState().reset(); }

    // Wraps the text in a minimal RTF document, which is the form that plainText reads back from
    // the LETTER memo.
    static void addLetter(dbf::Table &t, const char *cat, const char *sub, const char *name, const char *text)
    {
        t.append();
        t.setText("CATIDENT", cat);
        t.setText("SUBIDENT", sub);
        t.setText("LETTERNAME", name);
        t.setMemo("LETTER", QString("{\\rtf1\\ansi %1\\par}").arg(text));
        t.post();
    }

    // Holds the copied data folder for the life of the fixture.
    qmktest::TempFolder folder;
    // Captures message boxes instead of showing them, so tests can read their texts.
    ui::ScriptedDialogs dialogs;
    QString dir;
};

TEST_F(SelectLetterTest, ListsCategoriesThenTheirSubcategoriesThenTheirLetters)
{
    TFrmSelectLetter dlg;
    EXPECT_EQ(dlg.windowTitle(), "New Letter");
    ASSERT_FALSE(qmk::appState().LetterTableOpenFailed);
    QComboBox *category = named<QComboBox>(dlg, "CmBxCategory");
    QComboBox *subcategory = named<QComboBox>(dlg, "CmBxSubCategory");
    QListWidget *letterList = named<QListWidget>(dlg, "LBLetters");
    QPushButton *ok = named<QPushButton>(dlg, "BtnOK");
    const QStringList cats = items(category);
    // The list is in description order, so the added "Zeta" category comes last among the eight.
    ASSERT_EQ(cats.size(), 8);
    EXPECT_EQ(cats.first(), "Authorization and Referral");
    EXPECT_EQ(cats.last(), "Zeta Without Subcategories");
    EXPECT_TRUE(named<QRadioButton>(dlg, "RdPrimary")->isChecked());

    // Changing the category refills the subcategory list and selects its first entry, and that
    // selection fills the letter list.
    category->setCurrentText("General Appeals and Follow-up");
    EXPECT_EQ(items(subcategory), (QStringList{"Reconsideration Requests", "Claim Status Inquiries"}));
    EXPECT_EQ(subcategory->currentIndex(), 0);
    // Name order within the subcategory; the first is selected and OK is on.
    const QStringList letters = items(letterList);
    ASSERT_GE(letters.size(), 2);
    EXPECT_EQ(letters.first(), "Claim Status Inquiry");
    EXPECT_TRUE(letters.contains("Request for Reconsideration of Denied Claim"));
    EXPECT_EQ(letterList->currentRow(), 0);
    EXPECT_TRUE(ok->isEnabled());

    // A subcategory name that another category also has: this category's own.
    category->setCurrentText("Medical Necessity and Level of Care");
    subcategory->setCurrentText("Reconsideration Requests");
    // Only mn-recon's letter appears, not the letters of General's subcategory with the same name.
    EXPECT_EQ(items(letterList), QStringList{"Necessity Reconsideration"});

    // No subcategories: no letters, OK off, even with "Blank Letter".
    category->setCurrentText("Zeta Without Subcategories");
    EXPECT_EQ(subcategory->count(), 0);
    EXPECT_EQ(letterList->count(), 0);
    named<QCheckBox>(dlg, "CkBxBlank")->setChecked(true);
    EXPECT_FALSE(ok->isEnabled());
    // choice() follows the current widgets, so with no subcategory the subIdent it reports is
    // empty.
    EXPECT_TRUE(dlg.choice().subIdent.isEmpty());

    // Help opens its topic and leaves the dialog open.
    QList<int> topics;
    // The opener is replaced so that Help records the topic instead of opening anything, and it is
    // cleared before the assertion so that a failure cannot leave it installed.
    qmk::HelpGateway::setOpener([&](int topic) { topics << topic; });
    named<QPushButton>(dlg, "BtnHelp")->click();
    qmk::HelpGateway::setOpener({});
    EXPECT_EQ(topics, QList<int>{1013});
}

TEST_F(SelectLetterTest, SameLetterNameInTwoSubcategoriesGivesTheChosenOne)
{
    // Routes LetterSelection::choose to this dialog; the chooser is cleared again when the test
    // ends.
    letters::installLetterSelection();
    struct Case
    {
        const char *subcategory;
        const char *subIdent;
        const char *text;
    };
    // Both cases pick "Claim Status Inquiry" by name. The first finds the row added in SetUp, and
    // the second finds the delivered letter, whose text must not be the added one.
    const Case cases[] = {{"Reconsideration Requests", "gen-reconsider", "Same name, reconsideration text"},
                          {"Claim Status Inquiries", "gen-followup", nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.subcategory);
        whenSelectionShows([&c](TFrmSelectLetter *dlg) {
            named<QLineEdit>(dlg, "EdLetterDesc")->setText("Second try");
            named<QComboBox>(dlg, "CmBxCategory")->setCurrentText("General Appeals and Follow-up");
            named<QComboBox>(dlg, "CmBxSubCategory")->setCurrentText(c.subcategory);
            QListWidget *letterList = named<QListWidget>(dlg, "LBLetters");
            const auto found = letterList->findItems("Claim Status Inquiry", Qt::MatchExactly);
            // Rejecting the dialog here keeps the modal call from staying open after a failure.
            if (found.size() != 1) {
                ADD_FAILURE() << "letter not listed once";
                dlg->reject();
                return;
            }
            letterList->setCurrentItem(found.first());
            named<QRadioButton>(dlg, "RdSecondary")->setChecked(true);
            named<QPushButton>(dlg, "BtnOK")->click();
        });
        // choose shows the dialog modally, runs the script above inside the call, and returns the
        // choice once the dialog closes.
        const qmk::LetterChoice choice = qmk::LetterSelection::choose(nullptr);
        ASSERT_TRUE(choice.accepted);
        EXPECT_EQ(choice.description, "Second try");
        EXPECT_FALSE(choice.blank);
        EXPECT_FALSE(choice.primaryPolicy);
        EXPECT_EQ(choice.catIdent, "General");
        EXPECT_EQ(choice.subIdent, c.subIdent);
        EXPECT_EQ(choice.letterName, "Claim Status Inquiry");
        const QString text = plainText(choice.letter);
        if (c.text)
            EXPECT_EQ(text.trimmed(), c.text);
        else
            EXPECT_FALSE(text.contains("Same name")) << text.toStdString();
    }
    qmk::LetterSelection::setChooser(nullptr);
}

TEST_F(SelectLetterTest, CancelAndAMissingTableGiveNoChoice)
{
    letters::installLetterSelection();
    whenSelectionShows([](TFrmSelectLetter *dlg) { named<QPushButton>(dlg, "BtnCancel")->click(); });
    EXPECT_FALSE(qmk::LetterSelection::choose(nullptr).accepted);

    // With the letter table removed, choose must fail to open it rather than show the dialog.
    ASSERT_TRUE(QFile::remove(dir + "MasterLetters.dbf"));
    EXPECT_FALSE(qmk::LetterSelection::choose(nullptr).accepted);
    EXPECT_TRUE(qmk::appState().LetterTableOpenFailed);
    // Only the start of the message is compared; the joined list is printed on failure.
    EXPECT_TRUE(dialogs.messageTexts().last().startsWith("Unable to open the file: "))
        << dialogs.messageTexts().join('|').toStdString();
    qmk::LetterSelection::setChooser(nullptr);
}

} // namespace
