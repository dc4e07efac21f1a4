// gifdump FILE OUTDIR: decodes a GIF with the control's own code and writes every composed frame,
// as a paint of the control shows it at 1:1 without mirroring, to OUTDIR/frame-NNNN.pam (RGBA,
// canvas-sized, in play order); prints "frames N" and "loops L". Tests and people use it to
// compare with other decoders. Exit status 0 when the file loaded, 1 when it was refused, 2 on a
// usage or output error.
#include "GifAnimation.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

bool writePam(const std::string& path, int width, int height, const std::vector<std::uint32_t>& argb)
{
    std::ofstream out(path, std::ios::binary);
    if (!out) return false;
    out << "P7\nWIDTH " << width << "\nHEIGHT " << height << "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    std::vector<unsigned char> row(static_cast<std::size_t>(width) * 4);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Premultiplied with alpha 0 or 255 only: the colour bytes are the colour.
            const std::uint32_t p = argb[static_cast<std::size_t>(y) * width + x];
            unsigned char* o = &row[static_cast<std::size_t>(x) * 4];
            o[0] = static_cast<unsigned char>(p >> 16);
            o[1] = static_cast<unsigned char>(p >> 8);
            o[2] = static_cast<unsigned char>(p);
            o[3] = static_cast<unsigned char>(p >> 24);
        }
        out.write(reinterpret_cast<const char*>(row.data()), static_cast<std::streamsize>(row.size()));
    }
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: gifdump FILE OUTDIR\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "gifdump: cannot open %s\n", argv[1]);
        return 2;
    }
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string outDir = argv[2];
    if (::mkdir(outDir.c_str(), 0755) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "gifdump: cannot create %s: %s\n", outDir.c_str(), std::strerror(errno));
        return 2;
    }

    pexadu::gif::GifAnimation animation;
    if (!animation.load(std::move(bytes), {})) {
        std::printf("frames 0\nloops 0\n");
        std::fprintf(stderr, "gifdump: refused: %s\n", animation.reason().c_str());
        return 1;
    }
    std::vector<std::uint32_t> canvas;
    for (int k = 1; k <= animation.frameCount(); ++k) {
        animation.present(k);
        animation.renderCanvas(k, canvas);
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.pam", k);
        if (!writePam(outDir + name, animation.canvasWidth(), animation.canvasHeight(), canvas)) {
            std::fprintf(stderr, "gifdump: cannot write %s%s\n", outDir.c_str(), name);
            return 2;
        }
    }
    std::printf("frames %d\nloops %d\n", animation.frameCount(), animation.loops());
    const std::string damage = animation.reason();
    if (!damage.empty()) std::fprintf(stderr, "gifdump: %s\n", damage.c_str());
    return 0;
}
