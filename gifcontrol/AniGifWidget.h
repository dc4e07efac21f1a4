// The animated-GIF control on a Qt window: a QWidget that hosts an AniGifControl, paints it,
// and passes its size, visibility, pointer and mouse to it.
#pragma once

#include "AniGifControl.h"
#include "AniGifHost.h"

#include <QWidget>

namespace pexadu::gif {

class AniGifWidget : public QWidget, private AniGifHost {
public:
    explicit AniGifWidget(EventLoop& loop, QWidget* parent = nullptr, RemoteLoader* remote = nullptr);
    ~AniGifWidget() override;

    AniGifControl& control() { return control_; }
    const AniGifControl& control() const { return control_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QSize innerSizePixels() const override { return size(); }
    void setOuterSizePixels(QSize size) override { resize(size); }
    void requestRepaint(bool now) override;
    void pointerChanged() override;
    void enabledChanged(bool enabled) override { setEnabled(enabled); }

    AniGifControl control_;
    Qt::MouseButton pressed_ = Qt::NoButton;
};

// The control's button and shift numbers for a Qt mouse event.
std::int16_t buttonNumber(Qt::MouseButtons buttons);
std::int16_t shiftNumber(Qt::KeyboardModifiers modifiers);

}  // namespace pexadu::gif
