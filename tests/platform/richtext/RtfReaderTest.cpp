/*
 * Tests RtfReader, RtfWriter and Memo against RTF fixtures from several word processors and
 * against inline RTF strings. Each test reads into a QTextDocument and inspects character and
 * block formats, tables, pictures, page setup and plain text. Lengths in Qt formats are checked as
 * twips divided by 15. Helpers find the first block containing a string, the character format of
 * the fragment covering that string, and the names of image fragments in document order.
 * Round-trip tests read, write and read again, then compare dumpDocument output and the written
 * bytes.
 */
#include "DocumentDump.h"

#include "platform/richtext/Memo.h"
#include "platform/richtext/PageSetup.h"
#include "platform/richtext/Picture.h"
#include "platform/richtext/RtfError.h"
#include "platform/richtext/RtfReader.h"
#include "platform/richtext/RtfWriter.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <gtest/gtest.h>

using richtext::PageSetup;
using richtext::RtfReader;
using richtext::RtfWriter;
using richtexttest::dumpDocument;
using richtexttest::fixture;

namespace {

QTextBlock blockContaining(const QTextDocument &doc, const QString &text)
{
    // Returns the first block in document order whose text contains the string, or an invalid
    // block if none does.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        if (b.text().contains(text))
            return b;
    return {};
}

QTextCharFormat formatAt(const QTextDocument &doc, const QString &text)
{
    const QTextBlock b = blockContaining(doc, text);
    // This is the offset of the first occurrence within the block. When no block holds the text,
    // no fragment matches and formatAt returns a default format, so the checks fail instead of
    // crashing.
    const int at = int(b.text().indexOf(text));
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        // Fragment positions are document positions, so subtracting the block's position makes
        // them block-relative, like at. For example, with the block at 100 and a fragment at 105
        // of length 8, offsets 5 to 12 fall inside that fragment.
        if (f.position() - b.position() <= at && at < f.position() - b.position() + f.length())
            return f.charFormat();
    }
    return {};
}

QStringList imageNames(const QTextDocument &doc)
{
    QStringList names;
    // Collects image names in document order. The round-trip test relies on this order to pair the
    // pictures of two documents.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                names << it.fragment().charFormat().toImageFormat().name();
    return names;
}

} // namespace

