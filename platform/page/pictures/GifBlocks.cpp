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
// A graphic control block's bytes: flags, delay (2), transparent index.
constexpr unsigned char kControlBytes = 4;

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

// What the walk read and writes: where the pieces it copies lie in the file (each read and
// checked against the bytes), and what it decided of the rest.
struct Read {
    qsizetype globalTable = 0;  // its bytes, right after the header
    // Of the last control block of 4 before the first image.
    bool transparent = false;
    unsigned char transparentIndex = 0;
    // The first image's descriptor, once its data has begun; -1 before.
    qsizetype image = -1;
    int codeSize = 0;
    qsizetype data = 0;  // the length byte of its first sub-block
    lzw::PixelCount count;
};

// The first `bits` bits of the image data in the sub-blocks from at, with an end code of
// endWidth bits after them unless endWidth is 0, the last byte's other bits zero; appended in
// sub-blocks of 255 bytes and a terminator. The bits are those a count was handed, so they lie
// in the sub-blocks' bytes inside the file.
void AppendCodes(QByteArray& out, const unsigned char* data, qsizetype size, qsizetype at, qint64 bits, int endCode,
                 int endWidth)
{
    QByteArray codes;
    const qsizetype whole = qsizetype((bits + 7) / 8);
    codes.reserve(whole + 3);
    while (codes.size() < whole && at < size) {
        const qsizetype length = data[at++];
        const qsizetype here = std::min({length, whole - codes.size(), size - at});
        codes.append(reinterpret_cast<const char*>(data + at), here);
        at += here;
    }
    if (bits % 8 != 0 && !codes.isEmpty()) codes.back() = char(codes.back() & ((1 << (bits % 8)) - 1));
    for (int bit = 0; bit < endWidth; ++bit) {
        const qint64 place = bits + bit;
        if (place / 8 >= codes.size()) codes.append('\0');
        if ((endCode >> bit) & 1) codes[qsizetype(place / 8)] = char(codes[qsizetype(place / 8)] | (1 << (place % 8)));
    }
    out.reserve(out.size() + codes.size() + codes.size() / kSubBlockBytes + 3);
    for (qsizetype k = 0; k < codes.size(); k += kSubBlockBytes) {
        const qsizetype piece = std::min(kSubBlockBytes, codes.size() - k);
        out.append(char(piece));
        out.append(codes.constData() + k, piece);
    }
    out.append('\0');
}

// The GIF of the first image, written from what the walk read: the form of the header's comment.
QByteArray Written(const unsigned char* data, qsizetype size, const Read& read)
{
    const unsigned char* image = data + read.image;
    const qsizetype localTable = ColourTableBytes(image[9]);
    QByteArray out;
    out.reserve(kHeaderBytes + read.globalTable + 8 + kDescriptorBytes + localTable + read.count.bits / 8 + 32);
    // A control block is of GIF89a; a file without one keeps its version.
    out.append(read.transparent || data[4] == '9' ? "GIF89a" : "GIF87a", 6);
    // The screen's sides; its colour table's flag and size, which a decoder takes as its count
    // of colours even where there is no table; the background. Colour resolution, the sort flag
    // and the aspect ratio draw nothing.
    out.append(reinterpret_cast<const char*>(data + 6), 4);
    out.append(char(data[10] & 0x87));
    out.append(char(data[11]));
    out.append('\0');
    out.append(reinterpret_cast<const char*>(data + kHeaderBytes), read.globalTable);
    if (read.transparent) {
        const char control[] = {char(kExtension), char(kGraphicControl), char(kControlBytes), 1, 0, 0,
                                char(read.transparentIndex), 0};
        out.append(control, sizeof control);
    }
    // Separator, place and sides; the colour table's flag and size and the interlace flag.
    out.append(reinterpret_cast<const char*>(image), kDescriptorBytes - 1);
    out.append(char(image[9] & 0xC7));
    out.append(reinterpret_cast<const char*>(image + kDescriptorBytes), localTable);
    out.append(char(read.codeSize));
    using Stop = lzw::PixelCount::Stop;
    const lzw::PixelCount& count = read.count;
    AppendCodes(out, data, size, read.data, count.bits, count.endCode, count.stop == Stop::EndCode ? 0 : count.width);
    out.append(char(kTrailer));
    return out;
}

}  // namespace

