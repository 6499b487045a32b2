/*
 * Reads RTF into a QTextDocument in two passes. Parser::run() scans the bytes once and keeps a
 * stack of group states: character and paragraph format, destination, Unicode skip count, field,
 * link, and header or footer. It turns text and control words into Items (paragraphs, cell ends
 * and row ends) and fills tables of fonts, colours, pictures, fields, page setup and document
 * properties, dispatching each control word through kWords by the current destination.
 * Parser::build() then writes the Items into a document as blocks and tables without changing
 * them, so RtfReader::Parsed can parse once and fill several documents.
 */
#include "platform/richtext/RtfReader.h"

#include "platform/richtext/DocumentProperties.h"
#include "platform/richtext/PageSetup.h"
#include "platform/richtext/Picture.h"
#include "platform/richtext/RtfCharset.h"
#include "platform/richtext/RtfError.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QSet>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <map>
#include <memory>

namespace richtext {

namespace {

// Lengths from the file are clamped to plus or minus 31680 twips before they are stored.
constexpr int kMaxTwips = 31680; // 22 inches: nothing on a letter is wider
constexpr int kMaxCells = 63;    // cells in one table row, as Word allows
constexpr int kMaxTabs = 64;
constexpr double kTwipsPerPx = 15.0; // Qt's layout lengths are 1/96 inch

int clampTwips(int v)
{
    return std::clamp(v, -kMaxTwips, kMaxTwips);
}

// One \fonttbl entry, keyed in mFonts by its \f number.
struct FontEntry
{
    QString name;
    QByteArray nameBytes; // decoded with the font's own code page once complete
    int charset = -1;     // none given: the document's code page
    // Set by \fcharset2 or by a symbol family name. The font's bytes are then mapped with
    // RtfCharset::fromSymbol instead of a code page.
    bool symbol = false;
};

// Character formatting of the current group. When two states are equal, appendRun() merges their
// text into one run.
struct CharState
{
    int font = -1;
    // Half-points, as \fs gives them: 24 is 12 pt.
    int fs = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    // Indexes into mColors. An index of 0 or an invalid entry sets no colour in charFormat().
    int cf = 0;
    int highlight = 0;
    int valign = 0; // 1 super, -1 sub
    bool operator==(const CharState &) const = default;
};

struct TabStop
{
    int pos = 0;
    int kind = 0; // 0 left, 1 right, 2 centre, 3 decimal
    bool operator==(const TabStop &) const = default;
};

// Paragraph formatting of the current group, in twips. It is copied onto a paragraph when that
// paragraph ends.
struct ParaState
{
    int align = 0; // 0 left, 1 centre, 2 right, 3 justify
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slmult = false;
    QList<TabStop> tabs;
    // Set by \tqr, \tqc or \tqdec and used by the next \tx or \tb, which resets it to 0.
    int nextTabKind = 0;
    // \intbl marks a paragraph as part of a table cell; build() groups such paragraphs into
    // tables.
    bool intbl = false;
    bool pagebb = false;
};

enum class Dest { Text, Skip, FontTable, ColorTable, Pict, FieldInst, UserProps, PropName, PropValue };

// Everything a '{' saves and the matching '}' restores.
struct State
{
    CharState ch;
    ParaState pa;
    Dest dest = Dest::Text;
    int uc = 1;
    int field = -1; // index into fields of the field this group belongs to
    QString href;   // link target of the text, inside a hyperlink's result
    // True only in the group that opened a \pict, so only that group's closing brace finishes the
    // picture.
    bool pictOwner = false;
    // A page header or footer: its text is kept apart and put before or after the letter's.
    int part = 0; // 0 the letter's body, 1 a header, 2 a footer
    // True only in the group that opened a header or footer, whose closing brace returns to the
    // body.
    bool partOwner = false;
};

// A stretch of text in one format and link. When picture holds an index into mPictures, the run is
// that one picture instead; -1 means text.
struct Run
{
    QString text;
    CharState ch;
    QString href;
    int picture = -1;
};

struct Para
{
    ParaState pa;
    CharState endCh; // what an empty paragraph is typed in
    QList<Run> runs;
    // Set by \page: the paragraph that follows starts a new page.
    bool pageBreakBefore = false;
};

// Border widths of a cell's sides in twips: 0 none, -1 not given.
struct CellBorders
{
    int side[4] = {-1, -1, -1, -1}; // top, left, bottom, right
    int pad[4] = {-1, -1, -1, -1};  // the cell's own padding, same order; -1 the row's
};

// The row definition from \trowd up to \row. cellx holds each cell's right edge in twips, from the
// same origin as left (\trleft). shading and cellBorders run parallel to cellx, with one entry per
// \cellx.
struct RowDef
{
    QList<int> cellx;
    int left = 0;
    // \trgaph in twips. It is the left and right padding when no other padding is given.
    int gaph = 108;
    // Cell padding in twips; -1 where the row gives none (left and right then are \trgaph).
    int pad[4] = {-1, -1, -1, -1}; // top, left, bottom, right
    // The row's own borders: top, left, bottom, right, inside horizontal, inside vertical.
    int rowBorder[6] = {-1, -1, -1, -1, -1, -1};
    QList<CellBorders> cellBorders;
    QList<int> shading; // colour index of each cell's background, 0 for none

    // True when any row side or cell side has a drawn width.
    bool hasBorders() const
    {
        for (int w : rowBorder)
            if (w > 0)
                return true;
        for (const CellBorders &c : cellBorders)
            for (int w : c.side)
                if (w > 0)
                    return true;
        return false;
    }
    // The width of a cell's side as drawn: the cell's own, else the row's.
    int border(int cell, int side) const
    {
        // Example: cell 0's left side takes \trbrdrl, inner sides take \trbrdrv, and the last
        // cell's right side takes \trbrdrr. Top and bottom take the row's top and bottom widths.
        if (cell >= 0 && cell < cellBorders.size() && cellBorders[cell].side[side] >= 0)
            return cellBorders[cell].side[side];
        const int columns = int(cellx.size());
        switch (side) {
        case 0: return std::max(0, rowBorder[0]);
        case 2: return std::max(0, rowBorder[2]);
        case 1: return std::max(0, cell == 0 ? rowBorder[1] : rowBorder[5]);
        default: return std::max(0, cell == columns - 1 ? rowBorder[3] : rowBorder[5]);
        }
    }
    // Example: with \trgaph108 and no \trpadd words, left and right padding are 108 and top and
    // bottom padding are 0.
    int padding(int side) const { return pad[side] >= 0 ? pad[side] : (side == 1 || side == 3 ? gaph : 0); }
    // A cell's own \clpad value wins over the row's.
    int padding(int cell, int side) const
    {
        if (cell >= 0 && cell < cellBorders.size() && cellBorders[cell].pad[side] >= 0)
            return cellBorders[cell].pad[side];
        return padding(side);
    }
};

// What the parser emits, in order: paragraphs (ended by \par or \cell) and row ends.
struct Item
{
    // A Paragraph item carries its paragraph. A CellEnd item carries the cell's last paragraph. A
    // RowEnd item carries only the row definition.
    enum Kind { Paragraph, CellEnd, RowEnd } kind = Paragraph;
    Para para;
    RowDef row;
};

// The instruction text of one \field, gathered from its \fldinst group.
struct Field
{
    QString instruction;
};

// Names the codec for a font's \fcharset. The document's \ansicpg decides when the charset is -1
// (none given), 1, or not listed here. Example: charset 204 gives windows-1251; charset 1 with
// \ansicpg1250 gives windows-1250.
QString charsetCodec(int charset, int ansiCodePage)
{
    switch (charset) {
    case 0: return QStringLiteral("windows-1252");
    case -1:
    case 1: break;
    case 77: return QStringLiteral("macintosh");
    case 128: return QStringLiteral("Shift_JIS");
    case 129: return QStringLiteral("windows-949");
    case 134: return QStringLiteral("GBK");
    case 136: return QStringLiteral("Big5");
    case 161: return QStringLiteral("windows-1253");
    case 162: return QStringLiteral("windows-1254");
    case 163: return QStringLiteral("windows-1258");
    case 177: return QStringLiteral("windows-1255");
    case 178: return QStringLiteral("windows-1256");
    case 186: return QStringLiteral("windows-1257");
    case 204: return QStringLiteral("windows-1251");
    case 222: return QStringLiteral("windows-874");
    case 238: return QStringLiteral("windows-1250");
    case 255: return QStringLiteral("IBM437");
    default: break;
    }
    switch (ansiCodePage) {
    case 437: return QStringLiteral("IBM437");
    case 850: return QStringLiteral("IBM850");
    case 932: return QStringLiteral("Shift_JIS");
    case 936: return QStringLiteral("GBK");
    case 949: return QStringLiteral("windows-949");
    case 950: return QStringLiteral("Big5");
    case 10000: return QStringLiteral("macintosh");
    case 65001: return QStringLiteral("UTF-8");
    default:
        // Apart from the listed pages, only 874 and 1250..1258 are named from the number. Every
        // other page, 1252 included, reads as windows-1252: 1251 gives windows-1251, while 1200
        // gives windows-1252.
        if (ansiCodePage >= 874 && ansiCodePage != 1252
            && (ansiCodePage == 874 || (ansiCodePage >= 1250 && ansiCodePage <= 1258)))
            return QStringLiteral("windows-%1").arg(ansiCodePage);
        return QStringLiteral("windows-1252");
    }
}

// Where a control word applies: anywhere (a destination, which decides where its group's text
// goes), or only inside the font table, the colour table, a picture, or the letter's text.
enum class WordKind { Destination, FontTable, ColourTable, Picture, Text, Property };

// One control word as the reader met it.
struct Control
{
    // A reference to the caller's word, valid only during the handler call.
    const QByteArray &word;
    bool hasParam;
    int param;
    // Example: \b gives 1 and \b0 gives 0.
    int on;         // the parameter of a switch such as \b: none given means on
    bool ignorable; // written after \*
    // Taken from the kWords entry: the colour part, side, alignment, character or picture kind
    // that the handler sets.
    int value;      // the table's own value for the word (a character, a side, an alignment)
};

// One reading of one RTF text: run() fills the tables and Items, and build() turns them into a
// document. mData is held by reference, so the bytes must live as long as the parser.
class Parser
{
public:
    explicit Parser(const QByteArray &data)
        : mData(data)
    {
    }