TEST(RtfReader, WordPadLetterKeepsCharacterAndParagraphFormats)
{
    QTextDocument doc;
    RtfReader::read(fixture("wordpad-letter.rtf"), &doc);
    const QString text = doc.toPlainText();
    EXPECT_TRUE(text.startsWith("Riverside Medical Billing\n\nDecember 12, 2026")) << text.toStdString();

    const QTextCharFormat title = formatAt(doc, "Riverside");
    EXPECT_EQ(title.fontFamilies().toStringList(), QStringList{"Arial"});
    EXPECT_EQ(title.fontPointSize(), 14);
    EXPECT_EQ(title.fontWeight(), QFont::Bold);
    EXPECT_EQ(blockContaining(doc, "Riverside").blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);

    EXPECT_TRUE(formatAt(doc, "denied").fontItalic());
    EXPECT_EQ(formatAt(doc, "[~Total Charges~]").foreground().color(), QColor(255, 0, 0));
    // Text in the default colour must carry no foreground brush at all, rather than an explicit
    // black.
    EXPECT_FALSE(formatAt(doc, "were billed").hasProperty(QTextFormat::ForegroundBrush));
    EXPECT_TRUE(formatAt(doc, "Underlined").fontUnderline());
    // The underline must end with its word, so the following comma and space are not underlined.
    EXPECT_FALSE(formatAt(doc, ", ").fontUnderline());
    EXPECT_TRUE(formatAt(doc, "struck").fontStrikeOut());
    EXPECT_EQ(formatAt(doc, "marked").background().color(), QColor(0, 0, 255));
    EXPECT_EQ(formatAt(doc, "x").verticalAlignment(), QTextCharFormat::AlignNormal);

    const QTextBlockFormat body = blockContaining(doc, "Dear Sir").blockFormat();
    EXPECT_EQ(body.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignJustify);
    // RTF lengths are in twips, and Qt's block formats use units of 15 twips. A 360-twip
    // first-line indent is therefore 24, and 120 twips of space after is 8.
    EXPECT_DOUBLE_EQ(body.textIndent(), 360 / 15.0);
    EXPECT_DOUBLE_EQ(body.bottomMargin(), 120 / 15.0);

    // A list keeps its bullet as text, in a font that has it.
    const QTextBlock bullet = blockContaining(doc, "Admission:");
    // A list item is read as plain text: the bullet U+2022 and a tab. A 720-twip left margin with
    // a -360-twip first-line indent makes the bullet hang outside the text.
    EXPECT_TRUE(bullet.text().startsWith(QString(QChar(0x2022)) + "\tAdmission")) << bullet.text().toStdString();
    EXPECT_DOUBLE_EQ(bullet.blockFormat().leftMargin(), 720 / 15.0);
    EXPECT_DOUBLE_EQ(bullet.blockFormat().textIndent(), -360 / 15.0);

    const QList<QTextOption::Tab> tabs = blockContaining(doc, "Procedure").blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 2);
    EXPECT_DOUBLE_EQ(tabs[0].position, 2880 / 15.0);
    EXPECT_EQ(tabs[0].type, QTextOption::LeftTab);
    EXPECT_EQ(tabs[1].type, QTextOption::RightTab);

    const QTextBlock closing = blockContaining(doc, "Sincerely");
    // Line breaks inside a paragraph become QChar::LineSeparator, so the closing stays one block
    // with one format.
    EXPECT_EQ(closing.text(),
              QString("Sincerely,") + QChar::LineSeparator + "[~User Name~]" + QChar::LineSeparator
                  + "[~User Title~]");
    // ProportionalHeight 150 means 150 % line spacing.
    EXPECT_EQ(closing.blockFormat().lineHeightType(), QTextBlockFormat::ProportionalHeight);
    EXPECT_DOUBLE_EQ(closing.blockFormat().lineHeight(), 150);
    // No paper given: the letter editor's page.
    EXPECT_EQ(PageSetup::of(&doc), PageSetup());
}

