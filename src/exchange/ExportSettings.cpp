/*
 * Loads and saves the export wizard's choices as an INI file in the data folder, and maps the
 * stored integers onto the struct's enums. load starts from a default-constructed struct and reads
 * each key, so a key the file lacks gives its key default. save rewrites every choice inside one
 * locked update of the file. Both path helpers build on appState().DataFolder, so that folder must
 * be set before either is called.
 */
#include "exchange/ExportSettings.h"

#include "core/AppState.h"
#include "exchange/ExportSettingsKeys.h"
#include "platform/dbf/FileResolver.h"
#include "platform/ini/IniFile.h"

namespace exchange {

namespace {

using Keys = ExportSettingsKeys;

} // namespace

ExportSettings::ExportSettings()
{
    // Every account and note field starts selected, which matches the true defaults of the
    // accountField and noteField keys, so a struct built without load exports everything.
    accountFields.fill(true);
    noteFields.fill(true);
}

QString ExportSettings::settingsFile()
{
    return dbf::FileResolver::resolve(qmk::appState().DataFolder, QString::fromLatin1(Keys::FileName));
}

QString ExportSettings::defaultOutputFile()
{
    return qmk::appState().DataFolder + QLatin1String(Keys::DefaultOutputFile);
}

ExportSettings ExportSettings::load(const QString &path)
{
    const ini::IniFile file(path);
    ExportSettings s;
    // Only a stored 2 selects notes; any other value, including the missing-key default of 1,
    // gives accounts.
    s.database = Keys::Database.read(file) == 2 ? Database::Notes : Database::Accounts;
    switch (Keys::Records.read(file)) {
    case 2: s.records = Records::Exported; break;
    case 3: s.records = Records::NotExported; break;
    default: s.records = Records::All; break;
    }
    // Only 1 gives fixed width; a hand-edited 5, for example, falls back to delimited.
    s.layout = Keys::ExportType.read(file) == 1 ? Layout::FixedWidth : Layout::Delimited;
    s.outputFile = Keys::OutputFile.read(file, defaultOutputFile());
    // The read default covers a missing entry but not a line such as "OutputFile=   ", which reads
    // back as blanks; the trim check sends that case to the default file too.
    if (s.outputFile.trimmed().isEmpty())
        s.outputFile = defaultOutputFile();
    s.fieldDelimiter = Keys::FieldDelimiter.read(file);
    for (int i = 0; i < NoteFieldCount; ++i)
        s.noteFields[i] = Keys::noteField(i).read(file);
    for (int i = 0; i < AccountFieldCount; ++i)
        s.accountFields[i] = Keys::accountField(i).read(file);
    return s;
}

void ExportSettings::save(const QString &path) const
{
    ini::IniFile::update(path, [this](ini::IniFile &file) {
        Keys::Database.write(file, database == Database::Accounts ? 1 : 2);
        // The Records and Layout enumerators equal their stored numbers (All 1, Exported 2,
        // NotExported 3; Delimited 0, FixedWidth 1), so these casts write exactly what load reads
        // back.
        Keys::Records.write(file, static_cast<int>(records));
        Keys::ExportType.write(file, static_cast<int>(layout));
        Keys::OutputFile.write(file, outputFile);
        for (int i = 0; i < AccountFieldCount; ++i)
            Keys::accountField(i).write(file, accountFields[i]);
        for (int i = 0; i < NoteFieldCount; ++i)
            Keys::noteField(i).write(file, noteFields[i]);
    });
}

} // namespace exchange
