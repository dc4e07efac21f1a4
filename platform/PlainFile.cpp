#include "platform/PlainFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pexadu {

PlainFileRead ReadPlainFile(const QByteArray& path, std::size_t maxBytes, QByteArray& out, int& error)
{
    out.clear();
    error = 0;
    // O_NONBLOCK: the open of a FIFO without a writer, or of a device, returns at once.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return PlainFileRead::Missing;
        error = errno;
        return PlainFileRead::Failed;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        error = errno;
        ::close(fd);
        return PlainFileRead::Failed;
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return PlainFileRead::NotPlain;
    }
    if (st.st_size < 0 || static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        return PlainFileRead::TooLarge;
    }
    // Read to the cap, not to the size fstat gave: the file may grow meanwhile. Straight into the
    // result, with room for one byte more than fstat gave, so a file read whole ends in a read of
    // 0 and one grown past the cap is seen.
    qsizetype used = 0;
    out.resize(static_cast<qsizetype>(st.st_size) + 1);
    while (true) {
        if (used == out.size()) {
            if (static_cast<std::size_t>(used) > maxBytes) {
                ::close(fd);
                out.clear();
                return PlainFileRead::TooLarge;
            }
            out.resize(std::min<qsizetype>(used * 2, static_cast<qsizetype>(maxBytes) + 1));
        }
        const ssize_t n = ::read(fd, out.data() + used, static_cast<std::size_t>(out.size() - used));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = errno;
            ::close(fd);
            out.clear();
            return PlainFileRead::Failed;
        }
        if (n == 0) break;
        used += n;
    }
    ::close(fd);
    if (static_cast<std::size_t>(used) > maxBytes) {
        out.clear();
        return PlainFileRead::TooLarge;
    }
    out.resize(used);
    return PlainFileRead::Ok;
}

}  // namespace pexadu
