#include "core/Leave.h"

#include "core/Client.h"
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

void StopJobs(Client& client)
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

void SendLeave(Client& client)
{
    auto& core = client.core;
    GameFrame leave{};
    leave[frame::MsgNo] = MsgLeave;
    leave[frame::SeatBit] = core.table.ownServerSeat();

    client.game.LeftTable = true;
    StopJobs(client);
    core.TimerBong->setEnabled(false);
    core.TimerKeepAlive->setEnabled(false);

    if (client.sys.socket.state() == TcpSocket::Connected) client.sys.socket.send(leave);

    core.LeaveInProgress = true;
    WaitSeconds(client.sys.loop, client.game.Reconnected ? LEAVE_PAUSE_AFTER_RECONNECT_SECONDS : LEAVE_PAUSE_SECONDS);
    core.LeaveInProgress = false;

    client.game.ReconnectAllowed = false;
    core.table.hideSeatChangeDisplay();
}

void ResetToIdle(Client& client)
{
    auto& core = client.core;
    auto& game = client.game;
    game.InHand = false;
    core.table.disableReadyButton();
    StopJobs(client);
    core.TimerBong->setEnabled(false);
    core.TimerKeepAlive->setEnabled(false);
    core.table.clearSysmsg(0);
    core.table.clearSysmsg(1);

    client.sys.socket.close();
    core.LoginWrittenOnConnection = false;
    core.TimerKeepAlive->setInterval(KEEP_ALIVE_MS);
    game.SettlementPending = false;
    game.LoginPending = false;

    auto& loop = client.sys.loop;
    loop.pumpUntil([&] { return client.sys.socket.state() != TcpSocket::Connected; },
                   loop.nowMs() + CLOSE_WAIT_LIMIT_MS);

    core.table.clearSeatsForIdle();
    core.table.settlementToIdle();
    game.UserInfoCount = 0;
    game.HandNumber = 0;
    core.table.minimise();
    game.TimeoutCount = 0;
    game.AwayNoTimeouts = false;
    core.table.unloadExitDialog();
    core.table.showReadyButtonPicture();
    game.FirstHand = true;
    if (client.items.loaded() && client.items.ExitGameDll) client.items.ExitGameDll(0);
    core.table.clearChatAndWealthMarks();
}

void HandBackToLobbyAndClearTable(Client& client)
{
    auto& core = client.core;
    core.table.minimise();
    RestoreLobby(client);
    client.game.TablePrepared = false;
    ResetToIdle(client);
    core.table.resetHandStateFull();
    core.table.resetTable();
}

void DropConnection(Client& client)
{
    auto& core = client.core;
    core.TimerBong->setEnabled(false);
    client.game.LeftTable = true;
    core.table.enableReadyButton();
    core.table.clearOtherSeatsForDrop();
    client.sys.socket.close();
    core.LoginWrittenOnConnection = false;
    SleepSeconds(client.sys.loop, DROP_PAUSE_SECONDS);
    client.game.HandNumber = 0;
    ResetRings(client);
    client.game.UserInfoCount = 0;
    core.table.showOtherExitCentred();
}

}  // namespace pexadu
