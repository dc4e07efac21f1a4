// The painted window frame: its eight skin pieces and the caption bar's places for the framed
// window and for a tall narrow screen, the caption buttons' pictures under the pointer, the drag
// strip and what the two buttons do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "table/Form.h"
#include "table/FunctionButtons.h"
#include "table/Keys.h"
#include "table/Resets.h"
#include "table/WindowFrame.h"

namespace pexadu {
namespace {

using test::TableClient;

// Takes twips, 15 to the pixel, and gives pixels, so the expected places below can be written in
// whole numbers.
QRectF Tw(float x, float y, float w, float h) { return QRectF(x / 15, y / 15, w / 15, h / 15); }

void ExpectRect(const QRectF& got, const QRectF& want, const std::string& what)
{
    // Many places are not whole pixels (25 twips is 1.667), so each side is compared within a
    // thousandth of a pixel.
    EXPECT_NEAR(got.left(), want.left(), 1e-3) << what;
    EXPECT_NEAR(got.top(), want.top(), 1e-3) << what;
    EXPECT_NEAR(got.width(), want.width(), 1e-3) << what;
    EXPECT_NEAR(got.height(), want.height(), 1e-3) << what;
}

class Frame : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The layouts and installers run first and the seams are replaced last, so that what the
        // tests trigger ends up in the log as text and its order can be compared.
        test::LayOutTable(t.client);
        ResetTable(t.client);
        InstallFunctionButtons(t.client);
        ConnectKeys(t.client);
        TableSeams& s = t.client.table.seams;
        s.hideTalk.replace([this] { log.emplace_back("hide Talk"); });
        s.hideHuifu.replace([this] { log.emplace_back("hide huifu"); });
        s.toggleExitDialog.replace([this] { log.emplace_back("toggle frmExit"); });
        s.minimizeLobby.replace([this] { log.emplace_back("minimise lobby"); });
        s.hideMingXi.replace([this] { log.emplace_back("hide frmMingXi"); });
    }
    // Stands for the window getting its final size. The model is worked out by PaintWindowFrame,
    // so changing Width and Height alone would leave the old places in it.
    void size(float w, float h)
    {
        Form(t.client).Width = w;
        Form(t.client).Height = h;
        PaintWindowFrame(t.client);
    }
    WindowFrameModel& frame() { return Form(t.client).Frame; }

    TableClient t;
    std::vector<std::string> log;
};

TEST_F(Frame, TheEightPiecesOfTheFramedWindow)
{
    size(1040, 796);
    // The window in twips: 1040 and 796 pixels times 15. Taking off 120 at each side and at the
    // bottom and 300 on top leaves 15360 by 11520 twips, which is 1024 by 768 pixels.
    const float W = 15600, H = 11940;
    struct Want {
        const char* name;
        QRectF destination, source;
    };
    // Compared by index, so the order here must match the order of the model's pieces. Corners
    // keep their size from skin to window, while the pieces between them are stretched along one
    // direction: the top piece goes from 120 twips of skin to 15360 of window.
    const Want pieces[] = {
        {"top-left", Tw(0, 0, 120, 300), Tw(0, 0, 120, 300)},
        {"top", Tw(120, 0, W - 240, 300), Tw(120, 0, 120, 300)},
        {"top-right", Tw(W - 120, 0, 120, 300), Tw(570, 0, 120, 300)},
        {"left", Tw(0, 300, 120, H - 420), Tw(0, 300, 120, 2880)},
        {"right", Tw(W - 120, 300, 120, H - 420), Tw(570, 300, 120, 2880)},
        {"bottom-left", Tw(0, H - 120, 120, 120), Tw(0, 3180, 120, 120)},
        {"bottom", Tw(120, H - 120, W - 240, 120), Tw(120, 3180, 120, 120)},
        {"bottom-right", Tw(W - 120, H - 120, 120, 120), Tw(570, 3180, 120, 120)},
    };
    for (std::size_t i = 0; i < 8; ++i) {
        ExpectRect(frame().pieces[i].destination, pieces[i].destination, std::string(pieces[i].name) + " on the window");
        ExpectRect(frame().pieces[i].source, pieces[i].source, std::string(pieces[i].name) + " of the skin");
    }
    // The side pieces meet Pic1's place exactly: 8 pixels at the sides and bottom, 20 on top.
    EXPECT_FLOAT_EQ(frame().pieces[3].destination.right(), 8);
    EXPECT_FLOAT_EQ(frame().pieces[0].destination.bottom(), 20);
    EXPECT_FLOAT_EQ(frame().pieces[6].destination.top(), 788);
}

