/*
 * Builds each GIF frame on top of what earlier frames left in one shared canvas. reset() sizes and
 * fills the canvas, then present() is called for frames in playing order, as each one draws on the
 * result of the last. A frame's disposal is only noted when it is drawn; settle() carries it out
 * at the next present() or flip(). When the plan does not compose, the canvas stays empty and
 * present() and flip() do nothing.
 */
#include "Compositor.h"

#include <algorithm>
#include <cstring>

namespace pexadu::gif {

namespace {
constexpr std::uint32_t kOpaqueBlack = 0xFF000000u;
constexpr std::uint32_t kTransparent = 0x00000000u;
}  // namespace

void frameColours(const GifFrame& frame, const ColourTable& table, std::uint32_t out[256])
{
    // All 256 entries are filled, so any byte index is valid: with a 4-colour table, index 7 gives
    // 0xFF000000. The transparent entry is written last to override its table colour.
    for (int i = 0; i < 256; ++i) out[i] = kOpaqueBlack | (i < table.count ? table.colours[i] : 0u);
    if (frame.transparent) out[frame.transparentIndex] = kTransparent;
}

void drawFrameOver(std::uint32_t* canvas, std::int32_t canvasWidth, std::int32_t canvasHeight, const GifFrame& f,
                   const std::uint8_t* px, const std::uint32_t colours[256])
{
    // Clips to the canvas: left -3 and width 10 on a canvas 8 wide give columns 0 to 6, read from
    // source column 3.
    const std::int32_t x0 = std::max(0, f.left), x1 = std::min(canvasWidth, f.left + f.width);
    const std::int32_t y0 = std::max(0, f.top), y1 = std::min(canvasHeight, f.top + f.height);
    if (x0 >= x1 || y0 >= y1) return;
    const bool transparent = f.transparent;
    const std::uint8_t ti = f.transparentIndex;
    for (std::int32_t y = y0; y < y1; ++y) {
        const std::uint8_t* src = px + static_cast<std::size_t>(y - f.top) * f.width + (x0 - f.left);
        std::uint32_t* dst = canvas + static_cast<std::size_t>(y) * canvasWidth + x0;
        const std::int32_t n = x1 - x0;
        if (transparent) {
            for (std::int32_t x = 0; x < n; ++x)
                if (src[x] != ti) dst[x] = colours[src[x]];
        } else {
            for (std::int32_t x = 0; x < n; ++x) dst[x] = colours[src[x]];
        }
    }
}

void Compositor::clear()
{
    plan_ = {};
    width_ = height_ = 0;
    canvas_.clear();
    // Unlike reset(), which keeps the buffer for the next file, this asks for the canvas memory to
    // be released.
    canvas_.shrink_to_fit();
    saved_.clear();
    pendingDisposal = 0;
}

void Compositor::reset(const CompositionPlan& plan, std::int32_t canvasWidth, std::int32_t canvasHeight)
{
    // The buffers of the previous file are kept for this one: a steady run of loads of one size
    // composes in memory it already touched.
    plan_ = plan;
    width_ = height_ = 0;
    saved_.clear();
    pendingDisposal = 0;
    if (!plan.compose) {
        canvas_.clear();
        return;
    }
    width_ = canvasWidth;
    height_ = canvasHeight;
    canvas_.assign(static_cast<std::size_t>(canvasWidth) * static_cast<std::size_t>(canvasHeight),
                   plan.mask ? kTransparent : kOpaqueBlack);
}

void Compositor::settle()
{
    if (pendingDisposal == 0) return;
    // present() has already clipped the rectangle, so no bounds are checked here. saved_ is packed
    // w pixels per row: with width_ 10 and a 3-wide rectangle at column 2, row 1, its second row
    // goes from saved_ index 3 to canvas index 22.
    const std::int32_t x0 = pendingLeft, y0 = pendingTop, w = pendingWidth, h = pendingHeight;
    if (pendingDisposal == 2) {
        const std::uint32_t background = plan_.mask ? kTransparent : kOpaqueBlack;
        for (std::int32_t y = y0; y < y0 + h; ++y)
            std::fill_n(canvas_.data() + static_cast<std::size_t>(y) * width_ + x0, w, background);
    } else if (pendingDisposal == 3) {
        for (std::int32_t y = 0; y < h; ++y)
            std::memcpy(canvas_.data() + static_cast<std::size_t>(y0 + y) * width_ + x0,
                        saved_.data() + static_cast<std::size_t>(y) * w, static_cast<std::size_t>(w) * 4);
    }
    pendingDisposal = 0;
}

void Compositor::present(int k, const std::vector<GifFrame>& frames, const std::vector<ColourTable>& palettes,
                         const FrameStore& store)
{
    if (!plan_.compose || k < 1 || static_cast<std::size_t>(k) > frames.size()) return;
    // Must come before the copy into saved_, or the previous frame's undisposed pixels would be
    // saved and later restored.
    settle();
    const GifFrame& f = frames[static_cast<std::size_t>(k) - 1];
    // Each pass of the animation starts from an empty canvas.
    if (k == 1) std::fill(canvas_.begin(), canvas_.end(), plan_.mask ? kTransparent : kOpaqueBlack);

    // The rectangle as it lies on the canvas (frames never pass its edges: the canvas is their union).
    const std::int32_t x0 = std::max(0, f.left), x1 = std::min(width_, f.left + f.width);
    const std::int32_t y0 = std::max(0, f.top), y1 = std::min(height_, f.top + f.height);
    if (f.disposal == 3 && x0 < x1 && y0 < y1) {
        const std::int32_t w = x1 - x0, h = y1 - y0;
        saved_.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (std::int32_t y = 0; y < h; ++y)
            std::memcpy(saved_.data() + static_cast<std::size_t>(y) * w,
                        canvas_.data() + static_cast<std::size_t>(y0 + y) * width_ + x0, static_cast<std::size_t>(w) * 4);
    }
    std::uint32_t colours[256];
    frameColours(f, palettes[static_cast<std::size_t>(f.table)], colours);
    drawFrameOver(canvas_.data(), width_, height_, f, store.pixels(static_cast<std::size_t>(k) - 1), colours);

    // An empty rectangle notes nothing, and pendingDisposal stays at the 0 that settle() left.
    if ((f.disposal == 2 || f.disposal == 3) && x0 < x1 && y0 < y1) {
        pendingDisposal = f.disposal;
        pendingLeft = x0;
        pendingTop = y0;
        pendingWidth = x1 - x0;
        pendingHeight = y1 - y0;
    }
}

void Compositor::flip(int d)
{
    if (!plan_.compose || canvas_.empty()) return;
    // The pending rectangle and saved_ are in unflipped coordinates, so they must be used up
    // before pixels move.
    settle();
    const std::size_t w = static_cast<std::size_t>(width_), h = static_cast<std::size_t>(height_);
    if (d & 1)
        for (std::size_t y = 0; y < h; ++y) std::reverse(canvas_.begin() + y * w, canvas_.begin() + y * w + w);
    // Halving h leaves the middle row of an odd height in place: 5 rows swap 0 with 4 and 1 with
    // 3.
    if (d & 2)
        for (std::size_t y = 0; y < h / 2; ++y)
            std::swap_ranges(canvas_.begin() + y * w, canvas_.begin() + y * w + w, canvas_.begin() + (h - 1 - y) * w);
}

}  // namespace pexadu::gif
