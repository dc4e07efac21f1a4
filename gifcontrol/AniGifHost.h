// What the animated-GIF control needs of the window that carries it (the hosting is the platform's). AniGifWidget is the host on a Qt window; the
// table window's own control model can host the control through this interface as well.
#pragma once

#include <QSize>

namespace pexadu::gif {

class AniGifHost {
public:
    virtual ~AniGifHost() = default;
    // The control's inner size in pixels.
    virtual QSize innerSizePixels() const = 0;
    // Sets the control's outer size (the resize handler's fit); the host may call resized() back.
    virtual void setOuterSizePixels(QSize size) = 0;
    // Schedules a paint; `now` paints before returning where the host can (Refresh).
    virtual void requestRepaint(bool now) = 0;
    // False while a form designer shows the control (the GIF is kept and only frame 1 is built).
    virtual bool userMode() const { return true; }
    // Pixels to the container's size and position units; a Qt window counts in pixels.
    virtual double pixelsToUnitsX(double pixels) const { return pixels; }
    virtual double pixelsToUnitsY(double pixels) const { return pixels; }
    // The pointer style or the pointer picture changed.
    virtual void pointerChanged() {}
    // The control's enabled state changed.
    virtual void enabledChanged(bool /*enabled*/) {}
};

}  // namespace pexadu::gif
