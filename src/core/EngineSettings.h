#pragma once

#include <QString>

namespace qmk {

// The table engine's workstation settings "LOCAL SHARE" and "MAXFILEHANDLES",
// kept in the workstation's configuration folder. Start-up makes sure tables
// are shared and enough files may be open; failures here never stop start-up.
class EngineSettings
{
public:
    static QString path();
    // LOCAL SHARE := "TRUE" unless it is exactly that; MAXFILEHANDLES := "200"
    // when its leading digits read below 100 (missing or no digits count as 0).
    static void apply();
};

} // namespace qmk
