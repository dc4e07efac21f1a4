// The control on a Qt window (offscreen): what it paints and which events it raises.
#include "GifBytes.h"

#include "AniGifWidget.h"
#include "platform/fake/FakeEventLoop.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

using namespace pexadu;
using namespace pexadu::gif;
using namespace gifbytes;

namespace {

// argc, argv and the name are static because QApplication keeps using them for as long as it
// lives. Tests call this first, since a widget can't be built before the application exists.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "gifcontrol_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: a QApplication torn down among the static destructors crashes in QtGui.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

// The second frame covers just the right half, so showing frame 2 correctly still needs frame 1's
// pixels on the left. A delay of 5 hundredths is 50 ms.
QByteArray twoFrames()
{
    Bytes b = header(4, 2);
    gce(b, 1, 5, 0);
    image(b, 0, 0, 2, 2, -1, 3, 3);  // frame 1 covers the left half; transparent index 0 unused
    gce(b, 1, 5);
    image(b, 2, 0, 2, 2, -1, 3, 5);
    trailer(b);
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

}  // namespace

TEST(Widget, PaintsTheComposedFramesScaledToItsSize)
{
    app();
    FakeEventLoop loop;
    AniGifWidget widget(loop);
    widget.resize(40, 40);
    widget.control().setDelayAnimation(0);
    ASSERT_TRUE(widget.control().loadAnimatedGIF_Array(twoFrames()));
    // 40 over 4 GIF columns gives the factor 10, so the height becomes 2 * 10 = 20 instead of the
    // requested 40.
    EXPECT_EQ(widget.size(), QSize(40, 20));  // Stretch 1: scaled by 10
    loop.advance(50);
    ASSERT_EQ(widget.control().currentFrame(), 2);
    const QImage shot = widget.grab().toImage();
    // At factor 10, x 5 lies in GIF column 0 and x 35 in column 3. Index n has the colour (n, 2n,
    // 3n), so 3 gives 03 06 09 and 5 gives 05 0A 0F; the mask drops alpha.
    EXPECT_EQ(shot.pixel(5, 10) & 0xFFFFFF, 0x030609u);
    EXPECT_EQ(shot.pixel(35, 10) & 0xFFFFFF, 0x050A0Fu);
}

TEST(Widget, MouseEventsArriveInControlUnitsAndAClickFollowsARelease)
{
    app();
    FakeEventLoop loop;
    AniGifWidget widget(loop);
    widget.resize(20, 20);
    std::vector<std::string> seen;
    widget.control().onMouseDown = [&](std::int16_t b, std::int16_t s, float x, float y) {
        // The casts cut fractions, so 3.7 and 4.2 are logged as 3,4.
        seen.push_back("down " + std::to_string(b) + " " + std::to_string(s) + " " + std::to_string(int(x)) + "," +
                       std::to_string(int(y)));
    };
    widget.control().onMouseUp = [&](std::int16_t b, std::int16_t, float, float) { seen.push_back("up " + std::to_string(b)); };
    widget.control().onClick = [&] { seen.push_back("click"); };
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3.7, 4.2), QPointF(3.7, 4.2), Qt::RightButton, Qt::RightButton,
                      Qt::ShiftModifier);
    QApplication::sendEvent(&widget, &press);
    // The held buttons are already empty on a release, so the 2 in "up 2" has to come from the
    // button that changed.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(3.7, 4.2), QPointF(3.7, 4.2), Qt::RightButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(&widget, &release);
    EXPECT_EQ(seen, (std::vector<std::string>{"down 2 1 3,4", "up 2", "click"}));
}
