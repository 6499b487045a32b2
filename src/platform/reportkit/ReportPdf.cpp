/*
 * Turns a ReportRecording into a complete PDF file in memory, or into nothing when something
 * cannot be expressed. toBytes reserves the fixed object numbers and writes each page's content
 * stream through writePages, whose text runs mark glyphs as used in the shared Face objects.
 * writeFonts then embeds every face that drew anything as a TrueType subset with widths and a
 * character map, followed by the resources, page tree, catalog, info and cross-reference table.
 * Pages must be written before fonts, because widths, subsets and maps cover only the glyphs
 * encode has already seen. Many helpers throw Unsupported, which abandons the whole file.
 */
#include "platform/reportkit/ReportPdf.h"

#include "platform/reportkit/ReportFonts.h"

#include <QDateTime>
#include <QHash>
#include <QRawFont>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include <zlib.h>

namespace reportkit {

namespace {

constexpr double kPointsPerInch = 72;
// Faces are measured at this pixel size: PDF glyph widths are thousandths of an em.
constexpr int kPdfEm = 1000;

// Thrown inside the writer when the recording needs the painter.
struct Unsupported
{ };

// Appends v with at most three decimals, the precision of every PDF number here
// (a thousandth of a point).
void num(QByteArray &out, double v)
{
    if (!std::isfinite(v))
        v = 0;
    // Rounds to thousandths first. 2.0345 becomes 2035 and prints as "2.035"; 1.5 becomes 1500 and
    // prints as "1.5" once trailing zeros are dropped; -0.0004 rounds to 0 and prints as "0" with
    // no sign.
    long long n = std::llround(v * 1000);
    if (n < 0) {
        out += '-';
        n = -n;
    }
    char buf[32];
    char *end = buf + sizeof buf;
    char *p = end;
    long long whole = n / 1000;
    int frac = int(n % 1000);
    if (frac != 0) {
        // Counts the fraction digits left after stripping trailing zeros. 500 becomes 5 with one
        // digit, while 50 becomes 5 with two digits, so ".05" is written.
        int digits = 3;
        while (frac % 10 == 0) {
            frac /= 10;
            --digits;
        }
        for (int i = 0; i < digits; ++i) {
            *--p = char('0' + frac % 10);
            frac /= 10;
        }
        *--p = '.';
    }
    // Digits are written right to left into buf. The do loop writes a lone 0 when the whole part
    // is zero, as in "0.5".
    do {
        *--p = char('0' + whole % 10);
        whole /= 10;
    } while (whole != 0);
    out.append(p, end - p);
}

void num(QByteArray &out, long long v)
{
    out += QByteArray::number(v);
}

void colour(QByteArray &out, QRgb c, const char *op)
{
    // Any alpha below 255 abandons the file. Components are written as fractions, so red 255,
    // green 128, blue 0 gives "1 0.502 0".
    if (qAlpha(c) != 255)
        throw Unsupported{};
    num(out, qRed(c) / 255.0);
    out += ' ';
    num(out, qGreen(c) / 255.0);
    out += ' ';
    num(out, qBlue(c) / 255.0);
    out += ' ';
    out += op;
    out += '\n';
}

quint16 be16(const QByteArray &b, qsizetype at)
{
    // A read past the end of a font table throws instead of reading outside it, so a truncated
    // table abandons the file.
    if (at < 0 || at + 2 > b.size())
        throw Unsupported{};
    return quint16(uchar(b.at(at)) << 8 | uchar(b.at(at + 1)));
}

quint32 be32(const QByteArray &b, qsizetype at)
{
    if (at < 0 || at + 4 > b.size())
        throw Unsupported{};
    return quint32(be16(b, at)) << 16 | be16(b, at + 2);
}

void put16(QByteArray &b, quint16 v)
{
    char c[2];
    qToBigEndian(v, c);
    b.append(c, 2);
}

void put32(QByteArray &b, quint32 v)
{
    char c[4];
    qToBigEndian(v, c);
    b.append(c, 4);
}

QByteArray deflated(const QByteArray &data)
{
    // compressBound gives the worst-case size. compress2 writes the actual size back into size,
    // and the truncate below applies it.
    uLongf size = compressBound(uLong(data.size()));
    QByteArray out(qsizetype(size), Qt::Uninitialized);
    if (compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(data.constData()),
                  uLong(data.size()), Z_DEFAULT_COMPRESSION)
        != Z_OK)
        throw Unsupported{};
    out.truncate(qsizetype(size));
    return out;
}

// One face as embedded: the glyphs drawn with it and the characters they stand for.
class Face
{
public:
    explicit Face(const ReportFont &font)
    {
        // Underlines are drawn as rectangles in drawTexts, so the face is loaded with underline
        // cleared.
        ReportFont plain = font;
        plain.underline = false;
        mRaw = QRawFont::fromFont(ReportFonts::drawingFont(plain, kPdfEm));
        if (!mRaw.isValid())
            throw Unsupported{};
        // Pixel size 1000 makes advances and metrics come out in thousandths of an em, which is
        // how widths() and writeFace use them.
        mRaw.setPixelSize(kPdfEm);
        // The subsetter reads these six tables, so a face lacking any of them abandons the file.
        for (const char *tag : {"head", "hhea", "hmtx", "maxp", "loca", "glyf"})
            if (mRaw.fontTable(tag).isEmpty())
                throw Unsupported{};
        // The glyph count is read at offset 4 of maxp. It sizes mUnicode and mUsed, one slot per
        // glyph.
        mGlyphCount = be16(mRaw.fontTable("maxp"), 4);
        mUnicode.assign(mGlyphCount, 0);
        mUsed.assign(mGlyphCount, false);
        std::array<QChar, 256> latin;
        for (int c = 0; c < 256; ++c)
            latin[size_t(c)] = QChar(char16_t(c));
        // All 256 Latin-1 code points are looked up in one call and cached. An index at or beyond
        // the glyph count is stored as 0, which encode treats as missing.
        std::array<quint32, 256> glyphs{};
        int count = 256;
        if (!mRaw.glyphIndexesForChars(latin.data(), 256, glyphs.data(), &count) || count != 256)
            throw Unsupported{};
        for (int c = 0; c < 256; ++c)
            mLatin1[size_t(c)] = glyphs[size_t(c)] < mGlyphCount ? quint16(glyphs[size_t(c)]) : 0;
    }

