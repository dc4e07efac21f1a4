// Speech bubbles: the region cut from the picture, one window per seat placed by its seat at
// either scale, and the fade on the virtual clock: up to 208, the hold, down to 2, parked.
#include <gtest/gtest.h>

#include "ChatFixture.h"
#include "core/Startup.h"
#include "social/SpeechBubble.h"

namespace pexadu {
namespace {

using test::ChatTable;

// QRect counts both edges as inside: QRect(0, 1, 1, 1) contains x = 0 but not x = 1. An empty
// region contains no point.
bool InRegion(const std::vector<QRect>& region, int x, int y)
{
    for (const QRect& r : region)
        if (r.contains(x, y)) return true;
    return false;
}

TEST(Bubble, TheRegionIsEveryPixelThatDiffersFromTheKeyButTheLastColumn)
{
    // Rows, '.' the key colour: each run of other pixels is one rectangle.
    const char* rows[] = {
        "..##.",
        "#.#.#",
        "#####",
    };
    QImage picture(5, 3, QImage::Format_ARGB32);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) picture.setPixel(x, y, rows[y][x] == '.' ? qRgb(0, 255, 0) : qRgb(255, 255, 255));
    const std::vector<QRect> region = BubbleRegion(picture, qRgb(0, 255, 0));
    // The vectors are compared in order: rows from the top, runs from the left, never joined
    // across rows. Row 1 has pixels at 0, 2 and 4, but 4 is the last column and is dropped; row 2
    // is full and gives a width of 4, not 5.
    const std::vector<QRect> expected = {QRect(2, 0, 2, 1), QRect(0, 1, 1, 1), QRect(2, 1, 1, 1), QRect(0, 2, 4, 1)};
    EXPECT_EQ(region, expected);
}

TEST(Bubble, EachSeatsPictureHasItsSizeAndAShapeThatLetsTheTableShowThrough)
{
    ChatTable table;
    Client& c = table.client();
    const QSize sizes[4] = {{174, 92}, {198, 92}, {208, 104}, {208, 104}};
    for (int s = 0; s < 4; ++s) {
        SCOPED_TRACE(s);
        CreateSpeechBubble(c, s);
        const SpeechBubble* b = FindSpeechBubble(c, s);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->Tag, QString::number(s) + "speak");
        EXPECT_EQ(b->Caption, QStringLiteral("speakbox"));
        EXPECT_EQ(QSize(int(b->Width), int(b->Height)), sizes[s]);
        ASSERT_FALSE(b->region.empty());
        const int w = int(b->Width), h = int(b->Height);
        // The right-hand corners lie in column w - 1, which no region covers, so it is the
        // left-hand pair that tests the key colour around the shape.
        for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            EXPECT_FALSE(InRegion(b->region, corner.x(), corner.y()));
        EXPECT_TRUE(InRegion(b->region, w / 2, h / 2));
        // QRect::right() is left + width - 1, the last column covered: in a picture 174 wide it
        // may reach 172.
        for (const QRect& r : b->region) EXPECT_LE(r.right(), w - 2);
    }
    // A second bubble for a seat is never made.
    CreateSpeechBubble(c, 2);
    EXPECT_EQ(c.social.bubbles.size(), 4u);
    SpeechBubble extra;
    std::int64_t key = 0;
    // Refused for two different reasons: seat 2 already has its bubble, and seats run from 0 to 3.
    EXPECT_FALSE(ShapeSpeechBubble(c, extra, 2, key));
    EXPECT_FALSE(ShapeSpeechBubble(c, extra, 4, key));
}

TEST(Bubble, BubblesArePlacedBySeatAtEitherScaleAndKeepTheirSize)
{
    // Offsets from the form in twips, 15 to a pixel. Seat 0 at scale 1 gives 1500 / 15 = 100 and
    // 8550 / 15 = 570, so with the form at (40, 30) the bubble stands at (140, 600). The scale
    // applies to the offset, not to the form's own position.
    const float twips[4][2] = {{1500, 8550}, {1050, 3000}, {6150, 1050}, {11400, 3000}};
    for (float scale : {1.0f, test::kReduced}) {
        ChatTable table(scale);
        Client& c = table.client();
        Form(c).Left = 40;
        Form(c).Top = 30;
        for (int s = 0; s < 4; ++s) {
            CreateSpeechBubble(c, s);
            SpeechBubble& b = *FindSpeechBubble(c, s);
            // Parked off the screen until it speaks.
            EXPECT_TRUE(b.Left + b.Width <= 0 || b.Top + b.Height <= 0) << s;
            // A parked bubble is still a visible window; only its position hides it.
            EXPECT_TRUE(b.Visible);
            EXPECT_TRUE(b.Topmost);
            ShowMe(c, b, s, QStringLiteral("你好"), 210, 8, 4, 2000);
            EXPECT_FLOAT_EQ(b.Left, 40 + twips[s][0] / 15 * scale) << s;
            EXPECT_FLOAT_EQ(b.Top, 30 + twips[s][1] / 15 * scale) << s;
            EXPECT_EQ(b.labPhrase, QStringLiteral("你好"));
        }
        EXPECT_FLOAT_EQ(FindSpeechBubble(c, 2)->Width, 208);
    }
}

