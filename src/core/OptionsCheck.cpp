/*
 * Checks option input before it is stored: which names follow an empty name in a list, and whether
 * the four margin boxes hold usable margins for a Letter page. acceptMargins reads the boxes, runs
 * checkMargins, and on refusal shows the message and selects and reveals the refused box.
 */
#include "core/OptionsCheck.h"

#include "core/StorableText.h"
#include "platform/ui/Dialogs.h"

#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

#include <cmath>

namespace qmk {

// For {"A", "", "B", " ", "C"} the result is {3, 5}.
QList<int> OptionsCheck::namesAfterBlank(const QStringList &names)
{
    QList<int> out;
    bool blankSeen = false;
    for (int i = 0; i < names.size(); ++i) {
        const bool blank = names.at(i).trimmed().isEmpty();
        if (blank)
            blankSeen = true;
        else if (blankSeen)
            out << i + 1;
    }
    return out;
}

OptionsCheck::MarginRefusal OptionsCheck::checkMargins(const QStringList &texts, const QStringList &captions)
{
    // The pattern accepts "1", "1.", "1.25", ".5" and "-2", and refuses forms such as "1e2", "1,5"
    // and "+1".
    static const QRegularExpression number(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    double inches[4] = {0, 0, 0, 0};
    for (int i = 0; i < 4 && i < texts.size(); ++i) {
        const QString text = texts.at(i).trimmed();
        if (text.isEmpty())
            continue;
        // Text the pattern refuses becomes -1, so the range test below refuses it along with real
        // negatives.
        const double value = number.match(text).hasMatch() ? QLocale::c().toDouble(text) : -1;
        // Stored to the hundredth, as the box then shows it ("-0" is 0.00).
        const double stored = std::round(value * 100) / 100 + 0.0;
        if (stored < 0 || stored > 99.99)
            return {i,
                    QStringLiteral("'%1' is not a valid margin for %2. Please type a number of inches from 0 to "
                                   "99.99, for example 1.00.")
                        .arg(text, captions.value(i))};
        inches[i] = stored;
    }
    const struct
    {
        int first, second;
        double page;
        const char *side;
    } pairs[] = {{1, 2, PageWidth, "wide"}, {0, 3, PageHeight, "high"}};
    for (const auto &p : pairs) {
        // The 1e-9 tolerance lets sums that equal the limit pass despite rounding: a left margin
        // of 4.25 and a right margin of 3.25 on the 8.5-inch width reach exactly 7.5 and are
        // accepted.
        if (inches[p.first] + inches[p.second] <= p.page - LeastText + 1e-9)
            continue;
        // The larger of the two margins is the one refused, and a tie refuses the first: a left
        // and a right margin of 4 each give box 1.
        const int box = inches[p.first] >= inches[p.second] ? p.first : p.second;
        return {box,
                QStringLiteral("The %1 margin (%2) and the %3 margin (%4) leave no room for text on a page %5 "
                               "inches %6. Together they may take at most %7 inches.")
                    .arg(captions.value(p.first))
                    .arg(inches[p.first], 0, 'f', 2)
                    .arg(captions.value(p.second))
                    .arg(inches[p.second], 0, 'f', 2)
                    .arg(p.page, 0, 'f', 2)
                    .arg(QLatin1String(p.side))
                    .arg(p.page - LeastText, 0, 'f', 2)};
    }
    return {};
}

bool OptionsCheck::acceptMargins(const QList<QLineEdit *> &boxes)
{
    QStringList texts;
    for (QLineEdit *box : boxes)
        texts << (box && box->isEnabled() ? box->text() : QString());
    const MarginRefusal refusal = checkMargins(
        texts, {QStringLiteral("Top"), QStringLiteral("Left"), QStringLiteral("Right"), QStringLiteral("Bottom")});
    if (refusal.box < 0)
        return true;
    ui::dialogs().error(refusal.message);
    boxes[refusal.box]->selectAll();
    StorableText::reveal(boxes[refusal.box]);
    return false;
}

} // namespace qmk
