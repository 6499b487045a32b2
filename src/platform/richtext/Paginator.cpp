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
    const int dpm = int(std::lround(kLayoutDpi / 0.0254));
    mDevice->setDotsPerMeterX(dpm);
    mDevice->setDotsPerMeterY(dpm);
    mDoc->documentLayout()->setPaintDevice(mDevice.get());
    mDoc->setDocumentMargin(0);
    mDoc->setUndoRedoEnabled(false);

    QTextCursor cursor(mDoc.get());
    for (QTextBlock b = mDoc->begin(); b.isValid(); b = b.next()) {
        QTextBlockFormat f = b.blockFormat();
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

void Paginator::layOut()
{
    QTextFrameFormat ff = mDoc->rootFrame()->frameFormat();
    // Frame margins are in 1/96 inch and scaled to the layout's device by Qt.
    ff.setLeftMargin(mSetup.marginLeft / 15.0);
    ff.setRightMargin(mSetup.marginRight / 15.0);
    ff.setTopMargin(mSetup.marginTop / 15.0);
    ff.setBottomMargin(mSetup.marginBottom / 15.0);
    ff.setPadding(0);
    ff.setBorder(0);
    mDoc->rootFrame()->setFrameFormat(ff);
    // Formats are changed before the page size is set: Qt's page breaks go stale
    // when a format changes after pagination.
    mDoc->setPageSize(mSetup.pageSizeTwips());
    mDoc->documentLayout()->documentSize();
}

int Paginator::pageCount() const
{
    return std::max(1, mDoc->pageCount());
}

void Paginator::paintPage(int page, QPainter *painter) const
{
    if (!painter || page < 0 || page >= pageCount())
        return;
    const QSizeF paper = mSetup.pageSizeTwips();
    const double scale = painter->device() ? painter->device()->logicalDpiX() / double(kLayoutDpi) : 1.0;
    const double scaleY = painter->device() ? painter->device()->logicalDpiY() / double(kLayoutDpi) : 1.0;
    painter->save();
    painter->scale(scale, scaleY);
    painter->setClipRect(QRectF(QPointF(0, 0), paper), Qt::IntersectClip);
    painter->translate(0, -page * paper.height());
    QAbstractTextDocumentLayout::PaintContext ctx;
    ctx.clip = QRectF(0, page * paper.height(), paper.width(), paper.height());
    ctx.palette.setColor(QPalette::Text, Qt::black);
    mDoc->documentLayout()->draw(painter, ctx);
    painter->restore();
}

QImage Paginator::renderPage(int page, int dpi) const
{
    const QSizeF paper = mSetup.pageSizeTwips();
    QImage image(qMax(1, int(std::ceil(paper.width() * dpi / kLayoutDpi))),
                 qMax(1, int(std::ceil(paper.height() * dpi / kLayoutDpi))), QImage::Format_RGB32);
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
    const double height = mSetup.pageSizeTwips().height();
    QStringList lines;
    QAbstractTextDocumentLayout *layout = mDoc->documentLayout();
    for (QTextBlock b = mDoc->begin(); b.isValid(); b = b.next()) {
        const QRectF rect = layout->blockBoundingRect(b);
        const QTextLayout *tl = b.layout();
        for (int i = 0; i < tl->lineCount(); ++i) {
            const QTextLine line = tl->lineAt(i);
            const double middle = rect.top() + line.y() + line.height() / 2;
            if (int(std::floor(middle / height)) != page)
                continue;
            lines << b.text().mid(line.textStart(), line.textLength()).replace(QChar::LineSeparator, QLatin1Char(' ')).trimmed();
        }
    }
    return lines.join(QLatin1Char('\n'));
}

bool Paginator::print(QPrinter *printer, int fromPage, int toPage) const
{
    if (!printer)
        return false;
    const int last = pageCount();
    fromPage = std::clamp(fromPage, 1, last);
    toPage = toPage <= 0 ? last : std::clamp(toPage, fromPage, last);
    printer->setFullPage(true);
    printer->setPageLayout(paperLayout(mSetup));
    QPainter painter;
    if (!painter.begin(printer))
        return false;
    for (int p = fromPage; p <= toPage; ++p) {
        if (p > fromPage && !printer->newPage())
            return false;
        paintPage(p - 1, &painter);
    }
    return painter.end();
}

bool Paginator::writePdf(const QString &path, QString *error) const
{
    QPdfWriter writer(path);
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