TEST(RtfReader, WordLetterWithTableLogoLinkAndPageBreak)
{
    QTextDocument doc;
    RtfReader::read(fixture("word-letter.rtf"), &doc);
    const QString text = doc.toPlainText();
    // A letter has no page header of its own: the header's text is kept as its first paragraph.
    EXPECT_TRUE(text.startsWith("Page header that the letters never print\n")) << text.left(80).toStdString();
    EXPECT_FALSE(text.contains("Normal")) << "style sheet leaked";
    EXPECT_FALSE(text.contains("Clerk")) << "document information leaked";
    EXPECT_FALSE(text.contains("504b03")) << "theme data leaked";

    const PageSetup page = PageSetup::of(&doc);
    EXPECT_EQ(page.marginLeft, 1440);
    EXPECT_EQ(page.marginTop, 1080);
    EXPECT_EQ(page.paperWidth, 12240);

    // The PNG of the shape picture is shown, not the metafile kept for old readers.
    const QStringList images = imageNames(doc);
    // Only one image may appear. The shape's PNG is used and its metafile fallback is dropped.
    ASSERT_EQ(images.size(), 1);
    const auto logo = richtext::Picture::find(&doc, images.first());
    ASSERT_TRUE(logo.has_value());
    EXPECT_EQ(logo->kind, richtext::Picture::Png);
    EXPECT_TRUE(logo->data.startsWith("\x89PNG"));
    // widthTwips gives the picture's width in twips.
    EXPECT_EQ(logo->widthTwips(), 120);

    QTextCursor c(blockContaining(doc, "Procedure"));
    // The table is found through a cursor inside the cell holding "Procedure".
    QTextTable *table = c.currentTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->rows(), 2);
    EXPECT_EQ(table->columns(), 3);
    EXPECT_GT(table->format().border(), 0);
    EXPECT_EQ(table->cellAt(0, 2).firstCursorPosition().block().text(), "Amount");
    EXPECT_EQ(table->cellAt(0, 0).format().background().color(), QColor(0, 255, 255));
    EXPECT_EQ(table->cellAt(0, 1).format().background().style(), Qt::NoBrush);
    EXPECT_EQ(table->cellAt(1, 1).firstCursorPosition().block().text(), "99223");
    // Cell (1, 1) holds two paragraphs, so its first and last cursor positions fall in different
    // blocks.
    EXPECT_EQ(table->cellAt(1, 1).lastCursorPosition().block().text(), "Initial hospital care");
    EXPECT_EQ(table->cellAt(1, 2).firstCursorPosition().block().text(), "$1,250.00");
    // The column width is the gap between cell edges 6125 and 3008, which is 3117 twips, divided
    // by 15.
    EXPECT_DOUBLE_EQ(table->format().columnWidthConstraints().at(1).rawValue(), (6125 - 3008) / 15.0);
    EXPECT_EQ(table->cellAt(0, 2).firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
              Qt::AlignRight);

    const QTextCharFormat link = formatAt(doc, "our appeals page");
    // A hyperlink field becomes an anchor carrying the link, and the text before it stays a plain
    // run.
    EXPECT_TRUE(link.isAnchor());
    EXPECT_EQ(link.anchorHref(), "https://example.org/appeals");
    EXPECT_TRUE(link.fontUnderline());
    EXPECT_FALSE(formatAt(doc, "See our").isAnchor());

    const QTextBlock two = blockContaining(doc, "Page two text.");
    EXPECT_EQ(two.text(), "Page two text.");
    // The paragraph after the page break must carry PageBreak_AlwaysBefore, which is what the
    // Paginator tests rely on for page two.
    EXPECT_EQ(two.blockFormat().pageBreakPolicy(), QTextFormat::PageBreak_AlwaysBefore);
    EXPECT_EQ(blockContaining(doc, "Second page").text(), "Second page starts here");
}

TEST(RtfReader, LibreOfficeLetterSectionPageAndTabs)
{
    QTextDocument doc;
    RtfReader::read(fixture("libreoffice-letter.rtf"), &doc);
    const PageSetup page = PageSetup::of(&doc);
    // Margins set on the section override those of the document.
    EXPECT_EQ(page.marginLeft, 1134) << "the section's margins win";
    EXPECT_EQ(page.marginBottom, 1134);
    EXPECT_EQ(formatAt(doc, "Appeal of").fontFamilies().toStringList(), QStringList{"Liberation Serif"});
    EXPECT_EQ(formatAt(doc, "Appeal of").fontPointSize(), 16);
    EXPECT_EQ(formatAt(doc, "[~Patient Name~]").fontFamilies().toStringList(), QStringList{"Liberation Sans"});
    EXPECT_EQ(formatAt(doc, "[~Patient Name~]").foreground().color(), QColor(197, 0, 11));
    const QTextBlock body = blockContaining(doc, "The patient");
    EXPECT_TRUE(body.text().contains(QString::fromUtf8("Café and naïve"))) << body.text().toStdString();
    EXPECT_TRUE(body.text().contains(QString::fromUtf8("“like this”")));
    EXPECT_DOUBLE_EQ(body.blockFormat().leftMargin(), 567 / 15.0);
    EXPECT_EQ(blockContaining(doc, "Centred").blockFormat().pageBreakPolicy(),
              QTextFormat::PageBreak_AlwaysBefore);
    const QList<QTextOption::Tab> tabs = blockContaining(doc, "Item").blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 3);
    EXPECT_EQ(tabs[1].type, QTextOption::CenterTab);
    EXPECT_EQ(tabs[2].type, QTextOption::DelimiterTab);
    // The document's default tab width of 709 twips becomes the tab stop distance: 709 / 15, about
    // 47.3.
    EXPECT_EQ(doc.defaultTextOption().tabStopDistance(), 709 / 15.0);
}

