#include "core/Waits.h"

#include <algorithm>
#include <cmath>

namespace pexadu {
namespace {

// Longer than any wait the client makes (a year); keeps a huge argument from overflowing the clock.
constexpr double kLongestMs = 365.0 * 24 * 3600 * 1000;

// A float times 1000 is exact in a double, so only the rounding itself remains: halves to even,
// without touching the thread's rounding mode.
std::int64_t RoundHalfToEven(double value)
{
    const double floor = std::floor(value);
    const double fraction = value - floor;
    double rounded = fraction > 0.5 ? floor + 1 : floor;
    if (fraction == 0.5) rounded = std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
    return static_cast<std::int64_t>(rounded);
}

}  // namespace

void WaitSeconds(EventLoop& loop, float seconds)
{
    const std::int64_t start = loop.nowMs();
    // The first check comes before any event runs: a negative time (or NaN) returns at once.
    if (!(seconds >= 0.0f)) return;
    const double milliseconds = std::min(double(seconds) * 1000.0, kLongestMs);
    // "More than `seconds`": with a millisecond clock that is the first millisecond past it.
    const std::int64_t deadline = start + static_cast<std::int64_t>(std::floor(milliseconds)) + 1;
    while (loop.nowMs() < deadline) loop.pumpOnce(deadline);
}

void WaitMilliseconds(EventLoop& loop, std::int16_t milliseconds, bool pump)
{
    if (milliseconds <= 0) return;
    if (!pump) {
        // Runs no event while it waits, and sleeps rather than spinning a core.
        loop.sleepMs(milliseconds);
        return;
    }
    const std::int64_t deadline = loop.nowMs() + milliseconds;
    while (loop.nowMs() < deadline) loop.pumpOnce(deadline);
}

void SleepSeconds(EventLoop& loop, float seconds)
{
    if (!(seconds > 0.0f)) return;
    const std::int64_t milliseconds = RoundHalfToEven(std::min(double(seconds) * 1000.0, kLongestMs));
    if (milliseconds > 0) loop.sleepMs(milliseconds);
}

}  // namespace pexadu