    // Appends the run's glyph numbers as a PDF string, two bytes each.
    void encode(QStringView text, QByteArray &out)
    {
        out += '(';
        for (qsizetype i = 0; i < text.size(); ++i) {
            // A valid surrogate pair is combined into one code point; a lone surrogate is looked
            // up as it stands.
            char32_t c = text[i].unicode();
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
                c = QChar::surrogateToUcs4(text[i].unicode(), text[i + 1].unicode());
                ++i;
            }
            quint16 g = glyphFor(c);
            // Glyph 0 means the face lacks the character, and that abandons the file.
            if (g == 0)
                throw Unsupported{};
            // The first character seen for a glyph is the one toUnicode maps it back to.
            if (!mUsed[g]) {
                mUsed[g] = true;
                mUnicode[g] = c;
            }
            // Each glyph becomes two big-endian bytes. Parentheses and backslashes are escaped,
            // and a carriage return byte is written as \r, because a raw one inside a literal
            // string would be read as a line end.
            for (char b : {char(g >> 8), char(g & 0xff)}) {
                if (b == '(' || b == ')' || b == '\\')
                    out += '\\';
                if (b == '\r')
                    out += "\\r";
                else
                    out += b;
            }
        }
        out += ')';
    }

    const QRawFont &raw() const { return mRaw; }
    bool usedAny() const { return std::find(mUsed.begin(), mUsed.end(), true) != mUsed.end(); }

