#include "platform/richtext/RtfReader.h"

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

constexpr int kMaxTwips = 31680; // 22 inches: nothing on a letter is wider
constexpr int kMaxCells = 63;    // cells in one table row, as Word allows
constexpr int kMaxTabs = 64;
constexpr double kTwipsPerPx = 15.0; // Qt's layout lengths are 1/96 inch

int clampTwips(int v)
{
    return std::clamp(v, -kMaxTwips, kMaxTwips);
}

struct FontEntry
{
    QString name;
    QByteArray nameBytes; // decoded with the font's own code page once complete
    int charset = -1;     // none given: the document's code page
    bool symbol = false;
};

struct CharState
{
    int font = -1;
    int fs = 24;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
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

struct ParaState
{
    int align = 0; // 0 left, 1 centre, 2 right, 3 justify
    int li = 0, ri = 0, fi = 0, sb = 0, sa = 0, sl = 0;
    bool slmult = false;
    QList<TabStop> tabs;
    int nextTabKind = 0;
    bool intbl = false;
    bool pagebb = false;
};

enum class Dest { Text, Skip, FontTable, ColorTable, Pict, FieldInst };

struct State
{
    CharState ch;
    ParaState pa;
    Dest dest = Dest::Text;
    int uc = 1;
    int field = -1; // index into fields of the field this group belongs to
    QString href;   // link target of the text, inside a hyperlink's result
    bool pictOwner = false;
    // A page header or footer: its text is kept apart and put before or after the letter's.
    int part = 0; // 0 the letter's body, 1 a header, 2 a footer
    bool partOwner = false;
};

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
    bool pageBreakBefore = false;
};

// Border widths of a cell's sides in twips: 0 none, -1 not given.
struct CellBorders
{
    int side[4] = {-1, -1, -1, -1}; // top, left, bottom, right
    int pad[4] = {-1, -1, -1, -1};  // the cell's own padding, same order; -1 the row's
};

struct RowDef
{
    QList<int> cellx;
    int left = 0;
    int gaph = 108;
    // Cell padding in twips; -1 where the row gives none (left and right then are \trgaph).
    int pad[4] = {-1, -1, -1, -1}; // top, left, bottom, right
    // The row's own borders: top, left, bottom, right, inside horizontal, inside vertical.
    int rowBorder[6] = {-1, -1, -1, -1, -1, -1};
    QList<CellBorders> cellBorders;
    QList<int> shading; // colour index of each cell's background, 0 for none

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
    int padding(int side) const { return pad[side] >= 0 ? pad[side] : (side == 1 || side == 3 ? gaph : 0); }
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
    enum Kind { Paragraph, CellEnd, RowEnd } kind = Paragraph;
    Para para;
    RowDef row;
};

struct Field
{
    QString instruction;
};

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
        if (ansiCodePage >= 874 && ansiCodePage != 1252
            && (ansiCodePage == 874 || (ansiCodePage >= 1250 && ansiCodePage <= 1258)))
            return QStringLiteral("windows-%1").arg(ansiCodePage);
        return QStringLiteral("windows-1252");
    }
}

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

private:
    // tokenizer
    const QByteArray &mData;
    qsizetype mPos = 0;
    QTextDocument *mDoc = nullptr; // the document being built

    // state
    QList<State> mStack;
    State mState;
    int mAnsiCodePage = 1252;
    int mDefaultFont = 0;
    std::map<int, FontEntry> mFonts;
    int mFontTableCurrent = -1;
    QList<QColor> mColors;
    int mRed = -1, mGreen = -1, mBlue = -1;
    bool mColorHasValue = false;
    QList<Field> mFields;
    PageSetup mPage;
    bool mSectionSeen = false;
    int mDefTab = 720;
    int mSkip = 0; // characters still to skip after \uN
    bool mIgnorableNext = false;

    // pending text
    QByteArray mBytes;
    int mBytesFont = -2;
    Para mPara;
    QList<Item> mItems;
    // The page headers' and footers' paragraphs, and the body's paragraph left pending while one
    // of them was read.
    QList<Item> mPartItems[3];
    Para mBodyPara;
    RowDef mRow;
    CellBorders mCellBorders; // of the cell whose \\cellx is still to come
    int *mBorder = nullptr;   // the side that \\brdr* words describe
    int mCellShading = 0;

    // pictures
    QList<Picture> mPictures;
    Picture mPict;
    bool mPictKnown = false;
    int mPictHexHigh = -1;

    std::map<QString, std::unique_ptr<QStringDecoder>> mDecoders;

    void pushGroup();
    void popGroup();
    QList<Item> &items() { return mState.part == 0 ? mItems : mPartItems[mState.part]; }
    void startPart(int part);
    void controlWord(const QByteArray &word, bool hasParam, int param);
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
};

