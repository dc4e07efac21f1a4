/*
 * Feeds lobby messages to the window procedure and checks the replies, the leave frame and the
 * state of the socket. A request is answered by posting to the window with the lobby's caption,
 * and without that window nothing is posted, though a leave is still carried out. What a release
 * does depends on the state: it keeps the connection while a login is awaited and leaves the table
 * when idle. The last tests go the other way and send restore and minimise commands to the lobby.
 */
#include "ClientFixture.h"
#include "core/Lobby.h"
#include "core/Protocol.h"
#include "core/Rings.h"

namespace pexadu::testing {
namespace {

using LobbyRequests = ClientFixture;

TEST_F(LobbyRequests, InHandQueryIsAnsweredFromTheFlag)
{
    client.core.InHand = true;
    LobbyWindowProc(client, {0x465});
    client.core.InHand = false;
    LobbyWindowProc(client, {0x465});
    // The reply is 0x465 during a hand and 0x400 otherwise, in the order of the two queries.
    EXPECT_EQ(lobbyReceived(), (std::vector<std::uint32_t>{0x465, 0x400}));
}

TEST_F(LobbyRequests, NothingIsPostedWithoutALobbyWindow)
{
    fakes.lobby.removeWindow(kLobby);
    client.core.InHand = true;
    // The messages still count as handled, so true is returned although there is nobody to answer.
    EXPECT_TRUE(LobbyWindowProc(client, {0x465}));
    EXPECT_TRUE(LobbyWindowProc(client, {0x303}));
    EXPECT_TRUE(client.core.InHand);
}

TEST_F(LobbyRequests, ReleaseWhileTheLoginIsAwaitedKeepsTheConnection)
{
    connectAndLogIn();
    client.core.LoginPending = true;
    LobbyWindowProc(client, {0x303});
    // While the login is pending the one reply is 0x466, and no leave is begun.
    EXPECT_EQ(lobbyReceived(), (std::vector<std::uint32_t>{0x466}));
    EXPECT_EQ(fakes.socket.state(), TcpSocket::Connected);
}

TEST_F(LobbyRequests, ReleaseWhileIdleAndConnectedLeavesTheTable)
{
    connectAndLogIn();
    LobbyWindowProc(client, {0x303});
    ASSERT_EQ(sentFrames().size(), 1u);
    EXPECT_EQ(sentFrames()[0][frame::MsgNo], MsgReady);
    EXPECT_EQ(sentFrames()[0][frame::Result], 0);
    EXPECT_EQ(fakes.socket.state(), TcpSocket::Closed);
    // Only the last message is compared, since the leave may post others before it.
    EXPECT_EQ(lobbyReceived().back(), 0x400u);
}

TEST_F(LobbyRequests, LeaveNowLeavesEvenWithoutALobbyWindow)
{
    connectAndLogIn();
    fakes.lobby.removeWindow(kLobby);
    LobbyWindowProc(client, {0x400});
    EXPECT_EQ(sentFrames().size(), 1u);
    EXPECT_EQ(fakes.socket.state(), TcpSocket::Closed);
    EXPECT_TRUE(called("clearSeatsForIdle"));
}

TEST_F(LobbyRequests, ALeaveRequestInsideTheLeavePauseSendsNoSecondLeaveFrame)
{
    connectAndLogIn();
    // The lobby asks again while the first leave pauses.
    fakes.loop.schedule(fakes.loop.nowMs() + 100, [&] { fakes.lobby.deliverToOurWindow({0x400}); });
    // The delivery set for 100 ms needs this handler to reach the client. It falls inside the 400
    // ms leave pause, which runs events, so the second request arrives while the first call is
    // still on the stack.
    fakes.lobby.registerWindow("pexdu", [&](const WindowMessage& m) { LobbyWindowProc(client, m); });
    LobbyWindowProc(client, {0x400});
    EXPECT_EQ(sentFrames().size(), 1u);
}

TEST_F(LobbyRequests, ConnectAgainInDirectModeClosesAndConnectsAnew)
{
    connectAndLogIn();
    // A non-zero write position stands for bytes left from the old connection; it must be back at
    // 0 before the new one delivers.
    client.core.RecvWrite = 500;
    LobbyWindowProc(client, {0x16});
    // Two connects: the fixture's own and the new one, which is still waiting to be accepted.
    EXPECT_EQ(fakes.socket.connects, 2);
    EXPECT_EQ(fakes.socket.state(), TcpSocket::Connecting);
    EXPECT_EQ(client.core.RecvWrite, 0);
    EXPECT_TRUE(client.core.TimerBong->enabled());
    EXPECT_TRUE(client.core.jobs.connectWait.flag);
    EXPECT_TRUE(called("resetReadyButton"));
    EXPECT_TRUE(called("hideTurnClock"));
}

TEST_F(LobbyRequests, OtherMessagesAreLeftToTheWindow)
{
    // 0x466 is among them because this program sends it to the lobby; coming in, it is not a
    // request.
    for (std::uint32_t msg : {0x0Fu, 0x200u, 0x100u, 0x466u}) {
        EXPECT_FALSE(LobbyWindowProc(client, {msg, 1, 2})) << msg;
    }
    EXPECT_TRUE(lobbyReceived().empty());
}

TEST_F(LobbyRequests, RestoreAndMinimiseSendTheSystemCommand)
{
    RestoreLobby(client);
    MinimizeLobby(client);
    const auto got = fakes.lobby.received(kLobby);
    ASSERT_EQ(got.size(), 2u);
    // 0x112 is the Windows WM_SYSCOMMAND message; its wParam 0xF120 asks for restore and 0xF020
    // for minimise, in the order of the calls.
    EXPECT_EQ(got[0].msg, 0x112u);
    EXPECT_EQ(got[0].wParam, 0xF120u);
    EXPECT_EQ(got[1].wParam, 0xF020u);
}

TEST_F(LobbyRequests, ABlankCaptionRestoresNothingAndAMissingWindowEnds)
{
    // A window whose caption is the blank one: a request that reached it would be seen.
    fakes.lobby.addWindow("   ");
    client.core.launch.LobbyCaption = QStringLiteral("   ");
    EXPECT_NO_THROW(RestoreLobby(client));
    EXPECT_NO_THROW(MinimizeLobby(client));
    EXPECT_TRUE(fakes.lobby.deliveries.empty());
    EXPECT_TRUE(fakes.lobby.received("   ").empty());
    EXPECT_TRUE(lobbyReceived().empty());

    // A caption that is set but matches no window ends the program by a ProgramEnded exception,
    // unlike the blank caption above, which is passed over quietly.
    client.core.launch.LobbyCaption = QStringLiteral("no such window");
    try {
        RestoreLobby(client);
        ADD_FAILURE() << "the program went on without its lobby";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.reason, EndReason::LobbyGone);
    }
    EXPECT_TRUE(fakes.lobby.deliveries.empty());
    EXPECT_TRUE(lobbyReceived().empty());
}

}  // namespace
}  // namespace pexadu::testing