    // The name as embedded: a subset tag and the face's PostScript-style name.
    QByteArray baseName(int index) const
    {
        // Two letters derived from index make each face's tag distinct. For example, index 27 sets
        // both of the last two letters to B.
        QByteArray tag = "QMKAAA";
        tag[5] = char('A' + index % 26);
        tag[4] = char('A' + (index / 26) % 26);
        QByteArray name;
        // Only ASCII letters and digits survive, so spaces and punctuation vanish. An empty family
        // falls back to Font, and any style other than Regular is appended after a hyphen.
        for (QChar c : mRaw.familyName())
            if (c.isLetterOrNumber() && c.unicode() < 128)
                name += char(c.unicode());
        QByteArray style;
        for (QChar c : mRaw.styleName())
            if (c.isLetterOrNumber() && c.unicode() < 128)
                style += char(c.unicode());
        if (name.isEmpty())
            name = "Font";
        if (!style.isEmpty() && style != "Regular")
            name += '-' + style;
        return tag + '+' + name;
    }

    // The glyph widths drawn, in thousandths of an em.
    QByteArray widths() const
    {
        // Only used glyphs are listed, in increasing order, each as "g [w]" with w its design
        // advance at pixel size 1000. A missing advance is written as 0.
        QList<quint32> glyphs;
        for (quint32 g = 0; g < mGlyphCount; ++g)
            if (mUsed[g])
                glyphs.append(g);
        QList<QPointF> advances = mRaw.advancesForGlyphIndexes(glyphs, QRawFont::UseDesignMetrics);
        QByteArray out = "[";
        for (qsizetype i = 0; i < glyphs.size(); ++i) {
            num(out, (long long)glyphs[i]);
            out += " [";
            num(out, i < advances.size() ? advances[i].x() : 0.0);
            out += "]\n";
        }
        out += ']';
        return out;
    }

