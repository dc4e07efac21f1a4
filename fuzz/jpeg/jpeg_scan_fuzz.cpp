// libFuzzer target for the JPEG scan count: any bytes, a few limits; the walk ends, stays in its
// bytes, and never counts more than one scan over its limit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "platform/JpegScans.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const int limit : {0, 1, 64}) {
        const pexadu::jpeg::ScanCount count = pexadu::jpeg::CountScans(bytes, limit);
        if (count.scans < 0 || count.scans > limit + 1) std::abort();
        if ((count.walk == pexadu::jpeg::Walk::TooManyScans) != (count.scans == limit + 1)) std::abort();
    }
    return 0;
}
