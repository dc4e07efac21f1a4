// The hands on the table: sorting and showing a seat's cards, sliding one card picture in eleven
// steps, and the small questions the game flow and the input ask of the player's hand.
#pragma once

#include <cstdint>
#include <functional>

namespace pexadu {

struct Client;

// Sorts the first count slots of the seat by suit (spades, hearts, clubs, diamonds) and within a
// suit by face from the king down to the ace, moving only the codes, and shows them: the own
// cards in place, the other seats' cards face up in a row from the seat's anchor. A seat other
// than 0 .. 3 does nothing; count is held to the 34 slots.
void SortAndShowHand(Client& client, std::int16_t seat, std::int16_t count);

// Moves cardImage0(index) for seat 0, or element 0 of cardImage1 .. 3 for seats 1 .. 3, from
// (x0, y0) to (x1, y1) through eleven positions, waiting 20 ms after each, and pumping events
// meanwhile when pump is set. The waits happen even when there is nothing to move. `goOn`, when
// given, is asked before each position: once it says no, the move ends there, without its waits
// (what the pumped waits ran has made the picture another's).
void MoveCardImage(Client& client, std::int16_t seat, std::int16_t index, std::int16_t x0, std::int16_t y0,
                   std::int16_t x1, std::int16_t y1, bool pump, const std::function<bool()>& goOn = {});
inline constexpr int kMoveSteps = 11;
inline constexpr std::int16_t kMoveStepMs = 20;

// True when index is the picture of one of the player's held cards.
bool IsOwnHandCard(Client& client, std::int16_t index);

// The slot of the player's card of lowest face (the ace lowest), the lowest slot among equals;
// 0 for a single card and -1 when the player holds none.
std::int16_t FindLowestCard(Client& client);

// The smallest positive wealth multiple of the four seats, 0 when none is positive.
std::int32_t GetWealthMultiple(const Client& client);

}  // namespace pexadu
