/*
 * Lays a copy of the document out as one unbroken column on a 1x1 image set to 1440 dpi, so that
 * one layout unit is one twip, and then cuts that column into one slice per page. The constructor
 * clones the document with its pictures, scales paragraph indents and calls layOut(). layOut()
 * sets the margins and page width and then calls paginate(); setFirstPageTopMargin() runs only
 * paginate() again. paintPage() draws one slice, shifted and clipped so that its first line sits
 * at the page's top margin. renderPage(), print() and writePdf() all draw through paintPage().
 */
#include "platform/richtext/Paginator.h"

#include "platform/richtext/Picture.h"

#include <QAbstractTextDocumentLayout>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>

#include <algorithm>
#include <cmath>

namespace richtext {

namespace {

// Qt's layout scales most lengths of a format (1/96 inch) to the device but takes
// paragraph indents as device units; at 1440 dpi they need the same scaling.
constexpr double kScale = Paginator::kLayoutDpi / 96.0;

// Example: a landscape Letter of 15840x12240 twips gives a portrait size of 8.5x11 inches with
// Landscape orientation. ExactMatch keeps that size rather than letting Qt round it to a nearby
// standard size. The layout has no margins because paintPage() places everything on the full
// paper.
QPageLayout paperLayout(const PageSetup &setup)
{
    const QSizeF twips = setup.pageSizeTwips();
    const bool wide = twips.width() > twips.height();
    const QSizeF portrait(std::min(twips.width(), twips.height()) / 1440.0,
                          std::max(twips.width(), twips.height()) / 1440.0);
    return QPageLayout(QPageSize(portrait, QPageSize::Inch, QString(), QPageSize::ExactMatch),
                       wide ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Inch);
}

} // namespace

Paginator::Paginator(const QTextDocument *document)
    : Paginator(document, PageSetup::of(document))
{
}

Paginator::Paginator(const QTextDocument *document, const PageSetup &setup)
    : mSetup(setup)
{
    mDoc.reset(document->clone());
    // The copy needs the pictures the original shows.
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                Picture::copy(document, mDoc.get(), it.fragment().charFormat().toImageFormat().name());
    mDevice = std::make_unique<QImage>(1, 1, QImage::Format_RGB32);
    // 1440 dpi expressed in dots per metre: 1440 / 0.0254 = 56692.9, rounded to 56693. The layout
    // takes its resolution from this device.
    const int dpm = int(std::lround(kLayoutDpi / 0.0254));
    mDevice->setDotsPerMeterX(dpm);
    mDevice->setDotsPerMeterY(dpm);
    mDoc->documentLayout()->setPaintDevice(mDevice.get());
    // The page margins come from the root frame in layOut(), so the document's own margin is zero.
    mDoc->setDocumentMargin(0);
    mDoc->setUndoRedoEnabled(false);

    QTextCursor cursor(mDoc.get());
    for (QTextBlock b = mDoc->begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
        // Blocks with no indent are left untouched. Others are scaled by 15: a 30 px left margin
        // (450 twips) becomes 450 device units, which at 1440 dpi is 450 twips again.
        if (f.leftMargin() == 0 && f.rightMargin() == 0 && f.textIndent() == 0)
            continue;
        f.setLeftMargin(f.leftMargin() * kScale);
        f.setRightMargin(f.rightMargin() * kScale);
        f.setTextIndent(f.textIndent() * kScale);
        cursor.setPosition(b.position());
        cursor.setBlockFormat(f);
    }
    layOut();
}

Paginator::~Paginator() = default;

void Paginator::setFirstPageTopMargin(int twips)
{
    // A new first-page top changes only where pages are cut, so the layout is kept and only
    // paginate() runs again.
    mFirstTop = twips;
    paginate();
}

double Paginator::pageTop(int page) const
{
    // Example: with a top margin of 1440 and a first top of 360, page 0's text starts at 360 and
    // the page holds 1080 twips more than later pages. A first top of 2000 or -1 leaves 1440.
    if (page == 0 && mFirstTop >= 0 && mFirstTop < mSetup.marginTop)
        return mFirstTop;
    return mSetup.marginTop;
}

void Paginator::layOut()
{
    QTextFrameFormat ff = mDoc->rootFrame()->frameFormat();
    // Frame margins are in 1/96 inch and scaled to the layout's device by Qt. The
    // text is laid out as one long column; pages are cut from it below, so that the
    // first page can hold more text than the others.
    ff.setLeftMargin(mSetup.marginLeft / 15.0);
    // Example: a margin of 1880 twips is given as 125.3 px at 96 dpi, which Qt scales back to 1880
    // device units.
    ff.setRightMargin(mSetup.marginRight / 15.0);
    ff.setTopMargin(0);
    ff.setBottomMargin(0);
    ff.setPadding(0);
    ff.setBorder(0);
    mDoc->rootFrame()->setFrameFormat(ff);
    // Device units are twips here, so the width is the paper's width in twips. A height of -1
    // keeps Qt from paginating the column itself.
    mDoc->setPageSize(QSizeF(mSetup.pageSizeTwips().width(), -1));
    // The returned size is not used; the call makes the layout finish, so that paginate() can read
    // block and line positions.
    mDoc->documentLayout()->documentSize();
    paginate();
}

void Paginator::paginate()
{
    // Lines (of paragraphs and of table cells) cannot be cut; a page ends below the
    // last line that fits and that no other line (a neighbouring cell's) straddles.
    struct Atom
    {
        double top;
        double bottom;
    };
    QList<Atom> atoms;
    QList<double> forced; // page breaks the text asks for
    QAbstractTextDocumentLayout *layout = mDoc->documentLayout();
    for (QTextBlock b = mDoc->begin(); b.isValid(); b = b.next()) {
        const QRectF rect = layout->blockBoundingRect(b);
        const QTextLayout *tl = b.layout();
        // top and bottom start inverted so that the first line sets both. A block without lines
        // keeps these values and is skipped below.
        double top = rect.bottom();
        double bottom = rect.top();
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            const Atom atom{rect.top() + line.y(), rect.top() + line.y() + line.height()};
            atoms.append(atom);
            top = std::min(top, atom.top);
            bottom = std::max(bottom, atom.bottom);
        }
        if (tl->lineCount() == 0)
            continue;
        const auto policy = b.blockFormat().pageBreakPolicy();
        // A break before the first block is dropped, because page 1 already starts there.
        if ((policy & QTextFormat::PageBreak_AlwaysBefore) && b != mDoc->begin())
            forced.append(top);
        if (policy & QTextFormat::PageBreak_AlwaysAfter)
            forced.append(bottom);
    }
    // Lines of cells in one table row interleave by position, so the atoms are sorted by top for
    // firstAt() and reach.
    std::sort(atoms.begin(), atoms.end(), [](const Atom &a, const Atom &b) { return a.top < b.top; });
    std::sort(forced.begin(), forced.end());
    const double paper = mSetup.pageSizeTwips().height();
    constexpr double kEps = 0.5;
    double docEnd = 0;
    for (const Atom &a : atoms)
        docEnd = std::max(docEnd, a.bottom);
    // Atoms are sorted by top; reach[i] is the lowest bottom of atoms 0..i.
    QList<double> reach(atoms.size());
    for (qsizetype i = 0; i < atoms.size(); ++i)
        reach[i] = std::max(i > 0 ? reach[i - 1] : 0.0, atoms[i].bottom);
    // Index of the first atom whose top is at or below y.
    auto firstAt = [&](double y) {
        return qsizetype(
            std::partition_point(atoms.begin(), atoms.end(), [&](const Atom &a) { return a.top < y - kEps; })
            - atoms.begin());
    };
    // A cut at y goes through a line.
    auto straddled = [&](double y) {
        const qsizetype k = firstAt(y);
        // Example: a left-cell line spans 100..300 and a right-cell line spans 200..400. For a cut
        // at 300, both atoms lie before it and reach is 400, which is above 300.5, so the cut is
        // straddled.
        return k > 0 && reach[k - 1] > y + kEps;
    };

