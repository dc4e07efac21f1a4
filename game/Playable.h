// The sevens rule: the open ends of the four suit rows (LayoutEnds) and the search for the
// player's playable cards, framed on the table and listed in PlayableCards.
//
//   row k = 3 - suit index: 0 spades (8), 1 hearts (4), 2 clubs (2), 3 diamonds (1)
//   LayoutEnds(2k) low end, LayoutEnds(2k + 1) high end; 7 and 7 before the row starts
#pragma once

#include <cstdint>
#include <functional>

#include "core/GameFrame.h"

namespace pexadu {

class Control;
struct Client;
struct GameState;

// The row of a suit bit, or -1 for a byte that is none of the four.
int LayoutRow(std::uint8_t suitBit);

// True for a card the table can show: a suit bit of 1, 2, 4 or 8 and a face of 1 to 13.
bool IsTableCard(std::uint8_t suitBit, std::uint8_t face);

// A row's ends as the cards lying on its column allow: the sevens rule applied to the lowest and
// the highest face shown (7 and 7 while the column is empty). Nothing else moves an end, so a card
// named twice, or taken back off its column, leaves the ends as the table shows them.
void EndsFromColumn(Client& client, std::uint8_t suitBit);

// Whether the card of this suit and face lies on its column now.
bool LiesOnColumn(Client& client, std::uint8_t suitBit, std::uint8_t face);

// Whether any card lies on any column: the hand's first card is on the table.
bool AnyCardOnColumns(Client& client);

// Every column picture hidden and the ends back to 7: a table for a new hand.
void ClearColumns(Client& client);

// All ends back to 7 and the list emptied, as before a hand.
void ResetLayoutEnds(GameState& game);

// Frames the playable cards, fills PlayableCards and NothingPlayable, and raises a lone match.
void FindPlayableCards(Client& client, const GameFrame& frame);

// The column picture of a laid card shown, stacked so the card lower on the screen lies on top;
// its row's ends follow.
void ShowColumnCard(Client& client, std::uint8_t suitBit, std::uint8_t face);

// A card's picture (seat's picture `index`, standing at `from`) moved to its column picture, or to
// (0, 0) for a card that has none; from and to rounded to whole pixels.
// `goOn`, when given, is asked before each step: the move stops once it says no.
void MoveToColumn(Client& client, std::int16_t seat, std::int16_t index, const Control& from, std::uint8_t suitBit,
                  std::uint8_t face, bool pump, const std::function<bool()>& goOn = {});

}  // namespace pexadu
