// When frames are composed and masked, the disposal methods, mirroring
// and the Stretch fits.
#include "GifBytes.h"

#include "FitToStretch.h"
#include "GifAnimation.h"

#include <gtest/gtest.h>

using namespace pexadu::gif;
using namespace gifbytes;

namespace {

// A failed load is reported with the reason but does not end the test, because EXPECT_TRUE lets
// the function go on and return the object. Options not set here, such as deferRest, keep their
// defaults.
GifAnimation load(const Bytes& b, bool userMode = true)
{
    GifAnimation a;
    GifAnimation::Options options;
    options.userMode = userMode;
    EXPECT_TRUE(a.load(b, options)) << a.reason();
    return a;
}

// Frames (disposal, transparent index or -1, left, top, w, h, fill).
struct F {
    int disposal, transparent, left, top, w, h;
    std::uint8_t fill;
};
Bytes file(int w, int h, std::initializer_list<F> frames)
{
    Bytes b = header(w, h);
    for (const F& f : frames) {
        gce(b, f.disposal, 1, f.transparent);
        image(b, f.left, f.top, f.w, f.h, -1, 3, f.fill);
    }
    trailer(b);
    return b;
}

// Opaque ARGB with red i, green 2i and blue 3i, so colour(2) is 0xFF020406. The channels stay
// within a byte only up to i = 85, where blue reaches 255.
std::uint32_t colour(std::uint8_t i) { return 0xFF000000u | (std::uint32_t{i} << 16) | (std::uint32_t{2u * i} << 8) | (3u * i); }

}  // namespace

TEST(Composition, AOneFrameGifIsNeverComposed)
{
    GifAnimation a = load(file(4, 4, {{1, 2, 0, 0, 4, 4, 2}}));
    EXPECT_FALSE(a.composes());
    EXPECT_FALSE(a.hasMask());
}

TEST(Composition, InADesignerOnlyFrameOneIsBuiltAndNothingIsComposed)
{
    GifAnimation a = load(file(4, 4, {{1, -1, 0, 0, 4, 4, 2}, {1, -1, 0, 0, 4, 4, 3}}), false);
    EXPECT_FALSE(a.composes());
    EXPECT_TRUE(a.isBuilt(1));
    EXPECT_FALSE(a.isBuilt(2));
    // Nothing is pending either, so frame 2 is not merely late: no deferred build is waiting to
    // make it.
    EXPECT_FALSE(a.buildPending());
}

TEST(Composition, FramesThatAllRestoreTheBackgroundAreDrawnDirectly)
{
    GifAnimation a = load(file(4, 4, {{2, -1, 0, 0, 4, 4, 2}, {2, -1, 1, 1, 2, 2, 3}}));
    EXPECT_FALSE(a.composes());
    std::vector<std::uint32_t> canvas;
    a.renderCanvas(2, canvas);
    EXPECT_EQ(canvas[0], 0u);  // the control's background shows
    // In a canvas 4 wide, index 5 is column 1 of row 1, the top left pixel of frame 2. Index 0
    // lies outside that frame and stays empty although frame 1 covers it.
    EXPECT_EQ(canvas[5], colour(3));
}

TEST(Composition, KeepFramesWithoutTransparencyComposeWithoutMaskAndUncoveredCanvasIsBlack)
{
    GifAnimation a = load(file(4, 4, {{1, -1, 0, 0, 2, 2, 2}, {1, -1, 2, 2, 2, 2, 3}}));
    EXPECT_TRUE(a.composes());
    EXPECT_FALSE(a.hasMask());
    a.present(1);
    std::vector<std::uint32_t> canvas;
    a.renderCanvas(1, canvas);
    EXPECT_EQ(canvas[0], colour(2));
    // Index 15 is the bottom right corner, which only the frame not yet presented covers. Without
    // a mask it cannot be see-through, so it is opaque black and not 0.
    EXPECT_EQ(canvas[15], 0xFF000000u);
}

TEST(Composition, ATransparentFirstFrameNeedsTheMaskALaterOneDoesNotWhenFrameOneCoversTheCanvas)
{
    EXPECT_FALSE(load(file(4, 4, {{1, -1, 0, 0, 4, 4, 2}, {1, 3, 0, 0, 4, 4, 3}})).hasMask());
    // Declaring a transparent index is enough: frame 1 is filled with 2 and names 3, so none of
    // its pixels is transparent, yet the mask is needed.
    EXPECT_TRUE(load(file(4, 4, {{1, 3, 0, 0, 4, 4, 2}, {1, -1, 0, 0, 4, 4, 3}})).hasMask());
    // Some frame transparent and frame 1 smaller than the canvas.
    EXPECT_TRUE(load(file(4, 4, {{1, -1, 0, 0, 3, 4, 2}, {1, 5, 0, 0, 4, 4, 3}})).hasMask());
}

TEST(Composition, DisposalTwoShowsTheBackgroundOnTheNextPaint)
{
    GifAnimation a = load(file(4, 4, {{1, -1, 0, 0, 4, 4, 2}, {2, -1, 1, 1, 2, 2, 3}, {1, 0, 0, 0, 1, 1, 4}}));
    ASSERT_TRUE(a.hasMask());
    std::vector<std::uint32_t> canvas;
    // Frames are presented in order because frame 2's disposal takes effect only when frame 3
    // follows it.
    for (int k = 1; k <= 3; ++k) a.present(k);
    a.renderCanvas(3, canvas);
    EXPECT_EQ(canvas[5], 0u);  // frame 2's rectangle, cleared to the background
    EXPECT_EQ(canvas[0], colour(4));
}

