// The control's Stretch mode (0..4) turned into the drawing scale and
// the size the control takes.
#pragma once

#include <cstdint>

namespace pexadu::gif {

struct Fit {
    std::int32_t width = 0;
    std::int32_t height = 0;
    float ratioX = 1.0f;
    float ratioY = 1.0f;
};

// R(x): to the nearest whole number, halves to even.
std::int32_t roundHalfEven(double x);

// stretch: 0 clip, 1 proportional fit (also any unknown mode), 2 fill, 3 proportional never
// enlarged, 4 the GIF's own size. width and height are the control's inner size in pixels; the
// canvas must not be empty.
Fit fitToStretch(int stretch, std::int32_t width, std::int32_t height, std::int32_t canvasWidth,
                 std::int32_t canvasHeight);

}  // namespace pexadu::gif
