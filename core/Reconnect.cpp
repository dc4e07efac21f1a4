/*
 * Brings a lost connection back by repeated attempts, or hands the player back to the lobby.
 * LoadReconnectDriver starts a cycle: TimerReconnect counts down, then passes over to TimerCount,
 * whose ticks check the link and make the attempts. ReconnectToServer only begins a connection;
 * the main loop's ConnectWaitJob, or the proxy negotiation, carries it further, and a later
 * TimerCount tick notices the result. The cycle ends in UnloadReconnectDriver when the link is up
 * and in GiveUp otherwise.
 */
#include "core/Reconnect.h"

#include <QDebug>

#include "core/Core.h"
#include "core/ExitDialogs.h"
#include "core/Leave.h"
#include "core/Lobby.h"
#include "core/LoginFrame.h"
#include "core/Socks5.h"

namespace pexadu {
namespace {

QString CountdownText(std::int16_t seconds)
{
    return QString::number(seconds) + QStringLiteral(" 秒后自动重连");
}

void EnsureTimers(Core& client)
{
    auto& driver = client.core.frmReconnect;
    if (!driver.TimerReconnect) {
        driver.TimerReconnect = client.sys.loop.createTimer();
        driver.TimerReconnect->setInterval(RECONNECT_START_MS);
        driver.TimerReconnect->onTick = [&client] { TimerReconnectTick(client); };
    }
    if (!driver.TimerCount) {
        driver.TimerCount = client.sys.loop.createTimer();
        driver.TimerCount->setInterval(RECONNECT_PERIOD_MS);
        driver.TimerCount->onTick = [&client] { TimerCountTick(client); };
    }
}

// The link is back when the socket is connected and, through a proxy, the CONNECT was granted:
// a socket that only reaches the proxy does not carry the game yet.
bool LinkUp(const Core& client)
{
    return client.sys.socket.state() == TcpSocket::Connected && client.core.ProxyHandshakeDone &&
           !ProxyNegotiationRunning(client);
}

void GiveUp(Core& client)
{
    auto& core = client.core;
    client.core.table.pluginExitGameDll(0);
    HandBackToLobbyAndClearTable(client);
    SendLeave(client);
    // TimerReconnect is already off by now, so this ends the cycle, and a later
    // LoadReconnectDriver starts afresh instead of returning early.
    core.frmReconnect.TimerCount->setEnabled(false);
    SetOtherExitText(client, QString::fromUtf8(kReconnectGiveUpText));
    ShowOtherExitCentred(client);
}

}  // namespace

void KeepWholeReceivedFrames(Core& client)
{
    auto& core = client.core;
    // With RecvRead 0 and RecvWrite 700, 700 bytes wait; 700 % 272 is 156, so 544 are kept and
    // RecvWrite moves back to 544. The two whole frames are still dispatched.
    const std::int32_t waiting = (core.RecvWrite + RING_SIZE - core.RecvRead) % RING_SIZE;
    const std::int32_t whole = waiting - waiting % static_cast<std::int32_t>(FRAME_SIZE);
    if (whole != waiting) qWarning("a frame cut off by the lost link is dropped (%d bytes)", int(waiting - whole));
    core.RecvWrite = (core.RecvRead + whole) % RING_SIZE;
}

void ReconnectToServer(Core& client, GameFrame& frame)
{
    auto& core = client.core;
    core.table.clearSysmsg(0);
    core.table.clearSysmsg(1);
    core.table.addSysmsg(0, QStringLiteral("正在重新连接服务器..."));
    TurnIntoReconnect(frame, core.SessionToken[0], core.SessionToken[1], client.core.CurrentGameId);
    // On a direct connection this sends arriving bytes to the receive ring and lets LinkUp succeed
    // without a proxy.
    core.ProxyHandshakeDone = true;
    client.sys.socket.close();
    // Must be false before the new socket connects, or SendJob could put queued frames on the wire
    // ahead of the reconnect request.
    core.LoginWrittenOnConnection = false;
    KeepWholeReceivedFrames(client);
    if (core.launch.ProxyType == PROXY_DIRECT) {
        client.sys.socket.connectTo(core.launch.ServerAddr.Host, core.launch.ServerAddr.Port);
        core.jobs.connectWait.start();
    } else if (core.launch.ProxyType == PROXY_SOCKS5) {
        // ConnectWaitJob looks only at the socket state, so it would write the request to the
        // proxy as soon as that was reached, before the negotiation.
        core.jobs.connectWait.stop();
        ConnectToSock5Server(client, Socks5Purpose::Reconnect);
    }
}

void LoadReconnectDriver(Core& client)
{
    auto& driver = client.core.frmReconnect;
    EnsureTimers(client);
    if (driver.loaded && driver.cycleRunning()) return;
    driver.loaded = true;
    driver.ReconnectAttempts = 0;
    // Starting from 0, the first TimerReconnect tick goes to -1, is set back to 0 and switches
    // TimerCount on at once.
    driver.ReconnectCountdown = 0;
    driver.lbTime = CountdownText(driver.ReconnectCountdown);
    driver.TimerReconnect->setEnabled(true);
    driver.TimerCount->setEnabled(false);
}

void UnloadReconnectDriver(Core& client)
{
    auto& driver = client.core.frmReconnect;
    // The timers are switched off but kept, because TimerCountTick calls this from inside
    // TimerCount's own callback.
    if (driver.TimerReconnect) driver.TimerReconnect->setEnabled(false);
    if (driver.TimerCount) driver.TimerCount->setEnabled(false);
    driver.loaded = false;
    driver.ReconnectAttempts = 0;
    driver.ReconnectCountdown = 0;
    driver.lbTime.clear();
}

void TimerReconnectTick(Core& client)
{
    auto& driver = client.core.frmReconnect;
    --driver.ReconnectCountdown;
    driver.lbTime = CountdownText(driver.ReconnectCountdown);
    if (driver.ReconnectCountdown > 0) return;
    driver.TimerReconnect->setEnabled(false);
    driver.ReconnectCountdown = 0;
    driver.lbTime = CountdownText(0);
    driver.TimerCount->setEnabled(true);
}

void TimerCountTick(Core& client)
{
    auto& driver = client.core.frmReconnect;
    // An attempt through the proxy is still negotiating: it is neither back nor failed yet.
    if (ProxyNegotiationRunning(client)) return;
    if (LinkUp(client)) {
        UnloadReconnectDriver(client);
        return;
    }
    // Ticks spent negotiating with the proxy returned earlier and use up no attempt. After the
    // 21st attempt, the next tick that finds neither a link nor a negotiation gives up.
    if (driver.ReconnectAttempts < RECONNECT_ATTEMPTS_MAX && client.core.InHand) {
        ++driver.ReconnectAttempts;
        ReconnectToServer(client, client.core.LoginFrame);
        return;
    }
    // All attempts made, or the link went between hands, where no attempt is made: a table that
    // can never deal again is handed back with the same notice.
    GiveUp(client);
}

}  // namespace pexadu