    // Reads the whole text into paragraphs, tables, fonts, colours and pictures.
    void run();
    // Puts what run() read into the document, replacing its content. Leaves what run() read as
    // it was, so that one reading can fill any number of documents.
    void build(QTextDocument *document);
    const QHash<QString, QString> &properties() const { return mProperties; }

private:
    // tokenizer
    const QByteArray &mData;
    // Read position in mData; run() advances it one token at a time.
    qsizetype mPos = 0;
    QTextDocument *mDoc = nullptr; // the document being built

    // state
    QList<State> mStack;
    // The innermost open group's state; the enclosing groups' states are in mStack.
    State mState;
    // The document's \ansicpg, used for fonts without a charset of their own.
    int mAnsiCodePage = 1252;
    // \deff: the font of text that has no \f of its own.
    int mDefaultFont = 0;
    std::map<int, FontEntry> mFonts;
    // The \f entry whose name the font table's text goes to; -1 between entries.
    int mFontTableCurrent = -1;
    QList<QColor> mColors;
    int mRed = -1, mGreen = -1, mBlue = -1;
    // Whether a \red, \green or \blue came since the last ';'. If none did, the entry becomes an
    // invalid (automatic) colour.
    bool mColorHasValue = false;
    QList<Field> mFields;
    PageSetup mPage;
    // Set by the first \sect; later sections' page words are ignored after that.
    bool mSectionSeen = false;
    // \deftab: the default tab distance in twips, 720 (half an inch) unless given.
    int mDefTab = 720;
    int mSkip = 0; // characters still to skip after \uN
    // The document's own properties ({\*\userprops}): name and value of the one being read.
    QString mPropName;
    QString mPropValue;
    QHash<QString, QString> mProperties;
    // Set by \* and consumed by the next control word, or cleared when a group opens or closes.
    bool mIgnorableNext = false;

    // pending text
    QByteArray mBytes;
    // The font of the bytes in mBytes. -2 marks that no batch has started.
    int mBytesFont = -2;
    Para mPara;
    QList<Item> mItems;
    // The page headers' and footers' paragraphs, and the body's paragraph left pending while one
    // of them was read.
    QList<Item> mPartItems[3];
    // The body's unfinished paragraph while a header or footer is read; it is restored when that
    // group closes.
    Para mBodyPara;
    // The row definition in force. \trowd resets it, and it is copied into each RowEnd, so rows
    // without their own \trowd reuse it.
    RowDef mRow;
    CellBorders mCellBorders; // of the cell whose \\cellx is still to come
    int *mBorder = nullptr;   // the side that \\brdr* words describe
    // \clcbpat of the cell whose \cellx is still to come.
    int mCellShading = 0;

    // pictures
    QList<Picture> mPictures;
    Picture mPict;
    // Whether the picture's format is one that Picture can hold. Pictures of unknown format are
    // dropped when their group closes.
    bool mPictKnown = false;
    // The first hex digit of a byte that is still waiting for its second digit, or -1.
    int mPictHexHigh = -1;

    // One decoder per codec name, made on first use.
    std::map<QString, std::unique_ptr<QStringDecoder>> mDecoders;

    void pushGroup();
    void popGroup();
    // While a header or footer is read, paragraphs go to mPartItems[1] or mPartItems[2]; the body
    // uses mItems, so mPartItems[0] stays empty.
    QList<Item> &items() { return mState.part == 0 ? mItems : mPartItems[mState.part]; }
    void startPart(int part);
    void controlWord(const QByteArray &word, bool hasParam, int param);

    // The control words the reader knows, each with where it applies and what handles it.
    using Handler = void (Parser::*)(const Control &);
    struct Word
    {
        const char *name; // ending in "*": every word it begins
        WordKind kind;
        Handler handler;
        int value = 0;
    };
    static const Word kWords[];
    static const Word *findWord(WordKind kind, const QByteArray &word);
    // What each control word does.
    void ignore(const Control &c);
    void skipGroup(const Control &c);
    void fontTable(const Control &c);
    void colourTable(const Control &c);
    void picture(const Control &c);
    void field(const Control &c);
    void fieldInstruction(const Control &c);
    void fieldResult(const Control &c);
    void pagePart(const Control &c);
    void fontNumber(const Control &c);
    void fontNameUnicode(const Control &c);
    void userProperties(const Control &c);
    void propertyPart(const Control &c);
    void propertyUnicode(const Control &c);
    void fontCharset(const Control &c);
    void colourPart(const Control &c);
    void pictureKind(const Control &c);
    void pictureMetafile(const Control &c);
    void pictureUnknown(const Control &c);
    void pictureSize(const Control &c);
    void pictureScale(const Control &c);
    void codePage(const Control &c);
    void defaultFont(const Control &c);
    void defaultTab(const Control &c);
    void paperSize(const Control &c);
    void pageMargin(const Control &c);
    void landscape(const Control &c);
    void sectionPaperSize(const Control &c);
    void sectionMargin(const Control &c);
    void sectionLandscape(const Control &c);
    void unicodeSkip(const Control &c);
    void unicodeChar(const Control &c);
    void paragraphEnd(const Control &c);
    void sectionEnd(const Control &c);
    void pageBreakWord(const Control &c);
    void cellEnd(const Control &c);
    void rowEnd(const Control &c);
    void special(const Control &c);
    void plain(const Control &c);
    void font(const Control &c);
    void fontSize(const Control &c);
    void bold(const Control &c);
    void italic(const Control &c);
    void underline(const Control &c);
    void noUnderline(const Control &c);
    void strike(const Control &c);
    void hidden(const Control &c);
    void colour(const Control &c);
    void highlight(const Control &c);
    void verticalAlign(const Control &c);
    void paragraphDefault(const Control &c);
    void alignment(const Control &c);
    void indent(const Control &c);
    void spacing(const Control &c);
    void lineSpacing(const Control &c);
    void lineSpacingMultiple(const Control &c);
    void tabKind(const Control &c);
    void tabStop(const Control &c);
    void inTable(const Control &c);
    void pageBreakBefore(const Control &c);
    void rowDefault(const Control &c);
    void cellShading(const Control &c);
    void rowGap(const Control &c);
    void rowLeft(const Control &c);
    void rowPadding(const Control &c);
    void rowPaddingUnit(const Control &c);
    void cellRight(const Control &c);
    void cellPadding(const Control &c);
    void cellPaddingUnit(const Control &c);
    void cellBorder(const Control &c);
    void rowBorder(const Control &c);
    void borderLine(const Control &c);
    void controlSymbol(char c);
    void textByte(uchar b);
    void addText(const QString &text);
    void flushBytes();
    bool isSymbol(int font) const;
    void addSymbolAware(QString text, int font);
    void appendRun(const QString &text);
    void endParagraph(Item::Kind kind);
    void endRow();
    void pageBreak();
    void finishPicture();
    void finishFontName();
    void flushFontName();
    QString decode(const QByteArray &bytes, int font);
    int currentFont() const { return mState.ch.font >= 0 ? mState.ch.font : mDefaultFont; }
    bool textDest() const { return mState.dest == Dest::Text; }

