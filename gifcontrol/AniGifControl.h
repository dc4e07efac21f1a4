// The animated-GIF control `ucAniGIF` ("Pexadu.ucAniGIF"): its
// properties, actions and events, the load paths (file, array, picture, download, saved
// properties) and the animation timer.
//
// The control is a plain object that a host window carries (AniGifHost); AniGifWidget hosts it on
// a Qt window. Its timer is a pexadu::Timer from the EventLoop it is given, owned by the control
// and holding a closure that reaches this instance. The timer is switched off on every clear and
// destroyed with the control.
//
// Event handlers must not destroy the control that raises them (post a task for that).
#pragma once

#include "AniGifHost.h"
#include "FramePainter.h"
#include "GifAnimation.h"
#include "GifPicture.h"
#include "PropertyBag.h"
#include "RemoteLoader.h"

#include "platform/EventLoop.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace pexadu::gif {

// `Action` values.
enum : std::int32_t { ActionStop = 0, ActionPlay = 1, ActionPause = 2, ActionStep = 3, ActionRestart = 4 };

// The property ranges and defaults.
inline constexpr std::int32_t kMinFrameDelayLow = 10;
inline constexpr std::int32_t kMinFrameDelayHigh = 32700;
inline constexpr std::int32_t kDefaultMinFrameDelay = 50;
inline constexpr std::int32_t kDefaultStretch = 1;
inline constexpr std::int32_t kDefaultDelayAnimation = 1;
// The one-shot timer that builds frames 2..n after frame 1 is shown.
inline constexpr int kDeferredBuildMs = 20;
// Bit 5 of the Mirrored value read back while frames 2..n wait for the deferred build.
inline constexpr std::int32_t kMirrorPendingBit = 32;

class AniGifControl {
public:
    // Initialize. `remote` (may be null: remote loads then fail) must outlive the control.
    AniGifControl(EventLoop& loop, AniGifHost& host, RemoteLoader* remote = nullptr);
    // Terminate: ClearGif, the timer destroyed, a download cancelled.
    ~AniGifControl();
    AniGifControl(const AniGifControl&) = delete;
    AniGifControl& operator=(const AniGifControl&) = delete;

    // --- Public members, in interface order --------------------------------------------------
    // 1. The current frame re-encoded as a one-frame GIF picture; empty when no frame is shown.
    GifPicture animatedGIF() const;
    void setAnimatedGIF(const GifPicture& aGif);
    // 2.
    bool enabled() const { return enabled_; }
    void setEnabled(bool enable);
    // 3. The put does nothing.
    std::int32_t frameCount() const;
    void setFrameCount(std::int32_t) {}
    // 4, 5. The canvas size in the container's size units, whole part.
    std::int32_t actualWidth() const;
    std::int32_t actualHeight() const;
    // 6. 0 clip, 1 proportional fit, 2 fill, 3 proportional never enlarged, 4 the GIF's size.
    std::int32_t stretch() const { return stretch_; }
    void setStretch(std::int32_t newScale);
    // 7. Milliseconds, clamped to 10..32700.
    std::int32_t minFrameDelay() const { return minFrameDelay_; }
    void setMinFrameDelay(std::int32_t delay);
    // 8. Passes before the animation stops and empties; 0 without end.
    std::int32_t loops() const { return loops_; }
    void setLoops(std::int32_t count);
    // 9. -1 with no frame shown, 0 for endless loops, else the passes still to run.
    std::int32_t loopsRemaining() const;
    // 10. Bit 0 left-right, bit 1 top-bottom; reads back with 32 added while frames wait for the
    // deferred build.
    std::int32_t mirrored() const;
    void setMirrored(std::int32_t mirrorStyle);
    // 11. ActionStop, ActionPlay, ActionPause, ActionStep, ActionRestart; reads back 0, 1 or 2.
    std::int32_t action() const { return action_; }
    void setAction(std::int32_t act);
    // 12. 0..3; any value but 0 shows frame 1 at once and builds the rest 20 ms later; bit 1 keeps
    // the animation from starting after a load. Takes effect at the next load.
    std::int32_t delayAnimation() const { return delayAnimation_; }
    void setDelayAnimation(std::int32_t mode);
    // 13, 14.
    const QImage& mouseIcon() const { return mouseIcon_; }
    void setMouseIcon(const QImage& mousePic);
    std::int16_t mousePointer() const { return mousePointer_; }
    void setMousePointer(std::int32_t pointer);
    // 15. False, with the control empty, when the file is missing, unreadable or no GIF.
    bool loadAnimatedGIF_File(const QString& fileName);
    // 16. Raises RemoteLoadComplete or RemoteLoadFailure later.
    void loadAnimatedGIF_Remote(const QString& remotePath);
    // 17. The array's raw bytes, whatever its element type.
    bool loadAnimatedGIF_Array(std::span<const std::byte> bytes);
    template <typename T>
    bool loadAnimatedGIF_Array(std::span<const T> elements)
    {
        return loadAnimatedGIF_Array(std::as_bytes(elements));
    }
    bool loadAnimatedGIF_Array(const QByteArray& bytes)
    {
        return loadAnimatedGIF_Array(std::as_bytes(std::span(bytes.constData(), static_cast<std::size_t>(bytes.size()))));
    }
    // 18. Repaints at once.
    void refresh();

