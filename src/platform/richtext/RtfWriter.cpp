/*
 * Turns a QTextDocument into one RTF byte string in two passes over the same frame tree. The first
 * pass, collect, records every font family and colour in first-seen order. The second pass,
 * writeFrame, writeTable, writeBlock and writeFragment, appends the body to mBody and can still
 * add entries through fontIndex and colorIndex. Only then does run build the font and colour
 * tables, so every index used in the body has an entry. Paragraphs and fragments all write their
 * text through writeText, the one escaper. RtfWriter::write makes a new Writer for each document.
 */
#include "platform/richtext/RtfWriter.h"

#include "platform/richtext/DocumentProperties.h"
#include "platform/richtext/PageSetup.h"
#include "platform/richtext/Picture.h"
#include "platform/richtext/RtfCharset.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <cmath>

namespace richtext {

namespace {

// Screen pixels to RTF twips, also used for picture goal sizes: 24 px gives 360 twips.
constexpr double kTwipsPerPx = 15.0;

// Rounds to the nearest twip, halves away from zero: 1.5 px gives 22.5, written as 23, and -24 px
// gives -360.
int twips(double px)
{
    return int(std::lround(px * kTwipsPerPx));
}

// Decimal ASCII digits, the form every numeric control-word parameter takes.
QByteArray num(qint64 v)
{
    return QByteArray::number(v);
}

// The one family Word uses to pick a substitute when a font is missing.
const char *familyKeyword(const QString &name)
{
    // Matching is by case-insensitive substring, and the first test that matches wins. "Times New
    // Roman" gives \froman, "DejaVu Sans Mono" skips the serif test because of "sans" and gives
    // \fmodern, and "Liberation Sans" gives \fswiss.
    const QString n = name.toLower();
    if (n.contains(QLatin1String("times"))
        || (n.contains(QLatin1String("serif")) && !n.contains(QLatin1String("sans")))
        || n.contains(QLatin1String("roman")) || n.contains(QLatin1String("georgia"))
        || n.contains(QLatin1String("garamond")))
        return "\\froman";
    if (n.contains(QLatin1String("courier")) || n.contains(QLatin1String("mono"))
        || n.contains(QLatin1String("consol")))
        return "\\fmodern";
    if (n == QLatin1String("symbol") || n.startsWith(QLatin1String("wingdings"))
        || n.startsWith(QLatin1String("webdings")))
        return "\\ftech";
    if (n.contains(QLatin1String("arial")) || n.contains(QLatin1String("helvetica"))
        || n.contains(QLatin1String("sans")) || n.contains(QLatin1String("verdana"))
        || n.contains(QLatin1String("tahoma")) || n.contains(QLatin1String("calibri")))
        return "\\fswiss";
    // An unrecognised family gets the "unknown" family keyword.
    return "\\fnil";
}

// Holds the state of one conversion: the font and colour tables being built, the body text and the
// current paragraph's text font.
class Writer
{
public:
    explicit Writer(const QTextDocument *doc)
        : mDoc(doc)
        , mPage(PageSetup::of(doc))
    {
        // Text without a font of its own is in the document's default font; a document
        // that was never given one (a new blank letter) is in the letters' default, Arial 11,
        // not in whatever font the desktop uses for its windows.
        const QFont font = doc->defaultFont();
        // A zero resolve mask means no font attribute was ever set on the document, so the default
        // font is only the platform's.
        const bool given = font.resolveMask() != 0;
        mDefaultFamily = given ? font.family() : QString();
        if (mDefaultFamily.isEmpty())
            mDefaultFamily = QStringLiteral("Arial");
        // pointSizeF is not positive when the size was set in pixels or not at all, so 11 pt is
        // used then.
        mDefaultSize = given && font.pointSizeF() > 0 ? font.pointSizeF() : 11.0;
    }

    QByteArray run();

private:
    const QTextDocument *mDoc;
    PageSetup mPage;
    QString mDefaultFamily;
    double mDefaultSize;
    // The position in this list is the \f number, so the first family recorded becomes \f0, the
    // \deff0 default.
    QStringList mFonts;
    // Entry i is written as colour-table entry i + 1, because entry 0 is the automatic colour.
    QList<QRgb> mColors;
    QByteArray mBody;
    // Set by writeBlock before the paragraph's fragments are written; writeFragment puts
    // symbol-font text into this family.
    QString mTextFamily;

