/*
 * Walks a PNG chunk by chunk and copies the signature and the chunks that affect the drawn picture
 * into a new buffer, so text, colour profiles and other extras are dropped. Lengths, type letters,
 * checksums and the header's dimensions are checked on the way, without inflating any image data.
 * The copy is handed out only once IEND is reached; every other outcome returns empty bytes with
 * its reason.
 */
#include "platform/PngChunks.h"

#include <zlib.h>

#include <cstring>

namespace pexadu::pngwalk {
namespace {

constexpr unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// A chunk around its data: length (4), type (4), data, CRC (4) over type and data.
constexpr qsizetype kFrameBytes = 12;
constexpr qsizetype kHeaderBytes = 13;

quint32 BigEndian32(const unsigned char* at)
{
    // Widened before the shift: a top byte of 0x80 or more would not fit a signed int.
    return (quint32(at[0]) << 24) | (quint32(at[1]) << 16) | (quint32(at[2]) << 8) | quint32(at[3]);
}

bool IsLetter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool Is(const unsigned char* type, const char (&name)[5]) { return std::memcmp(type, name, 4) == 0; }

bool Draws(const unsigned char* type)
{
    return Is(type, "IHDR") || Is(type, "PLTE") || Is(type, "tRNS") || Is(type, "IDAT") || Is(type, "IEND");
}

}  // namespace

Walked KeepDrawingChunks(QByteArrayView bytes, int maxSide, qint64 maxPixels)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    if (size < qsizetype(sizeof kSignature) || std::memcmp(data, kSignature, sizeof kSignature) != 0)
        return {Walk::NotPng, {}};
    QByteArray kept;
    kept.reserve(size);
    kept.append(reinterpret_cast<const char*>(kSignature), sizeof kSignature);
    qsizetype at = sizeof kSignature;
    for (int chunk = 0; chunk < kMaxChunks; ++chunk) {
        if (size - at < kFrameBytes) return {Walk::Truncated, {}};
        const quint32 length = BigEndian32(data + at);
        const unsigned char* type = data + at + 4;
        if (length > 0x7FFFFFFFu) return {Walk::Malformed, {}};
        // Compared by subtraction, so nothing overflows: with 20 bytes left, the data may take at
        // most 8.
        if (qsizetype(length) > size - at - kFrameBytes) return {Walk::Truncated, {}};
        for (int k = 0; k < 4; ++k)
            if (!IsLetter(type[k])) return {Walk::Malformed, {}};
        const bool first = chunk == 0;
        if (first && !Is(type, "IHDR")) return {Walk::NoHeader, {}};
        if (!first && Is(type, "IHDR")) return {Walk::Malformed, {}};
        const unsigned char* body = type + 4;
        const quint32 crc = BigEndian32(body + length);
        // Dropped chunks must pass too. The length limit above keeps 4 + length within uInt.
        if (quint32(crc32(crc32(0, nullptr, 0), type, uInt(4 + length))) != crc) return {Walk::BadChecksum, {}};
        if (first) {
            if (length != kHeaderBytes) return {Walk::NoHeader, {}};
            const quint32 width = BigEndian32(body);
            const quint32 height = BigEndian32(body + 4);
            if (width == 0 || height == 0 || width > quint32(maxSide) || height > quint32(maxSide))
                return {Walk::TooLarge, {}};
            // Multiplied in 64 bits, as the product of two sides may exceed 32.
            if (qint64(width) * qint64(height) > maxPixels) return {Walk::OverBudget, {}};
        }
        const qsizetype whole = kFrameBytes + qsizetype(length);
        // Copied with its frame, so the stored CRC still matches.
        if (Draws(type)) kept.append(reinterpret_cast<const char*>(data + at), whole);
        at += whole;
        // Bytes after IEND are left out.
        if (Is(type, "IEND")) return {Walk::Complete, std::move(kept)};
    }
    return {Walk::TooManyChunks, {}};
}

}  // namespace pexadu::pngwalk
