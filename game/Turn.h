// MsgTurn (2), the frame that moves a hand on, and what it drives: another seat's play, gifts,
// finishers, and the next actor's turn and clock.
//
//   6 the seat that acts next (the giver in a TurnGive without finisher)
//   8 SubType: TurnOpen 0, TurnPlay 1, TurnAsk 2, TurnGive 4, TurnFinalPlay 10
//   9 the seat the event is about; 12..15 the card big-endian: 12 CardId, 14 Face, 15 SuitBit
//   16 a finisher's seat bit or 0; 17 the cards he wins; 24 his place 1 .. 3
//   18 + 2i, 19 + 2i (i = 0 .. 3 - place) seat bit and cards left of those still holding cards
//   171 the next actor's turn time in seconds
#pragma once

#include <cstdint>

#include "core/GameFrame.h"

namespace pexadu {

struct Client;

enum TurnKind : std::uint8_t { TurnOpen = 0, TurnPlay = 1, TurnAsk = 2, TurnGive = 4, TurnFinalPlay = 10 };

namespace turn {
inline constexpr std::size_t NextSeat = frame::SeatBit;
inline constexpr std::size_t Kind = 8;
inline constexpr std::size_t Seat = 9;
inline constexpr std::size_t CardId = 12;
inline constexpr std::size_t Face = 14;
inline constexpr std::size_t Suit = 15;
inline constexpr std::size_t Finisher = 16;
inline constexpr std::size_t Won = 17;
inline constexpr std::size_t Left = 18;
inline constexpr std::size_t Place = 24;
inline constexpr std::size_t Seconds = 171;
}  // namespace turn

void OnTurn(Client& client, const GameFrame& frame);

// Whether the frame, not yet dispatched, ends the turn that the player's action now going out
// answers: the own deal of a new hand, a result of the hand that the dispatcher would count, or
// any turn frame the dispatcher would take (the server's act for the player, its ask, a turn
// passed over him). A frame the dispatcher would drop as bad (a card named again that lies on its
// column) ends nothing.
bool EndsOwnTurn(Client& client, const GameFrame& frame);

// Another seat's played card moved to its column (only the card sound for the player's own).
void ShowOtherPlay(Client& client, const GameFrame& frame);

// The last step of a MsgTurn: the next actor's clock, and on the player's turn the playable
// cards and a button, or an ask at once when nothing fits.
void NextActorStep(Client& client, const GameFrame& frame);

}  // namespace pexadu