void Parser::run()
{
    // Skip anything before the first brace (blanks, a byte-order mark).
    mPos = mData.indexOf('{');
    if (mPos < 0)
        throw RtfError(QStringLiteral("The text is not in Rich Text Format."));
    bool started = false;
    const qsizetype n = mData.size();
    while (mPos < n) {
        const char c = mData[mPos];
        if (c == '{') {
            ++mPos;
            if (!started) {
                started = true;
                continue;
            }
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
                    if (digits < 10)
                        value = value * 10 + (mData[mPos] - '0');
                    ++digits;
                    ++mPos;
                }
                hasParam = digits > 0;
                if (neg)
                    value = -value;
                value = std::clamp<qint64>(value, -2147483647, 2147483647);
                if (mPos < n && mData[mPos] == ' ')
                    ++mPos;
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
                while (got < 2 && mPos < n && hex(mData[mPos]) >= 0) {
                    v = v * 16 + hex(mData[mPos]);
                    ++mPos;
                    ++got;
                }
                if (got > 0)
                    textByte(uchar(v));
            } else {
                ++mPos;
                controlSymbol(d);
            }
        } else {
            ++mPos;
            if (c == '\r' || c == '\n' || c == 0)
                continue;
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
    if (!mPara.runs.isEmpty() || mPara.pageBreakBefore)
        endParagraph(Item::Paragraph);
    // Page headers and footers have no place of their own in a letter: their text becomes its
    // first and last paragraphs, rather than being lost.
    if (!mPartItems[1].isEmpty())
        mItems = mPartItems[1] + mItems;
    mItems += mPartItems[2];
}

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
    if (mStack.size() >= RtfReader::kMaxGroupDepth)
        throw RtfError(QStringLiteral("The letter's formatting is nested too deeply to be read."));
    mStack.append(mState);
    mState.pictOwner = false;
    mState.partOwner = false;
    mSkip = 0;
    mIgnorableNext = false;
}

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
    if (was == Dest::ColorTable && mState.dest != Dest::ColorTable)
        mColorHasValue = false;
    mSkip = 0;
    mIgnorableNext = false;
}

QString Parser::decode(const QByteArray &bytes, int font)
{
    const auto it = mFonts.find(font);
    const FontEntry *entry = it == mFonts.end() ? nullptr : &it->second;
    QString out;
    if (entry && entry->symbol) {
        out.reserve(bytes.size());
        for (char b : bytes)
            out.append(QChar(RtfCharset::fromSymbol(entry->name, uchar(b))));
        return out;
    }
    const QString codec = charsetCodec(entry ? entry->charset : 0, mAnsiCodePage);
    if (codec == QLatin1String("windows-1252")) {
        out.reserve(bytes.size());
        for (char ch : bytes)
            out.append(QChar(RtfCharset::fromCp1252(uchar(ch))));
        return out;
    }
    auto &decoder = mDecoders[codec];
    if (!decoder)
        decoder = std::make_unique<QStringDecoder>(codec.toLatin1().constData());
    if (!decoder->isValid())
        return QString::fromLatin1(bytes);
    QString s = (*decoder)(bytes);
    decoder->resetState();
    return s;
}