    QTextCharFormat charFormat(const Run &run) const;
    QTextBlockFormat blockFormat(const Para &para) const;
    void insertParagraph(QTextCursor &cursor, bool &fresh, const Para &para);
    // Empties the document and gives it the page, tab distance and properties read.
    void startDocument(QTextDocument *document);
};

void Parser::run()
{
    // Skip anything before the first brace (blanks, a byte-order mark).
    mPos = mData.indexOf('{');
    // With no '{' anywhere, there is nothing to read.
    if (mPos < 0)
        throw RtfError(QStringLiteral("The text is not in Rich Text Format."));
    bool started = false;
    const qsizetype n = mData.size();
    while (mPos < n) {
        const char c = mData[mPos];
        if (c == '{') {
            ++mPos;
            // The first '{' opens the document's own group without a push. mStack is therefore
            // empty at that level, and the group's closing brace ends the reading.
            if (!started) {
                started = true;
                continue;
            }
            // Pending bytes are decoded in the format they were typed in, before the group changes
            // that format.
            flushBytes();
            pushGroup();
        } else if (c == '}') {
            ++mPos;
            flushBytes();
            if (mStack.isEmpty())
                break; // the document's own group is closed: the rest is not part of it
            popGroup();
        } else if (c == '\\') {
            ++mPos;
            if (mPos >= n)
                break;
            const char d = mData[mPos];
            if ((d >= 'a' && d <= 'z') || (d >= 'A' && d <= 'Z')) {
                const qsizetype start = mPos;
                // A control word has at most 32 letters; any further letters are read as text
                // after it.
                while (
                    mPos < n && mPos - start < 32
                    && ((mData[mPos] >= 'a' && mData[mPos] <= 'z') || (mData[mPos] >= 'A' && mData[mPos] <= 'Z')))
                    ++mPos;
                const QByteArray word = mData.mid(start, mPos - start);
                bool neg = false;
                bool hasParam = false;
                qint64 value = 0;
                if (mPos < n && mData[mPos] == '-') {
                    neg = true;
                    ++mPos;
                }
                int digits = 0;
                while (mPos < n && mData[mPos] >= '0' && mData[mPos] <= '9') {
                    // Digits past the tenth are read but not counted, so a long number cannot
                    // overflow; the result is then clamped to the int range. Example:
                    // \li99999999999 gives 9999999999, which is clamped to 2147483647.
                    if (digits < 10)
                        value = value * 10 + (mData[mPos] - '0');
                    ++digits;
                    ++mPos;
                }
                hasParam = digits > 0;
                if (neg)
                    value = -value;
                value = std::clamp<qint64>(value, -2147483647, 2147483647);
                // One space after a control word is its delimiter, not text.
                if (mPos < n && mData[mPos] == ' ')
                    ++mPos;
                // \binN means N raw bytes follow. They are read in one go and kept only inside a
                // picture, and N is cut to what is left of the input.
                if (word == "bin" && hasParam) {
                    flushBytes();
                    const qsizetype len = std::clamp<qint64>(value, 0, n - mPos);
                    if (mState.dest == Dest::Pict)
                        mPict.data.append(mData.constData() + mPos, len);
                    mPos += len;
                    continue;
                }
                controlWord(word, hasParam, int(value));
            } else if (d == '\'') {
                ++mPos;
                auto hex = [](char h) {
                    if (h >= '0' && h <= '9')
                        return h - '0';
                    if (h >= 'a' && h <= 'f')
                        return h - 'a' + 10;
                    if (h >= 'A' && h <= 'F')
                        return h - 'A' + 10;
                    return -1;
                };
                int v = 0;
                int got = 0;
                // \'hh takes up to two hex digits; with no hex digit, nothing is added.
                while (got < 2 && mPos < n && hex(mData[mPos]) >= 0) {
                    v = v * 16 + hex(mData[mPos]);
                    ++mPos;
                    ++got;
                }
                if (got > 0)
                    textByte(uchar(v));
            } else {
                // A control symbol: a backslash followed by a non-letter.
                ++mPos;
                controlSymbol(d);
            }
        } else {
            ++mPos;
            // Bare line ends and NUL bytes carry no text.
            if (c == '\r' || c == '\n' || c == 0)
                continue;
            // Picture data is hex text: two digits make one byte, and any other character is
            // skipped.
            if (mState.dest == Dest::Pict) {
                int v = -1;
                if (c >= '0' && c <= '9')
                    v = c - '0';
                else if (c >= 'a' && c <= 'f')
                    v = c - 'a' + 10;
                else if (c >= 'A' && c <= 'F')
                    v = c - 'A' + 10;
                if (v < 0)
                    continue;
                if (mPictHexHigh < 0) {
                    mPictHexHigh = v;
                } else {
                    mPict.data.append(char(mPictHexHigh * 16 + v));
                    mPictHexHigh = -1;
                }
                continue;
            }
            if (c == '\t') {
                flushBytes();
                if (mSkip > 0) {
                    --mSkip;
                    continue;
                }
                if (textDest())
                    addText(QStringLiteral("\t"));
                continue;
            }
            textByte(uchar(c));
        }
    }
    // Truncated input: close what is open and keep what was read.
    flushBytes();
    while (!mStack.isEmpty())
        popGroup();
    // The last paragraph needs no closing \par. An empty last paragraph is dropped unless it
    // carries a page break.
    if (!mPara.runs.isEmpty() || mPara.pageBreakBefore)
        endParagraph(Item::Paragraph);
    // Page headers and footers have no place of their own in a letter: their text becomes its
    // first and last paragraphs, rather than being lost.
    if (!mPartItems[1].isEmpty())
        mItems = mPartItems[1] + mItems;
    mItems += mPartItems[2];
}

// Starts collecting a header or footer. The body's pending paragraph is set aside in mBodyPara,
// and the group's text goes to mPartItems[part].
void Parser::startPart(int part)
{
    flushBytes();
    if (mState.part != 0 || mState.dest != Dest::Text) {
        mState.dest = Dest::Skip; // a header inside a header, or in a skipped group
        return;
    }
    mBodyPara = mPara;
    mPara = Para();
    mState.part = part;
    mState.partOwner = true;
}

void Parser::pushGroup()
{
    // Nesting deeper than RtfReader::kMaxGroupDepth throws instead of growing the stack.
    if (mStack.size() >= RtfReader::kMaxGroupDepth)
        throw RtfError(QStringLiteral("The letter's formatting is nested too deeply to be read."));
    mStack.append(mState);
    mState.pictOwner = false;
    mState.partOwner = false;
    mSkip = 0;
    mIgnorableNext = false;
}

// Finishes what the closing group owned, then restores the enclosing state. The font name, picture
// and header are completed while mState is still the inner group's, because finishPicture() reads
// the enclosing state from mStack.last() and the header step reads partOwner.
void Parser::popGroup()
{
    if (mState.dest == Dest::FontTable)
        finishFontName();
    if (mState.pictOwner)
        finishPicture();
    const Dest was = mState.dest;
    if (mState.partOwner) {
        // The header's last paragraph needs no \par of its own; the body's goes on where it was.
        flushBytes();
        if (!mPara.runs.isEmpty())
            endParagraph(Item::Paragraph);
        mPara = mBodyPara;
        mBodyPara = Para();
    }
    mState = mStack.takeLast();
    // Leaving the colour table drops a colour whose values are only partly given.
    if (was == Dest::ColorTable && mState.dest != Dest::ColorTable)
        mColorHasValue = false;
    // A closing \staticval group stores the property under its trimmed name; a later property with
    // the same name replaces it.
    if (was == Dest::PropValue && mState.dest == Dest::UserProps && !mPropName.trimmed().isEmpty())
        mProperties.insert(mPropName.trimmed(), mPropValue);
    mSkip = 0;
    mIgnorableNext = false;
}

// Decodes one batch of text bytes in the encoding of their font.
QString Parser::decode(const QByteArray &bytes, int font)
{
    const auto it = mFonts.find(font);
    const FontEntry *entry = it == mFonts.end() ? nullptr : &it->second;
    QString out;
    // Symbol fonts map byte by byte through RtfCharset, whatever charset they declare.
    if (entry && entry->symbol) {
        out.reserve(bytes.size());
        for (char b : bytes)
            out.append(QChar(RtfCharset::fromSymbol(entry->name, uchar(b))));
        return out;
    }
    // A font missing from the table counts as charset 0 (windows-1252). A font without \fcharset
    // (-1) takes the document's code page.
    const QString codec = charsetCodec(entry ? entry->charset : 0, mAnsiCodePage);
    // windows-1252 is decoded through RtfCharset's own table.
    if (codec == QLatin1String("windows-1252")) {
        out.reserve(bytes.size());
        for (char ch : bytes)
            out.append(QChar(RtfCharset::fromCp1252(uchar(ch))));
        return out;
    }
    auto &decoder = mDecoders[codec];
    if (!decoder)
        decoder = std::make_unique<QStringDecoder>(codec.toLatin1().constData());
    // An unknown codec name leaves an invalid decoder, and its bytes are read as Latin-1.
    if (!decoder->isValid())
        return QString::fromLatin1(bytes);
    QString s = (*decoder)(bytes);
    // Each batch decodes on its own, so a multi-byte character split between two batches is not
    // joined.
    decoder->resetState();
    return s;
}

// Routes one text byte by destination: into a font name, a colour table entry, a field
// instruction, a property name or value, or the letter's text.
void Parser::textByte(uchar b)
{
    if (mSkip > 0) {
        --mSkip;
        return;
    }
    // ';' ends a font entry. Other bytes are the name, decoded later with the font's charset.
    if (mState.dest == Dest::FontTable) {
        if (b == ';') {
            finishFontName();
            return;
        }
        if (mFontTableCurrent >= 0)
            mFonts[mFontTableCurrent].nameBytes.append(char(b));
        return;
    }
    if (mState.dest == Dest::ColorTable) {
        if (b == ';') {
            // Example: \red255\green0\blue0; adds QColor(255, 0, 0). A bare ';' adds an invalid
            // colour, which charFormat() never applies.
            mColors.append(mColorHasValue ? QColor(std::clamp(mRed, 0, 255), std::clamp(mGreen, 0, 255),
                                                   std::clamp(mBlue, 0, 255))
                                          : QColor());
            mRed = mGreen = mBlue = 0;
            mColorHasValue = false;
        }
        return;
    }
    if (mState.dest == Dest::FieldInst) {
        // Instruction bytes are taken as Latin-1 characters.
        if (mState.field >= 0)
            mFields[mState.field].instruction.append(QChar(b));
        return;
    }
    if (mState.dest == Dest::PropName || mState.dest == Dest::PropValue) {
        (mState.dest == Dest::PropName ? mPropName : mPropValue).append(QChar(RtfCharset::fromCp1252(b)));
        return;
    }
    // Bytes in skipped groups, in pictures and in hidden (\v) text are dropped.
    if (!textDest() || mState.ch.hidden)
        return;
    const int font = currentFont();
    // A change of font decodes the bytes gathered so far, because each font may have its own code
    // page.
    if (mBytesFont != font) {
        flushBytes();
        mBytesFont = font;
    }
    mBytes.append(char(b));
}

// Decodes the pending bytes in their font and adds them as text. It is called before anything that
// changes format, destination or group, so text keeps the format it was typed in.
void Parser::flushBytes()
{
    if (mBytes.isEmpty())
        return;
    const QByteArray bytes = mBytes;
    mBytes.clear();
    addSymbolAware(decode(bytes, mBytesFont), mBytesFont);
}

bool Parser::isSymbol(int font) const
{
    const auto it = mFonts.find(font);
    return it != mFonts.end() && it->second.symbol;
}

// Adds text while handling symbol fonts and the private-use codes U+F020..U+F0FF that stand for
// symbol characters.
void Parser::addSymbolAware(QString text, int font)
{
    if (!isSymbol(font)) {
        // A text font cannot draw a symbol font's private codes; another word processor's list
        // puts Symbol's bullet (U+F0B7) in one. They are the characters Symbol shows for them.
        for (QChar &c : text)
            if (c.unicode() >= 0xF020 && c.unicode() <= 0xF0FF) {
                // Example: U+F0B7 in a text font becomes code 0xB7, which the Symbol pairs map to
                // a Unicode character. A code without a pair is left as it was.
                const uchar code = uchar(c.unicode() - 0xF000);
                const char16_t mapped = RtfCharset::fromSymbol(QStringLiteral("Symbol"), code);
                if (mapped != code)
                    c = QChar(mapped);
            }
        appendRun(text);
        return;
    }
    // When the default font is itself a symbol font or is not in the table, there is no text font
    // to move the text to, so the text stays as it is.
    if (isSymbol(mDefaultFont) || mFonts.find(mDefaultFont) == mFonts.end()) {
        appendRun(text);
        return;
    }
    // A symbol font's private codes (U+F020..U+F0FF, as some writers put a bullet)
    // are its characters: Unicode for them is what every reader shows alike.
    const QString &family = mFonts[font].name;
    for (QChar &c : text)
        if (c.unicode() >= 0xF020 && c.unicode() <= 0xF0FF)
            c = QChar(RtfCharset::fromSymbol(family, uchar(c.unicode() - 0xF000)));
    // Private-use characters left after mapping have no standard meaning, so the run keeps the
    // symbol font.
    for (QChar c : text)
        if (c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF) {
            appendRun(text); // a character only the symbol font draws: it keeps the font
            return;
        }
    // Text, not pictures of letters: it is in the document's text font, so that it is
    // written back as the character it is.
    const int saved = mState.ch.font;
    // The font is swapped only for this run and then restored, so later text keeps the group's
    // font.
    mState.ch.font = mDefaultFont;
    appendRun(text);
    mState.ch.font = saved;
}

void Parser::addText(const QString &text)
{
    addSymbolAware(text, currentFont());
}

// Adds decoded text to the current paragraph, or to a field instruction.
void Parser::appendRun(const QString &text)
{
    if (mState.dest == Dest::FieldInst) {
        if (mState.field >= 0)
            mFields[mState.field].instruction.append(text);
        return;
    }
    if (!textDest() || mState.ch.hidden || text.isEmpty())
        return;
    if (!mPara.runs.isEmpty()) {
        Run &last = mPara.runs.last();
        // Text joins the last run when the format and link match and that run is not a picture.
        if (last.picture < 0 && last.ch == mState.ch && last.href == mState.href) {
            last.text.append(text);
            return;
        }
    }
    Run run;
    run.text = text;
    run.ch = mState.ch;
    run.href = mState.href;
    mPara.runs.append(run);
}

void Parser::flushFontName()
{
    FontEntry &f = mFonts[mFontTableCurrent];
    if (f.nameBytes.isEmpty())
        return;
    const bool symbol = f.symbol;
    f.symbol = false; // a symbol font's name is still ordinary text
    f.name += decode(f.nameBytes, mFontTableCurrent);
    f.symbol = symbol;
    f.nameBytes.clear();
}

// Ends the current font entry: the name is trimmed, and the entry is marked as a symbol font when
// its family is one.
void Parser::finishFontName()
{
    if (mFontTableCurrent < 0)
        return;
    FontEntry &f = mFonts[mFontTableCurrent];
    flushFontName();
    f.name = f.name.trimmed();
    if (RtfCharset::isSymbolFont(f.name))
        f.symbol = true;
    mFontTableCurrent = -1;
}

// Stores the pending paragraph as an Item in the current list (body, header or footer) and starts
// a new paragraph.
void Parser::endParagraph(Item::Kind kind)
{
    flushBytes();
    Item item;
    item.kind = kind;
    item.para = mPara;
    // The paragraph takes the format in force when it ends, so format words anywhere before \par
    // apply to it.
    item.para.pa = mState.pa;
    // endCh is the character format at the end, used when the paragraph has no text.
    item.para.endCh = mState.ch;
    items().append(item);
    mPara = Para();
}

void Parser::endRow()
{
    flushBytes();
    // Text after the last cell of a row is not in any cell; keep it as one more cell.
    if (!mPara.runs.isEmpty())
        endParagraph(Item::CellEnd);
    mPara = Para();
    Item item;
    item.kind = Item::RowEnd;
    // The row definition in force at \row. mRow is not reset here, so the next row reuses it until
    // a \trowd.
    item.row = mRow;
    items().append(item);
}

// \page ends a non-empty paragraph and marks the next paragraph to start a page; an empty pending
// paragraph just takes the mark.
void Parser::pageBreak()
{
    flushBytes();
    if (!mPara.runs.isEmpty())
        endParagraph(Item::Paragraph);
    mPara.pageBreakBefore = true;
}

// Called from popGroup() while mState is still the \pict group's state.
void Parser::finishPicture()
{
    // Only a picture of known kind with data, still in its Pict destination, is kept; in every
    // case the picture state is reset afterwards.
    if (mPictKnown && !mPict.data.isEmpty() && mState.dest == Dest::Pict) {
        mPictures.append(mPict);
        // The picture belongs to the text of the enclosing group.
        const State inner = mState;
        // The run takes the enclosing group's format and link; mState is swapped for that group's
        // state and put back afterwards.
        mState = mStack.last();
        if (textDest() && !mState.ch.hidden) {
            flushBytes();
            Run run;
            run.ch = mState.ch;
            run.href = mState.href;
            run.picture = int(mPictures.size() - 1);
            mPara.runs.append(run);
        }
        mState = inner;
    }
    mPict = Picture();
    mPictKnown = false;
    mPictHexHigh = -1;
}

// Handles a backslash followed by a non-letter.
void Parser::controlSymbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
    // Escaped braces and an escaped backslash are text bytes.
    case '}': textByte(uchar(c)); return;
    case '*': mIgnorableNext = true; return;
    case '~':
        flushBytes();
        if (mSkip > 0) {
            --mSkip;
            return;
        }
        addText(QString(QChar(0x00A0)));
        return;
    case '_':
        flushBytes();
        if (mSkip > 0) {
            --mSkip;
            return;
        }
        addText(QString(QChar(0x2011)));
        return;
    case '-': return; // optional hyphen
    // A backslash before a line end acts as \par.
    case '\r':
    case '\n':
        if (textDest()) {
            flushBytes();
            endParagraph(Item::Paragraph);
        }
        return;
    case '\t':
        flushBytes();
        addText(QStringLiteral("\t"));
        return;
    default: return;
    }
}

