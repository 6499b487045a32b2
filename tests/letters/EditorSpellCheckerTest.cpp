/*
 * Tests the rich-text spell checker against a small dictionary that SetUp writes into a temporary
 * folder before each test: an affix file with one plural suffix rule, a six-word main list and a
 * two-word extra list. The cases cover how words are split from text with merge keywords left out,
 * which spellings pass with capitals and digits, searching for misspellings and suggestions, and
 * user words kept in a file while ignored words last one session. They also cover a missing
 * dictionary and, when installed, the default dictionaries. Checks that need a dictionary call
 * load first; the static word splitter needs none.
 */
#include "platform/richtext/SpellChecker.h"
#include "support/QtPrinters.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QFile>

using richtext::SpellChecker;

namespace {

// ASSERT_TRUE returns only from this helper, so a failed open records a fatal failure while SetUp
// still goes on to write the next file.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A tiny dictionary: a handful of words, one plural rule.
class EditorSpellCheckerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The rule "SFX S 0 s ." lets any word flagged /S take a trailing s, so "letter/S" makes
        // "letters" correct; TRY lists the characters tried when building suggestions.
        writeFile(aff(),
                  "SET UTF-8\nTRY esianrtolcdugmphbyfvkwzESIANRTOLCDUGMPHBYFVKWZ'\n\nSFX S Y 1\nSFX S 0 s .\n");
        // The first line is the entry count, 6, matching the six words that follow.
        writeFile(dic(), "6\nhello\nworld\nletter/S\nclaim/S\nappeal/S\npatient/S\n");
        writeFile(folder.file("med.dic"), "2\nhepatosplenomegaly\nEKG\n");
    }
    QString aff() const { return folder.file("tiny.aff"); }
    QString dic() const { return folder.file("tiny.dic"); }
    // This file is not written by SetUp; addUserWord creates it, and a later load reads it back.
    QString userWords() const { return folder.file("CUSTOMQMK.DIC"); }

    qmktest::TempFolder folder;
};

TEST_F(EditorSpellCheckerTest, WordsLeaveMergeKeywordsOut)
{
    struct Case
    {
        const char *text;
        QStringList words;
    };
    // Text inside [~ ~] is skipped whole, but an unclosed "[~" is no keyword, so its words count.
    // Digits stay inside words, an inner apostrophe is kept and a trailing one is dropped.
    const Case cases[] = {
        {"Dear [~Patient Name~], hello", {"Dear", "hello"}},
        {"[~Account Number~]", {}},
        {"claim 123abc ICD10 don't", {"claim", "123abc", "ICD10", "don't"}},
        {"broken [~ keyword without end", {"broken", "keyword", "without", "end"}},
        {"patients' letters", {"patients", "letters"}},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromUtf8(c.text);
        QStringList found;
        // Each entry is a start and length into text, so mid recovers the word itself.
        for (const auto &[pos, len] : SpellChecker::words(text))
            found << text.mid(pos, len);
        EXPECT_EQ(found, c.words) << c.text;
    }
}

TEST_F(EditorSpellCheckerTest, ChecksCapitalsDigitsAndExtraLists)
{
    SpellChecker checker;
    QString error;
    ASSERT_TRUE(checker.load(aff(), dic(), {folder.file("med.dic")}, userWords(), &error)) << error.toStdString();
    struct Case
    {
        const char *word;
        bool correct;
    };
    // Case differs from the list in "Hello" and "HELLO", yet both pass; "claim2" fails even though
    // "claim" is listed, and "EKG" comes only from med.dic.
    const Case cases[] = {
        {"hello", true}, {"letters", true}, {"Hello", true},   {"HELLO", true},
        {"HELO", false}, {"helo", false},   {"claim2", false}, {"hepatosplenomegaly", true},
        {"EKG", true},   {"wrold", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(checker.isCorrect(QString::fromUtf8(c.word)), c.correct) << c.word;
    // 23 = "hello " (6) + "[~Pateint Naem~]" (16) + space (1), so the misspellings inside the
    // keyword are passed over.
    const auto wrong = checker.nextMisspelling(QStringLiteral("hello [~Pateint Naem~] wrold"));
    ASSERT_TRUE(wrong.has_value());
    EXPECT_EQ(wrong->word, QStringLiteral("wrold"));
    EXPECT_EQ(wrong->position, 23);
    EXPECT_TRUE(checker.suggestions(QStringLiteral("wrold")).contains(QStringLiteral("world")));
    // The search starts at 7, past where "wrold" begins at 6, and then finds nothing.
    EXPECT_FALSE(checker.nextMisspelling(QStringLiteral("hello wrold"), 7).has_value());
}

TEST_F(EditorSpellCheckerTest, UserWordsAreKeptInTheirFile)
{
    {
        SpellChecker checker;
        ASSERT_TRUE(checker.load(aff(), dic(), {}, userWords()));
        EXPECT_FALSE(checker.isCorrect(QStringLiteral("Quillmark")));
        EXPECT_TRUE(checker.addUserWord(QStringLiteral("Quillmark")));
        EXPECT_TRUE(checker.isCorrect(QStringLiteral("Quillmark")));
        checker.ignore(QStringLiteral("zzyzx"));
        EXPECT_TRUE(checker.isCorrect(QStringLiteral("zzyzx")));
    }
    // A fresh checker on the same user-word file keeps the added word but not the ignored one.
    SpellChecker again;
    ASSERT_TRUE(again.load(aff(), dic(), {}, userWords()));
    EXPECT_TRUE(again.isCorrect(QStringLiteral("Quillmark")));
    EXPECT_FALSE(again.isCorrect(QStringLiteral("zzyzx"))); // ignoring lasts one session only
}

TEST_F(EditorSpellCheckerTest, MissingDictionaryGivesOneMessage)
{
    SpellChecker checker;
    QString error;
    EXPECT_FALSE(checker.load(folder.file("none.aff"), folder.file("none.dic"), {folder.file("med.dic")},
                              userWords(), &error));
    EXPECT_FALSE(checker.isLoaded());
    EXPECT_TRUE(error.contains(QStringLiteral("none.aff"))) << error.toStdString();
    // Without a loaded dictionary, every word counts as correct.
    EXPECT_TRUE(checker.isCorrect(QStringLiteral("wrold"))); // nothing is checked without dictionaries
}

TEST_F(EditorSpellCheckerTest, InstalledEnglishAndMedicalDictionaries)
{
    // Skips the test unless the default affix file and the first extra dictionary exist.
    if (!QFile::exists(SpellChecker::defaultAffix())
        || !QFile::exists(SpellChecker::defaultExtraDictionaries().value(0)))
        GTEST_SKIP() << "en_US or medical dictionary not installed";
    SpellChecker checker;
    QString error;
    ASSERT_TRUE(checker.load(SpellChecker::defaultAffix(), SpellChecker::defaultDictionary(),
                             SpellChecker::defaultExtraDictionaries(), userWords(), &error))
        << error.toStdString();
    for (const char *word : {"appeal", "denied", "thrombocytopenia", "esophagogastroduodenoscopy", "PATIENT"})
        EXPECT_TRUE(checker.isCorrect(QString::fromUtf8(word))) << word;
    for (const char *word : {"apeal", "thrombocytopeniaa", "DENEID"})
        EXPECT_FALSE(checker.isCorrect(QString::fromUtf8(word))) << word;
    EXPECT_TRUE(checker.suggestions(QStringLiteral("apeal")).contains(QStringLiteral("appeal")));
}

} // namespace
