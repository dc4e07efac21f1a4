#include "platform/page/pictures/CancellableBytes.h"

#include <algorithm>
#include <cstring>

namespace pexadu {

bool CancellableBytes::open(OpenMode mode)
{
    if (mode != ReadOnly) return false;
    // Unbuffered: a device buffer would serve reads from what it read ahead, past the cancel.
    return QIODevice::open(ReadOnly | Unbuffered);
}

qint64 CancellableBytes::readData(char* data, qint64 maxSize)
{
    if (cancelled()) return -1;
    const qint64 at = pos();
    if (at < 0 || maxSize <= 0 || at >= bytes_.size()) return 0;
    const qint64 length = std::min(maxSize, bytes_.size() - at);
    std::memcpy(data, bytes_.constData() + at, std::size_t(length));
    return length;
}

}  // namespace pexadu
