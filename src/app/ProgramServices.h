#pragma once

#include <functional>

namespace app {

// The services the windows of every layer reach through core's gateways: the letter editor, the
// letter selection, the carrier dialog for a carrier added on the fly and the help pages. A
// gateway left uninstalled throws qmk::GatewayMissing when used. The program installs
// them once at start, before its first window; whatever runs the program's windows (the program
// itself, a test driving it) installs them through here, so that both run the same wiring. It
// also makes a write past a file-size limit fail as on a full disk, instead of ending the program.
void installProgramServices();

// Runs the main window's start-up, which comes before the event loop where nothing else would
// catch what a step lets out: a failure is shown through the dialog service and the start counts
// as failed (AppState::TableOpenFailed), so the window closes as for any failed start. False when
// the start-up threw.
bool runStartup(const std::function<void()> &startUp);

} // namespace app
