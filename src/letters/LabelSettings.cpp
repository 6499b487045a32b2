#include "letters/LabelSettings.h"

#include "platform/ini/IniFile.h"

namespace letters {

namespace {

const QString kPaper = QStringLiteral("PaperSettings");
const QString kLabel = QStringLiteral("LabelSettings");
const QString kEnvelope = QStringLiteral("EnvelopeSettings");

LabelFont readFont(const ini::IniFile &ini, const QString &key, const LabelFont &def)
{
    LabelFont f;
    f.name = ini.readString(kLabel, key, def.name);
    f.size = ini.readInteger(kLabel, key + QStringLiteral("Size"), def.size);
    return f;
}

void writeFont(ini::IniFile &ini, const QString &key, const LabelFont &font)
{
    ini.writeString(kLabel, key, font.name);
    ini.writeInteger(kLabel, key + QStringLiteral("Size"), font.size);
}

} // namespace

LabelSettings LabelSettings::load(const ini::IniFile &ini)
{
    const LabelSettings d;
    LabelSettings s;
    s.paperSize = ini.readString(kPaper, QStringLiteral("Size"), d.paperSize);
    s.width = ini.readString(kPaper, QStringLiteral("Width"), d.width);
    s.height = ini.readString(kPaper, QStringLiteral("Height"), d.height);
    s.tall = ini.readBool(kPaper, QStringLiteral("Tall"), d.tall);
    s.wide = ini.readBool(kPaper, QStringLiteral("Wide"), d.wide);
    s.marginLeft = ini.readString(kLabel, QStringLiteral("MarginLeft"), d.marginLeft);
    s.marginTop = ini.readString(kLabel, QStringLiteral("MarginTop"), d.marginTop);
    s.spacingH = ini.readString(kLabel, QStringLiteral("SpacingH"), d.spacingH);
    s.spacingV = ini.readString(kLabel, QStringLiteral("SpacingV"), d.spacingV);
    s.columns = ini.readString(kLabel, QStringLiteral("Columns"), d.columns);
    s.rows = ini.readString(kLabel, QStringLiteral("Rows"), d.rows);
    s.labelType = ini.readString(kLabel, QStringLiteral("LabelType"), d.labelType);
    s.labelFont = readFont(ini, QStringLiteral("FontLabel"), d.labelFont);
    s.deliveryFont = readFont(ini, QStringLiteral("FontDelivery"), d.deliveryFont);
    s.returnFont = readFont(ini, QStringLiteral("FontReturn"), d.returnFont);
    s.dontPrintReturn = ini.readBool(kLabel, QStringLiteral("DontPrintReturn"), d.dontPrintReturn);
    s.delFromLeft = ini.readString(kEnvelope, QStringLiteral("DelFromLeft"), d.delFromLeft);
    s.delFromTop = ini.readString(kEnvelope, QStringLiteral("DelFromTop"), d.delFromTop);
    s.returnFromLeft = ini.readString(kEnvelope, QStringLiteral("ReturnFromLeft"), d.returnFromLeft);
    s.returnFromTop = ini.readString(kEnvelope, QStringLiteral("ReturnFromTop"), d.returnFromTop);
    return s;
}

void LabelSettings::save(ini::IniFile &ini) const
{
    ini.writeString(kPaper, QStringLiteral("Size"), paperSize);
    ini.writeString(kPaper, QStringLiteral("Width"), width);
    ini.writeString(kPaper, QStringLiteral("Height"), height);
    ini.writeBool(kPaper, QStringLiteral("Tall"), tall);
    ini.writeBool(kPaper, QStringLiteral("Wide"), wide);
    ini.writeString(kLabel, QStringLiteral("MarginLeft"), marginLeft);
    ini.writeString(kLabel, QStringLiteral("MarginTop"), marginTop);
    ini.writeString(kLabel, QStringLiteral("SpacingH"), spacingH);
    ini.writeString(kLabel, QStringLiteral("SpacingV"), spacingV);
    ini.writeString(kLabel, QStringLiteral("Columns"), columns);
    ini.writeString(kLabel, QStringLiteral("Rows"), rows);
    ini.writeString(kLabel, QStringLiteral("LabelType"), labelType);
    writeFont(ini, QStringLiteral("FontLabel"), labelFont);
    writeFont(ini, QStringLiteral("FontDelivery"), deliveryFont);
    writeFont(ini, QStringLiteral("FontReturn"), returnFont);
    ini.writeBool(kLabel, QStringLiteral("DontPrintReturn"), dontPrintReturn);
    ini.writeString(kEnvelope, QStringLiteral("DelFromLeft"), delFromLeft);
    ini.writeString(kEnvelope, QStringLiteral("DelFromTop"), delFromTop);
    ini.writeString(kEnvelope, QStringLiteral("ReturnFromLeft"), returnFromLeft);
    ini.writeString(kEnvelope, QStringLiteral("ReturnFromTop"), returnFromTop);
}

} // namespace letters
