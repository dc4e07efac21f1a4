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

}  // namespace pexadu::devserver