TEST_F(Frame, TheCaptionBarIsPlacedFromTheWindowsFinalWidth)
{
    struct Case {
        float width, height;
    };
    // One client is repainted at three widths, so places left over from the width before would
    // show up as failures. At 1040 the close button runs from 15290 to 15530 twips, about 1019.3
    // to 1035.3 pixels.
    for (const Case c : {Case{1040, 796}, Case{1024, 796}, Case{900, 796}}) {
        SCOPED_TRACE(c.width);
        size(c.width, c.height);
        const float W = c.width * 15;
        ExpectRect(frame().ImgClose.rect, Tw(W - 310, 25, 240, 240), "close");
        ExpectRect(frame().ImgMin.rect, Tw(W - 580, 25, 240, 240), "minimise");
        // The strip fills the space between the icon's right edge, at 50 + 240 = 290 twips, and
        // the minimise button's left edge, at W - 580.
        ExpectRect(frame().LbMove, Tw(290, 0, W - 580 - 290, 290), "strip");
        ExpectRect(frame().ImgIcon, Tw(50, 50, 240, 240), "icon");
        EXPECT_NEAR(frame().lcaption.left(), 20, 1e-3);
        // Inside the window however narrow the screen.
        EXPECT_LE(frame().ImgClose.rect.right(), c.width);
        EXPECT_EQ(frame().ImgClose.picture, CaptionPicture::Normal);
        // The hit test takes pixels. A y of 8 is 120 twips, which is inside the buttons (25 to
        // 265) as well as the strip (0 to 290), so x alone decides the part.
        EXPECT_EQ(FrameHitTest(frame(), frame().ImgClose.rect.center().x(), 8), FramePart::Close);
        EXPECT_EQ(FrameHitTest(frame(), frame().ImgMin.rect.center().x(), 8), FramePart::Minimise);
        EXPECT_EQ(FrameHitTest(frame(), 200, 8), FramePart::Strip);
        // The gap of 30 twips between the buttons is bare window.
        EXPECT_EQ(FrameHitTest(frame(), frame().ImgMin.rect.right() + 1, 8), FramePart::Bare);
        EXPECT_EQ(FrameHitTest(frame(), 4, 400), FramePart::Bare);
    }
}

TEST_F(Frame, AnUnframedWindowHasNoCaptionBar)
{
    // No size() call comes first: the set-up alone must leave the frame unpainted, and then a
    // point in what would be the caption bar counts as bare window.
    EXPECT_FALSE(frame().Painted);
    EXPECT_EQ(FrameHitTest(frame(), 1000, 8), FramePart::Bare);
}

struct Move {
    FrameEvent event;
    FramePart part;
    std::int16_t button;
};

// The moves to play, then what both pictures and the shared flag must be after the last one. The
// flag is listed apart from the pictures because a press changes a picture and still leaves the
// flag true.
struct PictureCase {
    const char* name;
    std::vector<Move> moves;
    CaptionPicture close, minimise;
    bool normal;
};

