#pragma once

#include <QString>

#include <stdexcept>

namespace ini {

// A settings file could not be read, locked or written; the message names the file
// and the cause.
class IniError : public std::runtime_error
{
public:
    explicit IniError(const QString &message)
        : std::runtime_error(message.toStdString())
    {
    }
};

} // namespace ini
