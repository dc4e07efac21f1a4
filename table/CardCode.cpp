/*
 * Turns a card code into its picture number and tells which numbers have a picture.
 */
#include "table/CardCode.h"

#include "core/TextHelpers.h"

namespace pexadu {

std::int16_t CardPicCode(CardCode code)
{
    const int face = FaceOf(code);
    const int rank = face == 1 ? 14 : face == 2 ? 15 : face;
    return static_cast<std::int16_t>(16 * GetBitIndex(SuitOf(code)) + rank);
}

bool HasCardPicture(std::int16_t picCode)
{
    if (picCode < 3 || picCode > 63) return false;
    const int rank = picCode % 16;
    // The jokers and card back leave remainders 0..2, which the rank test would refuse.
    if (picCode >= 16 && picCode <= 18) return true;
    return rank >= 3 && rank <= 15;
}

}  // namespace pexadu
