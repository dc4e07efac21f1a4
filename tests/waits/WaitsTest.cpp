// The waits on the virtual clock, as one table: how long each takes, which timers and events
// run inside it, and what is left for the loop's next turn.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "core/Waits.h"
#include "platform/fake/FakeServices.h"

namespace pexadu {
namespace {

// The main loop's period: the timer every pumped wait must keep alive.
constexpr int kMainLoopTickMs = 50;
constexpr std::int64_t kADayMs = 86'400'000;  // a day in: nothing wraps at midnight
const float kNaN = std::numeric_limits<float>::quiet_NaN();

enum class Wait { Seconds, Milliseconds, MillisecondsPumped, Sleep };

struct WaitRow {
    const char* name;
    Wait wait;
    double amount;  // seconds (a float) for WaitSeconds and SleepSeconds, else milliseconds
    std::int64_t startMs;
    std::vector<std::int64_t> tasksAt;   // loop events, after the start
    std::vector<std::int64_t> socketAt;  // socket data arriving, after the start
    bool posted;                         // a task posted for the loop's next turn
    std::int64_t endsAfterMs;
    int ticks;   // of the main loop's timer, inside the wait
    int events;  // tasks and arrivals run inside the wait
    int ticksAfter, eventsAfter;  // once the loop has had its next turn
};

const WaitRow kWaits[] = {
    // WaitSeconds pumps until more than its time has passed.
    {"the exit dialog's pause", Wait::Seconds, 0.25, 0, {}, {}, false, 251, 5, 0, 5, 0},
    {"the exit dialog's pause, a day in", Wait::Seconds, 0.25, kADayMs, {}, {}, false, 251, 5, 0, 5, 0},
    {"the leave pause runs lobby messages", Wait::Seconds, 0.4, 0, {120, 400}, {}, false, 401, 8, 2, 8, 2},
    {"the leave pause runs socket data", Wait::Seconds, 0.4, 0, {}, {50}, false, 401, 8, 1, 8, 1},
    {"the leave pause after a reconnect", Wait::Seconds, 0.8, kADayMs, {}, {}, false, 801, 16, 0, 16, 0},
    {"0.7f lies just below 0.7", Wait::Seconds, 0.7, kADayMs, {}, {}, false, 700, 14, 0, 14, 0},
    {"less than a millisecond", Wait::Seconds, 0.0005, kADayMs, {}, {}, false, 1, 0, 0, 0, 0},
    {"a second", Wait::Seconds, 1.0, kADayMs, {}, {}, false, 1001, 20, 0, 20, 0},
    {"zero waits for the clock to move on", Wait::Seconds, 0.0, 0, {0}, {}, false, 1, 0, 1, 0, 1},
    {"a negative time returns before anything runs", Wait::Seconds, -1.0, 0, {0}, {}, false, 0, 0, 0, 0, 1},
    {"no number returns before anything runs", Wait::Seconds, kNaN, 0, {0}, {}, false, 0, 0, 0, 0, 1},
    // WaitMilliseconds without the pump lets nothing run; what fell due runs on the next turn,
    // the late timer once, never catching up.
    {"unpumped, shorter than a tick", Wait::Milliseconds, 20, 0, {10}, {}, false, 20, 0, 0, 0, 1},
    {"unpumped, past two ticks", Wait::Milliseconds, 120, 0, {10}, {}, false, 120, 0, 0, 1, 1},
    {"unpumped, socket data", Wait::Milliseconds, 100, 0, {}, {50}, false, 100, 0, 0, 1, 1},
    {"unpumped, zero", Wait::Milliseconds, 0, 0, {0}, {}, true, 0, 0, 0, 0, 2},
    {"unpumped, negative", Wait::Milliseconds, -5, 0, {0}, {}, true, 0, 0, 0, 0, 2},
    // With the pump it runs timers and events and ends at its time ("at least": it may equal it).
    {"pumped", Wait::MillisecondsPumped, 100, 0, {30}, {}, false, 100, 2, 1, 2, 1},
    {"pumped, socket data", Wait::MillisecondsPumped, 100, 0, {}, {50}, false, 100, 2, 1, 2, 1},
    {"pumped, the longest", Wait::MillisecondsPumped, 32767, 0, {}, {}, false, 32767, 655, 0, 655, 0},
    {"pumped, zero returns at once", Wait::MillisecondsPumped, 0, 0, {0}, {}, true, 0, 0, 0, 0, 2},
    {"pumped, negative returns at once", Wait::MillisecondsPumped, -5, 0, {0}, {}, true, 0, 0, 0, 0, 2},
    // SleepSeconds blocks and runs nothing; it rounds to whole milliseconds, halves to even
    // (0.0625 and 0.1875 are exact in binary, so a thousand times them is an exact half).
    {"the pause before a forced exit's text", Wait::Sleep, 2.0, 0, {100}, {}, false, 2000, 0, 0, 1, 1},
    {"asleep through socket data", Wait::Sleep, 0.1, 0, {}, {50}, false, 100, 0, 0, 1, 1},
    {"a half rounds down to even", Wait::Sleep, 0.0625, 0, {}, {}, false, 62, 0, 0, 1, 0},
    {"a half rounds up to even", Wait::Sleep, 0.1875, 0, {}, {}, false, 188, 0, 0, 1, 0},
    {"0.0015f is a hair above 1.5 ms", Wait::Sleep, 0.0015, 0, {}, {}, false, 2, 0, 0, 0, 0},
    {"below half a millisecond", Wait::Sleep, 0.0004, 0, {}, {}, false, 0, 0, 0, 0, 0},
    {"zero", Wait::Sleep, 0.0, 0, {}, {}, false, 0, 0, 0, 0, 0},
    {"a negative time", Wait::Sleep, -1.0, 0, {}, {}, false, 0, 0, 0, 0, 0},
    {"no number", Wait::Sleep, kNaN, 0, {}, {}, false, 0, 0, 0, 0, 0},
};

TEST(Waits, EachEndsOnItsTimeAndRunsOnlyWhatItShould)
{
    for (const WaitRow& row : kWaits) {
        SCOPED_TRACE(row.name);
        FakeServices fakes;
        FakeEventLoop& loop = fakes.loop;
        loop.advance(row.startMs);
        const std::int64_t start = loop.nowMs();
        auto timer = loop.createTimer();
        int ticks = 0, events = 0;
        timer->onTick = [&] { ++ticks; };
        timer->setInterval(kMainLoopTickMs);
        timer->setEnabled(true);
        for (std::int64_t at : row.tasksAt) loop.schedule(start + at, [&] { ++events; });
        fakes.socket.connectTo("127.0.0.1", 9);
        fakes.socket.acceptConnection();
        fakes.socket.onDataArrival = [&](std::size_t) {
            if (!fakes.socket.takeReceived().empty()) ++events;
        };
        for (std::int64_t at : row.socketAt) fakes.socket.deliverAt(start + at, std::vector<std::uint8_t>(10, 1));
        if (row.posted) loop.postTask([&] { ++events; });

        switch (row.wait) {
        case Wait::Seconds: WaitSeconds(loop, static_cast<float>(row.amount)); break;
        case Wait::Milliseconds: WaitMilliseconds(loop, static_cast<std::int16_t>(row.amount), false); break;
        case Wait::MillisecondsPumped: WaitMilliseconds(loop, static_cast<std::int16_t>(row.amount), true); break;
        case Wait::Sleep: SleepSeconds(loop, static_cast<float>(row.amount)); break;
        }
        EXPECT_EQ(loop.nowMs() - start, row.endsAfterMs);
        EXPECT_EQ(ticks, row.ticks);
        EXPECT_EQ(events, row.events);
        loop.runDue();
        EXPECT_EQ(loop.nowMs() - start, row.endsAfterMs) << "the next turn moves no clock";
        EXPECT_EQ(ticks, row.ticksAfter) << "after the next turn";
        EXPECT_EQ(events, row.eventsAfter) << "after the next turn";
    }
}

TEST(Waits, ATickInsideAWaitMayWaitItself)
{
    // The leave pause runs inside a main-loop tick; the outer wait still ends on its own time.
    FakeEventLoop loop;
    auto timer = loop.createTimer();
    int ticks = 0;
    timer->setInterval(kMainLoopTickMs);
    timer->onTick = [&] {
        ++ticks;
        timer->setEnabled(false);
        WaitSeconds(loop, 0.1f);
    };
    timer->setEnabled(true);
    WaitSeconds(loop, 0.25f);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(loop.nowMs(), 251);
}

}  // namespace
}  // namespace pexadu
