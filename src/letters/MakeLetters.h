#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

class QTextDocument;

namespace dbf {
class Table;
}

namespace letters {

// The letter file of one state for the people who maintain the master letter
// library: every master letter valid in that state between the practice's
// header and footer, one letter a page, with a contents list beside it.
class MakeLetters
{
public:
    static const QString LettersFileName;  // "QMKLetters.rtf"
    static const QString ContentsFileName; // "QMKContents.rtf" (Windows-1252 text, one line a letter)
    static constexpr int MaxContentsLine = 255;

    // A letter belongs in the file for a state when its state code is that state,
    // or "FED" (valid everywhere), or no state is asked for.
    static bool takes(const QString &letterState, const QString &state);
    static QString contentsLine(const QString &categoryDescription, const QString &letterName);
    // A contents line as the file holds it: Windows-1252, one byte a character.
    static QByteArray contentsBytes(const QString &line);
    // A document with the page the combined file is laid out on.
    static void startCombined(QTextDocument *combined);

    struct Result
    {
        int letters = 0;
        QStringList contents;
    };
    // Appends to the combined document every letter taken for the state, in the
    // letters cursor's order, each on a new page; the categories cursor (CATIDENT
    // tag) names each letter's category. onLetter sees each letter taken.
    static Result build(dbf::Table &letters, dbf::Table &categories, const QByteArray &header,
                        const QByteArray &footer, const QString &state, QTextDocument *combined,
                        const std::function<void(const dbf::Table &)> &onLetter = {});
    // Writes the two files into the folder; throws std::runtime_error naming the file
    // that could not be written.
    static void write(const QString &folder, const QTextDocument *combined, const QStringList &contents);
};

} // namespace letters
