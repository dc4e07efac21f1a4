// A loaded GIF: the reader's records, every frame's colour indices and
// the composition, without any window. The control (AniGifControl) shows one; the
// tools, tests and the fuzz target use it directly.
#pragma once

#include "Compositor.h"
#include "FrameBuilder.h"
#include "GifLimits.h"
#include "GifReader.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pexadu::gif {

class GifAnimation {
public:
    struct Options {
        // false: a form designer shows the control; only frame 1 is built, nothing is composed.
        bool userMode = true;
        // Build frame 1 only; buildRest() builds the others (the deferred build).
        bool deferRest = false;
        GifLimits limits;
    };

    // Reads and builds. False when the file is refused; the animation is then empty and reason()
    // says why. The bytes are kept only while a deferred build waits.
    bool load(std::vector<std::uint8_t> bytes, const Options& options);
    // Reads the caller's bytes in place; they are copied only when a deferred build is left
    // waiting for them.
    bool load(std::span<const std::uint8_t> bytes, const Options& options);
    // Reads the caller's bytes in place and never copies them: the caller keeps them, unchanged,
    // until the deferred build has run (buildRest) or the next load or clear.
    bool loadKept(std::span<const std::uint8_t> bytes, const Options& options);
    void buildRest();
    bool buildPending() const { return pending_; }
    void clear();

    bool empty() const { return frames_.empty(); }
    int frameCount() const { return static_cast<int>(frames_.size()); }
    // Frames are numbered from 1, as the control numbers them.
    const GifFrame& frame(int k) const { return frames_[static_cast<std::size_t>(k) - 1]; }
    const std::vector<GifFrame>& frames() const { return frames_; }
    const ColourTable& table(int k) const { return file_.palettes[static_cast<std::size_t>(frame(k).table)]; }
    const std::uint8_t* indices(int k) const { return store_.pixels(static_cast<std::size_t>(k) - 1); }
    bool isBuilt(int k) const { return store_.isBuilt(static_cast<std::size_t>(k) - 1); }
    DecodeStatus decodeStatus(int k) const { return store_.status(static_cast<std::size_t>(k) - 1); }
    std::int32_t canvasWidth() const { return file_.canvasWidth; }
    std::int32_t canvasHeight() const { return file_.canvasHeight; }
    std::int32_t loops() const { return file_.loops; }
    ReadStatus readStatus() const { return file_.status; }
    // Why the file was refused, or what damage the frames that decoded carry; empty when none.
    std::string reason() const;

    bool composes() const { return compositor_.composes(); }
    bool hasMask() const { return compositor_.hasMask(); }
    const Compositor& compositor() const { return compositor_; }

    // Moves the composition on to frame k; a no-op without a composition.
    void present(int k);
    // Flips the built frames (and the composition) to `style`; frames built later are flipped
    // as they are built.
    void setMirror(int style);
    int mirror() const { return mirror_; }

    // The canvas as a paint shows frame k, 32-bit premultiplied ARGB, canvasWidth x canvasHeight:
    // the composition (after present(k)), or frame k alone over a transparent canvas.
    void renderCanvas(int k, std::vector<std::uint32_t>& out) const;
    // The same canvas without copying a composition: the composition itself, or frame k drawn
    // into `scratch` (reused from call to call) when nothing is composed.
    const std::vector<std::uint32_t>& canvas(int k, std::vector<std::uint32_t>& scratch) const;

private:
    enum class Source { Owned, Copy, Kept };
    bool loadFrom(std::span<const std::uint8_t> bytes, const Options& options, Source source);
    void reset();

    GifFile file_;
    std::vector<GifFrame> frames_;  // the reader's records, rectangles moved by mirroring
    std::vector<std::uint8_t> bytes_;       // owned bytes, only while a deferred build waits
    std::span<const std::uint8_t> source_;  // the bytes the deferred build reads
    FrameStore store_;
    Compositor compositor_;
    bool pending_ = false;
    int mirror_ = 0;
    std::string refusal_;
};

}  // namespace pexadu::gif
