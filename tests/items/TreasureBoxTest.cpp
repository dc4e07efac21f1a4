// The treasure-box phase against a plug-in in the test's hands, on the virtual clock: the boxes
// and captions, the own click and the automatic picks, the flights on their timer, the prize
// count-up and its final text, the held result at the end, and a stop of the plug-in or a deal
// in the middle.
#include "ItemFixture.h"

#include <QBuffer>
#include <QImage>
#include <fstream>
#include <sstream>

#include "items/TreasureBoxes.h"
#include "social/Talk.h"
#include "table/Control.h"

namespace pexadu::testing {
namespace {

struct TreasureBoxes : ItemFixture {
    TreasureBoxes() { script.withBoxes = true; }

    // Started with boxes and the geometry a plug-in would give.
    void startWithBoxes()
    {
        start();
        ASSERT_EQ(items().Prop_GameDllState, 2);
        ItemPluginBoxes& b = items().Boxes;
        for (std::size_t k = 0; k < 15; ++k) b.boxPositions[k] = {static_cast<std::int32_t>(100 + 60 * (k % 5)), static_cast<std::int32_t>(200 + 60 * (k / 5))};
        b.boxCentre = {500, 300};
        b.labelPosition = {512, 100};
        b.countUpTiming = {100, 10};
        b.boxSize = {40, 30};
        b.prizeSize = {20, 20};
        for (std::size_t s = 0; s < 4; ++s) b.seatPositions[s] = {static_cast<std::int32_t>(10 * s), 600};
    }

    // The score information arrives with the prizes and the phase starts.
    void prizes(std::array<double, 4> gold, std::array<const char*, 4> names, std::array<const char*, 4> pieces = {"", "", "", ""})
    {
        for (std::size_t s = 0; s < 4; ++s) {
            script.score.bonusGold[s] = gold[s];
            script.score.prizes[0][s] = names[s];
            script.score.prizes[1][s] = pieces[s];
        }
        feed(Frame(46));
        results();
        tick();
    }

    const Control& box(int k) { return form().ImgProp[k]; }
    QString caption() { return form().LbProp.Caption; }
    void seconds(int n) { tick(20 * n); }
    // The clock moved by whole flights of five moves 37 ms apart.
    void flights(int n = 1) { fakes.loop.advance(std::int64_t{kFlightMs} * n); }
    bool flying() { return !items().Flights.empty() || items().TimerFlight->enabled(); }

    // How many times the record file holds the section of a hand.
    int recorded(int hand)
    {
        std::ifstream in(dir / "info.varlo");
        std::stringstream text;
        text << in.rdbuf();
        const std::string all = text.str();
        const std::string section = "[juNum:" + std::to_string(hand) + "]";
        int n = 0;
        for (std::size_t at = all.find(section); at != std::string::npos; at = all.find(section, at + 1)) ++n;
        return n;
    }

