// The control's properties, actions, events, loads and its animation
// timer, on the virtual clock of the fake event loop.
#include "GifBytes.h"

#include "AniGifControl.h"
#include "platform/fake/FakeEventLoop.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <string>
#include <vector>

using namespace pexadu;
using namespace pexadu::gif;
using namespace gifbytes;

namespace {

// Stands in for the container of the control. It has no border: the outer size set is the inner
// size read back, so a test sees how the control resized itself in size. Setting user to false
// makes the host a form designer.
class TestHost : public AniGifHost {
public:
    QSize innerSizePixels() const override { return size; }
    void setOuterSizePixels(QSize s) override
    {
        size = s;
        ++resizes;
    }
    void requestRepaint(bool) override { ++repaints; }
    bool userMode() const override { return user; }
    QSize size{100, 100};
    int resizes = 0;
    int repaints = 0;
    bool user = true;
};

// n frames of 4 x 4, each filled with colour k, delays in hundredths.
Bytes frames(std::initializer_list<int> delaysCs, int loops = -1)
{
    Bytes b = header(4, 4);
    // A negative count writes no loop block at all, which differs from a file that states a count.
    if (loops >= 0) netscape(b, loops);
    std::uint8_t fill = 1;
    for (int d : delaysCs) {
        // Frame k is filled with palette index k, counted from 1, so a test can tell from one
        // pixel index which frame it is looking at.
        gce(b, 1, d);
        image(b, 0, 0, 4, 4, -1, 3, fill++);
    }
    trailer(b);
    return b;
}

// This QByteArray constructor copies the data, so a temporary Bytes may be passed and die after
// the call.
QByteArray bytes(const Bytes& b) { return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size())); }

struct Fixture : ::testing::Test {
    FakeEventLoop loop;
    TestHost host;
    // Must stay declared after loop and host: it is built with references to both, and members are
    // destroyed in reverse order, so the control goes first.
    AniGifControl gif{loop, host};
    std::vector<std::string> events;
    void SetUp() override
    {
        // The handlers are attached after construction, so events holds nothing from the
        // constructor. Loads may add entries, which is why some tests clear it before the step
        // they check.
        gif.onLoopsEnded = [this] { events.push_back("LoopsEnded"); };
        gif.onPropertyChanged = [this](const char* p) { events.push_back(std::string("changed ") + p); };
    }
    // The frames shown at each tick for `ticks` ticks of `stepMs`.
    std::vector<int> run(int ticks, int stepMs)
    {
        // Each entry is the frame after one advance. With stepMs equal to the frame delay, one
        // entry stands for one tick of the animation.
        std::vector<int> shown;
        for (int i = 0; i < ticks; ++i) {
            loop.advance(stepMs);
            shown.push_back(gif.currentFrame());
        }
        return shown;
    }
};

}  // namespace

using Control = Fixture;

TEST_F(Control, InitializeSetsTheDefaults)
{
    EXPECT_EQ(gif.minFrameDelay(), 50);
    EXPECT_EQ(gif.stretch(), 1);
    EXPECT_EQ(gif.delayAnimation(), 1);
    EXPECT_EQ(gif.mirrored(), 0);
    EXPECT_EQ(gif.action(), 0);
    EXPECT_EQ(gif.frameCount(), 0);
    EXPECT_EQ(gif.loopsRemaining(), -1);
    EXPECT_TRUE(gif.animatedGIF().isEmpty());
}

TEST_F(Control, FramesThatDeclareZeroDelayPlayAtMinFrameDelay)
{
    // Zero builds all frames during the load and starts playing at once, so the timer interval is
    // a frame's delay from the beginning and not the wait for the deferred build.
    gif.setDelayAnimation(0);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({0, 0, 0}))));
    EXPECT_EQ(gif.action(), ActionPlay);
    EXPECT_EQ(gif.timerInterval(), 50);
    EXPECT_EQ(run(4, 50), (std::vector<int>{2, 3, 1, 2}));
}