void Parser::textByte(uchar b)
{
    if (mSkip > 0) {
        --mSkip;
        return;
    }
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
            mColors.append(mColorHasValue ? QColor(std::clamp(mRed, 0, 255), std::clamp(mGreen, 0, 255),
                                                   std::clamp(mBlue, 0, 255))
                                          : QColor());
            mRed = mGreen = mBlue = 0;
            mColorHasValue = false;
        }
        return;
    }
    if (mState.dest == Dest::FieldInst) {
        if (mState.field >= 0)
            mFields[mState.field].instruction.append(QChar(b));
        return;
    }
    if (!textDest() || mState.ch.hidden)
        return;
    const int font = currentFont();
    if (mBytesFont != font) {
        flushBytes();
        mBytesFont = font;
    }
    mBytes.append(char(b));
}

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

void Parser::addSymbolAware(QString text, int font)
{
    if (!isSymbol(font) || isSymbol(mDefaultFont) || mFonts.find(mDefaultFont) == mFonts.end()) {
        appendRun(text);
        return;
    }
    // A symbol font's private codes (U+F020..U+F0FF, as some writers put a bullet)
    // are its characters: Unicode for them is what every reader shows alike.
    const QString &family = mFonts[font].name;
    for (QChar &c : text)
        if (c.unicode() >= 0xF020 && c.unicode() <= 0xF0FF)
            c = QChar(RtfCharset::fromSymbol(family, uchar(c.unicode() - 0xF000)));
    for (QChar c : text)
        if (c.unicode() >= 0xE000 && c.unicode() <= 0xF8FF) {
            appendRun(text); // a character only the symbol font draws: it keeps the font
            return;
        }
    // Text, not pictures of letters: it is in the document's text font, so that it is
    // written back as the character it is.
    const int saved = mState.ch.font;
    mState.ch.font = mDefaultFont;
    appendRun(text);
    mState.ch.font = saved;
}

void Parser::addText(const QString &text)
{
    addSymbolAware(text, currentFont());
}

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

void Parser::endParagraph(Item::Kind kind)
{
    flushBytes();
    Item item;
    item.kind = kind;
    item.para = mPara;
    item.para.pa = mState.pa;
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
    item.row = mRow;
    items().append(item);
}

void Parser::pageBreak()
{
    flushBytes();
    if (!mPara.runs.isEmpty())
        endParagraph(Item::Paragraph);
    mPara.pageBreakBefore = true;
}

