// The table resets: the order of ResetTable's steps, seen from the seams it calls out to with a
// snapshot of the table at each call, and what the resets leave alone.
#include <gtest/gtest.h>

#include "TableTestSupport.h"
#include "table/Form.h"
#include "table/Resets.h"

namespace pexadu {
namespace {

using test::TableClient;

// Everything the reset hides, shown first, so that each step can be seen to have run.
void ShowEverything(MainFormModel& f)
{
    // size() counts the elements that exist at the time of the call, so SetUp lays the table out
    // before it calls this.
    for (ControlArray* a : {&f.cardImage0, &f.cardImage1, &f.cardImage2, &f.cardImage3, &f.shanImage, &f.Operation,
                            &f.kouPai, &f.imgVarlokuang, &f.Dianpai0, &f.Dianpai1, &f.Dianpai2, &f.Dianpai3, &f.lbfont,
                            &f.Speak})
        for (int i = 0; i < a->size(); ++i) (*a)[i].Visible = true;
    for (Control* c : {&f.Time_Img, &f.Number, &f.Label2, &f.Label3, &f.Label4, &f.lbwealth, &f.Imgwealth}) c->Visible = true;
}

// One sampled control stands for each group, for example cardImage0[10] for the own cards and
// Label4 for the counts. record() fills the fields by position, and nine bools in a row would swap
// places without a compile error, so keep both orders the same.
struct Snapshot {
    std::string step;
    bool speakShown, cardsShown, operationShown, kouPaiShown, framesShown, countsShown, columnsShown, fansPlaced,
        lbfontShown;
};

class ResetOrder : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::LayOutTable(t.client);
        ShowEverything(Form(t.client));
        TableSeams& s = t.client.table.seams;
        // The replacement seams hide nothing themselves. A control that vanishes between two
        // snapshots was therefore hidden by the reset between those two calls.
        s.closeSpeechBubbles.replace([this] { record("bubbles"); });
        s.hideTalk.replace([this] { record("talk"); });
        s.resetReconnectCounters.replace([this] { record("reconnect"); });
        s.resetLayoutEnds.replace([this] { record("ends"); });
        s.setNothingPlayable.replace([this] { record("nothing playable"); });
        // Zero sends the reset down the branch that hides the wealth display;
        // WealthDisplayStaysWhileMultiplesAreInUse covers the other answer.
        s.isWealthMutiple.replace([this] {
            record("wealth");
            return std::int32_t{0};
        });
        s.clearEndShow.replace([this] { record("end show"); });
    }
    // Runs in the middle of ResetTable, called through a seam, so it reads a model that is only
    // partly reset.
    void record(const char* step)
    {
        MainFormModel& f = Form(t.client);
        snapshots.push_back({step, f.Speak[3].Visible, f.cardImage0[10].Visible, f.Operation[5].Visible,
                             f.kouPai[12].Visible, f.imgVarlokuang[7].Visible, f.Label4.Visible, f.Dianpai3[12].Visible,
                             f.shanImage[1].Top == 90.0f, f.lbfont[2].Visible});
    }
    TableClient t;
    std::vector<Snapshot> snapshots;
};

