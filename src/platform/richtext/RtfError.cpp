/*
 * Wraps a user-facing QString message in std::runtime_error as a standard string, which message()
 * converts back.
 */
#include "platform/richtext/RtfError.h"

namespace richtext {

RtfError::RtfError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

} // namespace richtext
