#pragma once

#include "letters/LabelPrintQueue.h"
#include "letters/LabelSettings.h"
#include "platform/reportkit/ReportLabelSheet.h"

#include <QStringList>

#include <vector>

namespace dbf {
class Table;
}

namespace reportkit {
class ReportCanvas;
}

namespace letters {

// What one press of "Print" puts on paper: the ticked addressees as labels on a
// sheet of label stock, or one envelope each with the practice's return address.
class LabelJob
{
public:
    enum class Kind { Labels, Envelopes };

    Kind kind = Kind::Labels;
    reportkit::ReportLabelSheet sheet;
    LabelSettings settings;           // fonts, envelope positions, "Don't Print"
    QStringList returnAddress;        // the practice's lines
    std::vector<LabelAddressee> rows; // ticked rows, queue order

    // The lines of a label: "  Attn: " + contact, "  " + name, "  " + each address line,
    // each only when there is something to print.
    static QStringList labelLines(const LabelAddressee &row);
    // The delivery address of an envelope: "Attn: " + contact, name, address lines.
    static QStringList deliveryLines(const LabelAddressee &row);
    static QStringList addressLines(const QString &address);
    // The return address from config.dbf's current row: NAME, ADDRESS1 to 3 and,
    // when city and state are both there, CITY + ", " + STATE + "  " + ZIP.
    static QStringList returnAddressLines(const dbf::Table &config);

    // Reads the four envelope positions (delivery left, top, return left, top); false
    // when one is not a number.
    bool envelopePositions(double (&positions)[4]) const;

    // Draws the job on a running canvas. For envelopes with a position that is not a
    // number it warns "Invalid Value in Envelope settings." and aborts the run.
    void draw(reportkit::ReportCanvas &canvas) const;

    static constexpr double LabelTopGap = 0.05;
    // A label with more lines than its stock holds is printed smaller, down to this size; the
    // lines that still do not fit are left off at the bottom rather than run into the label below.
    static constexpr double MinLabelFontSize = 7;

    // Labels of the last drawing whose lines did not all fit.
    int cutLabels() const { return mCutLabels; }
    static QString cutMessage(int labels);

private:
    void drawLabels(reportkit::ReportCanvas &canvas) const;
    void drawEnvelopes(reportkit::ReportCanvas &canvas) const;

    mutable int mCutLabels = 0;
};

} // namespace letters
