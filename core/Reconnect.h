// The reconnect driver frmReconnect: after a link lost during a hand it tries every 3 s, at most
// 21 times, to connect again with the reconnect request, and gives up with the message dialog.
// A link lost between hands gets no attempt: the first tick gives up at once.
// It is never shown; it is only the owner of its two timers.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "core/GameFrame.h"
#include "platform/EventLoop.h"

namespace pexadu {

struct Core;

inline constexpr int RECONNECT_START_MS = 1;       // TimerReconnect
inline constexpr int RECONNECT_PERIOD_MS = 3000;   // TimerCount: one attempt per tick
inline constexpr std::int16_t RECONNECT_ATTEMPTS_MAX = 21;

struct ReconnectDriver {
    bool loaded = false;
    std::int16_t ReconnectAttempts = 0;
    std::int16_t ReconnectCountdown = 0;
    QString lbTime;  // the countdown label of the design; nobody sees it
    std::unique_ptr<Timer> TimerReconnect;
    std::unique_ptr<Timer> TimerCount;

    // A cycle of attempts runs (counting down to the first, or attempting).
    bool cycleRunning() const
    {
        return (TimerReconnect && TimerReconnect->enabled()) || (TimerCount && TimerCount->enabled());
    }
};

// One attempt: LoginFrame becomes MsgReconnect with SessionToken and CurrentGameId, and the
// socket connects again, directly or through the proxy. The receive ring keeps its whole frames
// only; frames queued in SendRing go out after the reconnect request.
void ReconnectToServer(Core& client, GameFrame& frame);

// The main loop's link watch found the link lost. A driver already counting down or attempting
// goes on as it is; otherwise a fresh cycle of attempts starts.
void LoadReconnectDriver(Core& client);
void UnloadReconnectDriver(Core& client);

void TimerReconnectTick(Core& client);
void TimerCountTick(Core& client);

// Drops a frame that the lost connection cut off, so the frames after the reconnect stay aligned.
void KeepWholeReceivedFrames(Core& client);

// The give-up text in the message dialog.
inline constexpr const char* kReconnectGiveUpText = "网络已断开,请退出大厅重新登陆游戏";

}  // namespace pexadu
