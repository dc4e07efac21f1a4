#include "game/Seats.h"

#include <string>

#include "client/Client.h"
#include "core/TextHelpers.h"
#include "game/Dispatcher.h"

namespace pexadu {

bool IsSeatBit(std::uint8_t byte)
{
    const unsigned bits = byte & 0x0Fu;
    return bits == 1 || bits == 2 || bits == 4 || bits == 8;
}

int RelSeat(const Client& client, std::uint8_t byte)
{
    const int own = GetBitIndex(client.table.custom[0].ServerSeat);
    return (GetBitIndex(static_cast<std::int16_t>(byte & 0x0F)) + 4 - own) % 4;
}

int SeatOf(const Client& client, std::uint8_t byte, const char* what)
{
    if (!IsSeatBit(client.table.custom[0].ServerSeat)) throw BadFrame(std::string(what) + ": the own seat is not known yet");
    if (!IsSeatBit(byte)) throw BadFrame(std::string(what) + ": seat byte " + std::to_string(byte) + " names no seat");
    return RelSeat(client, byte);
}

}  // namespace pexadu