void Parser::finishPicture()
{
    if (mPictKnown && !mPict.data.isEmpty() && mState.dest == Dest::Pict) {
        mPictures.append(mPict);
        // The picture belongs to the text of the enclosing group.
        const State inner = mState;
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

void Parser::controlSymbol(char c)
{
    switch (c) {
    case '\\':
    case '{':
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

void Parser::controlWord(const QByteArray &w, bool hasParam, int p)
{
    const bool ignorable = mIgnorableNext;
    mIgnorableNext = false;
    flushBytes();
    CharState &ch = mState.ch;
    ParaState &pa = mState.pa;
    const int on = hasParam ? p : 1;

    // Destinations first: they decide where the group's text goes.
    if (w == "fonttbl") {
        mState.dest = Dest::FontTable;
        return;
    }
    if (w == "colortbl") {
        mState.dest = Dest::ColorTable;
        mRed = mGreen = mBlue = 0;
        mColorHasValue = false;
        return;
    }
    if (w == "pict") {
        if (mState.dest == Dest::Text) {
            mState.dest = Dest::Pict;
            mState.pictOwner = true;
            mPict = Picture();
            mPictKnown = false;
            mPictHexHigh = -1;
        } else {
            mState.dest = Dest::Skip;
        }
        return;
    }
    if (w == "shppict")
        return; // the picture inside is the one to show
    if (w == "field") {
        mFields.append(Field());
        mState.field = int(mFields.size() - 1);
        return;
    }
    if (w == "fldinst") {
        mState.dest = mState.dest == Dest::Text ? Dest::FieldInst : Dest::Skip;
        return;
    }
    if (w == "fldrslt") {
        if (mState.field >= 0 && mState.dest == Dest::Text) {
            const QString inst = mFields[mState.field].instruction.trimmed();
            if (inst.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive)) {
                const QStringList parts = [&] {
                    QStringList out;
                    QString cur;
                    bool quoted = false;
                    for (QChar c : inst.mid(9)) {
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
                }();
                QString url;
                QString anchor;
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
        }
        return;
    }
    if (w == "header" || w == "headerl" || w == "headerr" || w == "headerf") {
        startPart(1);
        return;
    }
    if (w == "footer" || w == "footerl" || w == "footerr" || w == "footerf") {
        startPart(2);
        return;
    }
    static const QSet<QByteArray> skipped = {"info",
                                             "stylesheet",
                                             "footnote",
                                             "annotation",
                                             "nonshppict",
                                             "listtable",
                                             "listoverridetable",
                                             "revtbl",
                                             "rsidtbl",
                                             "filetbl",
                                             "pn",
                                             "pntxta",
                                             "pntxtb",
                                             "xe",
                                             "tc",
                                             "txe",
                                             "rxe",
                                             "objdata",
                                             "objclass",
                                             "objname",
                                             "template",
                                             "author",
                                             "operator",
                                             "title",
                                             "subject",
                                             "keywords",
                                             "comment",
                                             "doccomm",
                                             "atnid",
                                             "atnauthor",
                                             "bkmkstart",
                                             "bkmkend",
                                             "objalias",
                                             "objsect",
                                             "themedata",
                                             "colorschememapping",
                                             "latentstyles",
                                             "datastore",
                                             "pgdsctbl",
                                             "generator",
                                             "userprops",
                                             "xmlnstbl",
                                             "mmathPr",
                                             "listpicture",
                                             "fchars",
                                             "lchars",
                                             "private",
                                             "picprop",
                                             "blipuid"};
    if (skipped.contains(w)) {
        mState.dest = Dest::Skip;
        return;
    }
    if (ignorable && mState.dest != Dest::Pict && mState.dest != Dest::FontTable) {
        // An unknown optional destination: its text is not part of the letter.
        mState.dest = Dest::Skip;
        return;
    }

    if (mState.dest == Dest::FontTable) {
        if (w == "f" && hasParam) {
            finishFontName();
            mFontTableCurrent = p;
            mFonts[p] = FontEntry();
        } else if (w == "u" && hasParam && mFontTableCurrent >= 0) {
            flushFontName();
            mFonts[mFontTableCurrent].name.append(QChar(char16_t(p < 0 ? p + 65536 : p)));
            mSkip = mState.uc;
        } else if (w == "fcharset" && mFontTableCurrent >= 0) {
            mFonts[mFontTableCurrent].charset = p;
            if (p == 2)
                mFonts[mFontTableCurrent].symbol = true;
        } else if (ignorable) {
            mState.dest = Dest::Skip;
        }
        return;
    }
    if (mState.dest == Dest::ColorTable) {
        const int v = std::clamp(p, 0, 255);
        if (w == "red") {
            mRed = v;
            mColorHasValue = true;
        } else if (w == "green") {
            mGreen = v;
            mColorHasValue = true;
        } else if (w == "blue") {
            mBlue = v;
            mColorHasValue = true;
        }
        return;
    }
    if (mState.dest == Dest::Pict) {
        if (w == "pngblip") {
            mPict.kind = Picture::Png;
            mPictKnown = true;
        } else if (w == "jpegblip") {
            mPict.kind = Picture::Jpeg;
            mPictKnown = true;
        } else if (w == "emfblip") {
            mPict.kind = Picture::Emf;
            mPictKnown = true;
        } else if (w == "wmetafile") {
            mPict.kind = Picture::Wmf;
            mPict.wmfMapMode = hasParam ? p : 8;
            mPictKnown = true;
        } else if (w == "dibitmap") {
            mPict.kind = Picture::Dib;
            mPictKnown = true;
        } else if (w == "picw")
            mPict.picw = std::clamp(p, 0, 1000000);
        else if (w == "pich")
            mPict.pich = std::clamp(p, 0, 1000000);
        else if (w == "picwgoal")
            mPict.picwGoal = std::clamp(p, 0, kMaxTwips);
        else if (w == "pichgoal")
            mPict.pichGoal = std::clamp(p, 0, kMaxTwips);
        else if (w == "picscalex" && p > 0 && mPict.picwGoal > 0)
            mPict.picwGoal = std::clamp(int(qint64(mPict.picwGoal) * p / 100), 1, kMaxTwips);
        else if (w == "picscaley" && p > 0 && mPict.pichGoal > 0)
            mPict.pichGoal = std::clamp(int(qint64(mPict.pichGoal) * p / 100), 1, kMaxTwips);
        else if (w == "wbitmap" || w == "macpict" || w == "pmmetafile")
            mPictKnown = false;
        return;
    }
    if (mState.dest == Dest::Skip)
        return;

    // Document and section settings.
    if (w == "ansicpg") {
        mAnsiCodePage = p;
        return;
    }
    if (w == "deff") {
        mDefaultFont = p;
        return;
    }
    if (w == "deftab") {
        if (p > 0)
            mDefTab = std::clamp(p, 1, kMaxTwips);
        return;
    }
    if (w == "paperw") {
        if (p > 0)
            mPage.paperWidth = std::clamp(p, 1440, kMaxTwips);
        return;
    }
    if (w == "paperh") {
        if (p > 0)
            mPage.paperHeight = std::clamp(p, 1440, kMaxTwips);
        return;
    }
    if (w == "margl") {
        mPage.marginLeft = std::clamp(p, 0, kMaxTwips / 2);
        return;
    }
    if (w == "margr") {
        mPage.marginRight = std::clamp(p, 0, kMaxTwips / 2);
        return;
    }
    if (w == "margt") {
        mPage.marginTop = std::clamp(p, 0, kMaxTwips / 2);
        return;
    }
    if (w == "margb") {
        mPage.marginBottom = std::clamp(p, 0, kMaxTwips / 2);
        return;
    }
    if (w == "landscape") {
        mPage.landscape = true;
        return;
    }
    if (!mSectionSeen) {
        // The first section's own settings are the letter's page.
        if (w == "pgwsxn") {
            if (p > 0)
                mPage.paperWidth = std::clamp(p, 1440, kMaxTwips);
            return;
        }
        if (w == "pghsxn") {
            if (p > 0)
                mPage.paperHeight = std::clamp(p, 1440, kMaxTwips);
            return;
        }
        if (w == "marglsxn") {
            mPage.marginLeft = std::clamp(p, 0, kMaxTwips / 2);
            return;
        }
        if (w == "margrsxn") {
            mPage.marginRight = std::clamp(p, 0, kMaxTwips / 2);
            return;
        }
        if (w == "margtsxn") {
            mPage.marginTop = std::clamp(p, 0, kMaxTwips / 2);
            return;
        }
        if (w == "margbsxn") {
            mPage.marginBottom = std::clamp(p, 0, kMaxTwips / 2);
            return;
        }
        if (w == "lndscpsxn") {
            mPage.landscape = true;
            return;
        }
    }
    if (w == "uc") {
        mState.uc = std::clamp(p, 0, 10);
        return;
    }
    if (w == "u") {
        if (!hasParam)
            return;
        const char16_t unit = char16_t(p < 0 ? p + 65536 : p);
        if (mState.dest == Dest::FieldInst && mState.field >= 0)
            mFields[mState.field].instruction.append(QChar(unit));
        else
            addSymbolAware(QString(QChar(unit)), currentFont());
        mSkip = mState.uc;
        return;
    }

    // Special characters.
    auto special = [&](char16_t c) {
        if (mSkip > 0) {
            --mSkip;
            return;
        }
        addText(QString(QChar(c)));
    };
    if (w == "par") {
        if (textDest())
            endParagraph(Item::Paragraph);
        return;
    }
    if (w == "sect") {
        if (textDest())
            endParagraph(Item::Paragraph);
        mSectionSeen = true;
        return;
    }
    if (w == "line") {
        special(0x2028);
        return;
    }
    if (w == "tab") {
        special(u'\t');
        return;
    }
    if (w == "page") {
        if (textDest())
            pageBreak();
        return;
    }
    if (w == "emdash") {
        special(0x2014);
        return;
    }
    if (w == "endash") {
        special(0x2013);
        return;
    }
    if (w == "bullet") {
        special(0x2022);
        return;
    }
    if (w == "lquote") {
        special(0x2018);
        return;
    }
    if (w == "rquote") {
        special(0x2019);
        return;
    }
    if (w == "ldblquote") {
        special(0x201C);
        return;
    }
    if (w == "rdblquote") {
        special(0x201D);
        return;
    }
    if (w == "emspace") {
        special(0x2003);
        return;
    }
    if (w == "enspace") {
        special(0x2002);
        return;
    }
    if (w == "qmspace") {
        special(0x2005);
        return;
    }
    if (w == "cell" || w == "nestcell") {
        if (textDest())
            endParagraph(Item::CellEnd);
        return;
    }
    if (w == "row") {
        if (textDest())
            endRow();
        return;
    }
    if (w == "nestrow")
        return;

    // Character formatting.
    if (w == "plain") {
        ch = CharState();
        return;
    }
    if (w == "f") {
        ch.font = p;
        return;
    }
    if (w == "fs") {
        ch.fs = (hasParam && p > 0) ? std::clamp(p, 2, 3276) : 24;
        return;
    }
    if (w == "b") {
        ch.bold = on != 0;
        return;
    }
    if (w == "i") {
        ch.italic = on != 0;
        return;
    }
    if (w == "ul" || w == "uld" || w == "uldb" || w == "ulw" || w == "uldash" || w == "ulth") {
        ch.underline = on != 0;
        return;
    }
    if (w == "ulnone") {
        ch.underline = false;
        return;
    }
    if (w == "strike" || w == "striked") {
        ch.strike = on != 0;
        return;
    }
    if (w == "v") {
        ch.hidden = on != 0;
        return;
    }
    if (w == "cf") {
        ch.cf = std::max(p, 0);
        return;
    }
    if (w == "highlight" || w == "cb" || w == "chcbpat") {
        ch.highlight = std::max(p, 0);
        return;
    }
    if (w == "super") {
        ch.valign = 1;
        return;
    }
    if (w == "sub") {
        ch.valign = -1;
        return;
    }
    if (w == "nosupersub") {
        ch.valign = 0;
        return;
    }

    // Paragraph formatting.
    if (w == "pard") {
        pa = ParaState();
        return;
    }
    if (w == "ql") {
        pa.align = 0;
        return;
    }
    if (w == "qc") {
        pa.align = 1;
        return;
    }
    if (w == "qr") {
        pa.align = 2;
        return;
    }
    if (w == "qj" || w == "qd") {
        pa.align = 3;
        return;
    }
    if (w == "li") {
        pa.li = clampTwips(p);
        return;
    }
    if (w == "ri") {
        pa.ri = clampTwips(p);
        return;
    }
    if (w == "fi") {
        pa.fi = clampTwips(p);
        return;
    }
    if (w == "sb") {
        pa.sb = std::clamp(p, 0, kMaxTwips);
        return;
    }
    if (w == "sa") {
        pa.sa = std::clamp(p, 0, kMaxTwips);
        return;
    }
    if (w == "sl") {
        pa.sl = clampTwips(p);
        return;
    }
    if (w == "slmult") {
        pa.slmult = p != 0;
        return;
    }
    if (w == "tqr") {
        pa.nextTabKind = 1;
        return;
    }
    if (w == "tqc") {
        pa.nextTabKind = 2;
        return;
    }
    if (w == "tqdec") {
        pa.nextTabKind = 3;
        return;
    }
    if (w == "tx" || w == "tb") {
        if (pa.tabs.size() < kMaxTabs)
            pa.tabs.append(TabStop{std::clamp(p, 0, kMaxTwips), pa.nextTabKind});
        pa.nextTabKind = 0;
        return;
    }
    if (w == "intbl") {
        pa.intbl = true;
        return;
    }
    if (w == "pagebb") {
        pa.pagebb = true;
        return;
    }

    // Table rows.
    if (w == "trowd") {
        mRow = RowDef();
        mCellBorders = CellBorders();
        mBorder = nullptr;
        mCellShading = 0;
        return;
    }
    if (w == "clcbpat") {
        mCellShading = std::max(p, 0);
        return;
    }
    if (w == "trgaph") {
        mRow.gaph = std::clamp(p, 0, 1440);
        return;
    }
    if (w == "trleft") {
        mRow.left = clampTwips(p);
        return;
    }
    if (w.startsWith("trpadd") && w.size() == 7) {
        // \trpaddl and the like, counted in twips once \trpaddfl3 says so (Word writes
        // the unit after the value).
        const int side = QByteArray("tlbr").indexOf(w[6]);
        if (side >= 0)
            mRow.pad[side] = std::clamp(p, 0, 1440);
        return;
    }
    if (w.startsWith("trpaddf") && w.size() == 8) {
        const int side = QByteArray("tlbr").indexOf(w[7]);
        if (side >= 0 && p != 3)
            mRow.pad[side] = -1; // a unit other than twips: the padding is not used
        return;
    }
    if (w == "cellx") {
        if (mRow.cellx.size() < kMaxCells) {
            mRow.cellx.append(clampTwips(p));
            mRow.shading.append(mCellShading);
            mRow.cellBorders.append(mCellBorders);
        }
        mCellBorders = CellBorders();
        mBorder = nullptr;
        mCellShading = 0;
        return;
    }
    if (w.startsWith("clpad") && w.size() == 6) {
        // Word swaps top and left here: \clpadt is the left padding, \clpadl the top.
        const int side = QByteArray("ltbr").indexOf(w[5]);
        if (side >= 0)
            mCellBorders.pad[side] = std::clamp(p, 0, 1440);
        return;
    }
    if (w.startsWith("clpadf") && w.size() == 7) {
        const int side = QByteArray("ltbr").indexOf(w[6]);
        if (side >= 0 && p != 3)
            mCellBorders.pad[side] = -1;
        return;
    }
    if (w.startsWith("clbrdr") && w.size() == 7) {
        const int side = QByteArray("tlbr").indexOf(w[6]);
        mBorder = side >= 0 ? &mCellBorders.side[side] : nullptr;
        if (mBorder)
            *mBorder = 0; // drawn once a style says so
        return;
    }
    if (w.startsWith("trbrdr") && w.size() == 7) {
        const int side = QByteArray("tlbrhv").indexOf(w[6]);
        mBorder = side >= 0 ? &mRow.rowBorder[side] : nullptr;
        if (mBorder)
            *mBorder = 0;
        return;
    }
    if (w.startsWith("brdr") && mBorder) {
        if (w == "brdrnone" || w == "brdrnil" || w == "brdrtbl") {
            *mBorder = 0;
        } else if (w == "brdrw") {
            if (*mBorder > 0)
                *mBorder = std::clamp(p, 1, 150);
        } else if (w != "brdrcf" && w != "brdrsp") {
            // A line style: a thin line until \brdrw gives the width.
            if (*mBorder <= 0)
                *mBorder = 10;
        }
        return;
    }
}

QTextCharFormat Parser::charFormat(const Run &run) const
{
    QTextCharFormat f;
    const CharState &ch = run.ch;
    const int fontIndex = ch.font >= 0 ? ch.font : mDefaultFont;
    const auto it = mFonts.find(fontIndex);
    if (it != mFonts.end() && !it->second.name.isEmpty())
        f.setFontFamilies({it->second.name});
    f.setFontPointSize(ch.fs / 2.0);
    if (ch.bold)
        f.setFontWeight(QFont::Bold);
    if (ch.italic)
        f.setFontItalic(true);
    if (ch.underline)
        f.setFontUnderline(true);
    if (ch.strike)
        f.setFontStrikeOut(true);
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
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const TabStop &a, const TabStop &b) { return a.pos < b.pos; });
        for (const TabStop &t : sorted) {
            QTextOption::Tab tab;
            tab.position = t.pos / kTwipsPerPx;
            switch (t.kind) {
            case 1: tab.type = QTextOption::RightTab; break;
            case 2: tab.type = QTextOption::CenterTab; break;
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

void Parser::insertParagraph(QTextCursor &cursor, bool &fresh, const Para &para)
{
    const QTextBlockFormat bf = blockFormat(para);
    QTextCharFormat firstFormat;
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
            img.setName(pict.addTo(mDoc));
            img.setWidth(pict.widthTwips() / kTwipsPerPx);
            img.setHeight(pict.heightTwips() / kTwipsPerPx);
            cursor.insertImage(img);
        } else {
            QString text = run.text;
            // Stray paragraph marks in text would split the block behind our back.
            text.replace(QChar::ParagraphSeparator, QChar::LineSeparator);
            text.replace(QChar(0xFDD0), QChar(0xFFFD));
            text.replace(QChar(0xFDD1), QChar(0xFFFD));
            text.replace(QChar::ObjectReplacementCharacter, QChar(0xFFFD));
            cursor.insertText(text, cf);
        }
    }
}

void Parser::build(QTextDocument *document)
{
    mDoc = document;
    mDoc->clear();
    mDoc->setDocumentMargin(0);
    mPage.applyTo(mDoc);
    QTextOption opt = mDoc->defaultTextOption();
    opt.setTabStopDistance(mDefTab / kTwipsPerPx);
    mDoc->setDefaultTextOption(opt);

    QTextCursor cursor(mDoc);
    cursor.beginEditBlock();
    bool fresh = true;
    qsizetype i = 0;
    const qsizetype n = mItems.size();
    while (i < n) {
        const Item &item = mItems[i];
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
        while (i < n) {
            const Item &it = mItems[i];
            if (it.kind == Item::Paragraph && !it.para.pa.intbl)
                break;
            if (it.kind == Item::Paragraph) {
                cell.append(it.para);
            } else if (it.kind == Item::CellEnd) {
                cell.append(it.para);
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
                if (!row.cells.isEmpty())
                    rows.append(row);
                row = Row();
            }
            ++i;
        }
        if (!cell.isEmpty())
            row.cells.append(cell);
        if (!row.cells.isEmpty()) {
            row.def = mRow;
            rows.append(row);
        }
        if (rows.isEmpty())
            continue;
        int columns = 1;
        for (const Row &r : rows)
            columns = std::max(columns, int(r.cells.size()));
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
        cursor = table->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        // The block Qt keeps after a table takes no room when it is empty, so an empty
        // paragraph there would vanish from the page: the paragraphs after a table go
        // behind that block, which stays empty (the writer leaves it out).
        fresh = false;
    }
    cursor.endEditBlock();
    mDoc->clearUndoRedoStacks();
    mDoc->setModified(false);
}

} // namespace

bool RtfReader::looksLikeRtf(const QByteArray &data)
{
    qsizetype i = 0;
    if (data.startsWith("\xEF\xBB\xBF"))
        i = 3;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\r' || data[i] == '\n' || data[i] == '\t'))
        ++i;
    return data.mid(i, 5) == "{\\rtf";
}

void RtfReader::read(const QByteArray &rtf, QTextDocument *document)
{
    if (!looksLikeRtf(rtf))
        throw RtfError(QStringLiteral("The text is not in Rich Text Format."));
    Parser parser(rtf);
    parser.run();
    parser.build(document);
}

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

RtfReader::Parsed::Parsed(const QByteArray &rtf)
{
    if (!looksLikeRtf(rtf))
        throw RtfError(QStringLiteral("The text is not in Rich Text Format."));
    auto impl = std::make_unique<Impl>(rtf);
    impl->parser.run();
    d = std::move(impl);
}

RtfReader::Parsed::~Parsed() = default;

void RtfReader::Parsed::fill(QTextDocument *document) const
{
    d->parser.build(document);
}

} // namespace richtext