// Every control word the reader knows. A new word joins with one line: its name, where it
// applies, what handles it and the value that handler takes.
using K = WordKind;
using P = Parser;
const Parser::Word Parser::kWords[] = {
    // Destinations.
    {"fonttbl", K::Destination, &P::fontTable},
    {"colortbl", K::Destination, &P::colourTable},
    {"pict", K::Destination, &P::picture},
    {"shppict", K::Destination, &P::ignore}, // the picture inside is the one to show
    {"field", K::Destination, &P::field},
    {"fldinst", K::Destination, &P::fieldInstruction},
    {"fldrslt", K::Destination, &P::fieldResult},
    {"header", K::Destination, &P::pagePart, 1},
    {"headerl", K::Destination, &P::pagePart, 1},
    {"headerr", K::Destination, &P::pagePart, 1},
    {"headerf", K::Destination, &P::pagePart, 1},
    {"footer", K::Destination, &P::pagePart, 2},
    {"footerl", K::Destination, &P::pagePart, 2},
    {"footerr", K::Destination, &P::pagePart, 2},
    {"footerf", K::Destination, &P::pagePart, 2},
    {"info", K::Destination, &P::skipGroup},
    {"stylesheet", K::Destination, &P::skipGroup},
    {"footnote", K::Destination, &P::skipGroup},
    {"annotation", K::Destination, &P::skipGroup},
    {"nonshppict", K::Destination, &P::skipGroup},
    {"listtable", K::Destination, &P::skipGroup},
    {"listoverridetable", K::Destination, &P::skipGroup},
    {"revtbl", K::Destination, &P::skipGroup},
    {"rsidtbl", K::Destination, &P::skipGroup},
    {"filetbl", K::Destination, &P::skipGroup},
    {"pn", K::Destination, &P::skipGroup},
    {"pntxta", K::Destination, &P::skipGroup},
    {"pntxtb", K::Destination, &P::skipGroup},
    {"xe", K::Destination, &P::skipGroup},
    {"tc", K::Destination, &P::skipGroup},
    {"txe", K::Destination, &P::skipGroup},
    {"rxe", K::Destination, &P::skipGroup},
    {"objdata", K::Destination, &P::skipGroup},
    {"objclass", K::Destination, &P::skipGroup},
    {"objname", K::Destination, &P::skipGroup},
    {"template", K::Destination, &P::skipGroup},
    {"author", K::Destination, &P::skipGroup},
    {"operator", K::Destination, &P::skipGroup},
    {"title", K::Destination, &P::skipGroup},
    {"subject", K::Destination, &P::skipGroup},
    {"keywords", K::Destination, &P::skipGroup},
    {"comment", K::Destination, &P::skipGroup},
    {"doccomm", K::Destination, &P::skipGroup},
    {"atnid", K::Destination, &P::skipGroup},
    {"atnauthor", K::Destination, &P::skipGroup},
    {"bkmkstart", K::Destination, &P::skipGroup},
    {"bkmkend", K::Destination, &P::skipGroup},
    {"objalias", K::Destination, &P::skipGroup},
    {"objsect", K::Destination, &P::skipGroup},
    {"themedata", K::Destination, &P::skipGroup},
    {"colorschememapping", K::Destination, &P::skipGroup},
    {"latentstyles", K::Destination, &P::skipGroup},
    {"datastore", K::Destination, &P::skipGroup},
    {"pgdsctbl", K::Destination, &P::skipGroup},
    {"generator", K::Destination, &P::skipGroup},
    {"userprops", K::Destination, &P::userProperties},
    {"propname", K::Destination, &P::propertyPart, 0},
    {"staticval", K::Destination, &P::propertyPart, 1},
    {"xmlnstbl", K::Destination, &P::skipGroup},
    {"mmathPr", K::Destination, &P::skipGroup},
    {"listpicture", K::Destination, &P::skipGroup},
    {"fchars", K::Destination, &P::skipGroup},
    {"lchars", K::Destination, &P::skipGroup},
    {"private", K::Destination, &P::skipGroup},
    {"picprop", K::Destination, &P::skipGroup},
    {"blipuid", K::Destination, &P::skipGroup},
    // Inside a document property's name or value.
    {"u", K::Property, &P::propertyUnicode},
    // Inside the font table.
    {"f", K::FontTable, &P::fontNumber},
    {"u", K::FontTable, &P::fontNameUnicode},
    {"fcharset", K::FontTable, &P::fontCharset},
    // Inside the colour table: 0 red, 1 green, 2 blue.
    {"red", K::ColourTable, &P::colourPart, 0},
    {"green", K::ColourTable, &P::colourPart, 1},
    {"blue", K::ColourTable, &P::colourPart, 2},
    // Inside a picture.
    {"pngblip", K::Picture, &P::pictureKind, Picture::Png},
    {"jpegblip", K::Picture, &P::pictureKind, Picture::Jpeg},
    {"emfblip", K::Picture, &P::pictureKind, Picture::Emf},
    {"dibitmap", K::Picture, &P::pictureKind, Picture::Dib},
    {"wmetafile", K::Picture, &P::pictureMetafile},
    {"wbitmap", K::Picture, &P::pictureUnknown},
    {"macpict", K::Picture, &P::pictureUnknown},
    {"pmmetafile", K::Picture, &P::pictureUnknown},
    {"picw", K::Picture, &P::pictureSize, 0},
    {"pich", K::Picture, &P::pictureSize, 1},
    {"picwgoal", K::Picture, &P::pictureSize, 2},
    {"pichgoal", K::Picture, &P::pictureSize, 3},
    {"picscalex", K::Picture, &P::pictureScale, 0},
    {"picscaley", K::Picture, &P::pictureScale, 1},
    // The document's settings; the page words ending in "sxn" are the first section's.
    {"ansicpg", K::Text, &P::codePage},
    {"deff", K::Text, &P::defaultFont},
    {"deftab", K::Text, &P::defaultTab},
    {"paperw", K::Text, &P::paperSize, 0},
    {"paperh", K::Text, &P::paperSize, 1},
    {"margl", K::Text, &P::pageMargin, 0},
    {"margr", K::Text, &P::pageMargin, 1},
    {"margt", K::Text, &P::pageMargin, 2},
    {"margb", K::Text, &P::pageMargin, 3},
    {"landscape", K::Text, &P::landscape},
    {"pgwsxn", K::Text, &P::sectionPaperSize, 0},
    {"pghsxn", K::Text, &P::sectionPaperSize, 1},
    {"marglsxn", K::Text, &P::sectionMargin, 0},
    {"margrsxn", K::Text, &P::sectionMargin, 1},
    {"margtsxn", K::Text, &P::sectionMargin, 2},
    {"margbsxn", K::Text, &P::sectionMargin, 3},
    {"lndscpsxn", K::Text, &P::sectionLandscape},
    {"uc", K::Text, &P::unicodeSkip},
    {"u", K::Text, &P::unicodeChar},
    // Breaks and special characters.
    {"par", K::Text, &P::paragraphEnd},
    {"sect", K::Text, &P::sectionEnd},
    {"page", K::Text, &P::pageBreakWord},
    {"cell", K::Text, &P::cellEnd},
    {"nestcell", K::Text, &P::cellEnd},
    {"row", K::Text, &P::rowEnd},
    {"nestrow", K::Text, &P::ignore},
    {"line", K::Text, &P::special, 0x2028},
    {"tab", K::Text, &P::special, u'\t'},
    {"emdash", K::Text, &P::special, 0x2014},
    {"endash", K::Text, &P::special, 0x2013},
    {"bullet", K::Text, &P::special, 0x2022},
    {"lquote", K::Text, &P::special, 0x2018},
    {"rquote", K::Text, &P::special, 0x2019},
    {"ldblquote", K::Text, &P::special, 0x201C},
    {"rdblquote", K::Text, &P::special, 0x201D},
    {"emspace", K::Text, &P::special, 0x2003},
    {"enspace", K::Text, &P::special, 0x2002},
    {"qmspace", K::Text, &P::special, 0x2005},
    // Character formatting.
    {"plain", K::Text, &P::plain},
    {"f", K::Text, &P::font},
    {"fs", K::Text, &P::fontSize},
    {"b", K::Text, &P::bold},
    {"i", K::Text, &P::italic},
    {"ul", K::Text, &P::underline},
    {"uld", K::Text, &P::underline},
    {"uldb", K::Text, &P::underline},
    {"ulw", K::Text, &P::underline},
    {"uldash", K::Text, &P::underline},
    {"ulth", K::Text, &P::underline},
    {"ulnone", K::Text, &P::noUnderline},
    {"strike", K::Text, &P::strike},
    {"striked", K::Text, &P::strike},
    {"v", K::Text, &P::hidden},
    {"cf", K::Text, &P::colour},
    {"highlight", K::Text, &P::highlight},
    {"cb", K::Text, &P::highlight},
    {"chcbpat", K::Text, &P::highlight},
    {"super", K::Text, &P::verticalAlign, 1},
    {"sub", K::Text, &P::verticalAlign, -1},
    {"nosupersub", K::Text, &P::verticalAlign, 0},
    // Paragraph formatting.
    {"pard", K::Text, &P::paragraphDefault},
    {"ql", K::Text, &P::alignment, 0},
    {"qc", K::Text, &P::alignment, 1},
    {"qr", K::Text, &P::alignment, 2},
    {"qj", K::Text, &P::alignment, 3},
    {"qd", K::Text, &P::alignment, 3},
    {"li", K::Text, &P::indent, 0},
    {"ri", K::Text, &P::indent, 1},
    {"fi", K::Text, &P::indent, 2},
    {"sb", K::Text, &P::spacing, 0},
    {"sa", K::Text, &P::spacing, 1},
    {"sl", K::Text, &P::lineSpacing},
    {"slmult", K::Text, &P::lineSpacingMultiple},
    {"tqr", K::Text, &P::tabKind, 1},
    {"tqc", K::Text, &P::tabKind, 2},
    {"tqdec", K::Text, &P::tabKind, 3},
    {"tx", K::Text, &P::tabStop},
    {"tb", K::Text, &P::tabStop},
    {"intbl", K::Text, &P::inTable},
    {"pagebb", K::Text, &P::pageBreakBefore},
    // Table rows. Sides count top 0, left 1, bottom 2, right 3, then inside horizontal 4 and
    // vertical 5; Word swaps top and left in \clpad: \clpadt is the left padding, \clpadl the top.
    {"trowd", K::Text, &P::rowDefault},
    {"clcbpat", K::Text, &P::cellShading},
    {"trgaph", K::Text, &P::rowGap},
    {"trleft", K::Text, &P::rowLeft},
    {"trpaddt", K::Text, &P::rowPadding, 0},
    {"trpaddl", K::Text, &P::rowPadding, 1},
    {"trpaddb", K::Text, &P::rowPadding, 2},
    {"trpaddr", K::Text, &P::rowPadding, 3},
    {"trpaddft", K::Text, &P::rowPaddingUnit, 0},
    {"trpaddfl", K::Text, &P::rowPaddingUnit, 1},
    {"trpaddfb", K::Text, &P::rowPaddingUnit, 2},
    {"trpaddfr", K::Text, &P::rowPaddingUnit, 3},
    {"cellx", K::Text, &P::cellRight},
    {"clpadl", K::Text, &P::cellPadding, 0},
    {"clpadt", K::Text, &P::cellPadding, 1},
    {"clpadb", K::Text, &P::cellPadding, 2},
    {"clpadr", K::Text, &P::cellPadding, 3},
    {"clpadfl", K::Text, &P::cellPaddingUnit, 0},
    {"clpadft", K::Text, &P::cellPaddingUnit, 1},
    {"clpadfb", K::Text, &P::cellPaddingUnit, 2},
    {"clpadfr", K::Text, &P::cellPaddingUnit, 3},
    {"clbrdrt", K::Text, &P::cellBorder, 0},
    {"clbrdrl", K::Text, &P::cellBorder, 1},
    {"clbrdrb", K::Text, &P::cellBorder, 2},
    {"clbrdrr", K::Text, &P::cellBorder, 3},
    {"trbrdrt", K::Text, &P::rowBorder, 0},
    {"trbrdrl", K::Text, &P::rowBorder, 1},
    {"trbrdrb", K::Text, &P::rowBorder, 2},
    {"trbrdrr", K::Text, &P::rowBorder, 3},
    {"trbrdrh", K::Text, &P::rowBorder, 4},
    {"trbrdrv", K::Text, &P::rowBorder, 5},
    {"brdr*", K::Text, &P::borderLine},
};

