// gifdump FILE OUTDIR: decodes a GIF with the control's own code and writes every composed frame,
// as a paint of the control shows it at 1:1 without mirroring, to OUTDIR/frame-NNNN.pam (RGBA,
// canvas-sized, in play order); prints "frames N" and "loops L". Tests and people use it to
// compare with other decoders. Exit status 0 when the file loaded, 1 when it was refused, 2 on a
// usage or output error.
#include "GifAnimation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool writeAll(int fd, const unsigned char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// One PAM file from one buffer (header and rows), written with one call; `out` is reused from
// frame to frame.
bool writePam(const std::string& path, int width, int height, const std::vector<std::uint32_t>& argb,
              std::vector<unsigned char>& out)
{
    char header[128];
    const int headerSize = std::snprintf(header, sizeof header,
                                         "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                                         width, height);
    const std::size_t pixels = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    out.resize(static_cast<std::size_t>(headerSize) + pixels * 4);
    std::memcpy(out.data(), header, static_cast<std::size_t>(headerSize));
    unsigned char* o = out.data() + headerSize;
    for (std::size_t i = 0; i < pixels; ++i, o += 4) {
        // Premultiplied with alpha 0 or 255 only: the colour bytes are the colour.
        const std::uint32_t p = argb[i];
        o[0] = static_cast<unsigned char>(p >> 16);
        o[1] = static_cast<unsigned char>(p >> 8);
        o[2] = static_cast<unsigned char>(p);
        o[3] = static_cast<unsigned char>(p >> 24);
    }
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool written = writeAll(fd, out.data(), out.size());
    return ::close(fd) == 0 && written;
}

// The whole file, read into one buffer of its size.
bool readWhole(const char* path, std::vector<std::uint8_t>& bytes)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    const std::size_t size = ::fstat(fd, &st) == 0 && st.st_size > 0 ? static_cast<std::size_t>(st.st_size) : 0;
    bytes.resize(size + 1);  // one byte more, so that the end of the file is read as such
    std::size_t used = 0;
    bool ok = true;
    for (;;) {
        if (used == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + used, bytes.size() - used);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        used += static_cast<std::size_t>(n);
    }
    ::close(fd);
    bytes.resize(used);
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gifdump FILE OUTDIR\n");
        return 2;
    }
    std::vector<std::uint8_t> bytes;
    if (!readWhole(argv[1], bytes)) {
        std::fprintf(stderr, "gifdump: cannot open %s\n", argv[1]);
        return 2;
    }
    const std::string outDir = argv[2];
    if (::mkdir(outDir.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "gifdump: cannot create %s: %s\n", outDir.c_str(), std::strerror(errno));
        return 2;
    }

    pexadu::gif::GifAnimation animation;
    if (!animation.loadKept(bytes, {})) {
        std::printf("frames 0\nloops 0\n");
        std::fprintf(stderr, "gifdump: refused: %s\n", animation.reason().c_str());
        return 1;
    }
    std::vector<std::uint32_t> scratch;
    std::vector<unsigned char> out;
    for (int k = 1; k <= animation.frameCount(); ++k) {
        animation.present(k);
        const std::vector<std::uint32_t>& canvas = animation.canvas(k, scratch);
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.pam", k);
        if (!writePam(outDir + name, animation.canvasWidth(), animation.canvasHeight(), canvas, out)) {
            std::fprintf(stderr, "gifdump: cannot write %s%s\n", outDir.c_str(), name);
            return 2;
        }
    }
    std::printf("frames %d\nloops %d\n", animation.frameCount(), animation.loops());
    const std::string damage = animation.reason();
    if (!damage.empty()) std::fprintf(stderr, "gifdump: %s\n", damage.c_str());
    return 0;
}
