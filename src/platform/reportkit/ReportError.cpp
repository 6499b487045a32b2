/*
 * Defines the report layer's exception, carrying the message as QString.
 */
#include "platform/reportkit/ReportError.h"

namespace reportkit {

ReportError::ReportError(const QString &message)
    : std::runtime_error(message.toStdString())
    , mMessage(message)
{
}

} // namespace reportkit
