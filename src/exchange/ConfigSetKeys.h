#pragma once

#include "core/SettingKey.h"

namespace exchange {

// The keys of a configuration set (*.SET), each with its default (ConfigSetFile reads and writes
// them).
struct ConfigSetKeys
{
    // [Settings]: the choices of the last import made with the set.
    // 1 accounts, 2 notes.
    static constexpr qmk::SettingKey<int> Database{"Settings", "Database", 1};
    // 1 always overwrite, 2 never overwrite, 3 prompt.
    static constexpr qmk::SettingKey<int> Overwrite{"Settings", "Overwrite", 1};
    // 0 separated values, 1 fixed columns.
    static constexpr qmk::SettingKey<int> ImportType{"Settings", "ImportType", 0};
    static constexpr qmk::SettingKey<const char *> InputFile{"Settings", "InputFile", nullptr};
    static constexpr qmk::SettingKey<const char *> GroupName{"Settings", "GroupName", "Working"};
    // A tab or a blank is kept as the word "Tab" or "Space" (ConfigSetFile::storedCharacter).
    static constexpr qmk::SettingKey<const char *> FieldSeparator{"Settings", "FieldSeparator", ","};
    static constexpr qmk::SettingKey<const char *> FieldDelimiter{"Settings", "FieldDelimiter", "\""};

    // [Fields] Field1, Field2, ...: the values of an import file's lines, in order.
    static constexpr const char *FieldsSection = "Fields";
    static constexpr const char *FieldPrefix = "Field";
    static qmk::NamedSettingKey<const char *> field(int n) // n from 1
    {
        return {FieldsSection, QLatin1String(FieldPrefix) + QString::number(n), nullptr};
    }
};

} // namespace exchange
