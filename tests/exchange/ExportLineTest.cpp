/*
 * Checks the two export formatters alone, with no table behind them. ExportLine is fed typed
 * columns through build, which makes the append call matching each column's Kind and returns the
 * finished text. The case table compares that text for the delimited and the fixed-width layouts.
 * ExportNoteLines is checked for how it splits a note's text on line breaks and wraps long lines
 * into a box whose width comes from a supplied measuring function.
 */
#include "exchange/ExportLine.h"
#include "exchange/ExportNoteLines.h"

#include "support/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using exchange::ExportLine;
using exchange::ExportNoteLines;
using Layout = exchange::ExportSettings::Layout;

// Selects the ExportLine append call build makes; Address and NoteText columns carry no width.
enum class Kind { Account, Address, Note, NoteText };

struct Column
{
    Kind kind;
    QString value;
    // Read only for Account and Note columns; the brace lists leave it 0 for the others.
    int width = 0;
};

struct LineCase
{
    const char *name;
    Layout layout;
    QString delimiter;
    std::vector<Column> columns;
    QString expected;
};

// Appends columns in their listed order, so each expected text reads left to right in the same
// order as its columns.
QString build(const LineCase &c)
{
    ExportLine line(c.layout, c.delimiter);
    for (const Column &col : c.columns) {
        switch (col.kind) {
        case Kind::Account: line.appendAccountValue(col.value, col.width); break;
        case Kind::Address: line.appendAddress(col.value); break;
        case Kind::Note: line.appendNoteValue(col.value, col.width); break;
        case Kind::NoteText: line.appendNoteText(col.value); break;
        }
    }
    return line.text();
}

// A single double quote, the delimiter most cases use.
const QString Q = QStringLiteral("\"");

// Each case carries its rule as a name that is streamed into the failure message. For example, in
// the fixed-width case with widths 5, 6 and 1, "A-1" is padded to "A-1  ", "Longer than six" is
// cut to "Longer" and "x" fills its one column, giving 12 characters. With a two-character
// delimiter "'~", the value "a'~b" has the whole pair doubled inside it.
TEST(ExportLineCases, DelimitedAndFixedColumns)
{
    // Expected text of an empty address in the fixed layout, which still fills its 255-wide
    // column.
    const QString blanks255 = QString(255, QLatin1Char(' '));
    // clang-format off
    const std::vector<LineCase> cases = {
        {"delimited account values are enclosed and the last comma dropped", Layout::Delimited, Q,
         {{Kind::Account, "A-1", 80}, {Kind::Account, "Smith, John", 60}}, "\"A-1\",\"Smith, John\""},
        {"a delimiter inside an account value is doubled", Layout::Delimited, Q, {{Kind::Account, "Bob \"Bo\" Lee", 60}}, "\"Bob \"\"Bo\"\" Lee\""},
        {"a delimiter of two characters is doubled as a whole", Layout::Delimited, "'~", {{Kind::Account, "a'~b", 10}}, "'~a'~'~b'~"},
        {"an empty account value keeps its two delimiters", Layout::Delimited, Q, {{Kind::Account, "", 10}, {Kind::Account, "", 10}}, "\"\",\"\""},
        {"a status note keeps its line breaks between the delimiters", Layout::Delimited, Q, {{Kind::Account, "Call back\r\nMonday", 10}},
         "\"Call back\r\nMonday\""},
        {"an address joins its lines with a blank for each CR and LF", Layout::Delimited, Q, {{Kind::Address, "12 Oak St\r\nSpringfield"}},
         "\"12 Oak St  Springfield\""},
        {"an empty delimiter writes account values bare", Layout::Delimited, "", {{Kind::Account, "A-1", 10}, {Kind::Account, "B", 10}}, "A-1,B"},
        {"with an empty delimiter a value holding a comma is still one column", Layout::Delimited, "",
         {{Kind::Account, "Smith, John", 60}, {Kind::Account, "x", 1}}, "\"Smith, John\",x"},
        {"note values go out bare", Layout::Delimited, Q, {{Kind::Note, "A-1", 80}, {Kind::Note, "Called payer", 42}, {Kind::NoteText, "No answer"}},
         "A-1,Called payer,No answer"},
        {"a note value holding a comma is enclosed", Layout::Delimited, Q, {{Kind::Note, "A-1", 80}, {Kind::NoteText, "Called, no answer"}},
         "A-1,\"Called, no answer\""},
        {"a note value holding the delimiter is enclosed with it doubled", Layout::Delimited, Q, {{Kind::NoteText, "He said \"no\""}},
         "\"He said \"\"no\"\"\""},
        {"a note text ending in a comma keeps it", Layout::Delimited, Q, {{Kind::Note, "A-1", 80}, {Kind::NoteText, "then,"}}, "A-1,\"then,\""},
        {"blank note columns are bare commas", Layout::Delimited, Q, {{Kind::Note, "", 80}, {Kind::Note, "", 42}, {Kind::NoteText, "second"}}, ",,second"},
        {"no column gives an empty line", Layout::Delimited, Q, {}, ""},
        {"fixed width pads and cuts to each column", Layout::FixedWidth, Q,
         {{Kind::Account, "A-1", 5}, {Kind::Account, "Longer than six", 6}, {Kind::Account, "x", 1}}, "A-1  Longerx"},
        {"fixed width never encloses nor doubles", Layout::FixedWidth, Q, {{Kind::Account, "\"q\",", 6}}, "\"q\",  "},
        {"fixed width keeps a comma at the end of the line", Layout::FixedWidth, Q, {{Kind::Account, "ab,", 3}}, "ab,"},
        {"fixed width turns a status note's line breaks into blanks", Layout::FixedWidth, Q, {{Kind::Account, "Call\r\nback", 10}, {Kind::Account, "|", 1}},
         "Call  back|"},
        {"an empty carrier address is 255 blanks", Layout::FixedWidth, Q, {{Kind::Address, ""}}, blanks255},
        {"a long address is cut to 255", Layout::FixedWidth, Q, {{Kind::Address, QString(300, QLatin1Char('a'))}}, QString(255, QLatin1Char('a'))},
        {"a note's text line goes out unchanged after its columns", Layout::FixedWidth, Q, {{Kind::Note, "A-1", 6}, {Kind::NoteText, "free text, any length"}},
         "A-1   free text, any length"},
    };
    // clang-format on
    for (const LineCase &c : cases)
        EXPECT_EQ(build(c), c.expected) << c.name;
}

