/*
 * Tests KeywordReplacer on QTextDocuments. Keywords written as [~caption~] and found by a Lookup
 * are replaced in one pass, and the values go in as literal text. A value takes the keyword's
 * character format and never splits a paragraph. The replacement leaves no undo step and does not
 * change the modified flag. Keywords in letter fixtures are listed and replaced in place, even
 * inside table cells. lookupIn turns a map into a Lookup, and formatAt reads the format of a piece
 * of text.
 */
#include "DocumentDump.h"

#include "platform/richtext/KeywordReplacer.h"
#include "platform/richtext/Memo.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QMap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

using richtext::KeywordReplacer;

namespace {

KeywordReplacer::Lookup lookupIn(const QMap<QString, QString> &values)
{
    // The map is copied into the closure, so the Lookup outlives its argument; a missing caption
    // gives nullopt and leaves the keyword as typed, while an empty value removes it.
    return [values](const QString &caption) -> std::optional<QString> {
        if (values.contains(caption))
            return values.value(caption);
        return std::nullopt;
    };
}

// The values cover the edge cases: an empty value, one that looks like a keyword and RTF markup,
// and one with CR LF and LF breaks.
const QMap<QString, QString> kValues = {
    {"Patient Name", "John Smith"},
    {"Account Number", "A-1001"},
    {"Responsible Party Name", ""},
    {"Insurance Policy #1 Carrier", "[~Account Number~] {\\b not bold}\\par \\'41"},
    {"Provider Address", "12 Main St\r\nSuite 4\nSpringfield"},
};

QTextCharFormat formatAt(const QTextDocument &doc, const QString &text)
{
    // A cursor's charFormat is that of the character before it, so position at+1 yields the format
    // of the text's first character.
    const int at = int(doc.toPlainText().indexOf(text));
    QTextCursor c(const_cast<QTextDocument *>(&doc));
    c.setPosition(at + 1);
    return c.charFormat();
}

} // namespace

TEST(KeywordReplacer, ReplacesInOnePassAndKeepsValuesLiteral)
{
    struct Case
    {
        QString text;
        QString expected;
        int replaced;
    };
    // A value's line breaks become line separators inside the paragraph, so the block count stays
    // unchanged.
    const QString ls(QChar::LineSeparator);
    // The trailing-space caption and the unknown one stay as written; in the nested case only the
    // inner keyword is replaced, because a single pass does not rescan a value or the text it
    // forms.
    const Case cases[] = {
        {"Dear [~Patient Name~],", "Dear John Smith,", 1},
        {"[~Patient Name~][~Patient Name~] and [~Account Number~]", "John SmithJohn Smith and A-1001", 3},
        {"Unknown [~Patient Name ~] and [~Nobody~] stay", "Unknown [~Patient Name ~] and [~Nobody~] stay", 0},
        {"Empty [~Responsible Party Name~]removes", "Empty removes", 1},
        {"Carrier: [~Insurance Policy #1 Carrier~].", "Carrier: [~Account Number~] {\\b not bold}\\par \\'41.", 1},
        {"Nested [~[~Patient Name~]~]", "Nested [~John Smith~]", 1},
        {"Open [~ never closed", "Open [~ never closed", 0},
        {"Address: [~Provider Address~] end", "Address: 12 Main St" + ls + "Suite 4" + ls + "Springfield end", 1},
        {"Two\nparagraphs [~Account Number~]\n[~Patient Name~]", "Two\nparagraphs A-1001\nJohn Smith", 2},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        doc.setPlainText(c.text);
        const int blocks = doc.blockCount();
        // The count includes a keyword replaced by an empty value, and it excludes a value that
        // itself looks like a keyword.
        EXPECT_EQ(KeywordReplacer::replace(&doc, lookupIn(kValues)), c.replaced) << c.text.toStdString();
        QString got;
        // The blocks are joined with \n to match the way the cases are written.
        for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
            got += (b == doc.begin() ? QString() : QStringLiteral("\n")) + b.text();
        EXPECT_EQ(got, c.expected) << c.text.toStdString();
        EXPECT_EQ(doc.blockCount(), blocks) << "a value must not split paragraphs";
    }
}

