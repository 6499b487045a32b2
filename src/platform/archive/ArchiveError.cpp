/*
 * Keeps the kind, and the message both as QString and as the UTF-8 text what() returns.
 */
#include "platform/archive/ArchiveError.h"

namespace archive {

ArchiveError::ArchiveError(Kind kind, const QString &message)
    : std::runtime_error(message.toStdString())
    , mKind(kind)
    , mMessage(message)
{
}

} // namespace archive
