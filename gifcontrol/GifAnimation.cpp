/*
 * Loads a GIF and keeps its records, colour indices and composition in step. The load variants
 * differ in who owns the bytes, then share one path: read the file, size the frame store, reset
 * the compositor, decode frame 1 or all frames. A deferred load holds a view of the bytes until
 * the remaining frames are built. The mirror setting outlives both clear and load, so it also
 * applies to the next file.
 */
#include "GifAnimation.h"

#include <algorithm>
#include <new>

namespace pexadu::gif {

void GifAnimation::clear()
{
    reset();
    bytes_.shrink_to_fit();
    store_.clear();
    compositor_.clear();
}

// Forgets the file but keeps the buffers for the next one.
void GifAnimation::reset()
{
    file_ = GifFile{};
    frames_.clear();
    bytes_.clear();
    source_ = {};
    store_.clear(false);
    pending_ = false;
    refusal_.clear();
}

bool GifAnimation::load(std::vector<std::uint8_t> bytes, const Options& options)
{
    reset();
    bytes_ = std::move(bytes);
    const bool ok = loadFrom(bytes_, options, Source::Owned);
    // While a build is pending, source_ views bytes_, so the vector may be emptied only when none
    // is.
    if (!pending_) {
        bytes_.clear();
        bytes_.shrink_to_fit();
    }
    return ok;
}

bool GifAnimation::load(std::span<const std::uint8_t> bytes, const Options& options)
{
    reset();
    return loadFrom(bytes, options, Source::Copy);
}

bool GifAnimation::loadKept(std::span<const std::uint8_t> bytes, const Options& options)
{
    reset();
    return loadFrom(bytes, options, Source::Kept);
}

bool GifAnimation::loadFrom(std::span<const std::uint8_t> bytes, const Options& options, Source source)
{
    const int mirror = mirror_;
    file_ = readGifFile(bytes, options.limits);
    if (file_.frames.empty()) {
        refusal_ = file_.reason();
        file_ = GifFile{};
        bytes_.clear();
        return false;
    }
    try {
        frames_ = file_.frames;
        // A ten-frame file with deferRest gives last 1, and the other nine frames wait as pending.
        // Outside user mode last is also 1, but pending_ stays false, so buildRest leaves them
        // unbuilt.
        const std::size_t last = (options.deferRest || !options.userMode) ? 1 : frames_.size();
        store_.reset(file_, last);
        compositor_.reset(planComposition(file_, options.userMode), file_.canvasWidth, file_.canvasHeight);
        store_.build(bytes, file_, frames_, 0, last, mirror_, file_.canvasWidth, file_.canvasHeight);
        pending_ = options.userMode && last < frames_.size();
        if (pending_) {
            if (source == Source::Copy) bytes_.assign(bytes.begin(), bytes.end());
            // The view is taken after the assign, which may move the vector's storage.
            source_ = source == Source::Kept ? bytes : std::span<const std::uint8_t>(bytes_);
        }
    } catch (const std::bad_alloc&) {
        // Covers a failure at any step, including the byte copy made once pending_ is already set,
        // since clear() resets that flag too.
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
    store_.build(source_, file_, frames_, 1, frames_.size(), mirror_, file_.canvasWidth, file_.canvasHeight);
    pending_ = false;
    source_ = {};
    bytes_.clear();
    bytes_.shrink_to_fit();
}

std::string GifAnimation::reason() const
{
    if (frames_.empty()) return refusal_;
    std::string text;
    if (file_.status != ReadStatus::Ok) text = file_.reason();
    for (int k = 1; k <= frameCount(); ++k) {
        // An unbuilt frame still carries its initial Ok status, which says nothing about its data.
        // The loop stops at the first damaged frame, so later ones are not listed.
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
    // Stored before the early return, so a style set on an empty animation still flips the next
    // load.
    mirror_ = style;
    if (d == 0 || frames_.empty()) return;
    store_.mirrorBuilt(frames_, style, file_.canvasWidth, file_.canvasHeight);
    compositor_.flip(d);
}

const std::vector<std::uint32_t>& GifAnimation::canvas(int k, std::vector<std::uint32_t>& scratch) const
{
    // The result refers to the compositor's buffer or to the caller's scratch, so its content
    // holds only until either one changes.
    if (compositor_.composes()) return compositor_.pixels();
    renderCanvas(k, scratch);
    return scratch;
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
    // A frame number out of range leaves a fully transparent canvas of the usual size.
    if (k < 1 || k > frameCount()) return;
    std::uint32_t colours[256];
    frameColours(frame(k), table(k), colours);
    drawFrameOver(out.data(), file_.canvasWidth, file_.canvasHeight, frame(k), indices(k), colours);
}

}  // namespace pexadu::gif
