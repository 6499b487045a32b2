#pragma once

#include <QString>

#include <stdexcept>

namespace practice {

// Every failure to read a practice-system table: missing, damaged, truncated or encrypted
// files, unknown fields and indexes, reads of the wrong type. The message names the file
// and the cause.
class PracticeError : public std::runtime_error
{
public:
    explicit PracticeError(const QString &message);
    PracticeError(const QString &fileName, const QString &cause);

    QString message() const { return QString::fromUtf8(what()); }
};

} // namespace practice
