#pragma once

#include "core/WorkstationSettings.h"

#include <QString>

namespace ini {
class IniFile;
}

namespace letters {

// A font the labels or envelopes are printed in.
struct LabelFont
{
    QString name = qmk::WorkstationSettings::LabelFont.name.missingValue();
    int size = qmk::WorkstationSettings::LabelFont.size.missingValue();
    bool operator==(const LabelFont &) const = default;
};

// The workstation's paper, label and envelope settings as the print window
// shows them (texts of its boxes), kept in QMK.INI. Each starts as its key's default.
struct LabelSettings
{
    using Ws = qmk::WorkstationSettings;

    QString paperSize = Ws::PaperSize.missingValue();
    QString width = Ws::PaperWidth.missingValue();
    QString height = Ws::PaperHeight.missingValue();
    bool tall = Ws::PaperTall.missingValue();
    bool wide = Ws::PaperWide.missingValue();

    QString marginLeft = Ws::LabelMarginLeft.missingValue();
    QString marginTop = Ws::LabelMarginTop.missingValue();
    QString spacingH = Ws::LabelSpacingH.missingValue();
    QString spacingV = Ws::LabelSpacingV.missingValue();
    QString columns = Ws::LabelColumns.missingValue();
    QString rows = Ws::LabelRows.missingValue();
    QString labelType = Ws::LabelType.missingValue();
    LabelFont labelFont;
    LabelFont deliveryFont = {Ws::DeliveryFont.name.missingValue(), Ws::DeliveryFont.size.missingValue()};
    LabelFont returnFont = {Ws::ReturnFont.name.missingValue(), Ws::ReturnFont.size.missingValue()};
    bool dontPrintReturn = Ws::LabelDontPrintReturn.missingValue();

    QString delFromLeft = Ws::EnvelopeDelFromLeft.missingValue();
    QString delFromTop = Ws::EnvelopeDelFromTop.missingValue();
    QString returnFromLeft = Ws::EnvelopeReturnFromLeft.missingValue();
    QString returnFromTop = Ws::EnvelopeReturnFromTop.missingValue();

    bool operator==(const LabelSettings &) const = default;

    static LabelSettings load(const ini::IniFile &ini);
    void save(ini::IniFile &ini) const;
};

} // namespace letters