TEST_F(ResetOrder, StepsRunInTheirOrder)
{
    // Moves the fan off its place, so that Top == 90 in a later snapshot can only come from the
    // reset.
    Form(t.client).shanImage[1].Top = 5;
    ResetTable(t.client);
    std::vector<std::string> steps;
    for (const Snapshot& s : snapshots) steps.push_back(s.step);
    EXPECT_EQ(steps, (std::vector<std::string>{"bubbles", "talk", "reconnect", "ends", "nothing playable", "wealth",
                                               "end show"}));
    // The indexing below needs these entries. The EXPECT above lets the test go on after a
    // mismatch, while this ASSERT ends it.
    ASSERT_EQ(snapshots.size(), 7u);
    const Snapshot& bubbles = snapshots[0];
    EXPECT_TRUE(bubbles.speakShown && bubbles.cardsShown);
    const Snapshot& talk = snapshots[1];
    EXPECT_FALSE(talk.speakShown);
    EXPECT_TRUE(talk.cardsShown);
    // Between "talk" and "reconnect" the own cards and the operation buttons go, while kouPai must
    // still be showing: it belongs to a later step.
    const Snapshot& reconnect = snapshots[2];
    EXPECT_FALSE(reconnect.cardsShown);
    EXPECT_FALSE(reconnect.operationShown);
    EXPECT_TRUE(reconnect.kouPaiShown);
    const Snapshot& nothing = snapshots[4];
    EXPECT_FALSE(nothing.kouPaiShown);
    EXPECT_FALSE(nothing.framesShown);
    EXPECT_TRUE(nothing.countsShown);
    EXPECT_TRUE(nothing.columnsShown);
    // This bounds the last group from one side: the counts and columns were still shown at
    // "nothing playable", but for the fans and lbfont the checks say only that they were done by
    // now.
    const Snapshot& wealth = snapshots[5];
    EXPECT_FALSE(wealth.countsShown);
    EXPECT_FALSE(wealth.columnsShown);
    EXPECT_TRUE(wealth.fansPlaced);
    EXPECT_FALSE(wealth.lbfontShown);
}

TEST_F(ResetOrder, WealthDisplayStaysWhileMultiplesAreInUse)
{
    t.client.table.seams.isWealthMutiple.replace([] { return std::int32_t{1}; });
    MainFormModel& f = Form(t.client);
    f.lbwealth.setCaption("3");
    ResetTable(t.client);
    EXPECT_TRUE(f.lbwealth.Visible);
    EXPECT_TRUE(f.Imgwealth.Visible);
    EXPECT_EQ(f.lbwealth.Caption, "3");
    // The display is still visible from the first reset, so this second one has something to hide,
    // and the caption must go from "3" back to "1".
    t.client.table.seams.isWealthMutiple.replace([] { return std::int32_t{0}; });
    ResetTable(t.client);
    EXPECT_FALSE(f.lbwealth.Visible);
    EXPECT_FALSE(f.Imgwealth.Visible);
    EXPECT_EQ(f.lbwealth.Caption, "1");
}

struct ScaleCase {
    float scale;
    // Row seat - 1 holds the X and Y of seats 1 to 3; the own seat, 0, has no row.
    std::int16_t anchors[3][2];
    std::int16_t baseline;
    float fanWidth, fanHeight;
};

// The reduced numbers fit a scale of 0.78125. 240 gives 187.5 and goes up to 188, while 400 gives
// 312.5 and goes down to 312; rounding halves upwards would make the second 313. The reduced fan
// width is 170 * 0.78125 * 0.7 = 92.96875.
TEST(Reset, AnchorsAndBaselineRoundHalvesToEven)
{
    const ScaleCase cases[] = {
        {1.0f, {{240, 310}, {400, 205}, {650, 310}}, 565, 170, 200},
        {test::kReduced, {{188, 242}, {312, 160}, {508, 242}}, 441, 92.96875f, 109.375f},
    };
    for (const ScaleCase& c : cases) {
        TableClient t(c.scale);
        test::LayOutTable(t.client);
        MainFormModel& f = Form(t.client);
        for (int pass = 0; pass < 2; ++pass) {  // a second reset changes nothing
            ResetTable(t.client);
            for (int seat = 1; seat <= 3; ++seat) {
                EXPECT_EQ(t.client.table.custom[static_cast<std::size_t>(seat)].AnchorX, c.anchors[seat - 1][0]);
                EXPECT_EQ(t.client.table.custom[static_cast<std::size_t>(seat)].AnchorY, c.anchors[seat - 1][1]);
            }
            EXPECT_EQ(t.client.table.HandBaseline, c.baseline);
            // No fan picture yet: at full scale the fans keep the size they were given.
            EXPECT_FLOAT_EQ(f.shanImage[0].Width, c.fanWidth);
            EXPECT_FLOAT_EQ(f.shanImage[2].Height, c.fanHeight);
            EXPECT_FLOAT_EQ(f.shanImage[2].Left, 860 * c.scale);
            // Starts from the baseline after rounding: 565 - 12 = 553 at full scale, and 441 -
            // 9.375 = 431.625 reduced, not 441.40625 - 9.375.
            EXPECT_FLOAT_EQ(f.imgVarlokuang[3].Top, static_cast<float>(c.baseline - 0.1 * 120 * c.scale));
            // Measured from the fan's present place, so moving a fan in the reset must move the
            // cards beside it too.
            EXPECT_FLOAT_EQ(f.cardImage1[0].Left, f.shanImage[0].Left + 80 * c.scale);
            EXPECT_FLOAT_EQ(f.cardImage3[0].Top, f.shanImage[2].Top + 108 * c.scale);
        }
    }
}

