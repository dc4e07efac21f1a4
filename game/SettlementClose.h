// The close of a settlement, once the board is written: the hand is numbered on the history
// board, the Score board gets its header and is shown, the player is told how to go on, the
// ready button comes back, the continue countdown starts, the settlement sound plays, the hand
// goes to the record file and the item plug-in's end show is closed.
#pragma once

#include <QColor>
#include <cstdint>

namespace pexadu {

struct Client;

inline constexpr std::int16_t kSettlementCountdownSeconds = 12;

void CloseSettlement(Client& client);

// The continue countdown from `seconds`, the clock and its number shown in front; the main
// loop counts it down and readies the player at 0.
void StartContinueCountdown(Client& client, std::int16_t seconds, const QColor& colour);

}  // namespace pexadu
