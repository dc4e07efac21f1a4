// libFuzzer target for the GIF reader and frame builder: any bytes are
// read, built (at once and deferred), composed frame by frame, mirrored, and each frame re-encoded
// and read back, which must give the same indices.
#include "GifAnimation.h"
#include "GifEncoder.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    pexadu::gif::GifAnimation::Options options;
    // Smaller than the control's caps so that each run stays fast; the same checks guard them.
    options.limits.maxCanvasPixels = std::int64_t{1} << 22;
    options.limits.maxFramePixels = std::int64_t{1} << 22;
    options.limits.maxTotalPixels = std::int64_t{1} << 24;
    options.deferRest = size > 0 && (data[size - 1] & 1);
    const std::span<const std::uint8_t> bytes(data, size);

    pexadu::gif::GifAnimation animation;
    if (!animation.load(bytes, options)) return 0;
    if (options.deferRest) animation.buildRest();
    std::vector<std::uint32_t> canvas;
    const int frames = animation.frameCount();
    for (int step = 0; step <= frames && step < 64; ++step) {
        const int k = step % frames + 1;
        animation.present(k);
        animation.renderCanvas(k, canvas);
        if (step == 1) animation.setMirror(step & 3 ? 3 : 1);
    }
    animation.setMirror(0);
    for (int k = 1; k <= frames && k <= 4; ++k) {
        const auto& f = animation.frame(k);
        const auto gif = pexadu::gif::encodeFrame(animation.indices(k), f.width, f.height, animation.table(k),
                                                  f.transparent, f.transparentIndex);
        pexadu::gif::GifAnimation again;
        if (!again.load(std::span<const std::uint8_t>(gif), {}) || again.frameCount() != 1 ||
            std::memcmp(again.indices(1), animation.indices(k), static_cast<std::size_t>(f.width) * f.height) != 0)
            std::abort();
    }
    return 0;
}
