/*
 * Keeps one process-wide step hook in an atomic pointer, which reachStep calls when one is set.
 */
#include "platform/dbf/StepHook.h"

#include <atomic>

namespace dbf {

namespace {
std::atomic<StepHook> gHook{nullptr};
}

void setStepHook(StepHook hook)
{
    gHook.store(hook);
}

void reachStep(const char *step)
{
    // Loaded once into a local, so a hook cleared meanwhile is never called after the null check.
    if (const StepHook hook = gHook.load())
        hook(step);
}

} // namespace dbf