TEST(RtfReader, CodePagesAndUnicodeEscapes)
{
    QTextDocument doc;
    RtfReader::read(fixture("codepages.rtf"), &doc);
    const QStringList lines = doc.toPlainText().split('\n');
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], QString::fromUtf8("Привет"));
    EXPECT_EQ(lines[1], QString::fromUtf8("Zajęć"));
    EXPECT_EQ(lines[2], QString::fromUtf8("Euro € and été"));
    EXPECT_EQ(lines[3], QString::fromUtf8("日本"));
    EXPECT_EQ(lines[4], QString::fromUtf8("Snowman ☃ and smile 😀 end"));
    EXPECT_EQ(lines[5], QString::fromUtf8("Greek αβ. Tail"));
    // A font's name is read in its own code page.
    QTextDocument names;
    // \fcharset128 gives the font its own code page, and the bytes of its name must be decoded
    // with that code page, not the document's.
    RtfReader::read(
        "{\\rtf1{\\fonttbl{\\f0\\fnil\\fcharset128 \\'82\\'6c\\'82\\'72 \\'96\\'be\\'92\\'a9;}}\\f0 x\\par}",
        &names);
    EXPECT_EQ(names.begin().charFormat().fontFamilies().toStringList(),
              QStringList{QString::fromUtf8("ＭＳ 明朝")});
    QTextDocument again;
    // Writing and rereading must keep the decoded font name unchanged.
    RtfReader::read(RtfWriter::write(&names), &again);
    EXPECT_EQ(dumpDocument(&again), dumpDocument(&names));
}

TEST(RtfReader, FieldsShowTheirResultAndObjectsAreNotFollowed)
{
    QTextDocument doc;
    RtfReader::read(fixture("hyperlinks.rtf"), &doc);
    const QString text = doc.toPlainText();
    // Links to a web address, a mail address and a bookmark ("#terms") each keep their target as
    // the anchor href.
    EXPECT_EQ(formatAt(doc, "the agency").anchorHref(), "http://www.cms.gov/appeals");
    EXPECT_EQ(formatAt(doc, "appeals@example.org").anchorHref(), "mailto:appeals@example.org");
    EXPECT_EQ(formatAt(doc, "to the terms").anchorHref(), "#terms");
    EXPECT_FALSE(formatAt(doc, " or write").isAnchor());
    EXPECT_TRUE(text.contains("Page 1 of the letter."));
    EXPECT_TRUE(text.contains("Included: shown result only; ."));
    // An include field shows only its stored result, and the file it names is never read.
    EXPECT_FALSE(text.contains("root:")) << "an included file was read";
    EXPECT_TRUE(text.contains("Object: object result end."));
    // An embedded object contributes only its result text, never its hidden data.
    EXPECT_FALSE(text.contains("must not show"));
    EXPECT_FALSE(text.contains("secret"));
    EXPECT_TRUE(text.endsWith("Done."));
    EXPECT_TRUE(imageNames(doc).isEmpty());
}

