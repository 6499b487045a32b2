#pragma once

#include "core/SettingKey.h"

namespace exchange {

// The keys of the export wizard's settings file, QMKExport.CFG in the data folder, each with its
// default (ExportSettings reads and writes them).
struct ExportSettingsKeys
{
    static constexpr const char *FileName = "QMKExport.CFG";

    // [Settings]
    // 1 accounts, 2 notes.
    static constexpr qmk::SettingKey<int> Database{"Settings", "Database", 1};
    // 1 all records, 2 those exported before, 3 those not exported yet.
    static constexpr qmk::SettingKey<int> Records{"Settings", "Records", 1};
    // 0 delimited, 1 fixed width.
    static constexpr qmk::SettingKey<int> ExportType{"Settings", "ExportType", 0};
    // The file written; missing (or empty), DefaultOutputFile in the data folder.
    static constexpr qmk::SettingKey<const char *> OutputFile{"Settings", "OutputFile", nullptr};
    static constexpr const char *DefaultOutputFile = "QMKExport.Txt";
    // The text a delimited field is enclosed in; only ever read.
    static constexpr qmk::SettingKey<const char *> FieldDelimiter{"Settings", "FieldDelimiter", "\""};

    // [Account] 0, 1, ...: whether the account field of that number is exported.
    static qmk::NamedSettingKey<bool> accountField(int i) { return {"Account", QString::number(i), true}; }
    // [Notes] 0, 1, ...: whether the note field of that number is exported.
    static qmk::NamedSettingKey<bool> noteField(int i) { return {"Notes", QString::number(i), true}; }
};

} // namespace exchange
