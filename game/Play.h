// The player's one action in a hand, MsgAction (3, client to server), and judgechupai, which
// judges the raised card and plays or gives it.
//
//   3 MsgNo 3, 6 the own seat bit, 8 ActionPlay 1 / ActionAsk 2 / ActionGive 4,
//   10 the card's id (0 in an ask); every other byte 0, the token left to SendFrame
#pragma once

#include <cstdint>

#include "core/GameFrame.h"

namespace pexadu {

struct Client;
struct PlayerState;

enum ActionKind : std::uint8_t { ActionPlay = 1, ActionAsk = 2, ActionGive = 4 };

GameFrame BuildAction(const Client& client, ActionKind kind, std::uint8_t cardId);

// Acts only on the player's own turn and once in it: a call while its card still moves, or
// after the turn has gone, does nothing.
void judgechupai(Client& client, std::int16_t unused);

// The own hand after a card leaves it: the slots behind it close up, and the held cards are
// laid out from the left, shown and enabled.
void TakeOutOfHand(PlayerState& own, std::int16_t imageIndex);
void LayOutHand(Client& client);

}  // namespace pexadu
