/*
 * Runs the wait functions and timers on a fake clock, so the times are exact. What sets the waits
 * apart is whether timers may fire meanwhile.
 */
#include <gtest/gtest.h>

#include "core/Waits.h"
#include "platform/fake/FakeEventLoop.h"

namespace pexadu {
namespace {

struct Waits : ::testing::Test {
    FakeEventLoop loop;
    std::unique_ptr<Timer> timer = loop.createTimer();
    int ticked = 0;
    Waits()
    {
        timer->setInterval(50);
        timer->onTick = [this] { ++ticked; };
        timer->setEnabled(true);
    }
};

// The wait ends once more than 250 ms have passed, so the tick due at exactly 250 still runs: 50,
// 100, 150, 200 and 250 make five.
TEST_F(Waits, WaitSecondsRunsTimersUntilMoreThanItsTimeHasPassed)
{
    WaitSeconds(loop, 0.25f);
    EXPECT_GT(loop.nowMs(), 250);
    EXPECT_EQ(ticked, 5);
}

// The same strict comparison makes a zero wait last until the clock moves by 1 ms.
TEST_F(Waits, WaitSecondsOfZeroWaitsForTheClockAndNegativeReturnsAtOnce)
{
    WaitSeconds(loop, -1.0f);
    EXPECT_EQ(loop.nowMs(), 0);
    WaitSeconds(loop, 0.0f);
    EXPECT_EQ(loop.nowMs(), 1);
}

TEST_F(Waits, WaitMillisecondsPumpsOnlyWhenAsked)
{
    WaitMilliseconds(loop, 20, false);
    EXPECT_EQ(loop.nowMs(), 20);
    WaitMilliseconds(loop, 100, false);
    EXPECT_EQ(ticked, 0);
    loop.runDue();  // the timer fell behind and fires once, never to catch up
    EXPECT_EQ(ticked, 1);
    // From 120 to 220 ms there is room for two more ticks. Zero and negative waits add no time.
    WaitMilliseconds(loop, 100, true);
    EXPECT_EQ(ticked, 3);
    WaitMilliseconds(loop, 0, true);
    WaitMilliseconds(loop, -5, true);
    EXPECT_EQ(loop.nowMs(), 220);
}

TEST_F(Waits, SleepSecondsRunsNothing)
{
    int events = 0;
    loop.schedule(100, [&] { ++events; });
    SleepSeconds(loop, 2.0f);
    EXPECT_EQ(loop.nowMs(), 2000);
    EXPECT_EQ(ticked, 0);
    EXPECT_EQ(events, 0);
}

// Switched on at 500, the timer fires at 600. Setting the interval at 650 moves the next tick from
// 700 to 750.
TEST(Timers, OffNeverFiresAndOnStartsAFreshPeriod)
{
    FakeEventLoop loop;
    auto timer = loop.createTimer();
    int ticked = 0;
    timer->onTick = [&] { ++ticked; };
    timer->setInterval(100);
    loop.advance(500);
    EXPECT_EQ(ticked, 0);
    timer->setEnabled(true);
    loop.advance(99);
    EXPECT_EQ(ticked, 0);
    loop.advance(1);
    EXPECT_EQ(ticked, 1);
    loop.advance(50);
    timer->setInterval(100);  // re-setting starts the period again
    loop.advance(99);
    EXPECT_EQ(ticked, 1);
    loop.advance(1);
    EXPECT_EQ(ticked, 2);
    timer->setEnabled(false);
    loop.advance(1000);
    EXPECT_EQ(ticked, 2);
}

}  // namespace
}  // namespace pexadu
