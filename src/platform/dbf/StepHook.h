#pragma once

namespace dbf {

// Named points inside the engine's multi-step file changes (a pack, the commit of replaced
// tables). A crash test installs a hook that ends its process at one of them and then checks
// that the next start finds every table whole; the program itself installs none.
using StepHook = void (*)(const char *step);
void setStepHook(StepHook hook);
void reachStep(const char *step);

} // namespace dbf