    QString family(const QTextCharFormat &f) const;
    int fontIndex(const QString &name);
    int colorIndex(const QColor &c);
    void collect(QTextFrame *frame);
    void collectBlock(const QTextBlock &block);
    void writeFrame(QTextFrame *frame, bool inTable);
    void writeTable(QTextTable *table);
    void writeBlock(const QTextBlock &block, bool inTable, bool lastInCell);
    void writeFragment(const QTextFragment &fragment);
    static bool hasPrivateUse(const QString &text);
    // The font of a paragraph's text, for characters read from a symbol font.
    QString textFamily(const QTextBlock &block) const;
    void writeImage(const QTextImageFormat &format);
    QByteArray charProps(const QTextCharFormat &f);
    void writeText(const QString &text, const QString &font);
    QByteArray userProperties();
    int textWidthTwips() const
    {
        // Page width less left and right margins, in twips; percentage column widths are taken
        // from it.
        return int(mPage.pageSizeTwips().width()) - mPage.marginLeft - mPage.marginRight;
    }
};

QString Writer::family(const QTextCharFormat &f) const
{
    // The first listed family wins; an empty list or empty first name falls back to the document
    // default.
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        return families.first();
    return mDefaultFamily;
}

// Linear search, so a family repeated in the document keeps its first index; a new one is appended
// and gets the next index.
int Writer::fontIndex(const QString &name)
{
    int i = int(mFonts.indexOf(name));
    if (i < 0) {
        mFonts.append(name);
        i = int(mFonts.size() - 1);
    }
    return i;
}

int Writer::colorIndex(const QColor &c)
{
    // Alpha is dropped, so colours that differ only in transparency share one table entry.
    const QRgb rgb = c.rgb() & 0xffffff;
    int i = int(mColors.indexOf(rgb));
    if (i < 0) {
        mColors.append(rgb);
        i = int(mColors.size() - 1);
    }
    return i + 1; // entry 0 is the automatic colour
}

void Writer::collectBlock(const QTextBlock &block)
{
    // Records the same fonts and colours that charProps will ask for, so the table order follows
    // the text order.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextCharFormat f = it.fragment().charFormat();
        fontIndex(family(f));
        if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
            colorIndex(f.foreground().color());
        if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
            colorIndex(f.background().color());
    }
    // An empty paragraph has no fragments, so the font it is typed in comes from the block's own
    // character format.
    if (block.begin().atEnd())
        fontIndex(family(block.charFormat()));
    // The paragraph's text font is recorded as well, because symbol-font fragments may be
    // rewritten in it.
    fontIndex(textFamily(block));
}

void Writer::collect(QTextFrame *frame)
{
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame())
            collect(child);
        else
            collectBlock(it.currentBlock());
    }
}

QByteArray Writer::charProps(const QTextCharFormat &f)
{
    // \plain first resets every character property, so each group states its whole format and
    // nothing leaks in from earlier groups.
    QByteArray out = "\\plain";
    out += "\\f" + num(fontIndex(family(f)));
    const double size = f.fontPointSize() > 0 ? f.fontPointSize() : mDefaultSize;
    // RTF sizes are in half-points: 11 pt gives \fs22 and 10.5 pt gives \fs21.
    out += "\\fs" + num(std::lround(size * 2));
    // Anything from DemiBold up counts as bold, because RTF has only on and off.
    if (f.fontWeight() >= QFont::DemiBold)
        out += "\\b";
    if (f.fontItalic())
        out += "\\i";
    if (f.fontUnderline())
        out += "\\ul";
    if (f.fontStrikeOut())
        out += "\\strike";
    // Only a brush that is actually set gets a colour; an unset foreground keeps the automatic
    // colour.
    if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().style() != Qt::NoBrush)
        out += "\\cf" + num(colorIndex(f.foreground().color()));
    if (f.hasProperty(QTextFormat::BackgroundBrush) && f.background().style() != Qt::NoBrush)
        out += "\\highlight" + num(colorIndex(f.background().color()));
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        out += "\\super";
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        out += "\\sub";
    return out;
}