// Dispatches one control word through kWords.
void Parser::controlWord(const QByteArray &w, bool hasParam, int p)
{
    // \* applies only to this word, so it is taken and cleared first.
    const bool ignorable = mIgnorableNext;
    mIgnorableNext = false;
    flushBytes();
    // Destination words act in any group, before the current destination is looked at.
    const Word *found = findWord(WordKind::Destination, w);
    if (found) {
        (this->*found->handler)(Control{w, hasParam, p, hasParam ? p : 1, ignorable, found->value});
        return;
    }
    // Inside a picture or a font table, an unknown \* word is let through, because those kinds are
    // checked below.
    if (ignorable && mState.dest != Dest::Pict && mState.dest != Dest::FontTable) {
        // An unknown optional destination: its text is not part of the letter.
        mState.dest = Dest::Skip;
        return;
    }
    WordKind kind = WordKind::Text;
    switch (mState.dest) {
    case Dest::FontTable: kind = WordKind::FontTable; break;
    case Dest::ColorTable: kind = WordKind::ColourTable; break;
    case Dest::Pict: kind = WordKind::Picture; break;
    case Dest::PropName:
    case Dest::PropValue: kind = WordKind::Property; break;
    // Skipped groups and the user-property list act only on destination words, which were handled
    // above.
    case Dest::Skip:
    case Dest::UserProps: return;
    default: break;
    }
    // Each kind has its own words, so "u" and "f" mean different things in the font table, a
    // property and the text. An unknown \* group inside the font table is skipped.
    found = findWord(kind, w);
    if (found)
        (this->*found->handler)(Control{w, hasParam, p, hasParam ? p : 1, ignorable, found->value});
    else if (kind == WordKind::FontTable && ignorable)
        mState.dest = Dest::Skip;
}

const Parser::Word *Parser::findWord(WordKind kind, const QByteArray &w)
{
    // The table read once into one lookup per kind; a word ending in "*" stands for every word it begins.
    struct Lookup
    {
        QHash<QByteArray, const Word *> exact[6];
        QList<const Word *> prefixes[6];
    };
    // Built on the first call and then kept: for each kind, exact names go into a hash and names
    // ending in "*" go into a list.
    static const Lookup lookup = [] {
        Lookup l;
        for (const Word &word : kWords) {
            const QByteArray name(word.name);
            const int k = int(word.kind);
            if (name.endsWith('*'))
                l.prefixes[k].append(&word);
            else
                l.exact[k].insert(name, &word);
        }
        return l;
    }();
    const int k = int(kind);
    if (const Word *word = lookup.exact[k].value(w))
        return word;
    // Prefix entries are tried only when no exact name matches. Example: "brdrs" and "brdrw" both
    // reach borderLine() through "brdr*".
    for (const Word *word : lookup.prefixes[k])
        if (w.startsWith(QByteArray(word->name).chopped(1)))
            return word;
    return nullptr;
}

