// The reconnect driver on the virtual clock: attempts 3 s apart during a hand, at most 21, the
// give-up in the message dialog, the reconnect request, and the rings across the outage.
#include <gtest/gtest.h>

#include "core/ConnectLinkRecovery.h"
#include "core/LoginFrame.h"
#include "core/Protocol.h"
#include "core/Reconnect.h"
#include "core/Rings.h"
#include "core/Socks5.h"
#include "core/Lobby.h"
#include "tests/core/ClientFixture.h"

namespace pexadu::testing {
namespace {

// These two numbers only mark the frames that the alignment test sends through gameBranch.
constexpr std::uint8_t MsgDeal = 1;
constexpr std::uint8_t MsgTurn = 2;

// Each test starts connected, logged in and in a hand. The login counts as one connection, so a
// plain connect count of 2 means the login and one attempt. The vector collects whatever reaches
// gameBranch, in order.
struct Reconnect : ClientFixture {
    std::vector<GameFrame> handled;

    Reconnect()
    {
        ConnectLinkRecovery(client);
        // A fixed table rectangle at the origin makes the dialog's centred position computable as
        // (1040 - width) / 2.
        client.core.dialogs.seams.tableWindowRect.replace([] { return ScreenRect{0, 0, 1040, 796}; });
        client.core.table.gameBranch.replace([this](GameFrame& f) { handled.push_back(f); });
        client.core.LoginFrame = BuildLoginFrame("tester", "TICKET");
        connectAndLogIn();
        // Giving up clears this flag and InHand, so a test that logs in again has to set both
        // before it can expect new attempts.
        client.core.ReconnectAllowed = true;
        client.core.InHand = true;
        client.core.SessionToken = {0xAB, 0xCD};
        client.core.CurrentGameId = 384;
    }

    // The server goes away; the link watch notices within two ticks.
    void loseLink()
    {
        fakes.socket.peerCloses();
        ticks(2);
    }