void Writer::writeText(const QString &text, const QString &font)
{
    const bool symbol = RtfCharset::isSymbolFont(font);
    for (QChar qc : text) {
        const char16_t c = qc.unicode();
        switch (c) {
        case u'\\': mBody += "\\\\"; continue;
        case u'{': mBody += "\\{"; continue;
        case u'}': mBody += "\\}"; continue;
        case u'\t': mBody += "\\tab "; continue;
        case 0x2028: mBody += "\\line "; continue;
        case 0x00A0: mBody += "\\~"; continue;
        case 0x2011: mBody += "\\_"; continue;
        default: break;
        }
        // Control characters below 0x20 become hex escapes, for example 0x07 gives \'07.
        if (c < 0x20) {
            // A control character typed or imported into a plain memo stays what it was.
            mBody += "\\'" + QByteArray::number(int(c), 16).rightJustified(2, '0');
            continue;
        }
        // In a symbol font a character the font can show is written as that font's byte, which
        // \fcharset2 tells the reader to take as is.
        if (symbol) {
            const int b = RtfCharset::toSymbol(font, c);
            if (b >= 0) {
                if (b < 0x80)
                    mBody += char(b);
                else
                    mBody += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
                continue;
            }
        }
        // ASCII is written unescaped; the RTF specials among it have already been handled above.
        if (c < 0x80) {
            mBody += char(c);
            continue;
        }
        // The header declares \ansicpg1252, so a hex escape of the mapped byte gives back the same
        // character.
        const int b = RtfCharset::toCp1252(c);
        if (b >= 0) {
            mBody += "\\'" + QByteArray::number(b, 16).rightJustified(2, '0');
            continue;
        }
        mBody += "\\u" + num(c > 32767 ? int(c) - 65536 : int(c)) + "?";
    }
}

void Writer::writeImage(const QTextImageFormat &format)
{
    // A picture the document keeps original bytes for is written with those bytes and their own
    // kind and sizes.
    const std::optional<Picture> original = Picture::find(mDoc, format.name());
    Picture pict;
    if (original) {
        pict = *original;
    } else {
        // A picture put in by the editor: written as PNG from what the document shows.
        const QVariant res = mDoc->resource(QTextDocument::ImageResource, QUrl(format.name()));
        QImage image;
        if (res.canConvert<QImage>())
            image = res.value<QImage>();
        else if (res.canConvert<QPixmap>())
            image = res.value<QPixmap>().toImage();
        // When the resource is missing or cannot be turned into an image, nothing is written and
        // the picture is left out of the RTF.
        if (image.isNull())
            return;
        QBuffer buffer(&pict.data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pict.kind = Picture::Png;
        pict.picw = image.width();
        pict.pich = image.height();
        // The goal size uses the same 15 twips per pixel as twips(), so a 200 px wide image has
        // \picwgoal3000.
        pict.picwGoal = image.width() * 15;
        pict.pichGoal = image.height() * 15;
    }
    // A size set on the image format in the document wins over the picture's own size; 0 or less
    // means none was set.
    const int goalW = format.width() > 0 ? twips(format.width()) : pict.widthTwips();
    const int goalH = format.height() > 0 ? twips(format.height()) : pict.heightTwips();
    mBody += "{\\pict";
    switch (pict.kind) {
    case Picture::Png: mBody += "\\pngblip"; break;
    case Picture::Jpeg: mBody += "\\jpegblip"; break;
    case Picture::Dib: mBody += "\\dibitmap0"; break;
    case Picture::Wmf: mBody += "\\wmetafile" + num(pict.wmfMapMode); break;
    case Picture::Emf: mBody += "\\emfblip"; break;
    }
    mBody += "\\picw" + num(pict.picw) + "\\pich" + num(pict.pich) + "\\picwgoal" + num(goalW) + "\\pichgoal"
        + num(goalH) + "\r\n";
    const QByteArray hex = pict.data.toHex();
    // The picture data is written as hex in lines of 128 characters, which is 64 bytes a line.
    for (qsizetype i = 0; i < hex.size(); i += 128)
        mBody += hex.mid(i, 128) + "\r\n";
    mBody += "}";
}

bool Writer::hasPrivateUse(const QString &text)
{
    // U+E000 to U+F8FF is the Basic Multilingual Plane's private use area, where symbol fonts keep
    // their glyphs.
    for (QChar c : text)
        if (c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF)
            return true;
    return false;
}

QString Writer::textFamily(const QTextBlock &block) const
{
    // The paragraph's first fragment that is not in a symbol font decides; if there is none, the
    // block's own format decides, and a symbol default font falls back to Arial.
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QString name = family(it.fragment().charFormat());
        if (!RtfCharset::isSymbolFont(name))
            return name;
    }
    const QString name = family(block.charFormat());
    if (!RtfCharset::isSymbolFont(name))
        return name;
    return RtfCharset::isSymbolFont(mDefaultFamily) ? QStringLiteral("Arial") : mDefaultFamily;
}

