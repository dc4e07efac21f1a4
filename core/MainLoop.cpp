/*
 * Drives the client's recurring work from one timer: each tick advances the job counters, then
 * runs the jobs that are switched on and due, in a fixed order. SendJob moves frames from the send
 * ring to the socket, and ReceiveJob hands frames from the receive ring to the table.
 * ConnectWaitJob writes the login record once the socket connects, which lets SendJob start
 * sending and switches on LinkCheckJob; that job starts the reconnect driver when the connection
 * is gone. InstallMainLoop must run before TimerBongTick, since it creates the timer that function
 * switches.
 */
#include "core/MainLoop.h"

#include <QDebug>

#include "core/Core.h"
#include "core/Leave.h"
#include "core/Lobby.h"
#include "core/Protocol.h"
#include "core/Rings.h"

namespace pexadu {
namespace {

constexpr int HELD_CIGARETTE_KIND = 129;
constexpr int HELD_RENDERED_KIND = 386;

int ItemCommandKind(const GameFrame& frame)
{
    // Bytes 8 and 9 form a big-endian number whose low three bits are dropped: bytes 4 and 8 give
    // 1032, and 1032 / 8 is kind 129.
    return (frame[8] * 256 + frame[9]) / 8;
}

bool IsLeaveFrame(const GameFrame& frame)
{
    // The ready message shares number 16, so the Result byte must be tested too.
    return frame[frame::MsgNo] == MsgLeave && frame[frame::Result] == 0;
}

void SendJob(Core& client)
{
    auto& core = client.core;
    if (SendBytesWaiting(client) < static_cast<std::int32_t>(FRAME_SIZE)) {
        // Nothing whole is waiting, so the job switches itself off; SendFrame switches it on
        // again. While the link is down or the login is unwritten, it stays on and the frames stay
        // queued.
        core.jobs.send.stop();
    } else if (client.sys.socket.state() == TcpSocket::Connected && core.LoginWrittenOnConnection) {
        GameFrame frame;
        // At most one frame leaves per run. It is out of the ring before the checks below, so a
        // late or held frame is not offered again.
        TakeSendFrame(client, frame);
        const bool itemCommand = frame[frame::MsgNo] == MsgItemCommand;
        if (frame[frame::MsgNo] == MsgAction && TurnEndWaiting(client)) {
            // The server has ended the turn this answers and would refuse it; the frame that says
            // so puts the hand right.
            SayActionNotSent(frame);
        } else if (itemCommand && core.HoldCigarette && ItemCommandKind(frame) == HELD_CIGARETTE_KIND) {
            // Clearing the flag holds back a single frame; the next one of this kind goes to the
            // server unless the flag is set again.
            core.HoldCigarette = false;
            core.HeldCigaretteFrame = frame;
        } else if (itemCommand && core.HoldRendered && ItemCommandKind(frame) == HELD_RENDERED_KIND) {
            core.HoldRendered = false;
            core.HeldRenderedFrame = frame;
        } else {
            client.sys.socket.send(frame);
            if (IsLeaveFrame(frame)) {
                EndUnlessLobbyExists(client);
                core.table.minimise();
                RestoreLobby(client);
            }
        }
    }
    core.jobs.send.ticks = 0;
}

void DeadLink(Core& client)
{
    auto& core = client.core;
    EndUnlessLobbyExists(client);
    core.table.clearSysmsg(0);
    core.table.addSysmsg(0, QStringLiteral("已经与服务器断开连接，请重新入座！"));
    HandBackToLobbyAndClearTable(client);
}

void ReceiveJob(Core& client)
{
    auto& core = client.core;
    if (client.core.InHand) {
        // This counts runs of the receive job during a hand, not timer ticks. Any frame taken
        // below zeroes it, even one that is put back.
        ++core.DeadLinkTicks;
        if (core.DeadLinkTicks >= DEAD_LINK_LIMIT) {
            DeadLink(client);
            core.DeadLinkTicks = 0;
        }
    }
    std::int32_t headWas = 0;
    if (TakeRecvFrame(client, headWas)) {
        if (core.message[frame::MsgNo] == MsgPlayerLeft && client.core.SettlementPending) {
            // Held aside rather than at the head, so the results behind it still arrive and
            // complete the settlement that it waits for.
            if (core.table.holdPlayerLeft)
                core.table.holdPlayerLeft(core.message);
            else
                PutBackRecvFrame(client, headWas);
        } else {
            core.table.jiema(core.message);
        }
        if (client.core.InHand) core.DeadLinkTicks = 0;
    }
    // With another whole frame waiting the count restarts at 1, so a backlog drains a tick sooner
    // per frame when the period is longer than one tick.
    core.jobs.recv.ticks = RecvBytesWaiting(client) >= static_cast<std::int32_t>(FRAME_SIZE) ? 1 : 0;
}

void ConnectWaitJob(Core& client)
{
    auto& core = client.core;
    PostToLobby(client, LOBBY_MSG_CONNECTING);
    if (client.sys.socket.state() == TcpSocket::Connected) {
        client.core.LoginPending = true;
        PostToLobby(client, LOBBY_MSG_CONNECTED);
        // Written straight to the socket, ahead of whatever the send ring holds. After a reconnect
        // attempt LoginFrame holds the reconnect request, so this same line sends that instead.
        client.sys.socket.send(core.LoginFrame);
        core.LoginWrittenOnConnection = true;
        core.jobs.linkCheck.start();
        core.jobs.connectWait.stop();
        core.table.pluginRecState(3, true);
    }
    core.jobs.connectWait.ticks = 0;
}

void ChatBlinkJob(Core& client)
{
    auto& core = client.core;
    if (core.ChatBlinkCount > 0) {
        // Even counts light the button and odd ones darken it: from 4 it goes on, off, on, off,
        // and the last run also stops the job.
        core.table.setChatButtonHover(core.ChatBlinkCount % 2 == 0);
        --core.ChatBlinkCount;
    }
    if (core.ChatBlinkCount <= 0) {
        core.table.setChatButtonHover(false);
        core.jobs.chatBlink.stop();
        core.jobs.chatBlink.ticks = 0;
    }
}

void LinkCheckJob(Core& client)
{
    auto& core = client.core;
    if (client.sys.socket.state() != TcpSocket::Connected) {
        core.table.pluginRecState(3, false);
        EndUnlessLobbyExists(client);
        if (client.core.ReconnectAllowed) {
            // Closes the gate of the turn and continue countdowns until a login is confirmed
            // again. The link check stays off until ConnectWaitJob sees a new connection.
            client.core.LoggedIn = false;
            core.jobs.linkCheck.stop();
            core.jobs.linkCheck.ticks = 0;
            core.table.loadReconnectDriver();
        }
    }
    core.jobs.linkCheck.ticks = 0;
}

// Runs a job when it is due, then restarts a counter that has reached its period.
template <typename Run>
void Step(Job& job, int period, bool gate, Run run, bool resetCounter = true)
{
    if (job.flag && gate && job.ticks >= period) run();
    // The count restarts even if the flag or gate kept the job from running, so missed runs are
    // not made up later.
    if (resetCounter && job.ticks >= period) job.ticks = 0;
}

// Switches TimerBong on again when the tick ends, whichever way it ends.
struct TimerBackOn {
    Timer& timer;
    ~TimerBackOn() { timer.setEnabled(true); }
};

}  // namespace

void InstallMainLoop(Core& client)
{
    auto& core = client.core;
    core.TimerBong = client.sys.loop.createTimer();
    core.TimerBong->setInterval(TICK_MS);
    // The tick reaches the table only through the core's seams, which count their calls.
    core.TimerBong->setQuiet(true);
    core.TimerBong->onTick = [&client] { TimerBongTick(client); };
    core.TimerKeepAlive = client.sys.loop.createTimer();
    core.TimerKeepAlive->setInterval(KEEP_ALIVE_MS);
    core.TimerKeepAlive->onTick = [&client] { KeepAliveTick(client); };
    client.sys.socket.onDataArrival = [&client](std::size_t) { OnDataArrival(client); };
    client.sys.socket.onClose = [&client] { OnSocketClose(client); };
}

void TimerBongTick(Core& client)
{
    auto& core = client.core;
    auto& jobs = core.jobs;
    core.TimerBong->setEnabled(false);
    TimerBackOn backOn{*core.TimerBong};

    // All counts advance before any job runs, so a zero that one job writes is not raised again
    // within the same tick.
    for (Job* job : {&jobs.send, &jobs.recv, &jobs.connectWait, &jobs.chatBlink, &jobs.turnTimer,
                     &jobs.continueTimer, &jobs.linkCheck}) {
        ++job->ticks;
    }
    // Sending comes before receiving, so a frame that ends the turn may still be undispatched
    // here; SendJob looks for one before it lets an action go.
    Step(jobs.send, SEND_PERIOD, true, [&] { SendJob(client); });
    Step(jobs.recv, RECV_PERIOD, true, [&] { ReceiveJob(client); });
    Step(jobs.connectWait, CONNECT_WAIT_PERIOD, true, [&] { ConnectWaitJob(client); });
    Step(jobs.chatBlink, CHAT_BLINK_PERIOD, true, [&] { ChatBlinkJob(client); });
    // The turn countdown keeps counting while it does not run; whoever starts it zeroes it.
    Step(jobs.turnTimer, TURN_TIMER_PERIOD, client.core.LoggedIn, [&] {
        jobs.turnTimer.ticks = 0;
        core.table.turnCountdownTick();
    }, false);
    Step(jobs.continueTimer, CONTINUE_TIMER_PERIOD, client.core.LoggedIn, [&] {
        jobs.continueTimer.ticks = 0;
        core.table.continueCountdownTick();
    });
    Step(jobs.linkCheck, LINK_CHECK_PERIOD, true, [&] { LinkCheckJob(client); });
    // The plug-in's jobs, on its ready flag alone.
    core.table.pluginJobs();
}

}  // namespace pexadu