TEST(RtfReader, MetafileBecomesPlaceholderOfItsSize)
{
    QTextDocument doc;
    RtfReader::read(fixture("wmf-picture.rtf"), &doc);
    const QStringList images = imageNames(doc);
    ASSERT_EQ(images.size(), 2);
    const auto wmf = richtext::Picture::find(&doc, images[0]);
    ASSERT_TRUE(wmf.has_value());
    EXPECT_EQ(wmf->kind, richtext::Picture::Wmf);
    // The metafile keeps its own picw, while the shown image is a placeholder of the picture's
    // size.
    EXPECT_EQ(wmf->picw, 2117);
    const QImage shown = doc.resource(QTextDocument::ImageResource, QUrl(images[0])).value<QImage>();
    EXPECT_EQ(shown.size(), QSize(80, 48));
    // Text after the picture keeps 10 pt, so the picture's group does not change the surrounding
    // formatting.
    EXPECT_EQ(formatAt(doc, "after the logo").fontPointSize(), 10);
    const QImage bitmap = doc.resource(QTextDocument::ImageResource, QUrl(images[1])).value<QImage>();
    // The second picture is a bitmap decoded to 8 x 4 pixels, and its first pixel is the logo
    // blue.
    EXPECT_EQ(bitmap.size(), QSize(8, 4));
    EXPECT_EQ(bitmap.pixelColor(0, 0), QColor(0x20, 0x40, 0xa0));
}

// Read, write, read again: the document must come back unchanged, and writing the
// same document twice gives the same bytes.
class RtfRoundTrip : public ::testing::TestWithParam<const char *>
{ };

TEST_P(RtfRoundTrip, ReadWriteReadKeepsTheDocument)
{
    QTextDocument first;
    RtfReader::read(fixture(GetParam()), &first);
    const QByteArray written = RtfWriter::write(&first);
    // Writing the same document twice must give identical bytes.
    EXPECT_EQ(written, RtfWriter::write(&first));
    QTextDocument second;
    RtfReader::read(written, &second);
    EXPECT_EQ(dumpDocument(&first).toStdString(), dumpDocument(&second).toStdString()) << written.toStdString();
    // Writing the reread document must give the bytes of the first write again, so the document is
    // stable after one round trip.
    EXPECT_EQ(written, RtfWriter::write(&second));

    // Pictures come back byte for byte.
    const QStringList before = imageNames(first);
    const QStringList after = imageNames(second);
    ASSERT_EQ(before.size(), after.size());
    // Pictures are paired by index, which relies on imageNames listing them in the same order in
    // both documents.
    for (int i = 0; i < before.size(); ++i) {
        const auto a = richtext::Picture::find(&first, before[i]);
        const auto b = richtext::Picture::find(&second, after[i]);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(a->data, b->data);
        EXPECT_EQ(a->kind, b->kind);
        EXPECT_EQ(a->picw, b->picw);
        EXPECT_EQ(a->pich, b->pich);
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RtfRoundTrip,
                         ::testing::Values("wordpad-letter.rtf", "word-letter.rtf", "libreoffice-letter.rtf",
                                           "codepages.rtf", "hyperlinks.rtf", "wmf-picture.rtf"));

TEST(RtfWriter, EscapesTextAndWritesPageSetUp)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    // The text mixes RTF's special characters, a literal "\par", a tab, a code-page character (€)
    // and one outside code page 1252 (☃).
    c.insertText(QString::fromUtf8("Braces {x} back\\slash \\par tab\there € ☃"));
    PageSetup page;
    page.paperWidth = 16838;
    page.paperHeight = 11906;
    page.landscape = true;
    page.marginLeft = 720;
    // Only the paper size, orientation and left margin differ from a default PageSetup, and all of
    // them must survive the reread.
    page.applyTo(&doc);
    const QByteArray rtf = RtfWriter::write(&doc);
    EXPECT_TRUE(rtf.contains("\\paperw16838\\paperh11906\\margl720")) << rtf.toStdString();
    EXPECT_TRUE(rtf.contains("\\landscape"));
    EXPECT_TRUE(rtf.contains("\\{x\\}"));
    // The doubled backslash keeps the literal "\par" from being read as a paragraph mark.
    EXPECT_TRUE(rtf.contains("\\\\par"));
    EXPECT_TRUE(rtf.contains("\\'80"));
    EXPECT_TRUE(rtf.contains("\\u9731?"));
    QTextDocument back;
    RtfReader::read(rtf, &back);
    EXPECT_EQ(back.toPlainText(), doc.toPlainText());
    EXPECT_EQ(PageSetup::of(&back), page);
}

