/*
 * Holds the fixed lists behind the print window's label stock and paper size choices. It also
 * converts between the window's six layout texts and a ReportLabelSheet, all in inches. A chosen
 * stock's numbers go onto the sheet whole through applyTo. Typed texts are read by parseNumber and
 * parseWhole, checked for messages by measureProblem and countProblem, and put on the sheet in
 * order by applyEdits. paperFor turns the chosen paper name and the Width and Height texts into
 * the paper to print on.
 */
#include "letters/LabelStock.h"

#include "platform/reportkit/ReportLabelSheet.h"

#include <QLocale>

#include <cmath>

#include <array>

namespace letters {

namespace {

// Each row gives the name, columns, rows, label width, label height, horizontal pitch, vertical
// pitch, left margin and top margin, in LabelStock's field order. For example, the first row has 3
// columns by 10 rows of 2.625 in labels spaced 2.75 in apart. The table is built on the first
// call.
const std::array<LabelStock, 10> &stockTable()
{
    static const std::array<LabelStock, 10> table{{
        {QStringLiteral("Avery Address 5160"), 3, 10, 2.625, 1, 2.75, 1, 0.188, 0.5},
        {QStringLiteral("Avery Address 5161"), 2, 10, 4, 1, 4.188, 1, 0.156, 0.5},
        {QStringLiteral("Avery Address 5162"), 2, 7, 4, 1.333, 4.188, 1.333, 0.156, 0.833},
        {QStringLiteral("Avery Address 5260"), 3, 10, 2.625, 1, 2.75, 1, 0.188, 0.5},
        {QStringLiteral("Avery Address 5261"), 2, 10, 4, 1, 4.188, 1, 0.156, 0.5},
        {QStringLiteral("Avery Address 5262"), 2, 7, 4, 1.333, 4.188, 1.333, 0.156, 0.833},
        {QStringLiteral("Avery Address 5660"), 3, 10, 2.833, 1, 2.833, 1, 0, 0.5},
        {QStringLiteral("Avery Address 5661"), 2, 10, 4.25, 1, 4.25, 1, 0, 0.5},
        {QStringLiteral("Avery Shipping 5163"), 2, 5, 4, 2, 4.188, 2, 0.156, 0.5},
        {QStringLiteral("Avery Shipping 5164"), 2, 3, 4, 3.333, 4.188, 3.333, 0.156, 0.5},
    }};
    return table;
}

// Converts millimetres to inches; for example, 110 * kMm is about 4.33.
constexpr double kMm = 1 / 25.4;

// Each row gives the name, paper code, upright paper size, the Width and Height texts, the
// delivery left and top texts, the return left and top texts, and the envelope flag. The custom
// row has code 0 and an empty size, and paperFor takes code 0 as the signal to read the typed
// Width and Height instead.
const std::array<LabelPaperSize, 7> &paperTable()
{
    static const std::array<LabelPaperSize, 7> table{{
        {QStringLiteral("Letter (8 1/2in x 11in)"), 1, {8.5, 11}, "8.5", "11", "0", "0", "0", "0", false},
        {QStringLiteral("Legal (8 1/2in x 14in)"), 5, {8.5, 14}, "8.5", "14", "0", "0", "0", "0", false},
        {QStringLiteral("Envelope #10 (4 1/8in x 9 1/2in)"),
         20,
         {4.125, 9.5},
         "4.125",
         "9.5",
         "3.75",
         "2.25",
         ".25",
         ".25",
         true},
        {QStringLiteral("Envelope (110mm x 220mm)"),
         27,
         {110 * kMm, 220 * kMm},
         "4.31",
         "8.62",
         "3.25",
         "2.5",
         ".25",
         ".25",
         true},
        {QStringLiteral("Envelope C5 (162mm x 229mm)"),
         28,
         {162 * kMm, 229 * kMm},
         "6.35",
         "8.98",
         "3.25",
         "3.5",
         ".25",
         ".25",
         true},
        {QStringLiteral("Envelope Monarch (3 7/8in x 7 1/2in)"),
         37,
         {3.875, 7.5},
         "3.875",
         "7.5",
         "2.5",
         "2.25",
         ".25",
         ".25",
         true},
        {QStringLiteral("Custom Page Size"), 0, {}, QString(), QString(), "0", "0", "0", "0", false},
    }};
    return table;
}

} // namespace

const QString LabelStock::CustomName = QStringLiteral("Custom Label Size");
const QString LabelPaperSize::CustomName = QStringLiteral("Custom Page Size");
const QString LabelPaperSize::LetterName = QStringLiteral("Letter (8 1/2in x 11in)");

QStringList LabelStock::names()
{
    QStringList list;
    for (const auto &s : stockTable())
        list << s.name;
    // The custom entry is not in the table, so find returns nothing for it.
    list << CustomName;
    return list;
}

std::optional<LabelStock> LabelStock::find(const QString &name)
{
    for (const auto &s : stockTable())
        if (s.name == name)
            return s;
    return std::nullopt;
}

void LabelStock::applyTo(reportkit::ReportLabelSheet &sheet) const
{
    sheet.columns = columns;
    sheet.rows = rows;
    sheet.labelWidth = labelWidth;
    sheet.labelHeight = labelHeight;
    sheet.pitchH = pitchH;
    sheet.pitchV = pitchV;
    sheet.marginLeft = marginLeft;
    sheet.marginTop = marginTop;
}

QString LabelStock::formatNumber(double value)
{
    // The 'g' format with 15 significant digits drops trailing zeros, so 0.188 shows as "0.188"
    // and 3.0 as "3".
    return QString::number(value, 'g', 15);
}

std::optional<double> LabelStock::parseNumber(const QString &text)
{
    bool ok = false;
    // The C locale fixes '.' as the decimal point whatever the user's locale, so ".25" reads as
    // 0.25 everywhere.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    // "nan" and "inf" read as numbers but measure nothing.
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::optional<int> LabelStock::parseWhole(const QString &text)
{
    bool ok = false;
    // Base 10 is used; "3.0", "1e2" and empty text fail and give nothing.
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return v;
}

QStringList LabelStock::editTexts(const reportkit::ReportLabelSheet &sheet)
{
    return {formatNumber(sheet.marginLeft), formatNumber(sheet.marginTop),  formatNumber(sheet.pitchH),
            formatNumber(sheet.pitchV),     QString::number(sheet.columns), QString::number(sheet.rows)};
}

int LabelStock::applyEdits(reportkit::ReportLabelSheet &sheet, const QStringList &texts)
{
    // The pointers map text index to sheet field: indices 0 to 3 fill the four measures, and 4 and
    // 5 fill the column and row counts. With texts "0.5", "0.25", "x" and so on, both margins are
    // set, the loop stops at "x" and 2 is returned. The pitches and counts keep their values.
    double *numbers[] = {&sheet.marginLeft, &sheet.marginTop, &sheet.pitchH, &sheet.pitchV};
    int *wholes[] = {&sheet.columns, &sheet.rows};
    int taken = 0;
    for (int i = 0; i < 6 && i < texts.size(); ++i) {
        if (i < 4) {
            const auto v = parseNumber(texts[i]);
            if (!v)
                break;
            *numbers[i] = *v;
        } else {
            // A sheet needs at least one row and one column; anything else is not a layout.
            const auto v = parseWhole(texts[i]);
            // With both maximums at 50, a text of "0" or "51" stops the loop here as well.
            if (!v || *v < 1 || *v > (i == 4 ? MaxColumns : MaxRows))
                break;
            *wholes[i - 4] = *v;
        }
        ++taken;
    }
    return taken;
}

QString LabelStock::countProblem(const QString &columns, const QString &rows)
{
    // Each entry holds its text by reference to an argument, which is only valid during this call.
    const struct
    {
        const QString &text;
        int maximum;
        const char *name;
    } counts[] = {{columns, MaxColumns, "Columns"}, {rows, MaxRows, "Rows"}};
    for (const auto &c : counts) {
        const auto v = parseWhole(c.text);
        // "inf", "nan" and fractions read as numbers but count no labels; text that is no number
        // at all is passed over, as printing passes over it.
        bool number = false;
        QLocale::c().toDouble(c.text.trimmed(), &number);
        // A message comes from a whole number outside 1 to maximum, or from a text that reads as a
        // double but not as an int, such as "2.5". A text like "abc" fails both reads and gives no
        // message. Columns are checked before rows, so only the first problem is reported.
        if ((v && (*v < 1 || *v > c.maximum)) || (!v && number))
            return QStringLiteral("%1 must be a whole number from 1 to %2.")
                .arg(QLatin1String(c.name))
                .arg(c.maximum);
    }
    return {};
}

QString LabelStock::measureProblem(const QStringList &measures, int *which)
{
    static const char *const names[] = {"Left Label Margin", "Top Label Margin", "Label Spacing Width",
                                        "Label Spacing Height"};
    for (int i = 0; i < 4 && i < measures.size(); ++i) {
        bool ok = false;
        const double v = QLocale::c().toDouble(measures[i].trimmed(), &ok);
        // A text that is not a number at all is passed over here.
        if (!ok)
            continue;
        const bool spacing = i >= 2;
        if (std::isfinite(v) && (spacing ? v > 0 : v >= 0) && v <= MaxInches)
            continue;
        if (which)
            *which = i;
        return spacing
            ? QStringLiteral("%1 must be a number greater than 0 and at most %2.")
                  .arg(QLatin1String(names[i]))
                  .arg(MaxInches)
            : QStringLiteral("%1 must be a number from 0 to %2.").arg(QLatin1String(names[i])).arg(MaxInches);
    }
    return {};
}

void LabelStock::fitLabelSize(reportkit::ReportLabelSheet &sheet, const QString &stockName, const QString &pitchH,
                              const QString &pitchV)
{
    // A listed stock sets the label size whatever the pitch texts say.
    if (const auto stock = find(stockName)) {
        sheet.labelWidth = stock->labelWidth;
        sheet.labelHeight = stock->labelHeight;
        return;
    }
    const auto h = parseNumber(pitchH);
    const auto v = parseNumber(pitchV);
    // Each pitch that reads as a number above 0 becomes the label size in its direction. A missing
    // or non-positive pitch leaves that size as it was.
    if (h && *h > 0)
        sheet.labelWidth = *h;
    if (v && *v > 0)
        sheet.labelHeight = *v;
}

QStringList LabelPaperSize::names()
{
    QStringList list;
    for (const auto &p : paperTable())
        list << p.name;
    return list;
}

std::optional<LabelPaperSize> LabelPaperSize::find(const QString &name)
{
    for (const auto &p : paperTable())
        if (p.name == name)
            return p;
    return std::nullopt;
}

std::optional<QSizeF> LabelPaperSize::paperFor(const QString &sizeName, const QString &width,
                                               const QString &height, bool wide)
{
    const auto size = find(sizeName);
    if (!size)
        return std::nullopt;
    // A non-zero code means a named size with fixed paper, so only the custom row goes on to parse
    // the texts.
    if (size->paperCode != 0)
        return size->paper;
    const auto w = LabelStock::parseNumber(width);
    const auto h = LabelStock::parseNumber(height);
    if (!w || !h || *w <= 0 || *h <= 0)
        return QSizeF(8.5, 11);
    // Width and Height are shown as the page lies; the paper itself comes upright.
    return wide ? QSizeF(*h, *w) : QSizeF(*w, *h);
}

} // namespace letters