    QByteArray toUnicode() const
    {
        QByteArray body;
        int entries = 0;
        QByteArray chunk;
        // Entries are grouped into bfchar blocks of at most 100, the limit one CMap block allows.
        // flush writes each block's count ahead of it.
        auto flush = [&] {
            if (entries == 0)
                return;
            num(body, (long long)entries);
            body += " beginbfchar\n" + chunk + "endbfchar\n";
            chunk.clear();
            entries = 0;
        };
        for (quint32 g = 0; g < mGlyphCount; ++g) {
            // A used glyph whose recorded code point is 0 gets no entry.
            if (!mUsed[g] || mUnicode[g] == 0)
                continue;
            // Each entry maps the four-hex-digit glyph code to the character's UTF-16 units, so a
            // supplementary character is written as its two surrogates.
            chunk += '<' + QByteArray::number(g, 16).rightJustified(4, '0') + "> <";
            QString s = QString::fromUcs4(&mUnicode[g], 1);
            for (QChar c : s)
                chunk += QByteArray::number(c.unicode(), 16).rightJustified(4, '0');
            chunk += ">\n";
            if (++entries == 100)
                flush();
        }
        flush();
        return "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
               "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
               "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
               "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n"
            + body + "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    }

    // The font file holding only the glyphs drawn (and the parts of composite
    // glyphs); every glyph keeps its number, so the PDF maps them one to one.
    QByteArray subset() const
    {
        const QByteArray head = mRaw.fontTable("head");
        const QByteArray loca = mRaw.fontTable("loca");
        const QByteArray glyf = mRaw.fontTable("glyf");
        // A nonzero value at head offset 50 marks 32-bit loca entries. Otherwise the entries are
        // 16-bit and are doubled to give byte offsets.
        const bool longLoca = qint16(be16(head, 50)) != 0;
        auto glyphSpan = [&](quint32 g) {
            quint32 from = longLoca ? be32(loca, g * 4) : quint32(be16(loca, g * 2)) * 2;
            quint32 to = longLoca ? be32(loca, (g + 1) * 4) : quint32(be16(loca, (g + 1) * 2)) * 2;
            // A glyph's bytes run from its loca entry to the next entry. A reversed span, or one
            // running past glyf, abandons the file.
            if (to < from || to > quint32(glyf.size()))
                throw Unsupported{};
            return std::pair<quint32, quint32>(from, to);
        };

        std::vector<bool> keep = mUsed;
        keep[0] = true; // the missing-glyph shape
        std::vector<quint32> work;
        for (quint32 g = 0; g < mGlyphCount; ++g)
            if (keep[g])
                work.push_back(g);
        // Works through a stack so that parts of parts are kept too. keep is checked before each
        // push, so every glyph is visited once and cycles end.
        while (!work.empty()) {
            quint32 g = work.back();
            work.pop_back();
            auto [from, to] = glyphSpan(g);
            // Spans under 10 bytes, and glyphs whose first signed value is not negative, name no
            // other glyph and are skipped.
            if (to - from < 10 || qint16(be16(glyf, from)) >= 0)
                continue;
            // A composite glyph: each part names another glyph.
            qsizetype at = from + 10;
            for (;;) {
                // Each part is a flags word and a glyph number, then two arguments of 2 bytes each
                // when bit 0x0001 is set and 1 byte each otherwise. After those come 2, 4 or 8
                // transform bytes chosen by bits 0x0008, 0x0040 and 0x0080, and bit 0x0020 says
                // another part follows.
                quint16 flags = be16(glyf, at);
                quint16 part = be16(glyf, at + 2);
                if (part >= mGlyphCount)
                    throw Unsupported{};
                if (!keep[part]) {
                    keep[part] = true;
                    work.push_back(part);
                }
                at += 4 + ((flags & 0x0001) ? 4 : 2);
                if (flags & 0x0008)
                    at += 2;
                else if (flags & 0x0040)
                    at += 4;
                else if (flags & 0x0080)
                    at += 8;
                if (!(flags & 0x0020))
                    break;
            }
        }

        QByteArray newGlyf;
        QByteArray newLoca;
        // Every glyph gets a loca entry, so glyph numbers stay put. A dropped glyph's entry equals
        // the next entry, which leaves it with no outline.
        for (quint32 g = 0; g < mGlyphCount; ++g) {
            put32(newLoca, quint32(newGlyf.size()));
            if (!keep[g])
                continue;
            auto [from, to] = glyphSpan(g);
            newGlyf.append(glyf.constData() + from, to - from);
            // Each kept glyph is padded to a four-byte boundary, and every offset is written as 32
            // bits, which the head change below records.
            while (newGlyf.size() % 4)
                newGlyf.append('\0');
        }
        put32(newLoca, quint32(newGlyf.size()));
        QByteArray newHead = head;
        if (newHead.size() < 54)
            throw Unsupported{};
        qToBigEndian<quint32>(0, newHead.data() + 8);  // checksum adjustment, not used by readers
        qToBigEndian<quint16>(1, newHead.data() + 50); // long offsets

        // std::map keeps the tables sorted by their tag bytes, the ascending order TrueType
        // expects in the table directory.
        std::map<QByteArray, QByteArray> tables;
        tables["head"] = newHead;
        tables["loca"] = newLoca;
        tables["glyf"] = newGlyf;
        // These tables are copied unchanged when the face has them. They still describe every
        // glyph, which stays consistent because no glyph is renumbered.
        for (const char *tag : {"hhea", "hmtx", "maxp", "cmap", "OS/2", "cvt ", "fpgm", "prep"}) {
            QByteArray t = mRaw.fontTable(tag);
            if (!t.isEmpty())
                tables[QByteArray(tag)] = t;
        }
        // The directory's search fields come from the largest power of two not above the table
        // count. With 9 tables, power is 8, log2 is 3, the search range is 128 and the range shift
        // is 16.
        const quint16 n = quint16(tables.size());
        quint16 power = 1, log2 = 0;
        while (power * 2 <= n) {
            power *= 2;
            ++log2;
        }
        QByteArray out;
        put32(out, 0x00010000);
        put16(out, n);
        put16(out, quint16(power * 16));
        put16(out, log2);
        put16(out, quint16(n * 16 - power * 16));
        // Table data starts after the 12-byte header and one 16-byte directory entry per table.
        quint32 offset = 12 + 16 * n;
        QByteArray data;
        for (auto &[tag, table] : tables) {
            QByteArray padded = table;
            while (padded.size() % 4)
                padded.append('\0');
            // Each checksum sums the padded table as big-endian 32-bit words with wraparound. The
            // recorded length is the unpadded size.
            quint32 sum = 0;
            for (qsizetype i = 0; i < padded.size(); i += 4)
                sum += qFromBigEndian<quint32>(padded.constData() + i);
            out += tag;
            put32(out, sum);
            put32(out, offset + quint32(data.size()));
            put32(out, quint32(table.size()));
            data += padded;
        }
        return out + data;
    }

    // Font box, ascent, descent and cap height in thousandths of an em.
    std::array<double, 4> box() const
    {
        const QByteArray head = mRaw.fontTable("head");
        // The value at head offset 18 is taken as units per em and scales the four signed values
        // from offset 36 into thousandths of an em. For example, 2048 units and a value of -1024
        // give -500.
        const double units = be16(head, 18);
        if (units <= 0)
            throw Unsupported{};
        std::array<double, 4> b{};
        for (int i = 0; i < 4; ++i)
            b[size_t(i)] = qint16(be16(head, 36 + 2 * i)) * kPdfEm / units;
        return b;
    }
    double italicAngle() const
    {
        const QByteArray post = mRaw.fontTable("post");
        // A post table shorter than 8 bytes gives an upright angle. Otherwise the signed 16.16
        // value at offset 4 is converted, so 0xFFF40000 gives -12.
        if (post.size() < 8)
            return 0;
        return qint32(be32(post, 4)) / 65536.0;
    }

    // The face's font object number, set by writeFonts only for faces that drew something.
    int object = 0;

private:
    quint16 glyphFor(char32_t c)
    {
        // Latin-1 characters come from the constructor's table. Any other character is looked up
        // once and cached in mOther, including misses stored as 0.
        if (c < 256)
            return mLatin1[c];
        auto it = mOther.constFind(c);
        if (it != mOther.constEnd())
            return it.value();
        QString s = QString::fromUcs4(&c, 1);
        std::array<quint32, 2> glyphs{};
        int count = 2;
        quint16 g = 0;
        // A character is accepted only when it maps to exactly one glyph below the glyph count.
        if (mRaw.glyphIndexesForChars(s.constData(), int(s.size()), glyphs.data(), &count) && count == 1
            && glyphs[0] < mGlyphCount)
            g = quint16(glyphs[0]);
        mOther.insert(c, g);
        return g;
    }

    QRawFont mRaw;
    quint32 mGlyphCount = 0;
    std::array<quint16, 256> mLatin1{};
    QHash<char32_t, quint16> mOther;
    std::vector<char32_t> mUnicode;
    std::vector<bool> mUsed;
};

class Writer
{
public:
    // The file written so far. begin records byte offsets into it for the cross-reference table.
    QByteArray out;

