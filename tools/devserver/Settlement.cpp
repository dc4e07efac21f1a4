#include "tools/devserver/Settlement.h"

#include <algorithm>
#include <cstdlib>

namespace pexadu::devserver {

SeatAmounts settleSeat(int balance, std::int32_t roomBase, std::int32_t wealthMultiple, std::uint8_t percent)
{
    // The options bound the base to 10^6 and the multiple to 2^31 - 1, and a seat wins or loses
    // at most 52 cards: every product below stays far under 2^64.
    const std::uint64_t cards = std::uint64_t(std::min(std::abs(balance), 52));
    SeatAmounts a;
    a.subtotal = cards * std::uint64_t(std::max<std::int32_t>(roomBase, 0));
    a.total = a.subtotal * std::uint64_t(std::max<std::int32_t>(wealthMultiple, 1));
    // The percentage may name more than the whole (up to 255%): a winner then keeps nothing, and
    // never owes.
    if (balance > 0) a.fee = std::min(a.total, a.total / 100 * percent + a.total % 100 * percent / 100);
    a.finalAmount = a.total - a.fee;
    return a;
}

int levelOf(std::uint64_t gold) { return int(std::clamp<std::uint64_t>(gold / 2000 + 1, 1, 40)); }

std::array<HandResultInfo, kSeats> settleHand(const Hand& hand, std::int32_t roomBase, std::int32_t wealthMultiple,
                                              std::uint8_t percent, std::array<std::uint64_t, kSeats>& gold)
{
    std::array<HandResultInfo, kSeats> results;
    for (int i = 0; i < kSeats; ++i) {
        const int balance = hand.balance(i);
        HandResultInfo& r = results[std::size_t(i)];
        r.seatBit = seatBit(i);
        r.roomBase = roomBase;
        r.held = hand.cards(i);
        r.place = static_cast<std::uint8_t>(hand.place(i));
        r.won = balance > 0;
        const SeatAmounts amounts = settleSeat(balance, roomBase, wealthMultiple, percent);
        r.subtotal = amounts.subtotal;
        r.finalAmount = amounts.finalAmount;
        r.percent = percent;
        std::uint64_t& g = gold[std::size_t(i)];
        g = r.won ? g + r.finalAmount : g > r.finalAmount ? g - r.finalAmount : 0;
        r.level = static_cast<std::uint8_t>(levelOf(g));
    }
    return results;
}

}  // namespace pexadu::devserver
