/*
 * Replays a recording onto a painter. paintPage is the one drawing routine, and renderPage, print
 * and savePdf each set up a device (an image, a printer or a PDF writer) and call it page by page.
 * Inches are turned into 1/7200-inch painter units, and the painter's scale then brings those
 * units to device pixels. Printing and PDF failures come back as a ReportError carrying a message.
 */
#include "platform/reportkit/ReportRenderer.h"

#include "platform/reportkit/ReportError.h"
#include "platform/reportkit/ReportFonts.h"
#include "platform/reportkit/PrinterFile.h"
#include "platform/reportkit/ReportPdf.h"
#include "platform/ini/WholeFile.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>

#include <cmath>

namespace reportkit {

namespace {

// Painter units while replaying: 1/7200 inch, so a font of s points is
// s * 100 whole pixels and text sizes stay exact.
constexpr double kUnitsPerInch = 7200;
constexpr double kUnitsPerPoint = kUnitsPerInch / 72;

QPageSize pageSizeFor(const ReportRecording &recording)
{
    return QPageSize(recording.paperSize, QPageSize::Inch, QString(), QPageSize::ExactMatch);
}

QPageLayout::Orientation orientationFor(const ReportRecording &recording)
{
    return recording.orientation == Orientation::Landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
}

QPen penFor(QRgb colour, double widthInches)
{
    QPen pen(QColor::fromRgba(colour));
    // The width is in painter units, so 0.01 inch becomes 72 units before the page scale applies;
    // flat caps end a line exactly at its recorded endpoints.
    pen.setWidthF(widthInches * kUnitsPerInch);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

} // namespace

void ReportRenderer::paintPage(QPainter &painter, const ReportRecording &recording, int pageIndex,
                               double pixelsPerInchX, double pixelsPerInchY)
{
    // An index out of range paints nothing, which is what lets savePdf draw page 0 of an empty
    // recording as a blank page.
    if (pageIndex < 0 || pageIndex >= recording.pageCount())
        return;
    const ReportPage &page = recording.pages[size_t(pageIndex)];
    painter.save();
    // At 96 dpi the scale is 96 / 7200 ≈ 0.0133, so a point 1 inch in (7200 units) lands on pixel
    // 96. Save and restore leave the caller's painter as it was.
    painter.scale(pixelsPerInchX / kUnitsPerInch, pixelsPerInchY / kUnitsPerInch);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);

    for (const ReportRect &r : page.rects) {
        QRectF rect(r.left * kUnitsPerInch, r.top * kUnitsPerInch, r.width * kUnitsPerInch,
                    r.height * kUnitsPerInch);
        painter.setPen(r.stroked ? penFor(r.pen, r.penWidth) : QPen(Qt::NoPen));
        painter.setBrush(r.filled ? QBrush(QColor::fromRgba(r.fill)) : QBrush(Qt::NoBrush));
        painter.drawRect(rect);
    }
    painter.setBrush(Qt::NoBrush);
    for (const ReportLine &l : page.lines) {
        painter.setPen(penFor(l.colour, l.width));
        painter.drawLine(QPointF(l.x1 * kUnitsPerInch, l.y1 * kUnitsPerInch),
                         QPointF(l.x2 * kUnitsPerInch, l.y2 * kUnitsPerInch));
    }