void Writer::writeFragment(const QTextFragment &fragment)
{
    const QTextCharFormat f = fragment.charFormat();
    // Each image is one object-replacement character, so a fragment of n of them with one format
    // writes the picture n times.
    if (f.isImageFormat()) {
        const QString text = fragment.text();
        const QTextImageFormat img = f.toImageFormat();
        for (qsizetype i = 0; i < text.size(); ++i)
            writeImage(img);
        return;
    }
    QTextCharFormat written = f;
    const QString text = fragment.text();
    // Text with private-use characters stays in the symbol font and goes through
    // RtfCharset::toSymbol in writeText.
    if (RtfCharset::isSymbolFont(family(f)) && !hasPrivateUse(text)) {
        // Read text in a symbol font is Unicode already (a bullet is U+2022): it is
        // written as text in the paragraph's font, so that every word processor
        // shows the same character instead of the symbol font's private code.
        written.setFontFamilies(QStringList{mTextFamily});
    }
    // Each fragment is its own group, so its formatting ends with the closing brace.
    mBody += "{" + charProps(written) + " ";
    writeText(text, family(written));
    mBody += "}";
}

void Writer::writeBlock(const QTextBlock &block, bool inTable, bool lastInCell)
{
    const QTextBlockFormat bf = block.blockFormat();
    // Must be set before any fragment is written, because writeFragment reads it.
    mTextFamily = textFamily(block);
    mBody += "\\pard";
    if (inTable)
        mBody += "\\intbl";
    const Qt::Alignment align = bf.alignment() & Qt::AlignHorizontal_Mask;
    // Alignments are tested centre, justify, right; left is RTF's default and writes nothing.
    if (align & Qt::AlignHCenter)
        mBody += "\\qc";
    else if (align & Qt::AlignJustify)
        mBody += "\\qj";
    else if (align & Qt::AlignRight)
        mBody += "\\qr";
    // A list made in the editor is written as its bullets or numbers in text with a
    // hanging indent, which every word processor shows alike.
    QTextList *list = block.textList();
    double left = bf.leftMargin();
    double indent = bf.textIndent();
    // The list level adds its indent steps to the left margin. Level 1 with indentWidth 40 gives
    // left 40 px, and with no first-line indent set gives \li600\fi-360, so the marker hangs 24 px
    // out.
    if (list) {
        left += list->format().indent() * mDoc->indentWidth();
        if (indent == 0)
            indent = -24;
    }
    if (left != 0)
        mBody += "\\li" + num(twips(left));
    if (bf.rightMargin() != 0)
        mBody += "\\ri" + num(twips(bf.rightMargin()));
    if (indent != 0)
        mBody += "\\fi" + num(twips(indent));
    if (bf.topMargin() != 0)
        mBody += "\\sb" + num(twips(bf.topMargin()));
    if (bf.bottomMargin() != 0)
        mBody += "\\sa" + num(twips(bf.bottomMargin()));
    switch (bf.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // 100% is single spacing, RTF's default. Otherwise the percentage scales 240: 150% gives
        // \sl360\slmult1.
        if (bf.lineHeight() != 100)
            mBody += "\\sl" + num(std::lround(bf.lineHeight() * 240 / 100)) + "\\slmult1";
        break;
    case QTextBlockFormat::MinimumHeight: mBody += "\\sl" + num(twips(bf.lineHeight())) + "\\slmult0"; break;
    // A negative \sl means an exact line height instead of a minimum.
    case QTextBlockFormat::FixedHeight: mBody += "\\sl-" + num(twips(bf.lineHeight())) + "\\slmult0"; break;
    default: break;
    }
    // The tab after a list marker needs a stop at the hanging indent, so the item's text starts at
    // \li. This stop is added only when the paragraph sets no stops of its own.
    if (list && bf.tabPositions().isEmpty())
        mBody += "\\tx" + num(twips(left));
    for (const QTextOption::Tab &tab : bf.tabPositions()) {
        switch (tab.type) {
        case QTextOption::RightTab: mBody += "\\tqr"; break;
        case QTextOption::CenterTab: mBody += "\\tqc"; break;
        case QTextOption::DelimiterTab: mBody += "\\tqdec"; break;
        default: break;
        }
        mBody += "\\tx" + num(twips(tab.position));
    }
    // The paragraph's own character format: what an empty paragraph is typed in.
    mBody += charProps(block.charFormat());
    mBody += " ";
    // A page break before comes first in the paragraph, so the paragraph's text starts on the new
    // page.
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        mBody += "\\page ";
    if (list) {
        const QTextCharFormat marker = block.charFormat();
        mBody += "{" + charProps(marker) + " ";
        QString text = list->itemText(block);
        // Disc, circle and square lists get a Unicode bullet character; any other style keeps the
        // item text from the list, such as a number.
        switch (list->format().style()) {
        case QTextListFormat::ListDisc: text = QString(QChar(0x2022)); break;
        case QTextListFormat::ListCircle: text = QString(QChar(0x25E6)); break;
        case QTextListFormat::ListSquare: text = QString(QChar(0x25AA)); break;
        default: break;
        }
        writeText(text + QLatin1Char('\t'), family(marker));
        mBody += "}";
    }

    // Runs of a hyperlink go into one field, so the link stays one link.
    QString openHref;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat f = fragment.charFormat();
        const QString href = f.isAnchor() ? f.anchorHref() : QString();
        // A field opens only when the href changes, so adjacent runs of one link share one field.
        if (href != openHref) {
            // Three braces close the \fldrslt inner group, \fldrslt and \field.
            if (!openHref.isEmpty())
                mBody += "}}}";
            if (!href.isEmpty()) {
                QString target = href;
                // The target sits inside double quotes in the field instruction, so a quote in it
                // is written percent-encoded as %22.
                target.replace(QLatin1Char('"'), QLatin1String("%22"));
                mBody += "{\\field{\\*\\fldinst{HYPERLINK \"";
                // An empty font name is no symbol font, so the target is escaped as plain text.
                writeText(target, QString());
                mBody += "\"}}{\\fldrslt{";
            }
            openHref = href;
        }
        writeFragment(fragment);
    }
    if (!openHref.isEmpty())
        mBody += "}}}";
    // Outside a table, this paragraph is ended and an empty plain paragraph holding \page follows.
    // Inside a cell the break is not written.
    if (bf.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter)
        mBody += inTable ? "" : "\\par\r\n\\pard\\plain\\page ";
    // The last paragraph of a cell ends with \cell instead of \par.
    mBody += lastInCell ? "\\cell\r\n" : "\\par\r\n";
}

