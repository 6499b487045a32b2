#pragma once

#include "core/SettingKey.h"

namespace qmk {

// The keys of the data folder's qmkglobal.ini, shared by every workstation, each with its default.
struct GlobalSettings
{
    static constexpr const char *FileName = "qmkglobal.ini";
    static QString fileName() { return QString::fromLatin1(FileName); }

    // [Settings]: the table conversions that have run on this data folder.
    static constexpr SettingKey<bool> ConvertedToV2{"Settings", "ConvertedToV2", false};
    static constexpr SettingKey<bool> ConvertedToV25{"Settings", "ConvertedToV25", false};
    static constexpr SettingKey<bool> ConvertedToV5{"Settings", "ConvertedToV5", false};

    // [Status]: starts since the tables were last packed; above 30 the next start packs them.
    static constexpr SettingKey<int> TimesSinceLastPacked{"Status", "TimesSinceLastPacked", 0};

    // [Update]: the password of delivered update archives.
    static constexpr SettingKey<const char *> ArchivePassword{"Update", "ArchivePassword", nullptr};
};

} // namespace qmk
