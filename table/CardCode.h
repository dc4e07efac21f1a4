// A card as the server describes it, in a 32-bit CardCode:
//   bits 0..7 SuitBit (1 diamonds, 2 clubs, 4 hearts, 8 spades), 8..15 Face (1 ace .. 13 king),
//   16..23 spare, 24..31 CardId (the only part the client sends back).
// The fields are read as unsigned bytes, so a card id of 128 or more (a negative code) is the
// same card as any other id. Where the game forms a picture code or sorts a hand it reads only
// the low four bits of the suit byte.
//
// CardPicCode, the number of a card's picture: 16 x suit index + rank, the rank being 14 for an
// ace, 15 for a two and the face for 3 .. 13; 16 and 17 are the jokers and 18 the card back.
#pragma once

#include <cstdint>

namespace pexadu {

using CardCode = std::int32_t;

inline std::uint8_t SuitBitOf(CardCode code) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(code) & 0xFFu); }
inline std::uint8_t FaceOf(CardCode code) { return static_cast<std::uint8_t>((static_cast<std::uint32_t>(code) >> 8) & 0xFFu); }
inline std::uint8_t CardIdOf(CardCode code) { return static_cast<std::uint8_t>(static_cast<std::uint32_t>(code) >> 24); }
inline std::uint8_t SuitOf(CardCode code) { return SuitBitOf(code) & 0x0Fu; }

inline CardCode MakeCardCode(std::uint8_t suitBit, std::uint8_t face, std::uint8_t cardId)
{
    return static_cast<CardCode>(static_cast<std::uint32_t>(suitBit) | (static_cast<std::uint32_t>(face) << 8) |
                                 (static_cast<std::uint32_t>(cardId) << 24));
}

inline constexpr std::int16_t kSmallJokerPic = 16;
inline constexpr std::int16_t kBigJokerPic = 17;
inline constexpr std::int16_t kCardBackPic = 18;

std::int16_t CardPicCode(CardCode code);

// True for the 55 codes that have a picture: 3..18, 19..31, 35..47, 51..63.
bool HasCardPicture(std::int16_t picCode);

}  // namespace pexadu
