// The test services keep the rules the real ones keep: timers fire only from the loop or a pump,
// on virtual time. What each wait runs is tested in tests/waits.
#include <gtest/gtest.h>

#include "core/Waits.h"
#include "platform/fake/FakeServices.h"

namespace pexadu {
namespace {

// Creates a timer, counts its ticks and starts it at once, so the first period runs from
// construction. The handler holds `this`: an instance must stay where it was built, since a moved
// one would leave the handler counting into the old object.
struct TickingTimer {
    explicit TickingTimer(EventLoop& loop, int intervalMs) : timer(loop.createTimer())
    {
        timer->onTick = [this] { ++ticks; };
        timer->setInterval(intervalMs);
        timer->setEnabled(true);
    }
    std::unique_ptr<Timer> timer;
    int ticks = 0;
};

TEST(FakeLoop, ANewTimerIsOffWithIntervalZeroAndAnIntervalZeroTimerNeverFires)
{
    FakeEventLoop loop;
    auto timer = loop.createTimer();
    EXPECT_FALSE(timer->enabled());
    EXPECT_EQ(timer->interval(), 0);
    int ticks = 0;
    timer->onTick = [&] { ++ticks; };
    // Switched on with the interval still 0: zero means no ticks at all, not a tick on every pass
    // of the loop.
    timer->setEnabled(true);
    loop.advance(1000);
    EXPECT_EQ(ticks, 0);
}

TEST(FakeLoop, ATimerSwitchedOffNeverFires)
{
    FakeEventLoop loop;
    // An interval alone does not switch a timer on.
    auto idle = loop.createTimer();
    int idleTicks = 0;
    idle->onTick = [&] { ++idleTicks; };
    idle->setInterval(100);
    loop.advance(500);
    EXPECT_EQ(idleTicks, 0);
    TickingTimer t(loop, 50);
    // One millisecond short of the first tick at 50. Switching off here must drop the pending
    // tick, not merely delay it.
    loop.advance(49);
    t.timer->setEnabled(false);
    loop.advance(1000);
    // Half a second would hold ten periods of 50 ms, so a timer still on would show up here as
    // well.
    WaitSeconds(loop, 0.5f);
    EXPECT_EQ(t.ticks, 0);
}

TEST(FakeLoop, SwitchingOnOrReSettingStartsAFreshPeriod)
{
    FakeEventLoop loop;
    TickingTimer t(loop, 100);
    loop.advance(60);
    t.timer->setEnabled(false);
    loop.advance(30);
    t.timer->setEnabled(true);  // at 90: next tick at 190, not at 100
    // The clock goes from 90 to 189, past the old due time of 100; a timer that kept its first
    // period would tick here.
    loop.advance(99);
    EXPECT_EQ(t.ticks, 0);
    loop.advance(1);
    EXPECT_EQ(t.ticks, 1);
    loop.advance(70);
    // The value is the same as before, yet setting it again still restarts the period.
    t.timer->setInterval(100);  // at 260: next tick at 360, not at 290
    loop.advance(99);
    EXPECT_EQ(t.ticks, 1);
    loop.advance(1);
    EXPECT_EQ(t.ticks, 2);
}

TEST(FakeLoop, ALateTimerFiresOnceAndItsNextPeriodStartsWhenItFired)
{
    FakeEventLoop loop;
    TickingTimer t(loop, 50);
    // Sleeping moves the clock past 50, 100 and 150 without running any handler; the late tick has
    // to wait for the loop.
    loop.sleepMs(170);  // three periods missed while the thread slept
    EXPECT_EQ(t.ticks, 0);
    loop.runDue();
    EXPECT_EQ(t.ticks, 1);
    // The clock reaches 219. Had the timer kept its original grid of 50 ms steps, it would have
    // ticked again at 200.
    loop.advance(49);
    EXPECT_EQ(t.ticks, 1);
    loop.advance(1);  // 220 = 170 + 50
    EXPECT_EQ(t.ticks, 2);
}

TEST(FakeLoop, PumpOnceRunsTheNextBatchOrMovesTheClockToTheDeadline)
{
    FakeEventLoop loop;
    TickingTimer t(loop, 30);
    std::vector<std::int64_t> seen;
    loop.schedule(30, [&] { seen.push_back(loop.nowMs()); });
    // The argument is a point in time, not a duration, and the pump returns after the first batch
    // instead of going on to the ticks at 60 and 90.
    loop.pumpOnce(1000);
    EXPECT_EQ(loop.nowMs(), 30);  // the timer and the event due at 30 ran together
    EXPECT_EQ(t.ticks, 1);
    EXPECT_EQ(seen, std::vector<std::int64_t>{30});
    // Left on, the timer would be due at 60 and the next pump would stop there instead of reaching
    // 500.
    t.timer->setEnabled(false);
    loop.pumpOnce(500);  // nothing due: the clock moves to the deadline
    EXPECT_EQ(loop.nowMs(), 500);
    loop.pumpOnce(400);  // a deadline in the past moves nothing back
    EXPECT_EQ(loop.nowMs(), 500);
}

TEST(FakeLoop, APostedTaskRunsAfterTheHandlerThatPostedItReturns)
{
    FakeEventLoop loop;
    std::vector<int> order;
    loop.schedule(10, [&] {
        // Posting only queues the task. Run on the spot, it would push 2 before the handler got to
        // push 1.
        loop.postTask([&] { order.push_back(2); });
        order.push_back(1);
    });
    // One advance covers both: the task is posted when the clock already stands at 10 and still
    // runs before the call returns.
    loop.advance(10);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    loop.postTask([&] { order.push_back(3); });
    loop.pumpOnce(loop.nowMs() + 1000);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(loop.nowMs(), 10);  // a posted task is due now
}

TEST(FakeLoop, ATickMaySwitchItsOwnTimerOffAndDestroyAnother)
{
    FakeEventLoop loop;
    auto first = loop.createTimer();
    auto second = loop.createTimer();
    int firstTicks = 0, secondTicks = 0;
    // Both timers fall due at 10. The first one's tick destroys the second before its turn, so the
    // loop must not call a timer it picked out earlier without checking that it still exists.
    first->onTick = [&] {
        ++firstTicks;
        first->setEnabled(false);
        second.reset();
    };
    second->onTick = [&] { ++secondTicks; };
    first->setInterval(10);
    second->setInterval(10);
    first->setEnabled(true);
    second->setEnabled(true);
    loop.advance(100);
    EXPECT_EQ(firstTicks, 1);
    EXPECT_EQ(secondTicks, 0);
}

TEST(FakeSocket, ConnectsOrFailsAsTheTestSaysAndKeepsWhatWasSent)
{
    FakeEventLoop loop;
    FakeTcpSocket socket(loop);
    // The attempt stays in Connecting until the test settles it with failConnection or
    // acceptConnection.
    socket.connectTo("10.0.0.1", 4000);
    EXPECT_EQ(socket.state(), TcpSocket::Connecting);
    EXPECT_EQ(socket.lastHost, "10.0.0.1");
    EXPECT_EQ(socket.lastPort, 4000);
    socket.failConnection();
    EXPECT_EQ(socket.state(), TcpSocket::Error);
    const std::uint8_t bytes[] = {1, 2, 3};
    socket.send(bytes);  // not connected: dropped
    EXPECT_TRUE(socket.sent.empty());

    // A socket in the Error state can connect again without a close in between.
    socket.connectTo("10.0.0.1", 4000);
    socket.acceptConnection();
    EXPECT_EQ(socket.state(), TcpSocket::Connected);
    socket.send(bytes);
    socket.send(bytes);
    EXPECT_EQ(socket.sent, (std::vector<std::uint8_t>{1, 2, 3, 1, 2, 3}));
    // The failed attempt counts too.
    EXPECT_EQ(socket.connects, 2);
}

TEST(FakeSocket, BytesDeliveredLaterRaiseDataArrivalFromTheLoop)
{
    FakeEventLoop loop;
    FakeTcpSocket socket(loop);
    std::vector<std::size_t> waiting;
    socket.onDataArrival = [&](std::size_t n) { waiting.push_back(n); };
    socket.connectTo("h", 1);
    socket.acceptConnection();
    socket.deliverLater({1, 2});
    socket.deliverLater({3});
    EXPECT_TRUE(waiting.empty());
    loop.runDue();
    // The event carries the total number of bytes waiting, not the size of the newest piece: 2,
    // then 2 + 1 = 3.
    EXPECT_EQ(waiting, (std::vector<std::size_t>{2, 3}));  // nothing taken yet: all three wait
    EXPECT_EQ(socket.takeReceived(), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_TRUE(socket.takeReceived().empty());
}

TEST(FakeSocket, ThePeerClosingRaisesTheCloseEventButOurCloseRaisesNone)
{
    FakeEventLoop loop;
    FakeTcpSocket socket(loop);
    int closes = 0;
    socket.onClose = [&] { ++closes; };
    socket.connectTo("h", 1);
    socket.acceptConnection();
    socket.peerClosesAt(100);
    loop.advance(99);
    EXPECT_EQ(closes, 0);
    loop.advance(1);
    EXPECT_EQ(closes, 1);
    // The peer's close leaves the socket in Closing; it takes our own close to reach Closed.
    EXPECT_EQ(socket.state(), TcpSocket::Closing);
    socket.close();
    EXPECT_EQ(socket.state(), TcpSocket::Closed);
    socket.connectTo("h", 1);
    socket.acceptConnection();
    socket.close();
    // Still the one event from the peer: neither closing after it nor closing a live connection
    // added another.
    EXPECT_EQ(closes, 1);
}

TEST(MemoryLobby, FindsWindowsWithoutLetterCaseAndRecordsPostsAndSends)
{
    MemoryLobbyLink link;
    link.addWindow("Varlo山庄");
    EXPECT_TRUE(link.windowExists("VARLO山庄"));
    // Only letter case is ignored; a trailing space makes it another name.
    EXPECT_FALSE(link.windowExists("Varlo山庄 "));
    EXPECT_TRUE(link.post("varlo山庄", {0x303, 0, 0}));
    EXPECT_TRUE(link.send("Varlo山庄", {0x112, 0xF120, 0}));
    EXPECT_FALSE(link.post("nobody", {0x16, 0, 0}));
    // The post to a window that does not exist returned false and left no record.
    ASSERT_EQ(link.deliveries.size(), 2u);
    EXPECT_FALSE(link.deliveries[0].sent);
    EXPECT_TRUE(link.deliveries[1].sent);
    EXPECT_EQ(link.deliveries[1].message.wParam, 0xF120u);
    EXPECT_EQ(link.receivedNumbers("VARLO山庄"), (std::vector<std::uint32_t>{0x303, 0x112}));
    link.removeWindow("varlo山庄");
    EXPECT_FALSE(link.send("Varlo山庄", {0x112, 0xF020, 0}));
}

TEST(MemoryLobby, ATestsLobbyCanAnswerInsideASendAndInjectIntoOurWindow)
{
    MemoryLobbyLink link;
    std::vector<std::uint32_t> ours;
    ASSERT_TRUE(link.registerWindow("pexdu", [&](const WindowMessage& m) { ours.push_back(m.msg); }));
    link.addWindow("lobby");
    // The hook runs for posts and sends alike, so it checks the flag to answer sends only.
    link.onDelivered = [&](const MemoryLobbyLink::Delivery& d) {
        if (d.sent) link.deliverToOurWindow({0x465, 0, 0});
    };
    link.post("lobby", {0x16, 0, 0});
    EXPECT_TRUE(ours.empty());
    link.send("lobby", {0x112, 0xF120, 0});
    // No loop turns between the send and this check, so the answer must have arrived before send
    // returned.
    EXPECT_EQ(ours, std::vector<std::uint32_t>{0x465});
    link.unregisterWindow();
    link.deliverToOurWindow({0x400, 0, 0});
    // With the window unregistered, the second message reaches no handler and the count stays at
    // 1.
    EXPECT_EQ(ours.size(), 1u);
}

TEST(FakeEnd, EndingTheProgramThrowsWithTheReason)
{
    ThrowingProgramEnd end;
    try {
        end.endProgram(EndReason::LobbyGone, "the lobby window is gone");
        // Reached only if endProgram returns instead of throwing.
        FAIL();
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.reason, EndReason::LobbyGone);
        EXPECT_STREQ(ended.what(), "the lobby window is gone");
    }
}

TEST(FakeDialogs, AMessageBoxIsRecordedWithTheDefaultTitle)
{
    RecordingDialogs recorded;
    // Calling through the interface makes the one-argument form resolve against Dialogs rather
    // than the recorder's own type.
    Dialogs& dialogs = recorded;
    dialogs.messageBox("正在连接服务器...");
    dialogs.messageBox("Pexadu已经运行！", "警告");
    ASSERT_EQ(recorded.shown.size(), 2u);
    EXPECT_EQ(recorded.shown[0].title, "Pexadu");
    EXPECT_EQ(recorded.shown[1].title, "警告");
    EXPECT_EQ(recorded.shown[1].text, "Pexadu已经运行！");
}

}  // namespace
}  // namespace pexadu
