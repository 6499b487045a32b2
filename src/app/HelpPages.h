#pragma once

#include <QString>

namespace app {

// The help pages delivered with the program: an HTML page per topic number,
// and the contents page for topic 0.
class HelpPages
{
public:
    // The folder of the pages: QMK_HELP_DIR when set, else "help" in the
    // delivered files found from the executable (ProgramFiles).
    static QString folder();
    // The page of a topic, or the contents for a topic without a page; empty
    // when no pages are installed.
    static QString pageFor(int topic);
};

} // namespace app
