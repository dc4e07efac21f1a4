#include "platform/page/pictures/JpegScans.h"

#include <algorithm>
#include <cstring>

namespace pexadu::jpeg {
namespace {

// Marker codes: the byte after 0xFF.
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kTemporary = 0x01;
constexpr unsigned char kComment = 0xFE;
constexpr unsigned char kApp0 = 0xE0;
constexpr unsigned char kApp14 = 0xEE;
constexpr unsigned char kApp15 = 0xEF;

bool IsRestart(unsigned char code) { return code >= 0xD0 && code <= 0xD7; }

// The frames of arithmetic coding: SOF9-SOF11 (C9-CB) and the hierarchical SOF13-SOF15 (CD-CF).
// DAC (CC) between them only defines its conditioning: the frame decides the coding, and libjpeg
// reads a DAC in a Huffman-coded picture and draws the picture as it is.
bool IsArithmetic(unsigned char code)
{
    switch (code) {
    case 0xC9: case 0xCA: case 0xCB: case 0xCD: case 0xCE: case 0xCF: return true;
    default: return false;
    }
}

// The place of the next marker's code byte from at, or size when the bytes end first; in run,
// where the 0xFF bytes before that code begin. Entropy-coded data and stray bytes are passed over
// up to an 0xFF; fill bytes (more 0xFF), a stuffed 0x00 and the markers that stand alone
// (restarts, TEM) do not end the search, as they do not end a decoder's.
qsizetype NextMarker(const unsigned char* data, qsizetype size, qsizetype at, qsizetype& run)
{
    while (at < size) {
        const void* found = std::memchr(data + at, 0xFF, std::size_t(size - at));
        if (!found) return size;
        run = static_cast<const unsigned char*>(found) - data;
        at = run + 1;
        while (at < size && data[at] == 0xFF) ++at;
        if (at >= size) return size;
        const unsigned char code = data[at];
        if (code == 0x00 || code == kTemporary || IsRestart(code)) {
            ++at;
            continue;
        }
        return at;
    }
    return size;
}

// Whether the segment of this code, whose data begins with the `available` bytes at data, is one
// the decoder does not draw with.
bool LeftOut(unsigned char code, const unsigned char* data, qsizetype available)
{
    const auto names = [&](const char* name, qsizetype length) {
        return available >= length && std::memcmp(data, name, std::size_t(length)) == 0;
    };
    if (code == kComment) return true;
    if (code < kApp0 || code > kApp15) return false;
    if (code == kApp0) return !names("JFIF\0", 5);
    if (code == kApp14) return !names("Adobe", 5);
    return true;
}

// The walk; with kept, the bytes that draw are copied there as it goes.
ScanCount WalkMarkers(QByteArrayView bytes, int limit, QByteArray* kept)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    if (size < 2 || data[0] != 0xFF || data[1] != kStartOfImage) return {Walk::NotJpeg, 0};
    // Bytes before `decided` are copied to kept or left out.
    qsizetype decided = 0;
    const auto keepUpTo = [&](qsizetype end) {
        if (kept) kept->append(bytes.data() + decided, end - decided);
        decided = end;
    };
    int scans = 0;
    qsizetype at = 2;
    for (int segment = 0; segment < kMaxSegments; ++segment) {
        // A segment left out takes its fill bytes with it: one kept could make a marker of the
        // byte after the segment.
        qsizetype marker = size;
        at = NextMarker(data, size, at, marker);
        if (at >= size) {
            keepUpTo(size);
            return {Walk::Truncated, scans};
        }
        const unsigned char code = data[at++];
        if (code == kEndOfImage) {
            keepUpTo(at);
            return {Walk::Complete, scans};
        }
        if (code == kStartOfImage) return {Walk::Malformed, scans};
        if (IsArithmetic(code)) return {Walk::Arithmetic, scans};
        // Counted before its length is read: a decoder starts the scan a cut-off header names.
        if (code == kStartOfScan && ++scans > limit) return {Walk::TooManyScans, scans};
        // The length counts its own two bytes and what follows them.
        if (size - at < 2) {
            keepUpTo(LeftOut(code, data, 0) ? marker : size);
            return {Walk::Truncated, scans};
        }
        const qsizetype length = (qsizetype(data[at]) << 8) | data[at + 1];
        if (length < 2) return {Walk::Malformed, scans};
        const bool out = LeftOut(code, data + at + 2, std::min(length, size - at) - 2);
        if (length > size - at) {
            keepUpTo(out ? marker : size);
            return {Walk::Truncated, scans};
        }
        at += length;
        if (out) {
            keepUpTo(marker);
            decided = at;
        }
    }
    return {Walk::TooManySegments, scans};
}

}  // namespace

ScanCount CountScans(QByteArrayView bytes, int limit) { return WalkMarkers(bytes, limit, nullptr); }

Walked KeepDrawingSegments(QByteArrayView bytes, int limit)
{
    QByteArray kept;
    kept.reserve(bytes.size());
    const ScanCount count = WalkMarkers(bytes, limit, &kept);
    if (count.walk != Walk::Complete && count.walk != Walk::Truncated) kept.clear();
    return {count.walk, count.scans, std::move(kept)};
}

}  // namespace pexadu::jpeg
