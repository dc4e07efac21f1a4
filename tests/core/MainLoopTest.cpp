/*
 * Drives the client's 50 ms timer tick against a fake socket, lobby and clock, and checks what its
 * jobs do on which tick. Outgoing frames go from SendFrame into the send ring and are written by
 * the send job; bytes from the socket collect in the receive ring and reach the gameBranch seam
 * one frame at a time. The fixture puts a recorder on that seam, so tests can read back when a
 * frame was dispatched and which one it was. A test either calls connectAndLogIn first or sets up
 * the connect wait or job it needs and switches TimerBong on by hand, since no job runs without
 * the timer.
 */
#include "tests/support/LogLines.h"

#include "ClientFixture.h"
#include "core/Lobby.h"
#include "core/Protocol.h"
#include "core/Rings.h"

namespace pexadu::testing {
namespace {

struct MainLoop : ClientFixture {
    // Runs parallel to dispatchedNo: entry i of both belongs to the same dispatch.
    std::vector<std::int64_t> dispatchedAt;
    std::vector<std::uint8_t> dispatchedNo;
    MainLoop()
    {
        // The recorder runs inside the tick, so the clock it reads is that tick's own time. A test
        // that replaces gameBranch again loses the recording.
        client.core.table.gameBranch.replace([this](GameFrame& f) {
            dispatchedAt.push_back(fakes.loop.nowMs());
            dispatchedNo.push_back(f[frame::MsgNo]);
        });
    }
    // Counts from clock zero at 50 ms a tick, so tick 2 is 100 ms.
    std::int64_t tickTime(int n) const { return std::int64_t{n} * 50; }
};

// The send job writes one frame a tick, however many wait. Byte 9 tells the two frames apart, and
// by the third tick the job has found the ring empty and cleared its own flag.
TEST_F(MainLoop, TwoFramesQueuedInOneTickGoOutOnSuccessiveTicks)
{
    connectAndLogIn();
    GameFrame a = Frame(MsgKeepAlive, {{9, 1}});
    GameFrame b = Frame(MsgKeepAlive, {{9, 2}});
    SendFrame(client, a);
    SendFrame(client, b);
    ticks(1);
    ASSERT_EQ(sentFrames().size(), 1u);
    ticks(1);
    ASSERT_EQ(sentFrames().size(), 2u);
    EXPECT_EQ(sentFrames()[1][9], 2);
    ticks(1);
    EXPECT_FALSE(client.core.jobs.send.flag);
}

// The keep-alive is queued before the login is written, yet must not reach the server first. The
// login does not stand in line behind it: the connect wait writes it, and the send job holds the
// ring back until then.
TEST_F(MainLoop, NothingIsSentBeforeTheLoginOnAConnection)
{
    client.core.LoginFrame = Frame(MsgLogin);
    fakes.socket.connectTo("127.0.0.1", 5000);
    client.core.jobs.connectWait.start();
    client.core.TimerBong->setEnabled(true);
    GameFrame keepAlive = Frame(MsgKeepAlive);
    SendFrame(client, keepAlive);
    fakes.socket.acceptConnection();
    ticks(1);
    EXPECT_TRUE(fakes.socket.sent.empty());
    ticks(3);  // the connect wait's fourth tick writes the login, then the queue follows
    // At least one, because this tick may or may not already take the queued frame; the order is
    // what counts.
    ASSERT_GE(sentFrames().size(), 1u);
    EXPECT_EQ(sentFrames()[0][frame::MsgNo], MsgLogin);
    ticks(1);
    ASSERT_EQ(sentFrames().size(), 2u);
    EXPECT_EQ(sentFrames()[1][frame::MsgNo], MsgKeepAlive);
}

// Ticks 4 and 8 find the socket still connecting and post 0x16 each. Tick 12 is the first fourth
// tick after the accept: it posts 0x16 once more, then 0x303, writes LoginFrame unchanged, and
// passes the work from connectWait to linkCheck.
TEST_F(MainLoop, ConnectWaitPostsEveryFourthTickThenLogsIn)
{
    client.core.LoginFrame = Frame(MsgLogin, {{16, 'a'}});
    fakes.socket.connectTo("127.0.0.1", 5000);
    client.core.jobs.connectWait.start();
    client.core.TimerBong->setEnabled(true);
    ticks(8);
    EXPECT_EQ(lobbyReceived(), (std::vector<std::uint32_t>{0x16, 0x16}));
    fakes.socket.acceptConnection();
    ticks(4);
    EXPECT_EQ(lobbyReceived(), (std::vector<std::uint32_t>{0x16, 0x16, 0x16, 0x303}));
    EXPECT_TRUE(client.core.LoginPending);
    EXPECT_TRUE(client.core.jobs.linkCheck.flag);
    EXPECT_FALSE(client.core.jobs.connectWait.flag);
    ASSERT_EQ(sentFrames().size(), 1u);
    EXPECT_EQ(sentFrames()[0], client.core.LoginFrame);
}

// One delivery of 3 * 272 = 816 bytes is cut into frames in the ring. The first is dispatched at
// 100 ms and the others at 150 and 200 ms, so a burst is spread over ticks and never handled in
// one go.
TEST_F(MainLoop, ThreeFramesOfOneArrivalReachTheDispatcherOnSuccessiveTicks)
{
    connectAndLogIn();
    std::vector<std::uint8_t> three;
    for (int i = 0; i < 3; ++i) {
        const auto f = Bytes(Frame(20));
        three.insert(three.end(), f.begin(), f.end());
    }
    // Arrives between ticks 0 and 1.
    fakes.socket.deliverAt(10, three);
    ticks(6);
    EXPECT_EQ(dispatchedAt, (std::vector<std::int64_t>{tickTime(2), tickTime(3), tickTime(4)}));
}

// Frame 21 cannot be handled while SettlementPending is set, so it stays at the head of the ring.
// Frame 20 behind it must wait too, or the handlers would see the two in the wrong order.
TEST_F(MainLoop, PlayerLeftWaitsAtTheHeadWhileASettlementIsCollected)
{
    connectAndLogIn();
    client.core.SettlementPending = true;
    client.core.InHand = true;
    client.core.DeadLinkTicks = 0;
    std::vector<std::uint8_t> both = Bytes(Frame(21));
    const auto next = Bytes(Frame(20));
    both.insert(both.end(), next.begin(), next.end());
    fakes.socket.deliver(both);
    ticks(20);
    EXPECT_TRUE(dispatchedNo.empty());
    // Twenty ticks are ten receive passes, but a frame held back is not silence, so none of them
    // counts towards a dead link.
    EXPECT_EQ(client.core.DeadLinkTicks, 0);
    client.core.SettlementPending = false;
    ticks(4);
    EXPECT_EQ(dispatchedNo, (std::vector<std::uint8_t>{21, 20}));
}

// A TestBody of its own makes the fixture a concrete class, so a loop can build a new one for each
// row. GoogleTest does not call SetUp or TearDown on such an object; it has just what its
// constructors set up.
struct FreshMainLoop : MainLoop {
    void TestBody() override {}
};


// An action waits to go out while frames from the server wait undispatched, the read position on
// the ring's last frame: the send job looks at each whole frame up to the write position, round
// the ring's end, and holds the action back when one of them ends the turn it answers. The bytes
// of a frame not yet whole past the write position are not a frame to go by.
TEST(MainLoopSendJob, TheLookAtTheWaitingFramesGoesRoundTheRingsEndAndStopsAtTheWritePosition)
{
    struct Row {
        const char* name;
        std::size_t turnBytes;  // of the turn frame behind the last place's frame
        std::int32_t writeAfter;
        bool heldBack;
    };
    // The ring is 128 * 272 = 34816 bytes. The first frame fills 34544 to 34815 and brings the
    // write position round to 0, so the position afterwards equals the number of turn bytes
    // delivered.
    const Row rows[] = {
        {"the turn frame lies whole past the ring's end", 272, 272, true},
        {"only the first 100 bytes of the turn frame have come", 100, 100, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshMainLoop t;
        t.connectAndLogIn();
        // Any turn frame ends the turn here; what ends it in a hand is the game's to say.
        t.client.core.table.endsOwnTurn.replace([](const GameFrame& f) { return f[frame::MsgNo] == MsgTurn; });
        // Equal positions mean an empty ring, here moved to the last frame's place.
        t.client.core.RecvRead = t.client.core.RecvWrite = 34544;
        std::vector<std::uint8_t> bytes = Bytes(Frame(MsgUserInfo, {{9, 1}}));
        const std::vector<std::uint8_t> turn = Bytes(Frame(MsgTurn, {{8, 1}, {9, 2}}));
        bytes.insert(bytes.end(), turn.begin(), turn.begin() + static_cast<std::ptrdiff_t>(row.turnBytes));
        t.fakes.socket.deliver(bytes);
        ASSERT_EQ(t.client.core.RecvWrite, row.writeAfter);
        GameFrame action = Frame(MsgAction, {{6, 4}, {8, 1}, {10, 15}});
        ASSERT_TRUE(SendFrame(t.client, action));

        // Created just before the tick, so that lines logged while connecting are not collected.
        LogLines log;
        t.ticks(1);  // the send job runs first in the tick, before any frame is dispatched
        EXPECT_TRUE(t.dispatchedNo.empty());
        EXPECT_EQ(t.sentFrames().size(), row.heldBack ? 0u : 1u);
        EXPECT_EQ(log.got.count(QStringLiteral("action 1 not sent: the server has moved the hand on")), row.heldBack ? 1 : 0)
            << log.got.join('\n').toStdString();
    }
}

// Outside a hand the count stays at whatever it was, here 17. During a hand it grows by one for
// each receive pass that finds nothing: 100 ticks, 50 passes.
TEST_F(MainLoop, DeadLinkCountsOnlyDuringAHand)
{
    connectAndLogIn();
    // A delivery sets the receive job's flag, and the passes counted below are that job's.
    fakes.socket.deliver(Bytes(Frame(20)));
    ticks(2);
    ASSERT_EQ(dispatchedNo.size(), 1u);
    client.core.DeadLinkTicks = 17;
    ticks(100);
    EXPECT_EQ(client.core.DeadLinkTicks, 17);
    client.core.InHand = true;
    client.core.DeadLinkTicks = 0;
    ticks(100);
    EXPECT_EQ(client.core.DeadLinkTicks, 50);
}

// At two ticks of 50 ms a pass, 5,000 silent passes come to 500 seconds. The count is set close to
// the limit so that the test needs four ticks instead of 10,000.
TEST_F(MainLoop, ASilentLinkDuringAHandReturnsToIdleAfterFiveThousandPasses)
{
    connectAndLogIn();
    fakes.socket.deliver(Bytes(Frame(20)));
    ticks(2);
    client.core.InHand = true;
    // Two ticks make one receive pass: the 4,999th pass finds nothing to do, the 5,000th ends the hand.
    client.core.DeadLinkTicks = 4998;
    ticks(2);
    EXPECT_EQ(client.core.DeadLinkTicks, 4999);
    EXPECT_FALSE(called("resetTable"));
    std::vector<QString> shown;
    // Replaced after the 4,999th pass, so the first message collected comes from the pass that
    // ends the hand.
    client.core.table.addSysmsg.replace([&](int, const QString& t) { shown.push_back(t); });
    ticks(2);
    ASSERT_FALSE(shown.empty());
    EXPECT_EQ(shown[0], QStringLiteral("已经与服务器断开连接，请重新入座！"));
    EXPECT_TRUE(called("minimise"));
    EXPECT_TRUE(called("resetHandStateFull"));
    EXPECT_TRUE(called("resetTable"));
    EXPECT_FALSE(client.core.InHand);
    EXPECT_EQ(fakes.socket.state(), TcpSocket::Closed);
    EXPECT_EQ(client.core.DeadLinkTicks, 0);
}

// While reconnecting is not allowed, the link check keeps its flag and goes on looking. That is
// why allowing it later is enough: the next two ticks load the driver, clear LoggedIn and stop the
// check.
TEST_F(MainLoop, ALostLinkLoadsTheReconnectDriverOnlyWhenAllowed)
{
    connectAndLogIn();
    fakes.socket.peerCloses();
    ticks(10);
    EXPECT_FALSE(called("loadReconnectDriver"));
    EXPECT_TRUE(client.core.jobs.linkCheck.flag);
    client.core.ReconnectAllowed = true;
    ticks(2);
    EXPECT_TRUE(called("loadReconnectDriver"));
    EXPECT_FALSE(client.core.LoggedIn);
    EXPECT_FALSE(client.core.jobs.linkCheck.flag);
}

// The same loss with the lobby window still there leaves the program running; without it there is
// nothing to go back to, and the tick throws ProgramEnded.
TEST_F(MainLoop, ALostLinkWithTheLobbyGoneEndsTheProgram)
{
    connectAndLogIn();
    fakes.lobby.removeWindow(kLobby);
    fakes.socket.peerCloses();
    EXPECT_THROW(ticks(2), ProgramEnded);
}

// The effect comes from the send job, not from SendFrame: the table is minimised and the lobby
// gets its message in the tick that takes the frame from the ring.
TEST_F(MainLoop, AQueuedLeaveFrameHandsTheDesktopToTheLobby)
{
    connectAndLogIn();
    GameFrame leave = Frame(MsgReady, {{frame::Result, 0}});
    SendFrame(client, leave);
    ticks(1);
    EXPECT_TRUE(called("minimise"));
    ASSERT_FALSE(fakes.lobby.received(kLobby).empty());
    EXPECT_EQ(fakes.lobby.received(kLobby).back().wParam, 0xF120u);
}

// HoldCigarette is good for one frame. The first command goes into HeldCigaretteFrame and clears
// the flag, so the second, alike but for byte 20, is sent as usual.
TEST_F(MainLoop, ParkedItemCommandsAreHeldOnceEach)
{
    connectAndLogIn();
    client.core.HoldCigarette = true;
    // Kind 129: byte 8 = 4, byte 9 = 8 gives (4 * 256 + 8) / 8 = 129.
    GameFrame first = Frame(MsgItemCommand, {{8, 4}, {9, 8}, {20, 1}});
    GameFrame second = Frame(MsgItemCommand, {{8, 4}, {9, 8}, {20, 2}});
    SendFrame(client, first);
    SendFrame(client, second);
    ticks(3);
    EXPECT_FALSE(client.core.HoldCigarette);
    EXPECT_EQ(client.core.HeldCigaretteFrame[20], 1);
    ASSERT_EQ(sentFrames().size(), 1u);
    EXPECT_EQ(sentFrames()[0][20], 2);
}

// Eight steps of ten ticks alternate hover and normal, and one more normal picture closes the run,
// which makes nine entries. The job works without a login.
TEST_F(MainLoop, ChatButtonBlinksEightStepsAndEndsNormal)
{
    std::vector<bool> pictures;
    client.core.table.setChatButtonHover.replace([&](bool hover) { pictures.push_back(hover); });
    client.core.TimerBong->setEnabled(true);
    client.core.ChatBlinkCount = 8;
    client.core.jobs.chatBlink.start();
    ticks(8 * 10);
    EXPECT_EQ(pictures, (std::vector<bool>{true, false, true, false, true, false, true, false, false}));
    EXPECT_FALSE(client.core.jobs.chatBlink.flag);
}

// The two counters differ while logged out: the turn counter runs on, the continue counter stands
// still. Over the 40 logged-in ticks the turn job therefore fires on the 1st and 21st, the
// continue job on the 20th and 40th.
TEST_F(MainLoop, CountdownsRunEveryTwentyTicksWhileLoggedIn)
{
    int turnTicks = 0;
    int continueTicks = 0;
    client.core.table.turnCountdownTick.replace([&] { ++turnTicks; });
    client.core.table.continueCountdownTick.replace([&] { ++continueTicks; });
    client.core.TimerBong->setEnabled(true);
    client.core.jobs.turnTimer.start();
    client.core.jobs.continueTimer.start();
    ticks(40);
    EXPECT_EQ(turnTicks, 0);  // not logged in
    client.core.LoggedIn = true;
    // The turn counter kept counting while its job could not run, so it fires at once.
    ticks(1);
    EXPECT_EQ(turnTicks, 1);
    EXPECT_EQ(continueTicks, 0);
    ticks(39);
    EXPECT_EQ(turnTicks, 2);
    EXPECT_EQ(continueTicks, 2);
}

// The handler switches the timer off in the middle of a tick. The tick enables it again before it
// ends; otherwise one handler could stop all the jobs for good.
TEST_F(MainLoop, TheTickSwitchesTheTimerBackOnEvenWhenAJobStopsIt)
{
    connectAndLogIn();
    client.core.table.gameBranch.replace([this](GameFrame&) { client.core.TimerBong->setEnabled(false); });
    fakes.socket.deliver(Bytes(Frame(20)));
    ticks(2);
    EXPECT_TRUE(client.core.TimerBong->enabled());
}

}  // namespace
}  // namespace pexadu::testing
