/*
 * Turns a server seat bit into a table seat counted from the own one, which becomes 0.
 */
#include "game/Seats.h"

#include "client/Client.h"
#include "core/TextHelpers.h"

namespace pexadu {

int RelSeat(const Client& client, std::uint8_t byte)
{
    const int own = GetBitIndex(static_cast<std::int16_t>(client.table.custom[0].ServerSeat & 0x0F));
    // Adding 4 keeps the difference from going negative: own bit 4 and byte 1 give 2.
    return (GetBitIndex(static_cast<std::int16_t>(byte & 0x0F)) + 4 - own) % 4;
}

}  // namespace pexadu
