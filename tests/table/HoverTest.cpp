// Hover pictures, driven by pointer moves through the table's routing: each control lights once
// and goes back once, counted by the pictures asked for; which surface restores what; the ready
// button's two pairs; failed loads; the wealth tooltip and the end of the own item video.
#include <gtest/gtest.h>

#include <vector>

#include "TableTestSupport.h"
#include "table/Form.h"
#include "table/Hover.h"
#include "table/Resets.h"

namespace pexadu {
namespace {

using test::TableClient;

// Drives the hover code the way a pointer does: the helpers find a point with hitTest and send a
// mouseMove there, so the stacking of the controls and the routing are tested along with the
// handlers. What the handlers did is read from the picture numbers asked for and from the hover
// flags in the table.
class Hover : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::LayOutTable(t.client);
        ResetTable(t.client);
        // The play buttons as the own turn shows them.
        for (int i : {0, 3}) {
            Form(t.client).Operation[i].Visible = true;
            Form(t.client).Operation[i].Enabled = true;
        }
        // The card's visibility is a plain flag here, and hiding clears it. A handler that asks
        // first therefore hides once, while one that hides blindly would raise the count on each
        // move.
        t.client.table.seams.informationVisible.replace([this] { return cardShown; });
        t.client.table.seams.hideInformation.replace([this] {
            cardShown = false;
            ++cardHidden;
        });
        // Comes last in the setup, so that pictures asked for by the layout and the reset do not
        // count in a test.
        t.picked->numbers.clear();
    }

    MainFormModel& form() { return Form(t.client); }

    // A move of the pointer onto the middle of a control, routed by the table.
    void over(const Control& c)
    {
        const float x = c.Left + c.Width / 2;
        const float y = c.Top + c.Height / 2;
        // Another control on top of the middle would get the move instead; stopping here names the
        // covered control rather than leaving a puzzling list of loads later.
        ASSERT_EQ(form().Pic1.hitTest(x, y), &c) << c.name.toStdString();
        form().Pic1.mouseMove(x, y, 0);
    }
    // A point of the bare table, found once.
    void overTable()
    {
        // Looks for the first grid point where hitTest finds no control. The grid is fixed, so
        // repeated calls land on the same point while the controls stay where they are.
        for (float y = 300; y < 500; y += 7)
            for (float x = 200; x < 800; x += 7)
                if (!form().Pic1.hitTest(x, y)) {
                    form().Pic1.mouseMove(x, y, 0);
                    return;
                }
        FAIL() << "no bare table";
    }
    // A point of a control that no other control covers.
    void overPart(const Control& c)
    {
        // Starts a pixel inside the edge and takes the first point where this control is topmost;
        // its middle may lie under other controls, so over() would not do for the bars.
        for (float y = c.Top + 1; y < c.Top + c.Height; y += 3)
            for (float x = c.Left + 1; x < c.Left + c.Width; x += 3)
                if (form().Pic1.hitTest(x, y) == &c) {
                    form().Pic1.mouseMove(x, y, 0);
                    return;
                }
        FAIL() << "no bare part of " << c.name.toStdString();
    }
    // Hands over the list and empties it, so each call tells only what was asked for since the one
    // before.
    std::vector<int> loads()
    {
        std::vector<int> n = t.picked->numbers;
        t.picked->numbers.clear();
        return n;
    }

    TableClient t;
    bool cardShown = false;
    int cardHidden = 0;
};

using Numbers = std::vector<int>;

// The flag set by the first move keeps the second from loading again, and clearing it on the way
// back does the same for the restore. Going from Operation 0 straight to 3 restores nothing in
// between: 179 and 188 come first, then 178 and 187 together.
TEST_F(Hover, EachButtonLightsOnceAndTheBarOrTheTableRestoresItOnce)
{
    over(form().AnNiu[5]);
    over(form().AnNiu[5]);
    EXPECT_EQ(loads(), Numbers{163});
    EXPECT_TRUE(t.client.table.AnNiuHover[5]);
    overPart(form().imgDilan);
    overPart(form().imgDilan);
    EXPECT_EQ(loads(), Numbers{162});
    EXPECT_FALSE(t.client.table.AnNiuHover[5]);
    over(form().Operation[0]);
    over(form().Operation[3]);
    EXPECT_EQ(loads(), (Numbers{179, 188}));
    overTable();
    overTable();
    EXPECT_EQ(loads(), (Numbers{178, 187}));
}

// Pictures 155 and 154 need both FirstHand and a hand number still at its start. Either change
// alone, FirstHand false or HandNumber 1, switches to 157 and 156.
TEST_F(Hover, TheReadyButtonShowsTheStartPairBeforeTheFirstHandAndTheContinuePairAfter)
{
    over(form().AnNiu[2]);
    overPart(form().imgDilan);
    EXPECT_EQ(loads(), (Numbers{155, 154}));
    t.client.core.FirstHand = false;
    over(form().AnNiu[2]);
    overTable();
    EXPECT_EQ(loads(), (Numbers{157, 156}));
    t.client.core.FirstHand = true;
    t.client.core.HandNumber = 1;
    over(form().AnNiu[2]);
    overTable();
    EXPECT_EQ(loads(), (Numbers{157, 156}));
}

// Lighting follows the pointer, 1 and then 0, so 153 comes before 151. The restore walks the
// buttons by index, so 150 comes before 152.
TEST_F(Hover, ButtonsPassedStraightOverStayLitUntilTheBarRestoresThemInIndexOrder)
{
    over(form().AnNiu[1]);
    over(form().AnNiu[0]);
    EXPECT_EQ(loads(), (Numbers{153, 151}));
    overPart(form().imgDilan);
    EXPECT_EQ(loads(), (Numbers{150, 152}));
}

