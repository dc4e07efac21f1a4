// The information card over a portrait and the details board: the card's values and its place
// at both scales for every seat, which hovers show it and which do not, the details icon before
// and after a deal, the board's rows from the hand, and both hidden on minimise and at idle.
#include <gtest/gtest.h>

#include "../table/TableTestSupport.h"
#include "game/ConnectGameFlow.h"
#include "social/InfoBoards.h"
#include "social/SocialState.h"
#include "table/Form.h"
#include "table/Resets.h"

namespace pexadu {
namespace {

using test::TableClient;

// A laid-out and reset table with the boards connected. The window stands at 100, 50, so places
// reckoned from the window and from the screen differ. All four seats get a nickname, since a seat
// without one shows no card.
class InfoBoards : public ::testing::Test {
protected:
    explicit InfoBoards(float scale = 1.0f) : t(scale)
    {
        test::LayOutTable(t.client);
        ResetTable(t.client);
        ConnectInfoBoards(t.client);
        MainFormModel& f = Form(t.client);
        f.Left = 100;
        f.Top = 50;
        for (int r = 0; r < 4; ++r) seat(r, QStringLiteral("玩家%1").arg(r));
    }

    // Sets the nickname alone; an empty string is how a test empties the seat.
    void seat(int r, const QString& nickname)
    {
        PlayerInfo& p = t.client.game.UserInfo[static_cast<std::size_t>(r)];
        p.Nickname = nickname;
    }
    // The pointer onto a part of the control that nothing covers, routed by the table.
    void over(const Control& c)
    {
        MainFormModel& f = Form(t.client);
        // Tries points two pixels apart, starting one pixel inside the control, until the hit test
        // answers with this very control. A control lying on top is thereby avoided, but an
        // uncovered sliver one pixel wide could be missed.
        for (float y = c.Top + 1; y < c.Top + c.Height; y += 2)
            for (float x = c.Left + 1; x < c.Left + c.Width; x += 2)
                if (f.Pic1.hitTest(x, y) == &c) {
                    f.Pic1.mouseMove(x, y, 0);
                    return;
                }
        // FAIL returns from this function only, so the calling test goes on; that is why the tests
        // assert card() before they read through it.
        FAIL() << "nothing of " << c.name.toStdString() << " is uncovered";
    }
    // Null until the first hover makes the card, and again after closeInformation.
    const InformationModel* card() const { return t.client.social.Information.get(); }
    MainFormModel& form() { return Form(t.client); }

