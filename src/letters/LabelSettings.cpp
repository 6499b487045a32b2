/*
 * Moves a LabelSettings between the struct and the workstation INI file, one key object from
 * WorkstationSettings per field. load reads every key into a fresh struct, and save writes every
 * field back to the same key. A load after a save therefore gives an equal struct whenever each
 * key reads back what it wrote. Each of the three fonts is stored as a separate name key and size
 * key, through the two helpers below.
 */
#include "letters/LabelSettings.h"

#include "core/WorkstationSettings.h"
#include "platform/ini/IniFile.h"

namespace letters {

namespace {

using Ws = qmk::WorkstationSettings;

// Reads the name key and the size key of one font group. The label, delivery and return fonts all
// go through this helper.
LabelFont readFont(const ini::IniFile &ini, const Ws::FontKeys &keys)
{
    LabelFont f;
    f.name = keys.name.read(ini);
    f.size = keys.size.read(ini);
    return f;
}

// Writes the same two keys that readFont reads, so the pair round-trips together.
void writeFont(ini::IniFile &ini, const Ws::FontKeys &keys, const LabelFont &font)
{
    keys.name.write(ini, font.name);
    keys.size.write(ini, font.size);
}

} // namespace

LabelSettings LabelSettings::load(const ini::IniFile &ini)
{
    // Starts from the struct's defaults, then overwrites every field from its key.
    LabelSettings s;
    s.paperSize = Ws::PaperSize.read(ini);
    s.width = Ws::PaperWidth.read(ini);
    s.height = Ws::PaperHeight.read(ini);
    s.tall = Ws::PaperTall.read(ini);
    s.wide = Ws::PaperWide.read(ini);
    s.marginLeft = Ws::LabelMarginLeft.read(ini);
    s.marginTop = Ws::LabelMarginTop.read(ini);
    s.spacingH = Ws::LabelSpacingH.read(ini);
    s.spacingV = Ws::LabelSpacingV.read(ini);
    s.columns = Ws::LabelColumns.read(ini);
    s.rows = Ws::LabelRows.read(ini);
    s.labelType = Ws::LabelType.read(ini);
    s.labelFont = readFont(ini, Ws::LabelFont);
    s.deliveryFont = readFont(ini, Ws::DeliveryFont);
    s.returnFont = readFont(ini, Ws::ReturnFont);
    s.dontPrintReturn = Ws::LabelDontPrintReturn.read(ini);
    s.delFromLeft = Ws::EnvelopeDelFromLeft.read(ini);
    s.delFromTop = Ws::EnvelopeDelFromTop.read(ini);
    s.returnFromLeft = Ws::EnvelopeReturnFromLeft.read(ini);
    s.returnFromTop = Ws::EnvelopeReturnFromTop.read(ini);
    return s;
}

// Writes to the same keys, in the same order, that load reads. A field added to the struct
// therefore needs a line in both methods.
void LabelSettings::save(ini::IniFile &ini) const
{
    Ws::PaperSize.write(ini, paperSize);
    Ws::PaperWidth.write(ini, width);
    Ws::PaperHeight.write(ini, height);
    Ws::PaperTall.write(ini, tall);
    Ws::PaperWide.write(ini, wide);
    Ws::LabelMarginLeft.write(ini, marginLeft);
    Ws::LabelMarginTop.write(ini, marginTop);
    Ws::LabelSpacingH.write(ini, spacingH);
    Ws::LabelSpacingV.write(ini, spacingV);
    Ws::LabelColumns.write(ini, columns);
    Ws::LabelRows.write(ini, rows);
    Ws::LabelType.write(ini, labelType);
    writeFont(ini, Ws::LabelFont, labelFont);
    writeFont(ini, Ws::DeliveryFont, deliveryFont);
    writeFont(ini, Ws::ReturnFont, returnFont);
    Ws::LabelDontPrintReturn.write(ini, dontPrintReturn);
    Ws::EnvelopeDelFromLeft.write(ini, delFromLeft);
    Ws::EnvelopeDelFromTop.write(ini, delFromTop);
    Ws::EnvelopeReturnFromLeft.write(ini, returnFromLeft);
    Ws::EnvelopeReturnFromTop.write(ini, returnFromTop);
}

} // namespace letters