TEST(RtfWriter, ListsFromTheEditorKeepTheirBulletsAndNumbers)
{
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText("Claims:");
    c.insertList(QTextListFormat::ListDisc);
    c.insertText("first");
    c.insertBlock();
    c.insertText("second");
    // A block with an empty format ends the bullet list, and createList then starts a separate
    // numbered list.
    c.insertBlock(QTextBlockFormat());
    c.createList(QTextListFormat::ListDecimal);
    c.insertText("one");
    c.insertBlock();
    c.insertText("two");
    QTextDocument back;
    RtfReader::read(RtfWriter::write(&doc), &back);
    const QString bullet(QChar(0x2022));
    // Lists from the editor come back as text: "•" or the item number, then a tab.
    EXPECT_EQ(back.toPlainText(), "Claims:\n" + bullet + "\tfirst\n" + bullet + "\tsecond\n1.\tone\n2.\ttwo");
    const QTextBlockFormat f = back.findBlockByNumber(1).blockFormat();
    // Block 1 ("first") must have a hanging indent: a positive left margin with a negative
    // first-line indent.
    EXPECT_GT(f.leftMargin(), 0);
    EXPECT_LT(f.textIndent(), 0);
}

TEST(RtfWriter, PictureFromTheEditorIsWrittenAsPng)
{
    QTextDocument doc;
    QImage image(5, 3, QImage::Format_RGB32);
    image.fill(Qt::green);
    doc.addResource(QTextDocument::ImageResource, QUrl("inserted.png"), image);
    QTextCursor c(&doc);
    QTextImageFormat f;
    f.setName("inserted.png");
    f.setWidth(50);
    f.setHeight(30);
    c.insertImage(f);
    QTextDocument back;
    RtfReader::read(RtfWriter::write(&doc), &back);
    const QStringList images = imageNames(back);
    ASSERT_EQ(images.size(), 1);
    const auto pict = richtext::Picture::find(&back, images.first());
    ASSERT_TRUE(pict.has_value());
    EXPECT_EQ(pict->kind, richtext::Picture::Png);
    // The image is shown 50 units wide, and 50 × 15 = 750 twips.
    EXPECT_EQ(pict->widthTwips(), 750);
    // The pixel check proves the picture's bytes were written, not just a placeholder.
    EXPECT_EQ(back.resource(QTextDocument::ImageResource, QUrl(images.first())).value<QImage>().pixelColor(1, 1),
              QColor(Qt::green));
}

TEST(Memo, PlainTextMemoAndRtfMemo)
{
    struct Case
    {
        QByteArray memo;
        QString text;
    };
    // CRLF becomes "\n". A lone 0xE9 byte that is not valid UTF-8 is read as a single-byte
    // character, and the trailing 0x1A is dropped. Valid UTF-8 is decoded as UTF-8, and leading
    // spaces before "{\rtf1" still mark RTF.
    const Case cases[] = {
        {"Plain note\r\nsecond line", "Plain note\nsecond line"},
        {"Caf\xe9 {not rtf}\x1a", QString::fromUtf8("Café {not rtf}")},
        {"Caf\xc3\xa9", QString::fromUtf8("Café")},
        {"  {\\rtf1 {\\b Bold} text\\par}", "Bold text"},
        {"", ""},
    };
    for (const Case &c : cases) {
        QTextDocument doc;
        richtext::loadMemo(c.memo, &doc);
        EXPECT_EQ(doc.toPlainText(), c.text) << c.memo.toStdString();
        // Loading a memo must not leave the document marked as modified.
        EXPECT_FALSE(doc.isModified());
    }
}

