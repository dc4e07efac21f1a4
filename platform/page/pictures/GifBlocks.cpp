#include "platform/page/pictures/GifBlocks.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>

#include "lzw/LzwCodes.h"

namespace pexadu::gifwalk {
namespace {

constexpr unsigned char kExtension = 0x21;
constexpr unsigned char kImage = 0x2C;
constexpr unsigned char kTrailer = 0x3B;
constexpr unsigned char kGraphicControl = 0xF9;
// Signature and version (6), then the logical screen: width, height, flags, background, aspect.
constexpr qsizetype kHeaderBytes = 13;
// Separator, left, top, width, height, flags.
constexpr qsizetype kDescriptorBytes = 10;
constexpr qsizetype kSubBlockBytes = 255;

// The bytes of the colour table that flags announce (bit 7: present; bits 0-2: size).
qsizetype ColourTableBytes(unsigned char flags) { return (flags & 0x80) ? qsizetype(3) << ((flags & 7) + 1) : 0; }

int Little16(const unsigned char* at) { return at[0] | at[1] << 8; }

// The place after the terminator of the sub-blocks from at, or -1 when the bytes end first.
qsizetype PastSubBlocks(const unsigned char* data, qsizetype size, qsizetype at)
{
    for (;;) {
        if (at >= size) return -1;
        const qsizetype length = data[at++];
        if (length == 0) return at;
        at += length;
    }
}

// The data sub-blocks from at, handed out a piece at a time (lzw::CountPixels): each sub-block's
// bytes, an empty piece at the terminator or the bytes' end. `at` moves past each piece handed
// out (and past the terminator), `fed` counts their bytes.
struct SubBlockPieces {
    const unsigned char* data;
    qsizetype size;
    qsizetype at;
    qint64 fed = 0;
    bool terminated = false;