void Writer::writeFrame(QTextFrame *frame, bool inTable)
{
    bool afterTable = false;
    for (auto it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            // Only a table frame outside a table is written as an RTF table; every other child
            // frame is walked for its paragraphs.
            const bool table = qobject_cast<QTextTable *>(child) && !inTable;
            if (table)
                writeTable(static_cast<QTextTable *>(child));
            else
                writeFrame(child, inTable);
            afterTable = table;
        } else {
            const QTextBlock block = it.currentBlock();
            // The empty block a table always has after it takes no room on the page: it is no
            // paragraph of the letter (the reader puts every paragraph after a table behind it).
            // Between two tables it stays, so that they are read back as two tables.
            auto next = it;
            ++next;
            // length() 1 means the block holds only its separator, so it is empty. After a table,
            // an empty block at the end or before more text is dropped; one followed by another
            // table, or carrying a page break, is kept.
            const bool placeholder = afterTable && block.length() == 1
                && !(block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
                && !(!next.atEnd() && next.currentFrame());
            if (!placeholder)
                writeBlock(block, inTable, false);
            afterTable = false;
        }
    }
}

void Writer::writeTable(QTextTable *table)
{
    const QTextTableFormat tf = table->format();
    const int columns = table->columns();
    const int rows = table->rows();
    const int available = textWidthTwips();
    const QList<QTextLength> constraints = tf.columnWidthConstraints();
    // Fixed widths are converted from px and percentages are taken of the text width: with 9000
    // twips available, 50% gives 4500.
    QList<int> widths(columns, 0);
    int fixed = 0;
    int variable = 0;
    for (int c = 0; c < columns; ++c) {
        const QTextLength len = c < constraints.size() ? constraints[c] : QTextLength();
        if (len.type() == QTextLength::FixedLength)
            widths[c] = twips(len.rawValue());
        else if (len.type() == QTextLength::PercentageLength)
            widths[c] = int(std::lround(available * len.rawValue() / 100.0));
        else
            ++variable;
        fixed += widths[c];
    }
    // The width left over is shared by every column still at 0, at least 360 twips each. With 9000
    // available, one fixed 3000 and two free columns, each free column gets 3000. A fixed or
    // percentage column that came out as 0 also gets the share.
    if (variable > 0) {
        const int share = std::max(360, (available - fixed) / variable);
        for (int c = 0; c < columns; ++c)
            if (widths[c] == 0)
                widths[c] = share;
    }
    const int left = twips(tf.leftMargin());
    // Any positive table border is at least 1 twip thick.
    const int border = tf.border() > 0 ? std::max(1, twips(tf.border())) : 0;
    const int gaph = twips(tf.cellPadding());
    for (int r = 0; r < rows; ++r) {
        // Padding is the row's in RTF: taken from the row's first cell.
        const QTextTableCellFormat first = table->cellAt(r, 0).format().toTableCellFormat();
        auto pad = [&](QTextFormat::Property property) {
            return first.hasProperty(property) ? twips(first.doubleProperty(property)) : gaph;
        };
        const int padLeft = pad(QTextFormat::TableCellLeftPadding);
        const int padRight = pad(QTextFormat::TableCellRightPadding);
        // Top and bottom padding come only from the first cell; without them they are 0, not the
        // table's cell padding.
        const int padTop =
            first.hasProperty(QTextFormat::TableCellTopPadding) ? pad(QTextFormat::TableCellTopPadding) : 0;
        const int padBottom =
            first.hasProperty(QTextFormat::TableCellBottomPadding) ? pad(QTextFormat::TableCellBottomPadding) : 0;
        // \trleft is where the first cell's text starts: its border stands the padding before.
        QByteArray rowDef = "\\trowd\\trgaph" + num(padLeft) + "\\trleft" + num(left + padLeft) + "\\trpaddl"
            + num(padLeft) + "\\trpaddr" + num(padRight) + "\\trpaddt" + num(padTop) + "\\trpaddb" + num(padBottom)
            + "\\trpaddfl3\\trpaddfr3\\trpaddft3\\trpaddfb3";
        // \cellx values are right edges, accumulated from the row's start: with left 0, padLeft
        // 108 and three 3000-twip columns they are 3108, 6108 and 9108.
        int x = left + padLeft; // the cells' \cellx are shifted alike
        for (int c = 0; c < columns; ++c) {
            const QTextTableCellFormat cf = table->cellAt(r, c).format().toTableCellFormat();
            static const struct
            {
                const char *name;
                QTextFormat::Property property;
            } sides[] = {{"t", QTextFormat::TableCellTopBorder},
                         {"l", QTextFormat::TableCellLeftBorder},
                         {"b", QTextFormat::TableCellBottomBorder},
                         {"r", QTextFormat::TableCellRightBorder}};
            for (const auto &side : sides) {
                // A cell's own border where it has one, else the table's.
                const int width = cf.hasProperty(side.property) ? twips(cf.doubleProperty(side.property)) : border;
                // Widths are clamped to 1 to 150 twips. A cell that sets a zero border explicitly
                // gets \brdrnone; a side with no border anywhere writes nothing.
                if (width > 0)
                    rowDef +=
                        QByteArray("\\clbrdr") + side.name + "\\brdrs\\brdrw" + num(std::clamp(width, 1, 150));
                else if (cf.hasProperty(side.property))
                    rowDef += QByteArray("\\clbrdr") + side.name + "\\brdrnone";
            }
            const QBrush shading = cf.background();
            if (shading.style() != Qt::NoBrush)
                rowDef += "\\clcbpat" + num(colorIndex(shading.color()));
            x += std::max(1, widths[c]);
            rowDef += "\\cellx" + num(x);
        }
        // The row definition is written before the row's cells and again before \row.
        mBody += rowDef + "\r\n";
        for (int c = 0; c < columns; ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // A position covered by a merged cell reports the spanning cell's own origin, so it
            // gets an empty \cell to keep the cell count equal to the \cellx count.
            if (cell.row() != r || cell.column() != c) {
                mBody += "\\pard\\plain\\intbl\\cell\r\n"; // covered by a merged cell
                continue;
            }
            QList<QTextBlock> blocks;
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                if (it.currentFrame()) {
                    // A table inside a cell: its text is kept as paragraphs of the cell.
                    QTextFrame *inner = it.currentFrame();
                    // The inner table's blocks are taken in document order from its first cursor
                    // position up to its last position.
                    for (QTextBlock b = inner->firstCursorPosition().block();
                         b.isValid() && b.position() <= inner->lastPosition(); b = b.next())
                        blocks.append(b);
                } else {
                    blocks.append(it.currentBlock());
                }
            }
            for (int i = 0; i < blocks.size(); ++i)
                writeBlock(blocks[i], true, i == blocks.size() - 1);
            // A cell with no blocks still needs its \cell.
            if (blocks.isEmpty())
                mBody += "\\pard\\plain\\intbl\\cell\r\n";
        }
        mBody += rowDef + "\\row\r\n";
    }
}

