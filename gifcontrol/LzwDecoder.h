// The GIF variable-length-code LZW decoder (private to the frame builder).
//
// The codes are read by the rule of lzw/LzwCodes.h, the one the page views' GIF walk counts them
// by. Fixed-size tables, no allocation per code; every code is checked against the table before it is
// followed, strings are written into the output only as far as the output reaches, and the loop
// ends when the data or the output is used up, so nothing in a file can make it read or write
// outside its buffers or run for ever.
#pragma once

#include "GifReader.h"
#include "lzw/LzwCodes.h"

#include <cstdint>
#include <span>
#include <vector>

namespace pexadu::gif {

enum class DecodeStatus {
    Ok,             // every pixel decoded (the end code, or the data, may follow)
    BadCodeSize,    // a minimum code size outside 2..8: nothing decoded
    BadCode,        // a code that is not in the table: the pixels before it are kept
    EndCodeTooSoon, // the end code before the last pixel
    DataEnded,      // the data sub-blocks ended before the last pixel
};

const char* describe(DecodeStatus status);

// Reused between frames so that decoding allocates only while a buffer grows.
struct LzwScratch {
    std::vector<std::uint8_t> data;  // the frame's sub-blocks joined, plus padding
    std::vector<std::uint8_t> rows;  // de-interlacing and clipping
    // A code's string lies in the output already, where it was first written: at this offset
    // from the output's start (its length is the LZW table's).
    std::uint32_t at[lzw::kMaxCodes];
};

// Decodes the frame `block` of `file` into `out`, which holds fileWidth x fileHeight indices in
// display order (interlaced rows put in place). Every pixel is written: those past a damage are
// index 0, whatever `out` held before.
DecodeStatus decodeImage(std::span<const std::uint8_t> file, const FrameBlock& block, bool interlaced,
                         std::uint8_t* out, LzwScratch& scratch);

}  // namespace pexadu::gif