TEST(Composition, DisposalThreePutsBackExactlyWhatWasThere)
{
    // Frame 2 covers the right half. Frame 3 paints one pixel in the colour frame 1 already left
    // there, so the whole canvas can be compared and any difference comes from the restore.
    GifAnimation a = load(file(8, 4, {{1, -1, 0, 0, 8, 4, 2}, {3, 1, 4, 0, 4, 4, 3}, {1, -1, 0, 0, 1, 1, 2}}));
    std::vector<std::uint32_t> before, after;
    a.present(1);
    a.renderCanvas(1, before);
    a.present(2);
    a.present(3);
    a.renderCanvas(3, after);
    EXPECT_EQ(before, after);
}

TEST(Composition, EachPassStartsFromAnEmptyCanvas)
{
    GifAnimation a = load(file(4, 4, {{1, 0, 1, 1, 2, 2, 2}, {1, 0, 0, 0, 1, 1, 3}}));
    std::vector<std::uint32_t> first, again;
    a.present(1);
    a.renderCanvas(1, first);
    a.present(2);
    a.present(1);
    a.renderCanvas(1, again);
    EXPECT_EQ(first, again);
    // Pixel 0 was painted by frame 2 alone, so a canvas carried over from the first pass would
    // show it here.
    EXPECT_EQ(again[0], 0u);
}

TEST(Mirror, LeftRightMovesTheFrameAndFlipsItsRows)
{
    Bytes b = header(30, 1);
    image(b, 0, 0, 10, 1);
    image(b, 0, 0, 30, 1);
    trailer(b);
    GifAnimation a = load(b);
    a.setMirror(1);
    // A frame 10 wide at 0 on a canvas 30 wide moves to 30 - 0 - 10 = 20. Applying the same flip
    // twice would bring it back to 0.
    EXPECT_EQ(a.frame(1).left, 20);
    a.setMirror(3);  // only the vertical flip is applied now
    EXPECT_EQ(a.frame(1).left, 20);
    EXPECT_EQ(a.frame(1).top, 0);
    a.setMirror(0);
    EXPECT_EQ(a.frame(1).left, 0);
}

TEST(Mirror, PixelsAreFlippedInPlaceAndFramesBuiltLaterFollow)
{
    Bytes b = header(3, 2);
    b.push_back(0x2C);
    word(b, 0);
    word(b, 0);
    word(b, 3);
    word(b, 2);
    b.push_back(0);
    b.push_back(3);
    subBlocks(b, literalLzw({0, 1, 2, 3, 4, 5}, 3));
    image(b, 0, 0, 3, 2);
    trailer(b);
    GifAnimation a;
    GifAnimation::Options options;
    options.deferRest = true;
    ASSERT_TRUE(a.load(b, options));
    a.setMirror(3);
    const std::uint8_t* p = a.indices(1);
    // The rows 0 1 2 and 3 4 5 flipped both ways read as the whole sequence backwards.
    EXPECT_EQ(std::vector<std::uint8_t>(p, p + 6), (std::vector<std::uint8_t>{5, 4, 3, 2, 1, 0}));
    a.buildRest();
    EXPECT_EQ(a.frame(2).left, 0);
    a.setMirror(0);
    EXPECT_EQ(std::vector<std::uint8_t>(a.indices(1), a.indices(1) + 6), (std::vector<std::uint8_t>{0, 1, 2, 3, 4, 5}));
}

TEST(Fit, StretchModesGiveTheSpecsRatiosAndSizes)
{
    Fit f = fitToStretch(1, 200, 100, 100, 100);
    EXPECT_EQ(f.ratioX, 1.0f);
    EXPECT_EQ(f.ratioY, 1.0f);
    EXPECT_EQ(f.width, 100);
    EXPECT_EQ(f.height, 100);
    // Mode 3 takes the smaller ratio, min(50/100, 300/100) = 0.5, but does not enlarge: the next
    // case has a smaller ratio of 2 and stays at 1.
    f = fitToStretch(3, 50, 300, 100, 100);
    EXPECT_EQ(f.ratioX, 0.5f);
    EXPECT_EQ(f.width, 50);
    EXPECT_EQ(f.height, 50);
    f = fitToStretch(3, 200, 300, 100, 100);
    EXPECT_EQ(f.ratioX, 1.0f);
    EXPECT_EQ(f.width, 100);
    f = fitToStretch(2, 200, 50, 100, 100);
    EXPECT_EQ(f.ratioX, 2.0f);
    EXPECT_EQ(f.ratioY, 0.5f);
    EXPECT_EQ(f.width, 200);
    EXPECT_EQ(f.height, 50);
    f = fitToStretch(0, 40, 400, 100, 100);
    EXPECT_EQ(f.ratioX, 1.0f);
    EXPECT_EQ(f.width, 40);
    EXPECT_EQ(f.height, 100);
    f = fitToStretch(4, 7, 9, 100, 60);
    EXPECT_EQ(f.width, 100);
    EXPECT_EQ(f.height, 60);
    f = fitToStretch(17, 200, 100, 100, 100);  // unknown modes fit proportionally
    EXPECT_EQ(f.width, 100);
}

TEST(Fit, RoundingIsHalfToEven)
{
    EXPECT_EQ(roundHalfEven(2.5), 2);
    EXPECT_EQ(roundHalfEven(3.5), 4);
    EXPECT_EQ(roundHalfEven(-0.5), 0);
    // The ratio itself must stay unrounded: 2.5 rounded first would give 2 x 4 = 8.
    EXPECT_EQ(fitToStretch(1, 5, 100, 2, 4).height, 10);  // 2.5 x 4
}
