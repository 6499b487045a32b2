#pragma once

#include "core/SettingKey.h"

namespace exchange {

// The keys of the import wizard's settings file, QMKImport.CFG in the data folder, each with its
// default (ImportSettings reads and writes them).
struct ImportSettingsKeys
{
    static constexpr const char *FileName = "QMKImport.CFG";

    // [Settings]
    // The configuration set last used; missing, the data folder's DefaultConfigSet.
    static constexpr qmk::SettingKey<const char *> ConfigSet{"Settings", "ConfigSet", nullptr};
    static constexpr const char *DefaultConfigSet = "AccountImport.set";
    // True: a text file; false: the practice-management system.
    static constexpr qmk::SettingKey<bool> ImportType{"Settings", "ImportType", true};
    // The folder of the practice-management system's tables.
    static constexpr qmk::SettingKey<const char *> MedisoftFolder{"Settings", "MedisoftFolder", nullptr};
    // The last claim read from the practice-management system.
    static constexpr qmk::SettingKey<int> LastClaimNumber{"Settings", "LastClaimNumber", 0};
};

} // namespace exchange
