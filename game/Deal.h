// A hand begins: MsgDeal gives the own cards, the starting seat and the game id.
//
// MsgDeal (1): 6 the recipient's seat bit, 11 the starting seat (14 cards), 15 the count n
// (at most 14), 16 + 4i .. 19 + 4i card i little-endian (suit bit, face, spare, card id),
// 72 SettleNoteAlone, 73..255 SettleNote (GBK), 268..271 GameId little-endian (below 2^31).
#pragma once

#include "core/GameFrame.h"

namespace pexadu {

struct Client;

inline constexpr int kDealCardsMax = 14;

void OnDeal(Client& client, const GameFrame& frame);
// Stores and shows the own hand and the other seats' fans.
void DealHand(Client& client, const GameFrame& frame);

}  // namespace pexadu
