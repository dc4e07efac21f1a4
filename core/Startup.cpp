/*
 * Takes the client from its command line to a registered, minimised table window, and handles that
 * window's minimising, restoring and closing. StartUp wraps RunStartUp, which clears rings and
 * flags, fits the window, parses the launch line, opens the connection and then finishes the
 * layout. Failures thrown on the way end in StartUp, which restores the lobby and ends the
 * program. The flags live in client.core, and the window is reached through the calls of
 * core.table. Routing of lobby messages is switched on as the last step of start-up and off as the
 * first step of ShutDown.
 */
#include "core/Startup.h"

#include <QDebug>
#include <stdexcept>

#include "core/Core.h"
#include "core/Lobby.h"
#include "core/LoginFrame.h"
#include "core/MainLoop.h"
#include "core/Rings.h"
#include "core/WindowRegistration.h"

namespace pexadu {
namespace {

constexpr int DesignWidth = 1024;
constexpr int DesignHeight = 768;
// The frame adds 8 pixels left, right and below and 20 above: 8 + 1024 + 8 = 1040 and 20 + 768 + 8
// = 796.
constexpr int FramedWidth = 1040;
constexpr int FramedHeight = 796;
constexpr int FrameLeft = 8;
constexpr int FrameTop = 20;
// Both ratios come to 0.78125, so the reduced table keeps its 4:3 shape.
constexpr float ReducedScaleX = 800.0f / 1024.0f;
constexpr float ReducedScaleY = 600.0f / 768.0f;
constexpr std::int16_t CountdownPresetNormal = 10;
constexpr std::int16_t CountdownPresetWithCaptions = 1;

// Carries a bad launch line or login frame out of RunStartUp; StartUp catches it as a
// std::exception and logs its text.
struct StartupFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Must run before Connect: replacing core.jobs afterwards would drop the connectWait job that the
// direct route starts.
void ClearStartFlags(Core& client)
{
    auto& core = client.core;
    core.jobs = MainLoopJobs{};
    core.SettlementPending = false;
    core.SeatChangeArmed = false;
    core.table.hideSeatChangeDisplay();
    core.AwayMode = false;
    core.CountdownPreset = CountdownPresetNormal;
    core.AwayQuickPlay = false;
    core.ChatAllowed = true;
    core.MyTurn = false;
    core.LoginPending = false;
    core.AwayNoTimeouts = false;
    core.MusicOn = core.SystemSoundOn = core.FunctionSoundOn = true;
    core.BlueTable = false;
    core.FirstHand = true;
    core.DeadLinkTicks = 0;
    core.TablePrepared = false;
    core.ChatBlinkCount = 0;
    core.UserInfoCount = 0;
    core.HandDealt = false;
    core.ReconnectAllowed = false;
    core.DealtAccounts = {};
    core.HandNumber = 0;
}

void Connect(Core& client)
{
    auto& core = client.core;
    const auto& launch = core.launch;
    core.TimerBong->setEnabled(false);
    // Suits the direct route, which has no handshake; ConnectToSock5Server sets it back to false
    // until the CONNECT is granted.
    core.ProxyHandshakeDone = true;
    // Built before either route opens, because a granted proxy negotiation sends LoginFrame
    // straight from its reply handling.
    core.LoginFrame = BuildLoginFrame(launch.LoginAccount, launch.LoginTicket);
    if (launch.ProxyType == PROXY_DIRECT) {
        core.LoginWrittenOnConnection = false;
        client.sys.socket.connectTo(launch.ServerAddr.Host, launch.ServerAddr.Port);
        core.TimerBong->setEnabled(true);
        core.jobs.connectWait.start();
    } else if (launch.ProxyType == PROXY_SOCKS5) {
        core.jobs.connectWait.stop();
        // TimerBong stays off here: the grant, which can come after this call has returned,
        // switches it on.
        core.table.connectToSock5Server();
    }
}

void RunStartUp(Core& client, const QString& commandLine)
{
    auto& core = client.core;
    auto& table = core.table;
    ResetRings(client);

    if (!client.sys.instance.acquire()) {
        client.sys.dialogs.messageBox("Pexadu已经运行！", "警告");
        RestoreLobby(client);
        client.sys.programEnd.endProgram(EndReason::SecondInstance, "another client is running");
    }

    ClearStartFlags(client);
    const WindowFit fit = FitWindowToScreen(client.sys.screen.widthPixels(), client.sys.screen.heightPixels());
    core.ScaleX = fit.scaleX;
    core.ScaleY = fit.scaleY;
    table.placeWindow(fit.windowLeft, fit.windowTop, fit.windowWidth, fit.windowHeight, fit.tableLeft,
                      fit.tableTop, fit.tableWidth, fit.tableHeight, fit.framed);
    // One screen dimension below the design size reduces both scales, so testing ScaleX alone is
    // enough.
    if (core.ScaleX < 1.0f) table.useReducedLayout(core.ScaleY);
    table.startSound();

    table.initResourceTables();

    const ParsedLaunchLine parsed = ParseLaunchLine(commandLine);
    if (parsed.isEmpty) {
        client.sys.dialogs.messageBox("本游戏需从游戏大厅中启动！", "警告");
        client.sys.programEnd.endProgram(EndReason::NotFromLobby, "started without a launch line");
    }
    // Fields before a bad one are in effect, as they were read in turn: the lobby caption among
    // them decides whether the failure can restore the lobby window.
    core.launch = *parsed.line;
    if (parsed.error) throw StartupFailure(parsed.error->reason);

    // The connection needs only the launch line: it is opened first, and the table is laid out
    // while it comes up. The login goes out from the main loop, which runs only once the start-up
    // is over, so the server, the lobby and the player see every step in the same order.
    try {
        Connect(client);
    } catch (const LoginFrameError& error) {
        throw StartupFailure(error.what());
    }

    table.layOutSeatsAndButtons();
    table.setOwnAccount(core.launch.LoginAccount);
    table.showPlaceName(core.launch.PlaceName, core.ScaleX < 1.0f);

    table.clearSysmsg(0);
    table.addSysmsg(0, QStringLiteral("正在连接服务器..."));

    RestoreLobby(client);
    table.showMinimised();
    if (core.launch.UseCaptions) {
        table.setCaption(core.launch.WindowCaption);
        // Replaces the 10 set by ClearStartFlags with 1; OnTableRestored puts 10 back.
        client.core.CountdownPreset = CountdownPresetWithCaptions;
        client.core.AwayMode = false;
    } else {
        core.launch.LobbyCaption = QString::fromUtf8(kDefaultLobbyCaption);
    }
    table.layOutCardsAndTable();
    client.core.Reconnected = false;

    const std::string caption = core.launch.UseCaptions ? core.launch.WindowCaption.toStdString() : kDesignCaption;
    RegisterTableWindow(client, caption);
    core.LobbyMessagesRouted = true;
}

}  // namespace

// Width and height are judged separately, and the window stays at 0, 0. A 1920 x 1080 screen gives
// a framed 1040 x 796 window with the table at 8, 20; 1024 x 768 is filled exactly, unframed at
// scale 1; 1280 x 720 gives a framed 1040 x 720 window with the table at 8, 0 and both scales at
// 0.78125.
WindowFit FitWindowToScreen(int screenWidth, int screenHeight)
{
    WindowFit fit;
    if (screenHeight > DesignHeight) {
        fit.windowHeight = FramedHeight;
        fit.tableHeight = DesignHeight;
        fit.tableTop = FrameTop;
        fit.framed = true;
    } else {
        fit.windowHeight = fit.tableHeight = screenHeight;
    }
    if (screenWidth > DesignWidth) {
        fit.windowWidth = FramedWidth;
        fit.tableWidth = DesignWidth;
        fit.tableLeft = FrameLeft;
        fit.framed = true;
    } else {
        fit.windowWidth = fit.tableWidth = screenWidth;
    }
    if (screenHeight < DesignHeight || screenWidth < DesignWidth) {
        fit.scaleX = ReducedScaleX;
        fit.scaleY = ReducedScaleY;
    }
    return fit;
}

void StartUp(Core& client, const QString& commandLine)
{
    try {
        RunStartUp(client, commandLine);
    } catch (const ProgramEnded&) {
        // Passed on ahead of the general handler, so an end already decided inside RunStartUp is
        // not logged and ended again as a start-up failure.
        throw;
    } catch (const std::exception& failure) {
        qWarning("start-up failed: %s", failure.what());
        RestoreLobby(client);
        client.sys.programEnd.endProgram(EndReason::StartupError, "start-up failed");
    }
}

void OnTableMinimised(Core& client)
{
    client.core.table.hideBubblesAndDetails();
}

// Coming back to the table cancels the away state: its flags, the shortened countdown and the
// count of timeouts are all reset, and the lobby window makes way.
void OnTableRestored(Core& client)
{
    auto& core = client.core;
    client.core.table.restore();
    MinimizeLobby(client);
    core.AwayMode = false;
    core.CountdownPreset = CountdownPresetNormal;
    core.AwayQuickPlay = false;
    core.AwayNoTimeouts = false;
    client.core.table.pluginFixBuffPos();
    core.TimeoutCount = 0;
    // While HandNumber is still 0, as start-up leaves it, the bubbles hidden on minimising are not
    // brought back.
    if (core.HandNumber > 0) client.core.table.reshowBubbles();
}

// The order matters: the plug-in gets its exit call before its object is released, and endProgram
// comes last, once the windows are closed and both timers are off.
void ShutDown(Core& client, const std::string& why)
{
    client.core.LobbyMessagesRouted = false;
    StopRegisteringTableWindow(client);
    client.sys.lobby.unregisterWindow();
    client.core.table.stopSound();
    client.core.table.pluginExitGameDll(1);
    client.core.table.pluginRelease();
    client.core.table.closeAllWindows();
    client.core.TimerBong->setEnabled(false);
    client.core.TimerKeepAlive->setEnabled(false);
    client.sys.programEnd.endProgram(EndReason::Normal, why);
}

}  // namespace pexadu
