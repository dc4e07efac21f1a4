/*
 * Plays a GIF inside a host control: it loads the bytes, keeps the current frame and the play
 * state, and asks the host to repaint. File, array, picture, saved properties and download all put
 * their bytes in gifBytes_ and pass through loadGif, which parses them, fits the canvas and shows
 * frame 1. Frames count from 1, and a currentFrame_ of 0 means that nothing is shown and most
 * actions are ignored. One timer serves both the deferred building of frames and the animation,
 * and it is armed anew for each tick. Code that changes action_ and the timer must keep the two in
 * step, since a start is refused while action_ says play.
 */
#include "AniGifControl.h"

#include "FitToStretch.h"
#include "GifEncoder.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace pexadu::gif {

namespace {
// The smallest download that can hold a header and a frame; the completion check.
constexpr qsizetype kMinRemoteBytes = 15;
}  // namespace

// The remote loader may be null; loadAnimatedGIF_Remote then reports a failure instead of starting
// a download.
AniGifControl::AniGifControl(EventLoop& loop, AniGifHost& host, RemoteLoader* remote)
    : loop_(loop), host_(host), remote_(remote)
{
}

AniGifControl::~AniGifControl()
{
    // Dropped first, because its callbacks hold this and would load into a control that is being
    // torn down.
    download_.reset();
    clearGif();
    timer_.reset();
}

// --- Loading and clearing ------------------------------------------------------

void AniGifControl::clearGif()
{
    // The timer stops before the frames go, so no tick meets an empty animation, and the animation
    // is cleared before the bytes it reads in place. gifBytes_ is left alone because loadGif calls
    // this just before reading it; frameTotal_ is left to the callers.
    stopTimer();
    animation_.clear();
    buildBytes_.clear();
    painter_.invalidate();
    action_ = ActionStop;
    currentFrame_ = 0;
}

// Takes its input from gifBytes_ and starts from a cleared control, so no canvas size, ratio or
// loop count of an earlier file survives. The stretch, mirror and delay settings are kept and
// applied to the new file.
bool AniGifControl::loadGif()
{
    clearGif();
    canvasWidth_ = canvasHeight_ = 0;
    loops_ = 0;
    ratioX_ = ratioY_ = 0.0f;
    loadReport_.clear();

    bool ok = false;
    if (!gifBytes_.isEmpty()) {
        GifAnimation::Options options;
        options.userMode = host_.userMode();
        // Any nonzero delayAnimation_ defers the later frames, while its bit 2 also suppresses the
        // automatic start in finishBuild. So 0 builds at once and plays, 1 defers and plays, and 2
        // and 3 defer and wait for a play action.
        options.deferRest = options.userMode && delayAnimation_ != 0;
        // The animation reads the bytes in place; a shared copy keeps them for the deferred build
        // whatever happens to gifBytes_ meanwhile.
        buildBytes_ = gifBytes_;
        const auto* data = reinterpret_cast<const std::uint8_t*>(buildBytes_.constData());
        ok = animation_.loadKept(std::span<const std::uint8_t>(data, static_cast<std::size_t>(buildBytes_.size())), options);
        // With nothing left to build, the shared copy has no reader any more and is released.
        if (!animation_.buildPending()) buildBytes_.clear();
        loadReport_ = animation_.reason();
    } else {
        loadReport_ = "no GIF bytes";
    }
    if (!ok) {
        // A failed load leaves the control empty and says so; never the previous file.
        gifBytes_.clear();
        clearGif();
        frameTotal_ = 0;
        return false;
    }

    frameTotal_ = animation_.frameCount();
    canvasWidth_ = animation_.canvasWidth();
    canvasHeight_ = animation_.canvasHeight();
    loops_ = animation_.loops();
    // End of the first pass.
    currentFrame_ = 1;
    const QSize inner = host_.innerSizePixels();
    const Fit fit = fitToStretch(stretch_, inner.width(), inner.height(), canvasWidth_, canvasHeight_);
    ratioX_ = fit.ratioX;
    ratioY_ = fit.ratioY;
    // Set before frame 1 is presented, so that the first picture already has the stored
    // orientation.
    animation_.setMirror(mirrored_);
    presentCurrent();
    if (host_.userMode()) {
        if (animation_.buildPending()) {
            // Shows frame 1 now and builds the rest from the timer. clearGif has set action_ to
            // stop, without which this start would be refused.
            setAnimationTimer(2);
        } else {
            finishBuild(true);
        }
    }
    repaint(true);
    return true;
}

