#pragma once
// GIF89a encoding of one still picture. Qt reads GIF but cannot write it, and the
// table's pictures must be GIF files, so the art tool carries its own encoder.
#include <QByteArray>
#include <QImage>

#include <cstdint>
#include <vector>

namespace pexadu::art {

// A picture reduced to at most 256 colours: one index per pixel, row by row.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<QRgb> palette;      // 1..256 entries, alpha ignored
    std::vector<std::uint8_t> pixels;
    int transparentIndex = -1;      // -1: the picture is opaque
};

// Pixels whose alpha is below this count as see-through; GIF has no partial alpha.
inline constexpr int kAlphaThreshold = 128;

// Median-cut quantisation to 256 colours at most (255 when some pixel is
// see-through, which then takes the last index).
IndexedPicture quantise(const QImage &image);

// LZW-coded image data as GIF stores it: the minimum code size byte, the
// sub-blocks of at most 255 bytes, and the block terminator.
QByteArray encodeLzw(const std::vector<std::uint8_t> &pixels, int minCodeSize);

// The whole file: header, global colour table, graphic control extension when
// there is a transparent index, one image and the trailer.
QByteArray writeGif(const IndexedPicture &picture);
QByteArray writeGif(const QImage &image);

} // namespace pexadu::art
