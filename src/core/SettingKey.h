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
// Name is const char * for a key spelled in the table; a family of keys whose names are made
// from a number or a window's title (one key per field, per account group) is given by a table
// function that returns a NamedSettingKey.
template <typename T, typename Name = const char *> struct SettingKey
{
    using Value = std::conditional_t<std::is_same_v<T, const char *>, QString, T>;

    const char *section;
    Name key;
    T defaultValue;

    QString sectionName() const { return QString::fromLatin1(section); }
    QString keyName() const
    {
        if constexpr (std::is_same_v<Name, QString>)
            return key;
        else
            return QString::fromLatin1(key);
    }
    // What a missing key reads as (an empty text for a text key without a default of its own);
    // also what a settings struct starts with, so the default is written only in the table.
    Value missingValue() const
    {
        if constexpr (std::is_same_v<T, const char *>)
            return QString::fromLatin1(defaultValue);
        else
            return defaultValue;
    }

    Value read(const ini::IniFile &ini) const
    {
        if constexpr (std::is_same_v<T, bool>)
            return ini.readBool(sectionName(), keyName(), defaultValue);
        else if constexpr (std::is_same_v<T, int>)
            return ini.readInteger(sectionName(), keyName(), defaultValue);
        else
            return ini.readString(sectionName(), keyName(), missingValue());
    }

    // For text keys whose missing value depends on the caller (a folder under the data folder).
    QString read(const ini::IniFile &ini, const QString &fallback) const requires std::is_same_v<T, const char *>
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

template <typename T> using NamedSettingKey = SettingKey<T, QString>;

} // namespace qmk
