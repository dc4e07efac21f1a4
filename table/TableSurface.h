// The one Qt widget of the table picture Pic1: paints the control model in its stacking order at
// the nearest whole pixels, and routes the pointer to the model, which hands it to the topmost
// control under it. Tooltips and the hand pointer come from the control under the pointer.
#pragma once

#include <QWidget>

namespace pexadu {

class Surface;

class TableSurface : public QWidget {
    Q_OBJECT
public:
    TableSurface(Surface& model, QWidget* parent);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool event(QEvent* event) override;

private:
    Surface& model_;
};

// The desktop's numbers for the pointer buttons (1 left, 2 right, 4 middle) and the shift keys
// (1 shift, 2 control, 4 alt).
std::int16_t ButtonNumber(Qt::MouseButton button);
std::int16_t ButtonsNumber(Qt::MouseButtons buttons);
std::int16_t ShiftNumber(Qt::KeyboardModifiers modifiers);

}  // namespace pexadu