// Ends the loading at run time by releasing both byte buffers, so it must come after the last read
// of them. At design time it returns early and gifBytes_ stays for writeProperties.
void AniGifControl::finishBuild(bool startPlaying)
{
    if (!host_.userMode()) return;
    gifBytes_.clear();
    buildBytes_.clear();
    if (startPlaying && (delayAnimation_ & 2) == 0) setAnimationTimer(1);
}

void AniGifControl::resizeAfterLoad()
{
    // For the other modes, 0 and 2, a load leaves the host's outer size unchanged; setStretch
    // applies resized to every mode.
    if (stretch_ == 1 || stretch_ == 3 || stretch_ == 4) resized();
}

bool AniGifControl::loadAnimatedGIF_File(const QString& fileName)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly)) {
        // A missing file is a failed load: the bytes held from an earlier load are dropped, so
        // nothing stale is shown in its place.
        gifBytes_.clear();
        clearGif();
        frameTotal_ = 0;
        loadReport_ = "cannot open " + fileName.toStdString();
        return false;
    }
    gifBytes_ = file.readAll();
    if (!loadGif()) return false;
    resizeAfterLoad();
    return true;
}

bool AniGifControl::loadAnimatedGIF_Array(std::span<const std::byte> bytes)
{
    // Copies the span, so the caller may release its buffer as soon as this returns.
    gifBytes_ = QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    if (!loadGif()) return false;
    resizeAfterLoad();
    return true;
}

void AniGifControl::setAnimatedGIF(const GifPicture& aGif)
{
    gifBytes_ = aGif.isEmpty() ? QByteArray() : aGif.gifBytes();
    if (loadGif() && !host_.userMode()) {
        // At design time the control takes the canvas size, the stored mode kept.
        resizing_ = true;
        host_.setOuterSizePixels(QSize(canvasWidth_, canvasHeight_));
        resizing_ = false;
        ratioX_ = ratioY_ = 1.0f;
    }
    repaint();
    markChanged("AnimatedGIF");
}

GifPicture AniGifControl::animatedGIF() const
{
    // Gives the current frame alone, encoded again as a GIF with the frame's own size, not the
    // whole animation. The result is empty when nothing is shown or the frame still waits for the
    // deferred build.
    if (currentFrame_ == 0 || !animation_.isBuilt(currentFrame_)) return {};
    const GifFrame& f = animation_.frame(currentFrame_);
    const std::vector<std::uint8_t> bytes =
        encodeFrame(animation_.indices(currentFrame_), f.width, f.height, animation_.table(currentFrame_),
                    f.transparent, f.transparentIndex);
    return GifPicture::fromGifBytes(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<qsizetype>(bytes.size())));
}

void AniGifControl::loadAnimatedGIF_Remote(const QString& remotePath)
{
    // An empty path is ignored without a failure callback, and a download already running goes on.
    if (remotePath.isEmpty()) return;
    download_.reset();
    if (remote_) {
        download_ = remote_->start(
            remotePath, [this] { remoteFailed(); }, [this](QByteArray bytes) { remoteCompleted(bytes); });
    }
    if (!download_) remoteFailed();
}

void AniGifControl::remoteFailed()
{
    if (onRemoteLoadFailure) onRemoteLoadFailure();
}