TEST_F(Control, EachFrameStaysForItsOwnDelayWhenLongerThanTheMinimum)
{
    gif.setDelayAnimation(0);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({10, 30}))));
    // Delays are in hundredths of a second, so 10 gives 100 ms. The interval is set anew for each
    // frame: once frame 2 shows, it is that frame's 300 ms.
    EXPECT_EQ(gif.timerInterval(), 100);
    loop.advance(99);
    EXPECT_EQ(gif.currentFrame(), 1);
    loop.advance(1);
    EXPECT_EQ(gif.currentFrame(), 2);
    EXPECT_EQ(gif.timerInterval(), 300);
}

TEST_F(Control, TwoLoopsOfThreeFramesEmptyTheControlAtTheSecondReturnAndRaiseLoopsEndedOnce)
{
    gif.setDelayAnimation(0);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5, 5, 5}, 2))));
    EXPECT_EQ(gif.loops(), 2);
    EXPECT_EQ(gif.loopsRemaining(), 2);
    events.clear();
    // The third tick returns to frame 1 and ends the first pass. The sixth would return again, but
    // the second pass was the last, so the control empties and shows 0. The timer is off by then
    // and the seventh step changes nothing.
    EXPECT_EQ(run(7, 50), (std::vector<int>{2, 3, 1, 2, 3, 0, 0}));
    EXPECT_EQ(events, (std::vector<std::string>{"LoopsEnded"}));
    EXPECT_EQ(gif.action(), ActionStop);
    EXPECT_FALSE(gif.timerArmed());
    EXPECT_EQ(gif.frameCount(), 0);
    EXPECT_EQ(gif.loopsRemaining(), -1);
}

TEST_F(Control, LoopsZeroPlaysWithoutEndAndLoopsRemainingStaysZero)
{
    gif.setDelayAnimation(0);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5, 5}))));
    // A thousand ticks of two frames are 500 passes. The file has no loop block, which is taken as
    // 0, without end.
    run(1000, 50);
    EXPECT_EQ(gif.action(), ActionPlay);
    EXPECT_EQ(gif.loopsRemaining(), 0);
}

TEST_F(Control, LoweringLoopsBelowThePassesRunStillEndsTheAnimation)
{
    gif.setDelayAnimation(0);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5, 5}, 100))));
    run(10, 50);  // five passes
    EXPECT_EQ(gif.loopCount(), 5);
    gif.setLoops(3);
    // Five passes against a limit of 3 give 0 and not -2. This 0 does not mean endless play: the
    // next return to frame 1 makes six passes, and the end must be found although the count never
    // equals 3.
    EXPECT_EQ(gif.loopsRemaining(), 0);
    run(2, 50);
    EXPECT_EQ(gif.currentFrame(), 0);
    EXPECT_EQ(gif.action(), ActionStop);
}

TEST_F(Control, AOneFrameGifArmsNoTimer)
{
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5}))));
    EXPECT_EQ(gif.action(), ActionStop);
    EXPECT_FALSE(gif.timerArmed());
    EXPECT_EQ(gif.frameCount(), 1);
    // Play is refused as well, since there is no second frame to go to.
    gif.setAction(ActionPlay);
    EXPECT_EQ(gif.action(), ActionStop);
}

TEST_F(Control, TheDeferredBuildShowsFrameOneAndPlaysTwentyMillisecondsLater)
{
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5, 5, 5}))));
    EXPECT_EQ(gif.currentFrame(), 1);
    EXPECT_TRUE(gif.animation().buildPending());
    EXPECT_EQ(gif.mirrored(), 32);  // bit 5: frame 1 is mirrored already
    EXPECT_EQ(gif.action(), ActionPlay);
    // The first timer interval is the wait for the build, not a frame delay. Its tick builds the
    // remaining frames and sets the interval to frame 1's own 50 ms, so frame 2 appears 70 ms
    // after the load.
    EXPECT_EQ(gif.timerInterval(), 20);
    loop.advance(19);
    EXPECT_TRUE(gif.animation().buildPending());
    loop.advance(1);
    EXPECT_FALSE(gif.animation().buildPending());
    EXPECT_EQ(gif.mirrored(), 0);
    EXPECT_EQ(gif.action(), ActionPlay);
    EXPECT_EQ(gif.timerInterval(), 50);
    loop.advance(50);
    EXPECT_EQ(gif.currentFrame(), 2);
}

