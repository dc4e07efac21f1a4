#include "platform/JpegScans.h"

#include <cstring>

namespace pexadu::jpeg {
namespace {

// Marker codes: the byte after 0xFF.
constexpr unsigned char kStartOfImage = 0xD8;
constexpr unsigned char kEndOfImage = 0xD9;
constexpr unsigned char kStartOfScan = 0xDA;
constexpr unsigned char kTemporary = 0x01;

bool IsRestart(unsigned char code) { return code >= 0xD0 && code <= 0xD7; }

// The place of the next marker's code byte from at, or size when the bytes end first. Entropy-
// coded data and stray bytes are passed over up to an 0xFF; fill bytes (more 0xFF), a stuffed
// 0x00 and the markers that stand alone (restarts, TEM) do not end the search, as they do not
// end a decoder's.
qsizetype NextMarker(const unsigned char* data, qsizetype size, qsizetype at)
{
    while (at < size) {
        const void* found = std::memchr(data + at, 0xFF, std::size_t(size - at));
        if (!found) return size;
        at = static_cast<const unsigned char*>(found) - data + 1;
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

}  // namespace

ScanCount CountScans(QByteArrayView bytes, int limit)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    if (size < 2 || data[0] != 0xFF || data[1] != kStartOfImage) return {Walk::NotJpeg, 0};
    int scans = 0;
    qsizetype at = 2;
    for (int segment = 0; segment < kMaxSegments; ++segment) {
        at = NextMarker(data, size, at);
        if (at >= size) return {Walk::Truncated, scans};
        const unsigned char code = data[at++];
        if (code == kEndOfImage) return {Walk::Complete, scans};
        if (code == kStartOfImage) return {Walk::Malformed, scans};
        // Counted before its length is read: a decoder starts the scan a cut-off header names.
        if (code == kStartOfScan && ++scans > limit) return {Walk::TooManyScans, scans};
        // The length counts its own two bytes and what follows them.
        if (size - at < 2) return {Walk::Truncated, scans};
        const qsizetype length = (qsizetype(data[at]) << 8) | data[at + 1];
        if (length < 2) return {Walk::Malformed, scans};
        if (length > size - at) return {Walk::Truncated, scans};
        at += length;
    }
    return {Walk::TooManySegments, scans};
}

}  // namespace pexadu::jpeg
