#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class Hunspell;

namespace richtext {

// Spelling of letters with Hunspell: a main dictionary, further word lists loaded on
// top of it (the medical words) and the user's own word list, a plain file with one
// word a line that "Add" appends to. Words in capitals and words with digits are
// checked like any other; text inside merge keywords "[~...~]" is never checked.
class SpellChecker
{
public:
    // Where the workstation's dictionaries are installed.
    static QString defaultAffix();
    static QString defaultDictionary();
    static QStringList defaultExtraDictionaries();

    SpellChecker();
    ~SpellChecker();
    SpellChecker(const SpellChecker &) = delete;
    SpellChecker &operator=(const SpellChecker &) = delete;

    // Loads a main dictionary (.aff + .dic), extra word lists and the user's word list
    // (which may not exist yet). False with a message when the main dictionary or an
    // extra list cannot be read; the checker is then not loaded.
    bool load(const QString &affPath, const QString &dicPath, const QStringList &extraDics,
              const QString &userWordsPath, QString *error = nullptr);
    bool isLoaded() const { return static_cast<bool>(mHunspell); }

    bool isCorrect(const QString &word) const;
    QStringList suggestions(const QString &word, int maximum = 10) const;
    // Adds a word to the user's word list file and to this session; false when the file
    // cannot be written (the word is still accepted for this session).
    bool addUserWord(const QString &word);
    // Accepts a word for the rest of this session only.
    void ignore(const QString &word);

    struct Misspelling
    {
        int position = -1; // in the text checked
        int length = 0;
        QString word;
    };
    // The first misspelt word starting at or after `from`, skipping merge keywords.
    std::optional<Misspelling> nextMisspelling(const QString &text, int from = 0) const;

    // Words of a text as (position, length), merge keywords left out.
    static QList<QPair<int, int>> words(const QString &text);

private:
    std::string encode(const QString &word) const;
    QString decode(const std::string &bytes) const;

    std::unique_ptr<Hunspell> mHunspell;
    QString mEncoding;
    QString mUserWordsPath;
    QSet<QString> mIgnored;
};

} // namespace richtext