// Until gifBytes_ is assigned, a refusal or a cancel leaves the picture shown so far in place.
// Only a file that passes these checks and then fails to load empties the control.
void AniGifControl::remoteCompleted(const QByteArray& bytes)
{
    if (bytes.size() < kMinRemoteBytes) {
        remoteFailed();
        return;
    }
    const QByteArray signature = bytes.left(6).toLower();
    if (signature != "gif89a" && signature != "gif87a") {
        remoteFailed();
        return;
    }
    const auto byteAt = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(bytes[i])); };
    // The screen size is stored low byte first: bytes 0x40 and 0x01 make 320. The length check
    // above guarantees that bytes 6 to 9 exist.
    const double screenWidth = byteAt(6) | (byteAt(7) << 8);
    const double screenHeight = byteAt(8) | (byteAt(9) << 8);
    bool cancel = false;
    if (onRemoteLoadComplete)
        onRemoteLoadComplete(std::trunc(toUnitsX(screenWidth)), std::trunc(toUnitsY(screenHeight)), cancel);
    if (cancel) return;
    gifBytes_ = bytes;
    if (!loadGif()) {
        // Passed the check but does not read: a failure too, with the control empty.
        remoteFailed();
        return;
    }
    resizeAfterLoad();
}

// --- The animation timer -------------------------------------------------------

void AniGifControl::armTimer(TimerMode mode, int milliseconds)
{
    // The timer is made at the first arming and then reused for both modes; timerMode_ tells
    // onTimer which work is due.
    if (!timer_) {
        timer_ = loop_.createTimer();
        timer_->onTick = [this] { onTimer(); };
    }
    timerMode_ = mode;
    // Switched off before the new interval is set, so that the wait starts afresh from this call.
    timer_->setEnabled(false);
    timer_->setInterval(milliseconds);
    timer_->setEnabled(true);
}

void AniGifControl::stopTimer()
{
    // Leaves action_ to the caller. With the mode None, a tick that still arrives does no work.
    if (timer_) timer_->setEnabled(false);
    timerMode_ = TimerMode::None;
}

int AniGifControl::frameInterval() const
{
    const int delay = currentFrame_ >= 1 && currentFrame_ <= animation_.frameCount()
                          ? animation_.frame(currentFrame_).delayMs
                          : 0;
    // The minimum acts as a floor: a frame delay of 20 ms with a minimum of 50 waits 50. With no
    // valid current frame the delay counts as 0 and the minimum applies.
    return std::max(delay, minFrameDelay_);
}

// Mode 0 stops, 2 waits for the deferred build, and other values play. The result is true only
// when the timer was armed.
bool AniGifControl::setAnimationTimer(int mode)
{
    if (mode == 0) {
        stopTimer();
        action_ = ActionStop;
        // Stopping while frames 2..n wait for the deferred build builds them now, so that a
        // pause, a step or a hide inside those 20 ms never leaves them blank.
        if (animation_.buildPending()) {
            animation_.buildRest();
            // Called without a start, because the caller has just asked for a stop.
            finishBuild(false);
        }
        return false;
    }
    // A second play request must not restart the wait for the current frame. The deferred build
    // also counts as playing, so a play request during it changes nothing.
    if (action_ == ActionPlay) return false;
    action_ = ActionStop;
    if (currentFrame_ == 0 || !host_.userMode()) return false;
    // A single frame has nothing to advance to, so it stays stopped.
    if (mode == 1 && frameTotal_ <= 1) return false;
    if (mode == 2) {
        armTimer(TimerMode::DeferredBuild, kDeferredBuildMs);
    } else {
        armTimer(TimerMode::Animation, frameInterval());
    }
    action_ = ActionPlay;
    return true;
}

void AniGifControl::onTimer()
{
    // Read before stopTimer, which resets the mode to None.
    const TimerMode mode = timerMode_;
    // One tick per arming.
    stopTimer();
    if (mode == TimerMode::Animation) {
        animationTick();
    } else if (mode == TimerMode::DeferredBuild) {
        deferredBuildTick();
    }
}

void AniGifControl::deferredBuildTick()
{
    // The wait for the build was marked as playing; unless that is undone first, setAnimationTimer
    // refuses the start that finishBuild asks for.
    action_ = ActionStop;
    animation_.buildRest();
    finishBuild(true);
}