    TableClient t;
};

TEST_F(InfoBoards, ThePortraitShowsTheSeatsProfileInDecimalDigits)
{
    // The figures cover the edges of the number format: a negative, a zero and 2147483647, the
    // largest 32-bit signed value, each expected as plain digits without grouping.
    PlayerInfo& p = t.client.game.UserInfo[2];
    p.Nickname = QStringLiteral("<b>老王</b>");
    p.Sex = 1;
    p.HomePlace = QStringLiteral("湖南长沙");
    p.Points = 1234567;
    p.Credit = -5;
    p.Logins = 300;
    p.Drops = 0;
    p.Wins = 12;
    p.Losses = 2147483647;
    over(form().Tou[2]);
    ASSERT_TRUE(card());
    EXPECT_TRUE(card()->Visible);
    // The nickname is the server's text as it came, markup included.
    const std::array<QString, 9> want = {QStringLiteral("<b>老王</b>"), QStringLiteral("男"), QStringLiteral("湖南长沙"),
                                         QStringLiteral("1234567"), QStringLiteral("-5"), QStringLiteral("300"),
                                         QStringLiteral("0"), QStringLiteral("12"), QStringLiteral("2147483647")};
    EXPECT_EQ(card()->Inf, want);
    // A card already up is not refilled by another hover, so it is hidden first; otherwise the
    // second check would still read the first value of Sex.
    HideInformation(t.client);
    p.Sex = 0;
    over(form().Tou[2]);
    EXPECT_EQ(card()->Inf[1], QStringLiteral("女"));
}

TEST_F(InfoBoards, NameGoldAndLevelShowTheSameCardAsThePortrait)
{
    for (ControlArray* labels : {&form().Nid, &form().Cash, &form().Level}) {
        HideInformation(t.client);
        // over fails the test when it finds no uncovered point, so the label is given a long
        // caption to point at.
        labels->operator[](3).setCaption(QStringLiteral("一段足够长的说明文字"));
        over((*labels)[3]);
        ASSERT_TRUE(card());
        EXPECT_TRUE(card()->Visible);
        EXPECT_EQ(card()->Inf[0], QStringLiteral("玩家3"));
    }
}

TEST_F(InfoBoards, AnEmptySeatShowsNothingAndAShownCardStaysUntilHidden)
{
    // The empty nickname alone makes the seat count as empty.
    seat(1, QString());
    over(form().Tou[1]);
    EXPECT_FALSE(InformationVisible(t.client));
    over(form().Tou[3]);
    // The pointer goes from seat 3 to seat 2 with the card still up, and the card keeps telling of
    // seat 3. Only after HideInformation does the same hover show seat 2.
    over(form().Tou[2]);
    EXPECT_EQ(card()->Inf[0], QStringLiteral("玩家3"));
    HideInformation(t.client);
    over(form().Tou[2]);
    EXPECT_EQ(card()->Inf[0], QStringLiteral("玩家2"));
}

TEST_F(InfoBoards, AwayModesCloseUnloadsTheCardAndTheNextHoverMakesItAgain)
{
    over(form().Tou[1]);
    // The card object itself is gone after this, not just hidden, so a pointer taken from card()
    // earlier must not be used again.
    t.client.table.seams.closeInformation();
    EXPECT_FALSE(card());
    over(form().Tou[1]);
    ASSERT_TRUE(card());
    EXPECT_TRUE(card()->Visible);
}

// One seat at one scale: where the table picture stands inside the window, and where the card is
// then expected on the screen.
struct PlaceCase {
    float scale;
    float pic1Left, pic1Top;
    int seat;
    float left, top;
};

class CardPlacement : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(CardPlacement, TheCardStandsBesideTheSeatOnTheScreen)
{
    const PlaceCase& c = GetParam();
    TableClient t(c.scale);
    test::LayOutTable(t.client);
    MainFormModel& f = Form(t.client);
    f.Left = 100;
    f.Top = 50;
    // The expected places in the cases below are worked out from these same sizes, 1040 by 796 and
    // 800 by 600, so the two must be changed together.
    f.Width = c.scale < 1 ? 800 : 1040;
    f.Height = c.scale < 1 ? 600 : 796;
    f.Pic1Left = c.pic1Left;
    f.Pic1Top = c.pic1Top;
    t.client.game.UserInfo[static_cast<std::size_t>(c.seat)].Nickname = QStringLiteral("x");
    // Calls the hover handler directly, so the placing is tested without the hit test or the
    // connected table.
    TouMouseMove(t.client, c.seat);
    const InformationModel& card = *t.client.social.Information;
    EXPECT_FLOAT_EQ(card.Left, c.left);
    EXPECT_FLOAT_EQ(card.Top, c.top);
}

// The window stands at 100, 50. At full scale seat 2 gets Left 100 + 8 + 1040 / 3, about 454.67,
// and Top 50 + 20 + 0.11 * 796 = 157.56. At the reduced scale the picture adds nothing, so seat 2
// gets about 366.67 and 116, while the own card's Top is 0.3 * 600 = 180 without the window's 50.
INSTANTIATE_TEST_SUITE_P(
    BothScales, CardPlacement,
    ::testing::Values(PlaceCase{1.0f, 8, 20, 0, 108, 20 + 50 + 0.42f * 796},
                      PlaceCase{1.0f, 8, 20, 1, 108, 20 + 50 + 0.11f * 796},
                      PlaceCase{1.0f, 8, 20, 2, 108 + 1040.0f / 3, 20 + 50 + 0.11f * 796},
                      PlaceCase{1.0f, 8, 20, 3, 108 + 2 * 1040.0f / 3, 20 + 50 + 0.11f * 796},
                      // At the reduced scale the own card is 0.3 of the window's height from the
                      // screen's top, whatever the window's place.
                      PlaceCase{test::kReduced, 0, 0, 0, 100, 0.3f * 600},
                      PlaceCase{test::kReduced, 0, 0, 2, 100 + 800.0f / 3, 50 + 0.11f * 600}));

TEST_F(InfoBoards, TheDetailsIconShowsTheBoardOnlyAfterADeal)
{
    over(form().imgJishu);
    EXPECT_FALSE(MingXiVisible(t.client));
    // Set by hand in place of a real deal; this flag is what lets the icon open the board.
    t.client.core.HandDealt = true;
    over(form().imgJishu);
    ASSERT_TRUE(MingXiVisible(t.client));
    const MingXiModel& board = *t.client.social.frmMingXi;
    // 318 by 184 is the size the board is centred with, counted from the window's own place of
    // 100, 50.
    EXPECT_FLOAT_EQ(board.Left, 100 + (form().Width - 318) / 2);
    EXPECT_FLOAT_EQ(board.Top, 50 + (form().Height - 184) / 2);
}

TEST_F(InfoBoards, TheHandWritesTheBoardsRowsAndEveryDealMakesItAfresh)
{
    // Before any deal the rows carry the design's captions.
    EXPECT_EQ(MingXiWindow(t.client).isleft[3], QStringLiteral("跑了"));
    GameSeams& g = t.client.game.seams;
    // Puts the four names on a fresh, hidden board with blank rows. The setters then fill one seat
    // each, and the board appears only with showDetails.
    g.reloadDetails(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"));
    g.setDetailsLeft(1, QStringLiteral("跑完"));
    g.setDetailsBalance(1, QStringLiteral("3"));
    g.setDetailsLeft(2, QStringLiteral("5"));
    g.setDetailsBalance(2, QStringLiteral("-3"));
    // Seats run from 0 to 3; one outside that range is ignored, as the rows checked below show.
    g.setDetailsLeft(7, QStringLiteral("bad seat"));  // nothing
    g.showDetails();
    const MingXiModel& board = *t.client.social.frmMingXi;
    EXPECT_TRUE(board.Visible);
    EXPECT_EQ(board.ID, (std::array<QString, 4>{"a", "b", "c", "d"}));
    EXPECT_EQ(board.isleft, (std::array<QString, 4>{"", "跑完", "5", ""}));
    EXPECT_EQ(board.Num, (std::array<QString, 4>{"", "3", "-3", ""}));
    g.reloadDetails(QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("g"), QStringLiteral("h"));
    // Fetched again because reloadDetails may have replaced the object, so the older reference
    // must not be read after that call.
    const MingXiModel& fresh = *t.client.social.frmMingXi;
    EXPECT_FALSE(fresh.Visible);
    EXPECT_EQ(fresh.isleft, (std::array<QString, 4>{}));
    EXPECT_EQ(fresh.ID[0], QStringLiteral("e"));
}

TEST_F(InfoBoards, MinimisingHidesTheBoardAndTheReturnToIdleHidesBoth)
{
    t.client.core.HandDealt = true;
    over(form().imgJishu);
    over(form().Tou[1]);
    // Minimising takes away the board alone; the card opened over seat 1 stays up.
    t.client.core.table.hideBubblesAndDetails();
    EXPECT_FALSE(MingXiVisible(t.client));
    EXPECT_TRUE(InformationVisible(t.client));
    // Brings the board back, so that the return to idle has both windows to hide.
    over(form().imgJishu);
    t.client.core.table.clearSeatsForIdle();
    EXPECT_FALSE(MingXiVisible(t.client));
    EXPECT_FALSE(InformationVisible(t.client));
}

}  // namespace
}  // namespace pexadu
