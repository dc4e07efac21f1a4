// Turns the frames the reader mapped into colour indices, all frames in one buffer,
// and decides how frames layer over each other (the composition buffer and its mask).
//
// Each frame is decoded by our own LZW decoder straight into its slot: frame i's Width x Height
// indices, top row first, at offset(i) of one buffer. Every frame is kept as 8-bit indices in one
// block and colours are applied only when drawing; a short frame takes only its own rows.
#pragma once

#include "GifReader.h"
#include "LzwDecoder.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace pexadu::gif {

// First pass, step 2: whether the frames are composed in a canvas buffer and whether that buffer
// carries a transparency mask.
struct CompositionPlan {
    bool compose = false;
    bool mask = false;
};
CompositionPlan planComposition(const GifFile& file, bool userMode);

class FrameStore {
public:
    // Sizes the buffer for every frame of `file`; nothing decoded yet. Frames from `builtNow` on
    // read as index 0 until they are built; the frames before it are left as the buffer held them,
    // since the build writes every one of their pixels. The buffer of the previous file is reused
    // when it is large enough, so a steady run of loads touches no fresh memory.
    void reset(const GifFile& file, std::size_t builtNow);

    // Decodes frames [first, last) of `file`, whose bytes are `bytes`; each built frame is then
    // flipped to `mirror` (bit 0 left-right, bit 1 top-bottom), its record in `frames` adjusted.
    void build(std::span<const std::uint8_t> bytes, const GifFile& file, std::vector<GifFrame>& frames,
               std::size_t first, std::size_t last, int mirror, std::int32_t canvasWidth,
               std::int32_t canvasHeight);

    // Flips every built frame that is not yet in `mirror`.
    void mirrorBuilt(std::vector<GifFrame>& frames, int mirror, std::int32_t canvasWidth,
                     std::int32_t canvasHeight);

    std::size_t frameCount() const { return offsets_.size(); }
    std::size_t builtCount() const { return built_; }
    bool isBuilt(std::size_t i) const { return i < built_; }
    DecodeStatus status(std::size_t i) const { return status_[i]; }
    const std::uint8_t* pixels(std::size_t i) const { return data_.get() + offsets_[i]; }
    std::uint8_t* pixels(std::size_t i) { return data_.get() + offsets_[i]; }
    // Forgets the frames; `release` also gives the buffer back.
    void clear(bool release = true);

private:
    struct FreeDeleter {
        void operator()(std::uint8_t* p) const;
    };
    // A fresh buffer for a deferred build is calloc'd, so that the untouched pages of the frames
    // still to come cost nothing yet; one built at once is only malloc'd.
    std::unique_ptr<std::uint8_t[], FreeDeleter> data_;
    std::size_t capacity_ = 0;
    std::vector<std::size_t> offsets_;
    std::vector<DecodeStatus> status_;
    std::vector<std::uint8_t> mirror_;  // the flip each built frame is in
    std::size_t built_ = 0;
    LzwScratch scratch_;
};

// Flips a frame's indices in place and moves its rectangle on the canvas
// (MirrorFrames for one frame); d: bit 0 left-right, bit 1 top-bottom.
void flipFrame(GifFrame& frame, std::uint8_t* pixels, int d, std::int32_t canvasWidth, std::int32_t canvasHeight);

}  // namespace pexadu::gif