void Parser::ignore(const Control &) { }

void Parser::skipGroup(const Control &)
{
    mState.dest = Dest::Skip;
}

// A property list opens only from the letter's text; anywhere else it is skipped.
void Parser::userProperties(const Control &)
{
    mState.dest = mState.dest == Dest::Text ? Dest::UserProps : Dest::Skip;
}

void Parser::propertyPart(const Control &c)
{
    if (mState.dest != Dest::UserProps) {
        mState.dest = Dest::Skip;
        return;
    }
    mState.dest = c.value == 0 ? Dest::PropName : Dest::PropValue;
    (c.value == 0 ? mPropName : mPropValue).clear();
}

void Parser::propertyUnicode(const Control &c)
{
    if (!c.hasParam)
        return;
    (mState.dest == Dest::PropName ? mPropName : mPropValue)
        .append(QChar(char16_t(c.param < 0 ? c.param + 65536 : c.param)));
    mSkip = mState.uc;
}

void Parser::fontTable(const Control &)
{
    mState.dest = Dest::FontTable;
}

void Parser::colourTable(const Control &)
{
    mState.dest = Dest::ColorTable;
    mRed = mGreen = mBlue = 0;
    mColorHasValue = false;
}

// A \pict is read only from the letter's text; inside a skipped group or another destination it is
// skipped as well.
void Parser::picture(const Control &)
{
    if (mState.dest != Dest::Text) {
        mState.dest = Dest::Skip;
        return;
    }
    mState.dest = Dest::Pict;
    mState.pictOwner = true;
    mPict = Picture();
    mPictKnown = false;
    mPictHexHigh = -1;
}

// Each \field gets a new entry. Groups inside it inherit the index through the copied state.
void Parser::field(const Control &)
{
    mFields.append(Field());
    mState.field = int(mFields.size() - 1);
}

// Instruction text is read only for a field opened in the text.
void Parser::fieldInstruction(const Control &)
{
    mState.dest = mState.dest == Dest::Text ? Dest::FieldInst : Dest::Skip;
}

// The words of a field instruction; a quoted one may hold blanks.
QStringList instructionWords(const QString &inst)
{
    // Example: a b "c d" "" gives a, b, c d and an empty word, because a closing quote always ends
    // a word.
    QStringList out;
    QString cur;
    bool quoted = false;
    for (QChar c : inst) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            if (!quoted) {
                out.append(cur);
                cur.clear();
            }
        } else if (c.isSpace() && !quoted) {
            if (!cur.isEmpty()) {
                out.append(cur);
                cur.clear();
            }
        } else {
            cur.append(c);
        }
    }
    if (!cur.isEmpty())
        out.append(cur);
    return out;
}

