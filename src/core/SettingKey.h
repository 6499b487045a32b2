#pragma once

#include "platform/ini/IniFile.h"

#include <QString>

#include <type_traits>

namespace qmk {

// One key of a settings file: its section, its name and what a missing key reads as. Each
// settings file keeps a table of these (WorkstationSettings, GlobalSettings), so a key's
// spelling and default are written once and every caller reads and writes through them.
// T is bool, int or const char * (text). A text key whose default is nullptr has none of its
// own: a missing key reads as empty, or as the fallback its caller gives.
template <typename T>
struct SettingKey
{
    using Value = std::conditional_t<std::is_same_v<T, const char *>, QString, T>;

    const char *section;
    const char *key;
    T defaultValue;

    QString sectionName() const { return QString::fromLatin1(section); }
    QString keyName() const { return QString::fromLatin1(key); }

    Value read(const ini::IniFile &ini) const
    {
        if constexpr (std::is_same_v<T, bool>)
            return ini.readBool(sectionName(), keyName(), defaultValue);
        else if constexpr (std::is_same_v<T, int>)
            return ini.readInteger(sectionName(), keyName(), defaultValue);
        else
            return ini.readString(sectionName(), keyName(), QString::fromLatin1(defaultValue));
    }

    // For text keys whose missing value depends on the caller (a folder under the data folder).
    QString read(const ini::IniFile &ini, const QString &fallback) const
        requires std::is_same_v<T, const char *>
    {
        return ini.readString(sectionName(), keyName(), fallback);
    }

    void write(ini::IniFile &ini, const Value &value) const
    {
        if constexpr (std::is_same_v<T, bool>)
            ini.writeBool(sectionName(), keyName(), value);
        else if constexpr (std::is_same_v<T, int>)
            ini.writeInteger(sectionName(), keyName(), value);
        else
            ini.writeString(sectionName(), keyName(), value);
    }
};

} // namespace qmk
