/*
 * Undoes each row's filter, since only plain samples can be compared with the transparent colour,
 * then widens its pixels and hands the row to the writer. Rows must come in order, because each
 * unfiltered row is kept for the next. The picture's header must be the one AlphaHeader makes, or
 * the row lengths would not match it.
 */
#include "platform/page/pictures/PngAlpha.h"

#include <algorithm>
#include <cstring>

namespace pexadu::pngwalk {
namespace {

constexpr int kPixelIn = 6;   // RGB, 2 bytes each
constexpr int kPixelOut = 8;  // and alpha

}  // namespace

bool NeedsAlpha(const unsigned char* header, QByteArrayView transparency)
{
    return header[8] == 16 && header[9] == 2 && transparency.size() == kPixelIn;
}

void AlphaHeader(const unsigned char* header, unsigned char* out)
{
    std::memcpy(out, header, 13);
    out[9] = 6;
}

// The longest row sizes both buffers: 19 bytes in (filter byte, 3 pixels) need 25 out.
ColourToAlpha::ColourToAlpha(PngWriter& writer, const unsigned char* colour, qint64 widest)
    : writer_(writer),
      previous_(std::size_t(widest)),
      out_(std::size_t(1 + (widest - 1) / kPixelIn * kPixelOut))
{
    std::memcpy(colour_, colour, sizeof colour_);
}

void ColourToAlpha::Take(unsigned char* row, qint64 bytes, bool firstOfPass)
{
    // A pass's first row has no row above it, so what an earlier pass left is not used.
    Unfilter(row, firstOfPass ? nullptr : previous_.data(), bytes, kPixelIn);
    const qint64 pixels = (bytes - 1) / kPixelIn;
    unsigned char* to = out_.data();
    *to++ = 0;
    for (qint64 x = 0; x < pixels; ++x) {
        const unsigned char* pixel = row + 1 + x * kPixelIn;
        std::memcpy(to, pixel, kPixelIn);
        const unsigned char alpha = std::memcmp(pixel, colour_, kPixelIn) == 0 ? 0x00 : 0xFF;
        to[6] = alpha;
        to[7] = alpha;
        to += kPixelOut;
    }
    writer_.Append(out_.data(), to - out_.data());
    std::memcpy(previous_.data(), row, std::size_t(bytes));
}

}  // namespace pexadu::pngwalk