// Sets the link of the field's result text when the instruction is a HYPERLINK; other fields keep
// their result as plain text.
void Parser::fieldResult(const Control &)
{
    if (mState.field < 0 || mState.dest != Dest::Text)
        return;
    const QString inst = mFields[mState.field].instruction.trimmed();
    if (!inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return;
    // 9 is the length of "HYPERLINK".
    const QStringList parts = instructionWords(inst.mid(9));
    QString url;
    QString anchor;
    // Example: HYPERLINK "a" \l "b" gives the link a#b. A switch such as \o also takes the word
    // after it.
    for (int i = 0; i < parts.size(); ++i) {
        if (parts[i] == QLatin1String("\\l") && i + 1 < parts.size())
            anchor = parts[++i];
        else if (parts[i].startsWith(QLatin1Char('\\')))
            ++i; // other switches carry a value we do not need
        else if (url.isEmpty())
            url = parts[i];
    }
    if (!anchor.isEmpty())
        url += QLatin1Char('#') + anchor;
    mState.href = url;
}

void Parser::pagePart(const Control &c)
{
    startPart(c.value);
}

// Each \fN in the table closes the previous entry and starts a fresh one, so a table without ';'
// still separates names. A repeated number replaces the earlier entry.
void Parser::fontNumber(const Control &c)
{
    if (!c.hasParam) {
        if (c.ignorable)
            mState.dest = Dest::Skip;
        return;
    }
    finishFontName();
    mFontTableCurrent = c.param;
    mFonts[c.param] = FontEntry();
}

void Parser::fontNameUnicode(const Control &c)
{
    if (!c.hasParam || mFontTableCurrent < 0) {
        if (c.ignorable)
            mState.dest = Dest::Skip;
        return;
    }
    flushFontName();
    mFonts[mFontTableCurrent].name.append(QChar(char16_t(c.param < 0 ? c.param + 65536 : c.param)));
    mSkip = mState.uc;
}

// \fcharset2 is the symbol character set, so the font's bytes are mapped as symbols.
void Parser::fontCharset(const Control &c)
{
    if (mFontTableCurrent < 0) {
        if (c.ignorable)
            mState.dest = Dest::Skip;
        return;
    }
    mFonts[mFontTableCurrent].charset = c.param;
    if (c.param == 2)
        mFonts[mFontTableCurrent].symbol = true;
}

void Parser::colourPart(const Control &c)
{
    int *part[] = {&mRed, &mGreen, &mBlue};
    *part[c.value] = std::clamp(c.param, 0, 255);
    mColorHasValue = true;
}

void Parser::pictureKind(const Control &c)
{
    mPict.kind = Picture::Kind(c.value);
    mPictKnown = true;
}

// \wmetafileN keeps N for the writer; it is 8 when no number is given.
void Parser::pictureMetafile(const Control &c)
{
    mPict.kind = Picture::Wmf;
    mPict.wmfMapMode = c.hasParam ? c.param : 8;
    mPictKnown = true;
}

// A format that Picture cannot hold: the picture is dropped when its group closes.
void Parser::pictureUnknown(const Control &)
{
    mPictKnown = false;
}

// picw and pich are clamped to 0..1000000; goal sizes are clamped to 0..31680 twips.
void Parser::pictureSize(const Control &c)
{
    switch (c.value) {
    case 0: mPict.picw = std::clamp(c.param, 0, 1000000); break;
    case 1: mPict.pich = std::clamp(c.param, 0, 1000000); break;
    case 2: mPict.picwGoal = std::clamp(c.param, 0, kMaxTwips); break;
    default: mPict.pichGoal = std::clamp(c.param, 0, kMaxTwips); break;
    }
}

// Scales the goal size by a percentage; without a goal size given first, the scale is ignored.
// Example: \picwgoal2000\picscalex50 gives 1000 twips.
void Parser::pictureScale(const Control &c)
{
    int &goal = c.value == 0 ? mPict.picwGoal : mPict.pichGoal;
    if (c.param > 0 && goal > 0)
        goal = std::clamp(int(qint64(goal) * c.param / 100), 1, kMaxTwips);
}

void Parser::codePage(const Control &c)
{
    mAnsiCodePage = c.param;
}

void Parser::defaultFont(const Control &c)
{
    mDefaultFont = c.param;
}

void Parser::defaultTab(const Control &c)
{
    if (c.param > 0)
        mDefTab = std::clamp(c.param, 1, kMaxTwips);
}

// Paper sides are clamped to 1440..31680 twips; a zero or negative value keeps the previous size.
void Parser::paperSize(const Control &c)
{
    if (c.param > 0)
        (c.value == 0 ? mPage.paperWidth : mPage.paperHeight) = std::clamp(c.param, 1440, kMaxTwips);
}

// Margins are clamped to 0..15840 twips.
void Parser::pageMargin(const Control &c)
{
    int *margin[] = {&mPage.marginLeft, &mPage.marginRight, &mPage.marginTop, &mPage.marginBottom};
    *margin[c.value] = std::clamp(c.param, 0, kMaxTwips / 2);
}

void Parser::landscape(const Control &)
{
    mPage.landscape = true;
}

// The first section's own settings are the letter's page; later sections' are not.
void Parser::sectionPaperSize(const Control &c)
{
    if (!mSectionSeen)
        paperSize(c);
}

void Parser::sectionMargin(const Control &c)
{
    if (!mSectionSeen)
        pageMargin(c);
}

void Parser::sectionLandscape(const Control &c)
{
    if (!mSectionSeen)
        landscape(c);
}

void Parser::unicodeSkip(const Control &c)
{
    mState.uc = std::clamp(c.param, 0, 10);
}

void Parser::unicodeChar(const Control &c)
{
    if (!c.hasParam)
        return;
    const char16_t unit = char16_t(c.param < 0 ? c.param + 65536 : c.param);
    if (mState.dest == Dest::FieldInst && mState.field >= 0)
        mFields[mState.field].instruction.append(QChar(unit));
    else
        addSymbolAware(QString(QChar(unit)), currentFont());
    // The next uc characters, whether bytes or escapes, are the fallback for readers without
    // Unicode and are skipped.
    mSkip = mState.uc;
}

void Parser::paragraphEnd(const Control &)
{
    if (textDest())
        endParagraph(Item::Paragraph);
}

// \sect ends a paragraph like \par and closes the first section.
void Parser::sectionEnd(const Control &)
{
    if (textDest())
        endParagraph(Item::Paragraph);
    mSectionSeen = true;
}

void Parser::pageBreakWord(const Control &)
{
    if (textDest())
        pageBreak();
}

void Parser::cellEnd(const Control &)
{
    if (textDest())
        endParagraph(Item::CellEnd);
}

void Parser::rowEnd(const Control &)
{
    if (textDest())
        endRow();
}

void Parser::special(const Control &c)
{
    if (mSkip > 0) {
        --mSkip;
        return;
    }
    addText(QString(QChar(char16_t(c.value))));
}

// \plain resets the character format, so the font falls back to \deff.
void Parser::plain(const Control &)
{
    mState.ch = CharState();
}

void Parser::font(const Control &c)
{
    mState.ch.font = c.param;
}

void Parser::fontSize(const Control &c)
{
    // Example: \fs20 is 10 pt. A missing or non-positive size gives 24 (12 pt); other sizes are
    // clamped to 2..3276.
    mState.ch.fs = (c.hasParam && c.param > 0) ? std::clamp(c.param, 2, 3276) : 24;
}

void Parser::bold(const Control &c)
{
    mState.ch.bold = c.on != 0;
}

void Parser::italic(const Control &c)
{
    mState.ch.italic = c.on != 0;
}

void Parser::underline(const Control &c)
{
    mState.ch.underline = c.on != 0;
}

void Parser::noUnderline(const Control &)
{
    mState.ch.underline = false;
}

void Parser::strike(const Control &c)
{
    mState.ch.strike = c.on != 0;
}

void Parser::hidden(const Control &c)
{
    mState.ch.hidden = c.on != 0;
}

void Parser::colour(const Control &c)
{
    mState.ch.cf = std::max(c.param, 0);
}

void Parser::highlight(const Control &c)
{
    mState.ch.highlight = std::max(c.param, 0);
}

void Parser::verticalAlign(const Control &c)
{
    mState.ch.valign = c.value;
}

void Parser::paragraphDefault(const Control &)
{
    mState.pa = ParaState();
}

void Parser::alignment(const Control &c)
{
    mState.pa.align = c.value;
}

void Parser::indent(const Control &c)
{
    int *side[] = {&mState.pa.li, &mState.pa.ri, &mState.pa.fi};
    *side[c.value] = clampTwips(c.param);
}

void Parser::spacing(const Control &c)
{
    (c.value == 0 ? mState.pa.sb : mState.pa.sa) = std::clamp(c.param, 0, kMaxTwips);
}

void Parser::lineSpacing(const Control &c)
{
    mState.pa.sl = clampTwips(c.param);
}

void Parser::lineSpacingMultiple(const Control &c)
{
    mState.pa.slmult = c.param != 0;
}

void Parser::tabKind(const Control &c)
{
    mState.pa.nextTabKind = c.value;
}

// Up to 64 stops are kept per paragraph, and each takes the kind set just before it.
void Parser::tabStop(const Control &c)
{
    ParaState &pa = mState.pa;
    if (pa.tabs.size() < kMaxTabs)
        pa.tabs.append(TabStop{std::clamp(c.param, 0, kMaxTwips), pa.nextTabKind});
    pa.nextTabKind = 0;
}

void Parser::inTable(const Control &)
{
    mState.pa.intbl = true;
}

void Parser::pageBreakBefore(const Control &)
{
    mState.pa.pagebb = true;
}

// \trowd starts a new row definition and drops any cell settings still waiting for a \cellx.
void Parser::rowDefault(const Control &)
{
    mRow = RowDef();
    mCellBorders = CellBorders();
    mBorder = nullptr;
    mCellShading = 0;
}

void Parser::cellShading(const Control &c)
{
    mCellShading = std::max(c.param, 0);
}

void Parser::rowGap(const Control &c)
{
    mRow.gaph = std::clamp(c.param, 0, 1440);
}

void Parser::rowLeft(const Control &c)
{
    mRow.left = clampTwips(c.param);
}

void Parser::rowPadding(const Control &c)
{
    // Counted in twips once \trpaddf..3 says so (Word writes the unit after the value).
    mRow.pad[c.value] = std::clamp(c.param, 0, 1440);
}

// A unit of 3 means twips. Any other unit drops that side's padding, so the default padding
// applies.
void Parser::rowPaddingUnit(const Control &c)
{
    if (c.param != 3)
        mRow.pad[c.value] = -1; // a unit other than twips: the padding is not used
}

// \cellx closes one cell's definition: its right edge, shading and borders are stored together,
// and the pending settings start over. Beyond 63 cells the settings are discarded.
void Parser::cellRight(const Control &c)
{
    if (mRow.cellx.size() < kMaxCells) {
        mRow.cellx.append(clampTwips(c.param));
        mRow.shading.append(mCellShading);
        mRow.cellBorders.append(mCellBorders);
    }
    mCellBorders = CellBorders();
    mBorder = nullptr;
    mCellShading = 0;
}

void Parser::cellPadding(const Control &c)
{
    mCellBorders.pad[c.value] = std::clamp(c.param, 0, 1440);
}

void Parser::cellPaddingUnit(const Control &c)
{
    if (c.param != 3)
        mCellBorders.pad[c.value] = -1;
}

void Parser::cellBorder(const Control &c)
{
    // Later \brdr words describe this side.
    mBorder = &mCellBorders.side[c.value];
    *mBorder = 0; // drawn once a style says so
}

void Parser::rowBorder(const Control &c)
{
    mBorder = &mRow.rowBorder[c.value];
    *mBorder = 0;
}

// Example: \clbrdrt\brdrs\brdrw20 gives 20 twips. If \brdrw comes before the style, the width is
// ignored and the style gives 10. \brdrcf and \brdrsp change nothing.
void Parser::borderLine(const Control &c)
{
    if (!mBorder)
        return;
    const QByteArray &w = c.word;
    if (w == "brdrnone" || w == "brdrnil" || w == "brdrtbl") {
        *mBorder = 0;
    } else if (w == "brdrw") {
        if (*mBorder > 0)
            *mBorder = std::clamp(c.param, 1, 150);
    } else if (w != "brdrcf" && w != "brdrsp") {
        // A line style: a thin line until \brdrw gives the width.
        if (*mBorder <= 0)
            *mBorder = 10;
    }
}

// Turns a run's character state into a Qt character format.
QTextCharFormat Parser::charFormat(const Run &run) const
{
    QTextCharFormat f;
    const CharState &ch = run.ch;
    const int fontIndex = ch.font >= 0 ? ch.font : mDefaultFont;
    const auto it = mFonts.find(fontIndex);
    if (it != mFonts.end() && !it->second.name.isEmpty())
        f.setFontFamilies({it->second.name});
    // Half-points to points: fs 24 gives 12 pt.
    f.setFontPointSize(ch.fs / 2.0);
    if (ch.bold)
        f.setFontWeight(QFont::Bold);
    if (ch.italic)
        f.setFontItalic(true);
    if (ch.underline)
        f.setFontUnderline(true);
    if (ch.strike)
        f.setFontStrikeOut(true);
    // A colour index outside the table, or one on an invalid (automatic) entry, sets no colour.
    if (ch.cf > 0 && ch.cf < mColors.size() && mColors[ch.cf].isValid())
        f.setForeground(mColors[ch.cf]);
    if (ch.highlight > 0 && ch.highlight < mColors.size() && mColors[ch.highlight].isValid())
        f.setBackground(mColors[ch.highlight]);
    if (ch.valign > 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (ch.valign < 0)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (!run.href.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(run.href);
    }
    return f;
}

// Twip lengths become 1/96-inch lengths by dividing by 15; zero values are left unset.
QTextBlockFormat Parser::blockFormat(const Para &para) const
{
    QTextBlockFormat f;
    const ParaState &pa = para.pa;
    switch (pa.align) {
    case 1: f.setAlignment(Qt::AlignHCenter); break;
    case 2: f.setAlignment(Qt::AlignRight); break;
    case 3: f.setAlignment(Qt::AlignJustify); break;
    default: f.setAlignment(Qt::AlignLeft); break;
    }
    if (pa.li)
        f.setLeftMargin(pa.li / kTwipsPerPx);
    if (pa.ri)
        f.setRightMargin(pa.ri / kTwipsPerPx);
    if (pa.fi)
        f.setTextIndent(pa.fi / kTwipsPerPx);
    if (pa.sb)
        f.setTopMargin(pa.sb / kTwipsPerPx);
    if (pa.sa)
        f.setBottomMargin(pa.sa / kTwipsPerPx);
    // Example: \sl360\slmult1 gives a 150% proportional height; \sl360 alone gives a 24 px
    // minimum; \sl-360 gives a fixed 24 px.
    if (pa.sl != 0) {
        if (pa.slmult && pa.sl > 0)
            f.setLineHeight(pa.sl * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (pa.sl > 0)
            f.setLineHeight(pa.sl / kTwipsPerPx, QTextBlockFormat::MinimumHeight);
        else
            f.setLineHeight(-pa.sl / kTwipsPerPx, QTextBlockFormat::FixedHeight);
    }
    if (!pa.tabs.isEmpty()) {
        QList<QTextOption::Tab> tabs;
        QList<TabStop> sorted = pa.tabs;
        // A stable sort keeps stops at the same position in their given order.
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const TabStop &a, const TabStop &b) { return a.pos < b.pos; });
        for (const TabStop &t : sorted) {
            QTextOption::Tab tab;
            tab.position = t.pos / kTwipsPerPx;
            switch (t.kind) {
            case 1: tab.type = QTextOption::RightTab; break;
            case 2: tab.type = QTextOption::CenterTab; break;
            // Decimal tabs align on '.'.
            case 3:
                tab.type = QTextOption::DelimiterTab;
                tab.delimiter = QLatin1Char('.');
                break;
            default: tab.type = QTextOption::LeftTab; break;
            }
            tabs.append(tab);
        }
        f.setTabPositions(tabs);
    }
    if (para.pageBreakBefore || pa.pagebb)
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    return f;
}

// Adds one paragraph at the cursor. fresh means the cursor's block is empty and unused (in a new
// document or cell), so its format is set instead of a new block being inserted.
void Parser::insertParagraph(QTextCursor &cursor, bool &fresh, const Para &para)
{
    const QTextBlockFormat bf = blockFormat(para);
    QTextCharFormat firstFormat;
    // The block's character format comes from its first text run, or from endCh when it starts
    // with a picture or has no runs.
    if (!para.runs.isEmpty() && para.runs.first().picture < 0) {
        firstFormat = charFormat(para.runs.first());
    } else {
        Run mark;
        mark.ch = para.endCh;
        firstFormat = charFormat(mark);
    }
    if (fresh) {
        cursor.setBlockFormat(bf);
        cursor.setBlockCharFormat(firstFormat);
        fresh = false;
    } else {
        cursor.insertBlock(bf, firstFormat);
    }
    for (const Run &run : para.runs) {
        const QTextCharFormat cf = charFormat(run);
        if (run.picture >= 0) {
            const Picture &pict = mPictures[run.picture];
            QTextImageFormat img;
            img.merge(cf);
            // The image refers to the picture in the document's resources; its size is given in
            // 1/96 inch.
            img.setName(pict.addTo(mDoc));
            img.setWidth(pict.widthTwips() / kTwipsPerPx);
            img.setHeight(pict.heightTwips() / kTwipsPerPx);
            cursor.insertImage(img);
        } else {
            QString text = run.text;
            // Stray paragraph marks in text would split the block behind our back.
            text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
            // U+FDD0, U+FDD1 and U+FFFC are characters QTextDocument uses for frame boundaries and
            // objects, so text that holds them gets U+FFFD instead.
            text.replace(QChar(0xFDD0), QChar(0xFFFD));
            text.replace(QChar(0xFDD1), QChar(0xFFFD));
            text.replace(QChar::ObjectReplacementCharacter, QChar(0xFFFD));
            cursor.insertText(text, cf);
        }
    }
}

void Parser::startDocument(QTextDocument *document)
{
    mDoc = document;
    mDoc->clear();
    mDoc->setDocumentMargin(0);
    mPage.applyTo(mDoc);
    QTextOption opt = mDoc->defaultTextOption();
    opt.setTabStopDistance(mDefTab / kTwipsPerPx);
    mDoc->setDefaultTextOption(opt);
    DocumentProperties::clear(mDoc);
    for (auto it = mProperties.cbegin(); it != mProperties.cend(); ++it)
        DocumentProperties::set(mDoc, it.key(), it.value());
}

// Writes all Items as blocks, turning each run of table items into one QTextTable. The parsed data
// is read without being changed.
void Parser::build(QTextDocument *document)
{
    startDocument(document);
    QTextCursor cursor(mDoc);
    cursor.beginEditBlock();
    bool fresh = true;
    qsizetype i = 0;
    const qsizetype n = mItems.size();
    while (i < n) {
        const Item &item = mItems[i];
        // Non-table paragraphs go straight in; any other item begins a table.
        if (item.kind == Item::Paragraph && !item.para.pa.intbl) {
            insertParagraph(cursor, fresh, item.para);
            ++i;
            continue;
        }
        // A table: consecutive table paragraphs, cell ends and row ends.
        struct Row
        {
            QList<QList<Para>> cells;
            RowDef def;
        };
        QList<Row> rows;
        Row row;
        QList<Para> cell;
        // Gathers table items until the next non-table paragraph. Paragraphs fill the current
        // cell, a cell end closes the cell, and a row end closes the row with its definition.
        while (i < n) {
            const Item &it = mItems[i];
            if (it.kind == Item::Paragraph && !it.para.pa.intbl)
                break;
            if (it.kind == Item::Paragraph) {
                cell.append(it.para);
            } else if (it.kind == Item::CellEnd) {
                cell.append(it.para);
                // Cells past 63 in a row are dropped.
                if (row.cells.size() < kMaxCells)
                    row.cells.append(cell);
                cell.clear();
            } else {
                if (!cell.isEmpty()) {
                    if (row.cells.size() < kMaxCells)
                        row.cells.append(cell);
                    cell.clear();
                }
                row.def = it.row;
                // A row end with no cells adds no row.
                if (!row.cells.isEmpty())
                    rows.append(row);
                row = Row();
            }
            ++i;
        }
        // Cells left open at the end of the items form a last row, using the definition in force
        // when reading ended.
        if (!cell.isEmpty())
            row.cells.append(cell);
        if (!row.cells.isEmpty()) {
            row.def = mRow;
            rows.append(row);
        }
        if (rows.isEmpty())
            continue;
        // The table is as wide as its widest row; shorter rows leave their remaining cells empty.
        int columns = 1;
        for (const Row &r : rows)
            columns = std::max(columns, int(r.cells.size()));
        // The first row's definition sets the table's padding, borders, indent and widths.
        const RowDef &def = rows.first().def;
        QTextTableFormat tf;
        tf.setCellSpacing(0);
        // Each cell carries its own padding and borders; the table's are what a cell
        // added in the editor takes.
        tf.setCellPadding(def.padding(1) / kTwipsPerPx);
        tf.setBorderCollapse(true);
        tf.setBorder(0);
        if (def.hasBorders()) {
            int widest = 0;
            for (int c = 0; c < def.cellx.size(); ++c)
                for (int side = 0; side < 4; ++side)
                    widest = std::max(widest, def.border(c, side));
            // The table border is the widest side of the first row; each cell sets its own borders
            // below.
            tf.setBorder(widest / kTwipsPerPx);
            tf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
            tf.setBorderBrush(QColor(Qt::black));
        }
        tf.setAlignment(Qt::AlignLeft);
        // \trleft and \cellx place the cells' text; each cell's border stands its left
        // padding (its own, else \trpaddl, else \trgaph) before that, as other word processors lay it out.
        // Word writes \trleft as minus the padding so that the text lines up with the text
        // outside the table.
        const int edge = def.left - def.padding(0, 1);
        if (edge)
            tf.setLeftMargin(std::clamp(edge, -1440, kMaxTwips) / kTwipsPerPx);
        // Widths are fixed only when the first row defines every column. Example: \trleft0 with
        // \cellx3000 and \cellx6000 gives two 200 px columns and a table 400 px wide. A cell edge
        // left of the previous edge counts as 1 twip.
        if (def.cellx.size() == columns) {
            QList<QTextLength> widths;
            int prev = def.left;
            for (int x : def.cellx) {
                widths.append(QTextLength(QTextLength::FixedLength, std::max(1, x - prev) / kTwipsPerPx));
                prev = x;
            }
            tf.setColumnWidthConstraints(widths);
            // The columns decide the table's width, not the page.
            tf.setWidth(QTextLength(QTextLength::FixedLength, std::max(1, prev - def.left) / kTwipsPerPx));
        }
        // The block at the cursor stays before the table (a document never opens
        // with a table: Qt keeps an empty block there).
        fresh = false;
        QTextTable *table = cursor.insertTable(int(rows.size()), columns, tf);
        for (int r = 0; r < rows.size(); ++r) {
            for (int c = 0; c < rows[r].cells.size(); ++c) {
                // Cells are filled row by row; a row with fewer cells than columns leaves the rest
                // as Qt created them.
                QTextTableCell cell = table->cellAt(r, c);
                QTextCursor cc = cell.firstCursorPosition();
                bool cellFresh = true;
                for (const Para &p : rows[r].cells[c])
                    insertParagraph(cc, cellFresh, p);
                // After the text: the cell's format shares its mark with the first
                // paragraph's character format.
                const RowDef &rd = rows[r].def;
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                cf.setTopPadding(rd.padding(c, 0) / kTwipsPerPx);
                cf.setLeftPadding(rd.padding(c, 1) / kTwipsPerPx);
                cf.setBottomPadding(rd.padding(c, 2) / kTwipsPerPx);
                cf.setRightPadding(rd.padding(c, 3) / kTwipsPerPx);
                // Borders are set on every cell once the first row or this row has any, so a row
                // without borders of its own gets sides of width 0.
                if (def.hasBorders() || rd.hasBorders()) {
                    const QBrush black(Qt::black);
                    cf.setTopBorder(rd.border(c, 0) / kTwipsPerPx);
                    cf.setLeftBorder(rd.border(c, 1) / kTwipsPerPx);
                    cf.setBottomBorder(rd.border(c, 2) / kTwipsPerPx);
                    cf.setRightBorder(rd.border(c, 3) / kTwipsPerPx);
                    cf.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
                    cf.setBorderBrush(black);
                }
                const QList<int> &shading = rd.shading;
                if (c < shading.size() && shading[c] > 0 && shading[c] < mColors.size()
                    && mColors[shading[c]].isValid())
                    cf.setBackground(mColors[shading[c]]);
                cell.setFormat(cf);
            }
        }
        // The cursor moves to the block after the table, ready for the next item.
        cursor = table->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        // The block Qt keeps after a table takes no room when it is empty, so an empty
        // paragraph there would vanish from the page: the paragraphs after a table go
        // behind that block, which stays empty (the writer leaves it out).
        fresh = false;
    }
    cursor.endEditBlock();
    // The built document has no undo history and counts as unmodified.
    mDoc->clearUndoRedoStacks();
    mDoc->setModified(false);
}

} // namespace

