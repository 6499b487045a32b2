#pragma once

#include <QSizeF>
#include <QString>
#include <QStringList>

#include <optional>

namespace reportkit {
class ReportLabelSheet;
}

namespace letters {

// A label stock the print window offers, with the sheet layout it sets (inches).
struct LabelStock
{
    QString name;
    int columns = 0;
    int rows = 0;
    double labelWidth = 0;
    double labelHeight = 0;
    double pitchH = 0;
    double pitchV = 0;
    double marginLeft = 0;
    double marginTop = 0;

    // "Custom Label Size" keeps whatever layout is in use.
    static const QString CustomName;
    // Every stock in the order the list offers them ("Custom Label Size" last).
    static QStringList names();
    // The stock of that name; nothing for "Custom Label Size" or an unknown name.
    static std::optional<LabelStock> find(const QString &name);
    // Sets the whole layout of the sheet.
    void applyTo(reportkit::ReportLabelSheet &sheet) const;

    // Numbers as the window shows them: shortest decimal form ("0.188", "3").
    static QString formatNumber(double value);
    // A typed number (".25" and "0.25" alike, blanks around allowed); nothing when it is not one.
    static std::optional<double> parseNumber(const QString &text);
    static std::optional<int> parseWhole(const QString &text);

    // A sheet has 1 to MaxColumns columns and 1 to MaxRows rows: more would be labels
    // narrower or lower than a line of print, and the label count must stay a sane number.
    static constexpr int MaxColumns = 50;
    static constexpr int MaxRows = 50;
    // The message for a Columns or Rows text that is a whole number out of range; empty when the
    // text is in range or no whole number at all (those keep the sheet's value when printing).
    static QString countProblem(const QString &columns, const QString &rows);
    // Margins (0 up to MaxInches) and spacings (above 0 up to MaxInches), in the order left
    // margin, top margin, spacing width, spacing height: the message for the first text that
    // reads as a number outside its range, "nan" and "inf" included; which receives its index.
    // Empty when none does (a text that is no number at all keeps the sheet's value).
    static constexpr double MaxInches = 20;
    static QString measureProblem(const QStringList &measures, int *which = nullptr);

    // The label size of a sheet whose stock is shown: that stock's own, and for
    // "Custom Label Size" a label as large as its pitches (when they are numbers).
    static void fitLabelSize(reportkit::ReportLabelSheet &sheet, const QString &stockName, const QString &pitchH,
                             const QString &pitchV);

    // The six edits of the window in their order: left margin, top margin,
    // horizontal pitch, vertical pitch, columns, rows.
    static QStringList editTexts(const reportkit::ReportLabelSheet &sheet);
    // Puts the six edits onto the sheet in that order; at the first text that is
    // not a number the rest keep the sheet's earlier values. Returns how many were taken.
    static int applyEdits(reportkit::ReportLabelSheet &sheet, const QStringList &texts);
};

// A paper size of the "Paper Size:" list and what choosing it sets.
struct LabelPaperSize
{
    QString name;
    int paperCode = 0;     // the printer's paper number; 0 for a custom size
    QSizeF paper;          // inches, as the paper comes (portrait)
    QString width, height; // the texts shown
    QString deliveryLeft, deliveryTop, returnLeft, returnTop;
    bool envelope = false; // choosing it selects "Wide"

    static const QString CustomName;
    static const QString LetterName;
    static QStringList names();
    static std::optional<LabelPaperSize> find(const QString &name);

    // The paper a print goes on, given the chosen size and the Width and Height
    // texts as shown (the page as it lies): a named size gives its own paper; a
    // custom size gives Width x Height (8.5 x 11 when either is not a number);
    // any other text gives nothing (the paper stays as it is).
    static std::optional<QSizeF> paperFor(const QString &sizeName, const QString &width, const QString &height,
                                          bool wide);
};

} // namespace letters
