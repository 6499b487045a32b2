#pragma once

#include <QString>

namespace ini {
class IniFile;
}

namespace letters {

// A font the labels or envelopes are printed in.
struct LabelFont
{
    QString name = QStringLiteral("Arial");
    int size = 10;
    bool operator==(const LabelFont &) const = default;
};

// The workstation's paper, label and envelope settings as the print window
// shows them (texts of its boxes), kept in QMK.INI.
struct LabelSettings
{
    QString paperSize = QStringLiteral("Letter (8 1/2in x 11in)");
    QString width = QStringLiteral("8.5");
    QString height = QStringLiteral("11");
    bool tall = true;
    bool wide = false;

    QString marginLeft = QStringLiteral("0.188");
    QString marginTop = QStringLiteral(".5");
    QString spacingH = QStringLiteral("2.75");
    QString spacingV = QStringLiteral("1");
    QString columns = QStringLiteral("3");
    QString rows = QStringLiteral("10");
    QString labelType = QStringLiteral("Avery Address 5160");
    LabelFont labelFont;
    LabelFont deliveryFont;
    LabelFont returnFont;
    bool dontPrintReturn = true;

    QString delFromLeft = QStringLiteral(".25");
    QString delFromTop = QStringLiteral(".25");
    QString returnFromLeft = QStringLiteral(".25");
    QString returnFromTop = QStringLiteral(".25");

    bool operator==(const LabelSettings &) const = default;

    static LabelSettings load(const ini::IniFile &ini);
    void save(ini::IniFile &ini) const;
};

} // namespace letters