    mSlices.clear();
    double start = 0;
    while (true) {
        const int page = int(mSlices.size());
        // Example: Letter with 1440-twip top and bottom margins holds 15840 - 1440 - 1440 = 12960
        // twips. A page never holds less than 360 twips, so every pass moves forward.
        const double capacity = std::max(paper - pageTop(page) - mSetup.marginBottom, 1440.0 / 4);
        const double limit = start + capacity;
        double end = -1;
        // The end is chosen in this order: first, a forced break within the page; else the
        // document's end when it fits; else the lowest line bottom that fits and cuts through no
        // other line.
        for (double f : forced) {
            if (f > start + kEps && f <= limit + kEps) {
                end = f;
                break;
            }
        }
        if (end < 0 && docEnd <= limit + kEps)
            end = docEnd;
        if (end < 0) {
            for (qsizetype i = firstAt(start); i < atoms.size() && atoms[i].top < limit; ++i) {
                const double bottom = atoms[i].bottom;
                if (bottom <= limit + kEps && bottom > start + kEps && bottom > end && !straddled(bottom))
                    end = bottom;
            }
            if (end < 0)
                end = limit; // one line taller than a page: cut it
        }
        Slice slice;
        slice.start = start;
        slice.end = end;
        mSlices.append(slice);
        if (end >= docEnd - kEps)
            break;
        // The next page starts with its first line, not with the space above it.
        const qsizetype next = firstAt(end);
        // Example: if a page ends at 12960 and the next line's top is at 13100, the next slice
        // starts at 13100, skipping the paragraph spacing between the two lines.
        start = next < atoms.size() ? std::max(end, atoms[next].top) : end;
        if (start >= docEnd - kEps)
            break;
    }
    // Each clip range reaches from the previous page's end to the next page's start, so borders
    // and padding in the gaps are drawn on both neighbouring pages. The first and last pages
    // extend a full paper height outward.
    for (int i = 0; i < mSlices.size(); ++i) {
        mSlices[i].clipTop = i == 0 ? -paper : mSlices[i - 1].end;
        mSlices[i].clipBottom = i + 1 < mSlices.size() ? mSlices[i + 1].start : mSlices[i].end + paper;
    }
}

