// The server's word on the player's own moves. The client shows a play or a gift at once and
// keeps it (GameState::Mine) until the server's turn frame about it: that frame confirms what
// judgechupai showed, or, when the server did otherwise (it acted for a player who did not act in
// time, or let the turn pass over him), the table follows the server.
#pragma once

#include <cstdint>

#include "core/GameFrame.h"

namespace pexadu {

struct Client;

// A TurnPlay or TurnFinalPlay about the own seat (gift false), or a TurnGive from it (gift
// true). The kept move of the same card is confirmed, and the moves before it, which the server
// passed by, go back. A card the player has no move of puts every kept move back, ends the own
// turn and takes the server's card out of the hand: a play to its column as another seat's card
// goes, a gift out of the hand.
void OnOwnTurnFrame(Client& client, const GameFrame& frame, bool gift);

// A TurnAsk about the own seat. The player's own ask changes nothing; an ask the server made for
// a player still in its turn, or after a card the player moved, ends the turn and takes the card back.
void OnOwnAsk(Client& client);

// A turn frame about another seat's act, or one that opens the hand, while the own turn is open
// or a move of the player's waits: the turn has passed over the player. Every kept move goes back
// and the own turn ends; the frame's own steps follow.
void OnTurnPassedOver(Client& client);

// A new hand, or the old one's results: every move of the hand ends as it stands. Nothing of it
// goes back into the hand, is laid, or is sent; a card still moving stops at its place in the
// hand; the own turn ends.
void EndMovesOfHand(Client& client);

// Whether the move judgechupai made as `id` still waits for the server's word.
bool MoveKept(const Client& client, std::uint32_t id);

// Whether the frame is about the player's own act: its play, its ask, or a gift it gave.
bool IsAboutOwnAct(const Client& client, const GameFrame& frame);

// Whether the frame's card is the card of a kept play that lies on its column now: the server's
// echo of that play, not a card named twice.
bool IsKeptPlayOnColumn(const Client& client, const GameFrame& frame);

// The player has finished by the server's word: no card of the hand stays shown.
void ClearOwnHand(Client& client);

}  // namespace pexadu
