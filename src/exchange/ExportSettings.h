#pragma once

#include "exchange/ExportSettingsKeys.h"

#include <QString>

#include <array>

namespace exchange {

// The export wizard's choices as kept in QMKExport.CFG in the data folder, shared by every
// workstation. FieldDelimiter is only ever read: offices that want another enclosing text put
// it into the file by hand.
struct ExportSettings
{
    enum class Database { Accounts = 1, Notes = 2 };
    enum class Records { All = 1, Exported = 2, NotExported = 3 };
    enum class Layout { Delimited = 0, FixedWidth = 1 };

    static constexpr int AccountFieldCount = 65;
    static constexpr int NoteFieldCount = 5;

    Database database = Database::Accounts;
    Records records = Records::All;
    Layout layout = Layout::Delimited;
    QString outputFile;
    QString fieldDelimiter = ExportSettingsKeys::FieldDelimiter.missingValue();
    std::array<bool, AccountFieldCount> accountFields;
    std::array<bool, NoteFieldCount> noteFields;

    ExportSettings();

    // DataFolder + "QMKExport.CFG" (an existing file is found whatever the case of its name).
    static QString settingsFile();
    // DataFolder + "QMKExport.Txt": where an export goes when no file was chosen.
    static QString defaultOutputFile();

    // Missing keys give the defaults; a Records value other than 1 to 3 means all records, and an
    // output file that is empty (after trimming) the default one.
    static ExportSettings load(const QString &path);
    // Writes every choice except FieldDelimiter in one locked change of the file. Throws
    // ini::IniError when the file cannot be written.
    void save(const QString &path) const;
};

} // namespace exchange
