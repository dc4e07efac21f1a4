#include "GifAnimation.h"

#include <algorithm>
#include <new>

namespace pexadu::gif {

void GifAnimation::clear()
{
    file_ = GifFile{};
    frames_.clear();
    bytes_.clear();
    bytes_.shrink_to_fit();
    store_.clear();
    compositor_.clear();
    pending_ = false;
    refusal_.clear();
}

bool GifAnimation::load(std::vector<std::uint8_t> bytes, const Options& options)
{
    const int mirror = mirror_;
    clear();
    mirror_ = mirror;
    file_ = readGifFile(bytes, options.limits);
    if (file_.frames.empty()) {
        refusal_ = file_.reason();
        file_ = GifFile{};
        return false;
    }
    try {
        frames_ = file_.frames;
        store_.reset(file_);
        compositor_.reset(planComposition(file_, options.userMode), file_.canvasWidth, file_.canvasHeight);
        const std::size_t last = (options.deferRest || !options.userMode) ? 1 : frames_.size();
        store_.build(bytes, file_, frames_, 0, last, mirror_, file_.canvasWidth, file_.canvasHeight);
        pending_ = options.userMode && last < frames_.size();
        if (pending_) bytes_ = std::move(bytes);
    } catch (const std::bad_alloc&) {
        clear();
        mirror_ = mirror;
        refusal_ = "out of memory";
        return false;
    }
    return true;
}

void GifAnimation::buildRest()
{
    if (!pending_) return;
    store_.build(bytes_, file_, frames_, 1, frames_.size(), mirror_, file_.canvasWidth, file_.canvasHeight);
    pending_ = false;
    bytes_.clear();
    bytes_.shrink_to_fit();
}

std::string GifAnimation::reason() const
{
    if (frames_.empty()) return refusal_;
    std::string text;
    if (file_.status != ReadStatus::Ok) text = file_.reason();
    for (int k = 1; k <= frameCount(); ++k) {
        if (!isBuilt(k) || decodeStatus(k) == DecodeStatus::Ok) continue;
        if (!text.empty()) text += "; ";
        text += "frame " + std::to_string(k) + ": " + describe(decodeStatus(k));
        break;
    }
    return text;
}

void GifAnimation::present(int k)
{
    if (k < 1 || k > frameCount()) return;
    compositor_.present(k, frames_, file_.palettes, store_);
}

void GifAnimation::setMirror(int style)
{
    style &= 3;
    const int d = mirror_ ^ style;
    mirror_ = style;
    if (d == 0 || frames_.empty()) return;
    store_.mirrorBuilt(frames_, style, file_.canvasWidth, file_.canvasHeight);
    compositor_.flip(d);
}

void GifAnimation::renderCanvas(int k, std::vector<std::uint32_t>& out) const
{
    const std::size_t w = static_cast<std::size_t>(std::max(0, file_.canvasWidth));
    const std::size_t h = static_cast<std::size_t>(std::max(0, file_.canvasHeight));
    if (compositor_.composes()) {
        out = compositor_.pixels();
        return;
    }
    out.assign(w * h, 0u);
    if (k < 1 || k > frameCount()) return;
    std::uint32_t colours[256];
    frameColours(frame(k), table(k), colours);
    drawFrameOver(out.data(), file_.canvasWidth, file_.canvasHeight, frame(k), indices(k), colours);
}

}  // namespace pexadu::gif