// AnNiuDisabled has no say in hovering: the button asks for its lit picture and is restored as
// usual.
TEST_F(Hover, ADisabledButtonLightsLikeAnyOther)
{
    t.client.table.AnNiuDisabled[6] = true;
    over(form().AnNiu[6]);
    overTable();
    EXPECT_EQ(loads(), (Numbers{165, 164}));
}

// The table and both bars leave these two icons lit; their restore hangs on imgLocation alone.
TEST_F(Hover, OnlyTheLocationStripRestoresTheQuickPhraseIcons)
{
    over(form().imgword1);
    over(form().imgword2);
    EXPECT_EQ(loads(), (Numbers{518, 519}));
    overTable();
    overPart(form().imgDilan);
    overPart(form().imgDinglan);
    EXPECT_TRUE(loads().empty());
    overPart(form().imgLocation);
    EXPECT_EQ(loads(), (Numbers{516, 517}));
}

TEST_F(Hover, TheReturnToIdleForgetsTheLitIconsButKeepsTheirPictures)
{
    over(form().imgword1);
    // The cache key stays the same only while the picture is not replaced, so comparing keys shows
    // whether a load took effect.
    const qint64 lit = form().imgword1.Picture.cacheKey();
    ClearWordHover(t.client);
    EXPECT_EQ(form().imgword1.Picture.cacheKey(), lit);
    loads();
    // The flag is already cleared, so the strip sees nothing to restore and the lit picture stays.
    overPart(form().imgLocation);
    EXPECT_TRUE(loads().empty());
    over(form().imgword1);  // lights again
    EXPECT_EQ(loads(), Numbers{518});
}

// For Bank the flag is set only once the lit picture has loaded, so each further move tries again:
// 451 twice. The way back clears the flag even if 450 fails, so the lit picture stays and a second
// move over the table asks for nothing.
TEST_F(Hover, TheStoreTriesAFailedPictureAgainButAFailedRestoreClearsTheFlag)
{
    t.picked->missing = {451};
    over(form().Bank);
    over(form().Bank);
    EXPECT_EQ(loads(), (Numbers{451, 451}));
    EXPECT_FALSE(t.client.table.BankHover);
    t.picked->missing.clear();
    over(form().Bank);
    EXPECT_TRUE(t.client.table.BankHover);
    const qint64 lit = form().Bank.Picture.cacheKey();
    t.picked->missing = {450};
    overTable();
    EXPECT_FALSE(t.client.table.BankHover);
    EXPECT_EQ(form().Bank.Picture.cacheKey(), lit);
    overTable();
    EXPECT_EQ(loads(), (Numbers{451, 450}));

    // A button's flag is set before its picture loads, so a failed hover is not tried again.
    t.picked->missing = {159};
    over(form().AnNiu[3]);
    over(form().AnNiu[3]);
    EXPECT_EQ(loads(), Numbers{159});
    EXPECT_TRUE(t.client.table.AnNiuHover[3]);
}

TEST_F(Hover, TheBarsAndTheTableHideTheInformationCardButOnlyTheBottomBarRestoresButtons)
{
    over(form().AnNiu[4]);
    loads();
    cardShown = true;
    overPart(form().imgDinglan);
    EXPECT_EQ(cardHidden, 1);
    EXPECT_TRUE(loads().empty());
    // The top bar hides the card but does not touch the buttons, so the flag must survive it.
    EXPECT_TRUE(t.client.table.AnNiuHover[4]);
    cardShown = true;
    overPart(form().imgDilan);
    EXPECT_EQ(cardHidden, 2);
    cardShown = true;
    overTable();
    EXPECT_EQ(cardHidden, 3);
    overTable();
    EXPECT_EQ(cardHidden, 3);  // hidden only while shown
}

TEST_F(Hover, TheWealthTooltipShowsTheMultipleOnlyWhileItIsOn)
{
    int multiple = 0;
    t.client.table.seams.isWealthMutiple.replace([&] { return multiple; });
    form().Imgwealth.ToolTip = QStringLiteral("old");
    form().lbwealth.Caption = QStringLiteral("3");
    WealthMouseMove(t.client);
    // With no multiple the handler leaves the old text standing; it does not clear it.
    EXPECT_EQ(form().Imgwealth.ToolTip, QStringLiteral("old"));
    multiple = 3;
    WealthMouseMove(t.client);
    EXPECT_EQ(form().Imgwealth.ToolTip, QStringLiteral("财富加倍 ×3"));
    EXPECT_EQ(form().lbwealth.ToolTip, QStringLiteral("财富加倍 ×3"));
}

TEST_F(Hover, TheFirstMoveOverTheTableEndsTheOwnItemVideoOnce)
{
    std::vector<std::pair<int, bool>> calls;
    bool exists = true;
    TableSeams& s = t.client.table.seams;
    s.pluginObjectExists.replace([&] { return exists; });
    s.pluginShowVarloVideo.replace([&](std::int16_t seat, bool show) {
        calls.emplace_back(seat, show);
        return true;
    });
    t.client.items.PropVideoShown = true;
    t.client.items.PropVideoSeat = 1;
    overTable();
    overTable();
    // The call names seat 0 although PropVideoSeat held 1, and it comes once for two moves because
    // the first clears PropVideoShown.
    EXPECT_EQ(calls, (std::vector<std::pair<int, bool>>{{0, false}}));
    EXPECT_FALSE(t.client.items.PropVideoShown);
    EXPECT_EQ(t.client.items.PropVideoSeat, 0);
    // Without the plug-in object the seat stays as it is.
    exists = false;
    t.client.items.PropVideoSeat = 3;
    overTable();
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(t.client.items.PropVideoSeat, 3);
}

}  // namespace
}  // namespace pexadu