TEST_F(Control, DelayAnimationTwoBuildsLaterAndDoesNotStart)
{
    gif.setDelayAnimation(2);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5, 5, 5}))));
    loop.advance(20);
    EXPECT_FALSE(gif.animation().buildPending());
    // The build still happens after 20 ms, but the control then rests on frame 1 until it is told
    // to play.
    EXPECT_EQ(gif.action(), ActionStop);
    EXPECT_FALSE(gif.timerArmed());
    EXPECT_EQ(gif.currentFrame(), 1);
}

TEST_F(Control, PausingInsideTheDeferredWindowBuildsTheFramesAtOnce)
{
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5, 5, 5}))));
    // No time has passed, so only frame 1 exists. The step needs frame 2 and cannot wait for the
    // timer: the frames are built first, then the step is taken and the control stays paused.
    gif.setAction(ActionStep);
    EXPECT_FALSE(gif.animation().buildPending());
    EXPECT_EQ(gif.currentFrame(), 2);
    EXPECT_EQ(gif.animation().indices(2)[0], 2);  // built, not blank
    EXPECT_EQ(gif.action(), ActionPause);
}

TEST_F(Control, ActionsFollowTheStateMachine)
{
    gif.setDelayAnimation(0);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5, 5, 5}))));
    gif.setAction(ActionPause);
    EXPECT_EQ(gif.action(), ActionPause);
    EXPECT_FALSE(gif.timerArmed());
    // Three steps through three frames wrap around to frame 1, and stepping never resumes play.
    gif.setAction(ActionStep);
    gif.setAction(ActionStep);
    gif.setAction(ActionStep);
    EXPECT_EQ(gif.currentFrame(), 1);
    EXPECT_EQ(gif.action(), ActionPause);
    gif.setAction(ActionPlay);
    EXPECT_EQ(gif.action(), ActionPlay);
    // Moves on to frame 2, so that the restart has a way to go back.
    loop.advance(50);
    gif.setAction(ActionRestart);
    EXPECT_EQ(gif.currentFrame(), 1);
    EXPECT_EQ(gif.action(), ActionPlay);
    gif.setAction(99);
    EXPECT_EQ(gif.action(), ActionPlay);
    // Stop empties the display, leaving frame 0. From there neither Play nor Restart brings a
    // frame back or arms the timer.
    gif.setAction(ActionStop);
    EXPECT_EQ(gif.currentFrame(), 0);
    gif.setAction(ActionPlay);
    gif.setAction(ActionRestart);
    EXPECT_EQ(gif.currentFrame(), 0);
    EXPECT_EQ(gif.action(), ActionStop);
    EXPECT_FALSE(gif.timerArmed());
}

TEST_F(Control, TwoControlsOnOneLoopAnimateIndependently)
{
    TestHost otherHost;
    AniGifControl other(loop, otherHost);
    gif.setDelayAnimation(0);
    other.setDelayAnimation(0);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5, 5}))));
    ASSERT_TRUE(other.loadAnimatedGIF_Array(bytes(frames({20, 20, 20}))));
    // In 200 ms the first control ticks four times, two full passes, while the other reaches the
    // end of its first 200 ms delay exactly once.
    loop.advance(200);
    EXPECT_EQ(gif.currentFrame(), 1);  // 4 ticks of 50
    EXPECT_EQ(other.currentFrame(), 2);
    other.setAction(ActionPause);
    loop.advance(50);
    EXPECT_EQ(gif.currentFrame(), 2);
    EXPECT_EQ(other.currentFrame(), 2);
}

TEST_F(Control, ReloadingWhilePlayingStopsTheOldTimerFirst)
{
    gif.setDelayAnimation(0);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5, 5}))));
    // The old timer has 25 ms left. If it outlived the reload, it would tick early in the new file
    // and show frame 2 long before its 500 ms are over.
    loop.advance(25);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({50, 50, 50}))));
    loop.advance(499);
    EXPECT_EQ(gif.currentFrame(), 1);
    loop.advance(1);
    EXPECT_EQ(gif.currentFrame(), 2);
}

