#pragma once

#include <stdexcept>
#include <string>

#include <QString>

namespace richtext {

// Raised when a text cannot be read as rich text at all (not RTF, damaged beyond
// a best-effort reading, nested too deeply). The message is fit to show to the user.
class RtfError : public std::runtime_error
{
public:
    explicit RtfError(const QString &message);
    QString message() const { return QString::fromStdString(what()); }
};

} // namespace richtext