// Accepts a UTF-8 byte-order mark and leading blanks before "{\rtf"; nothing after those five
// bytes is checked.
bool RtfReader::looksLikeRtf(const QByteArray &data)
{
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\r' || data[i] == '\n' || data[i] == '\t'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

// Reads the whole text but builds no document. Text that is not RTF gives an empty hash, while
// nesting that is too deep still throws from run().
QHash<QString, QString> RtfReader::properties(const QByteArray &rtf)
{
    if (!looksLikeRtf(rtf))
        return {};
    Parser parser(rtf);
    parser.run();
    return parser.properties();
}

// Parses and builds in one call; the parser reads rtf in place, so the bytes must stay alive for
// the call.
void RtfReader::read(const QByteArray &rtf, QTextDocument *document)
{
    if (!looksLikeRtf(rtf))
        throw RtfError(QStringLiteral("The text is not in Rich Text Format."));
    Parser parser(rtf);
    parser.run();
    parser.build(document);
}

// Keeps its own copy of the bytes, declared before the parser so that the copy is built first and
// outlives the parser's reference to it.
struct RtfReader::Parsed::Impl
{
    explicit Impl(const QByteArray &rtf)
        : data(rtf)
        , parser(data)
    {
    }
    const QByteArray data; // the parser reads it in place
    Parser parser;
};

// The parse is done once here; any error is thrown before d is set.
RtfReader::Parsed::Parsed(const QByteArray &rtf)
{
    if (!looksLikeRtf(rtf))
        throw RtfError(QStringLiteral("The text is not in Rich Text Format."));
    auto impl = std::make_unique<Impl>(rtf);
    impl->parser.run();
    d = std::move(impl);
}

RtfReader::Parsed::~Parsed() = default;

// Builds from the kept parse; each call replaces the document's content.
void RtfReader::Parsed::fill(QTextDocument *document) const
{
    d->parser.build(document);
}

} // namespace richtext
