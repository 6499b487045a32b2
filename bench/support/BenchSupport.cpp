/*
 * Shared helpers of the benchmarks: the environment they read (QT_QPA_PLATFORM, QMK_BENCH_SIZE),
 * reporting of thrown exceptions, timing with QElapsedTimer and the figure lines on standard
 * output. bestOf builds on timed, and the goal form of figure asks sizeIs for its verdict.
 */
#include "BenchSupport.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QtGlobal>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace qmkbench {

void useOffscreenUnlessSet()
{
    // Only an unset or empty variable is replaced, so a platform the caller chose stays.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool sizeIs(const char *size)
{
    const QByteArray set = qgetenv("QMK_BENCH_SIZE");
    // An unset or empty QMK_BENCH_SIZE counts as "full"; any other value must match exactly, so
    // "Small" matches neither size.
    return (set.isEmpty() ? QByteArray("full") : set) == size;
}

bool attempt(const char *bench, const std::function<void()> &work)
{
    try {
        work();
        return true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s: %s\n", bench, e.what());
        return false;
    }
}

double timed(const std::function<void()> &work)
{
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed());
}

double bestOf(int runs, const std::function<void()> &work)
{
    return bestOf(
        runs, [] {}, work);
}

double bestOf(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    // Starts above any real time, so the first run always replaces it; with zero or fewer runs,
    // 1e300 is returned unchanged.
    double best = 1e300;
    for (int r = 0; r < runs; ++r) {
        prepare();
        best = std::min(best, timed(work));
    }
    return best;
}

void figure(const char *name, double value, const char *op, double goal)
{
    bool met = false;
    if (std::strcmp(op, "<=") == 0) {
        met = value <= goal;
    } else if (std::strcmp(op, ">=") == 0) {
        met = value >= goal;
    } else {
        std::fprintf(stderr, "figure %s: unknown comparison %s\n", name, op);
        // An unknown comparison ends the run rather than print a figure with no meaning.
        std::abort();
    }
    // Off full size the goal is shown without a verdict: with QMK_BENCH_SIZE=small, value 1.5
    // against "<=" 2 ends in "at full size", not "met".
    const char *verdict = !sizeIs("full") ? "at full size" : met ? "met" : "missed";
    std::printf("figure %s %.2fx goal %s %gx %s\n", name, value, op, goal, verdict);
    // Flushed at once, so each line reaches a pipe as soon as it is printed.
    std::fflush(stdout);
}

void figure(const char *name, double value)
{
    std::printf("figure %s %.2fx\n", name, value);
    std::fflush(stdout);
}

} // namespace qmkbench