// Moves to the next frame, wraps after the last one and counts a pass at each wrap. With 3 frames
// and 2 loops, the first wrap makes loopCount_ 1 and shows frame 1 again; the second makes it 2
// and ends the animation.
void AniGifControl::animationTick()
{
    bool passComplete = false;
    const std::int32_t shown = currentFrame_;
    currentFrame_ += 1;
    if (currentFrame_ > frameTotal_) {
        currentFrame_ = 1;
        passComplete = true;
    }
    bool rearm = true;
    if (frameTotal_ == 1) {
        loopCount_ = 1;
        action_ = ActionStop;
        rearm = false;
    } else if (passComplete && loops_ != 0) {
        loopCount_ += 1;
        // >=, not ==: Loops lowered below the passes already run still ends the animation.
        if (loopCount_ >= loops_) {
            action_ = ActionStop;
            // Sets currentFrame_ to 0, so the repaint below draws no frame: a finished animation
            // disappears instead of resting on its last picture.
            setAction(ActionStop);
            loopCount_ = 0;
            rearm = false;
        }
    }
    // A repaint only when another frame is to be shown.
    if (currentFrame_ != shown) {
        presentCurrent();
        repaint();
    }
    if (rearm) {
        // The interval is read after the frame has advanced, so each frame stays up for its own
        // delay.
        armTimer(TimerMode::Animation, frameInterval());
        action_ = ActionPlay;
    } else if (onLoopsEnded) {
        // Runs last, when the state is settled, so a handler may load another GIF without this
        // tick changing it afterwards.
        onLoopsEnded();
    }
}

// --- Properties and actions ----------------------------------------------------

void AniGifControl::setAction(std::int32_t act)
{
    // After a stop currentFrame_ is 0, so even play and restart are ignored here until a new load
    // sets frame 1.
    if (currentFrame_ == 0 || !host_.userMode()) return;
    switch (act) {
    case ActionStop:
        setAnimationTimer(0);
        loopCount_ = 0;
        currentFrame_ = 0;
        repaint();
        break;
    case ActionPlay:
        setAnimationTimer(1);
        break;
    case ActionPause:
        // Pausing a stopped animation leaves it stopped, so callers that pause and then restore do
        // not turn one state into the other.
        if (action_ != ActionStop) {
            setAnimationTimer(0);
            action_ = ActionPause;
        }
        break;
    case ActionStep:
        setAnimationTimer(0);
        // Wraps from the last frame to the first, and the control stays paused whatever it did
        // before.
        currentFrame_ = currentFrame_ + 1 > frameTotal_ ? 1 : currentFrame_ + 1;
        action_ = ActionPause;
        presentCurrent();
        repaint();
        break;
    case ActionRestart:
        // Stopping first sets action_ to stop, which the start at the end of this case depends on.
        setAnimationTimer(0);
        loopCount_ = 0;
        currentFrame_ = 1;
        presentCurrent();
        repaint();
        setAnimationTimer(1);
        break;
    default:
        break;
    }
}

void AniGifControl::setEnabled(bool enable)
{
    enabled_ = enable;
    host_.enabledChanged(enable);
    markChanged("Enabled");
}

// Reports 0 after a stop as well, although frameTotal_ still holds the number of frames.
std::int32_t AniGifControl::frameCount() const { return currentFrame_ == 0 ? 0 : frameTotal_; }

std::int32_t AniGifControl::actualWidth() const { return static_cast<std::int32_t>(std::trunc(toUnitsX(canvasWidth_))); }

std::int32_t AniGifControl::actualHeight() const
{
    return static_cast<std::int32_t>(std::trunc(toUnitsY(canvasHeight_)));
}

void AniGifControl::setStretch(std::int32_t newScale)
{
    if (newScale < 0 || newScale > 4 || newScale == stretch_) return;
    // Remembered because the pause changes action_. Play resumes from the same frame; in the other
    // states a repaint shows the new fit.
    const std::int32_t was = action_;
    stretch_ = newScale;
    setAction(ActionPause);
    resized();
    if (was == ActionPlay) {
        setAction(ActionPlay);
    } else {
        repaint();
    }
    markChanged("Stretch");
}

void AniGifControl::setMinFrameDelay(std::int32_t delay)
{
    delay = std::clamp(delay, kMinFrameDelayLow, kMinFrameDelayHigh);
    if (delay == minFrameDelay_) return;
    // A timer already running keeps its interval; the new minimum counts from the next arming.
    minFrameDelay_ = delay;
    markChanged("Delay");
}