TEST_F(Control, AFailedLoadLeavesTheControlEmptyNeverThePreviousFile)
{
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5, 5}))));
    EXPECT_FALSE(gif.loadAnimatedGIF_File("/nonexistent/file.gif"));
    EXPECT_EQ(gif.currentFrame(), 0);
    EXPECT_EQ(gif.frameCount(), 0);
    EXPECT_FALSE(gif.timerArmed());
    EXPECT_FALSE(gif.loadReport().empty());

    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5, 5}))));
    // The signature is valid, so the load has to fail on what follows it. The good file loaded
    // just before must be gone too.
    const QByteArray junk("GIF89a but not really");
    EXPECT_FALSE(gif.loadAnimatedGIF_Array(junk));
    EXPECT_EQ(gif.frameCount(), 0);
    EXPECT_EQ(gif.frameTotal(), 0);
}

TEST_F(Control, LoadsFromAFileAndResizesForTheProportionalModes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.gif");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes(frames({5, 5})));
    // Closing flushes the buffered bytes to disk before the control opens the same path.
    f.close();
    host.size = QSize(200, 100);
    ASSERT_TRUE(gif.loadAnimatedGIF_File(path));
    // The canvas is 4 x 4, so the ratios are 200/4 = 50 and 100/4 = 25. The smaller one is used
    // for both sides, and the host shrinks to 100 x 100.
    EXPECT_EQ(host.size, QSize(100, 100));  // Stretch 1: the scaled canvas
    EXPECT_EQ(gif.stretchRatioX(), 25.0f);
    EXPECT_EQ(gif.actualWidth(), 4);
}

TEST_F(Control, ChangingStretchOnAPlayingGifGoesOnPlaying)
{
    gif.setDelayAnimation(0);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5, 5}))));
    events.clear();
    gif.setStretch(4);
    EXPECT_EQ(host.size, QSize(4, 4));
    EXPECT_EQ(gif.action(), ActionPlay);
    EXPECT_EQ(events, (std::vector<std::string>{"changed Stretch"}));
    // The unknown mode 7 is ignored and the second 4 changes nothing, so neither raises an event.
    gif.setStretch(7);
    gif.setStretch(4);
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(Control, SettersClampAndIgnoreOutOfRangeValues)
{
    gif.setMinFrameDelay(5);
    EXPECT_EQ(gif.minFrameDelay(), 10);
    gif.setMinFrameDelay(40000);
    EXPECT_EQ(gif.minFrameDelay(), 32700);
    gif.setLoops(-3);
    EXPECT_EQ(gif.loops(), 3);
    // INT32_MIN has no positive counterpart in 32 bits, so the sign change that turns -3 into 3
    // would overflow. The largest value is used instead.
    gif.setLoops(INT32_MIN);
    EXPECT_EQ(gif.loops(), INT32_MAX);
    // The frame count comes from the loaded file, and a value written to the property is dropped.
    gif.setFrameCount(7);
    EXPECT_EQ(gif.frameCount(), 0);
    gif.setDelayAnimation(4);
    EXPECT_EQ(gif.delayAnimation(), 1);
    gif.setMirrored(4);
    EXPECT_EQ(gif.mirrored(), 0);
}

TEST_F(Control, MirroringAPlayingGifFlipsItAndPlaysOn)
{
    gif.setDelayAnimation(0);
    Bytes b = header(30, 2);
    gce(b, 1, 5);
    image(b, 0, 0, 10, 2, -1, 3, 3);
    gce(b, 1, 5);
    image(b, 0, 0, 30, 2, -1, 3, 4);
    trailer(b);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(b)));
    gif.setMirrored(1);
    EXPECT_EQ(gif.mirrored(), 1);
    // Frame 1 is 10 wide on a canvas of 30, so mirrored it starts at 30 - 10 = 20.
    EXPECT_EQ(gif.animation().frame(1).left, 20);
    EXPECT_EQ(gif.action(), ActionPlay);
}