TEST(Reset, FullScaleFanTakesItsPicturesSize)
{
    TableClient t;
    test::LayOutTable(t.client);
    MainFormModel& f = Form(t.client);
    // 142 x 123 differs from the 170 x 200 a fan has without a picture, so the two sizes can't be
    // confused.
    f.shanImage[0].setPicture(QImage(142, 123, QImage::Format_RGB32));
    ResetTable(t.client);
    EXPECT_FALSE(f.shanImage[0].Stretch);
    EXPECT_EQ(f.shanImage[0].Width, 142);
    EXPECT_EQ(f.shanImage[0].Height, 123);
}

TEST(Reset, OwnCardsComeBackEnabledAtTheirSize)
{
    TableClient t(test::kReduced);
    test::LayOutTable(t.client);
    MainFormModel& f = Form(t.client);
    // Spoils one card first, as a used hand might leave it, so that the checks can't pass on what
    // the layout set.
    f.cardImage0[4].Enabled = false;
    f.cardImage0[4].Width = 1;
    ResetTable(t.client);
    EXPECT_TRUE(f.cardImage0[4].Enabled);
    // 90 * 0.78125 = 70.3125, and below 120 * 0.78125 = 93.75.
    EXPECT_FLOAT_EQ(f.cardImage0[4].Width, 70.3125f);
    EXPECT_FLOAT_EQ(f.cardImage0[4].Height, 93.75f);
    EXPECT_EQ(f.Label3.Caption, "张数：0");
}

TEST(Reset, HandStateEmptiesHandsAndKeepsSeats)
{
    TableClient t;
    int voices = 0, inHand = 0;
    t.client.table.seams.resetVoiceDrawCount.replace([&] { ++voices; });
    t.client.table.seams.clearInHand.replace([&] { ++inHand; });
    for (std::size_t s = 0; s < 4; ++s) {
        PlayerState& p = t.client.table.custom[s];
        p.name = QStringLiteral("seat%1").arg(s);
        // One bit per seat (1, 2, 4, 8), and a different name for each, so a value that ends up at
        // the wrong seat shows.
        p.ServerSeat = static_cast<std::uint8_t>(1u << s);
        p.Index = 13;
        p.CardCount = 13;
        p.AnchorX = 5;
        for (auto& slot : p.Cards) {
            slot.Code = 0x0801;
            slot.ImageIndex = 3;
        }
    }
    // Both resets run before anything is checked, so the seam counts are totals of the two.
    ResetHandState(t.client);
    ResetHandStateFull(t.client);
    EXPECT_EQ(voices, 2);
    EXPECT_EQ(inHand, 2);
    for (std::size_t s = 0; s < 4; ++s) {
        const PlayerState& p = t.client.table.custom[s];
        EXPECT_EQ(p.CardCount, 0);
        EXPECT_EQ(p.name, QStringLiteral("seat%1").arg(s));
        EXPECT_EQ(p.ServerSeat, 1u << s);
        EXPECT_EQ(p.Index, 13);
        EXPECT_EQ(p.AnchorX, 5);
        for (const auto& slot : p.Cards) {
            // An emptied slot is marked by ImageIndex -1 and keeps its old Code. Code that reads
            // slots after a reset must not take a non-zero Code as a sign of a card.
            EXPECT_EQ(slot.ImageIndex, -1);
            EXPECT_EQ(slot.Code, 0x0801);
        }
    }
}

}  // namespace
}  // namespace pexadu