TEST(KeywordReplacer, ValueTakesTheKeywordsFormat)
{
    QTextDocument doc;
    // The first keyword is split across two groups with different formats; the value must take the
    // opening part's format (Courier New, \fs28 half-points = 14 pt, bold, red), not the italic of
    // the closing part.
    richtext::RtfReader::read(
        "{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f1 Courier New;}}{\\colortbl;\\red255\\green0\\blue0;}"
        "\\f0\\fs20 Dear {\\f1\\fs28\\b\\cf1 [~Patient}{\\i ~]} and [~Account Number~], thanks\\par}",
        &doc);
    KeywordReplacer::replace(&doc, [](const QString &caption) -> std::optional<QString> {
        if (caption == "Patient")
            return QStringLiteral("John Smith");
        if (caption == "Account Number")
            return QStringLiteral("A-1001");
        return std::nullopt;
    });
    EXPECT_EQ(doc.toPlainText(), "Dear John Smith and A-1001, thanks");
    const QTextCharFormat name = formatAt(doc, "Smith");
    EXPECT_EQ(name.fontFamilies().toStringList(), QStringList{"Courier New"});
    EXPECT_EQ(name.fontPointSize(), 14);
    EXPECT_EQ(name.fontWeight(), QFont::Bold);
    EXPECT_EQ(name.foreground().color(), QColor(255, 0, 0));
    EXPECT_FALSE(name.fontItalic());
    // The text after the value keeps its 10 pt, and the second keyword in the surrounding format
    // is not bolded by the first.
    EXPECT_EQ(formatAt(doc, " and").fontPointSize(), 10);
    EXPECT_EQ(formatAt(doc, "A-1001").fontWeight(), QFont::Normal);
}

TEST(KeywordReplacer, CannotBeUndoneAndLeavesModifiedFlag)
{
    for (bool modifiedBefore : {false, true}) {
        QTextDocument doc;
        QTextCursor c(&doc);
        c.insertText("Dear [~Patient Name~]");
        // Both starting states are tried, and replace must leave the flag as it found it.
        doc.setModified(modifiedBefore);
        KeywordReplacer::replace(&doc, lookupIn(kValues));
        EXPECT_EQ(doc.isModified(), modifiedBefore);
        // No undo step is left, yet undo and redo stay enabled for later edits.
        EXPECT_FALSE(doc.isUndoAvailable());
        EXPECT_TRUE(doc.isUndoRedoEnabled());
        doc.undo();
        EXPECT_EQ(doc.toPlainText(), "Dear John Smith");
        // Typing afterwards is undoable as usual.
        c.movePosition(QTextCursor::End);
        c.insertText("!");
        // Undoing the typed "!" goes back to the merged text, not past it.
        doc.undo();
        EXPECT_EQ(doc.toPlainText(), "Dear John Smith");
    }
}

TEST(KeywordReplacer, LetterFixturesMergeInPlaceAndWriteAsText)
{
    QTextDocument doc;
    richtext::loadMemo(richtexttest::fixture("word-letter.rtf"), &doc);
    const QStringList used = KeywordReplacer::captions(&doc);
    EXPECT_EQ(used, QStringList{"Admission Date"});
    // A value that looks like RTF and holds CR LF must go in as text, not as markup or a new
    // paragraph.
    KeywordReplacer::replace(&doc, [](const QString &) { return std::optional<QString>("{\\rtf1 evil}\r\n2nd"); });
    QTextCursor c(&doc);
    c.setPosition(int(doc.toPlainText().indexOf("{\\rtf1")));
    ASSERT_NE(c.currentTable(), nullptr) << "the value stays in its table cell";
    EXPECT_EQ(c.currentTable()->cellAt(c).column(), 0);

    QTextDocument back;
    // Writing and reading the merged text back keeps it the same and brings no caption back.
    richtext::loadMemo(richtext::RtfWriter::write(&doc), &back);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    EXPECT_TRUE(KeywordReplacer::captions(&back).isEmpty());

    QTextDocument wordpad;
    richtext::loadMemo(richtexttest::fixture("wordpad-letter.rtf"), &wordpad);
    EXPECT_EQ(KeywordReplacer::captions(&wordpad),
              (QStringList{"Insurance Policy #1 Contact", "Insurance Policy #1 Carrier", "Patient Name",
                           "Account Number", "Total Charges", "Admission Date", "Discharge Date", "User Name",
                           "User Title"}));
}