    void begin(int object)
    {
        // mOffsets grows to the highest object begun, and slot object-1 holds that object's
        // offset. Slots never begun stay -1 and make finish abandon the file.
        if (mOffsets.size() < size_t(object))
            mOffsets.resize(size_t(object), -1);
        mOffsets[size_t(object - 1)] = out.size();
        num(out, (long long)object);
        out += " 0 obj\n";
    }
    void end() { out += "endobj\n"; }
    void object(int id, const QByteArray &body)
    {
        begin(id);
        out += body;
        out += '\n';
        end();
    }
    void stream(int id, const QByteArray &data, const QByteArray &extra = QByteArray())
    {
        QByteArray packed = deflated(data);
        begin(id);
        out +=
            "<< /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode" + extra + " >>\nstream\n";
        out += packed;
        out += "\nendstream\n";
        end();
    }
    void finish(int root, int info)
    {
        const qsizetype xref = out.size();
        const qsizetype count = qsizetype(mOffsets.size()) + 1;
        // Entry 0 is the free head entry, so the table counts one more than mOffsets holds, and
        // objects are numbered from 1 as Numbers hands them out.
        out += "xref\n0 " + QByteArray::number(count) + "\n0000000000 65535 f \n";
        for (qint64 o : mOffsets) {
            if (o < 0)
                throw Unsupported{};
            // Offsets are padded to ten digits, keeping every entry the fixed width readers
            // expect.
            out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
        }
        out += "trailer\n<< /Size " + QByteArray::number(count) + " /Root " + QByteArray::number(root)
            + " 0 R /Info " + QByteArray::number(info) + " 0 R >>\nstartxref\n" + QByteArray::number(xref)
            + "\n%%EOF\n";
    }

private:
    std::vector<qint64> mOffsets;
};

// Object numbers are handed out in order, so reserving is counting.
class Numbers
{
public:
    int next() { return ++mLast; }

private:
    int mLast = 0;
};

QByteArray pdfText(const QString &text)
{
    // The text is written as UTF-16BE hex after the byte order mark, so "Hi" becomes
    // <FEFF00480069>.
    QByteArray out = "<FEFF";
    for (QChar c : text)
        out += QByteArray::number(c.unicode(), 16).rightJustified(4, '0').toUpper();
    return out + '>';
}

// The recording's fonts as embedded faces: one face per family and style (sizes are set where the
// text is drawn), and for each recorded font its face and where its underline lies.
struct Faces
{
    std::vector<std::unique_ptr<Face>> faces;
    std::vector<size_t> faceOf;
    std::vector<double> underlineAt, underlineThickness; // per em, below the base line