void AniGifControl::setLoops(std::int32_t count)
{
    if (count == loops_) return;
    // A negative count is taken as positive. INT32_MIN has no positive counterpart in 32 bits, so
    // it becomes the largest value instead of going through abs.
    loops_ = count == INT32_MIN ? INT32_MAX : std::abs(count);
    markChanged("Loops");
}

std::int32_t AniGifControl::loopsRemaining() const
{
    if (currentFrame_ == 0) return -1;
    if (loops_ == 0) return 0;
    // 5 loops with 2 passes done leave 3. The floor of 0 covers a loop count lowered below the
    // passes already run; 0 is also the answer for endless play, and -1 means no frame is shown.
    return static_cast<std::int32_t>(std::max<std::int64_t>(0, loops_ - loopCount_));
}

std::int32_t AniGifControl::mirrored() const
{
    // The pending flag is added for the reader only; mirrored_ itself holds the bare style, which
    // is what writeProperties saves.
    return mirrored_ | (animation_.buildPending() ? kMirrorPendingBit : 0);
}

void AniGifControl::setMirrored(std::int32_t mirrorStyle)
{
    if (mirrorStyle < 0 || mirrorStyle > 3) return;
    // With nothing shown there is no playback to pause and no frame to present, so the style is
    // just kept for the next load.
    if (currentFrame_ == 0) {
        mirrored_ = mirrorStyle;
        animation_.setMirror(mirrorStyle);
        painter_.invalidate();
        markChanged("Mirrored");
        return;
    }
    if (mirrorStyle == mirrored_) return;
    const std::int32_t was = action_;
    setAction(ActionPause);
    animation_.setMirror(mirrorStyle);
    // Without this, the painter could go on drawing what it prepared for the old orientation; the
    // frame is then presented again in the new one.
    painter_.invalidate();
    mirrored_ = mirrorStyle;
    presentCurrent();
    if (was == ActionPlay) {
        setAction(ActionPlay);
    } else {
        repaint();
    }
    markChanged("Mirrored");
}

void AniGifControl::setDelayAnimation(std::int32_t mode)
{
    if (mode < 0 || mode > 3 || mode == delayAnimation_) return;
    // Takes effect when a load or the end of a build next reads it; frames already built are not
    // affected.
    delayAnimation_ = mode;
    markChanged("DelayAnimation");
}

void AniGifControl::setMouseIcon(const QImage& mousePic)
{
    mouseIcon_ = mousePic;
    // Removing the icon also puts the pointer back to 0, before the host is told to look at both.
    if (mousePic.isNull()) mousePointer_ = 0;
    host_.pointerChanged();
    markChanged("MouseIcon");
}

void AniGifControl::setMousePointer(std::int32_t pointer)
{
    mousePointer_ = static_cast<std::int16_t>(pointer);
    host_.pointerChanged();
}

void AniGifControl::refresh() { repaint(true); }

// --- The control's own events ----------------------------------------------------------------

void AniGifControl::presentCurrent()
{
    // Frames are numbered from 1, so 0 must not reach the animation.
    if (currentFrame_ >= 1) animation_.present(currentFrame_);
}

void AniGifControl::repaint(bool now) { host_.requestRepaint(now); }

void AniGifControl::markChanged(const char* property)
{
    if (onPropertyChanged) onPropertyChanged(property);
}

float AniGifControl::toUnitsX(double pixels) const { return static_cast<float>(host_.pixelsToUnitsX(pixels)); }
float AniGifControl::toUnitsY(double pixels) const { return static_cast<float>(host_.pixelsToUnitsY(pixels)); }

void AniGifControl::resized()
{
    if (currentFrame_ == 0 || resizing_) return;
    const QSize inner = host_.innerSizePixels();
    const Fit fit = fitToStretch(stretch_, inner.width(), inner.height(), canvasWidth_, canvasHeight_);
    ratioX_ = fit.ratioX;
    ratioY_ = fit.ratioY;
    // Setting the outer size may bring the host back into this method; the flag ends that inner
    // call, so the ratios just computed stand.
    resizing_ = true;
    host_.setOuterSizePixels(QSize(fit.width, fit.height));
    resizing_ = false;
}

