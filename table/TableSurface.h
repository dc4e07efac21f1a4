// The one Qt widget of the table picture Pic1: paints the control model in its stacking order at
// the nearest whole pixels, and routes the pointer to the model, which hands it to the topmost
// control under it. Tooltips and the hand pointer come from the control under the pointer.
#pragma once

#include <QPainter>
#include <QRect>
#include <QRegion>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "table/TableSurfacePictures.h"

namespace pexadu {

class Control;
class Surface;

// Qt's raster painter hands a fill of more than about a hundred spans (a span is one run of one
// row inside the clip; the changed region of a paint can give a row several) to a pool of helper
// threads, started on the first large paint and woken for each one after. The table draws its
// large pictures and fills in bands of at most this many rows, each clipped to its band, so every
// fill stays on the window's own thread. The pixels are the same: each pixel of a picture is drawn
// once, with the same transform.
constexpr int kPaintBandRows = 16;

// Runs `paint` once for each band of `area`, with the painter clipped to the band, and leaves the
// painter clipped to `area`.
template <class Paint>
void PaintInBands(QPainter& painter, const QRect& area, int bandRows, Paint paint)
{
    for (int top = area.top(); top <= area.bottom(); top += bandRows) {
        painter.setClipRect(QRect(area.left(), top, area.width(), std::min(bandRows, area.bottom() + 1 - top)));
        paint();
    }
    painter.setClipRect(area);
}

class TableSurface : public QWidget {
    Q_OBJECT
public:
    TableSurface(Surface& model, QWidget* parent);

    // Paints what of the model lies in `dirty`, in bands of `bandRows` rows.
    void paintArea(QPainter& painter, const QRect& dirty, int bandRows = kPaintBandRows) const;
    // The same for each rectangle of `dirty` in turn.
    void paintRegion(QPainter& painter, const QRegion& dirty, int bandRows = kPaintBandRows) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    // A control the region being painted can show, and its pixel rectangle.
    struct Shown {
        const Control* control;
        QRect rect;
    };
    // Paints one rectangle of the region from shown_.
    void paintRect(QPainter& painter, const QRect& dirty, int bandRows) const;

    Surface& model_;
    mutable ReadyPictures ready_;
    mutable std::vector<Shown> shown_;  // kept from paint to paint for its storage
};

// The desktop's numbers for the pointer buttons (1 left, 2 right, 4 middle) and the shift keys
// (1 shift, 2 control, 4 alt).
std::int16_t ButtonNumber(Qt::MouseButton button);
std::int16_t ButtonsNumber(Qt::MouseButtons buttons);
std::int16_t ShiftNumber(Qt::KeyboardModifiers modifiers);

}  // namespace pexadu