    explicit Faces(const std::vector<ReportFont> &fonts)
    {
        // Faces are keyed by family, bold and italic, so different sizes and underlines share one
        // face. faceOf and the underline vectors have one entry per recorded font, indexed like
        // ReportTextRun::font.
        std::map<std::tuple<QString, bool, bool>, size_t> faceIndex;
        for (const ReportFont &f : fonts) {
            auto key = std::make_tuple(ReportFonts::family(f.name), f.bold, f.italic);
            auto it = faceIndex.find(key);
            if (it == faceIndex.end()) {
                faces.push_back(std::make_unique<Face>(f));
                it = faceIndex.emplace(key, faces.size() - 1).first;
            }
            faceOf.push_back(it->second);
            const QRawFont &raw = faces[it->second]->raw();
            // Metrics at pixel size 1000, divided by 1000, become fractions of an em that
            // drawTexts scales by the run's point size.
            underlineAt.push_back(raw.underlinePosition() / kPdfEm);
            underlineThickness.push_back(raw.lineThickness() / kPdfEm);
        }
    }
};

void drawRects(QByteArray &content, const std::vector<ReportRect> &rects)
{
    for (const ReportRect &r : rects) {
        // Rectangles neither filled nor stroked draw nothing. The operator is B for fill and
        // stroke, f for fill only, and S for stroke only.
        if (!r.stroked && !r.filled)
            continue;
        if (r.filled)
            colour(content, r.fill, "rg");
        if (r.stroked) {
            colour(content, r.pen, "RG");
            num(content, r.penWidth * kPointsPerInch);
            content += " w\n";
        }
        // Inches become points in the flipped page space that writePages sets up.
        for (double v : {r.left, r.top, r.width, r.height}) {
            num(content, v * kPointsPerInch);
            content += ' ';
        }
        content += r.filled && r.stroked ? "re B\n" : r.filled ? "re f\n" : "re S\n";
    }
}

void drawLines(QByteArray &content, const std::vector<ReportLine> &lines)
{
    for (const ReportLine &l : lines) {
        colour(content, l.colour, "RG");
        num(content, l.width * kPointsPerInch);
        content += " w ";
        num(content, l.x1 * kPointsPerInch);
        content += ' ';
        num(content, l.y1 * kPointsPerInch);
        content += " m ";
        num(content, l.x2 * kPointsPerInch);
        content += ' ';
        num(content, l.y2 * kPointsPerInch);
        content += " l S\n";
    }
}

// The page's text runs in one text object; underlines are filled rectangles drawn after it.
void drawTexts(QByteArray &content, const std::vector<ReportTextRun> &texts, const std::vector<ReportFont> &fonts,
               Faces &faces)
{
    if (texts.empty())
        return;
    QByteArray underlines;
    content += "BT\n";
    // Font and colour are written only when they change from the previous run. currentFont starts
    // at an impossible value, so the first run always sets a font.
    quint32 currentFont = quint32(-1);
    QRgb currentColour = 0;
    bool colourSet = false;
    for (const ReportTextRun &t : texts) {
        // Runs naming a font beyond the recording's list are skipped.
        if (t.font >= fonts.size())
            continue;
        const ReportFont &font = fonts[t.font];
        Face &face = *faces.faces[faces.faceOf[t.font]];
        if (t.font != currentFont) {
            content += "/F";
            // /F plus the face index matches the key writeFonts gives that face. The size is the
            // recorded font's size in points.
            num(content, (long long)faces.faceOf[t.font]);
            content += ' ';
            num(content, font.size);
            content += " Tf\n";
            currentFont = t.font;
        }
        if (!colourSet || t.colour != currentColour) {
            colour(content, t.colour, "rg");
            currentColour = t.colour;
            colourSet = true;
        }
        const double x = t.x * kPointsPerInch;
        const double y = t.y * kPointsPerInch;
        // The page matrix flips y, so each run's matrix flips it back to keep glyphs upright and
        // places the base line at the recorded point.
        content += "1 0 0 -1 ";
        num(content, x);
        content += ' ';
        num(content, y);
        content += " Tm ";
        face.encode(t.text, content);
        content += " Tj\n";
        // Underlines are collected separately and appended after ET, because path painting is not
        // allowed inside a text object. Each one is as wide as ReportFonts::textWidth measures the
        // run and is centred on the face's underline position.
        if (font.underline && !t.text.isEmpty()) {
            const double em = font.size;
            const double thick = faces.underlineThickness[t.font] * em;
            colour(underlines, t.colour, "rg");
            num(underlines, x);
            underlines += ' ';
            num(underlines, y + faces.underlineAt[t.font] * em - thick / 2);
            underlines += ' ';
            num(underlines, ReportFonts::textWidth(font, t.text) * kPointsPerInch);
            underlines += ' ';
            num(underlines, thick);
            underlines += " re f\n";
        }
    }
    content += "ET\n";
    content += underlines;
}

// Writes one page object per page of the recording (at least one) with its content stream; returns
// their object numbers.
std::vector<int> writePages(Writer &w, Numbers &numbers, const ReportRecording &recording, Faces &faces,
                            int pagesId, int resources)
{
    const QSizeF inches = recording.pageSize();
    const double pageW = inches.width() * kPointsPerInch;
    const double pageH = inches.height() * kPointsPerInch;
    QByteArray mediaBox = "[0 0 ";
    num(mediaBox, pageW);
    mediaBox += ' ';
    num(mediaBox, pageH);
    mediaBox += ']';

    std::vector<int> pageIds;
    QByteArray content;
    // An empty recording still yields one blank page of the recorded size.
    const int pageCount = std::max(1, recording.pageCount());
    for (int p = 0; p < pageCount; ++p) {
        content.clear();
        // Inches from the paper's top-left corner, as recorded, become points from its bottom-left.
        content += "1 0 0 -1 0 ";
        num(content, pageH);
        // 0 J and 2 j set butt caps and bevel joins for every stroke on the page.
        content += " cm\n0 J 2 j\n";
        if (p < recording.pageCount()) {
            const ReportPage &page = recording.pages[size_t(p)];
            drawRects(content, page.rects);
            drawLines(content, page.lines);
            drawTexts(content, page.texts, recording.fonts, faces);
        }
        // The content stream is numbered just before its page object. The page refers to the
        // resources object that toBytes reserved.
        const int contents = numbers.next();
        const int pageId = numbers.next();
        pageIds.push_back(pageId);
        w.stream(contents, content);
        w.object(pageId,
                 "<< /Type /Page /Parent " + QByteArray::number(pagesId) + " 0 R /MediaBox " + mediaBox
                     + " /Resources " + QByteArray::number(resources) + " 0 R /Contents "
                     + QByteArray::number(contents) + " 0 R >>");
    }
    return pageIds;
}

// A face's font, its descendant, its descriptor, the subset font file and the map back to the
// characters.
void writeFace(Writer &w, Numbers &numbers, Face &face, int index)
{
    // Four more object numbers are reserved after the face's own, which writeFonts set before
    // calling here.
    const QByteArray name = '/' + face.baseName(index);
    const int cid = numbers.next();
    const int descriptor = numbers.next();
    const int file = numbers.next();
    const int unicode = numbers.next();
    w.object(face.object,
             "<< /Type /Font /Subtype /Type0 /BaseFont " + name + " /Encoding /Identity-H /DescendantFonts ["
                 + QByteArray::number(cid) + " 0 R] /ToUnicode " + QByteArray::number(unicode) + " 0 R >>");
    w.object(cid,
             "<< /Type /Font /Subtype /CIDFontType2 /BaseFont " + name
                 + " /CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >>"
                   " /FontDescriptor "
                 + QByteArray::number(descriptor) + " 0 R /CIDToGIDMap /Identity /W " + face.widths() + " >>");
    const std::array<double, 4> b = face.box();
    QByteArray d = "<< /Type /FontDescriptor /FontName " + name + " /Flags "
        + QByteArray(face.italicAngle() != 0 ? "96" : "32") + " /FontBBox [";
    for (double v : b) {
        num(d, v);
        d += ' ';
    }
    d += "] /ItalicAngle ";
    num(d, face.italicAngle());
    d += " /Ascent ";
    // QRawFont metrics at pixel size 1000 are already thousandths of an em. Descent is negated
    // because PDF expects a negative value below the base line.
    num(d, face.raw().ascent());
    d += " /Descent ";
    num(d, -face.raw().descent());
    d += " /CapHeight ";
    num(d, face.raw().capHeight());
    d += " /StemV 80 /FontFile2 " + QByteArray::number(file) + " 0 R >>";
    w.object(descriptor, d);
    const QByteArray fontFile = face.subset();
    // Length1 records the font file's size before deflating.
    w.stream(file, fontFile, " /Length1 " + QByteArray::number(fontFile.size()));
    w.stream(unicode, face.toUnicode());
}

// Only the faces something was drawn with are embedded; returns the pages' font dictionary.
QByteArray writeFonts(Writer &w, Numbers &numbers, Faces &faces)
{
    QByteArray fontDict = "<< ";
    for (size_t i = 0; i < faces.faces.size(); ++i) {
        Face &face = *faces.faces[i];
        // Faces no run drew with get no object and no dictionary entry.
        if (!face.usedAny())
            continue;
        face.object = numbers.next();
        fontDict += "/F" + QByteArray::number(qulonglong(i)) + ' ' + QByteArray::number(face.object) + " 0 R ";
        writeFace(w, numbers, face, int(i));
    }
    fontDict += ">>";
    return fontDict;
}

} // namespace