void AniGifControl::paint(QPainter& painter)
{
    if (currentFrame_ != 0) painter_.drawFrame(painter, animation_, currentFrame_, ratioX_, ratioY_);
    if (!host_.userMode()) {
        // The design-time outline: dotted, in the window-frame colour.
        painter.save();
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        const QSize inner = host_.innerSizePixels();
        // One less than the inner size, because a one-pixel outline of width 99 covers pixels 0 to
        // 99 and so stays inside a control 100 wide.
        painter.drawRect(0, 0, inner.width() - 1, inner.height() - 1);
        painter.restore();
    }
    // Tied to painting, not to the timer: each repaint of the last frame reports again, even when
    // the animation is paused on it.
    if (currentFrame_ == frameTotal_ && onReportOver) onReportOver(currentFrame_);
}

// Starts play even where delayAnimation_ held back the automatic start, and goes on from the frame
// at which hidden paused.
void AniGifControl::shown() { setAction(ActionPlay); }
void AniGifControl::hidden() { setAction(ActionPause); }

void AniGifControl::mousePressed(std::int16_t button, std::int16_t shift, double x, double y)
{
    // Positions arrive in pixels and are handed on in the host's units, cut to whole numbers, as
    // in the two handlers below.
    if (onMouseDown) onMouseDown(button, shift, std::trunc(toUnitsX(x)), std::trunc(toUnitsY(y)));
}

void AniGifControl::mouseReleased(std::int16_t button, std::int16_t shift, double x, double y)
{
    if (onMouseUp) onMouseUp(button, shift, std::trunc(toUnitsX(x)), std::trunc(toUnitsY(y)));
}

void AniGifControl::mouseMoved(std::int16_t button, std::int16_t shift, double x, double y)
{
    if (onMouseMove) onMouseMove(button, shift, std::trunc(toUnitsX(x)), std::trunc(toUnitsY(y)));
}

void AniGifControl::clicked()
{
    if (onClick) onClick();
}

// --- Saved properties --------------------------------------------------------------------------

void AniGifControl::readProperties(const PropertyBag& bag)
{
    // Stored values are taken as read, without the setters' range checks.
    gifBytes_ = bag.read("GIF", gifBytes_).toByteArray();
    // These settings are read before loadGif runs, because the load uses them for the fit, the
    // mirror, the deferral and the first interval.
    minFrameDelay_ = bag.read("Delay", minFrameDelay_).toInt();
    stretch_ = bag.read("Stretch", kDefaultStretch).toInt();
    delayAnimation_ = bag.read("DelayLoad", kDefaultDelayAnimation).toInt();
    if (delayAnimation_ == -1) delayAnimation_ = kDefaultDelayAnimation;
    // Keeps the two style bits, so the result stays within 0 .. 3: a stored 6 becomes 2.
    mirrored_ = bag.read("Mirror", 0).toInt() & 3;
    enabled_ = bag.read("Enabled", true).toBool();
    mouseIcon_ = bag.read("MouseIcon", QImage()).value<QImage>();
    mousePointer_ = static_cast<std::int16_t>(bag.read("MousePointer", 0).toInt());
    host_.enabledChanged(enabled_);
    host_.pointerChanged();
    // Read after the load, which replaces loops_ with the file's own count; that count remains
    // when the bag holds no value.
    if (loadGif()) loops_ = bag.read("Loops", loops_).toInt();
}

void AniGifControl::writeProperties(PropertyBag& bag) const
{
    // At run time finishBuild has released these bytes, so a save after that point holds no
    // picture.
    bag.write("GIF", gifBytes_, QVariant());
    bag.write("Delay", minFrameDelay_, kDefaultMinFrameDelay);
    bag.write("Stretch", stretch_, kDefaultStretch);
    bag.write("Loops", loops_, 0);
    bag.write("DelayLoad", delayAnimation_, kDefaultDelayAnimation);
    bag.write("Mirror", mirrored_, 0);
    bag.write("MouseIcon", mouseIcon_.isNull() ? QVariant() : QVariant(mouseIcon_), QVariant());
    bag.write("MousePointer", static_cast<int>(mousePointer_), 0);
    bag.write("Enabled", enabled_, true);
}

}  // namespace pexadu::gif
