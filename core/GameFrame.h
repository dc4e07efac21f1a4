// The 272-byte record that is the only thing on the wire, in both directions, and the fields
// every message kind shares. The message numbers are the client's protocol table (core/Protocol.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pexadu {

inline constexpr std::size_t FRAME_SIZE = 272;

using GameFrame = std::array<std::uint8_t, FRAME_SIZE>;

// Byte offsets of the fields every message kind shares.
namespace frame {
inline constexpr std::size_t MsgNo = 3;
inline constexpr std::size_t SeatBit = 6;
inline constexpr std::size_t SubType = 8;
inline constexpr std::size_t Result = 15;
inline constexpr std::size_t Body = 16;
inline constexpr std::size_t BodyEnd = 260;  // one past the last body byte
inline constexpr std::size_t ItemTag = 236;  // big-endian 32 bits inside the body
inline constexpr std::size_t Token = 260;    // two bytes, kept byte for byte
inline constexpr std::size_t GameId = 268;   // little-endian 32 bits

inline std::uint32_t readBigEndian32(const GameFrame& f, std::size_t at)
{
    return (std::uint32_t{f[at]} << 24) | (std::uint32_t{f[at + 1]} << 16) | (std::uint32_t{f[at + 2]} << 8) |
           std::uint32_t{f[at + 3]};
}

inline std::uint32_t readLittleEndian32(const GameFrame& f, std::size_t at)
{
    return std::uint32_t{f[at]} | (std::uint32_t{f[at + 1]} << 8) | (std::uint32_t{f[at + 2]} << 16) |
           (std::uint32_t{f[at + 3]} << 24);
}

inline void writeLittleEndian32(GameFrame& f, std::size_t at, std::uint32_t v)
{
    for (std::size_t i = 0; i < 4; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
}  // namespace frame

}  // namespace pexadu
