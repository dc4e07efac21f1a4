// Seat bits from server frames turned into relative seats (0 the player, 1 left, 2 top, 3 right).
// A seat bit that indexes anything must be one of 1, 2, 4 and 8 in its low four bits, and the
// own seat must be known: otherwise the frame is bad.
#pragma once

#include <cstdint>

namespace pexadu {

struct Client;

bool IsSeatBit(std::uint8_t byte);

// (bit index of the low four bits + 4 - bit index of the own seat) mod 4, unchecked.
int RelSeat(const Client& client, std::uint8_t byte);

// RelSeat of a byte that must name a seat; throws BadFrame naming `what` when it does not.
int SeatOf(const Client& client, std::uint8_t byte, const char* what);

}  // namespace pexadu
