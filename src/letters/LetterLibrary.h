#pragma once

#include "platform/dbf/Table.h"

#include <QString>
#include <QStringList>
#include <Qt>

namespace letters {

// The master appeal letter library: categories, their subcategories and the letters filed in them,
// on this workstation's three cursors. The editor, the viewer and the maintenance window work on the
// current rows of these cursors, so every operation leaves them on the entry the user chose and puts
// each table back on its usual order (categories by name, subcategories by category, letters by
// subcategory).
//
// Rules: category and subcategory identifiers and letter names are unique over their whole table and
// compared exactly (case matters); the rows delivered with the program (DEFAULT) cannot be removed, and a
// delivered letter can be changed only in maintainer mode.
class LetterLibrary
{
public:
    enum class Level { Category, Subcategory, Letter };
    enum class AddResult { Added, BlankName, BlankIdentifier, Duplicate };

    // Set when the last opening of the library tables failed.
    static bool MasterTableOpenFailed;
    // Lets delivered letters be edited; off at every opening of the library window.
    static bool MaintainerMode;

    // Which commands the library window offers.
    struct ButtonStates
    {
        bool newCategory = false;
        bool removeCategory = false;
        bool newSubcategory = false;
        bool removeSubcategory = false;
        bool newLetter = false;
        bool editLetter = false;
        bool removeLetter = false;
        bool quickView = false;
        bool printLetter = false;
        bool operator==(const ButtonStates &) const = default;
    };
    static ButtonStates buttonStates(bool categorySelected, bool subcategorySelected, bool letterSelected,
                                     bool letterIsDefault, bool maintainerMode);

    // Messages of the rules; an empty text means the action is allowed.
    static QString blankIdentifierMessage(Level level);
    static QString duplicateMessage(Level level);
    static QString removeRefusal(Level level, bool isDefault);
    static QString removeQuestion(Level level, const QString &name);
    static QString editRefusal(bool isDefault, bool maintainerMode);
    // Maintainer mode is switched on by Ctrl+F12 alone, without Shift or Alt.
    static bool isMaintainerKey(int key, Qt::KeyboardModifiers modifiers);
    // The text as the table will hold it: cut to the field's width and without trailing spaces, so
    // that "Ident " cannot slip past the uniqueness test and be stored as a second "Ident".
    static QString storedText(const QString &typed, int width);

    static constexpr int IdentifierWidth = 20;
    static constexpr int NameWidth = 80;

    dbf::Table TblCategory;    // Categories.dbf, by CATDESC
    dbf::Table TblSubCategory; // SubCategories.dbf, by CATIDENT
    dbf::Table TblLetters;     // MasterLetters.dbf, by SUBIDENT

    // Opens the three tables in turn, stopping at the first failure (after its message).
    bool open();
    void close();

    // Category names in name order.
    QStringList categoryNames();
    // Makes the first category of that name current and its first subcategory the current
    // subcategory; returns the category's subcategory names.
    QStringList chooseCategory(const QString &name);
    // Makes the subcategory of that name within the current category current.
    void chooseSubcategory(const QString &name);
    // Letter names of the current subcategory in name order (empty when the category has none).
    QStringList letterNames();
    // Makes the letter of that name current; false when it is gone.
    bool chooseLetter(const QString &name);
    // Every letter name of the library in name order (the "Copy From:" list).
    QStringList allLetterNames();

    bool hasCategory() const;
    bool hasSubcategory() const; // the current subcategory row belongs to the current category
    bool hasLetter() const;
    QString categoryIdent() const;
    QString subcategoryIdent() const; // empty when the category has no subcategory

    // Exact lookups over the whole table.
    bool identifierExists(Level level, const QString &identifier);
    bool letterNameExists(const QString &name);

    // New entries; on Added the new row is current and posted.
    AddResult addCategory(const QString &name, const QString &identifier);
    AddResult addSubcategory(const QString &name, const QString &identifier);
    // copyFrom: the letter whose text the new letter starts with, empty for a blank letter.
    AddResult addLetter(const QString &name, const QString &copyFrom);

    // Removals of the current rows; the caller has checked removeRefusal and asked.
    void removeCategory();
    void removeSubcategory();
    void removeLetter();
    // Every letter filed under that subcategory identifier, in whatever category.
    void deleteSubcategoryLetters(const QString &subIdent);

private:
    // A new category, or a subcategory of the current category; the user's own, so never delivered.
    AddResult addEntry(Level level, const QString &name, const QString &identifier);
    bool existsExactly(dbf::Table &table, const QString &tag, const QString &field, const QString &value,
                       const QString &designTag);
    void postFlushed(dbf::Table &table);
    void deleteFlushed(dbf::Table &table);
    bool mCategoryValid = false;
    bool mLetterValid = false;
    dbf::Bookmark mLetterRow = 0; // the row of the letter chosen
};

} // namespace letters
