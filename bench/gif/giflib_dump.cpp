// giflib_dump FILE OUTDIR: the yardstick for tools/gifdump, a plain giflib program that does the
// same job: reads the whole file (DGifSlurp), composes every frame over the canvas with its
// transparency and disposal, and writes each composed frame to OUTDIR/frame-NNNN.pam (RGBA).
#include <gif_lib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Turns one GIF into numbered pictures by carrying a single canvas through the frames. Each pass
// draws a frame's visible pixels, writes the whole canvas out, and only then applies the frame's
// disposal, so the next frame starts from what the disposal left. The exit code is 1 when the GIF
// cannot be read or holds no frame, and 2 for wrong arguments or failed output.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: giflib_dump FILE OUTDIR\n");
        return 2;
    }
    int error = 0;
    GifFileType* gif = DGifOpenFileName(argv[1], &error);
    if (!gif) return 1;
    if (DGifSlurp(gif) != GIF_OK || gif->ImageCount < 1) {
        DGifCloseFile(gif, &error);
        return 1;
    }
    if (::mkdir(argv[2], 0755) != 0 && errno != EEXIST) return 2;
    const int w = gif->SWidth, h = gif->SHeight;
    std::vector<std::uint8_t> canvas(static_cast<std::size_t>(w) * h * 4, 0);  // RGBA
    std::vector<std::uint8_t> saved;
    for (int k = 0; k < gif->ImageCount; ++k) {
        const SavedImage& image = gif->SavedImages[k];
        GraphicsControlBlock gcb{};
        // A frame without a graphics control block keeps this value, which is negative, so no
        // colour index matches it.
        gcb.TransparentColor = NO_TRANSPARENT_COLOR;
        DGifSavedExtensionToGCB(gif, k, &gcb);
        const GifImageDesc& d = image.ImageDesc;
        const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
        // The frame is clipped to the canvas: with w 100, Left 90 and Width 20, columns 90 to 99
        // are drawn.
        const int x0 = std::max(0, d.Left), x1 = std::min(w, d.Left + d.Width);
        const int y0 = std::max(0, d.Top), y1 = std::min(h, d.Top + d.Height);
        // The copy must be taken before drawing, as this disposal brings back the canvas from
        // before the frame.
        if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = canvas;
        for (int y = y0; y < y1; ++y) {
            const GifByteType* src = image.RasterBits + static_cast<std::size_t>(y - d.Top) * d.Width + (x0 - d.Left);
            std::uint8_t* dst = canvas.data() + (static_cast<std::size_t>(y) * w + x0) * 4;
            for (int x = x0; x < x1; ++x, ++src, dst += 4) {
                if (*src == gcb.TransparentColor) continue;
                // An index beyond the colour map, or a frame with no map, gives opaque black.
                const bool inMap = map && *src < map->ColorCount;
                dst[0] = inMap ? map->Colors[*src].Red : 0;
                dst[1] = inMap ? map->Colors[*src].Green : 0;
                dst[2] = inMap ? map->Colors[*src].Blue : 0;
                dst[3] = 255;
            }
        }
        char name[64];
        std::snprintf(name, sizeof name, "/frame-%04d.pam", k + 1);
        FILE* out = std::fopen((std::string(argv[2]) + name).c_str(), "wb");
        if (!out) return 2;
        std::fprintf(out, "P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n", w, h);
        std::fwrite(canvas.data(), 1, canvas.size(), out);
        // Buffered bytes may reach the disk only here, so a full disk can first show as a failed
        // close.
        if (std::fclose(out) != 0) return 2;
        if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
            for (int y = y0; y < y1; ++y)
                std::memset(canvas.data() + (static_cast<std::size_t>(y) * w + x0) * 4, 0, static_cast<std::size_t>(x1 - x0) * 4);
        } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
            // The swap avoids a second copy; the drawn canvas left in saved is overwritten before
            // its next use.
            canvas.swap(saved);
        }
    }
    std::printf("frames %d\n", gif->ImageCount);
    DGifCloseFile(gif, &error);
    return 0;
}
