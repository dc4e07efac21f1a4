// The waits on the virtual clock: how long each takes, and what runs inside it.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/Waits.h"
#include "platform/fake/FakeEventLoop.h"

namespace pexadu {
namespace {

// The main loop's period: the timer every pumped wait must keep alive.
constexpr int kMainLoopTickMs = 50;

struct WaitOnTheVirtualClock : ::testing::Test {
    FakeEventLoop loop;
    std::unique_ptr<Timer> timer = loop.createTimer();
    int ticks = 0;
    int events = 0;
    WaitOnTheVirtualClock()
    {
        timer->setInterval(kMainLoopTickMs);
        timer->onTick = [this] { ++ticks; };
        timer->setEnabled(true);
    }
    void eventAt(std::int64_t atMs) { loop.schedule(atMs, [this] { ++events; }); }
};

TEST_F(WaitOnTheVirtualClock, WaitSecondsReturnsOnceMoreThanItsTimeHasPassedAndRunsTimersMeanwhile)
{
    WaitSeconds(loop, 0.25f);
    EXPECT_EQ(loop.nowMs(), 251);  // the first millisecond past a quarter second
    EXPECT_EQ(ticks, 5);
}

TEST_F(WaitOnTheVirtualClock, WaitSecondsRunsSocketDataAndLobbyMessagesInsideIt)
{
    eventAt(120);
    eventAt(400);
    WaitSeconds(loop, 0.4f);  // the leave pause
    EXPECT_EQ(events, 2);
    EXPECT_EQ(loop.nowMs(), 401);
}

TEST_F(WaitOnTheVirtualClock, WaitSecondsOfANegativeTimeReturnsBeforeAnythingRuns)
{
    eventAt(0);
    WaitSeconds(loop, -1.0f);
    WaitSeconds(loop, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(loop.nowMs(), 0);
    EXPECT_EQ(events, 0);
}

TEST_F(WaitOnTheVirtualClock, WaitSecondsOfZeroReturnsAsSoonAsTheClockHasMovedOn)
{
    eventAt(0);
    WaitSeconds(loop, 0.0f);
    EXPECT_EQ(loop.nowMs(), 1);
    EXPECT_EQ(events, 1);
}

struct WaitCase {
    float seconds;
    std::int64_t returnsAtMs;
};

class WaitSecondsLength : public ::testing::TestWithParam<WaitCase> {};

TEST_P(WaitSecondsLength, EndsAtTheFirstMillisecondPastItsTime)
{
    FakeEventLoop loop;
    loop.advance(86'400'000);  // a day in: nothing wraps at midnight
    const std::int64_t start = loop.nowMs();
    WaitSeconds(loop, GetParam().seconds);
    EXPECT_EQ(loop.nowMs() - start, GetParam().returnsAtMs);
}

INSTANTIATE_TEST_SUITE_P(Waits, WaitSecondsLength,
                         ::testing::Values(WaitCase{0.25f, 251},  // the exit dialog's pause
                                           WaitCase{0.4f, 401},   // the leave pause
                                           WaitCase{0.8f, 801},   // the leave pause after a reconnect
                                           WaitCase{0.7f, 700},   // 0.7f lies just below 0.7
                                           WaitCase{0.0005f, 1},  // less than a millisecond
                                           WaitCase{1.0f, 1001}));

TEST_F(WaitOnTheVirtualClock, WaitMillisecondsWithoutThePumpLetsNoTimerTick)
{
    eventAt(10);
    WaitMilliseconds(loop, 20, false);
    EXPECT_EQ(loop.nowMs(), 20);
    WaitMilliseconds(loop, 100, false);
    EXPECT_EQ(loop.nowMs(), 120);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(events, 0);
    loop.runDue();  // what fell due runs on the loop's next turn: the late timer once, no catch-up
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(events, 1);
}

TEST_F(WaitOnTheVirtualClock, WaitMillisecondsWithThePumpRunsTimersAndEndsAtItsTime)
{
    eventAt(30);
    WaitMilliseconds(loop, 100, true);
    EXPECT_EQ(loop.nowMs(), 100);  // "at least": the count may equal the time
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(events, 1);
    WaitMilliseconds(loop, std::numeric_limits<std::int16_t>::max(), true);
    EXPECT_EQ(loop.nowMs(), 100 + 32767);
}

TEST_F(WaitOnTheVirtualClock, WaitMillisecondsOfZeroOrLessReturnsAtOnceWithoutRunningEvents)
{
    eventAt(0);
    loop.postTask([this] { ++events; });
    for (bool pump : {true, false}) {
        WaitMilliseconds(loop, 0, pump);
        WaitMilliseconds(loop, -5, pump);
    }
    EXPECT_EQ(loop.nowMs(), 0);
    EXPECT_EQ(events, 0);
}

TEST_F(WaitOnTheVirtualClock, SleepSecondsBlocksAndRunsNothing)
{
    eventAt(100);
    SleepSeconds(loop, 2.0f);  // the pause before a forced exit's text
    EXPECT_EQ(loop.nowMs(), 2000);
    EXPECT_EQ(ticks, 0);
    EXPECT_EQ(events, 0);
}

struct SleepCase {
    float seconds;
    std::int64_t sleepsMs;
};

class SleepSecondsRounding : public ::testing::TestWithParam<SleepCase> {};

TEST_P(SleepSecondsRounding, RoundsToWholeMillisecondsWithHalvesToEven)
{
    FakeEventLoop loop;
    SleepSeconds(loop, GetParam().seconds);
    EXPECT_EQ(loop.nowMs(), GetParam().sleepsMs);
}

// 0.0625 and 0.1875 are exact in binary, so a thousand times them is an exact half.
INSTANTIATE_TEST_SUITE_P(Waits, SleepSecondsRounding,
                         ::testing::Values(SleepCase{2.0f, 2000}, SleepCase{0.0625f, 62}, SleepCase{0.1875f, 188},
                                           SleepCase{0.0015f, 2},  // 0.0015f is a hair above 1.5 ms
                                           SleepCase{0.0004f, 0}, SleepCase{0.0f, 0}, SleepCase{-1.0f, 0},
                                           SleepCase{std::nanf(""), 0}));

TEST_F(WaitOnTheVirtualClock, ATickInsideAWaitMayWaitItself)
{
    // The leave pause runs inside a main-loop tick; the outer wait still ends on its own time.
    timer->onTick = [this] {
        ++ticks;
        timer->setEnabled(false);
        WaitSeconds(loop, 0.1f);
    };
    WaitSeconds(loop, 0.25f);
    EXPECT_EQ(ticks, 1);
    EXPECT_EQ(loop.nowMs(), 251);
}

}  // namespace
}  // namespace pexadu