    const ReconnectDriver& driver() const { return client.core.frmReconnect; }
};

TEST_F(Reconnect, TwentyOneAttemptsThreeSecondsApartThenTheGiveUp)
{
    loseLink();
    ASSERT_TRUE(driver().loaded);
    EXPECT_FALSE(client.core.LoggedIn);
    // Attempts are counted from here, which leaves the login's connection out of the sums.
    const int before = fakes.socket.connects;
    const std::int64_t lost = fakes.loop.nowMs();

    // Stopping 10 ms short puts the clock just before a tick, so each later step of 3000 crosses
    // exactly one. The first step ends near 5990 ms, after the tick at about 3000 and before the
    // one at about 6000.
    fakes.loop.advance(3000 - 10);
    EXPECT_EQ(fakes.socket.connects, before) << "the first attempt comes about 3 s after the loss";
    for (int attempt = 1; attempt <= 21; ++attempt) {
        fakes.loop.advance(3000);
        EXPECT_EQ(fakes.socket.connects, before + attempt) << "at " << fakes.loop.nowMs() - lost << " ms";
        // The whole list is compared, so the notice has to stand once however many attempts have
        // been made.
        EXPECT_EQ(sysmsg[0], QStringList{QStringLiteral("正在重新连接服务器...")});
    }
    EXPECT_FALSE(client.core.dialogs.frmOtherExit.visible);

    fakes.loop.advance(3000);  // the 22nd tick
    // The tick after the last attempt opens no connection. It only gives up, so the count stays at
    // 21 while the dialog appears.
    EXPECT_EQ(fakes.socket.connects, before + 21);
    const auto& dialog = client.core.dialogs.frmOtherExit;
    EXPECT_TRUE(dialog.visible);
    EXPECT_TRUE(dialog.topmost);
    EXPECT_EQ(dialog.Label1, QStringLiteral("网络已断开,请退出大厅重新登陆游戏"));
    EXPECT_EQ(dialog.left, (1040 - dialog.width) / 2);
    EXPECT_TRUE(called("clearSeatsForIdle"));
    EXPECT_TRUE(called("resetTable"));
    EXPECT_FALSE(client.core.InHand);
    EXPECT_FALSE(client.core.ReconnectAllowed);
    EXPECT_TRUE(client.core.LeftTable);
    EXPECT_FALSE(driver().cycleRunning());

    // Nothing further happens however long the client sits there.
    fakes.loop.advance(10 * 3000);
    EXPECT_EQ(fakes.socket.connects, before + 21);
}

TEST_F(Reconnect, TheRequestCarriesTokenAndGameIdAndQueuedFramesFollowIt)
{
    loseLink();
    GameFrame play = Frame(MsgAction, {{9, 7}});
    SendFrame(client, play);  // queued while the link is down
    // Clearing the log here means that everything found later was sent after the loss.
    fakes.socket.sent.clear();
    fakes.loop.advance(3000 + 10);
    EXPECT_EQ(fakes.socket.lastHost, "127.0.0.1");
    EXPECT_EQ(fakes.socket.lastPort, 5000);
    // The attempt has been made but not accepted, so both the request and the queued frame must
    // wait.
    ticks(8);
    EXPECT_TRUE(fakes.socket.sent.empty()) << "nothing goes out before the connection is up";
    fakes.socket.acceptConnection();
    ticks(8);

    const auto frames = sentFrames();
    // The two frames are indexed below, so a shorter list has to end the test here.
    ASSERT_GE(frames.size(), 2u);
    // The request comes first although the play was queued before it was made.
    const GameFrame& request = frames[0];
    EXPECT_EQ(request[frame::MsgNo], MsgReconnect);
    EXPECT_EQ(request[260], 0xAB);
    EXPECT_EQ(request[261], 0xCD);
    // The game id is written low byte first in four bytes: 384 is 0x180, which gives 80 01 00 00.
    EXPECT_EQ((std::array<std::uint8_t, 4>{request[268], request[269], request[270], request[271]}),
              (std::array<std::uint8_t, 4>{0x80, 0x01, 0x00, 0x00}));
    // Bytes 16 and 32 hold the first letters of the account and the ticket that the fixture gave
    // to BuildLoginFrame.
    EXPECT_EQ(request[16], 't');
    EXPECT_EQ(request[32], 'T');
    EXPECT_EQ(frames[1][frame::MsgNo], MsgAction);

    // The driver sees the link back on its next tick and unloads.
    fakes.loop.advance(3000);
    EXPECT_FALSE(driver().loaded);
    EXPECT_EQ(fakes.socket.connects, 2);
}

TEST_F(Reconnect, AFrameCutOffByTheLossIsDroppedAndLaterFramesStayAligned)
{
    const GameFrame whole = Frame(MsgDeal, {{100, 1}});
    const GameFrame cut = Frame(MsgTurn, {{100, 2}});
    std::vector<std::uint8_t> bytes = Bytes(whole);
    // Only bytes 0 to 99 of the second frame arrive, so its marker at index 100 is never received.
    // If these bytes survived the reconnect, the next frame would be read 100 bytes out of step.
    bytes.insert(bytes.end(), cut.begin(), cut.begin() + 100);
    fakes.socket.deliver(bytes);
    loseLink();
    fakes.loop.advance(3000 + 10);
    fakes.socket.acceptConnection();
    ticks(8);
    const GameFrame after = Frame(MsgTurn, {{100, 3}});
    fakes.socket.deliver(Bytes(after));
    ticks(8);
    // Two frames are expected, not three: the fragment is neither handed on nor joined to the
    // frame that follows.
    ASSERT_EQ(handled.size(), 2u);
    EXPECT_EQ(handled[0], whole);
    EXPECT_EQ(handled[1], after);
}

TEST_F(Reconnect, ALossBetweenHandsMakesNoAttemptButTellsThePlayerAndHandsBack)
{
    client.core.InHand = false;
    // Emptying the log makes sure that the restore message found below was caused by this loss.
    fakes.lobby.clearReceived();
    loseLink();
    const auto& dialog = client.core.dialogs.frmOtherExit;
    fakes.loop.advance(3000 - 10);
    EXPECT_FALSE(dialog.visible) << "the notice comes with the driver's first tick, about 3 s after the loss";
    EXPECT_FALSE(called("clearSeatsForIdle"));
    // The two steps bracket the first tick: 2990 ms is just before it and 3010 ms just after.
    fakes.loop.advance(20);
    EXPECT_EQ(fakes.socket.connects, 1);
    EXPECT_TRUE(dialog.visible);
    EXPECT_TRUE(dialog.topmost);
    EXPECT_EQ(dialog.Label1, QStringLiteral("网络已断开,请退出大厅重新登陆游戏"));
    EXPECT_TRUE(called("minimise"));
    EXPECT_TRUE(called("clearSeatsForIdle"));
    EXPECT_TRUE(called("resetTable"));
    const auto lobby = fakes.lobby.received(kLobby);
    EXPECT_TRUE(std::any_of(lobby.begin(), lobby.end(), [](const WindowMessage& m) { return m.wParam == 0xF120; }))
        << "the lobby window is restored";
    EXPECT_FALSE(client.core.ReconnectAllowed);
    EXPECT_TRUE(client.core.LeftTable);
    // The driver stays loaded after telling the player, but with no cycle running. Loaded alone
    // therefore does not mean that attempts are being made.
    EXPECT_TRUE(driver().loaded);
    EXPECT_FALSE(driver().cycleRunning());
    EXPECT_FALSE(client.core.LoggedIn);

    // Nothing further happens however long the client sits there.
    fakes.loop.advance(10 * 3000);
    EXPECT_EQ(fakes.socket.connects, 1);
}

TEST_F(Reconnect, ALossBetweenHandsMakesNoAttemptAndALaterLossStartsAFreshCycle)
{
    client.core.InHand = false;
    loseLink();
    fakes.loop.advance(2 * 3000);
    EXPECT_EQ(fakes.socket.connects, 1);
    EXPECT_TRUE(driver().loaded);
    EXPECT_FALSE(driver().cycleRunning());
    EXPECT_FALSE(client.core.LoggedIn);

    // The lobby brings the client back, a hand is dealt, and the link goes again.
    connectAndLogIn();
    client.core.ReconnectAllowed = true;
    client.core.InHand = true;
    loseLink();
    fakes.loop.advance(3000 + 10);
    // Three connections are the fixture's login, the second login and one attempt. The attempt
    // counter is 1 because the earlier loss made none.
    EXPECT_EQ(fakes.socket.connects, 3);
    EXPECT_EQ(driver().ReconnectAttempts, 1);
}

TEST_F(Reconnect, AfterAGiveUpTheNextLossInAHandStartsAgain)
{
    loseLink();
    // 23 intervals cover the 21 attempts and the tick that gives up, with one to spare.
    fakes.loop.advance(23 * 3000);
    ASSERT_TRUE(client.core.dialogs.frmOtherExit.visible);
    const int after = fakes.socket.connects;

    connectAndLogIn();
    client.core.ReconnectAllowed = true;
    client.core.InHand = true;
    loseLink();
    fakes.loop.advance(3000 + 10);
    // One of the two new connections is the login above, the other the first attempt of the new
    // cycle.
    EXPECT_EQ(fakes.socket.connects, after + 2);
}

TEST_F(Reconnect, ThroughTheProxyATickDuringTheNegotiationStartsNoSecondOne)
{
    auto& launch = client.core.launch;
    launch.ProxyType = PROXY_SOCKS5;
    launch.ProxyAddr = {"127.0.0.1", 1080};
    GameFrame play = Frame(MsgAction);
    loseLink();
    SendFrame(client, play);
    fakes.socket.sent.clear();
    const std::int64_t now = fakes.loop.nowMs();
    // The proxy takes the first attempt's connection but answers the greeting only after the
    // next tick of the driver has come and gone.
    fakes.loop.schedule(now + 3000 + 100, [this] { fakes.socket.acceptConnection(); });
    // With ticks at about 3000 and 6000 ms, the connection is accepted at 3100 and the greeting
    // answered at 6500. The second tick therefore falls in the middle of the negotiation.
    fakes.socket.deliverAt(now + 2 * 3000 + 500, {0x05, 0x00});
    fakes.loop.advance(3000 + 200);
    const int connects = fakes.socket.connects;
    // This is the SOCKS5 greeting: version 5, one method offered, and that method is no
    // authentication.
    EXPECT_EQ(fakes.socket.sent, (std::vector<std::uint8_t>{0x05, 0x01, 0x00}));
    // The clock moves from 3200 to 6600 ms, past both the tick and the proxy's answer. An
    // unchanged connect count shows that the tick left the negotiation alone.
    fakes.loop.advance(3000 + 400);
    EXPECT_EQ(fakes.socket.connects, connects);
    EXPECT_TRUE(driver().loaded);
    // A SOCKS5 success reply takes ten bytes here: version, status 0, a reserved byte, address
    // type 1 for IPv4, four address bytes and two port bytes.
    fakes.socket.deliver(std::vector<std::uint8_t>{0x05, 0x00, 0x00, 0x01, 127, 0, 0, 1, 0, 80});
    ticks(4);
    std::vector<GameFrame> frames;
    // Game frames start after the 3 bytes of the greeting and the 10 of the connect request, so
    // the log is cut into frames from offset 13.
    for (std::size_t at = 3 + 10; at + FRAME_SIZE <= fakes.socket.sent.size(); at += FRAME_SIZE) {
        GameFrame f;
        std::copy_n(fakes.socket.sent.begin() + static_cast<std::ptrdiff_t>(at), FRAME_SIZE, f.begin());
        frames.push_back(f);
    }
    ASSERT_EQ(frames.size(), 2u) << "the reconnect request, then the frame queued meanwhile";
    EXPECT_EQ(frames[0][frame::MsgNo], MsgReconnect);
    EXPECT_EQ(frames[1][frame::MsgNo], MsgAction);
    fakes.loop.advance(3000);
    EXPECT_FALSE(driver().loaded);
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

TEST_F(Reconnect, ThroughARefusingProxyTheAttemptsStillEndInTheGiveUp)
{
    auto& launch = client.core.launch;
    launch.ProxyType = PROXY_SOCKS5;
    launch.ProxyAddr = {"127.0.0.1", 1080};
    loseLink();
    // Every attempt reaches the proxy, which refuses the method at once.
    const std::int64_t now = fakes.loop.nowMs();
    for (int k = 1; k <= 21; ++k) {
        // The acceptance is set 100 ms after each expected tick so that an attempt is already
        // waiting for it. For k = 1 the proxy accepts at 3100 ms and refuses at 3150.
        const std::int64_t at = now + std::int64_t{k} * 3000 + 100;
        fakes.loop.schedule(at, [this] { fakes.socket.acceptConnection(); });
        // Method 0xFF is the SOCKS5 answer that none of the offered methods is acceptable.
        fakes.socket.deliverAt(at + 50, {0x05, 0xFF});
    }
    fakes.loop.advance(23 * 3000);
    // Each refusal shows one message and none of them ends the cycle. The 22 connections below are
    // the login and the 21 attempts.
    EXPECT_EQ(fakes.dialogs.shown.size(), 21u);
    EXPECT_EQ(fakes.socket.connects, 22);
    EXPECT_TRUE(client.core.dialogs.frmOtherExit.visible);
}

}  // namespace
}  // namespace pexadu::testing
