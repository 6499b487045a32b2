/*
 * Checks the text helpers case by case. Positions count from one, text is padded or cut to a
 * width, numbers go to and from text, every occurrence is replaced, amounts are cleaned,
 * tab-separated pieces are picked out, and a delay keeps handling events. Most tests loop over a
 * table of cases and stream the inputs on failure, so a failing case names itself.
 */
#include "core/TextRoutines.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>

#include <climits>

using namespace qmk;

TEST(TextRoutines, PositionsCountFromOne)
{
    // Zero means not found, and an empty search text is never found.
    EXPECT_EQ(TextPos("account", "c"), 2);
    EXPECT_EQ(TextPos("account", "x"), 0);
    EXPECT_EQ(TextPos("account", ""), 0);
    // The length counts characters, not UTF-8 bytes: "Señor" is six bytes but five characters.
    EXPECT_EQ(TextLen(QString::fromUtf8("Se\xC3\xB1or")), 5);

    const struct
    {
        const char *text;
        int start, count;
        const char *expected;
    } mids[] = {
        {"abcdef", 2, 3, "bcd"}, {"abcdef", 5, 10, "ef"}, {"abcdef", 7, 1, ""},  {"abcdef", 1, 0, ""},
        {"abcdef", 3, -1, ""},   {"abcdef", 0, 2, "a"},   {"abcdef", -3, 2, ""}, {"", 1, 1, ""},
    };
    // A start of 0 with a count of 2 covers positions 0 and 1, so only "a" remains. A start of -3
    // covers nothing, and a start past the end gives empty text.
    for (const auto &m : mids)
        EXPECT_EQ(TextMid(m.text, m.start, m.count), m.expected) << m.text << " " << m.start << " " << m.count;

    EXPECT_EQ(TextLeft("abc", 2), "ab");
    EXPECT_EQ(TextLeft("abc", 9), "abc");
    EXPECT_EQ(TextLeft("abc", -1), "");
    EXPECT_EQ(TextRight("abc", 2), "bc");
    EXPECT_EQ(TextRight("abc", 9), "abc");
    EXPECT_EQ(TextRight("abc", 0), "");
}

TEST(TextRoutines, SpacesAndFitToLength)
{
    EXPECT_EQ(Spaces(3), "   ");
    EXPECT_EQ(Spaces(0), "");
    EXPECT_EQ(Spaces(-2), "");
    // The pad's length sets the width, so "abcdef" is cut to five characters and "ab" is filled
    // with spaces to five.
    EXPECT_EQ(FitToLength("abcdef", "     "), "abcde");
    EXPECT_EQ(FitToLength("ab", "     "), "ab   ");
    EXPECT_EQ(FitToLength("abcde", "     "), "abcde");
    EXPECT_EQ(FitToLength("abc", ""), "");
}

TEST(TextRoutines, NumbersToAndFromText)
{
    EXPECT_EQ(IntToText(-42), "-42");
    EXPECT_EQ(IntToText(0), "0");
    EXPECT_EQ(LongToText(2147483648LL), "2147483648");

    const struct
    {
        const char *text;
        int expected;
    } cases[] = {
        {"123", 123},
        {"12ab", 12},
        {"", 0},
        {"ab", 0},
        {"-17", -17},
        {"+8", 8},
        {"  42", 42},
        {"4 2", 4},
        {"-", 0},
        {"007", 7},
        {"1.5", 1},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"99999999999", 999999999},
    };
    // Leading spaces and one sign are taken, then digits up to the first non-digit. On
    // "99999999999" the digit that would overflow is dropped, leaving nine nines.
    for (const auto &c : cases)
        EXPECT_EQ(TextToInt(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TextRoutines, ReplaceAllTextReplacesEveryOccurrenceOnce)
{
    const struct
    {
        const char *find, *replacement, *text, *expected;
    } cases[] = {
        {"\r", " ", "line one\r\nline two\r\n", "line one \nline two \n"},
        {"\n", " ", "a\nb\n", "a b "},
        {".RPT", ".PDF", "/data/001RP.RPT", "/data/001RP.PDF"},
        {"aa", "a", "aaaa", "aa"},
        // A replacement holding what it replaces must end, not loop forever.
        {"a", "aa", "banana", "baanaanaa"},
        {"x", "x", "xx", "xx"},
        {"", "y", "abc", "abc"},
        {"q", "z", "", ""},
    };
    // Scanning resumes after each replacement, so "aa" to "a" on "aaaa" gives "aa", not "a".
    for (const auto &c : cases)
        EXPECT_EQ(ReplaceAllText(c.find, c.replacement, c.text), c.expected) << c.text;
}

TEST(TextRoutines, ParseAmountKeepsDigitsPointAndSign)
{
    const struct
    {
        const char *text, *expected;
    } cases[] = {
        {"$1,234.50", "1234.50"},
        {"(45.00)", "-45.00"},
        {"", "0"},
        {"-", "-"},
        {"  -12.5  ", "-12.5"},
        {"USD 7", "7"},
        {"abc", "0"},
        {"12-", "-12"},
        {"()", "-"},
        {"1.2.3", "1.2.3"},
        {"   ", "0"},
    };
    // Parentheses or a trailing minus make the amount negative. Text with nothing kept becomes
    // "0", yet "-" and "()" keep the sign.
    for (const auto &c : cases)
        EXPECT_EQ(ParseAmount(c.text), c.expected) << '"' << c.text << '"';
}

TEST(TextRoutines, ItemSegmentPicksTabSeparatedPieces)
{
    const struct
    {
        QString text;
        int n;
        QString expected;
    } cases[] = {
        {"a\tb\tc", 1, "a"},
        {"a\tb\tc", 2, "b"},
        {"a\tb\tc", 3, "c"},
        {"a\tb\tc", 4, ""},
        {"a\tb\tc", 0, ""},
        {"a\t\tc", 2, ""},
        {"a\t\tc", 3, "c"},
        {"", 1, ""},
        {"only", 1, "only"},
        {"a\t", 2, ""},
        {QString(300, 'x') + "\ty", 1, QString(255, 'x')},
    };
    // Pieces count from one, empty pieces between tabs still count, and a piece is cut to 255
    // characters.
    for (const auto &c : cases)
        EXPECT_EQ(ItemSegment(c.text, c.n), c.expected) << c.text.left(20).toStdString() << " n=" << c.n;
}

TEST(TextRoutines, DelayMsKeepsTheEventLoopRunning)
{
    bool ran = false;
    // The zero-delay timer fires only if DelayMs handles events, and the zero and negative delays
    // below must return at once.
    QTimer::singleShot(0, [&] { ran = true; });
    QElapsedTimer t;
    t.start();
    DelayMs(30);
    EXPECT_GE(t.elapsed(), 30);
    EXPECT_TRUE(ran) << "events waiting during the delay were not handled";
    DelayMs(0);
    DelayMs(-5);
}