    // Built once per call in the same order as the recording's font table, so a run's font index
    // picks its QFont directly.
    std::vector<QFont> fonts;
    fonts.reserve(recording.fonts.size());
    for (const ReportFont &f : recording.fonts)
        fonts.push_back(ReportFonts::drawingFont(f, int(std::lround(f.size * kUnitsPerPoint))));
    // Font and pen are set only when they change between runs. currentFont starts at an index no
    // table reaches, and penSet forces the first colour, because currentColour's 0 could equal a
    // real colour.
    quint32 currentFont = quint32(-1);
    QRgb currentColour = 0;
    bool penSet = false;
    for (const ReportTextRun &t : page.texts) {
        if (t.font >= fonts.size())
            continue;
        if (t.font != currentFont) {
            painter.setFont(fonts[t.font]);
            currentFont = t.font;
        }
        if (!penSet || t.colour != currentColour) {
            painter.setPen(QColor::fromRgba(t.colour));
            currentColour = t.colour;
            penSet = true;
        }
        painter.drawText(QPointF(t.x * kUnitsPerInch, t.y * kUnitsPerInch), t.text);
    }
    painter.restore();
}

QImage ReportRenderer::renderPage(const ReportRecording &recording, int page, double pixelsPerInch)
{
    QSizeF inches = recording.pageSize();
    // Rounded up and at least one pixel: 8.5 × 11 inches at 96 ppi gives 816 × 1056.
    QSize pixels(qMax(1, int(std::ceil(inches.width() * pixelsPerInch))),
                 qMax(1, int(std::ceil(inches.height() * pixelsPerInch))));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // Dots per metre are dots per inch / 0.0254, so 96 ppi is stored as 3780.
    image.setDotsPerMeterX(int(std::lround(pixelsPerInch / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(pixelsPerInch / 0.0254)));
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(painter, recording, page, pixelsPerInch, pixelsPerInch);
    painter.end();
    return image;
}

void ReportRenderer::print(const ReportRecording &recording, QPrinter &printer, int fromPage, int toPage,
                           int copies)
{
    // Clamps the 1-based range to the report: 0..99 on a 5-page report prints 1..5. An empty
    // report or a reversed range returns without printing and without an error.
    int from = qMax(1, fromPage);
    int to = qMin(recording.pageCount(), toPage);
    if (from > to)
        return;
    // Pages are drawn from the paper's corner. Size, orientation and margins
    // are set one by one so a printer that refuses zero margins still gets
    // the paper right.
    printer.setFullPage(true);
    printer.setPageSize(pageSizeFor(recording));
    printer.setPageOrientation(orientationFor(recording));
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Inch);
    // Copies are made here, collated, so a driver that also makes copies
    // cannot multiply them.
    printer.setCopyCount(1);
    if (printer.docName().isEmpty())
        printer.setDocName(recording.title);
    const QString printerName = printer.printerName();
    QString problem;
    QString fileProblem;
    // A false return from the callback leaves its reason in problem; PrinterFile's own failure
    // text goes to fileProblem and takes precedence when both are set.
    const bool printed = PrinterFile::print(
        printer,
        [&] {
            QPainter painter;
            if (!painter.begin(&printer)) {
                problem = QStringLiteral("The printer %1 did not accept the report.").arg(printerName);
                return false;
            }
            const double dpiX = printer.logicalDpiX();
            const double dpiY = printer.logicalDpiY();
            bool first = true;
            // Copies are the outer loop, so output is collated: 2 copies of pages 1..3 draw
            // 1,2,3,1,2,3. A count below 1 still prints once.
            for (int c = 0; c < qMax(1, copies); ++c) {
                for (int p = from; p <= to; ++p) {
                    // newPage comes before every page except the first, so no blank page leads the
                    // output.
                    if (!first && !printer.newPage()) {
                        problem = QStringLiteral("The printer stopped while printing the report.");
                        return false;
                    }
                    first = false;
                    paintPage(painter, recording, p - 1, dpiX, dpiY);
                }
            }
            if (!painter.end()) {
                problem = QStringLiteral("The printer could not finish the report.");
                return false;
            }
            return true;
        },
        &fileProblem);
    if (!printed)
        throw ReportError(fileProblem.isEmpty() ? problem : fileProblem);
}

void ReportRenderer::savePdf(const ReportRecording &recording, const QString &path)
{
    // When ReportPdf cannot produce the bytes directly, the PDF is drawn into memory below
    // instead.
    std::optional<QByteArray> pdf = ReportPdf::toBytes(recording);
    if (!pdf) {
        // Drawn through the painter, as the printer draws it, when the
        // recording needs a fallback face or a translucent colour.
        QBuffer drawn;
        drawn.open(QIODevice::WriteOnly);
        QPdfWriter writer(&drawn);
        writer.setResolution(1200);
        writer.setTitle(recording.title);
        writer.setCreator(QStringLiteral("Quillmark"));
        writer.setPageLayout(QPageLayout(pageSizeFor(recording), orientationFor(recording), QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Inch));
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportError(QStringLiteral("The PDF file %1 could not be started.").arg(path));
        // At least one page is written, so an empty recording gives a one-page blank PDF.
        for (int p = 0; p < qMax(1, recording.pageCount()); ++p) {
            if (p > 0)
                writer.newPage();
            paintPage(painter, recording, p, writer.resolution(), writer.resolution());
        }
        painter.end();
        // The whole PDF exists in memory before path is touched, so a failed drawing never writes
        // the file.
        pdf = drawn.data();
    }
    QString error;
    if (!ini::WholeFile::write(path, *pdf, &error))
        throw ReportError(QStringLiteral("The PDF file %1 could not be written: %2.").arg(path, error));
}

} // namespace reportkit
