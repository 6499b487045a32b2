#include "reports/ReportCells.h"

#include "platform/reportkit/ReportCanvas.h"
#include "platform/reportkit/ReportFonts.h"

#include <QtGlobal>

#include <cmath>

namespace reports {

namespace {

// Smallest print, as a share of the report's own size, before a text is cut.
constexpr double kTextShrink = 0.75;
constexpr double kFigureShrink = 0.5;
const QString kEllipsis = QStringLiteral("...");

} // namespace

double ReportCells::room(const reportkit::ReportTab &cell)
{
    return cell.width - 2 * cell.margin;
}

ReportCells::Fitted ReportCells::fit(const reportkit::ReportCanvas &engine, const QString &text, double room,
                                     Kind kind)
{
    reportkit::ReportFont font = engine.font();
    const double size = font.size;
    Fitted out{text, size};
    if (text.isEmpty() || room <= 0)
        return out;
    const double width = reportkit::ReportFonts::textWidth(font, text);
    if (width <= room)
        return out;
    const double smallest = size * (kind == Kind::Text ? kTextShrink : kFigureShrink);
    // Widths grow with the size, so the size that fits is found from the ratio, then checked,
    // since rounding in the metrics may leave it a hair too wide. Sizes keep to quarter points:
    // every size is a font of the report, and a report of many rows must not gather thousands.
    const auto quarter = [](double points) { return std::floor(points * 4 + 1e-9) / 4; };
    double points = qMax(smallest, quarter(size * room / width));
    font.size = points;
    while (points > smallest && reportkit::ReportFonts::textWidth(font, text) > room) {
        points = qMax(smallest, points - 0.25);
        font.size = points;
    }
    out.points = points;
    if (kind == Kind::Figure || reportkit::ReportFonts::textWidth(font, text) <= room)
        return out;
    QString cut = text;
    while (!cut.isEmpty() && reportkit::ReportFonts::textWidth(font, cut + kEllipsis) > room)
        cut.chop(1);
    out.text = cut.isEmpty() ? QString() : cut + kEllipsis;
    return out;
}

void ReportCells::printTab(reportkit::ReportCanvas &engine, const reportkit::ReportTab &cell, const QString &text,
                           Kind kind)
{
    QString clean = text;
    // A tab inside a value would push the rest of the line into the wrong cells.
    clean.replace(QLatin1Char('\t'), QLatin1Char(' '));
    const Fitted f = fit(engine, clean, room(cell), kind);
    const double size = engine.font().size;
    if (f.points == size) {
        engine.printTab(f.text);
        return;
    }
    // The cell is entered in the line's own font, so its box lines stay on the line; only the
    // text is smaller, on the same base line.
    engine.tab();
    engine.setFontSize(f.points);
    const double w = engine.textWidth(f.text);
    double x = cell.position + cell.margin;
    if (cell.justify == reportkit::Justify::Right)
        x = cell.position + cell.width - cell.margin - w;
    else if (cell.justify == reportkit::Justify::Center)
        x = cell.position + (cell.width - w) / 2;
    engine.printLeft(f.text, x);
    engine.setFontSize(size);
}

} // namespace reports
