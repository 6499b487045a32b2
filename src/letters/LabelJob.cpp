/*
 * Turns queue rows and settings into printed labels or envelopes on a reportkit canvas. Static
 * helpers build the text: address memos are split into lines, label lines are indented by two
 * spaces, envelope lines are not, and the return address comes from a config row. draw picks the
 * label or envelope path. Labels shrink their font, and as a last resort drop lines, to stay
 * within one label; each label cut this way is counted in mCutLabels for cutMessage.
 */
#include "letters/LabelJob.h"

#include "letters/LabelStock.h"
#include "platform/dbf/Table.h"
#include "platform/reportkit/ReportCanvas.h"
#include "platform/ui/Dialogs.h"

#include <QRegularExpression>

#include <algorithm>

namespace letters {

// Trailing breaks are removed first, so a memo ending in a newline yields no empty last line.
// CRLF, LF or CR each separate lines: "12 Main St\r\nSpringfield\n" gives two lines.
QStringList LabelJob::addressLines(const QString &address)
{
    if (address.isEmpty())
        return {};
    QString text = address;
    // Trailing line ends of a memo are no lines of the address.
    while (text.endsWith(QLatin1Char('\n')) || text.endsWith(QLatin1Char('\r')))
        text.chop(1);
    return text.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
}

QStringList LabelJob::labelLines(const LabelAddressee &row)
{
    QStringList lines;
    if (!row.contact.isEmpty())
        lines << QStringLiteral("  Attn: ") + row.contact;
    if (!row.name.isEmpty())
        lines << QStringLiteral("  ") + row.name;
    for (const QString &l : addressLines(row.address))
        lines << QStringLiteral("  ") + l;
    return lines;
}

QStringList LabelJob::deliveryLines(const LabelAddressee &row)
{
    QStringList lines;
    if (!row.contact.isEmpty())
        lines << QStringLiteral("Attn: ") + row.contact;
    if (!row.name.isEmpty())
        lines << row.name;
    lines << addressLines(row.address);
    return lines;
}

QStringList LabelJob::returnAddressLines(const dbf::Table &config)
{
    QStringList lines;
    // Empty fields are skipped, so missing address lines leave no gaps.
    for (const char *field : {"NAME", "ADDRESS1", "ADDRESS2", "ADDRESS3"}) {
        const QString v = config.text(QString::fromLatin1(field));
        if (!v.isEmpty())
            lines << v;
    }
    const QString city = config.text(QStringLiteral("CITY"));
    const QString state = config.text(QStringLiteral("STATE"));
    // The city line needs both city and state; ZIP is appended even when it is empty.
    if (!city.isEmpty() && !state.isEmpty())
        lines << city + QStringLiteral(", ") + state + QStringLiteral("  ") + config.text(QStringLiteral("ZIP"));
    return lines;
}

bool LabelJob::envelopePositions(double (&positions)[4]) const
{
    const QString texts[4] = {settings.delFromLeft, settings.delFromTop, settings.returnFromLeft,
                              settings.returnFromTop};
    // All four must parse. The first failure returns false and leaves the later entries unwritten.
    for (int i = 0; i < 4; ++i) {
        const auto v = LabelStock::parseNumber(texts[i]);
        if (!v)
            return false;
        positions[i] = *v;
    }
    return true;
}

void LabelJob::draw(reportkit::ReportCanvas &canvas) const
{
    if (kind == Kind::Labels)
        drawLabels(canvas);
    else
        drawEnvelopes(canvas);
}

QString LabelJob::cutMessage(int labels)
{
    // 1 gives "1 label had ..." and 3 gives "3 labels had ...".
    return (labels == 1 ? QStringLiteral("1 label had") : QStringLiteral("%1 labels had").arg(labels))
        + QStringLiteral(" more lines than fit on the label; the lines that did not fit were left off.");
}

namespace {

// The lines of a label in the canvas's font: over-long lines wrap inside the label, each piece
// indented as its line.
QStringList wrappedLines(const reportkit::ReportCanvas &c, const QStringList &lines, double width)
{
    QStringList out;
    const QString indent = QStringLiteral("  ");
    for (const QString &line : lines) {
        // A line wider than the label loses its first two characters, the indent labelLines puts
        // in front. The rest is wrapped into the width left after that indent, and each piece gets
        // the indent back.
        if (c.textWidth(line) <= width) {
            out << line;
            continue;
        }
        for (const QString &piece : c.wrapText(line.mid(indent.size()), width - c.textWidth(indent)))
            out << indent + piece;
    }
    return out;
}

} // namespace

void LabelJob::drawLabels(reportkit::ReportCanvas &canvas) const
{
    // next counts the rows drawn so far. The first lambda reports whether rows remain; the second
    // draws rows[next] into the given label area and advances next.
    size_t next = 0;
    // Reset on each drawing, so cutLabels reports only the last run.
    mCutLabels = 0;
    sheet.printLabels(
        canvas, [&] { return next < rows.size(); },
        [&](reportkit::ReportCanvas &c, const QRectF &area) {
            const QStringList text = labelLines(rows[next]);
            double size = settings.labelFont.size;
            c.setFont(settings.labelFont.name, size);
            QStringList lines = wrappedLines(c, text, area.width());
            // Every line stays inside its own label: the printed text of one label never
            // reaches the label below.
            const double height = area.height() - LabelTopGap;
            // The 1e-9 tolerance lets lines that exactly fill the height still count as fitting
            // despite rounding.
            const auto fits = [&] { return lines.size() * c.lineHeight() <= height + 1e-9; };
            // The font shrinks one point at a time, clamped at MinLabelFontSize, and the text is
            // rewrapped each time because smaller text wraps into fewer lines. A 10-point font
            // tries 9, 8, then 7, and stops there.
            while (!fits() && size > MinLabelFontSize) {
                size = std::max(MinLabelFontSize, size - 1);
                c.setFont(settings.labelFont.name, size);
                lines = wrappedLines(c, text, area.width());
            }
            if (!fits()) {
                // At the minimum size only the lines that fit are kept, counted from the top. A
                // 1.0-high area leaves 0.95 after LabelTopGap; with a line height of 0.2 it keeps
                // 4 lines.
                lines = lines.mid(0, std::max(0, int((height + 1e-9) / c.lineHeight())));
                ++mCutLabels;
            }
            c.printBlock(area.left(), area.top() + LabelTopGap, lines);
            ++next;
        });
}

void LabelJob::drawEnvelopes(reportkit::ReportCanvas &canvas) const
{
    // An invalid position aborts the whole run before any envelope is drawn.
    double pos[4] = {};
    if (!envelopePositions(pos)) {
        ui::dialogs().warning(QStringLiteral("Invalid Value in Envelope settings."));
        canvas.abort();
        return;
    }
    // One envelope per page, so every row after the first starts a new page. pos[2] and pos[3]
    // place the return address; pos[0] and pos[1] place the delivery address.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0)
            canvas.newPage();
        if (!settings.dontPrintReturn) {
            canvas.setFont(settings.returnFont.name, settings.returnFont.size);
            canvas.printBlock(pos[2], pos[3], returnAddress);
        }
        canvas.setFont(settings.deliveryFont.name, settings.deliveryFont.size);
        canvas.printBlock(pos[0], pos[1], deliveryLines(rows[i]));
    }
}

} // namespace letters
