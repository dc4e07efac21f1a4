// The start-up layout at both scales: places and sizes from the reference layout, the positions
// derived from other controls' read-back values, and the pictures each control receives.
#include <gtest/gtest.h>

#include <functional>

#include "TableTestSupport.h"
#include "table/Form.h"
#include "table/Layout.h"
#include "table/Pictures.h"

namespace pexadu {
namespace {

using test::TableClient;

// One expected place. The control is given as a function because the model it belongs to is
// created only later, inside ExpectPlaces.
struct Place {
    const char* what;
    std::function<Control&(MainFormModel&)> control;
    float left, top, width, height;  // a negative width or height is not checked
};

// Builds a new client for the given scale and screen, runs the whole layout and compares each
// control. Left and top are checked in every row, and the float comparison allows for rounding in
// the last digits.
void ExpectPlaces(float scale, const std::vector<Place>& places, int screenWidth = 1024)
{
    TableClient t(scale, screenWidth, 768);
    test::LayOutTable(t.client);
    MainFormModel& f = Form(t.client);
    for (const Place& p : places) {
        const Control& c = p.control(f);
        EXPECT_FLOAT_EQ(c.Left, p.left) << p.what;
        EXPECT_FLOAT_EQ(c.Top, p.top) << p.what;
        if (p.width >= 0) {
            EXPECT_FLOAT_EQ(c.Width, p.width) << p.what;
        }
        if (p.height >= 0) {
            EXPECT_FLOAT_EQ(c.Height, p.height) << p.what;
        }
    }
}

// Turns an expression on f into a function for Place. The written return type matters: without it
// the lambda would return a copy of the control instead of a reference to the one in the model.
#define AT(expr) [](MainFormModel& f) -> Control& { return expr; }

// The four card columns lie 135 apart, at 260, 395, 530 and 665. Element 0, the ace, is lowest at
// 452 and each further element is 21 higher, so the seven is at 452 - 6 * 21 = 326 and the king at
// 452 - 12 * 21 = 200.
TEST(Layout, FullScalePlaces)
{
    ExpectPlaces(1.0f, {
        {"Tou(0)", AT(f.Tou[0]), 10, 668, 85, 90},
        {"Tou(3)", AT(f.Tou[3]), 693, 15, 70, 62},
        {"AnNiu(0)", AT(f.AnNiu[0]), 573, 730, 50, 30},
        {"AnNiu(4)", AT(f.AnNiu[4]), 858, 699, 60, 30},
        {"AnNiu(8)", AT(f.AnNiu[8]), 858, 731, 60, 30},
        {"Level(3)", AT(f.Level[3]), 852, 64, 161, 17},
        {"OK(3)", AT(f.OK[3]), 900, 280, 70, 29},
        {"Bank", AT(f.Bank), 700, 660, 55, 31},
        {"imgLocation", AT(f.imgLocation), 632, 654, 394, 39},
        {"Time_Img", AT(f.Time_Img), 920, 778, 81, 38},
        {"Number", AT(f.Number), 968, 783, 24, 24},
        {"Operation(0)", AT(f.Operation[0]), 478, 500, 60, 40},
        {"Operation(2)", AT(f.Operation[2]), 478, 500, 60, 40},
        {"Operation(3)", AT(f.Operation[3]), 952, 629, 62, 25},
        {"Operation(5)", AT(f.Operation[5]), 952, 579, 62, 25},
        {"cardImage0(34)", AT(f.cardImage0[34]), 0, 0, 90, 120},
        {"cardImage2(7)", AT(f.cardImage2[7]), 0, 0, 80, 108},
        {"Speak(2)", AT(f.Speak[2]), 406, 64.6f, 81, 81},
        {"Sysmsg(0)", AT(f.Sysmsg[0]), 312, 696, 281, 13},
        {"Sysmsg(1)", AT(f.Sysmsg[1]), 312, 709, 281, 13},
        {"Lbchat", AT(f.Lbchat), 594, 695, 25, 33},
        {"Chat", AT(f.Chat), 312, 732, 250, 33},
        {"WebBrowser1", AT(f.WebBrowser1), 938, 682, 82, 80},
        {"spades king", AT(f.Dianpai0[12]), 260, 200, 63, 84},
        {"hearts seven", AT(f.Dianpai1[6]), 395, 326, 63, 84},
        {"clubs ace", AT(f.Dianpai2[0]), 530, 452, 63, 84},
        {"diamonds ace", AT(f.Dianpai3[0]), 665, 452, 63, 84},
        {"lbfont(2)", AT(f.lbfont[2]), 424, 344, 179, 27},
        {"lbwealth", AT(f.lbwealth), 56, 517, 60, 28},
        {"Proponeself", AT(f.Proponeself), 0, 658, 100, 118},
        {"imgJishu", AT(f.imgJishu), 0, 617.95f, -1, -1},
    });
}

// Most values are the full-scale ones times 0.78125, as 668 becomes 521.875, but some are not:
// Speak keeps its 81 by 81, and lbwealth is at 51.75 where 56 would give 43.75. Sysmsg(0) is 2
// higher up and 2 taller than plain scaling gives, and Sysmsg(1) follows from it: 541.75 +
// 12.15625 = 553.90625.
TEST(Layout, ReducedScalePlaces)
{
    ExpectPlaces(test::kReduced, {
        {"Tou(0)", AT(f.Tou[0]), 7.8125f, 521.875f, 66.40625f, 70.3125f},
        {"AnNiu(1)", AT(f.AnNiu[1]), 506.25f, 546.09375f, 46.875f, 23.4375f},
        {"AnNiu(4)", AT(f.AnNiu[4]), 670.3125f, 546.09375f, -1, -1},
        {"AnNiu(5), derived from AnNiu(1)", AT(f.AnNiu[5]), 506.25f, 571.09375f, -1, -1},
        {"Location", AT(f.Location), 593.75f, 521.875f, 161, 25},
        {"Bank", AT(f.Bank), 543.75f, 513.28125f, 42.96875f, 24.21875f},
        {"Number", AT(f.Number), 758.25f, 611.71875f, 18.75f, 18.75f},
        {"cardImage0(0)", AT(f.cardImage0[0]), 0, 0, 70.3125f, 93.75f},
        {"cardImage1(0)", AT(f.cardImage1[0]), 0, 0, 62.5f, 84.375f},
        {"Speak(0)", AT(f.Speak[0]), 73.4375f, 400.78125f, 81, 81},
        {"Sysmsg(0)", AT(f.Sysmsg[0]), 243.75f, 541.75f, 219.53125f, 12.15625f},
        {"Sysmsg(1), derived from Sysmsg(0)", AT(f.Sysmsg[1]), 243.75f, 553.90625f, 219.53125f, 12.15625f},
        {"spades king", AT(f.Dianpai0[12]), 203.125f, 156.25f, 49.21875f, 65.625f},
        {"hearts seven", AT(f.Dianpai1[6]), 308.59375f, 254.6875f, -1, -1},
        {"clubs ace", AT(f.Dianpai2[0]), 414.0625f, 353.125f, -1, -1},
        {"diamonds ace", AT(f.Dianpai3[0]), 519.53125f, 353.125f, -1, -1},
        {"lbfont(0)", AT(f.lbfont[0]), 321.25f, 218.75f, -1, -1},
        {"lbwealth", AT(f.lbwealth), 51.75f, 403.90625f, -1, -1},
        {"Proponeself", AT(f.Proponeself), -2.1875f, 511.875f, 81.40625f, 99.84375f},
        {"imgJishu", AT(f.imgJishu), 0, 475.1171875f, -1, -1},
    });
}

TEST(Layout, SortButtonsAreMeasuredFromTheScreensRightEdge)
{
    // The distance to the right edge is the fixed part: 1280 - 72 = 1208 here, just as
    // Operation(3) is at 1024 - 72 = 952 on the narrower screen.
    ExpectPlaces(1.0f, {{"Operation(4) on 1280", AT(f.Operation[4]), 1208, 604, 62, 25}}, 1280);
}

// Checks which picture number each button asks for, in order. Button 0 uses 150 at both scales,
// and the other eight have a separate set for the reduced scale.
TEST(Layout, ButtonPicturesAtBothScales)
{
    for (const auto& [scale, expected] :
         {std::pair<float, std::vector<int>>{1.0f, {150, 152, 154, 158, 160, 162, 164, 166, 168}},
          {test::kReduced, {150, 283, 285, 289, 291, 293, 295, 297, 299}}}) {
        // A new client in each round, so the list of picked numbers and the counter hold this
        // scale's nine pictures only.
        TableClient t(scale);
        InitResourceTables(t.client);
        LayOutSeatsAndButtons(t.client);
        EXPECT_EQ(t.picked->numbers, expected);
        EXPECT_EQ(t.client.table.TempGifNumber, 9);
        for (int b = 0; b <= 8; ++b) {
            // Button 2 alone starts disabled.
            EXPECT_EQ(t.client.table.AnNiuDisabled[static_cast<std::size_t>(b)], b == 2) << b;
            EXPECT_FALSE(t.client.table.AnNiuHover[static_cast<std::size_t>(b)]);
            EXPECT_FALSE(Form(t.client).AnNiu[b].Picture.isNull()) << b;
        }
    }
}

// The size depends on the seat as well as on the kind of label: Cash(2) gets 8 while Cash(0) gets
// 9.
TEST(Layout, FontsOfTheSeatLabelsAtTheReducedScale)
{
    TableClient t(test::kReduced);
    test::LayOutTable(t.client);
    MainFormModel& f = Form(t.client);
    EXPECT_EQ(f.Level[0].FontSize, 8);
    EXPECT_EQ(f.Level[3].FontSize, 8);
    EXPECT_EQ(f.Cash[2].FontSize, 8);
    EXPECT_EQ(f.Cash[0].FontSize, 9);
    EXPECT_EQ(f.Nid[1].FontSize, 9);
    EXPECT_EQ(f.Number.FontSize, 12);
}

TEST(Layout, CreatedElementsCopyElementZeroAndStartHidden)
{
    TableClient t;
    test::LayOutTable(t.client);
    MainFormModel& f = Form(t.client);
    // Starts at 1 because element 0 is the one being copied. Equal cache keys mean that the copies
    // share its picture instead of holding one loaded separately.
    for (int n = 1; n <= 3; ++n) {
        EXPECT_FALSE(f.OK[n].Visible);
        EXPECT_EQ(f.OK[n].Picture.cacheKey(), f.OK[0].Picture.cacheKey());
        EXPECT_TRUE(f.Tou[n].Visible);  // the layout shows the portraits it creates
        EXPECT_TRUE(f.Tou[n].Stretch);
    }
    EXPECT_EQ(f.cardImage0.size(), 35);
    EXPECT_EQ(f.imgVarlokuang.size(), 8);
    EXPECT_EQ(f.Dianpai3.size(), 13);
    EXPECT_EQ(f.kouPai.size(), 13);
    EXPECT_TRUE(f.cardImage0[20].HandPointer);
    // Hidden and disabled are separate states, and all six buttons must start with both.
    for (int i = 0; i <= 5; ++i) {
        EXPECT_FALSE(f.Operation[i].Visible);
        EXPECT_FALSE(f.Operation[i].Enabled);
    }
}

TEST(Layout, ColumnsHoldEveryCardFaceOnce)
{
    for (const float scale : {1.0f, test::kReduced}) {
        TableClient t(scale);
        InitResourceTables(t.client);
        LayOutSeatsAndButtons(t.client);
        // Drops the nine button pictures of the step before, so that index 0 is the first picture
        // of the card step.
        t.picked->numbers.clear();
        LayOutCardsAndTable(t.client);
        // Six button pictures and 52 faces. This has to stop the test on failure, because the
        // iterators below step 6 past the beginning.
        ASSERT_EQ(t.picked->numbers.size(), 58u);
        const std::vector<int> buttons(t.picked->numbers.begin(), t.picked->numbers.begin() + 6);
        EXPECT_EQ(buttons, (std::vector<int>{178, 181, 184, 187, 189, 191}));
        std::set<int> faces(t.picked->numbers.begin() + 6, t.picked->numbers.end());
        // A set drops repeats, so 52 entries mean 52 different faces. At the reduced scale the
        // bounds 301 and 352 span exactly 52 numbers, so each of them is used.
        EXPECT_EQ(faces.size(), 52u);
        EXPECT_EQ(*faces.begin(), scale == 1.0f ? 3 : 301);
        EXPECT_EQ(*faces.rbegin(), scale == 1.0f ? 63 : 352);
        MainFormModel& f = Form(t.client);
        // The ace of spades and the king of diamonds in their places.
        EXPECT_EQ(t.picked->numbers[6 + 3 * 13], scale == 1.0f ? 62 : 340);
        EXPECT_FALSE(f.Dianpai3[12].Picture.isNull());
        // The reduced width is 63 * 0.78125 = 49.21875.
        EXPECT_FLOAT_EQ(f.Dianpai3[12].Width, scale == 1.0f ? 63 : 49.21875f);
    }
}

// A picture that cannot be found must not stop the loop or shift the others: the six of spades and
// the seven of hearts still get theirs.
TEST(Layout, AMissingFaceLeavesOnlyItsColumnElementEmpty)
{
    TableClient t;
    t.picked->missing.insert(55);  // the seven of spades
    InitResourceTables(t.client);
    LayOutSeatsAndButtons(t.client);
    const std::int16_t before = t.client.table.TempGifNumber;
    LayOutCardsAndTable(t.client);
    // The step asks for 58 pictures, and the missing one is not counted.
    EXPECT_EQ(t.client.table.TempGifNumber, before + 57);
    MainFormModel& f = Form(t.client);
    EXPECT_TRUE(f.Dianpai0[6].Picture.isNull());
    EXPECT_FALSE(f.Dianpai0[5].Picture.isNull());
    EXPECT_FALSE(f.Dianpai1[6].Picture.isNull());
}

// Of the 58 pictures, six carry the counter from 995 past 1000, and the other 52 are counted from
// zero again.
TEST(Layout, TheCounterWrapsPastAThousand)
{
    TableClient t;
    InitResourceTables(t.client);
    LayOutSeatsAndButtons(t.client);
    t.client.table.TempGifNumber = 995;
    LayOutCardsAndTable(t.client);
    EXPECT_EQ(t.client.table.TempGifNumber, 52);
}

TEST(Layout, FrontOrderAtTheEnd)
{
    TableClient t;
    test::LayOutTable(t.client);
    MainFormModel& f = Form(t.client);
    const auto& stack = f.Pic1.stacking();
    // Bird, Imgwealth, lbwealth and Proponeself come last among the windowless controls.
    std::vector<const Control*> last;
    // Walks from the front backwards, passes over controls that are neither images nor labels, and
    // inserts each find at the beginning, so last ends up in back-to-front order with the
    // frontmost control at its end.
    for (auto it = stack.rbegin(); it != stack.rend() && last.size() < 4; ++it)
        if ((*it)->kind == ControlKind::Image || (*it)->kind == ControlKind::Label) last.insert(last.begin(), *it);
    EXPECT_EQ(last, (std::vector<const Control*>{&f.Bird, &f.Imgwealth, &f.lbwealth, &f.Proponeself}));
    EXPECT_TRUE(f.Proponeself.Enabled);
    EXPECT_EQ(t.client.table.WealthMarkOffset, 100.0f);
}

}  // namespace
}  // namespace pexadu
