#pragma once

#include <functional>

class QWidget;

namespace qmk {

// Opens the help page of a topic number from any window; the program installs the opener at
// start (app::installProgramServices; the pages live with the main window). Without an opener
// show() throws GatewayMissing; help pages missing from the installation are the opener's to tell.
class HelpGateway
{
public:
    using Opener = std::function<void(int topic)>;
    static void setOpener(Opener opener);
    static bool isAvailable();
    static void show(int topic);
    // The topic of a window: its "helpContext" property, or that of the nearest parent having one;
    // 0 (the contents) when none has.
    static int contextOf(const QWidget *widget);
    // F1 anywhere in the program opens the topic of the window that has the keyboard focus.
    static void installHelpKey();
};

} // namespace qmk
