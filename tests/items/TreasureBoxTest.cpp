// The treasure-box phase against a plug-in in the test's hands, on the virtual clock: the boxes
// and captions, the own click and the automatic picks, the flights, the prize count-up and its
// final text, the held result at the end, and a stop of the plug-in in the middle.
#include "ItemFixture.h"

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
    seconds(1);
    EXPECT_FALSE(items().BoxPhase);
    EXPECT_TRUE(items().CountUpRunning);
    for (int k = 0; k < 10; ++k) EXPECT_FALSE(box(k).Visible) << k;
    EXPECT_EQ(calls("ShowGif 1 1"), 1);
    // The count-up runs on the label timer; the result follows the prizes' flights.
    EXPECT_EQ(client.game.HandNumber, 0);
    fakes.loop.advance(100 * 10 + 500);
    EXPECT_EQ(client.game.HandNumber, 1);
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
    for (int k = 0; k < 5; ++k) EXPECT_FALSE(box(k).Visible) << k;
    EXPECT_TRUE(items().CountUpRunning);
    form().ImgProp.onClick(1);
    EXPECT_EQ(items().BoxPicks[0], 3);
    // The countdown ends at its next step without opening anything more.
    seconds(1);
    EXPECT_FALSE(items().BoxPhase);
    EXPECT_EQ(calls("ShowGif 1 1"), 1);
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
    EXPECT_TRUE(items().CountUpRunning);
}

TEST_F(TreasureBoxes, TheGoldCountsUpRightAlignedAndTheFinalTextListsThePrizes)
{
    startWithBoxes();
    prizes({1500, 0, 0, 0}, {"我", "", "", ""}, {"金锤|银锤|铜锤", "", "", ""});
    form().ImgProp.onClick(0);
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
    fakes.loop.advance(500);
    EXPECT_EQ(client.game.HandNumber, 1);
}

TEST_F(TreasureBoxes, WithNoPrizeAtAllTheResultIsShownAtOnce)
{
    startWithBoxes();
    prizes({0, 0, 0, 0}, {"", "", "", ""});
    EXPECT_FALSE(items().BoxPhase);
    EXPECT_EQ(client.game.HandNumber, 1);
    EXPECT_EQ(calls("InitShowNext 0"), 1);
    for (int k = 0; k < 15; ++k) EXPECT_FALSE(box(k).Visible) << k;
}

TEST_F(TreasureBoxes, AStopDuringThePhaseShowsTheResultOnceAndLeavesNoBox)
{
    startWithBoxes();
    prizes({0, 0, 300, 0}, {"", "", "北家", ""});
    ASSERT_TRUE(items().BoxPhase);
    ExitGameDll(client, 0);
    EXPECT_EQ(client.game.HandNumber, 1);
    EXPECT_EQ(form().ImgProp.size(), 1);
    seconds(6);
    fakes.loop.advance(2000);
    EXPECT_EQ(client.game.HandNumber, 1);
}

TEST_F(TreasureBoxes, AStopDuringTheCountUpShowsTheResultOnce)
{
    startWithBoxes();
    prizes({1500, 0, 0, 0}, {"我", "", "", ""});
    form().ImgProp.onClick(2);
    fakes.loop.advance(300);
    ExitGameDll(client, 0);
    EXPECT_EQ(client.game.HandNumber, 1);
    fakes.loop.advance(3000);
    EXPECT_EQ(client.game.HandNumber, 1);
    EXPECT_FALSE(items().CountUpRunning);
}

TEST_F(TreasureBoxes, AStopInsideAFlightLeavesNoPictureInUseAndShowsTheResultOnce)
{
    startWithBoxes();
    prizes({1500, 0, 0, 0}, {"我", "", "", ""});
    // The main loop runs inside the flight; the plug-in's request stops it there.
    client.items.seams.pic1KeyDown = [this](std::int16_t, std::int16_t) { ExitGameDll(client, 0); };
    script.queue = {Request(4, "27")};
    client.core.TimerBong->setEnabled(true);
    form().ImgProp.onClick(1);
    EXPECT_FALSE(items().loaded());
    EXPECT_EQ(form().ImgProp.size(), 1);
    EXPECT_FALSE(items().CountUpRunning);
    EXPECT_EQ(client.game.HandNumber, 1);
    fakes.loop.advance(3000);
    EXPECT_EQ(client.game.HandNumber, 1);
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
    // Sixteen pieces at most: thirty pixels a line.
    EXPECT_EQ(form().LbProp.Height, 30 * 16);
}

TEST_F(TreasureBoxes, ACountUpTimingOfNothingStillEnds)
{
    startWithBoxes();
    items().Boxes.countUpTiming = {0, -3};
    prizes({10, 0, 0, 0}, {"我", "", "", ""});
    form().ImgProp.onClick(4);
    fakes.loop.advance(1000);
    EXPECT_EQ(client.game.HandNumber, 1);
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
