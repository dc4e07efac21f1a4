// gifdump FILE OUTDIR: decodes a GIF with the control's own code and writes every composed frame,
// as a paint of the control shows it at 1:1 without mirroring, to OUTDIR/frame-NNNN.pam (RGBA,
// canvas-sized, in play order); prints "frames N" and "loops L". Tests and people use it to
// compare with other decoders. Exit status 0 when the file loaded, 1 when it was refused, 2 on a
// usage or output error.
#include "Compositor.h"
#include "GifAnimation.h"

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <span>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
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

// One PAM file, its rows made by `row(y, rgba)` into a buffer of a few rows at a time (`out`,
// reused from frame to frame), so that no whole-picture copy is made for the output.
template <typename Row>
bool writePam(const std::string& path, int width, int height, std::vector<unsigned char>& out, Row row)
{
    char header[128];
    const int headerSize = std::snprintf(header, sizeof header,
                                         "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n",
                                         width, height);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool written = writeAll(fd, reinterpret_cast<const unsigned char*>(header), static_cast<std::size_t>(headerSize));
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
    const int rowsPerChunk = rowBytes == 0 ? 1 : static_cast<int>(std::max<std::size_t>(1, (256 * 1024) / rowBytes));
    out.resize(rowBytes * static_cast<std::size_t>(rowsPerChunk));
    for (int y = 0; written && y < height; y += rowsPerChunk) {
        const int rows = std::min(rowsPerChunk, height - y);
        for (int r = 0; r < rows; ++r) row(y + r, out.data() + static_cast<std::size_t>(r) * rowBytes);
        written = writeAll(fd, out.data(), rowBytes * static_cast<std::size_t>(rows));
    }
    return ::close(fd) == 0 && written;
}

// Premultiplied with alpha 0 or 255 only: the colour bytes are the colour.
inline void toRgba(std::uint32_t p, unsigned char* o)
{
    o[0] = static_cast<unsigned char>(p >> 16);
    o[1] = static_cast<unsigned char>(p >> 8);
    o[2] = static_cast<unsigned char>(p);
    o[3] = static_cast<unsigned char>(p >> 24);
}

// The input file: mapped when it can be (the decoder reads it in place), else read whole.
class Input {
public:
    ~Input()
    {
        if (mapped_) ::munmap(mapped_, size_);
    }
    bool open(const char* path)
    {
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            size_ = static_cast<std::size_t>(st.st_size);
            void* p = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, fd, 0);
            if (p != MAP_FAILED) {
                mapped_ = p;
                ::close(fd);
                return true;
            }
        }
        const bool ok = readAll(fd);
        ::close(fd);
        return ok;
    }
    std::span<const std::uint8_t> bytes() const
    {
        if (mapped_) return {static_cast<const std::uint8_t*>(mapped_), size_};
        return bytes_;
    }

private:
    bool readAll(int fd)
    {
        unsigned char chunk[65536];
        for (;;) {
            const ssize_t n = ::read(fd, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) return true;
            bytes_.insert(bytes_.end(), chunk, chunk + n);
        }
    }

    void* mapped_ = nullptr;
    std::size_t size_ = 0;
    std::vector<std::uint8_t> bytes_;
};

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gifdump FILE OUTDIR\n");
        return 2;
    }
    Input input;
    if (!input.open(argv[1])) {
        std::fprintf(stderr, "gifdump: cannot open %s\n", argv[1]);
        return 2;
    }
    const std::string outDir = argv[2];
    if (::mkdir(outDir.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "gifdump: cannot create %s: %s\n", outDir.c_str(), std::strerror(errno));
        return 2;
    }

    pexadu::gif::GifAnimation animation;
    if (!animation.loadKept(input.bytes(), {})) {
        std::printf("frames 0\nloops 0\n");
        std::fprintf(stderr, "gifdump: refused: %s\n", animation.reason().c_str());
        return 1;
    }
    std::vector<unsigned char> out;
    const int width = animation.canvasWidth(), height = animation.canvasHeight();
    for (int k = 1; k <= animation.frameCount(); ++k) {
        animation.present(k);
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.pam", k);
        bool ok = false;
        if (animation.composes()) {
            // The composition's own rows.
            const std::uint32_t* canvas = animation.compositor().pixels().data();
            ok = writePam(outDir + name, width, height, out, [&](int y, unsigned char* rgba) {
                const std::uint32_t* src = canvas + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
                for (int x = 0; x < width; ++x) toRgba(src[x], rgba + static_cast<std::size_t>(x) * 4);
            });
        } else {
            // Frame k alone over a transparent canvas, straight from its indices.
            const pexadu::gif::GifFrame& f = animation.frame(k);
            std::uint32_t colours[256];
            pexadu::gif::frameColours(f, animation.table(k), colours);
            const std::uint8_t* px = animation.indices(k);
            const int x0 = std::max(0, f.left), x1 = std::min(width, f.left + f.width);
            ok = writePam(outDir + name, width, height, out, [&](int y, unsigned char* rgba) {
                std::memset(rgba, 0, static_cast<std::size_t>(width) * 4);
                if (y < f.top || y >= f.top + f.height || x0 >= x1) return;
                const std::uint8_t* src = px + static_cast<std::size_t>(y - f.top) * static_cast<std::size_t>(f.width);
                for (int x = x0; x < x1; ++x) {
                    const std::uint8_t i = src[x - f.left];
                    if (f.transparent && i == f.transparentIndex) continue;
                    toRgba(colours[i], rgba + static_cast<std::size_t>(x) * 4);
                }
            });
        }
        if (!ok) {
            std::fprintf(stderr, "gifdump: cannot write %s%s\n", outDir.c_str(), name);
            return 2;
        }
    }
    std::printf("frames %d\nloops %d\n", animation.frameCount(), animation.loops());
    const std::string damage = animation.reason();
    if (!damage.empty()) std::fprintf(stderr, "gifdump: %s\n", damage.c_str());
    return 0;
}