QByteArray Writer::userProperties()
{
    const QStringList names = DocumentProperties::names(mDoc);
    // With no properties the group is left out altogether.
    if (names.isEmpty())
        return {};
    // Written as the body is, through the one text escaper.
    QByteArray body;
    // writeText appends to mBody, so the body is swapped out while the properties are written and
    // swapped back afterwards. Without the swap the properties would land in the body.
    std::swap(body, mBody);
    mBody += "{\\*\\userprops";
    for (const QString &name : names) {
        mBody += "{\\propname ";
        writeText(name, QString());
        // \proptype30 marks the value as text.
        mBody += "}\\proptype30{\\staticval ";
        writeText(DocumentProperties::value(mDoc, name), QString());
        mBody += "}";
    }
    mBody += "}\r\n";
    std::swap(body, mBody);
    return body;
}

QByteArray Writer::run()
{
    // collect runs first so that font indices follow text order; the tables are emitted only after
    // writeFrame, because the body can still add fonts and colours.
    collect(mDoc->rootFrame());
    if (mFonts.isEmpty())
        mFonts.append(mDefaultFamily);
    writeFrame(mDoc->rootFrame(), false);

    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0";
    const double tabPx = mDoc->defaultTextOption().tabStopDistance();
    // With no tab stop distance in the document, a stop every 720 twips is used.
    out += "\\deftab" + num(tabPx > 0 ? twips(tabPx) : 720) + "\r\n";
    out += "{\\fonttbl";
    for (int i = 0; i < mFonts.size(); ++i) {
        out += "{\\f" + num(i) + familyKeyword(mFonts[i]) + "\\fcharset"
            + (RtfCharset::isSymbolFont(mFonts[i]) ? "2" : "0") + " ";
        QByteArray name;
        for (QChar c : mFonts[i]) {
            // ';', braces and backslash would end or break the font table entry, so they are
            // dropped from the name.
            if (c == QLatin1Char(';') || c == QLatin1Char('{') || c == QLatin1Char('}') || c == QLatin1Char('\\'))
                continue;
            const int b = RtfCharset::toCp1252(c.unicode());
            if (b >= 0x20 && b < 0x80)
                name += char(b);
            else if (b >= 0x80)
                name += "\\'" + QByteArray::number(b, 16);
            else
                name += "\\u" + num(c.unicode() > 32767 ? int(c.unicode()) - 65536 : int(c.unicode())) + "?";
        }
        out += name + ";}";
    }
    // The ';' right after \colortbl is the empty automatic entry 0 that colorIndex's +1 allows
    // for.
    out += "}\r\n{\\colortbl;";
    for (QRgb rgb : mColors)
        out += "\\red" + num(qRed(rgb)) + "\\green" + num(qGreen(rgb)) + "\\blue" + num(qBlue(rgb)) + ";";
    out += "}\r\n";
    out += userProperties();
    // Paper size and margins are written unconverted; textWidthTwips reads them as twips.
    out += "\\paperw" + num(mPage.paperWidth) + "\\paperh" + num(mPage.paperHeight) + "\\margl"
        + num(mPage.marginLeft) + "\\margr" + num(mPage.marginRight) + "\\margt" + num(mPage.marginTop) + "\\margb"
        + num(mPage.marginBottom);
    if (mPage.landscape)
        out += "\\landscape";
    out += "\\sectd";
    if (mPage.landscape)
        out += "\\lndscpsxn";
    out += "\\uc1\r\n";
    out += mBody;
    out += "}\r\n";
    return out;
}

} // namespace

QByteArray RtfWriter::write(const QTextDocument *document)
{
    // A new Writer for each call, so no font, colour or body state carries over between documents.
    Writer writer(document);
    return writer.run();
}

} // namespace richtext
