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
    int paperCode = 0;      // the printer's paper number; 0 for a custom size
    QSizeF paper;           // inches, as the paper comes (portrait)
    QString width, height;  // the texts shown
    QString deliveryLeft, deliveryTop, returnLeft, returnTop;
    bool envelope = false;  // choosing it selects "Wide"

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
