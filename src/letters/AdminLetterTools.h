#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>

namespace dbf {
class Table;
}

namespace letters {

// The maintenance chores of the master letter library behind "Admin Letters":
// numbering the letters, writing a range of them as numbered RTF files, and the
// two text files that load the library into another database.
class AdminLetterTools
{
public:
    static const QString LettersImportFile;     // "MasterLetters.txt"
    static const QString SubcategoryImportFile; // "SubCategory.txt"

    // Numbers every letter 1, 2, 3, ... in record order, overwriting old numbers.
    // A letter locked elsewhere stops the numbering there (DbfError); the letters
    // before it keep their new numbers.
    static void numberLetters(dbf::Table &letters);

    // One import line: the values in double quotes, separated by semicolons. A
    // double quote inside a value is doubled, so the line still reads back as five values.
    static QString importLine(const QStringList &values);
    // A line per letter in record order: number, category, subcategory, name, state.
    static QStringList letterLines(dbf::Table &letters);
    // A line per subcategory in record order: running number, category, subcategory,
    // the category's description (empty when the category is gone), description.
    // The categories cursor must be on its CATIDENT tag.
    static QStringList subcategoryLines(dbf::Table &subcategories, dbf::Table &categories);
    // Writes lines ended by CR LF; throws std::runtime_error naming the file.
    static void writeLines(const QString &path, const QStringList &lines);

    // The last number of the range when none is typed: that of the last letter in record order.
    static int lastNumber(dbf::Table &letters);
    // Writes each letter numbered from..to as header, letter and footer with the
    // given margins (inches: left, right, top, bottom) to folder/<number>.RTF.
    // Returns how many were written; throws std::runtime_error on a write error
    // (the files written before stay).
    static int writeNumberedLetters(dbf::Table &letters, const QByteArray &header, const QByteArray &footer,
                                    const std::array<double, 4> &margins, int from, int to, const QString &folder);
};

} // namespace letters
