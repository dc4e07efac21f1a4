// A hand's amounts for one seat, as the client's settlement board adds them up: the cards won or
// lost times the room base (小计), times the room's wealth multiple (总分), and for a winner
// less the service fee whose percentage the board prints after the settlement note (最终分).
// The final amount is what the result frame carries and what the gold moves by. The table and
// the client's tests build a hand's results from here alike.
#pragma once

#include <array>
#include <cstdint>

#include "tools/devserver/Frames.h"
#include "tools/devserver/Hand.h"

namespace pexadu::devserver {

struct SeatAmounts {
    std::uint64_t subtotal = 0;     // |cards| x base
    std::uint64_t total = 0;        // subtotal x the wealth multiple (1 in a room without one)
    std::uint64_t fee = 0;          // a winner's service fee, in whole coins (rounded down); 0 for a loser
    std::uint64_t finalAmount = 0;  // total less fee
};

// `balance` the cards won (above 0) or lost; a base or multiple below 1 counts as 0 and 1.
SeatAmounts settleSeat(int balance, std::int32_t roomBase, std::int32_t wealthMultiple, std::uint8_t percent);

// A seat's level, 1 to 40, by its gold.
int levelOf(std::uint64_t gold);

// What the four MsgHandResult frames of a finished hand say, by seat: each seat's place, the cards
// it still holds and its amounts; `gold` moves by each seat's final amount (a loser's never below
// 0), and each seat's level follows its new gold.
std::array<HandResultInfo, kSeats> settleHand(const Hand& hand, std::int32_t roomBase, std::int32_t wealthMultiple,
                                              std::uint8_t percent, std::array<std::uint64_t, kSeats>& gold);

}  // namespace pexadu::devserver
