// The exit dialog and the message dialog as models: the escape warning, toggling, centring,
// translucency, and what their buttons do to the connection and the lobby.
#include <gtest/gtest.h>

#include "core/ConnectLinkRecovery.h"
#include "core/ExitDialogs.h"
#include "core/Leave.h"
#include "core/Lobby.h"
#include "core/Protocol.h"
#include "tests/core/ClientFixture.h"

namespace pexadu::testing {
namespace {

// Drives the exit dialog and the message dialog through free functions on a fixture client, then
// checks the dialog models and the fakes that stand in for the socket, the lobby, the loop clock
// and the screen. The exit dialog is toggled into view before it is confirmed; the message dialog
// gets its text first, is then shown centred and ends by OK or Cancel. Both models live in
// client.core.dialogs, so the accessors here return references that show the state after each
// call.
struct ExitDialogsTest : ClientFixture {
    ExitDialogsTest()
    {
        ConnectLinkRecovery(client);
        // A fixed table rectangle, read as left, top, width and height, makes the centring sums
        // below exact.
        client.core.dialogs.seams.tableWindowRect.replace([] { return ScreenRect{100, 50, 1040, 796}; });
    }
    const ExitDialogModel& exitDialog() const { return client.core.dialogs.frmExit; }
    const OtherExitDialogModel& otherExit() const { return client.core.dialogs.frmOtherExit; }
    // One delivery must match in full: it was sent, and it carries both the message number and the
    // wParam. Other lobby traffic is ignored, so order and count don't matter.
    bool lobbyRestored() const
    {
        for (const auto& d : fakes.lobby.deliveries) {
            if (d.sent && d.message.msg == 0x112 && d.message.wParam == 0xF120) return true;
        }
        return false;
    }
};

TEST_F(ExitDialogsTest, TheEscapeWarningShowsOnlyToAPlayerInAHand)
{
    struct Case {
        bool inHand, spectating, warning;
    };
    // Spectating overrides being in a hand: the third case has both set and expects no warning.
    // Each round toggles twice, so the next one starts with the dialog hidden again.
    for (const Case c : {Case{true, false, true}, Case{false, false, false}, Case{true, true, false}}) {
        client.core.InHand = c.inHand;
        client.core.launch.Spectating = c.spectating;
        ToggleExitDialog(client);
        EXPECT_TRUE(exitDialog().visible);
        EXPECT_EQ(exitDialog().label2Visible, c.warning) << c.inHand << c.spectating;
        ToggleExitDialog(client);
        EXPECT_FALSE(exitDialog().visible);
        EXPECT_TRUE(exitDialog().loaded) << "toggled, not unloaded";
    }
}

TEST_F(ExitDialogsTest, BothDialogsAreCentredOverTheTableAndTranslucentOnlyWhereTheSystemDrawsIt)
{
    ToggleExitDialog(client);
    // Works out as 100 + 360 = 460 from the left and 50 + 308 = 358 from the top.
    EXPECT_EQ(exitDialog().left, 100 + (1040 - 320) / 2);
    EXPECT_EQ(exitDialog().top, 50 + (796 - 180) / 2);
    EXPECT_EQ(exitDialog().pbCloseMe.width, 65);
    EXPECT_EQ(exitDialog().pbCloseMe.picture, client.table.gif.DialogGifIds[0]);
    SetOtherExitText(client, "text");
    ShowOtherExitCentred(client);
    // The odd difference, 721, is halved by integer division to 360, so the left edge is again
    // 460.
    EXPECT_EQ(otherExit().left, 100 + (1040 - 319) / 2);
    EXPECT_EQ(otherExit().ImgOK.width, 70);

    struct Case {
        SystemVersion version;
        int alpha;
    };
    for (const Case c : {Case{{2, 5, 1}, 200}, Case{{2, 6, 1}, 200}, Case{{2, 10, 0}, 255}, Case{{1, 5, 0}, 255}}) {
        fakes.screen.version = c.version;
        // The dialog is still visible from the previous step, and a toggle alone would hide it.
        // Unloading first makes the toggle load and show it under the new version.
        UnloadExitDialog(client);
        ToggleExitDialog(client);
        EXPECT_EQ(exitDialog().alpha, c.alpha) << c.version.major;
    }
}

TEST_F(ExitDialogsTest, ConfirmingWithTheSocketClosedSkipsTheLeaveFrameButReturnsToTheLobby)
{
    ToggleExitDialog(client);
    const std::int64_t start = fakes.loop.nowMs();
    ExitDialogConfirm(client);
    EXPECT_TRUE(fakes.socket.sent.empty());
    // Measured on the fake loop's clock; 400 ms is the pause that follows a leave frame.
    EXPECT_LT(fakes.loop.nowMs() - start, 400) << "no leave pause without a connection";
    EXPECT_TRUE(called("clearSeatsForIdle"));
    EXPECT_TRUE(called("resetTable"));
    EXPECT_TRUE(called("minimise"));
    EXPECT_TRUE(lobbyRestored());
    EXPECT_FALSE(exitDialog().loaded);
    EXPECT_FALSE(client.core.TablePrepared);
}

TEST_F(ExitDialogsTest, ThePlugInHearsOfTheExitAQuarterSecondBeforeTheLeaveFrame)
{
    connectAndLogIn();
    client.core.table.pluginLoaded.replace([] { return true; });
    std::int64_t toldAt = -1;
    std::int64_t leaveAt = -1;
    client.core.table.pluginUpdataMyProp.replace([&](bool on) {
        EXPECT_FALSE(on);
        // Proves the order: the plug-in is told, with false, while nothing has been sent yet.
        EXPECT_TRUE(fakes.socket.sent.empty());
        toldAt = fakes.loop.nowMs();
    });
    fakes.lobby.onDelivered = [&](const MemoryLobbyLink::Delivery&) {
        if (leaveAt < 0 && !fakes.socket.sent.empty()) leaveAt = fakes.loop.nowMs();
    };
    ToggleExitDialog(client);
    const std::int64_t sentBefore = static_cast<std::int64_t>(fakes.socket.sent.size());
    ExitDialogConfirm(client);
    // The confirmation adds exactly 272 elements. As the log was empty when the plug-in was told,
    // indexes 3 and 15 below fall inside this frame.
    ASSERT_EQ(fakes.socket.sent.size() - std::size_t(sentBefore), 272u);
    EXPECT_EQ(fakes.socket.sent[3], MsgReady);
    EXPECT_EQ(fakes.socket.sent[15], 0);
    EXPECT_GE(toldAt, 0);
    // The two waits add up: 250 ms between the plug-in call and the frame, then 400 ms after it,
    // so at least 650 ms in all.
    EXPECT_GE(fakes.loop.nowMs() - toldAt, 250 + 400);
}

TEST_F(ExitDialogsTest, ConfirmingWithoutALobbyWindowEndsTheProgram)
{
    fakes.lobby.removeWindow(kLobby);
    ToggleExitDialog(client);
    // The end of the program surfaces as a ProgramEnded exception, which lets the test observe it
    // and carry on.
    EXPECT_THROW(ExitDialogConfirm(client), ProgramEnded);
}

TEST_F(ExitDialogsTest, TheMessageDialogsCancelOnlyMarksTheTableAsLeft)
{
    connectAndLogIn();
    SetOtherExitText(client, QStringLiteral("网络已断开,请退出大厅重新登陆游戏"));
    ShowOtherExitCentred(client);
    EXPECT_TRUE(otherExit().topmost);
    OtherExitCancel(client);
    EXPECT_TRUE(client.core.LeftTable);
    EXPECT_FALSE(otherExit().loaded);
    // Cancel keeps the connection open and the seats untouched, whereas OK closes the socket in
    // the next test.
    EXPECT_EQ(fakes.socket.state(), TcpSocket::Connected);
    EXPECT_FALSE(called("clearSeatsForIdle"));
    // Loaded anew, the dialog has no text of its own.
    ShowOtherExitCentred(client);
    EXPECT_TRUE(otherExit().Label1.isEmpty());
}

TEST_F(ExitDialogsTest, TheMessageDialogsOkLeavesTheTableAndHandsBackToTheLobby)
{
    connectAndLogIn();
    SetOtherExitText(client, "x");
    ShowOtherExitCentred(client);
    OtherExitOk(client);
    EXPECT_TRUE(client.core.LeftTable);
    EXPECT_FALSE(client.core.TablePrepared);
    EXPECT_EQ(fakes.socket.state(), TcpSocket::Closed);
    EXPECT_TRUE(called("resetHandStateFull"));
    EXPECT_FALSE(otherExit().loaded);
    EXPECT_TRUE(lobbyRestored());
}

TEST_F(ExitDialogsTest, TheReturnToIdleUnloadsTheExitDialog)
{
    ToggleExitDialog(client);
    // The dialog is visible at this point, so the reset has to unload it and not merely leave it
    // hidden.
    ResetToIdle(client);
    EXPECT_FALSE(exitDialog().loaded);
}

}  // namespace
}  // namespace pexadu::testing
