// DrawFrame and BlitFrame. A frame gets its colours and its transparency only
// here, from its colour table, as a colour-table swap gave them; stretching is smooth
// (halftone) only when a ratio differs from 1.
#pragma once

#include "GifAnimation.h"

#include <QImage>
#include <QPainter>

namespace pexadu::gif {

class FramePainter {
public:
    // Paints frame k (already presented to the animation) at the drawing scale. False, and
    // nothing drawn, for frame 0.
    bool drawFrame(QPainter& painter, const GifAnimation& animation, int k, float ratioX, float ratioY);
    // Forgets the cached frame image (after a load, a clear or a mirror change).
    void invalidate() { cachedFrame_ = 0; cached_ = QImage(); }

private:
    const QImage& frameImage(const GifAnimation& animation, int k);
    int cachedFrame_ = 0;
    QImage cached_;
};

// Frame k alone as a premultiplied ARGB image of its own size (transparent pixels alpha 0).
QImage frameToImage(const GifAnimation& animation, int k);
// The canvas a paint shows for frame k (see GifAnimation::renderCanvas), as an image.
QImage canvasToImage(const GifAnimation& animation, int k);

}  // namespace pexadu::gif
