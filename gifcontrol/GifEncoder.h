// Writes one frame's colour indices as a one-frame GIF89a file: a 256-entry global
// table with the frame's colours, a Graphic Control Extension only for a transparent frame, and
// the indices compressed by the variable-length-code LZW of GIF89a (the hashing scheme of Unix
// compress: 5003 slots, codes of at most 12 bits, a clear code when the code space is full).
#pragma once

#include "GifReader.h"

#include <cstdint>
#include <vector>

namespace pexadu::gif {

// px holds width x height indices, top row first. width and height are 1..65535.
std::vector<std::uint8_t> encodeFrame(const std::uint8_t* px, int width, int height, const ColourTable& table,
                                      bool transparent, std::uint8_t transparentIndex);

}  // namespace pexadu::gif
