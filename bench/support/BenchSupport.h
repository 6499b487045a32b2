#pragma once

// What every benchmark shares: its size, its timing, the platform of its application and the
// line it prints for each figure.

#include <functional>

namespace qmkbench {

// Qt's offscreen platform unless QT_QPA_PLATFORM names another, so that a benchmark with windows
// runs without a display. Call before making the application object.
void useOffscreenUnlessSet();

// Whether the run's size is `size`, "small" or "full": QMK_BENCH_SIZE as bench/run sets it, and
// "full" when it is not set (a benchmark started on its own measures the sizes its goals were set
// for).
bool sizeIs(const char *size);

// Runs work; when it throws, prints "<bench>: <what went wrong>" on standard error and returns false.
bool attempt(const char *bench, const std::function<void()> &work);

// The fastest of `runs` runs of work, in nanoseconds. Every side of a figure is timed this way
// with the same number of runs, so that a busy machine disturbs the figures less.
double bestOf(int runs, const std::function<void()> &work);
// The same, with prepare run before each run and not timed.
double bestOf(int runs, const std::function<void()> &prepare, const std::function<void()> &work);
// One run of work, in nanoseconds.
double timed(const std::function<void()> &work);

// Prints "figure <name> <value>x goal <op> <goal>x met|missed"; op is "<=" or ">=" and the goal
// was set before the figure was first measured, for the full size. A small run measures too little
// for such a goal to say anything (fixed costs weigh more on fewer rows), so there the figure shows
// its goal without a verdict: "figure <name> <value>x goal <op> <goal>x at full size".
void figure(const char *name, double value, const char *op, double goal);
// Prints "figure <name> <value>x": a figure reported as measured, no goal having been set before.
void figure(const char *name, double value);

} // namespace qmkbench