    static constexpr int kMoveMs = 37;
    static constexpr int kFlightMs = 5 * kMoveMs;
};

// The fixture made afresh for each row of a table of cases.
struct Phase : TreasureBoxes {
    void TestBody() override {}
};

TEST_F(TreasureBoxes, OnlyOtherSeatsWithPrizesWaitAndTheirPicksOpenWhenTwoIsShown)
{
    startWithBoxes();
    prizes({0, 0, 300, 200}, {"", "", "北家", "东家"});
    ASSERT_TRUE(items().BoxPhase);
    for (int k = 0; k < 10; ++k) {
        EXPECT_TRUE(box(k).Visible) << k;
        EXPECT_FALSE(box(k).Enabled) << k;
    }
    EXPECT_FALSE(box(10).Visible);
    EXPECT_EQ(box(3).Left, 280);
    EXPECT_EQ(box(3).Width, 40);
    EXPECT_GE(items().BoxPicks[2], 0);
    EXPECT_LE(items().BoxPicks[2], 4);
    EXPECT_GE(items().BoxPicks[3], 5);
    EXPECT_LE(items().BoxPicks[3], 9);
    EXPECT_EQ(caption(), "请等待其他玩家打开宝箱\r\n5");
    EXPECT_EQ(form().LbProp.ForeColor, QColor(255, 0, 0));
    seconds(1);
    EXPECT_EQ(caption(), "请等待玩家打开宝箱\r\n4");
    seconds(1);
    EXPECT_EQ(caption(), "请等待玩家打开宝箱\r\n3");
    EXPECT_FALSE(items().CountUpRunning);
    const int second = items().BoxPicks[2];
    const int third = items().BoxPicks[3];
    seconds(1);
    EXPECT_FALSE(items().BoxPhase);
    // Seat 2's pick flies first while seat 3's waits in its place, then seat 3's.
    EXPECT_NE(box(second).Left, 100 + 60 * (second % 5));
    EXPECT_EQ(box(third).Left, 100 + 60 * (third % 5));
    for (int k = 0; k < 5; ++k) {
        if (k != second) {
            EXPECT_FALSE(box(k).Visible) << k;
        }
    }
    flights(1);
    EXPECT_FALSE(box(second).Visible);
    EXPECT_NE(box(third).Left, 100 + 60 * (third % 5));
    EXPECT_TRUE(box(third).Visible);
    EXPECT_FALSE(items().CountUpRunning);
    EXPECT_EQ(calls("ShowGif 1 1"), 0);
    flights(1);
    EXPECT_TRUE(items().CountUpRunning);
    for (int k = 0; k < 10; ++k) EXPECT_FALSE(box(k).Visible) << k;
    EXPECT_EQ(calls("ShowGif 1 1"), 1);
    // The count-up runs on the label timer: ten steps of 100 ms; then the two prizes fly, one
    // after the other, and the result follows them.
    fakes.loop.advance(100 * 10 + 2 * kFlightMs - 1);
    EXPECT_EQ(client.core.HandNumber, 0);
    EXPECT_EQ(calls("ShowGif 1 0"), 1);
    fakes.loop.advance(1);
    EXPECT_EQ(client.core.HandNumber, 1);
    EXPECT_EQ(calls("ShowGif 1 0"), 1);
    EXPECT_EQ(calls("InitShowNext 0"), 1);
    const Control& prize = box(items().BoxPicks[3]);
    EXPECT_TRUE(prize.Visible);
    EXPECT_EQ(prize.Left, 30);
    EXPECT_EQ(prize.Top, 600);
}

TEST_F(TreasureBoxes, TheOwnClickOpensThatBoxAndFurtherClicksDoNothing)
{
    startWithBoxes();
    prizes({1500, 0, 0, 0}, {"我", "", "", ""});
    for (int k = 0; k < 5; ++k) EXPECT_TRUE(box(k).Enabled) << k;
    EXPECT_EQ(caption(), "请选择一个宝箱打开\r\n5");
    form().ImgProp.onClick(3);
    EXPECT_EQ(items().BoxPicks[0], 3);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(box(k).Visible, k == 3) << k;
    // Clicks while the box flies open nothing either.
    form().ImgProp.onClick(1);
    flights(1);
    for (int k = 0; k < 5; ++k) EXPECT_FALSE(box(k).Visible) << k;
    EXPECT_TRUE(items().CountUpRunning);
    form().ImgProp.onClick(1);
    EXPECT_EQ(items().BoxPicks[0], 3);
    // The countdown ends at its next step without opening anything more.
    seconds(1);
    EXPECT_FALSE(items().BoxPhase);
    EXPECT_EQ(calls("ShowGif 1 1"), 1);
}

// A PNG of the given size, as a plug-in hands a picture over.
std::vector<std::uint8_t> Png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::darkYellow);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

TEST_F(TreasureBoxes, TheBoxPictureIsDecodedOnceAndSharedByEveryBox)
{
    startWithBoxes();
    items().Boxes.boxPicture = Png(40, 30);
    prizes({1500, 0, 0, 0}, {"我", "", "", ""});
    ASSERT_EQ(box(0).Picture.size(), QSize(40, 30));
    for (int k = 1; k < 5; ++k) {
        EXPECT_EQ(box(k).Picture.size(), QSize(40, 30)) << k;
        // One decoded picture: the same pixels, not a copy per box.
        EXPECT_EQ(box(k).Picture.constBits(), box(0).Picture.constBits()) << k;
    }
}

TEST_F(TreasureBoxes, APictureFarLargerThanABoxIsRefusedBeforeItIsDecoded)
{
    startWithBoxes();
    items().Boxes.boxPicture = Png(4096, 4096);
    prizes({1500, 0, 0, 0}, {"我", "", "", ""});
    for (int k = 0; k < 5; ++k) {
        EXPECT_TRUE(box(k).Visible) << k;
        EXPECT_TRUE(box(k).Picture.isNull()) << k;
    }
}

TEST_F(TreasureBoxes, WithoutAClickARandomOwnBoxOpensWhenZeroIsShown)
{
    startWithBoxes();
    prizes({0, 0, 0, 0}, {"我", "", "", ""}, {"金锤", "", "", ""});
    seconds(4);
    EXPECT_EQ(caption(), "请选择一个宝箱打开\r\n1");
    EXPECT_TRUE(items().BoxPhase);
    seconds(1);
    EXPECT_FALSE(items().BoxPhase);
    EXPECT_GE(items().BoxPicks[0], 0);
    EXPECT_LE(items().BoxPicks[0], 4);
    EXPECT_TRUE(flying());
    flights(1);
    EXPECT_TRUE(items().CountUpRunning);
}

TEST_F(TreasureBoxes, TheGoldCountsUpRightAlignedAndTheFinalTextListsThePrizes)
{
    startWithBoxes();
    prizes({1500, 0, 0, 0}, {"我", "", "", ""}, {"金锤|银锤|铜锤", "", "", ""});
    form().ImgProp.onClick(0);
    flights(1);
    // Two lines of gold and three pieces: thirty pixels a line.
    EXPECT_EQ(form().LbProp.Height, 150);
    EXPECT_EQ(form().LbProp.ForeColor, QColor(255, 255, 0));
    std::vector<QString> shown;
    for (int step = 1; step <= 9; ++step) {
        fakes.loop.advance(100);
        shown.push_back(caption());
    }
    const std::vector<QString> expected = {"我   0金币", "我 150金币", "我 300金币", "我 450金币", "我 600金币",
                                           "我 750金币", "我 900金币", "我1050金币", "我1200金币"};
    EXPECT_EQ(shown, expected);
    fakes.loop.advance(100);
    EXPECT_EQ(caption(), "我1500金币\r\n金锤\r\n银锤\r\n铜锤");
    const auto& history = TalkWindow(client).Text1.Items;
    ASSERT_GE(history.size(), 4u);
    EXPECT_EQ(history[history.size() - 4], "我1500金币");
    EXPECT_EQ(history.back(), "铜锤");
    // The prize flies to the own seat; the result follows its flight.
    fakes.loop.advance(kFlightMs - 1);
    EXPECT_EQ(client.core.HandNumber, 0);
    fakes.loop.advance(1);
    EXPECT_EQ(client.core.HandNumber, 1);
    EXPECT_EQ(box(0).Left, 0);
    EXPECT_EQ(box(0).Top, 600);
    EXPECT_TRUE(box(0).Visible);
}

TEST_F(TreasureBoxes, WithNoPrizeAtAllTheResultIsShownAtOnce)
{
    startWithBoxes();
    prizes({0, 0, 0, 0}, {"", "", "", ""});
    EXPECT_FALSE(items().BoxPhase);
    EXPECT_EQ(client.core.HandNumber, 1);
    EXPECT_EQ(calls("InitShowNext 0"), 1);
    for (int k = 0; k < 15; ++k) EXPECT_FALSE(box(k).Visible) << k;
}

TEST_F(TreasureBoxes, AStopDuringThePhaseShowsTheResultOnceAndLeavesNoBox)
{
    startWithBoxes();
    prizes({0, 0, 300, 0}, {"", "", "北家", ""});
    ASSERT_TRUE(items().BoxPhase);
    ExitGameDll(client, 0);
    EXPECT_EQ(client.core.HandNumber, 1);
    EXPECT_EQ(form().ImgProp.size(), 1);
    seconds(6);
    fakes.loop.advance(2000);
    EXPECT_EQ(client.core.HandNumber, 1);
}

TEST_F(TreasureBoxes, AStopDuringTheCountUpShowsTheResultOnce)
{
    startWithBoxes();
    prizes({1500, 0, 0, 0}, {"我", "", "", ""});
    form().ImgProp.onClick(2);
    fakes.loop.advance(kFlightMs + 300);
    ASSERT_TRUE(items().CountUpRunning);
    ExitGameDll(client, 0);
    EXPECT_EQ(client.core.HandNumber, 1);
    fakes.loop.advance(3000);
    EXPECT_EQ(client.core.HandNumber, 1);
    EXPECT_FALSE(items().CountUpRunning);
}

TEST_F(TreasureBoxes, AFlightIsFiveMovesOnTheClockAndWhatFollowsWaitsForItsEnd)
{
    startWithBoxes();
    prizes({1500, 0, 0, 0}, {"我", "", "", ""});
    // Box 3 at (280, 200), 40 x 30, flies to the centre (500, 300): its corner to (480, 285).
    const std::int64_t before = fakes.loop.nowMs();
    const int firings = fakes.loop.timerFirings();
    form().ImgProp.onClick(3);
    // The click returns at once: no time passed and no timer ran inside it.
    EXPECT_EQ(fakes.loop.nowMs(), before);
    EXPECT_EQ(fakes.loop.timerFirings(), firings);
    std::vector<std::pair<float, float>> path{{box(3).Left, box(3).Top}};
    for (int i = 2; i <= 5; ++i) {
        fakes.loop.advance(kMoveMs);
        path.emplace_back(box(3).Left, box(3).Top);
    }
    const std::vector<std::pair<float, float>> expected{{320, 217}, {360, 234}, {400, 251}, {440, 268}, {480, 285}};
    EXPECT_EQ(path, expected);
    EXPECT_FALSE(box(3).Enabled);
    // The pause after the fifth move, then the box vanishes and the count-up starts.
    fakes.loop.advance(kMoveMs - 1);
    EXPECT_TRUE(box(3).Visible);
    EXPECT_FALSE(items().CountUpRunning);
    EXPECT_EQ(calls("ShowGif 1 1"), 0);
    fakes.loop.advance(1);
    EXPECT_FALSE(box(3).Visible);
    EXPECT_TRUE(items().CountUpRunning);
    EXPECT_EQ(calls("ShowGif 1 1"), 1);
    EXPECT_FALSE(flying());
}

// A stop of the plug-in through its own request, relayed by the running main loop while a
// picture flies: the flight ends, the images go, and the result is shown once.
TEST_F(TreasureBoxes, AStopInsideAFlightLeavesNoPictureInUseAndShowsTheResultOnce)
{
    struct Case {
        const char* name;
        std::int64_t stopAt;  // ms after the click, the request queued then
    };
    const Case cases[] = {{"the box to the centre", 10}, {"the prize to the seat", kFlightMs + 1000 + 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Phase t;
        t.startWithBoxes();
        t.prizes({1500, 0, 0, 0}, {"我", "", "", ""});
        t.client.items.seams.pic1KeyDown.replace([&t](std::int16_t, std::int16_t) { ExitGameDll(t.client, 0); });
        t.client.core.TimerBong->setEnabled(true);
        t.form().ImgProp.onClick(1);
        t.fakes.loop.advance(c.stopAt);
        ASSERT_TRUE(t.flying());
        t.script.queue = {Request(4, "27")};
        t.fakes.loop.advance(50);
        EXPECT_FALSE(t.items().loaded());
        EXPECT_FALSE(t.flying());
        EXPECT_EQ(t.form().ImgProp.size(), 1);
        EXPECT_FALSE(t.items().CountUpRunning);
        EXPECT_EQ(t.client.core.HandNumber, 1);
        t.fakes.loop.advance(3000);
        EXPECT_EQ(t.client.core.HandNumber, 1);
        EXPECT_EQ(t.recorded(1), 1);
        EXPECT_EQ(t.recorded(2), 0);
        EXPECT_EQ(t.calls("InitShowNext 0"), 0);
    }
}

// The next hand dealt before the phase has ended: the phase stops where it is, the held result
// is shown once (the board and the record of its hand) before the new hand's results begin,
// and the plug-in hears of the shown result before the deal's reset.
TEST_F(TreasureBoxes, ADealDuringThePhaseShowsTheHeldResultOnceAndEndsThePhase)
{
    struct Case {
        const char* name;
        bool click;
        std::int64_t dealAt;  // ms after the click
        int gifs;             // ShowGif(1, True) calls by then, each followed by a (1, False)
    };
    const Case cases[] = {{"the countdown", false, 0, 0},
                          {"the box's flight", true, 2 * kMoveMs, 0},
                          {"the count-up", true, kFlightMs + 300, 1},
                          {"the prize's flight", true, kFlightMs + 1000 + 2 * kMoveMs, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Phase t;
        t.startWithBoxes();
        t.prizes({1500, 0, 0, 0}, {"我", "", "", ""});
        if (c.click) t.form().ImgProp.onClick(2);
        t.fakes.loop.advance(c.dealAt);
        t.feed(DealFrame(1, 1, {{S, 7, 1}, {H, 2, 2}}));
        EXPECT_EQ(t.client.core.HandNumber, 1);
        EXPECT_EQ(t.client.game.settle.ResultCount, 0);
        EXPECT_EQ(t.recorded(1), 1);
        EXPECT_FALSE(t.items().BoxPhase);
        EXPECT_FALSE(t.items().CountUpRunning);
        EXPECT_FALSE(t.flying());
        EXPECT_EQ(t.calls("ShowGif 1 1"), c.gifs);
        EXPECT_EQ(t.calls("ShowGif 1 0"), c.gifs);
        for (int k = 0; k < 15; ++k) EXPECT_FALSE(t.box(k).Visible) << k;
        const auto& calls = t.script.calls;
        const auto shown = std::find(calls.begin(), calls.end(), "InitShowNext 0");
        ASSERT_NE(shown, calls.end());
        EXPECT_NE(std::find(shown, calls.end(), "InitShowNext 1"), calls.end());

        // Nothing of the phase comes back later, and the next hand counts its results afresh.
        const float left = t.box(2).Left;
        t.seconds(6);
        t.fakes.loop.advance(5000);
        EXPECT_EQ(t.box(2).Left, left);
        EXPECT_FALSE(t.form().LbProp.Visible);
        EXPECT_EQ(t.client.core.HandNumber, 1);
        EXPECT_EQ(t.calls("InitShowNext 0"), 1);
        EXPECT_EQ(t.client.game.settle.ResultCount, 0);
        t.results();
        t.tick();
        EXPECT_EQ(t.client.core.HandNumber, 2) << t.client.game.settle.ResultCount;
        EXPECT_EQ(t.recorded(2), 1);
    }
}

// The plug-in switched off by the server mid-flight leaves the images and the ready flag, so
// the phase goes on without calling it; a click then removes the images, and the flight in the
// air ends before its picture goes.
TEST_F(TreasureBoxes, AClickThatRemovesTheImagesMidFlightEndsTheFlightFirst)
{
    startWithBoxes();
    prizes({1500, 0, 0, 0}, {"我", "", "", ""});
    seconds(5);
    ASSERT_TRUE(flying());
    const int pick = items().BoxPicks[0];
    GameFrame off = UserInfoFrame(1, 2, "left");
    off[255] = 1;
    feed(off);
    ASSERT_EQ(items().Prop_GameDllState, -1);
    fakes.loop.advance(2 * kMoveMs);
    form().ImgProp.onClick(pick);
    EXPECT_EQ(form().ImgProp.size(), 1);
    EXPECT_FALSE(flying());
    EXPECT_TRUE(items().CountUpRunning);
    fakes.loop.advance(1000 + kFlightMs);
    EXPECT_EQ(caption(), "我1500金币");
    EXPECT_EQ(client.core.HandNumber, 1);
    fakes.loop.advance(3000);
    EXPECT_EQ(client.core.HandNumber, 1);
    EXPECT_EQ(recorded(1), 1);
    EXPECT_EQ(calls("ShowGif"), 0);
}

TEST_F(TreasureBoxes, ThePrizeTextIsThirtyPixelsALineFromThreeLinesOn)
{
    struct Case {
        double gold;
        const char* pieces;
        float height;
        float width;
        const char* final;
    };
    // "我" is 2 wide, a piece 4, the gold 4 (1 with none): 14 x (the wider of 6 or 4, + 4).
    const Case cases[] = {{0, "金锤|银锤", 50, 112, "金锤\r\n银锤"},
                          {1500, "", 50, 140, "我1500金币"},
                          {1500, "金锤|银锤", 120, 140, "我1500金币\r\n金锤\r\n银锤"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.final);
        Phase t;
        t.startWithBoxes();
        t.prizes({c.gold, 0, 0, 0}, {"我", "", "", ""}, {c.pieces, "", "", ""});
        t.form().ImgProp.onClick(0);
        t.flights(1);
        EXPECT_EQ(t.form().LbProp.Height, c.height);
        EXPECT_EQ(t.form().LbProp.Width, c.width);
        EXPECT_EQ(t.form().LbProp.Left, 512 - c.width / 2);
        t.fakes.loop.advance(1000);
        EXPECT_EQ(t.caption(), QString::fromUtf8(c.final));
        const auto& history = TalkWindow(t.client).Text1.Items;
        const QStringList lines = QString::fromUtf8(c.final).split("\r\n");
        ASSERT_GE(history.size(), static_cast<std::size_t>(lines.size()));
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_EQ(history[history.size() - static_cast<std::size_t>(lines.size()) + static_cast<std::size_t>(i)], lines[i]);
        EXPECT_TRUE(t.ticker().contains(QString::fromUtf8(c.final)));
    }
}

TEST_F(TreasureBoxes, GoldBeyondThirtyTwoBitsCountsUpWhole)
{
    startWithBoxes();
    items().Boxes.countUpTiming = {100, 5};
    prizes({1e10, 0, 0, 0}, {"我", "", "", ""});
    form().ImgProp.onClick(0);
    flights(1);
    std::vector<QString> shown;
    for (int step = 1; step <= 5; ++step) {
        fakes.loop.advance(100);
        shown.push_back(caption());
    }
    const std::vector<QString> expected = {"我          0金币", "我 2000000000金币", "我 4000000000金币",
                                           "我 6000000000金币", "我10000000000金币"};
    EXPECT_EQ(shown, expected);
}

TEST_F(TreasureBoxes, PiecesAndGeometryOutOfReasonAreCut)
{
    ItemPluginBoxes wild;
    wild.boxSize = {1000000, -5};
    wild.boxPositions[0] = {2000000000, -2000000000};
    wild.countUpTiming = {100, 1};
    script.boxes = wild;
    start();
    EXPECT_EQ(items().Boxes.boxSize, (std::array<std::int32_t, 2>{4096, 0}));
    EXPECT_EQ(items().Boxes.boxPositions[0], (std::array<std::int32_t, 2>{32767, -32767}));
    std::string many;
    for (int i = 0; i < 40; ++i) many += (i ? "|" : "") + std::to_string(i);
    script.score.prizes[0][0] = "我";
    script.score.prizes[1][0] = many;
    feed(Frame(46));
    results();
    tick();
    form().ImgProp.onClick(0);
    flights(1);
    // Sixteen pieces at most: thirty pixels a line.
    EXPECT_EQ(form().LbProp.Height, 30 * 16);
}

TEST_F(TreasureBoxes, ACountUpTimingOfNothingStillEnds)
{
    // No interval or no steps count as 1 ms or one step: the final text after one step.
    const std::array<std::int16_t, 2> timings[] = {{0, -3}, {0, 0}, {-5, 1}, {100, 0}};
    for (const auto& timing : timings) {
        SCOPED_TRACE(::testing::Message() << timing[0] << " ms, " << timing[1] << " steps");
        Phase t;
        t.startWithBoxes();
        t.items().Boxes.countUpTiming = timing;
        t.prizes({10, 0, 0, 0}, {"我", "", "", ""});
        t.form().ImgProp.onClick(4);
        t.flights(1);
        ASSERT_TRUE(t.items().CountUpRunning);
        EXPECT_EQ(t.items().CountUpSteps, 1);
        EXPECT_EQ(t.items().TimerProp->interval(), std::max<int>(timing[0], 1));
        t.fakes.loop.advance(std::max<int>(timing[0], 1));
        EXPECT_EQ(t.caption(), "我10金币");
        t.flights(1);
        EXPECT_EQ(t.client.core.HandNumber, 1);
        t.fakes.loop.advance(3000);
        EXPECT_EQ(t.client.core.HandNumber, 1);
    }
}

TEST_F(TreasureBoxes, AClickWithoutTreasureBoxesRemovesTheBoxImages)
{
    script.withBoxes = false;
    start();
    ASSERT_EQ(form().ImgProp.size(), 15);
    form().ImgProp.onClick(2);
    EXPECT_EQ(form().ImgProp.size(), 1);
    EXPECT_FALSE(form().ImgProp[0].Visible);
}

TEST(TextDisplayWidth, CountsTwoForEveryDoubleByteCharacter)
{
    const std::pair<const char*, int> cases[] = {{"", 0}, {"abc", 3}, {"请", 2}, {"a请b", 4}, {"请选择一个宝箱打开", 18}};
    for (const auto& [text, width] : cases) EXPECT_EQ(TextDisplayWidth(QString::fromUtf8(text)), width) << text;
}

}  // namespace
}  // namespace pexadu::testing