// Runs the clock one millisecond at a time, noting each alpha the bubble takes and when it parks.
struct Fade {
    std::vector<int> alphas;
    // Absolute time on the virtual clock; -1 if the bubble was still running at the limit.
    std::int64_t parkedAt = -1;
};

Fade Watch(ChatTable& table, SpeechBubble& b, std::int64_t limitMs)
{
    Fade fade;
    // An alpha the bubble already has is not noted as a change. -1 equals no alpha, so the first
    // one of an unlayered bubble is noted.
    int last = b.Layered ? b.Alpha : -1;
    for (std::int64_t t = 1; t <= limitMs && fade.parkedAt < 0; ++t) {
        // A tick takes 15.6 ms, so a step of 1 ms never spans two of them and no alpha is missed.
        table.t.fake.loop.advance(1);
        if (b.Layered && b.Alpha != last) fade.alphas.push_back(last = b.Alpha);
        if (!b.tmrFadeIn->enabled()) fade.parkedAt = table.t.fake.loop.nowMs();
    }
    return fade;
}

TEST(Bubble, APhraseFadesInHoldsAndFadesOutAtTheDesktopsTimerPace)
{
    ChatTable table;
    Client& c = table.client();
    CreateSpeechBubble(c, 1);
    SpeechBubble& b = *FindSpeechBubble(c, 1);
    ShowMe(c, b, 1, QStringLiteral("快点"), 210, 8, 4, 2000);
    const std::int64_t start = table.t.fake.loop.nowMs();
    const Fade fade = Watch(table, b, 10000);

    std::vector<int> expected;
    for (int a = 8; a <= 208; a += 8) expected.push_back(a);
    // The way down starts from the full 210, not from the 208 reached: 210 - 4 = 206. The level
    // still grows by 8 during the hold while the alpha rests at 208.
    for (int a = 206; a >= 2; a -= 4) expected.push_back(a);
    EXPECT_EQ(fade.alphas, expected);
    // 26 ticks up, the hold until the level passes 2210 (tick 277), 52 ticks down and the 53rd
    // parks it: 329 ticks of 15.6 ms.
    EXPECT_EQ(fade.parkedAt - start, 5132);
    EXPECT_EQ(b.Alpha, 2);
    EXPECT_TRUE(b.labPhrase.isEmpty());
    EXPECT_FLOAT_EQ(b.Left, -2 * b.Width);
}

TEST(Bubble, ASecondPhraseWithinTheHoldReplacesTheTextAndStartsTheFadeAgain)
{
    ChatTable table;
    Client& c = table.client();
    CreateSpeechBubble(c, 3);
    SpeechBubble& b = *FindSpeechBubble(c, 3);
    ShowMe(c, b, 3, QStringLiteral("一"), 210, 8, 4, 2000);
    // About 128 ticks, a level near 1024: well past the rise and far from the hold's end at 2210.
    table.t.fake.loop.advance(2000);
    EXPECT_EQ(b.Alpha, 208);
    CreateSpeechBubble(c, 3);
    ShowMe(c, *FindSpeechBubble(c, 3), 3, QStringLiteral("二"), 210, 8, 4, 2000);
    EXPECT_EQ(c.social.bubbles.size(), 1u);
    EXPECT_EQ(b.labPhrase, QStringLiteral("二"));
    EXPECT_EQ(b.fadeLevel, 0);
    const std::int64_t start = table.t.fake.loop.nowMs();
    const Fade fade = Watch(table, b, 10000);
    // The climb begins again at the first step instead of going on from 208.
    EXPECT_EQ(fade.alphas.front(), 8);
    EXPECT_EQ(fade.parkedAt - start, 5132);
}

TEST(Bubble, ResetsMinimisingAndRestoringReachTheBubbles)
{
    ChatTable table;
    Client& c = table.client();
    for (int s : {0, 2}) {
        CreateSpeechBubble(c, s);
        ShowMe(c, *FindSpeechBubble(c, s), s, QStringLiteral("你好"), 210, 8, 4, 2000);
    }
    // Six ticks, so both bubbles are caught in the middle of their rise.
    table.t.fake.loop.advance(100);
    OnTableMinimised(c);
    for (const auto& b : c.social.bubbles) EXPECT_FALSE(b->Visible);
    c.core.HandNumber = 1;
    OnTableRestored(c);
    // Restoring brings the windows back but does not resume the fade: the alpha is 0 and the timer
    // is off.
    for (const auto& b : c.social.bubbles) {
        EXPECT_TRUE(b->Visible);
        EXPECT_TRUE(b->Topmost);
        EXPECT_EQ(b->Alpha, 0);
        EXPECT_FALSE(b->tmrFadeIn->enabled());
    }
    ResetTable(c);
    EXPECT_TRUE(c.social.bubbles.empty());
    // The timers went with their windows.
    table.t.fake.loop.advance(1000);
}

}  // namespace
}  // namespace pexadu
