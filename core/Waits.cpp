#include "core/Waits.h"

#include <cfenv>
#include <cmath>

namespace pexadu {
namespace {

std::int64_t ToMilliseconds(double seconds)
{
    std::fesetround(FE_TONEAREST);
    return static_cast<std::int64_t>(std::nearbyint(seconds * 1000.0));
}

}  // namespace

void WaitSeconds(EventLoop& loop, float seconds)
{
    const std::int64_t start = loop.nowMs();
    if (!(seconds >= 0.0f)) return;
    // "More than `seconds`": with a millisecond clock that is the first millisecond past it.
    const std::int64_t deadline = start + static_cast<std::int64_t>(std::floor(double(seconds) * 1000.0)) + 1;
    while (loop.nowMs() < deadline) loop.pumpOnce(deadline);
}

void WaitMilliseconds(EventLoop& loop, std::int16_t milliseconds, bool pump)
{
    if (milliseconds <= 0) return;
    const std::int64_t deadline = loop.nowMs() + milliseconds;
    if (!pump) {
        loop.sleepMs(milliseconds);
        return;
    }
    while (loop.nowMs() < deadline) loop.pumpOnce(deadline);
}

void SleepSeconds(EventLoop& loop, float seconds)
{
    const std::int64_t milliseconds = ToMilliseconds(seconds);
    if (milliseconds > 0) loop.sleepMs(milliseconds);
}

}  // namespace pexadu
