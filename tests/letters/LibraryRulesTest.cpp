/*
 * Tests LetterLibrary in two parts. Its static rules (button states, refusal and question texts,
 * the maintainer key, how typed text is stored) are checked through tables of cases. The library
 * object is then checked against the tables delivered in a fresh data folder. The LibraryTables
 * fixture opens the library in SetUp and closes it in TearDown. Its helpers count rows by opening
 * a table file on its own, and choose a category or subcategory by identifier: they find the
 * description first, then pass it to the same choose calls the window uses. The delivered 7
 * categories, 16 subcategories and 18 letters are the baseline every count is checked against.
 */
#include "letters/LetterLibrary.h"

#include "core/AppState.h"
#include "platform/ui/ScriptedDialogs.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"
#include "LetterToolsDataFolder.h"

#include <gtest/gtest.h>

using letters::LetterLibrary;
using Level = letters::LetterLibrary::Level;
using Result = letters::LetterLibrary::AddResult;

namespace {

// The table shows each level unlocking the next. A category enables new and remove category and
// new subcategory. A subcategory adds remove subcategory and new letter. A letter enables the
// rest. A system letter loses edit and remove, and maintainer mode gives back only edit.
TEST(LibraryRules, ButtonsFollowTheSelectionAndTheProtectionOfSystemLetters)
{
    struct Case
    {
        bool cat, sub, letter, isDefault, maintainer;
        letters::LetterLibrary::ButtonStates expected;
    };
    //                                   newC   remC   newS   remS   newL   edit   remL   view   print
    const Case cases[] = {
        {false, false, false, false, false, {false, false, false, false, false, false, false, false, false}},
        {true, false, false, false, false, {true, true, true, false, false, false, false, false, false}},
        {true, true, false, false, false, {true, true, true, true, true, false, false, false, false}},
        {true, true, true, false, false, {true, true, true, true, true, true, true, true, true}},
        {true, true, true, true, false, {true, true, true, true, true, false, false, true, true}},
        // maintainer mode lets a system letter be edited, never removed
        {true, true, true, true, true, {true, true, true, true, true, true, false, true, true}},
        {true, true, true, false, true, {true, true, true, true, true, true, true, true, true}},
    };
    for (const Case &c : cases) {
        // The five flags print as 0/1 digits, so a failing row can be recognised from the trace.
        SCOPED_TRACE(testing::Message() << c.cat << c.sub << c.letter << c.isDefault << c.maintainer);
        EXPECT_EQ(letters::LetterLibrary::buttonStates(c.cat, c.sub, c.letter, c.isDefault, c.maintainer),
                  c.expected);
    }
}

TEST(LibraryRules, SystemRowsAreRefusedWithTheirMessages)
{
    struct Case
    {
        Level level;
        bool isDefault;
        QString refusal;
    };
    // Only system rows are refused; an empty string means removal may go ahead.
    const Case cases[] = {
        {Level::Category, true,
         "The selected Category is used by the system and cannot be deleted.  Only Categories which were added by "
         "you can be deleted."},
        {Level::Subcategory, true,
         "The selected Subcategory is used by the system and cannot be deleted.  Only Subcategories which were "
         "added by you can be deleted."},
        {Level::Letter, true,
         "The selected Letter is used by the system and cannot be deleted.  Only Letters which were added by you "
         "can be deleted."},
        {Level::Category, false, ""},
        {Level::Subcategory, false, ""},
        {Level::Letter, false, ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(letters::LetterLibrary::removeRefusal(c.level, c.isDefault), c.refusal);

    const QString editRefused = "The selected Letter is used by the system and cannot be modified.  Only Letters "
                                "which were added by you can be modified.";
    // Edit is refused only when the first flag is set and the second is not.
    EXPECT_EQ(letters::LetterLibrary::editRefusal(true, false), editRefused);
    EXPECT_EQ(letters::LetterLibrary::editRefusal(true, true), "");
    EXPECT_EQ(letters::LetterLibrary::editRefusal(false, false), "");

    EXPECT_EQ(letters::LetterLibrary::removeQuestion(Level::Category, "Mine"),
              "Are you sure you want to delete the Category titled, Mine?");
    EXPECT_EQ(letters::LetterLibrary::removeQuestion(Level::Subcategory, "Sub"),
              "Are you sure you want to delete the Subcategory titled, Sub?");
    // Unlike the category and subcategory questions, the letter question uses a lower-case
    // "letter" and puts a space before the question mark.
    EXPECT_EQ(letters::LetterLibrary::removeQuestion(Level::Letter, "L"),
              "Are you sure you want to delete the letter titled, L ?");
}

TEST(LibraryRules, OnlyCtrlF12AloneSwitchesMaintainerModeOn)
{
    struct Case
    {
        int key;
        Qt::KeyboardModifiers mods;
        bool expected;
    };
    // The keypad modifier does not spoil Ctrl+F12. Adding Shift or Alt does, and so does any key
    // other than F12.
    const Case cases[] = {
        {Qt::Key_F12, Qt::ControlModifier, true},
        {Qt::Key_F12, Qt::ControlModifier | Qt::KeypadModifier, true},
        {Qt::Key_F12, Qt::ControlModifier | Qt::ShiftModifier, false},
        {Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier, false},
        {Qt::Key_F12, Qt::NoModifier, false},
        {Qt::Key_F11, Qt::ControlModifier, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(letters::LetterLibrary::isMaintainerKey(c.key, c.mods), c.expected)
            << c.key << " " << int(c.mods);
}

TEST(LibraryRules, StoredTextIsCutToTheFieldAndLosesTrailingSpaces)
{
    // Text is cut to the width first and trailing spaces are dropped afterwards.
    // "abcdefghijklmnopqrs  uvw" cut to 20 ends in a space, which is removed, leaving 19 letters.
    // Leading spaces are kept.
    const struct
    {
        QString typed;
        int width;
        QString stored;
    } cases[] = {
        {"General", 20, "General"},
        {"General  ", 20, "General"},
        {"  lead", 20, "  lead"},
        {"abcdefghijklmnopqrstuvwxyz", 20, "abcdefghijklmnopqrst"},
        {"abcdefghijklmnopqrs  uvw", 20, "abcdefghijklmnopqrs"},
        {"", 20, ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(letters::LetterLibrary::storedText(c.typed, c.width), c.stored) << c.typed.toStdString();
}

// The delivered library in a fresh data folder.
class LibraryTables : public testing::Test
{
protected:
    // The data folder must exist before open(), which reads the library's tables from it.
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        useFreshDataFolder(folder);
        ASSERT_TRUE(lib.open());
    }
    void TearDown() override { lib.close(); }

    // Counts the records by opening the file independently of the library, so the count reflects
    // what was written to disk.
    int rows(const QString &file)
    {
        dbf::Table t;
        t.open(folder.path() + file);
        return t.recordCount();
    }
    // Chooses a category and subcategory by their identifiers.
    void choose(const QString &catIdent, const QString &subIdent = QString())
    {
        dbf::Table c;
        // A separate table looks up the description, because the library chooses categories by
        // name, not by identifier.
        c.open(folder.path() + "Categories.dbf");
        c.setCurrentTag("CATIDENT");
        ASSERT_TRUE(c.findKey({catIdent}));
        const QStringList subs = lib.chooseCategory(c.text("CATDESC"));
        if (subIdent.isEmpty())
            return;
        dbf::Table s;
        s.open(folder.path() + "SubCategories.dbf");
        // The subcategory name is resolved through its identifier in the same way, then chosen
        // within the category picked above.
        s.setCurrentTag("SUBIDENT");
        ASSERT_TRUE(s.findKey({subIdent}));
        lib.chooseSubcategory(s.text("SUBCATDESC"));
        // Makes sure the name chosen resolved to the requested identifier and not to a same-named
        // subcategory elsewhere.
        ASSERT_EQ(lib.subcategoryIdent(), subIdent);
    }

    qmktest::TempFolder folder;
    ui::ScriptedDialogs dialogs;
    letters::LetterLibrary lib;
};

TEST_F(LibraryTables, ListsTheDeliveredLibraryInItsOrders)
{
    const QStringList cats = lib.categoryNames();
    // The delivered library has seven categories, listed in sorted order as checked by the
    // comparison with a sorted copy.
    ASSERT_EQ(cats.size(), 7);
    QStringList sorted = cats;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(cats, sorted);

    int subCount = 0, letterCount = 0;
    for (const QString &cat : cats) {
        const QStringList subs = lib.chooseCategory(cat);
        ASSERT_TRUE(lib.hasCategory());
        subCount += subs.size();
        for (const QString &sub : subs) {
            lib.chooseSubcategory(sub);
            ASSERT_TRUE(lib.hasSubcategory()) << sub.toStdString();
            const QStringList letters = lib.letterNames();
            letterCount += letters.size();
            for (const QString &letter : letters) {
                // chooseLetter must move TblLetters onto that letter, inside the current
                // subcategory, with the SUBIDENT tag still current.
                ASSERT_TRUE(lib.chooseLetter(letter));
                EXPECT_EQ(lib.TblLetters.text("LETTERNAME"), letter);
                EXPECT_EQ(lib.TblLetters.text("SUBIDENT"), lib.subcategoryIdent());
                EXPECT_EQ(lib.TblLetters.currentTag().toUpper(), "SUBIDENT");
            }
        }
    }
    // Totals over all categories match the delivered 16 subcategories and 18 letters.
    EXPECT_EQ(subCount, 16);
    EXPECT_EQ(letterCount, 18);
}

TEST_F(LibraryTables, IdentifiersAndNamesAreUniqueOverTheWholeTableComparedExactly)
{
    struct Case
    {
        Level level;
        QString name, ident;
        Result expected;
    };
    // Four cases are added: "general", "Gen", "GEN-FOLLOWUP" and "medical necessity appeal". These
    // give the +2, +1 and +1 rows checked after the loop.
    const Case cases[] = {
        {Level::Category, "Another", "General", Result::Duplicate},
        {Level::Category, "Another", "General   ", Result::Duplicate}, // stored without the spaces
        {Level::Category, "Another", "general", Result::Added},        // case matters
        {Level::Category, "Prefix", "Gen", Result::Added},             // a prefix is not the same
        {Level::Category, "Blank", "", Result::BlankIdentifier},
        {Level::Category, "Blank", "   ", Result::BlankIdentifier},
        {Level::Category, "", "NewOne", Result::BlankName},
        {Level::Category, "   ", "NewOne", Result::BlankName},
        // subcategory identifiers of other categories count too
        {Level::Subcategory, "Sub", "mn-first", Result::Duplicate},
        {Level::Subcategory, "Sub", "gen-followup", Result::Duplicate},
        {Level::Subcategory, "Sub", "GEN-FOLLOWUP", Result::Added},
        {Level::Subcategory, "Sub", "", Result::BlankIdentifier},
        // letter names of other subcategories and categories count too
        {Level::Letter, "Medical Necessity Appeal", "", Result::Duplicate},
        {Level::Letter, "Medical Necessity Appeal  ", "", Result::Duplicate},
        {Level::Letter, "medical necessity appeal", "", Result::Added},
        {Level::Letter, "  ", "", Result::BlankName},
    };
    // Chosen before the loop and again after every case, so each add runs under General /
    // gen-reconsider whatever the previous add moved to.
    choose("General", "gen-reconsider");
    for (const Case &c : cases) {
        SCOPED_TRACE((c.name + "/" + c.ident).toStdString());
        Result r{};
        switch (c.level) {
        case Level::Category: r = lib.addCategory(c.name, c.ident); break;
        case Level::Subcategory: r = lib.addSubcategory(c.name, c.ident); break;
        // A letter is added with no copy source; the name is the only field under test.
        case Level::Letter: r = lib.addLetter(c.name, QString()); break;
        }
        EXPECT_EQ(r, c.expected);
        choose("General", "gen-reconsider");
    }
    EXPECT_EQ(rows("Categories.dbf"), 7 + 2);
    EXPECT_EQ(rows("SubCategories.dbf"), 16 + 1);
    EXPECT_EQ(rows("MasterLetters.dbf"), 18 + 1);
}

TEST_F(LibraryTables, NewEntriesAreFiledUnderTheCurrentParentsAndAreNotSystemRows)
{
    // New rows go under whatever is current, so the category is chosen before its subcategory is
    // added.
    ASSERT_EQ(lib.addCategory("My Appeals", "Mine"), Result::Added);
    lib.chooseCategory("My Appeals");
    // A new category has no subcategory yet, so no letters are listed and none is current.
    EXPECT_TRUE(lib.letterNames().isEmpty());
    EXPECT_FALSE(lib.hasSubcategory());
    ASSERT_EQ(lib.addSubcategory("My Subcategory", "mine-1"), Result::Added);
    EXPECT_EQ(lib.chooseCategory("My Appeals"), QStringList{"My Subcategory"});
    ASSERT_EQ(lib.subcategoryIdent(), "mine-1");

    ASSERT_EQ(lib.addLetter("Copied", "Medical Necessity Appeal"), Result::Added);
    ASSERT_EQ(lib.addLetter("Blank", ""), Result::Added);
    // Listed by name, so "Blank" comes before "Copied" although it was added later.
    EXPECT_EQ(lib.letterNames(), (QStringList{"Blank", "Copied"}));

    dbf::Table t;
    t.open(folder.path() + "MasterLetters.dbf");
    t.setCurrentTag("LETTERNAME");
    ASSERT_TRUE(t.findKey({"Medical Necessity Appeal"}));
    const QByteArray original = t.memoBytes("LETTER");
    ASSERT_FALSE(original.isEmpty());
    ASSERT_TRUE(t.findKey({"Copied"}));
    // Copying takes the source's memo bytes unchanged.
    EXPECT_EQ(t.memoBytes("LETTER"), original);
    EXPECT_FALSE(t.boolean("DEFAULT"));
    EXPECT_EQ(t.text("CATIDENT"), "Mine");
    EXPECT_EQ(t.text("SUBIDENT"), "mine-1");
    ASSERT_TRUE(t.findKey({"Blank"}));
    // A blank letter has a null LETTER memo, not an empty text.
    EXPECT_TRUE(t.isNull("LETTER"));

    dbf::Table s;
    s.open(folder.path() + "SubCategories.dbf");
    s.setCurrentTag("SUBIDENT");
    ASSERT_TRUE(s.findKey({"mine-1"}));
    EXPECT_EQ(s.text("CATIDENT"), "Mine");
    EXPECT_FALSE(s.boolean("DEFAULT"));
}

TEST_F(LibraryTables, RemovingACategoryTakesItsSubcategoriesAndLettersEvenSystemOnes)
{
    ASSERT_EQ(lib.addCategory("My Appeals", "Mine"), Result::Added);
    lib.chooseCategory("My Appeals");
    ASSERT_EQ(lib.addSubcategory("One", "mine-1"), Result::Added);
    ASSERT_EQ(lib.addSubcategory("Two", "mine-2"), Result::Added);
    lib.chooseCategory("My Appeals");
    lib.chooseSubcategory("One");
    ASSERT_EQ(lib.addLetter("Letter One", ""), Result::Added);
    lib.chooseSubcategory("Two");
    ASSERT_EQ(lib.addLetter("Letter Two", ""), Result::Added);
    // a system subcategory inside a user's category
    lib.TblSubCategory.edit();
    lib.TblSubCategory.setBoolean("DEFAULT", true);
    lib.TblSubCategory.post();

    lib.chooseCategory("My Appeals");
    lib.removeCategory();
    // All added rows are gone, including the system-flagged subcategory and both letters.
    EXPECT_EQ(rows("Categories.dbf"), 7);
    EXPECT_EQ(rows("SubCategories.dbf"), 16);
    EXPECT_EQ(rows("MasterLetters.dbf"), 18);
    // After removal the library's tables are back on the orders the window browses by.
    EXPECT_EQ(lib.TblCategory.currentTag().toUpper(), "CATDESC");
    EXPECT_EQ(lib.TblSubCategory.currentTag().toUpper(), "CATIDENT");
    EXPECT_EQ(lib.TblLetters.currentTag().toUpper(), "SUBIDENT");
}

TEST_F(LibraryTables, RemovingASubcategoryOrALetterLeavesTheRestAlone)
{
    // Choosing gen-followup first files the new subcategory under General.
    choose("General", "gen-followup");
    ASSERT_EQ(lib.addSubcategory("Mine", "mine-1"), Result::Added);
    choose("General", "mine-1");
    ASSERT_EQ(lib.addLetter("A", ""), Result::Added);
    ASSERT_EQ(lib.addLetter("B", ""), Result::Added);
    EXPECT_EQ(lib.letterNames(), (QStringList{"A", "B"}));
    ASSERT_TRUE(lib.chooseLetter("A"));
    // Only the chosen letter goes; B remains.
    lib.removeLetter();
    choose("General", "mine-1");
    EXPECT_EQ(lib.letterNames(), QStringList{"B"});
    // Removes the current subcategory mine-1 together with its remaining letter B, which brings
    // both counts back to the delivered ones.
    lib.removeSubcategory();
    EXPECT_EQ(rows("SubCategories.dbf"), 16);
    EXPECT_EQ(rows("MasterLetters.dbf"), 18);
    // General keeps its two delivered subcategories.
    EXPECT_EQ(lib.chooseCategory("General Appeals and Follow-up").size(), 2);
}

TEST_F(LibraryTables, ASubcategoryNameRepeatedInAnotherCategoryChoosesTheCurrentCategorysOne)
{
    choose("Coding");
    ASSERT_EQ(lib.addSubcategory("Reconsideration Requests", "code-recon"), Result::Added);
    choose("Coding");
    // The name is also used under General, so it is resolved within the current category only.
    lib.chooseSubcategory("Reconsideration Requests");
    EXPECT_EQ(lib.subcategoryIdent(), "code-recon");
    EXPECT_TRUE(lib.letterNames().isEmpty());
    choose("General");
    lib.chooseSubcategory("Reconsideration Requests");
    EXPECT_EQ(lib.subcategoryIdent(), "gen-reconsider");
    // Under General the same name leads to the delivered subcategory, which has letters.
    EXPECT_FALSE(lib.letterNames().isEmpty());
}

TEST_F(LibraryTables, AMissingTableStopsTheOpeningAndIsRemembered)
{
    // Closed first so the table file can be removed.
    lib.close();
    ASSERT_TRUE(QFile::remove(folder.path() + "SubCategories.dbf"));
    EXPECT_FALSE(lib.open());
    // The failure is kept in a static flag that other code can read after open() returns.
    EXPECT_TRUE(letters::LetterLibrary::MasterTableOpenFailed);
    ASSERT_EQ(dialogs.messageTexts().size(), 1);
    EXPECT_EQ(dialogs.messageTexts().first(),
              "Unable to open the file: " + folder.path() + "SubCategories.dbf\nthe table file does not exist");
    // TblLetters is not left open after the failed open.
    EXPECT_FALSE(lib.TblLetters.isOpen());
}

} // namespace
