/*
 * Decides whether a GIF's frames must be layered in a canvas buffer, and decodes them one after
 * another into a single block of colour indices. A reset lays out one slot per frame and must come
 * before any build, which decodes into those slots and flips each frame as it goes. The flip is
 * recorded per frame, so a later change of mirror applies just the flips still missing.
 */
#include "FrameBuilder.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace pexadu::gif {

CompositionPlan planComposition(const GifFile& file, bool userMode)
{
    CompositionPlan plan;
    const auto& frames = file.frames;
    if (!userMode || frames.size() <= 1) return plan;
    bool anyTransparent = false;
    bool allRestore = true;
    bool needMask = false;
    for (const GifFrame& f : frames) {
        anyTransparent = anyTransparent || f.transparent;
        if (f.disposal != 2) allRestore = false;
        if (f.disposal == 2 || f.disposal == 3) needMask = true;
    }
    // Every frame restores the background: each paint starts from the control's own background.
    if (allRestore) return plan;
    const GifFrame& first = frames.front();
    // With no frame of disposal 2 or 3, see-through pixels can come from a transparent first
    // frame, or from a first frame of another size than the canvas when some frame is transparent.
    // An 80x60 first frame on a 100x60 canvas thus needs the mask only if transparency occurs
    // somewhere.
    if (!needMask) {
        needMask = first.transparent ||
                   (anyTransparent && (first.height != file.canvasHeight || first.width != file.canvasWidth));
    }
    plan.compose = true;
    plan.mask = needMask;
    return plan;
}

void FrameStore::FreeDeleter::operator()(std::uint8_t* p) const { std::free(p); }

void FrameStore::clear(bool release)
{
    if (release) {
        data_.reset();
        capacity_ = 0;
    }
    offsets_.clear();
    status_.clear();
    mirror_.clear();
    built_ = 0;
}

void FrameStore::reset(const GifFile& file, std::size_t builtNow)
{
    clear(false);
    std::size_t total = 0;
    offsets_.reserve(file.frames.size());
    for (const GifFrame& f : file.frames) {
        offsets_.push_back(total);
        total += static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height);
    }
    builtNow = std::min(builtNow, offsets_.size());
    // Offsets are running sums: frames of 2x3 and 4x1 start at 0 and 6, total 10. With builtNow 1,
    // builtBytes is 6, so bytes 6 to 9 must read as zero until the second frame is built.
    const std::size_t builtBytes = builtNow < offsets_.size() ? offsets_[builtNow] : total;
    // The reader capped the total; one extra byte keeps a file of no frames valid.
    const std::size_t need = total + 1;
    if (need > capacity_) {
        // The old block goes first, so two large buffers are not held at once, and capacity_ is
        // already 0 if the allocation throws.
        data_.reset();
        capacity_ = 0;
        data_.reset(static_cast<std::uint8_t*>(builtBytes < total ? std::calloc(need, 1) : std::malloc(need)));
        if (!data_) throw std::bad_alloc();
        capacity_ = need;
    } else if (builtBytes < total) {
        std::memset(data_.get() + builtBytes, 0, total - builtBytes);
    }
    status_.assign(file.frames.size(), DecodeStatus::Ok);
    mirror_.assign(file.frames.size(), 0);
}

void flipFrame(GifFrame& f, std::uint8_t* px, int d, std::int32_t canvasWidth, std::int32_t canvasHeight)
{
    const std::size_t w = static_cast<std::size_t>(f.width);
    const std::size_t h = static_cast<std::size_t>(f.height);
    if (d & 1) {
        // Canvas 100, width 30, left 10 gives 60, and applying it again gives 10. Each flip undoes
        // itself, which the XOR in mirrorBuilt relies on.
        f.left = canvasWidth - f.width - f.left;
        for (std::size_t y = 0; y < h; ++y) std::reverse(px + y * w, px + y * w + w);
    }
    if (d & 2) {
        f.top = canvasHeight - f.height - f.top;
        for (std::size_t y = 0; y < h / 2; ++y) std::swap_ranges(px + y * w, px + y * w + w, px + (h - 1 - y) * w);
    }
}

void FrameStore::build(std::span<const std::uint8_t> bytes, const GifFile& file, std::vector<GifFrame>& frames,
                       std::size_t first, std::size_t last, int mirror, std::int32_t canvasWidth,
                       std::int32_t canvasHeight)
{
    last = std::min(last, offsets_.size());
    for (std::size_t i = first; i < last; ++i) {
        const FrameBlock& block = file.blocks[i];
        GifFrame& f = frames[i];
        std::uint8_t* slot = pixels(i);
        if (block.fileWidth == f.width && block.fileHeight == f.height) {
            status_[i] = decodeImage(bytes, block, f.interlaced, slot, scratch_);
        } else {
            // Clipped to the canvas cap: decode the whole frame aside, keep its top-left part.
            std::vector<std::uint8_t> whole(static_cast<std::size_t>(block.fileWidth) *
                                            static_cast<std::size_t>(block.fileHeight));
            status_[i] = decodeImage(bytes, block, f.interlaced, whole.data(), scratch_);
            for (std::int32_t y = 0; y < f.height; ++y)
                std::memcpy(slot + static_cast<std::size_t>(y) * f.width,
                            whole.data() + static_cast<std::size_t>(y) * block.fileWidth, static_cast<std::size_t>(f.width));
        }
        if (mirror != 0) flipFrame(f, slot, mirror, canvasWidth, canvasHeight);
        mirror_[i] = static_cast<std::uint8_t>(mirror);
        // built_ is a high-water mark, so frames must be built without gaps; isBuilt would
        // otherwise report a skipped frame as built.
        built_ = std::max(built_, i + 1);
    }
}

void FrameStore::mirrorBuilt(std::vector<GifFrame>& frames, int mirror, std::int32_t canvasWidth,
                             std::int32_t canvasHeight)
{
    for (std::size_t i = 0; i < built_; ++i) {
        // The XOR leaves the flips still to do: from 1 to 2 gives 3, both directions; from 1 to 3
        // gives 2, top-bottom alone.
        const int d = mirror_[i] ^ mirror;
        if (d == 0) continue;
        flipFrame(frames[i], pixels(i), d, canvasWidth, canvasHeight);
        mirror_[i] = static_cast<std::uint8_t>(mirror);
    }
}

}  // namespace pexadu::gif
