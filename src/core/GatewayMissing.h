#pragma once

#include <QString>

#include <stdexcept>

namespace qmk {

// A seam through which a lower layer reaches a window of a higher one was used while nothing was
// installed behind it. The program installs every seam at start (app::installProgramServices), so
// this is a fault in the program's wiring: it is raised, naming the seam, instead of being
// answered as if the user had cancelled, which would hide the fault and drop the user's work.
class GatewayMissing : public std::logic_error
{
public:
    // seam: the gateway's name and what it opens, e.g. "EditorGateway (the letter editor)".
    explicit GatewayMissing(const QString &seam)
        : std::logic_error((QStringLiteral("Nothing is installed behind ") + seam
                            + QStringLiteral(": the program installs it at start."))
                               .toStdString())
    {
    }
};

} // namespace qmk
