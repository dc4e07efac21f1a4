// Hand results and the settlement board. The server ends a hand with four MsgHandResult frames
// (message 9), one per player; ShowSettlement collects them and, once the fourth is in, writes
// the Score board, the Hero row, totals, wins, losses, gold and levels, shows the other seats'
// remaining cards face up, and closes the settlement (SettlementClose.h).
//
// MsgHandResult: 6 seat bit, 8..11 room base (big-endian), 15 currency (1 gold coins), 16 level
// 1..40, 18 cards held n, 19 place, 20 + 4j the j-th card held, 102 capped flag, 156 won flag,
// 161..168 subtotal, 177..184 final amount (unsigned 64-bit little-endian), 187 percentage.
#pragma once

#include <QString>
#include <array>

#include "core/GameFrame.h"

namespace pexadu {

struct Client;

// The dispatcher's branch of message 9. A frame with more cards than a seat holds is a BadFrame
// and is not collected. A result for a seat whose result of this hand is counted already, or
// after the hand's set is complete, is dropped with a log line before anything changes. The first
// counted result of a hand ends the hand for the player, as the own deal does.
void OnHandResult(Client& client, GameFrame& frame);

// Whether the dispatcher would count this result frame: it is no bad frame, and its seat's result
// of this hand is not in yet.
bool CountsResult(const Client& client, const GameFrame& frame);

// Whether a result of the hand being played has been counted: no turn frame belongs to it now.
bool HandResultsBegun(const Client& client);

// Collects the frame; the fourth of a set writes and closes the board. Also called with the
// frame held for the item plug-in's end show.
void ShowSettlement(Client& client, const GameFrame& frame);

// A new set of results: what was collected, and which seats' results are in, is forgotten and
// the settlement phase is over. Called at each deal (before the deal's own steps), each login
// reply and the return to idle, never at a reconnect, after which the server sends the set again;
// departures held during the settlement are handled first, in the order they came.
void StartResultsAfresh(Client& client);
// The return to idle: the set, the held departures and the running totals are dropped, both
// boards are emptied and hidden.
void SettlementToIdle(Client& client);

// An amount as the boards print it: whole numbers as plain digits, from 10^15 on in exponent
// form with 15 significant digits; a negative value starts with "-".
QString FormatAmount(double value);

const std::array<QString, 40>& LevelNames();

}  // namespace pexadu
