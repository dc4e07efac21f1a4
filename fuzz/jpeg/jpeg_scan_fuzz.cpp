// libFuzzer target for the JPEG scan count: any bytes, a few limits; the walk ends, stays in its
// bytes, and never counts more than one scan over its limit. The walk that keeps what draws walks
// alike, keeps no more than the bytes, and finds nothing more to leave out in what it kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/page/pictures/JpegScans.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const int limit : {0, 1, 64}) {
        const pexadu::jpeg::ScanCount count = pexadu::jpeg::CountScans(bytes, limit);
        if (count.scans < 0 || count.scans > limit + 1) std::abort();
        if ((count.walk == pexadu::jpeg::Walk::TooManyScans) != (count.scans == limit + 1)) std::abort();
        const pexadu::jpeg::Walked walked = pexadu::jpeg::KeepDrawingSegments(bytes, limit);
        if (walked.walk != count.walk || walked.scans != count.scans || walked.kept.size() > bytes.size()) std::abort();
        const bool keeps = walked.walk == pexadu::jpeg::Walk::Complete || walked.walk == pexadu::jpeg::Walk::Truncated;
        if (keeps != walked.kept.startsWith("\xFF\xD8")) std::abort();
        if (keeps) {
            const pexadu::jpeg::Walked again = pexadu::jpeg::KeepDrawingSegments(walked.kept, limit);
            if (again.walk != walked.walk || again.scans != walked.scans || again.kept != walked.kept) std::abort();
        }
    }
    return 0;
}
