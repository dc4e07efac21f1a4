/*
 * Talks to the lobby window, which is found by the caption from the launch line, and carries out
 * what the lobby asks of the table. Requests enter at LobbyWindowProc, which reports the current
 * state, leaves the table through SendLeave and ResetToIdle, or connects anew in ConnectAgain. A
 * system command that cannot be delivered ends the program, whereas the result of a posted notice
 * is not looked at.
 */
#include "core/Lobby.h"

#include "core/Core.h"
#include "core/Leave.h"
#include "core/Rings.h"

namespace pexadu {
namespace {

std::string Caption(const Core& client)
{
    return client.core.launch.LobbyCaption.toStdString();
}

// Restore and minimise treat a blank caption as no lobby at all.
void SendSystemCommand(Core& client, std::uint32_t command)
{
    // Returning before the send matters: a failed send ends the program, which must not happen to
    // a client started without a lobby caption.
    if (client.core.launch.LobbyCaption.trimmed().isEmpty()) return;
    if (!client.sys.lobby.send(Caption(client), WindowMessage{kWmSysCommand, command, 0})) {
        client.sys.programEnd.endProgram(EndReason::LobbyGone, "the lobby window is gone");
    }
}

// Leaving the table on the lobby's request. A request that reaches us while a leave is already
// pausing only returns to idle: the leave frame has been written once.
void LeaveTableForLobby(Core& client)
{
    if (client.sys.socket.state() == TcpSocket::Connected) {
        client.core.jobs.linkCheck.stop();
        client.core.jobs.linkCheck.ticks = 0;
        if (!client.core.LeaveInProgress) SendLeave(client);
    }
    // Runs without a connection too, so the table is cleared even when there was nobody to send a
    // leave frame to.
    ResetToIdle(client);
}

void ConnectAgain(Core& client)
{
    auto& core = client.core;
    core.ProxyHandshakeDone = true;
    if (core.launch.ProxyType == PROXY_DIRECT) {
        // The rings, the old socket and the login flag are reset before connectTo, so that nothing
        // of the previous connection carries over into the new one.
        ResetRings(client);
        if (client.sys.socket.state() != TcpSocket::Closed) client.sys.socket.close();
        core.LoginWrittenOnConnection = false;
        client.sys.socket.connectTo(core.launch.ServerAddr.Host, core.launch.ServerAddr.Port);
        core.TimerBong->setEnabled(true);
        core.jobs.connectWait.start();
    } else if (core.launch.ProxyType == PROXY_SOCKS5) {
        // The direct path starts connectWait after connectTo; here it is stopped before the proxy
        // connection begins. A proxy type other than these two starts no connection, though the
        // button and the clock below are still reset.
        core.jobs.connectWait.stop();
        core.table.connectToSock5Server();
    }
    core.table.resetReadyButton();
    core.table.hideTurnClock();
}

}  // namespace

bool LobbyWindowExists(Core& client)
{
    return client.sys.lobby.windowExists(Caption(client));
}

void PostToLobby(Core& client, std::uint32_t message)
{
    client.sys.lobby.post(Caption(client), WindowMessage{message, 0, 0});
}

void RestoreLobby(Core& client)
{
    SendSystemCommand(client, kScRestore);
}

void MinimizeLobby(Core& client)
{
    SendSystemCommand(client, kScMinimize);
}

void EndUnlessLobbyExists(Core& client)
{
    // A blank caption gets no exemption here, unlike in SendSystemCommand: the answer of the
    // window search alone decides.
    if (!LobbyWindowExists(client)) {
        client.sys.programEnd.endProgram(EndReason::LobbyGone, "the lobby window is gone");
    }
}

bool LobbyWindowProc(Core& client, const WindowMessage& message)
{
    const auto& core = client.core;
    switch (message.msg) {
    case LOBBY_MSG_IN_HAND:
        // With no lobby to answer, the message still counts as handled.
        if (!LobbyWindowExists(client)) return true;
        PostToLobby(client, core.InHand ? LOBBY_MSG_IN_HAND : LOBBY_MSG_IDLE);
        return true;
    case LOBBY_MSG_CONNECTED:
        if (!LobbyWindowExists(client)) return true;
        // A pending login is reported ahead of a running hand. Only a client with neither is taken
        // out of its table, and its idle notice follows once the leave and the reset are done.
        if (core.LoginPending) {
            PostToLobby(client, LOBBY_MSG_LOGIN_PENDING);
        } else if (core.InHand) {
            PostToLobby(client, LOBBY_MSG_IN_HAND);
        } else {
            LeaveTableForLobby(client);
            PostToLobby(client, LOBBY_MSG_IDLE);
        }
        return true;
    case LOBBY_MSG_IDLE:
        // Leaves even in the middle of a hand. The window is looked up afterwards, because the
        // lobby may close while the leave pauses.
        LeaveTableForLobby(client);
        if (LobbyWindowExists(client)) PostToLobby(client, LOBBY_MSG_IDLE);
        return true;
    case LOBBY_MSG_CONNECTING:
        ConnectAgain(client);
        return true;
    default:
        return false;
    }
}

}  // namespace pexadu
