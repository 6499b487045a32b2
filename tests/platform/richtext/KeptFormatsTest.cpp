// What a letter's writer set survives a store and a reload: blank paragraphs with their format,
// the tab distance, the document's own properties, another word processor's list bullets, and
// the letter written out as the program's text files are.
#include "platform/richtext/DocumentProperties.h"
#include "platform/richtext/Memo.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include "DocumentDump.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace richtext;

namespace {

QByteArray storedAndBack(const QTextDocument &doc, QTextDocument *reread)
{
    const QByteArray rtf = Memo::save(&doc);
    Memo::load(rtf, reread);
    return rtf;
}

struct BlankLineCase
{
    const char *name;
    Qt::Alignment alignment;
    double indentPx;
    double pointSize;
};

class BlankLineKeepsFormat : public ::testing::TestWithParam<BlankLineCase>
{ };

} // namespace

// A paragraph, a blank line and a paragraph typed in the same format: the blank one is stored as
// a paragraph of its own, in that format and character size, and so is the one after it.
TEST_P(BlankLineKeepsFormat, ThroughStoreAndReload)
{
    const BlankLineCase &c = GetParam();
    QTextDocument doc;
    Memo::load(QByteArray(), &doc);
    QTextBlockFormat block;
    block.setAlignment(c.alignment);
    block.setLeftMargin(c.indentPx);
    QTextCharFormat chars;
    chars.setFontFamilies({QStringLiteral("Arial")});
    chars.setFontPointSize(c.pointSize);
    QTextCursor cursor(&doc);
    cursor.setBlockFormat(block);
    cursor.setBlockCharFormat(chars);
    cursor.insertText(QStringLiteral("AAA"), chars);
    cursor.insertBlock(block, chars);
    cursor.insertBlock(block, chars);
    cursor.insertText(QStringLiteral("BBB"), chars);

    QTextDocument back;
    const QByteArray rtf = storedAndBack(doc, &back);
    ASSERT_EQ(back.blockCount(), 3) << rtf.toStdString();
    const QStringList texts = {QStringLiteral("AAA"), QString(), QStringLiteral("BBB")};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QTextBlock b = back.findBlockByNumber(i);
        EXPECT_EQ(b.text(), texts[i]);
        EXPECT_EQ(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, c.alignment);
        EXPECT_DOUBLE_EQ(b.blockFormat().leftMargin(), c.indentPx);
        // What an empty paragraph is typed in is its own character format.
        const double size = b.text().isEmpty() ? b.charFormat().fontPointSize()
                                               : b.begin().fragment().charFormat().fontPointSize();
        EXPECT_DOUBLE_EQ(size, c.pointSize);
    }
}

INSTANTIATE_TEST_SUITE_P(Paragraphs, BlankLineKeepsFormat,
                         ::testing::Values(BlankLineCase{"Centred", Qt::AlignHCenter, 0, 11},
                                           BlankLineCase{"Indented", Qt::AlignLeft, 48, 11},
                                           BlankLineCase{"Twenty", Qt::AlignLeft, 0, 20},
                                           BlankLineCase{"EightPoint", Qt::AlignLeft, 0, 8}),
                         [](const auto &info) { return std::string(info.param.name); });

// A new letter's tabs stand every half inch, as the library's letters have them, and a letter
// keeps the distance it was written with.
TEST(TabDistance, NewLetterWritesHalfAnInchAndReadsItBack)
{
    QTextDocument fresh;
    Memo::load(QByteArray(), &fresh);
    EXPECT_DOUBLE_EQ(fresh.defaultTextOption().tabStopDistance(), 48.0);
    QTextDocument back;
    const QByteArray rtf = storedAndBack(fresh, &back);
    EXPECT_TRUE(rtf.contains("\\deftab720")) << rtf.toStdString();
    EXPECT_DOUBLE_EQ(back.defaultTextOption().tabStopDistance(), 48.0);

    // A letter written with its own distance keeps it.
    QTextDocument other;
    RtfReader::read("{\\rtf1\\ansi\\deftab1440 {\\fonttbl{\\f0 Arial;}}\\f0 a\\tab b\\par}", &other);
    EXPECT_DOUBLE_EQ(other.defaultTextOption().tabStopDistance(), 96.0);
    EXPECT_TRUE(Memo::save(&other).contains("\\deftab1440"));
}