    // --- Events, in the order the control numbers them ----------------------------------------
    std::function<void()> onClick;
    // Button (1 left, 2 right, 4 middle), Shift (1 shift, 2 ctrl, 4 alt), X, Y in container units.
    std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> onMouseDown;
    std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> onMouseUp;
    std::function<void(std::int16_t button, std::int16_t shift, float x, float y)> onMouseMove;
    std::function<void()> onLoopsEnded;
    std::function<void(float gifWidth, float gifHeight, bool& cancel)> onRemoteLoadComplete;
    std::function<void()> onRemoteLoadFailure;
    std::function<void(std::int32_t curFrame)> onReportOver;
    // A setter marked a property changed (the public names: "Stretch", "Delay", "Loops" ...).
    std::function<void(const char* property)> onPropertyChanged;

    // --- The control's own window events, called by the host ----------------------------------
    void paint(QPainter& painter);
    void resized();
    void shown();
    void hidden();
    void mousePressed(std::int16_t button, std::int16_t shift, double xPixels, double yPixels);
    void mouseReleased(std::int16_t button, std::int16_t shift, double xPixels, double yPixels);
    void mouseMoved(std::int16_t button, std::int16_t shift, double xPixels, double yPixels);
    void clicked();
    void readProperties(const PropertyBag& bag);
    void writeProperties(PropertyBag& bag) const;

    // --- Read-only views for tests and tools ---------------------------------------------------
    std::int32_t currentFrame() const { return currentFrame_; }
    std::int32_t frameTotal() const { return frameTotal_; }
    std::int64_t loopCount() const { return loopCount_; }
    float stretchRatioX() const { return ratioX_; }
    float stretchRatioY() const { return ratioY_; }
    const GifAnimation& animation() const { return animation_; }
    bool timerArmed() const { return timer_ && timer_->enabled(); }
    int timerInterval() const { return timer_ ? timer_->interval() : 0; }
    // Why the last load failed or what damage the loaded file carries; empty when none.
    const std::string& loadReport() const { return loadReport_; }

private:
    enum class TimerMode { None, Animation, DeferredBuild };

    bool loadGif();
    void clearGif();
    bool setAnimationTimer(int mode);
    void stopTimer();
    void armTimer(TimerMode mode, int milliseconds);
    void onTimer();
    void animationTick();
    void deferredBuildTick();
    void finishBuild(bool startPlaying);
    int frameInterval() const;
    void presentCurrent();
    void repaint(bool now = false);
    void markChanged(const char* property);
    void resizeAfterLoad();
    void remoteCompleted(const QByteArray& bytes);
    void remoteFailed();
    float toUnitsX(double pixels) const;
    float toUnitsY(double pixels) const;

    EventLoop& loop_;
    AniGifHost& host_;
    RemoteLoader* remote_;
    std::unique_ptr<Timer> timer_;
    TimerMode timerMode_ = TimerMode::None;
    std::unique_ptr<RemoteDownload> download_;

    QByteArray gifBytes_;
    QByteArray buildBytes_;  // shares the loaded bytes while the deferred build waits for them
    GifAnimation animation_;
    FramePainter painter_;
    std::string loadReport_;
    std::int32_t currentFrame_ = 0;
    std::int32_t frameTotal_ = 0;
    std::int32_t canvasWidth_ = 0;
    std::int32_t canvasHeight_ = 0;
    float ratioX_ = 0.0f;
    float ratioY_ = 0.0f;
    bool resizing_ = false;

    std::int32_t stretch_ = kDefaultStretch;
    std::int32_t minFrameDelay_ = kDefaultMinFrameDelay;
    std::int32_t loops_ = 0;
    // Completed passes; 64 bits wide, so that no number of passes overflows it.
    std::int64_t loopCount_ = 0;
    std::int32_t mirrored_ = 0;
    std::int32_t delayAnimation_ = kDefaultDelayAnimation;
    std::int32_t action_ = ActionStop;
    bool enabled_ = true;
    QImage mouseIcon_;
    std::int16_t mousePointer_ = 0;
};

}  // namespace pexadu::gif