TEST(Memo, PlainTextKeepsEveryCharacterThroughASave)
{
    const QByteArray memos[] = {
        QByteArray("bell\x07 escape\x1b start\x01 end"),
        QByteArray("form\x0c feed and unit\x1f separator"),
        QByteArray("tab\there and a brace { and a backslash \\"),
    };
    for (const QByteArray &memo : memos) {
        QTextDocument doc;
        richtext::loadMemo(memo, &doc);
        const QString text = doc.toPlainText();
        QTextDocument again;
        richtext::loadMemo(richtext::Memo::save(&doc), &again);
        EXPECT_EQ(again.toPlainText(), text) << memo.toStdString();
        // Control characters, braces and backslashes in plain text must come back exactly after a
        // save and reload.
        EXPECT_EQ(again.toPlainText(), QString::fromLatin1(memo)) << memo.toStdString();
    }
}

TEST(Memo, InsertJoinsHeaderLetterAndFooterKeepingFormats)
{
    QTextDocument letter;
    richtext::loadMemo(fixture("wmf-picture.rtf"), &letter);
    QTextCursor c(&letter);
    c.movePosition(QTextCursor::End);
    c.insertBlock();
    // Inserting RTF at a cursor keeps its own formats: \fs30 is 15 pt, and \b is bold.
    richtext::Memo::insert(c, "{\\rtf1{\\fonttbl{\\f0 Courier New;}}\\f0\\fs30\\b Footer\\par}");
    EXPECT_TRUE(letter.toPlainText().endsWith("Footer"));
    EXPECT_EQ(formatAt(letter, "Footer").fontPointSize(), 15);
    EXPECT_EQ(formatAt(letter, "Footer").fontWeight(), QFont::Bold);
    QTextDocument other;
    QTextCursor o(&other);
    // Inserting into an empty document also adds the pictures' resources, which is why
    // Picture::find can locate them.
    richtext::Memo::insert(o, fixture("wmf-picture.rtf"));
    ASSERT_EQ(imageNames(other).size(), 2);
    EXPECT_TRUE(richtext::Picture::find(&other, imageNames(other).first()).has_value());
}

// A table keeps its columns, borders and padding through reading and writing, as
// WordPad, Word and LibreOffice write them (LibreOffice puts the padding on the cells,
// with Word's swapped \clpadt for the left side).
TEST(RtfReader, TablesKeepColumnsBordersAndPadding)
{
    struct Case
    {
        const char *fixture;
        QList<double> widths; // twips
        int left;             // \trleft
    };
    // Every fixture uses a \trleft of -108 and 108-twip cell padding. Word's widths add up to 9350
    // twips.
    const Case cases[] = {
        {"wordpad-table.rtf", {2160, 1350, 1350}, -108},
        {"word-letter.rtf", {3116, 3117, 3117}, -108},
        {"libreoffice-table.rtf", {2400, 1300, 1300}, -108},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fixture);
        QTextDocument doc;
        RtfReader::read(fixture(c.fixture), &doc);
        QTextCursor at(blockContaining(doc, "Amount"));
        QTextTable *table = at.currentTable();
        ASSERT_NE(table, nullptr);
        // Round 0 checks the table as read from the fixture. Round 1 checks it after writing and
        // rereading, so the writer must keep every value.
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            const QTextTableFormat tf = table->format();
            // \trleft is where the first cell's text starts; its border stands the padding before.
            EXPECT_NEAR(tf.leftMargin() * 15, c.left - 108, 1);
            ASSERT_EQ(tf.columnWidthConstraints().size(), c.widths.size());
            for (int i = 0; i < c.widths.size(); ++i)
                EXPECT_NEAR(tf.columnWidthConstraints()[i].rawValue() * 15, c.widths[i], 1) << i;
            for (int r = 0; r < table->rows(); ++r) {
                for (int col = 0; col < table->columns(); ++col) {
                    const QTextTableCellFormat cf = table->cellAt(r, col).format().toTableCellFormat();
                    EXPECT_NEAR(cf.leftPadding() * 15, 108, 1);
                    EXPECT_NEAR(cf.rightPadding() * 15, 108, 1);
                    for (double border : {cf.topBorder(), cf.leftBorder(), cf.bottomBorder(), cf.rightBorder()})
                        EXPECT_NEAR(border * 15, 10, 1) << r << "," << col;
                }
            }
            const QByteArray written = RtfWriter::write(&doc);
            EXPECT_TRUE(written.contains("\\clbrdrl\\brdrs\\brdrw10")) << written.toStdString();
            EXPECT_TRUE(written.contains("\\trpaddl108")) << written.toStdString();
            EXPECT_TRUE(written.contains("\\trleft" + QByteArray::number(c.left))) << written.toStdString();
            RtfReader::read(written, &doc);
            at = QTextCursor(blockContaining(doc, "Amount"));
            // The table is looked up again after rereading.
            table = at.currentTable();
            ASSERT_NE(table, nullptr);
        }
    }
}

