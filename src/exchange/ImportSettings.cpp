/*
 * Reads and writes the [Settings] keys of the import settings file, which is resolved in the data
 * folder. read() starts from each key's default, and a missing ConfigSet falls back to the default
 * set's name in the data folder. write() updates all four keys in one pass through
 * IniFile::update.
 */
#include "exchange/ImportSettings.h"

#include "core/AppState.h"
#include "exchange/ImportSettingsKeys.h"
#include "platform/dbf/FileResolver.h"
#include "platform/ini/IniFile.h"

namespace exchange {

namespace {
using Keys = ImportSettingsKeys;
}

QString ImportSettings::fileName()
{
    return dbf::FileResolver::resolve(qmk::appState().DataFolder, QString::fromLatin1(Keys::FileName));
}

ImportSettings ImportSettings::read()
{
    ImportSettings s;
    const ini::IniFile f(fileName());
    s.ConfigSet = Keys::ConfigSet.read(f, qmk::appState().DataFolder + QLatin1String(Keys::DefaultConfigSet));
    s.ImportType = Keys::ImportType.read(f);
    s.MedisoftFolder = Keys::MedisoftFolder.read(f);
    s.LastClaimNumber = Keys::LastClaimNumber.read(f);
    return s;
}

void ImportSettings::write() const
{
    ini::IniFile::update(fileName(), [this](ini::IniFile &f) {
        Keys::ConfigSet.write(f, ConfigSet);
        Keys::ImportType.write(f, ImportType);
        Keys::MedisoftFolder.write(f, MedisoftFolder);
        Keys::LastClaimNumber.write(f, LastClaimNumber);
    });
}

} // namespace exchange
