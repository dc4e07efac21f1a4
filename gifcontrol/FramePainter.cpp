/*
 * Turns colour indices into premultiplied pixels and draws them, either as a lone frame or as the
 * finished composition. Without a composition a frame is converted once, cached, and placed at its
 * own scaled rectangle. With one, the whole canvas is drawn and the frame number selects nothing,
 * so the animation must already have been moved to that frame.
 */
#include "FramePainter.h"

#include "FitToStretch.h"

#include <cstring>

namespace pexadu::gif {

QImage frameToImage(const GifAnimation& animation, int k)
{
    const GifFrame& f = animation.frame(k);
    QImage image(f.width, f.height, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    // 256 entries cover every value a byte index can hold, so the pixel loop needs no range check.
    // The frame number itself is not checked here and must be 1 to the frame count.
    std::uint32_t colours[256];
    frameColours(f, animation.table(k), colours);
    const std::uint8_t* px = animation.indices(k);
    for (int y = 0; y < f.height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        const std::uint8_t* src = px + static_cast<std::size_t>(y) * f.width;
        for (int x = 0; x < f.width; ++x) row[x] = colours[src[x]];
    }
    return image;
}

QImage canvasToImage(const GifAnimation& animation, int k)
{
    QImage image(animation.canvasWidth(), animation.canvasHeight(), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return image;
    const std::size_t width = static_cast<std::size_t>(image.width());
    if (animation.composes()) {
        const std::uint32_t* pixels = animation.compositor().pixels().data();
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(image.scanLine(y), pixels + static_cast<std::size_t>(y) * width, width * 4);
        return image;
    }
    // Frame k alone over a transparent canvas, drawn straight into the picture.
    image.fill(Qt::transparent);
    if (k < 1 || k > animation.frameCount()) return image;
    std::uint32_t colours[256];
    frameColours(animation.frame(k), animation.table(k), colours);
    auto* bits = reinterpret_cast<std::uint32_t*>(image.bits());
    // drawFrameOver is given no row stride, so it can write straight into the image only when the
    // rows are packed; otherwise the canvas is built apart and copied row by row.
    if (static_cast<std::size_t>(image.bytesPerLine()) == width * 4) {
        drawFrameOver(bits, image.width(), image.height(), animation.frame(k), animation.indices(k), colours);
    } else {
        std::vector<std::uint32_t> pixels;
        animation.renderCanvas(k, pixels);
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(image.scanLine(y), pixels.data() + static_cast<std::size_t>(y) * width, width * 4);
    }
    return image;
}

const QImage& FramePainter::frameImage(const GifAnimation& animation, int k)
{
    // The key is the frame number alone, so another animation or changed pixels need invalidate()
    // first. The empty value 0 never matches, since drawFrame rejects frames below 1.
    if (cachedFrame_ != k) {
        cached_ = frameToImage(animation, k);
        cachedFrame_ = k;
    }
    return cached_;
}

bool FramePainter::drawFrame(QPainter& painter, const GifAnimation& animation, int k, float ratioX, float ratioY)
{
    if (k < 1 || k > animation.frameCount()) return false;
    const bool stretched = ratioX != 1.0f || ratioY != 1.0f;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, stretched);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!animation.composes()) {
        const GifFrame& f = animation.frame(k);
        // Position and size are rounded separately: at ratio 0.5, left 3 becomes 1.5 and then 2,
        // while width 5 becomes 2.5 and then also 2. A one-pixel side at 0.5 rounds to 0 and the
        // frame is not drawn.
        const QRect target(roundHalfEven(double(ratioX) * f.left), roundHalfEven(double(ratioY) * f.top),
                           roundHalfEven(double(ratioX) * f.width), roundHalfEven(double(ratioY) * f.height));
        if (target.width() >= 1 && target.height() >= 1) painter.drawImage(target, frameImage(animation, k));
    } else {
        const Compositor& c = animation.compositor();
        // The composition spans the whole canvas, so frame offsets are already in it and the
        // target starts at 0,0.
        const QRect target(0, 0, roundHalfEven(double(ratioX) * c.width()), roundHalfEven(double(ratioY) * c.height()));
        if (target.width() >= 1 && target.height() >= 1) {
            // The composition's own pixels, not copied.
            const QImage image(reinterpret_cast<const uchar*>(c.pixels().data()), c.width(), c.height(),
                               static_cast<qsizetype>(c.width()) * 4, QImage::Format_ARGB32_Premultiplied);
            painter.drawImage(target, image);
        }
    }
    painter.restore();
    return true;
}

}  // namespace pexadu::gif
