// Seat bits from server frames turned into relative seats (0 the player, 1 left, 2 top, 3 right).
// Every seat byte maps to a seat: its low four bits give the bit index (0 and 1 give 0, 3 gives
// 1, 12 gives 3), so no seat byte is refused, and an own seat not learned yet counts as index 0.
#pragma once

#include <cstdint>

namespace pexadu {

struct Client;

// (bit index of the low four bits + 4 - bit index of the own seat) mod 4, always 0 to 3.
int RelSeat(const Client& client, std::uint8_t byte);

}  // namespace pexadu