// Named texts a letter carries besides its text go into the RTF's own properties, which other
// word processors keep without showing them, and come back; a text read afterwards without
// them leaves none behind.
TEST(DocumentPropertiesInRtf, StoredAndReadBack)
{
    QTextDocument doc;
    Memo::load("Dear Sir", &doc);
    DocumentProperties::set(&doc, QStringLiteral("LetterPolicy"), QStringLiteral("2"));
    DocumentProperties::set(&doc, QStringLiteral("Note"), QString::fromUtf8("Café {x} \\ y"));
    QTextDocument back;
    const QByteArray rtf = storedAndBack(doc, &back);
    EXPECT_TRUE(rtf.contains("{\\*\\userprops")) << rtf.toStdString();
    EXPECT_EQ(back.toPlainText(), QStringLiteral("Dear Sir")) << "the properties are not text";
    EXPECT_EQ(DocumentProperties::value(&back, QStringLiteral("LetterPolicy")), QStringLiteral("2"));
    EXPECT_EQ(DocumentProperties::value(&back, QStringLiteral("Note")), QString::fromUtf8("Café {x} \\ y"));
    EXPECT_EQ(RtfReader::properties(rtf).value(QStringLiteral("LetterPolicy")), QStringLiteral("2"));

    Memo::load("{\\rtf1\\ansi Other\\par}", &back);
    EXPECT_TRUE(DocumentProperties::names(&back).isEmpty());
    Memo::load(rtf, &back);
    Memo::load("plain text", &back);
    EXPECT_TRUE(DocumentProperties::names(&back).isEmpty());
}

// LibreOffice writes a bulleted list it has from a Word document with Symbol's private bullet
// code (\u61623) after \plain, in a text font: the letter shows and stores a real bullet.
TEST(OtherWordProcessorsLists, LibreOfficeBulletsBecomeRealBullets)
{
    QTextDocument doc;
    Memo::load(richtexttest::fixture(QStringLiteral("libreoffice-bullets.rtf")), &doc);
    const QString bullet(QChar(0x2022));
    QStringList items;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text().contains(bullet))
            items << b.text().trimmed(); // LibreOffice writes a blank before the bullet
    EXPECT_EQ(items,
              QStringList({bullet + QStringLiteral("\tThe service was medically necessary."),
                           bullet + QStringLiteral("\tPrior authorization was obtained.")}));
    EXPECT_FALSE(doc.toPlainText().contains(QChar(0xF0B7)));

    QTextDocument back;
    const QByteArray rtf = storedAndBack(doc, &back);
    EXPECT_FALSE(rtf.contains("\\u61623")) << rtf.toStdString();
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
}

// Text export: Windows-1252, every paragraph and line ended by CR LF, like the program's other
// text files; a character that code page has not is named, never written as something else.
TEST(WindowsText, BytesOfTheExport)
{
    QTextDocument doc;
    Memo::load(QString::fromUtf8("Café – “appeal”\tdue\nSecond\xE2\x80\xA8line\n\n\xE2\x80\xA2 item").toUtf8(),
               &doc);
    QString unheld;
    EXPECT_EQ(Memo::windowsText(&doc, &unheld),
              QByteArray("Caf\xE9 \x96 \x93"
                         "appeal\x94\tdue\r\nSecond\r\nline\r\n\r\n\x95 item\r\n"));
    EXPECT_TRUE(unheld.isEmpty());

    Memo::load(QString::fromUtf8("Price ≤ 5 ≤ 6 and 日本").toUtf8(), &doc);
    EXPECT_EQ(Memo::windowsText(&doc, &unheld), QByteArray("Price  5  6 and \r\n"));
    EXPECT_EQ(unheld, QString::fromUtf8("≤日本"));
}