Walked WriteAfresh(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    if (size < 6 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return {Walk::NotGif, {}};
    Read read;
    // Written once the walk ends, if the first image's data began.
    const auto ended = [&](Walk walk) {
        return Walked{walk, read.image >= 0 ? Written(data, size, read) : QByteArray(), read.count.pixels};
    };
    if (size < kHeaderBytes) return ended(Walk::Truncated);
    // A side of 0 is taken from the first image, as the decoder takes it.
    const int screenWidth = Little16(data + 6);
    const int screenHeight = Little16(data + 8);
    read.globalTable = ColourTableBytes(data[10]);
    qsizetype at = kHeaderBytes + read.globalTable;
    if (at > size) return ended(Walk::Truncated);
    using Stop = lzw::PixelCount::Stop;
    for (int blocks = 0;;) {
        if (at >= size) return ended(Walk::Truncated);
        const unsigned char introducer = data[at];
        if (introducer == kTrailer) return ended(Walk::Complete);
        if (++blocks > kMaxBlocks) return {Walk::TooManyBlocks, {}};
        if (introducer == kExtension) {
            if (size - at < 2) return ended(Walk::Truncated);
            const qsizetype end = PastSubBlocks(data, size, at + 2);
            if (end < 0) return ended(Walk::Truncated);
            // Only a block of 4 is read alike by every reader (a whole one: the walk got past it).
            if (read.image < 0 && data[at + 1] == kGraphicControl && data[at + 2] == kControlBytes) {
                read.transparent = (data[at + 3] & 1) != 0;
                read.transparentIndex = data[at + 6];
            }
            at = end;
            continue;
        }
        if (introducer != kImage) return ended(Walk::StrayByte);
        // The descriptor, its colour table and the LZW code size before the data.
        if (size - at < kDescriptorBytes) return ended(Walk::Truncated);
        const qsizetype lzw = at + kDescriptorBytes + ColourTableBytes(data[at + 9]);
        if (lzw >= size) return ended(Walk::Truncated);
        if (read.image >= 0) {
            // A later image: walked past.
            const qsizetype end = PastSubBlocks(data, size, lzw + 1);
            if (end < 0) return ended(Walk::Truncated);
            at = end;
            continue;
        }
        const int width = Little16(data + at + 5);
        const int height = Little16(data + at + 7);
        if ((screenWidth != 0 && width > screenWidth) || (screenHeight != 0 && height > screenHeight))
            return {Walk::LargerThanScreen, {}};
        const int codeSize = data[lzw];
        if (codeSize < lzw::kMinCodeSize || codeSize > lzw::kMaxCodeSize) return {Walk::BadCodeSize, {}};
        SubBlockPieces pieces{data, size, lzw + 1};
        const lzw::PixelCount count = lzw::CountPixels(codeSize, qint64(width) * height, kMaxClearCodesInARow, pieces);
        // Data cut before its first byte or its terminator draws nothing for a decoder.
        if (count.stop == Stop::None && pieces.fed == 0 && !pieces.terminated) return ended(Walk::Truncated);
        read.image = at;
        read.codeSize = codeSize;
        read.data = lzw + 1;
        read.count = count;
        if (count.stop == Stop::None) {
            if (!pieces.terminated) return ended(Walk::Truncated);
            at = pieces.at;
            continue;
        }
        // After an end code the data should end with its byte, and the sub-blocks there; the
        // walk then goes on. Any other stop, or more after the end code, is data cut.
        if (count.stop != Stop::EndCode || (count.bits + 7) / 8 != pieces.fed ||
            (pieces.at < size && data[pieces.at] != 0))
            return ended(Walk::Cut);
        if (pieces.at >= size) return ended(Walk::Truncated);
        at = pieces.at + 1;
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
