#include "exchange/ImportSettings.h"

#include "core/AppState.h"
#include "platform/dbf/FileResolver.h"
#include "platform/ini/IniFile.h"

namespace exchange {

namespace {
const QString Section = QStringLiteral("Settings");
}

QString ImportSettings::fileName()
{
    return dbf::FileResolver::resolve(qmk::appState().DataFolder, QStringLiteral("QMKImport.CFG"));
}

ImportSettings ImportSettings::read()
{
    ImportSettings s;
    const ini::IniFile f(fileName());
    s.ConfigSet = f.readString(Section, QStringLiteral("ConfigSet"), qmk::appState().DataFolder + QStringLiteral("AccountImport.set"));
    s.ImportType = f.readBool(Section, QStringLiteral("ImportType"), true);
    s.MedisoftFolder = f.readString(Section, QStringLiteral("MedisoftFolder"));
    s.LastClaimNumber = f.readInteger(Section, QStringLiteral("LastClaimNumber"), 0);
    return s;
}

void ImportSettings::write() const
{
    ini::IniFile::update(fileName(), [this](ini::IniFile &f) {
        f.writeString(Section, QStringLiteral("ConfigSet"), ConfigSet);
        f.writeBool(Section, QStringLiteral("ImportType"), ImportType);
        f.writeString(Section, QStringLiteral("MedisoftFolder"), MedisoftFolder);
        f.writeInteger(Section, QStringLiteral("LastClaimNumber"), LastClaimNumber);
    });
}

} // namespace exchange
