// The three waits. WaitSeconds, and WaitMilliseconds when asked to pump, run every pending event
// (timer ticks, socket data, lobby messages) while they wait, so the caller must expect the
// state to change under it; SleepSeconds and WaitMilliseconds without the pump run nothing.
// All of them block in the loop until the next event or their deadline: none spins a core.
#pragma once

#include <cstdint>

#include "platform/EventLoop.h"

namespace pexadu {

// Returns once more than `seconds` have passed on the monotonic clock.
void WaitSeconds(EventLoop& loop, float seconds);
// Returns once at least `milliseconds` have passed; 0 or less returns at once.
void WaitMilliseconds(EventLoop& loop, std::int16_t milliseconds, bool pump);
// Blocks the thread for `seconds`, rounded to whole milliseconds with halves to even.
void SleepSeconds(EventLoop& loop, float seconds);

}  // namespace pexadu