std::optional<QByteArray> ReportPdf::toBytes(const ReportRecording &recording)
{
    try {
        Faces faces(recording.fonts);
        Numbers numbers;
        // Catalog, page tree, info and resources take the first four numbers, so pages can refer
        // to them before they are written.
        const int catalog = numbers.next();
        const int pagesId = numbers.next();
        const int info = numbers.next();
        const int resources = numbers.next();

        Writer w;
        w.out = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
        const std::vector<int> pageIds = writePages(w, numbers, recording, faces, pagesId, resources);
        const QByteArray fontDict = writeFonts(w, numbers, faces);
        w.object(resources, "<< /Font " + fontDict + " /ProcSet [/PDF /Text] >>");

        QByteArray kids = "[";
        for (int id : pageIds)
            kids += QByteArray::number(id) + " 0 R ";
        kids += ']';
        w.object(pagesId,
                 "<< /Type /Pages /Kids " + kids + " /Count " + QByteArray::number(qulonglong(pageIds.size()))
                     + " >>");
        w.object(catalog, "<< /Type /Catalog /Pages " + QByteArray::number(pagesId) + " 0 R >>");
        // Local time in the D:YYYYMMDDHHmmSS form, with no zone offset.
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
        w.object(info,
                 "<< /Title " + pdfText(recording.title) + " /Creator " + pdfText(QStringLiteral("Quillmark"))
                     + " /Producer " + pdfText(QStringLiteral("Quillmark")) + " /CreationDate (D:" + now.toLatin1()
                     + ") >>");
        w.finish(catalog, info);
        return std::move(w.out);
    } catch (const Unsupported &) {
        // Any Unsupported thrown above discards the partial output and returns nothing.
        return std::nullopt;
    }
}

} // namespace reportkit
