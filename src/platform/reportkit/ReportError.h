#pragma once

#include <QString>

#include <stdexcept>

namespace reportkit {

// Every failure of the report layer (a report file that cannot be read or
// written, a damaged report file, a printer that refuses the job, a tab set
// that was never saved) is raised as this exception; its message names the
// file or operation and the cause, ready to be shown to the user.
class ReportError : public std::runtime_error
{
public:
    explicit ReportError(const QString &message);
    QString message() const { return mMessage; }

private:
    QString mMessage;
};

} // namespace reportkit
