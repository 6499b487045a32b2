/*
 * Builds the exception text, joining file name and cause as "file: cause", stored as UTF-8.
 */
#include "platform/practice/PracticeError.h"

namespace practice {

PracticeError::PracticeError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

PracticeError::PracticeError(const QString &fileName, const QString &cause)
    : std::runtime_error((fileName + QStringLiteral(": ") + cause).toStdString())
{
}

} // namespace practice
