// A hand's amounts for one seat, as the client's settlement board adds them up: the cards won or
// lost times the room base (小计), times the room's wealth multiple (总分), and for a winner
// less the service fee whose percentage the board prints after the settlement note (最终分).
// The final amount is what the result frame carries and what the gold moves by.
#pragma once

#include <cstdint>

namespace pexadu::devserver {

struct SeatAmounts {
    std::uint64_t subtotal = 0;     // |cards| x base
    std::uint64_t total = 0;        // subtotal x the wealth multiple (1 in a room without one)
    std::uint64_t fee = 0;          // a winner's service fee, in whole coins (rounded down); 0 for a loser
    std::uint64_t finalAmount = 0;  // total less fee
};

// `balance` the cards won (above 0) or lost; a base or multiple below 1 counts as 0 and 1.
SeatAmounts settleSeat(int balance, std::int32_t roomBase, std::int32_t wealthMultiple, std::uint8_t percent);

}  // namespace pexadu::devserver
