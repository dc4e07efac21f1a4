/*
 * Ends the client's stay at a table. SendLeave tells the server and pauses, ResetToIdle closes the
 * socket and clears the table's state, and HandBackToLobbyAndClearTable puts the lobby in front
 * around that reset. DropConnection closes without a leave frame and finishes with the message
 * dialog. All of them change the one shared Core, and event handlers can run during SendLeave's
 * pause, so flags have to be right before the wait begins.
 */
#include "core/Leave.h"

#include "core/Core.h"
#include "core/Lobby.h"
#include "core/Protocol.h"
#include "core/Rings.h"
#include "core/Waits.h"

namespace pexadu {
namespace {

constexpr float LEAVE_PAUSE_SECONDS = 0.4f;
constexpr float LEAVE_PAUSE_AFTER_RECONNECT_SECONDS = 0.8f;
constexpr float DROP_PAUSE_SECONDS = 2.0f;
// Closing our own socket takes effect at once; the bound only keeps a broken socket from
// holding the window for ever.
constexpr std::int64_t CLOSE_WAIT_LIMIT_MS = 5000;

void StopJobs(Core& client)
{
    auto& jobs = client.core.jobs;
    jobs.send.stop();
    jobs.recv.stop();
    jobs.connectWait.stop();
    jobs.chatBlink.stop();
    jobs.linkCheck.stop();
    jobs.linkCheck.ticks = 0;
    jobs.turnTimer.stop();
    jobs.continueTimer.stop();
}

}  // namespace

void SendLeave(Core& client)
{
    auto& core = client.core;
    GameFrame leave{};
    leave[frame::MsgNo] = MsgLeave;
    leave[frame::SeatBit] = core.table.ownServerSeat();

    client.core.LeftTable = true;
    StopJobs(client);
    core.TimerBong->setEnabled(false);
    core.TimerKeepAlive->setEnabled(false);

    // StopJobs has halted the send job, so the frame goes directly to the socket. Without a
    // connection it is not written, yet the pause still follows.
    if (client.sys.socket.state() == TcpSocket::Connected) client.sys.socket.send(leave);

    // A lobby request can arrive while the wait pumps events. LeaveTableForLobby reads this flag
    // and then skips a second leave frame, but it still runs ResetToIdle inside this wait.
    core.LeaveInProgress = true;
    WaitSeconds(client.sys.loop, client.core.Reconnected ? LEAVE_PAUSE_AFTER_RECONNECT_SECONDS : LEAVE_PAUSE_SECONDS);
    core.LeaveInProgress = false;

    client.core.ReconnectAllowed = false;
    core.table.hideSeatChangeDisplay();
}

void ResetToIdle(Core& client)
{
    auto& core = client.core;
    core.InHand = false;
    core.table.disableReadyButton();
    StopJobs(client);
    core.TimerBong->setEnabled(false);
    core.TimerKeepAlive->setEnabled(false);
    core.table.clearSysmsg(0);
    core.table.clearSysmsg(1);

    client.sys.socket.close();
    core.LoginWrittenOnConnection = false;
    core.TimerKeepAlive->setInterval(KEEP_ALIVE_MS);
    core.SettlementPending = false;
    core.LoginPending = false;

    auto& loop = client.sys.loop;
    // Waits for any state other than Connected, for at most 5000 ms, before the seats are cleared.
    loop.pumpUntil([&] { return client.sys.socket.state() != TcpSocket::Connected; },
                   loop.nowMs() + CLOSE_WAIT_LIMIT_MS);

    core.table.clearSeatsForIdle();
    core.table.settlementToIdle();
    core.UserInfoCount = 0;
    core.HandNumber = 0;
    core.table.minimise();
    core.TimeoutCount = 0;
    core.AwayNoTimeouts = false;
    core.table.unloadExitDialog();
    core.table.showReadyButtonPicture();
    core.FirstHand = true;
    client.core.table.pluginExitGameDll(0);
    core.table.clearChatAndWealthMarks();
}

void HandBackToLobbyAndClearTable(Core& client)
{
    auto& core = client.core;
    core.table.minimise();
    // Comes before ResetToIdle, whose wait for the socket can take seconds, so the player has the
    // lobby window back meanwhile. A lobby that is gone ends the program here.
    RestoreLobby(client);
    client.core.TablePrepared = false;
    ResetToIdle(client);
    core.table.resetHandStateFull();
    core.table.resetTable();
}

void DropConnection(Core& client)
{
    auto& core = client.core;
    core.TimerBong->setEnabled(false);
    // Set directly, as SendLeave is not part of this path.
    client.core.LeftTable = true;
    core.table.enableReadyButton();
    core.table.clearOtherSeatsForDrop();
    client.sys.socket.close();
    core.LoginWrittenOnConnection = false;
    // The pause lies between closing the socket and resetting the rings, the counters and the
    // dialog.
    SleepSeconds(client.sys.loop, DROP_PAUSE_SECONDS);
    client.core.HandNumber = 0;
    ResetRings(client);
    client.core.UserInfoCount = 0;
    core.table.showOtherExitCentred();
}

}  // namespace pexadu