int Paginator::pageCount() const
{
    // Returns at least 1, so an empty slice list still reports one page.
    return std::max(1, int(mSlices.size()));
}

void Paginator::paintPage(int page, QPainter *painter) const
{
    if (!painter || page < 0 || page >= pageCount() || mSlices.isEmpty())
        return;
    const QSizeF paper = mSetup.pageSizeTwips();
    // The layout uses 1440 units per inch. A 96 dpi device scales by 96/1440 = 1/15; the 1200 dpi
    // PDF writer scales by 1200/1440.
    const double scale = painter->device() ? painter->device()->logicalDpiX() / double(kLayoutDpi) : 1.0;
    const double scaleY = painter->device() ? painter->device()->logicalDpiY() / double(kLayoutDpi) : 1.0;
    const Slice &slice = mSlices[page];
    painter->save();
    painter->scale(scale, scaleY);
    painter->setClipRect(QRectF(QPointF(0, 0), paper), Qt::IntersectClip);
    // Example: page 1 starting at 12960 with a top margin of 1440 has a shift of -11520, which
    // puts document y 12960 at paper y 1440.
    const double shift = pageTop(page) - slice.start; // document y + shift = paper y
    painter->setClipRect(QRectF(0, slice.clipTop + shift, paper.width(), slice.clipBottom - slice.clipTop),
                         Qt::IntersectClip);
    painter->translate(0, shift);
    // The clip set below is shrunk by half a twip at each end, so a line that only touches a page
    // boundary stays off this page.
    QAbstractTextDocumentLayout::PaintContext ctx;
    // Lines are drawn whole when they touch the context's clip (and a PDF keeps their
    // text even where the painter's clip hides it): only this page's lines touch it.
    ctx.clip = QRectF(0, slice.start + 0.5, paper.width(), std::max(1.0, slice.end - slice.start - 1));
    ctx.palette.setColor(QPalette::Text, Qt::black);
    mDoc->documentLayout()->draw(painter, ctx);
    painter->restore();
}