TEST_F(Frame, TheCaptionButtonsPicturesFollowThePointer)
{
    using E = FrameEvent;
    using P = FramePart;
    const PictureCase cases[] = {
        {"over close", {{E::Move, P::Close, 0}, {E::Move, P::Close, 0}}, CaptionPicture::Hover, CaptionPicture::Normal, false},
        {"close then the strip", {{E::Move, P::Close, 0}, {E::Move, P::Strip, 0}}, CaptionPicture::Normal, CaptionPicture::Normal, true},
        {"close then the bare frame", {{E::Move, P::Close, 0}, {E::Move, P::Bare, 0}}, CaptionPicture::Normal, CaptionPicture::Normal, true},
        // One flag serves both: straight from one button onto the other changes nothing.
        {"close straight onto minimise", {{E::Move, P::Close, 0}, {E::Move, P::Minimise, 0}}, CaptionPicture::Hover, CaptionPicture::Normal, false},
        {"right press and release", {{E::Down, P::Minimise, 2}}, CaptionPicture::Normal, CaptionPicture::Pressed, true},
        {"press then release", {{E::Down, P::Minimise, 2}, {E::Up, P::Minimise, 2}}, CaptionPicture::Normal, CaptionPicture::Hover, true},
        {"the icon changes nothing", {{E::Move, P::Close, 0}, {E::Move, P::Icon, 0}}, CaptionPicture::Hover, CaptionPicture::Normal, false},
    };
    size(1040, 796);
    for (const PictureCase& c : cases) {
        SCOPED_TRACE(c.name);
        frame().ImgClose.picture = frame().ImgMin.picture = CaptionPicture::Normal;
        // All cases run on one client, so pictures and flag are put back together. The fourth case
        // ends with the flag false while the fifth expects true after nothing but a press, so a
        // leftover value could decide a later result.
        t.client.table.CaptionPicturesNormal = true;
        // Goes through the form's mouse handler, whereas the tests below call the frame functions
        // directly.
        for (const Move& m : c.moves) Form(t.client).onFrameMouse(m.event, m.part, m.button);
        EXPECT_EQ(frame().ImgClose.picture, c.close);
        EXPECT_EQ(frame().ImgMin.picture, c.minimise);
        EXPECT_EQ(t.client.table.CaptionPicturesNormal, c.normal);
    }
    EXPECT_TRUE(log.empty());  // no press of these was a click
}

TEST_F(Frame, OnlyALeftPressOnTheStripStartsADrag)
{
    size(1040, 796);
    // The refused buttons come first, while the request is still false and the log empty; after a
    // left press their having no effect could not be seen.
    FrameMouseDown(t.client, FramePart::Strip, kRightButton);
    FrameMouseDown(t.client, FramePart::Strip, kMiddleButton);
    EXPECT_FALSE(frame().DragRequested);
    EXPECT_TRUE(log.empty());
    FrameMouseDown(t.client, FramePart::Strip, kLeftButton);
    EXPECT_TRUE(frame().DragRequested);
    EXPECT_TRUE(frame().StripMoveCursor);
    EXPECT_EQ(log, (std::vector<std::string>{"hide Talk", "hide huifu"}));
    // The move cursor lasts only until the pointer's next move over the strip.
    FrameMouseMove(t.client, FramePart::Strip);
    EXPECT_FALSE(frame().StripMoveCursor);
}

TEST_F(Frame, CloseIsTheExitButtonAndMinimiseIsAwayWithoutTheLobby)
{
    size(1040, 796);
    // Set explicitly, so that Minimised below can only come from the click.
    Form(t.client).State = WindowState::Normal;
    FrameClick(t.client, FramePart::Close);
    EXPECT_EQ(log, (std::vector<std::string>{"hide frmMingXi", "toggle frmExit"}));
    // Drops the close button's entries, so the count at the end sees only what the minimise click
    // did.
    log.clear();
    FrameClick(t.client, FramePart::Minimise);
    EXPECT_EQ(Form(t.client).State, WindowState::Minimised);
    EXPECT_TRUE(t.client.core.AwayQuickPlay);
    EXPECT_TRUE(t.client.core.AwayNoTimeouts);
    // Only this one call is ruled out; the click may log other things.
    EXPECT_EQ(std::count(log.begin(), log.end(), "minimise lobby"), 0);
}

}  // namespace
}  // namespace pexadu
