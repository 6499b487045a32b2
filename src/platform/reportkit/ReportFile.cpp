/*
 * Converts a ReportRecording to and from the report file's byte layout, and reads or writes that
 * layout as a whole file. toBytes writes each page into a body buffer with Writer and notes its
 * body offset, length and CRC-32. It then builds the header (paper, orientation, title, font
 * table, page table) and puts the signature, version, reserved word, header size and header CRC in
 * front. fromBytes walks the same fields with bounded Readers: one over the whole file, one over
 * the header and one per page. A read past any span's end raises ReportError naming the file.
 */
#include "platform/reportkit/ReportFile.h"

#include "platform/reportkit/ReportError.h"
#include "platform/ini/WholeFile.h"

#include <QFile>
#include <QtEndian>

#include <array>
#include <cmath>
#include <cstring>

#include <zlib.h>

namespace reportkit {

namespace {

// Written first; fromBytes compares it before any other read, so a foreign or very short file gets
// the "not a report file" message rather than a damage message.
constexpr char kMagic[8] = {'Q', 'M', 'K', 'R', 'E', 'P', 'T', 0x1A};
// Positions and sizes beyond this many inches cannot come from a report.
constexpr double kMaxInches = 1000;
// Upper bound for a font size in points; fromBytes also rejects sizes of zero or less.
constexpr double kMaxPoints = 1000;
// Smallest encoded size of each kind of record, to bound counts before allocating.
constexpr quint64 kMinFont = 4 + 8 + 1;
// x, y, font index, colour and the text's length prefix: a text run with empty text still takes 28
// bytes.
constexpr quint64 kMinText = 8 + 8 + 4 + 4 + 4;
// Five doubles (both ends and the width) plus the colour, 44 bytes; lines have no variable part,
// so this size is exact.
constexpr quint64 kLineSize = 5 * 8 + 4;
// Five doubles, pen, fill and the flag byte: 49 bytes, exact as well.
constexpr quint64 kRectSize = 5 * 8 + 4 + 4 + 1;
// Page table entry: u64 absolute offset, u32 length, u32 CRC, 16 bytes.
constexpr quint64 kPageEntry = 8 + 4 + 4;

// zlib CRC-32 started from 0; the same function makes and checks the header and page checksums.
quint32 crc32(const char *data, qsizetype size)
{
    return quint32(::crc32_z(0, reinterpret_cast<const Bytef *>(data), size_t(size)));
}

// Appends fixed-width little-endian values to the referenced buffer, which must outlive the
// Writer.
class Writer
{
public:
    explicit Writer(QByteArray &out)
        : mOut(out)
    {
    }
    void u8(quint8 v) { mOut.append(char(v)); }
    void u16(quint16 v) { raw(qToLittleEndian(v)); }
    void u32(quint32 v) { raw(qToLittleEndian(v)); }
    void u64(quint64 v) { raw(qToLittleEndian(v)); }
    // Stores the double's bit pattern unchanged as a u64, so Reader::f64 gets back exactly the
    // same value.
    void f64(double v)
    {
        quint64 bits;
        std::memcpy(&bits, &v, sizeof bits);
        u64(bits);
    }
    // A string is a u32 byte count followed by the UTF-8 bytes, with no terminator.
    void str(const QString &s)
    {
        QByteArray utf8 = s.toUtf8();
        u32(quint32(utf8.size()));
        mOut.append(utf8);
    }

private:
    template <typename T> void raw(T v) { mOut.append(reinterpret_cast<const char *>(&v), sizeof v); }
    QByteArray &mOut;
};

// Reads from a bounded span; every read past its end is reported as damage.
class Reader
{
public:
    Reader(const char *data, quint64 size, const QString &name)
        : mData(data)
        , mSize(size)
        , mName(name)
    {
    }
    [[noreturn]] void fail(const QString &cause) const
    {
        throw ReportError(QStringLiteral("The report file %1 is damaged: %2.").arg(mName, cause));
    }
    quint64 left() const { return mSize - mPos; }
    quint64 pos() const { return mPos; }
    // Checks n against left() before moving, so mPos never passes mSize and left() cannot wrap;
    // the returned pointer points into the span, not a copy.
    const char *take(quint64 n, const char *what)
    {
        if (n > left())
            fail(QStringLiteral("it ends inside %1").arg(QLatin1String(what)));
        const char *p = mData + mPos;
        mPos += n;
        return p;
    }
    quint8 u8(const char *what) { return quint8(*take(1, what)); }
    quint16 u16(const char *what) { return qFromLittleEndian<quint16>(take(2, what)); }
    quint32 u32(const char *what) { return qFromLittleEndian<quint32>(take(4, what)); }
    quint64 u64(const char *what) { return qFromLittleEndian<quint64>(take(8, what)); }
    // Rejects NaN, infinities and magnitudes above limit; with kMaxInches, -3 passes and 1500
    // fails.
    double f64(const char *what, double limit)
    {
        quint64 bits = u64(what);
        double v;
        std::memcpy(&v, &bits, sizeof v);
        if (!std::isfinite(v) || std::fabs(v) > limit)
            fail(QStringLiteral("%1 holds an impossible value").arg(QLatin1String(what)));
        return v;
    }
    QString str(const char *what)
    {
        quint32 n = u32(what);
        const char *p = take(n, what);
        return QString::fromUtf8(p, qsizetype(n));
    }
    // Checks that n records of at least minSize bytes could fit in what is left, before the caller
    // reserves: 1000 fonts at 13 bytes each against 200 bytes left fails. The 64-bit product of a
    // u32 and a small size cannot overflow.
    quint32 count(const char *what, quint64 minSize)
    {
        quint32 n = u32(what);
        if (quint64(n) * minSize > left())
            fail(QStringLiteral("it counts more %1 than it holds").arg(QLatin1String(what)));
        return n;
    }

private:
    const char *mData;
    quint64 mSize;
    quint64 mPos = 0;
    // Held by reference, so the name given to the constructor must outlive the Reader, as it does
    // inside fromBytes.
    const QString &mName;
};

// Writes the three counts first, then all rectangles, all lines and all text runs, in the order
// readPage expects; the rectangle flag byte has stroked in bit 0 and filled in bit 1.
void writePage(Writer &w, const ReportPage &page)
{
    w.u32(quint32(page.rects.size()));
    w.u32(quint32(page.lines.size()));
    w.u32(quint32(page.texts.size()));
    for (const ReportRect &r : page.rects) {
        w.f64(r.left);
        w.f64(r.top);
        w.f64(r.width);
        w.f64(r.height);
        w.f64(r.penWidth);
        w.u32(r.pen);
        w.u32(r.fill);
        w.u8(quint8((r.stroked ? 1 : 0) | (r.filled ? 2 : 0)));
    }
    for (const ReportLine &l : page.lines) {
        w.f64(l.x1);
        w.f64(l.y1);
        w.f64(l.x2);
        w.f64(l.y2);
        w.f64(l.width);
        w.u32(l.colour);
    }
    for (const ReportTextRun &t : page.texts) {
        w.f64(t.x);
        w.f64(t.y);
        w.u32(t.font);
        w.u32(t.colour);
        w.str(t.text);
    }
}

// fontCount is the size of the font table already read; each text run's font index must be below
// it.
ReportPage readPage(Reader &r, quint32 fontCount)
{
    ReportPage page;
    quint32 rects = r.u32("the page's rectangle count");
    quint32 lines = r.u32("the page's line count");
    quint32 texts = r.u32("the page's text count");
    // Bounds all three counts together by their record sizes before any reserve, so a huge count
    // fails here instead of allocating.
    if (quint64(rects) * kRectSize + quint64(lines) * kLineSize + quint64(texts) * kMinText > r.left())
        r.fail(QStringLiteral("a page counts more items than it holds"));
    page.rects.reserve(rects);
    for (quint32 i = 0; i < rects; ++i) {
        ReportRect x;
        x.left = r.f64("a rectangle", kMaxInches);
        x.top = r.f64("a rectangle", kMaxInches);
        x.width = r.f64("a rectangle", kMaxInches);
        x.height = r.f64("a rectangle", kMaxInches);
        x.penWidth = r.f64("a rectangle", kMaxInches);
        x.pen = r.u32("a rectangle");
        x.fill = r.u32("a rectangle");
        // Only bits 0 and 1 are used; any other bits are ignored.
        quint8 flags = r.u8("a rectangle");
        x.stroked = flags & 1;
        x.filled = flags & 2;
        page.rects.push_back(x);
    }
    page.lines.reserve(lines);
    for (quint32 i = 0; i < lines; ++i) {
        ReportLine x;
        x.x1 = r.f64("a line", kMaxInches);
        x.y1 = r.f64("a line", kMaxInches);
        x.x2 = r.f64("a line", kMaxInches);
        x.y2 = r.f64("a line", kMaxInches);
        x.width = r.f64("a line", kMaxInches);
        x.colour = r.u32("a line");
        page.lines.push_back(x);
    }
    page.texts.reserve(texts);
    for (quint32 i = 0; i < texts; ++i) {
        ReportTextRun x;
        x.x = r.f64("a text run", kMaxInches);
        x.y = r.f64("a text run", kMaxInches);
        x.font = r.u32("a text run");
        if (x.font >= fontCount)
            r.fail(QStringLiteral("a text run names a font that is not in the font table"));
        x.colour = r.u32("a text run");
        x.text = r.str("a text run");
        page.texts.push_back(std::move(x));
    }
    return page;
}

} // namespace

// The body is built before the header because the header's page table needs each page's length and
// CRC.
QByteArray ReportFile::toBytes(const ReportRecording &recording)
{
    QByteArray body;
    Writer bw(body);
    struct Entry
    {
        quint64 offset, length;
        quint32 crc;
    };
    std::vector<Entry> entries;
    entries.reserve(recording.pages.size());
    for (const ReportPage &page : recording.pages) {
        qsizetype start = body.size();
        writePage(bw, page);
        // The offset is relative to the body here; it becomes absolute when the page table is
        // written.
        entries.push_back(
            {quint64(start), quint64(body.size() - start), crc32(body.constData() + start, body.size() - start)});
    }

    QByteArray head;
    Writer hw(head);
    hw.f64(recording.paperSize.width());
    hw.f64(recording.paperSize.height());
    hw.u8(recording.orientation == Orientation::Landscape ? 1 : 0);
    hw.str(recording.title);
    hw.u32(quint32(recording.fonts.size()));
    for (const ReportFont &f : recording.fonts) {
        hw.str(f.name);
        hw.f64(f.size);
        hw.u8(quint8((f.bold ? 1 : 0) | (f.italic ? 2 : 0) | (f.underline ? 4 : 0)));
    }
    hw.u32(quint32(entries.size()));
    // Signature, version, reserved word, header size and header CRC: 8 + 2 + 2 + 4 + 4 = 20 bytes.
    const quint64 fixed = sizeof kMagic + 2 + 2 + 4 + 4;
    // head already holds the page count but not the entries, which add 16 bytes each. With 100
    // bytes of head and 3 pages, 20 + 100 + 48 = 168 is the absolute offset of the first page.
    const quint64 bodyStart = fixed + quint64(head.size()) + entries.size() * kPageEntry;
    for (const Entry &e : entries) {
        hw.u64(bodyStart + e.offset);
        hw.u32(quint32(e.length));
        hw.u32(e.crc);
    }

    QByteArray out;
    out.reserve(qsizetype(bodyStart) + body.size());
    Writer ow(out);
    out.append(kMagic, sizeof kMagic);
    ow.u16(kVersion);
    // Reserved word, always written as 0.
    ow.u16(0);
    ow.u32(quint32(head.size()));
    // The header CRC covers only head, that is, everything from paper size to the end of the page
    // table.
    ow.u32(crc32(head.constData(), head.size()));
    out.append(head);
    out.append(body);
    return out;
}

ReportRecording ReportFile::fromBytes(const QByteArray &bytes, const QString &name, Checksums checksums)
{
    Reader r(bytes.constData(), quint64(bytes.size()), name);
    // Tested on the raw bytes before Reader::take, so a file shorter than the signature is
    // reported as not a report file rather than as damaged.
    if (bytes.size() < qsizetype(sizeof kMagic) || std::memcmp(bytes.constData(), kMagic, sizeof kMagic) != 0)
        throw ReportError(QStringLiteral("The file %1 is not a report file.").arg(name));
    r.take(sizeof kMagic, "the signature");
    quint16 version = r.u16("the header");
    // A newer version gets its own message instead of a damage report; version 0 counts as damage.
    if (version > kVersion)
        throw ReportError(
            QStringLiteral("The report file %1 was written by a newer version of the program.").arg(name));
    if (version < 1)
        r.fail(QStringLiteral("its format version is unknown"));
    // The reserved word is read past without checking its value.
    r.u16("the header");
    quint32 headSize = r.u32("the header");
    quint32 headCrc = r.u32("the header");
    if (headSize > r.left())
        r.fail(QStringLiteral("it ends inside the header"));
    const char *headData = bytes.constData() + r.pos();
    const bool verify = checksums == Checksums::Verify;
    // With Checksums::Skip the damaged-header checks below still run on the unverified bytes.
    if (verify && crc32(headData, headSize) != headCrc)
        r.fail(QStringLiteral("the header's checksum does not match"));

    // A Reader confined to the header, so header fields cannot run into the pages.
    Reader h(headData, headSize, name);
    ReportRecording rec;
    // Paper size is limited to 100 inches and must also be positive.
    double w = h.f64("the paper size", 100);
    double hgt = h.f64("the paper size", 100);
    if (w <= 0 || hgt <= 0)
        h.fail(QStringLiteral("the paper size is impossible"));
    rec.paperSize = QSizeF(w, hgt);
    quint8 orientation = h.u8("the orientation");
    if (orientation > 1)
        h.fail(QStringLiteral("the orientation is unknown"));
    rec.orientation = orientation ? Orientation::Landscape : Orientation::Portrait;
    rec.title = h.str("the title");
    quint32 fonts = h.count("fonts", kMinFont);
    rec.fonts.reserve(fonts);
    for (quint32 i = 0; i < fonts; ++i) {
        ReportFont f;
        f.name = h.str("the font table");
        f.size = h.f64("the font table", kMaxPoints);
        if (f.size <= 0)
            h.fail(QStringLiteral("a font size is impossible"));
        quint8 flags = h.u8("the font table");
        f.bold = flags & 1;
        f.italic = flags & 2;
        f.underline = flags & 4;
        rec.fonts.push_back(f);
    }
    // Each page table entry is 16 bytes, so the count is bounded by the header bytes left after
    // the font table.
    quint32 pages = h.count("pages", kPageEntry);
    // r.pos() is 20 here, the end of the fixed prefix; adding headSize gives the first byte a page
    // may start at.
    const quint64 bodyStart = r.pos() + headSize;
    rec.pages.reserve(pages);
    for (quint32 i = 0; i < pages; ++i) {
        quint64 offset = h.u64("the page table");
        quint32 length = h.u32("the page table");
        quint32 crc = h.u32("the page table");
        // Compares length with the bytes after offset instead of adding offset and length, so a
        // huge offset cannot wrap the sum.
        if (offset < bodyStart || offset > quint64(bytes.size()) || length > quint64(bytes.size()) - offset)
            throw ReportError(QStringLiteral("The report file %1 is damaged: page %2 lies outside the file "
                                             "(the file may be cut short).")
                                  .arg(name)
                                  .arg(i + 1));
        const char *pageData = bytes.constData() + offset;
        if (verify && crc32(pageData, length) != crc)
            throw ReportError(QStringLiteral("The report file %1 is damaged: the checksum of page %2 does "
                                             "not match.")
                                  .arg(name)
                                  .arg(i + 1));
        // Each page gets its own Reader limited to its table length, so page data cannot spill
        // into the next page.
        Reader p(pageData, length, name);
        rec.pages.push_back(readPage(p, fonts));
        // Every byte of the page's span must be consumed; trailing bytes count as damage.
        if (p.left() != 0)
            p.fail(QStringLiteral("page %1 is longer than its contents").arg(i + 1));
    }
    return rec;
}

// Serialises the whole recording in memory first, then hands it to ini::WholeFile::write; a false
// return becomes a ReportError with its error text.
void ReportFile::write(const ReportRecording &recording, const QString &path)
{
    QString error;
    if (!ini::WholeFile::write(path, toBytes(recording), &error))
        throw ReportError(QStringLiteral("The report file %1 could not be written: %2.").arg(path, error));
}

// Reads the whole file and checks it with the default Checksums::Verify; open and read errors
// carry QFile's errorString.
ReportRecording ReportFile::read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ReportError(
            QStringLiteral("The report file %1 could not be opened: %2.").arg(path, file.errorString()));
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw ReportError(
            QStringLiteral("The report file %1 could not be read: %2.").arg(path, file.errorString()));
    return fromBytes(bytes, path);
}

} // namespace reportkit