QImage Paginator::renderPage(int page, int dpi) const
{
    const QSizeF paper = mSetup.pageSizeTwips();
    // Example: Letter at 96 dpi is ceil(12240*96/1440) x ceil(15840*96/1440), which is 816 x 1056
    // pixels.
    QImage image(qMax(1, int(std::ceil(paper.width() * dpi / kLayoutDpi))),
                 qMax(1, int(std::ceil(paper.height() * dpi / kLayoutDpi))), QImage::Format_RGB32);
    // The image's dots per metre set its logical dpi, which paintPage() reads to scale down from
    // 1440.
    const int dpm = int(std::lround(dpi / 0.0254));
    image.setDotsPerMeterX(dpm);
    image.setDotsPerMeterY(dpm);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    paintPage(page, &painter);
    return image;
}

QString Paginator::pageText(int page) const
{
    if (page < 0 || page >= mSlices.size())
        return QString();
    const Slice &slice = mSlices[page];
    QStringList lines;
    QAbstractTextDocumentLayout *layout = mDoc->documentLayout();
    for (QTextBlock b = mDoc->begin(); b.isValid(); b = b.next()) {
        const QRectF rect = layout->blockBoundingRect(b);
        const QTextLayout *tl = b.layout();
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            // A line is listed on the page whose [start, end) range holds the line's vertical
            // middle.
            const double middle = rect.top() + line.y() + line.height() / 2;
            if (middle < slice.start || middle >= slice.end)
                continue;
            lines << b.text()
                         .mid(line.textStart(), line.textLength())
                         .replace(QChar::LineSeparator, QLatin1Char(' '))
                         .trimmed();
        }
    }
    return lines.join(QLatin1Char('\n'));
}

bool Paginator::print(QPrinter *printer, int fromPage, int toPage) const
{
    if (!printer)
        return false;
    const int last = pageCount();
    // Example: with 3 pages, fromPage 0 and toPage 99 print pages 1..3. A toPage of 0 means the
    // last page.
    fromPage = std::clamp(fromPage, 1, last);
    toPage = toPage <= 0 ? last : std::clamp(toPage, fromPage, last);
    // Full-page mode puts the painter's origin at the paper's corner, which is where paintPage()
    // expects it.
    printer->setFullPage(true);
    printer->setPageLayout(paperLayout(mSetup));
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    for (int p = fromPage; p <= toPage; ++p) {
        // Pages are numbered from 1 here and from 0 in paintPage().
        if (p > fromPage && !printer->newPage())
            return false;
        paintPage(p - 1, &painter);
    }
    return painter.end();
}

bool Paginator::writePdf(const QString &path, QString *error) const
{
    QPdfWriter writer(path);
    // 1200 dpi, so paintPage() scales the 1440 dpi layout by 1200/1440.
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Quillmark"));
    writer.setPageLayout(paperLayout(mSetup));
    QPainter painter;
    if (!painter.begin(&writer)) {
        if (error)
            *error = QStringLiteral("The PDF file %1 could not be written.").arg(path);
        return false;
    }
    for (int p = 0; p < pageCount(); ++p) {
        if (p > 0)
            writer.newPage();
        paintPage(p, &painter);
    }
    painter.end();
    return true;
}

} // namespace richtext