TEST_F(Control, TheAnimatedGifPropertyGivesTheCurrentFrameAsAOneFrameGif)
{
    gif.setDelayAnimation(0);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5, 5}))));
    loop.advance(50);
    const GifPicture picture = gif.animatedGIF();
    ASSERT_FALSE(picture.isEmpty());
    EXPECT_EQ(picture.image().size(), QSize(4, 4));
    // The mask drops the alpha byte and leaves only the colour to compare.
    EXPECT_EQ(picture.image().pixel(0, 0) & 0xFFFFFF, 0x020406u);  // colour 2 of the test table

    TestHost h2;
    AniGifControl copy(loop, h2);
    copy.setAnimatedGIF(picture);
    EXPECT_EQ(copy.frameCount(), 1);
    // The palette index survives the way through the picture, not just the visible colour.
    EXPECT_EQ(copy.animation().indices(1)[0], 2);
    copy.setAnimatedGIF(GifPicture());
    EXPECT_EQ(copy.frameCount(), 0);
}

TEST_F(Control, PropertiesAreSavedWithTheirDefaultsAndReadBack)
{
    MapPropertyBag bag;
    gif.writeProperties(bag);
    EXPECT_EQ(bag.values.keys(), (QStringList{"GIF", "MouseIcon"}));  // everything else at its default

    host.user = false;  // a form designer keeps the GIF
    gif.setMinFrameDelay(70);
    gif.setStretch(2);
    gif.setMirrored(2);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5, 5}, 4))));
    // Set after the load, so that 9 differs from the file's own 4 and the values read back show
    // which of the two was used.
    gif.setLoops(9);
    gif.writeProperties(bag);
    EXPECT_EQ(bag.values.value("Delay").toInt(), 70);
    EXPECT_EQ(bag.values.value("Loops").toInt(), 9);
    EXPECT_FALSE(bag.values.value("GIF").toByteArray().isEmpty());

    // A stored -1 reads back as 1, as checked below.
    bag.values.insert("DelayLoad", -1);
    TestHost runHost;
    AniGifControl loaded(loop, runHost);
    loaded.readProperties(bag);
    EXPECT_EQ(loaded.minFrameDelay(), 70);
    EXPECT_EQ(loaded.stretch(), 2);
    // Only the two flip bits are compared. The deferred build is still pending in this control, so
    // bit 5 may be set as well.
    EXPECT_EQ(loaded.mirrored() & 3, 2);
    EXPECT_EQ(loaded.delayAnimation(), 1);
    EXPECT_EQ(loaded.loops(), 9);
    EXPECT_EQ(loaded.frameCount(), 2);

    bag.values.remove("Loops");
    AniGifControl fileLoops(loop, runHost);
    fileLoops.readProperties(bag);
    EXPECT_EQ(fileLoops.loops(), 4);  // the GIF's own count
}

TEST_F(Control, ReportOverIsRaisedByPaintsOfTheLastFrame)
{
    std::vector<int> reports;
    gif.onReportOver = [&](int k) { reports.push_back(k); };
    QImage surface(8, 8, QImage::Format_ARGB32_Premultiplied);
    {
        QPainter p(&surface);
        // The current frame and the total are both 0, so they match and the paint reports 0.
        gif.paint(p);  // nothing ever loaded: both 0
    }
    gif.setDelayAnimation(0);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5, 5}))));
    for (int i = 0; i < 2; ++i) {
        QPainter p(&surface);
        gif.paint(p);
        // The painter is ended before time moves on. The paint of frame 1 reports nothing and the
        // one of frame 2 reports 2.
        p.end();
        loop.advance(50);
    }
    EXPECT_EQ(reports, (std::vector<int>{0, 2}));
}

TEST_F(Control, ShowPlaysAndHidePauses)
{
    gif.setDelayAnimation(0);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(bytes(frames({5, 5}))));
    gif.hidden();
    EXPECT_EQ(gif.action(), ActionPause);
    gif.shown();
    EXPECT_EQ(gif.action(), ActionPlay);
}

TEST_F(Control, DestroyingAPlayingControlCancelsItsTimer)
{
    auto temporary = std::make_unique<AniGifControl>(loop, host);
    temporary->setDelayAnimation(0);
    ASSERT_TRUE(temporary->loadAnimatedGIF_Array(bytes(frames({5, 5}))));
    temporary.reset();
    // Counted after the control is gone. The fixture's own control has loaded nothing and runs no
    // timer, so any further firing would come from the destroyed one.
    const int before = loop.timerFirings();
    loop.advance(500);
    EXPECT_EQ(loop.timerFirings(), before);
}
