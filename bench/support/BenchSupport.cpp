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
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

bool sizeIs(const char *size)
{
    return qgetenv("QMK_BENCH_SIZE") == size;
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
        std::abort();
    }
    std::printf("figure %s %.2fx goal %s %gx %s\n", name, value, op, goal, met ? "met" : "missed");
    std::fflush(stdout);
}

void figure(const char *name, double value)
{
    std::printf("figure %s %.2fx\n", name, value);
    std::fflush(stdout);
}

} // namespace qmkbench
