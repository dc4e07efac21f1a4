#include "platform/GifBlocks.h"

#include <algorithm>
#include <cstring>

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

// The bytes of the colour table that flags announce (bit 7: present; bits 0-2: size).
qsizetype ColourTableBytes(unsigned char flags) { return (flags & 0x80) ? qsizetype(3) << ((flags & 7) + 1) : 0; }

// The place after the terminator of the sub-blocks from at, or -1 when the bytes end first.
qsizetype PastSubBlocks(const unsigned char* data, qsizetype size, qsizetype at)
{
    for (;;) {
        if (at >= size) return -1;
        const qsizetype length = data[at++];
        if (length == 0) return at;
        if (length > size - at) return -1;
        at += length;
    }
}

}  // namespace

Walked KeepDrawingBlocks(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    if (size < 6 || (std::memcmp(data, "GIF87a", 6) != 0 && std::memcmp(data, "GIF89a", 6) != 0))
        return {Walk::NotGif, {}};
    QByteArray kept;
    kept.reserve(size);
    const auto keep = [&](qsizetype start, qsizetype end) {
        kept.append(reinterpret_cast<const char*>(data + start), end - start);
    };
    if (size < kHeaderBytes) {
        keep(0, size);
        return {Walk::Truncated, std::move(kept)};
    }
    qsizetype at = std::min(size, kHeaderBytes + ColourTableBytes(data[10]));
    keep(0, at);
    for (int blocks = 0;;) {
        if (at >= size) return {Walk::Truncated, std::move(kept)};
        const unsigned char introducer = data[at];
        if (introducer == kTrailer) {
            kept.append(char(kTrailer));
            return {Walk::Complete, std::move(kept)};
        }
        if (++blocks > kMaxBlocks) return {Walk::TooManyBlocks, {}};
        qsizetype end;
        bool draws = true;
        if (introducer == kExtension) {
            // A cut-off label says nothing: it is left out.
            if (size - at < 2) return {Walk::Truncated, std::move(kept)};
            draws = data[at + 1] == kGraphicControl;
            end = PastSubBlocks(data, size, at + 2);
        } else if (introducer == kImage) {
            // The descriptor, its colour table and the LZW code size before the data.
            const qsizetype lzw =
                size - at < kDescriptorBytes ? size : at + kDescriptorBytes + ColourTableBytes(data[at + 9]);
            end = lzw < size ? PastSubBlocks(data, size, lzw + 1) : -1;
        } else {
            kept.append(char(kTrailer));
            return {Walk::StrayByte, std::move(kept)};
        }
        if (end < 0) {
            if (draws) keep(at, size);
            return {Walk::Truncated, std::move(kept)};
        }
        if (draws) keep(at, end);
        at = end;
    }
}

}  // namespace pexadu::gifwalk
