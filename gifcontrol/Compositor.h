// The composition buffer and its mask, with the disposal methods.
//
// The buffer is the canvas as 32-bit premultiplied ARGB (QImage's Format_ARGB32_Premultiplied):
// a 24-bit composition and its 1-bit mask in one pixel. Alpha 0 is a mask bit 1 (the
// surface under it stays visible), and such a pixel is black: the composition keeps black under
// a set mask bit. Without a mask every pixel is opaque and uncovered canvas is black.
//
// Each frame has a "before" step, its drawing and an "after" step. Paints can be merged or
// repeated on Qt, so the composition moves only when a frame is presented, never inside a paint:
// present(k) first carries out the previous frame's "after" step (disposal 2 or 3), then the
// "before" step and the drawing of frame k. Between presents the buffer is exactly the frame on
// show, and a paint only copies it.
#pragma once

#include "FrameBuilder.h"
#include "GifReader.h"

#include <cstdint>
#include <vector>

namespace pexadu::gif {

// The colours a frame is drawn with: its table's colours, opaque; indices at or past the table's
// size black; the transparent index (for a transparent frame) fully transparent.
void frameColours(const GifFrame& frame, const ColourTable& table, std::uint32_t out[256]);

class Compositor {
public:
    void reset(const CompositionPlan& plan, std::int32_t canvasWidth, std::int32_t canvasHeight);
    void clear();

    bool composes() const { return plan_.compose; }
    bool hasMask() const { return plan_.mask; }

    // Moves the composition on to frame k (1-based) of `frames`.
    void present(int k, const std::vector<GifFrame>& frames, const std::vector<ColourTable>& palettes,
                 const FrameStore& store);

    // The pending disposal of the frame presented last, applied now (before the composition is
    // flipped, so that the saved pixels land where they came from).
    void settle();

    // Flips the composition (d: bit 0 left-right, bit 1 top-bottom).
    void flip(int d);

    const std::vector<std::uint32_t>& pixels() const { return canvas_; }
    std::int32_t width() const { return width_; }
    std::int32_t height() const { return height_; }

private:
    CompositionPlan plan_;
    std::int32_t width_ = 0;
    std::int32_t height_ = 0;
    std::vector<std::uint32_t> canvas_;
    // The "after" step of the frame presented last.
    int pendingDisposal = 0;
    std::int32_t pendingLeft = 0, pendingTop = 0, pendingWidth = 0, pendingHeight = 0;
    std::vector<std::uint32_t> saved_;  // disposal 3: the rectangle before the frame
};

// Draws frame `frame` (indices `px`) over an RGBA canvas of canvasWidth pixels per row, keeping
// the canvas under transparent pixels. Rows and columns outside the canvas are skipped.
void drawFrameOver(std::uint32_t* canvas, std::int32_t canvasWidth, std::int32_t canvasHeight, const GifFrame& frame,
                   const std::uint8_t* px, const std::uint32_t colours[256]);

}  // namespace pexadu::gif
