// The 50 ms main loop: every recurring job of the client runs from its tick.
#pragma once

namespace pexadu {

struct Core;

// Creates TimerBong (50 ms) and TimerKeepAlive (5 s), both off, and connects their ticks and the
// socket's events.
void InstallMainLoop(Core& client);

// One tick of TimerBong. The timer is off for the length of the tick, so a job that pumps events
// never runs the loop inside itself, and on again at its end on every path.
void TimerBongTick(Core& client);

}  // namespace pexadu
