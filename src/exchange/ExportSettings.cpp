#include "exchange/ExportSettings.h"

#include "core/AppState.h"
#include "platform/dbf/FileResolver.h"
#include "platform/ini/IniFile.h"

namespace exchange {

namespace {

const QString Settings = QStringLiteral("Settings");
const QString Account = QStringLiteral("Account");
const QString Notes = QStringLiteral("Notes");

} // namespace

ExportSettings::ExportSettings()
{
    accountFields.fill(true);
    noteFields.fill(true);
}

QString ExportSettings::settingsFile()
{
    return dbf::FileResolver::resolve(qmk::appState().DataFolder, QStringLiteral("QMKExport.CFG"));
}

QString ExportSettings::defaultOutputFile()
{
    return qmk::appState().DataFolder + QStringLiteral("QMKExport.Txt");
}

ExportSettings ExportSettings::load(const QString &path)
{
    const ini::IniFile file(path);
    ExportSettings s;
    s.database = file.readInteger(Settings, QStringLiteral("Database"), 1) == 2 ? Database::Notes : Database::Accounts;
    switch (file.readInteger(Settings, QStringLiteral("Records"), 1)) {
    case 2:
        s.records = Records::Exported;
        break;
    case 3:
        s.records = Records::NotExported;
        break;
    default:
        s.records = Records::All;
        break;
    }
    s.layout = file.readInteger(Settings, QStringLiteral("ExportType"), 0) == 1 ? Layout::FixedWidth : Layout::Delimited;
    s.outputFile = file.readString(Settings, QStringLiteral("OutputFile"), defaultOutputFile());
    if (s.outputFile.trimmed().isEmpty())
        s.outputFile = defaultOutputFile();
    s.fieldDelimiter = file.readString(Settings, QStringLiteral("FieldDelimiter"), QStringLiteral("\""));
    for (int i = 0; i < NoteFieldCount; ++i)
        s.noteFields[i] = file.readBool(Notes, QString::number(i), true);
    for (int i = 0; i < AccountFieldCount; ++i)
        s.accountFields[i] = file.readBool(Account, QString::number(i), true);
    return s;
}

void ExportSettings::save(const QString &path) const
{
    ini::IniFile::update(path, [this](ini::IniFile &file) {
        file.writeInteger(Settings, QStringLiteral("Database"), database == Database::Accounts ? 1 : 2);
        file.writeInteger(Settings, QStringLiteral("Records"), static_cast<int>(records));
        file.writeInteger(Settings, QStringLiteral("ExportType"), static_cast<int>(layout));
        file.writeString(Settings, QStringLiteral("OutputFile"), outputFile);
        for (int i = 0; i < AccountFieldCount; ++i)
            file.writeBool(Account, QString::number(i), accountFields[i]);
        for (int i = 0; i < NoteFieldCount; ++i)
            file.writeBool(Notes, QString::number(i), noteFields[i]);
    });
}

} // namespace exchange
