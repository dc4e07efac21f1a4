/*
 * Exercises the three ways of ending a connection: the orderly leave, the return to idle and the
 * hard drop. The leave frame is written straight to the socket, past the send ring, and is
 * followed by a pause that keeps the event loop running. Dropping the connection blocks for its
 * whole wait instead, and a leave after it finds no connection to write to. The fake clock makes
 * both waits exact.
 */
#include "ClientFixture.h"
#include "core/Protocol.h"
#include "core/Leave.h"
#include "core/Rings.h"

namespace pexadu::testing {
namespace {

using Leave = ClientFixture;

TEST_F(Leave, SendLeaveWritesOneFrameStraightToTheSocket)
{
    connectAndLogIn();
    // A frame is left waiting in the ring to show that the leave frame neither flushes it nor
    // queues behind it.
    GameFrame queued = Frame(MsgKeepAlive);
    SendFrame(client, queued);
    client.core.SessionToken = {5, 6};
    SendLeave(client);
    ASSERT_EQ(sentFrames().size(), 1u);
    const GameFrame expected = Frame(MsgReady, {{frame::SeatBit, ownSeat}});
    EXPECT_EQ(sentFrames()[0], expected);  // no token, nothing through the ring
    // The 272 bytes are the one keep-alive frame, still waiting after the leave.
    EXPECT_EQ(SendBytesWaiting(client), 272);
    EXPECT_TRUE(client.core.LeftTable);
    EXPECT_FALSE(client.core.ReconnectAllowed);
    EXPECT_FALSE(client.core.TimerBong->enabled());
    EXPECT_FALSE(client.core.jobs.send.flag);
}

TEST_F(Leave, TheLeavePauseIsLongerAfterAReconnectAndRunsEvents)
{
    struct Case {
        bool reconnected;
        bool connected;
        std::int64_t pauseMs;
    };
    // The second case differs in the reconnect flag alone and doubles the pause. The third skips
    // the login, showing that the pause does not depend on a connection.
    for (const Case c : {Case{false, true, 400}, Case{true, true, 800}, Case{false, false, 400}}) {
        if (c.connected) connectAndLogIn();
        client.core.Reconnected = c.reconnected;
        int ticksDuring = 0;
        auto timer = fakes.loop.createTimer();
        timer->setInterval(50);
        timer->onTick = [&] { ++ticksDuring; };
        timer->setEnabled(true);
        const auto start = fakes.loop.nowMs();
        SendLeave(client);
        const auto took = fakes.loop.nowMs() - start;
        // The pause ends on the first millisecond past its length, so 400 gives 401.
        EXPECT_GT(took, c.pauseMs);
        EXPECT_LE(took, c.pauseMs + 1);
        // A 50 ms timer fires 8 times in 400 ms and 16 times in 800 ms, which shows that events
        // run during the pause.
        EXPECT_EQ(ticksDuring, c.pauseMs / 50);
        // Closing here lets the third case begin without a connection.
        fakes.socket.close();
    }
}

TEST_F(Leave, ResetToIdleStopsEverythingAndClosesTheSocket)
{
    connectAndLogIn();
    client.core.InHand = true;
    client.core.LoginPending = true;
    client.core.HandNumber = 3;
    client.core.TimerKeepAlive->setEnabled(true);
    // An odd interval is set so that the return to 5000 can be seen.
    client.core.TimerKeepAlive->setInterval(999);
    sysmsg[0] << "x";
    ResetToIdle(client);
    EXPECT_FALSE(client.core.InHand);
    EXPECT_FALSE(client.core.LoginPending);
    EXPECT_EQ(client.core.HandNumber, 0);
    EXPECT_TRUE(client.core.FirstHand);
    EXPECT_EQ(fakes.socket.state(), TcpSocket::Closed);
    EXPECT_FALSE(client.core.TimerBong->enabled());
    EXPECT_FALSE(client.core.TimerKeepAlive->enabled());
    EXPECT_EQ(client.core.TimerKeepAlive->interval(), 5000);
    EXPECT_TRUE(sysmsg[0].isEmpty());
    EXPECT_TRUE(called("minimise"));
    EXPECT_TRUE(called("clearSeatsForIdle"));
    EXPECT_TRUE(client.core.LoggedIn);  // left as it was
}

TEST_F(Leave, DropConnectionThenSendLeaveWritesNoLeaveFrame)
{
    connectAndLogIn();
    auto timer = fakes.loop.createTimer();
    int ticksDuring = 0;
    timer->setInterval(50);
    timer->onTick = [&] { ++ticksDuring; };
    timer->setEnabled(true);
    const auto start = fakes.loop.nowMs();
    DropConnection(client);
    // The clock must move by the full 2000 ms although the running timer gets no tick.
    EXPECT_EQ(fakes.loop.nowMs() - start, 2000);
    EXPECT_EQ(ticksDuring, 0);  // the two seconds block
    SendLeave(client);
    EXPECT_TRUE(fakes.socket.sent.empty());
    EXPECT_TRUE(called("showOtherExitCentred"));
    EXPECT_TRUE(client.core.LeftTable);
}

}  // namespace
}  // namespace pexadu::testing