// Each fixed-width column takes exactly its width whatever the value. Five one-character values in
// columns of 80, 10, 5, 255 and 15 therefore give a line of 365 characters.
TEST(ExportLineCases, FixedWidthLineIsTheSumOfItsWidths)
{
    ExportLine line(Layout::FixedWidth, Q);
    const int widths[] = {80, 10, 5, 255, 15};
    int sum = 0;
    for (int w : widths) {
        line.appendAccountValue(QStringLiteral("v"), w);
        sum += w;
    }
    EXPECT_EQ(line.text().size(), sum);
}

// Each character one unit wide, so the cases read as character counts.
ExportNoteLines byCharacters(int width)
{
    return ExportNoteLines(width, [](const QString &s) { return int(s.size()); });
}

// Traces of the wrapping: at width 10, "alpha beta gamma" breaks after "alpha beta", which is
// exactly 10 wide. At width 8, "ab cdefghij" breaks at the blank, so the 8-letter word stays
// whole. At width 4, a ten-letter word with no blank goes out as 4, 4 and 2 characters.
TEST(ExportNoteLinesCases, SplitAndWrap)
{
    struct Case
    {
        const char *name;
        int width;
        QString text;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"empty text has no lines", 20, "", {}},
        {"a short line", 20, "Called payer", {"Called payer"}},
        {"CR LF, LF and CR all break", 20, "one\r\ntwo\nthree\rfour", {"one", "two", "three", "four"}},
        {"a final line break adds no line", 20, "one\r\ntwo\r\n", {"one", "two"}},
        {"an empty line inside the text stays", 20, "one\r\n\r\nthree", {"one", "", "three"}},
        {"a long line wraps at the last blank that fits", 10, "alpha beta gamma", {"alpha beta", "gamma"}},
        {"a word that fits is never split", 8, "ab cdefghij", {"ab", "cdefghij"}},
        {"a word wider than the box is broken at the width", 4, "abcdefghij", {"abcd", "efgh", "ij"}},
        {"a line exactly as wide as the box stays whole", 5, "abcde", {"abcde"}},
    };
    // A fresh splitter is built for each case at that case's width.
    for (const Case &c : cases)
        EXPECT_EQ(byCharacters(c.width).lines(c.text), c.expected) << c.name;
}

} // namespace
