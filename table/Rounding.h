// Layout values that the table keeps in 16-bit integers (seat anchors, the hand's rest line) are
// rounded to the nearest integer with halves going to the even neighbour, as the layout expects:
// 187.5 gives 188 and 312.5 gives 312.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace pexadu {

inline std::int16_t RoundHalfEven16(double value)
{
    const double r = std::nearbyint(value);  // the default rounding mode is to nearest, ties to even
    if (!(r >= std::numeric_limits<std::int16_t>::min() && r <= std::numeric_limits<std::int16_t>::max()))
        throw std::overflow_error("layout value does not fit 16 bits");
    return static_cast<std::int16_t>(r);
}

// Where a fractional model position meets the pixel grid of a real widget or the painter.
inline int RoundToPixel(float value) { return static_cast<int>(std::lround(value)); }

}  // namespace pexadu
