// The bridge to the item plug-in: its start on the first user information, the per-hand reset,
// its stop, the frames it takes from the dispatcher, the main loop's relay of its requests and
// the hand result held for its end show, its system messages and timed label, and the table
// events it hears of (the item store picture, the own item video).
//
// Every call into the plug-in is checked. A call made while a frame is dispatched that fails
// throws BadFrame (the dispatcher's error path) and the plug-in runs on; a failing SetKeyDown or
// setbankstate of the key handlers and function buttons is logged and ignored; one made from the
// main loop, a timer or another window event that fails stops the plug-in as ExitGameDll(0)
// does, and the client goes on. A call that throws has failed (the loader sees to it), and a
// main-loop job that throws ends as a failed call from the main loop does.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/GameFrame.h"

namespace pexadu {

struct Client;
struct MouseEvent;

// Fills the item seams of the game, the table and the core, the item hooks of the main loop,
// and the handlers of the item store picture, the own item area and the label's timer.
void ConnectItemBridge(Client& client);

// Starts the plug-in; true when it runs.
bool InitGameDll(Client& client);
void ResetItemDisplay(Client& client);
// Stops the plug-in (nothing unless it runs). A hand result held for its end show is shown now.
void ExitGameDll(Client& client, std::int16_t reason);
// A hand result still held for the end show or the treasure boxes is shown now, before a deal
// begins the next hand's results; the box phase ends where it is.
void ShowHeldResultBeforeDeal(Client& client);
// InitShowNext(False) after a held result was shown, and ShowGif(1, on), while the plug-in runs.
void PluginInitShowNextAfterResult(Client& client);
void PluginShowGif(Client& client, bool on);
// The plug-in object let go, after the stop at shutdown.
void ReleaseItemPlugin(Client& client);

// Frames of the dispatcher: item records and item-tagged chat, and the item score (46).
void ItemFrameToPlugin(Client& client, const GameFrame& frame);
void ItemScoreFrame(Client& client, const GameFrame& frame);
void PluginSetUserinfo(Client& client, int seat);
void PluginClearUser(Client& client, int seat);
void PluginInitShowEnd(Client& client);

// The plug-in jobs of one main-loop tick: the relay while the plug-in runs, then the held
// result while one is held.
void PluginJobs(Client& client);

// The one rule by which the plug-in's texts become lines of the history and the ticker.
void ShowSystemMessage(Client& client, const QString& text);
void ShowItemLabel(Client& client, const QString& text, const std::vector<std::int32_t>& geometry,
                   const std::array<std::int32_t, 5>& style);
void TimerPropTick(Client& client);

void BankClick(Client& client);
void ProponeselfMouseMove(Client& client, const MouseEvent& event);

// The number a request's text starts with, rounded half to even; nothing when it does not fit
// 16 bits (a text that starts with no number reads as 0).
std::optional<std::int16_t> RequestNumber(const QString& text);

}  // namespace pexadu
