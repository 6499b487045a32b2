/*
 * Manages a letter library of three linked tables: categories, their subcategories (by category
 * identifier) and their letters (by both identifiers). It keeps one current row per level for the
 * window. open sets each table's usual order. The choose methods go down the levels in turn, each
 * relying on the cursor position the level above left. The valid flags and mLetterRow record
 * whether a cursor still means a choice. TagSwitch restores each table's usual order after a
 * lookup, and every insert and delete is flushed at once. The static helpers give button states
 * and messages without touching the tables.
 */
#include "letters/LetterLibrary.h"

#include "core/ErrorText.h"
#include "core/TableRoutines.h"
#include "platform/ui/Dialogs.h"

#include <exception>

namespace letters {

// Shared by every instance, and set by each call to open: true when any of the three tables failed
// to open.
bool LetterLibrary::MasterTableOpenFailed = false;
bool LetterLibrary::MaintainerMode = false;

namespace {

const QString kCatDesc = QStringLiteral("CATDESC");
const QString kCatIdent = QStringLiteral("CATIDENT");
const QString kSubIdent = QStringLiteral("SUBIDENT");
const QString kSubCatDesc = QStringLiteral("SUBCATDESC");
const QString kLetterName = QStringLiteral("LETTERNAME");
const QString kCatSubLet = QStringLiteral("CATSUBLET");
const QString kDefault = QStringLiteral("DEFAULT");
const QString kStates = QStringLiteral("STATES");
const QString kLetter = QStringLiteral("LETTER");

// Puts a cursor on another order for one lookup and back on its usual order afterwards, whatever
// happens in between.
class TagSwitch
{
public:
    TagSwitch(dbf::Table &table, const QString &tag, const QString &back)
        : mTable(table)
        , mBack(back)
    {
        mTable.setCurrentTag(tag);
    }
    ~TagSwitch()
    {
        try {
            mTable.setCurrentTag(mBack);
        } catch (...) {
            // While the lookup's own failure unwinds, the caller reports that one; the order not
            // put back most likely failed of the same cause, and one message is enough.
            if (std::uncaught_exceptions() > mUnwinding)
                return;
            // Otherwise the user must hear of it: the window's lists would follow the wrong order.
            ui::dialogs().error(qmk::ErrorText::current());
        }
    }
    TagSwitch(const TagSwitch &) = delete;
    TagSwitch &operator=(const TagSwitch &) = delete;

private:
    dbf::Table &mTable;
    QString mBack;
    // Counts the exceptions already in flight at construction. The destructor can then tell an
    // unwinding that began inside the switch's scope from one that was already under way.
    int mUnwinding = std::uncaught_exceptions();
};

} // namespace

LetterLibrary::ButtonStates LetterLibrary::buttonStates(bool categorySelected, bool subcategorySelected,
                                                        bool letterSelected, bool letterIsDefault,
                                                        bool maintainerMode)
{
    // Selecting a category enables adding and removing categories and adding a subcategory.
    // Selecting a subcategory enables removing it and adding letters. A default letter can be
    // edited only in maintainer mode and can never be removed. For example, a selected default
    // letter outside maintainer mode gives editLetter and removeLetter false, but quickView and
    // printLetter true.
    ButtonStates b;
    b.newCategory = b.removeCategory = b.newSubcategory = categorySelected;
    b.removeSubcategory = b.newLetter = subcategorySelected;
    b.editLetter = letterSelected && (!letterIsDefault || maintainerMode);
    b.removeLetter = letterSelected && !letterIsDefault;
    b.quickView = b.printLetter = letterSelected;
    return b;
}

QString LetterLibrary::blankIdentifierMessage(Level level)
{
    return level == Level::Category ? QStringLiteral("The Category Identifier cannot be blank. ")
                                    : QStringLiteral("The Subcategory Identifier cannot be blank. ");
}

QString LetterLibrary::duplicateMessage(Level level)
{
    switch (level) {
    case Level::Category:
        return QStringLiteral(
            "A Category with the same Identifier already exists.  Please select another Identifier.");
    case Level::Subcategory:
        return QStringLiteral(
            "A Subcategory with the same Identifier already exists.  Please select another Identifier.");
    // The letter case falls through to the return after the switch, so every Level yields a
    // message.
    case Level::Letter: break;
    }
    return QStringLiteral("A Letter with the same Name already exists.  Please select another Name.");
}

QString LetterLibrary::removeRefusal(Level level, bool isDefault)
{
    if (!isDefault)
        return {};
    switch (level) {
    case Level::Category:
        return QStringLiteral("The selected Category is used by the system and cannot be deleted.  Only "
                              "Categories which were added by you can be deleted.");
    case Level::Subcategory:
        return QStringLiteral("The selected Subcategory is used by the system and cannot be deleted.  Only "
                              "Subcategories which were added by you can be deleted.");
    case Level::Letter: break;
    }
    return QStringLiteral("The selected Letter is used by the system and cannot be deleted.  Only Letters which "
                          "were added by you can be deleted.");
}

QString LetterLibrary::removeQuestion(Level level, const QString &name)
{
    switch (level) {
    case Level::Category:
        return QStringLiteral("Are you sure you want to delete the Category titled, ") + name
            + QStringLiteral("?");
    case Level::Subcategory:
        return QStringLiteral("Are you sure you want to delete the Subcategory titled, ") + name
            + QStringLiteral("?");
    case Level::Letter: break;
    }
    return QStringLiteral("Are you sure you want to delete the letter titled, ") + name + QStringLiteral(" ?");
}

QString LetterLibrary::editRefusal(bool isDefault, bool maintainerMode)
{
    if (!isDefault || maintainerMode)
        return {};
    return QStringLiteral("The selected Letter is used by the system and cannot be modified.  Only Letters which "
                          "were added by you can be modified.");
}

bool LetterLibrary::isMaintainerKey(int key, Qt::KeyboardModifiers modifiers)
{
    // Only the four modifier bits are compared, so other flags such as keypad do not matter.
    // Ctrl+F12 matches, while Ctrl+Shift+F12 does not.
    const Qt::KeyboardModifiers relevant =
        modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    return key == Qt::Key_F12 && relevant == Qt::ControlModifier;
}

QString LetterLibrary::storedText(const QString &typed, int width)
{
    // Cuts first, then drops trailing spaces and keeps leading ones. For example, "Bills  x" with
    // width 6 gives "Bills".
    QString s = typed.left(width);
    while (!s.isEmpty() && s.back() == QLatin1Char(' '))
        s.chop(1);
    return s;
}

bool LetterLibrary::open()
{
    // Choices are cleared first, so a failed open leaves no current category or letter.
    mCategoryValid = mLetterValid = false;
    // The && stops at the first table that fails, and the later ones are not opened. The usual
    // orders are set only when all three tables opened.
    const bool ok = qmk::OpenDataTable(TblCategory, QStringLiteral("Categories.dbf"))
        && qmk::OpenDataTable(TblSubCategory, QStringLiteral("SubCategories.dbf"))
        && qmk::OpenDataTable(TblLetters, QStringLiteral("MasterLetters.dbf"));
    MasterTableOpenFailed = !ok;
    if (ok) {
        TblCategory.setCurrentTag(kCatDesc);
        TblSubCategory.setCurrentTag(kCatIdent);
        TblLetters.setCurrentTag(kSubIdent);
    }
    return ok;
}

void LetterLibrary::close()
{
    TblLetters.close();
    TblSubCategory.close();
    TblCategory.close();
    mCategoryValid = mLetterValid = false;
}

QStringList LetterLibrary::categoryNames()
{
    QStringList names;
    for (TblCategory.first(); !TblCategory.eof(); TblCategory.next())
        names << TblCategory.text(kCatDesc);
    return names;
}

QStringList LetterLibrary::chooseCategory(const QString &name)
{
    mLetterValid = false;
    mCategoryValid = false;
    QStringList subNames;
    if (!TblCategory.isOpen())
        return subNames;
    // The first category of that name, compared exactly (the order only brings it near).
    TblCategory.findNearest({name});
    // Walks forward over descriptions that start with name. At the first one that does not, last
    // then next puts the cursor past the end, so no category is current.
    while (!TblCategory.eof() && TblCategory.text(kCatDesc) != name) {
        if (!TblCategory.text(kCatDesc).startsWith(name)) {
            TblCategory.last();
            TblCategory.next();
            break;
        }
        TblCategory.next();
    }
    mCategoryValid = !TblCategory.eof() && TblCategory.text(kCatDesc) == name;
    if (!mCategoryValid)
        return subNames;
    // Subcategories are in category-identifier order (set in open), so this category's
    // subcategories form one run starting where findNearest lands.
    const QString ident = TblCategory.text(kCatIdent);
    TblSubCategory.findNearest({ident});
    dbf::Bookmark first = 0;
    for (; !TblSubCategory.eof() && TblSubCategory.text(kCatIdent) == ident; TblSubCategory.next()) {
        if (!first)
            first = TblSubCategory.bookmark();
        subNames << TblSubCategory.text(kSubCatDesc);
    }
    // The cursor returns to the run's first row, so hasSubcategory sees a subcategory of this
    // category until one is chosen. With no run, the cursor rests at eof or on another category's
    // row, which hasSubcategory rejects.
    if (first)
        TblSubCategory.gotoBookmark(first);
    return subNames;
}

void LetterLibrary::chooseSubcategory(const QString &name)
{
    mLetterValid = false;
    if (!hasCategory())
        return;
    const QString ident = categoryIdent();
    // Names may repeat in other categories: take the one of this category.
    TagSwitch sw(TblSubCategory, kSubCatDesc, kCatIdent);
    TblSubCategory.findNearest({name});
    while (!TblSubCategory.eof() && TblSubCategory.text(kSubCatDesc) == name
           && TblSubCategory.text(kCatIdent) != ident)
        TblSubCategory.next();
    if (TblSubCategory.eof() || TblSubCategory.text(kSubCatDesc) != name)
        TblSubCategory.last(), TblSubCategory.next(); // no such subcategory here: none is current
}

bool LetterLibrary::hasCategory() const
{
    // With neither bof nor eof set, the cursor is on a row.
    return mCategoryValid && TblCategory.isOpen() && !TblCategory.eof() && !TblCategory.bof();
}

bool LetterLibrary::hasSubcategory() const
{
    // The identifier check rejects a subcategory cursor left on a row of another category.
    return hasCategory() && !TblSubCategory.eof() && !TblSubCategory.bof()
        && TblSubCategory.text(kCatIdent) == TblCategory.text(kCatIdent);
}

bool LetterLibrary::hasLetter() const
{
    // The cursor must still be on the letter chosen: a window that walked it elsewhere leaves no
    // current letter rather than a different one.
    return mLetterValid && TblLetters.isOpen() && !TblLetters.eof() && !TblLetters.bof()
        && TblLetters.bookmark() == mLetterRow;
}

QString LetterLibrary::categoryIdent() const
{
    return hasCategory() ? TblCategory.text(kCatIdent) : QString();
}

QString LetterLibrary::subcategoryIdent() const
{
    return hasSubcategory() ? TblSubCategory.text(kSubIdent) : QString();
}

QStringList LetterLibrary::letterNames()
{
    // Listing moves the letters cursor, so any chosen letter is no longer current.
    mLetterValid = false;
    QStringList names;
    if (!hasSubcategory())
        return names;
    const QString cat = categoryIdent();
    const QString sub = subcategoryIdent();
    TagSwitch sw(TblLetters, kCatSubLet, kSubIdent);
    // The run of letters matching both identifiers is read in the order CATSUBLET gives.
    TblLetters.findNearest({cat, sub});
    for (; !TblLetters.eof() && TblLetters.text(kCatIdent) == cat && TblLetters.text(kSubIdent) == sub;
         TblLetters.next())
        names << TblLetters.text(kLetterName);
    return names;
}

bool LetterLibrary::chooseLetter(const QString &name)
{
    // Within the current subcategory first, so that an older library holding the name twice still
    // gives the letter the user clicked.
    {
        TagSwitch sw(TblLetters, kCatSubLet, kSubIdent);
        const QString cat = categoryIdent();
        const QString sub = subcategoryIdent();
        // findNearest may land on a neighbouring row, so each of the three fields is compared
        // exactly.
        TblLetters.findNearest({cat, sub, name});
        if (!TblLetters.eof() && TblLetters.text(kCatIdent) == cat && TblLetters.text(kSubIdent) == sub
            && TblLetters.text(kLetterName) == name) {
            mLetterValid = true;
            mLetterRow = TblLetters.bookmark();
            return true;
        }
    }
    // As a fallback, any letter of that exact name anywhere in the library is taken, through the
    // name order. The bookmark is read after the order is restored.
    mLetterValid = existsExactly(TblLetters, kLetterName, kLetterName, name, kSubIdent);
    mLetterRow = mLetterValid ? TblLetters.bookmark() : 0;
    return mLetterValid;
}

QStringList LetterLibrary::allLetterNames()
{
    // A separate cursor on the same file, so listing every name in name order does not move the
    // library's cursors.
    dbf::Table temp;
    QStringList names;
    if (!qmk::OpenDataTable(temp, QStringLiteral("MasterLetters.dbf")))
        return names;
    temp.setCurrentTag(kLetterName);
    for (temp.first(); !temp.eof(); temp.next())
        names << temp.text(kLetterName);
    return names;
}

bool LetterLibrary::existsExactly(dbf::Table &table, const QString &tag, const QString &field,
                                  const QString &value, const QString &designTag)
{
    TagSwitch sw(table, tag, designTag);
    // The order only brings the cursor near: keys are compared by their start, so the found row is
    // checked character for character.
    table.findNearest({value});
    // Rows that begin with value are read one by one until one equals it. The first row that does
    // not begin with value ends the search with false.
    for (; !table.eof() && table.text(field).startsWith(value); table.next()) {
        if (table.text(field) == value)
            return true;
    }
    return false;
}

bool LetterLibrary::identifierExists(Level level, const QString &identifier)
{
    // Identifiers are searched across the whole table, so a subcategory identifier already used
    // under any category counts as a duplicate.
    if (level == Level::Category)
        return existsExactly(TblCategory, kCatIdent, kCatIdent, identifier, kCatDesc);
    return existsExactly(TblSubCategory, kSubIdent, kSubIdent, identifier, kCatIdent);
}

bool LetterLibrary::letterNameExists(const QString &name)
{
    return existsExactly(TblLetters, kLetterName, kLetterName, name, kSubIdent);
}

void LetterLibrary::postFlushed(dbf::Table &table)
{
    table.post();
    table.flush();
}

void LetterLibrary::deleteFlushed(dbf::Table &table)
{
    table.deleteRecord();
    table.flush();
}

LetterLibrary::AddResult LetterLibrary::addEntry(Level level, const QString &name, const QString &identifier)
{
    // A name of blanks only counts as empty. Any other name is cut to NameWidth and loses its
    // trailing spaces.
    const QString n = storedText(name.trimmed().isEmpty() ? QString() : name, NameWidth);
    const QString id = storedText(identifier, IdentifierWidth);
    if (n.isEmpty())
        return AddResult::BlankName;
    // The identifier is cut before the duplicate check, so identifiers that differ only beyond
    // IdentifierWidth count as the same.
    if (id.trimmed().isEmpty())
        return AddResult::BlankIdentifier;
    if (identifierExists(level, id))
        return AddResult::Duplicate;
    const bool category = level == Level::Category;
    const QString cat = category ? QString() : categoryIdent();
    dbf::Table &table = category ? TblCategory : TblSubCategory;
    // New rows get empty STATES and are not default, so removeRefusal lets the user delete them
    // later.
    table.append();
    table.setText(category ? kCatIdent : kSubIdent, id);
    table.setText(category ? kCatDesc : kSubCatDesc, n);
    table.setText(kStates, QString());
    if (!category)
        table.setText(kCatIdent, cat);
    table.setBoolean(kDefault, false);
    postFlushed(table);
    return AddResult::Added;
}

LetterLibrary::AddResult LetterLibrary::addCategory(const QString &name, const QString &identifier)
{
    return addEntry(Level::Category, name, identifier);
}

LetterLibrary::AddResult LetterLibrary::addSubcategory(const QString &name, const QString &identifier)
{
    return addEntry(Level::Subcategory, name, identifier);
}

LetterLibrary::AddResult LetterLibrary::addLetter(const QString &name, const QString &copyFrom)
{
    const QString n = storedText(name.trimmed().isEmpty() ? QString() : name, NameWidth);
    if (n.isEmpty())
        return AddResult::BlankName;
    if (letterNameExists(n))
        return AddResult::Duplicate;
    // Only the source letter's text is copied, found by exact name through a separate cursor. If
    // the source is not found, the new letter starts with no text.
    QByteArray text;
    if (!copyFrom.isEmpty()) {
        dbf::Table temp;
        if (qmk::OpenDataTable(temp, QStringLiteral("MasterLetters.dbf"))) {
            temp.setCurrentTag(kLetterName);
            if (existsExactly(temp, kLetterName, kLetterName, copyFrom, kLetterName))
                text = temp.memoBytes(kLetter);
        }
    }
    const QString cat = categoryIdent();
    const QString sub = subcategoryIdent();
    TblLetters.append();
    TblLetters.setText(kCatIdent, cat);
    TblLetters.setText(kSubIdent, sub);
    TblLetters.setText(kLetterName, n);
    TblLetters.setBoolean(kDefault, false);
    if (!text.isEmpty())
        TblLetters.setMemoBytes(kLetter, text); // the text only: the new letter is never a system letter
    postFlushed(TblLetters);
    mLetterValid = true;
    // The new letter becomes the current one, at the row just posted.
    mLetterRow = TblLetters.bookmark();
    return AddResult::Added;
}

void LetterLibrary::deleteSubcategoryLetters(const QString &subIdent)
{
    if (subIdent.isEmpty())
        return;
    // Leaves the letters table on its usual order.
    TblLetters.setCurrentTag(kSubIdent);
    // Each delete is followed by a new search from the identifier, so the loop does not depend on
    // where a delete leaves the cursor. It ends when no letter with that identifier remains.
    for (TblLetters.findNearest({subIdent}); !TblLetters.eof() && TblLetters.text(kSubIdent) == subIdent;
         TblLetters.findNearest({subIdent}))
        deleteFlushed(TblLetters);
    mLetterValid = false;
}

void LetterLibrary::removeSubcategory()
{
    if (!hasSubcategory())
        return;
    // The letters are removed first, by the identifier read while the subcategory row is still
    // current.
    deleteSubcategoryLetters(subcategoryIdent());
    deleteFlushed(TblSubCategory);
}

void LetterLibrary::removeCategory()
{
    if (!hasCategory())
        return;
    const QString ident = categoryIdent();
    // Every subcategory of the category goes with its letters, delivered ones too.
    for (TblSubCategory.findNearest({ident}); !TblSubCategory.eof() && TblSubCategory.text(kCatIdent) == ident;
         TblSubCategory.findNearest({ident})) {
        deleteSubcategoryLetters(TblSubCategory.text(kSubIdent));
        deleteFlushed(TblSubCategory);
    }
    deleteFlushed(TblCategory);
    mCategoryValid = false;
    // The cursor goes back to the first category, but no category is current until one is chosen
    // again.
    TblCategory.first();
}

void LetterLibrary::removeLetter()
{
    if (!hasLetter())
        return;
    deleteFlushed(TblLetters);
    // The letters cursor now rests wherever the delete left it, so no letter stays current.
    mLetterValid = false;
}

} // namespace letters
