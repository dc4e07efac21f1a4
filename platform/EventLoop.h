// The one-thread event loop of the client: timers, pumped waits and blocking sleeps.
//
// Everything the client does runs on the loop's thread. A timer fires only from the loop itself
// or from a pump inside a wait; switching a timer on, or setting its interval while it is on,
// starts a fresh period, and a timer that fell behind fires once, never to catch up.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace pexadu {

class Timer {
public:
    virtual ~Timer() = default;
    virtual void setInterval(int milliseconds) = 0;
    virtual int interval() const = 0;
    virtual void setEnabled(bool on) = 0;
    virtual bool enabled() const = 0;
    // A quiet timer's ticks are not by themselves taken for a change of what the program shows:
    // its handler says what it changed through calls counted elsewhere (the main loop's tick,
    // whose calls into the table count themselves). Off for a new timer.
    virtual void setQuiet(bool) {}

    // Runs on every tick. The handler may switch its own timer off or destroy other timers.
    std::function<void()> onTick;
};

class EventLoop {
public:
    virtual ~EventLoop() = default;

    // A new timer, switched off, with an interval of 0 (a timer with interval 0 never fires).
    virtual std::unique_ptr<Timer> createTimer() = 0;

    // Monotonic milliseconds; unaffected by the wall clock.
    virtual std::int64_t nowMs() const = 0;

    // Runs the events that are due and, when none is, blocks until the next one or until
    // deadlineMs, whichever comes first; returns after running at least one batch or at the
    // deadline. Never spins.
    virtual void pumpOnce(std::int64_t deadlineMs) = 0;

    // Blocks the thread for the given time; no timer, socket or window event runs meanwhile.
    virtual void sleepMs(std::int64_t milliseconds) = 0;

    // Runs the task on a later turn of the loop, after the handler that posted it has returned.
    virtual void postTask(std::function<void()> task) = 0;

    // Runs the loop until quit() is called.
    virtual int run() = 0;
    virtual void quit(int exitCode) = 0;

    // Whether run() is running and no pumped wait runs inside it: the program's own code then runs
    // only from the loop's events and timers, never between two turns of the loop.
    virtual bool runningUnpumped() const { return false; }
    // Whether an event delivered to `receiver` (the toolkit's object) is the tick of a quiet timer.
    virtual bool quietTimerEvent(const void* /*receiver*/) const { return false; }

    // Pumps until done() holds or deadlineMs has passed. Returns done().
    bool pumpUntil(const std::function<bool()>& done, std::int64_t deadlineMs)
    {
        while (!done()) {
            if (nowMs() >= deadlineMs) return false;
            pumpOnce(deadlineMs);
        }
        return true;
    }
};

}  // namespace pexadu
