// State of the link to the server and the lobby: rings, main-loop jobs, launch line, timers.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/GameFrame.h"
#include "core/LaunchLine.h"
#include "core/ExitDialogs.h"
#include "core/Reconnect.h"
#include "core/Socks5.h"
#include "core/TableLink.h"
#include "platform/EventLoop.h"

namespace pexadu {

inline constexpr std::int32_t RING_SIZE = 128 * static_cast<std::int32_t>(FRAME_SIZE);  // 34,816
inline constexpr std::int32_t PROXY_RING_SIZE = 1024;
// The send ring holds at most this many unsent frames; one more would overwrite the oldest.
inline constexpr std::int32_t SEND_RING_FRAMES_MAX = 127;

// Periods of the main loop's jobs, in ticks of the 50 ms timer.
inline constexpr int TICK_MS = 50;
inline constexpr int SEND_PERIOD = 1;
inline constexpr int RECV_PERIOD = 2;
inline constexpr int CONNECT_WAIT_PERIOD = 4;
inline constexpr int CHAT_BLINK_PERIOD = 8;
inline constexpr int TURN_TIMER_PERIOD = 20;
inline constexpr int CONTINUE_TIMER_PERIOD = 20;
inline constexpr int LINK_CHECK_PERIOD = 2;
// Receive passes in a row without a frame during a hand before the link counts as dead.
inline constexpr std::int32_t DEAD_LINK_LIMIT = 5000;
inline constexpr int KEEP_ALIVE_MS = 5000;

// A recurring job of the main loop: it runs when its flag is set and its counter has reached
// the period; whoever starts a job sets the flag and puts the counter to 0.
struct Job {
    bool flag = false;
    int ticks = 0;
    void start()
    {
        flag = true;
        ticks = 0;
    }
    void stop() { flag = false; }
};

struct MainLoopJobs {
    Job send;         // SendFlag / SendTicks
    Job recv;         // RecvFlag / RecvTicks
    Job connectWait;  // ConnectWaitFlag / ConnectWaitTicks
    Job chatBlink;    // ChatBlinkFlag / ChatBlinkTicks
    Job turnTimer;    // TurnTimerFlag / TurnTimerTicks
    Job continueTimer;  // ContinueTimerFlag / ContinueTimerTicks
    Job linkCheck;    // LinkCheckFlag / LinkCheckTicks
};

// The session at the table: flags the link and the hand both read and reset.
struct SessionFlags {
    // Connection and login.
    bool LoggedIn = false;
    bool LoginPending = false;
    bool ReconnectAllowed = false;
    bool Reconnected = false;
    // The hand.
    bool InHand = false;
    bool HandDealt = false;
    bool SettlementPending = false;
    bool SeatChangeArmed = false;
    bool MyTurn = false;
    bool TablePrepared = false;
    bool LeftTable = false;
    bool FirstHand = true;
    std::int16_t HandNumber = 0;
    std::int16_t UserInfoCount = 0;
    std::int32_t CurrentGameId = 0;
    std::array<QString, 4> DealtAccounts;
    // Away mode and the turn countdown's settings.
    bool AwayMode = false;
    bool AwayQuickPlay = false;
    bool AwayNoTimeouts = false;
    std::int16_t CountdownPreset = 10;
    std::int16_t TimeoutCount = 0;
    // Chat and sound settings that last until the program ends.
    bool ChatAllowed = true;
    bool MusicOn = true;
    bool SystemSoundOn = true;
    bool FunctionSoundOn = true;
    bool BlueTable = false;
};

struct CoreState : SessionFlags {
    LaunchLine launch;

    // Frame transport.
    std::array<std::uint8_t, RING_SIZE> SendRing{};
    std::array<std::uint8_t, RING_SIZE> RecvRing{};
    std::int32_t SendRead = 0;
    std::int32_t SendWrite = 0;
    std::int32_t RecvRead = 0;
    std::int32_t RecvWrite = 0;
    GameFrame message{};
    GameFrame LoginFrame{};
    std::array<std::uint8_t, 2> SessionToken{};
    QString PendingChat;
    // True: received bytes go to RecvRing; false while a proxy negotiation runs.
    bool ProxyHandshakeDone = true;
    std::array<std::uint8_t, PROXY_RING_SIZE> ProxyRing{};
    std::int32_t ProxyRingRead = 0;
    std::int32_t ProxyRingWrite = 0;
    // LoginFrame has been written on the present connection; until then nothing else is sent,
    // so the server always hears the login (or the reconnect request) first.
    bool LoginWrittenOnConnection = false;
    // The SOCKS5 negotiation: its step, whether one runs, and the watch on its socket and limit.
    std::uint8_t ProxyStep = ProxyTcpUp;
    ProxyNegotiation ProxyPhase = ProxyNegotiation::Idle;
    std::int64_t ProxyDeadlineMs = 0;
    std::unique_ptr<Timer> TimerProxyWatch;

    // The reconnect driver and the exit and message dialogs.
    ReconnectDriver frmReconnect;
    ExitDialogs dialogs;

    // Main loop.
    std::unique_ptr<Timer> TimerBong;
    std::unique_ptr<Timer> TimerKeepAlive;
    MainLoopJobs jobs;
    std::int32_t DeadLinkTicks = 0;
    std::int16_t ChatBlinkCount = 0;
    bool HoldCigarette = false;
    bool HoldRendered = false;
    GameFrame HeldCigaretteFrame{};
    GameFrame HeldRenderedFrame{};

    // Layout scale, 1.0 or 0.78125.
    float ScaleX = 1.0f;
    float ScaleY = 1.0f;

    // Set while a leave pauses, so that a lobby request arriving inside the pause does not send
    // a second leave frame.
    bool LeaveInProgress = false;
    // Set once the lobby's messages are handled (the end of start-up) until shutdown begins.
    bool LobbyMessagesRouted = false;
    // Tries the table window's registration again while the lobby link's folder was locked.
    std::unique_ptr<Timer> TimerRegisterAgain;

    // The calls of the core into the table so far (see TableLink), declared before the link
    // that counts in it.
    std::uint64_t TableCalls = 0;
    // What the core asks of the table window and the subsystems around it.
    TableLink table{TableCalls};
};

}  // namespace pexadu
