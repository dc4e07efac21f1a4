// The server's turn frame about the player's own seat: its play, its gift or its ask. The client
// shows its own move at once, but this frame decides: it confirms what judgechupai showed, or,
// when the server acted for a player who did not act in time, the table follows the server.
#pragma once

#include "core/GameFrame.h"

namespace pexadu {

struct Client;

// A TurnPlay or TurnFinalPlay about the own seat (gift false), or a TurnGive from it (gift
// true). The same card as the player's queued move confirms it and changes nothing. Otherwise
// the player's own card goes back into the hand and to the suit ends it left, the own turn ends,
// and the server's card leaves the hand: a play to its column as another seat's card does, a
// gift out of the hand.
void OnOwnTurnFrame(Client& client, const GameFrame& frame, bool gift);

// A TurnAsk about the own seat. The player's own ask changes nothing; an ask the server made for
// a player still in its turn, or after a card the player moved, ends the turn and takes the card back.
void OnOwnAsk(Client& client);

// The player has finished by the server's word: no card of the hand stays shown.
void ClearOwnHand(Client& client);

}  // namespace pexadu