// A bullet read from the Symbol font is written as the bullet character in a text
// font, so that other word processors show "•" and not the symbol font's private code.
TEST(RtfWriter, SymbolBulletsAreWrittenAsText)
{
    for (const char *name : {"wordpad-letter.rtf", "wordpad-table.rtf", "libreoffice-table.rtf"}) {
        SCOPED_TRACE(name);
        QTextDocument doc;
        RtfReader::read(fixture(name), &doc);
        EXPECT_TRUE(doc.toPlainText().contains(QChar(0x2022)));
        // U+F0B7 is the Symbol font's bullet code, which must be replaced by U+2022.
        EXPECT_FALSE(doc.toPlainText().contains(QChar(0xF0B7)));
        const QByteArray written = RtfWriter::write(&doc);
        EXPECT_FALSE(written.contains("Symbol;")) << written.toStdString();
        EXPECT_TRUE(written.contains("\\'95")) << written.toStdString(); // the bullet in code page 1252
    }
}

// A letter from another word processor with page headers and footers keeps their text, as its
// first and last paragraphs, in the order header, body, footer; the body's paragraph that was
// pending when a header began goes on unbroken.
TEST(RtfReader, PageHeadersAndFootersBecomeTheFirstAndLastParagraphs)
{
    struct Case
    {
        const char *name;
        const char *rtf;
        const char *text;
    };
    // clang-format off
    const Case cases[] = {
        {"header and footer", R"({\rtf1\ansi{\header\pard Clinic Letterhead\par}{\footer\pard Page footer}\pard Dear Reviewer,\par Body.\par})", "Clinic Letterhead\nDear Reviewer,\nBody.\nPage footer"},
        {"first-page variants", R"({\rtf1\ansi\titlepg{\headerf\pard First head\par}{\footerf\pard First foot\par}Text\par})", "First head\nText\nFirst foot"},
        {"mid-paragraph header", R"({\rtf1\ansi Dear {\header Head\par} Reviewer\par})", "Head\nDear  Reviewer"},
        {"header cut short", R"({\rtf1\ansi Body\par{\header Head)", "Head\nBody"},
        {"nested header skipped", R"({\rtf1\ansi{\header Outer{\footer inner}\par}Body\par})", "Outer\nBody"},
    };
    // clang-format on
    for (const Case &c : cases) {
        QTextDocument doc;
        RtfReader::read(QByteArray(c.rtf), &doc);
        // The cases cover the following: the text of \headerf and \footerf is kept like that of
        // \header and \footer. A header opening mid-paragraph leaves the two body halves joined,
        // hence the double space in "Dear  Reviewer". An unterminated header still comes first. A
        // footer nested inside a header is dropped.
        EXPECT_EQ(doc.toPlainText(), QString::fromLatin1(c.text)) << c.name;
    }
}
