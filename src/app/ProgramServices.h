#pragma once

namespace app {

// The services the windows of every layer reach through core's gateways: the letter editor, the
// letter selection and the carrier dialog for a carrier added on the fly. The program installs
// them once at start, before its first window; whatever runs the program's windows (the program
// itself, a test driving it) installs them through here, so that both run the same wiring.
void installProgramServices();

} // namespace app
