// The caps that keep a hostile GIF from costing unbounded memory or time.
//
// A frame's side comes from a 16-bit field, so a few bytes can ask for 65535 x 65535 pixels. The
// reader refuses what would pass these caps before anything is allocated; every product is taken
// in 64 bits after the factors are known to be small.
#pragma once

#include <cstdint>

namespace pexadu::gif {

struct GifLimits {
    // The canvas is the union of the frames (not the header's logical screen); a frame that
    // reaches past this side is clipped to it.
    std::int32_t maxCanvasSide = 16384;
    // Canvas area: the composition holds 4 bytes per canvas pixel.
    std::int64_t maxCanvasPixels = std::int64_t{1} << 25;
    // One frame's decoded area before clipping (the decoder writes Width x Height indices).
    std::int64_t maxFramePixels = std::int64_t{1} << 25;
    // All frames' indices together (one byte per pixel).
    std::int64_t maxTotalPixels = std::int64_t{1} << 28;
    // The control's 16-bit signed frame counter stops at 32,767 frames.
    std::int32_t maxFrames = 32767;
};

}  // namespace pexadu::gif