    std::span<const std::uint8_t> operator()()
    {
        if (at >= size) return {};
        const qsizetype length = data[at++];
        terminated = length == 0;
        if (terminated) return {};
        // A sub-block that runs past the end has only the bytes left.
        const qsizetype here = std::min(length, size - at);
        const std::span<const std::uint8_t> piece(data + at, std::size_t(here));
        at += here;
        fed += here;
        return piece;
    }
};

// The pixels the codes in the sub-blocks from at make, to their end code or their end: every
// code counts, however far past any image it draws.
qint64 PixelsOfCodes(const unsigned char* data, qsizetype size, qsizetype at, int codeSize)
{
    return lzw::CountPixels(codeSize, std::numeric_limits<qint64>::max(), std::numeric_limits<int>::max(),
                            SubBlockPieces{data, size, at})
        .pixels;
}

// The image data in the sub-blocks from at, cut after its first `bits` bits, with an end code
// of endWidth bits after them unless endWidth is 0, the last byte's other bits zero; in
// sub-blocks of 255 bytes and a terminator. The bits are those a count was handed, so they lie
// in whole sub-blocks inside the bytes, but for the last one's head.
QByteArray CutData(const unsigned char* data, qsizetype at, qint64 bits, int endCode, int endWidth)
{
    QByteArray codes;
    const qsizetype whole = qsizetype((bits + 7) / 8);
    while (codes.size() < whole) {
        const qsizetype length = data[at++];
        const qsizetype here = std::min(length, whole - codes.size());
        codes.append(reinterpret_cast<const char*>(data + at), here);
        at += here;
    }
    if (bits % 8 != 0 && !codes.isEmpty()) codes.back() = char(codes.back() & ((1 << (bits % 8)) - 1));
    for (int bit = 0; bit < endWidth; ++bit) {
        const qint64 place = bits + bit;
        if (place / 8 >= codes.size()) codes.append('\0');
        if ((endCode >> bit) & 1) codes[qsizetype(place / 8)] = char(codes[qsizetype(place / 8)] | (1 << (place % 8)));
    }
    QByteArray blocks;
    blocks.reserve(codes.size() + codes.size() / kSubBlockBytes + 2);
    for (qsizetype k = 0; k < codes.size(); k += kSubBlockBytes) {
        const qsizetype piece = std::min(kSubBlockBytes, codes.size() - k);
        blocks.append(char(piece));
        blocks.append(codes.constData() + k, piece);
    }
    blocks.append('\0');
    return blocks;
}

}  // namespace

Walked KeepDrawingBlocks(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    if (size < 6 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return {Walk::NotGif, {}};
    QByteArray kept;
    const auto keep = [&](qsizetype start, qsizetype end) {
        kept.append(reinterpret_cast<const char*>(data + start), end - start);
    };
    if (size < kHeaderBytes) {
        keep(0, size);
        return {Walk::Truncated, std::move(kept)};
    }
    // A side of 0 is taken from the first image, as the decoder takes it.
    const int screenWidth = Little16(data + 6);
    const int screenHeight = Little16(data + 8);
    qsizetype at = std::min(size, kHeaderBytes + ColourTableBytes(data[10]));
    keep(0, at);
    bool imageSeen = false;
    qint64 codePixels = 0;
    for (int blocks = 0;;) {
        if (at >= size) return {Walk::Truncated, std::move(kept), codePixels};
        const unsigned char introducer = data[at];
        if (introducer == kTrailer) {
            kept.append(char(kTrailer));
            return {Walk::Complete, std::move(kept), codePixels};
        }
        if (++blocks > kMaxBlocks) return {Walk::TooManyBlocks, {}};
        qsizetype end;
        bool draws = !imageSeen;
        if (introducer == kExtension) {
            // A cut-off label says nothing: it is left out.
            if (size - at < 2) return {Walk::Truncated, std::move(kept), codePixels};
            draws = draws && data[at + 1] == kGraphicControl;
            end = PastSubBlocks(data, size, at + 2);
        } else if (introducer == kImage) {
            // The descriptor, its colour table and the LZW code size before the data.
            const bool first = !imageSeen;
            imageSeen = true;
            const bool described = size - at >= kDescriptorBytes;
            const int width = described ? Little16(data + at + 5) : 0;
            const int height = described ? Little16(data + at + 7) : 0;
            if (first && ((screenWidth != 0 && width > screenWidth) || (screenHeight != 0 && height > screenHeight)))
                return {Walk::LargerThanScreen, {}};
            const qsizetype lzw = described ? at + kDescriptorBytes + ColourTableBytes(data[at + 9]) : size;
            if (lzw >= size) {
                end = -1;
            } else if (!first) {
                end = PastSubBlocks(data, size, lzw + 1);
            } else {
                const int codeSize = data[lzw];
                if (codeSize < lzw::kMinCodeSize || codeSize > lzw::kMaxCodeSize) return {Walk::BadCodeSize, {}};
                SubBlockPieces pieces{data, size, lzw + 1};
                const lzw::PixelCount count =
                    lzw::CountPixels(codeSize, qint64(width) * height, kMaxClearCodesInARow, pieces);
                using Stop = lzw::PixelCount::Stop;
                // Codes the count stopped at are cut and an end code put after the others; after
                // an end code the data should end with its byte, and the sub-blocks there.
                const bool ended = count.stop == Stop::EndCode;
                const bool whole =
                    count.stop == Stop::None ||
                    (ended && (count.bits + 7) / 8 == pieces.fed && (pieces.at >= size || data[pieces.at] == 0));
                // What passes is what was counted: the codes up to the stop, and an end code.
                codePixels = count.pixels;
                if (!whole) {
                    keep(at, lzw + 1);
                    kept += CutData(data, lzw + 1, count.bits, count.endCode, ended ? 0 : count.width);
                    kept.append(char(kTrailer));
                    return {Walk::Cut, std::move(kept), codePixels};
                }
                // Whole: the data ends at its terminator (after the end code's sub-block), or
                // with the bytes.
                if (ended)
                    end = pieces.at < size ? pieces.at + 1 : -1;
                else
                    end = pieces.terminated ? pieces.at : -1;
                keep(at, end < 0 ? size : end);
                if (end < 0) return {Walk::Truncated, std::move(kept), codePixels};
                at = end;
                continue;
            }
        } else {
            kept.append(char(kTrailer));
            return {Walk::StrayByte, std::move(kept), codePixels};
        }
        if (end < 0) {
            if (draws) keep(at, size);
            return {Walk::Truncated, std::move(kept), codePixels};
        }
        if (draws) keep(at, end);
        at = end;
    }
}

qint64 CodePixels(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    if (size < kHeaderBytes) return 0;
    qsizetype at = kHeaderBytes + ColourTableBytes(data[10]);
    while (at >= 0 && at + 1 < size && data[at] == kExtension) at = PastSubBlocks(data, size, at + 2);
    if (at < 0 || size - at < kDescriptorBytes || data[at] != kImage) return 0;
    const qsizetype lzw = at + kDescriptorBytes + ColourTableBytes(data[at + 9]);
    if (lzw >= size || data[lzw] < lzw::kMinCodeSize || data[lzw] > lzw::kMaxCodeSize) return 0;
    return PixelsOfCodes(data, size, lzw + 1, data[lzw]);
}

}  // namespace pexadu::gifwalk
