// Giving a card by hand: the right click and the give button open the confirmation, OK gives
// the raised card, Cancel keeps it, and the time-out's own gift closes an open confirmation.
#include "../game/GameFixture.h"
#include "social/ChuPai.h"
#include "social/ConnectSideWindows.h"
#include "social/GiveConfirm.h"
#include "social/SocialState.h"

namespace pexadu::testing {
namespace {

// Each card is its suit, its face and its number in the deck. The number is what goes out to the
// server, so giving {H, 9, 11} has to send 11.
const std::vector<Card> kGiveHand = {{S, 7, 10}, {H, 9, 11}, {D, 4, 12}, {C, 2, 13}, {H, 3, 14}};

// Every test starts on the player's own turn to give: the side windows are connected before any
// frame arrives, then come the deal and the TurnAsk frame that puts the game in give mode.
struct GiveByHand : GameFixture {
    GiveByHand()
    {
        ConnectSideWindows(client);
        seatFour();
        feed(DealFrame(1, 1, kGiveHand));
        feed(TurnFrame(TurnAsk, 1, 2, {}, 15));
    }
    // Three pixels in from the corner of the hot spot, so the click follows the layout constants
    // if the button is moved.
    void clickOk() { GiveMouseDown(client, give::kImgOK.left + 3, give::kImgOK.top + 3); }
    void clickCancel() { GiveMouseDown(client, give::kImgCancel.left + 3, give::kImgCancel.top + 3); }
};

TEST_F(GiveByHand, ARightClickOpensTheConfirmationAndOkGivesTheRaisedCard)
{
    ASSERT_TRUE(game().GiveMode);
    raise(slotOf(H, 9));
    RightClickPlay(client);
    const GiveConfirmModel* g = GiveConfirmation(client);
    ASSERT_NE(g, nullptr);
    EXPECT_TRUE(g->Visible);
    EXPECT_TRUE(g->Topmost);
    // 217 by 110 is the size the centring reckons with: on a table 1040 wide the confirmation
    // would stand 411.5 from its left edge.
    EXPECT_FLOAT_EQ(g->Left, form().Left + (form().Width - 217) / 2);
    EXPECT_FLOAT_EQ(g->Top, form().Top + (form().Height - 110) / 2);
    EXPECT_TRUE(sent().empty());
    clickOk();
    EXPECT_EQ(GiveConfirmation(client), nullptr);
    auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    ExpectAction(out[0], ActionGive, 1, 11);
    // slotOf gives -1 for a card that is not in the hand, so the given card has left it without
    // waiting for an answer.
    EXPECT_EQ(slotOf(H, 9), -1);
}

TEST_F(GiveByHand, OkWithTwoRaisedCardsShowsTheNoticeAndCloses)
{
    raise(slotOf(H, 9));
    raise(slotOf(D, 4));
    // The button opens the confirmation even with two cards raised; they are refused only on OK,
    // and the turn stays with the player.
    OperationClick(client, 2);
    ASSERT_NE(GiveConfirmation(client), nullptr);
    clickOk();
    EXPECT_EQ(GiveConfirmation(client), nullptr);
    EXPECT_TRUE(ChuPaiVisible(client));
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(client.core.MyTurn);
}

TEST_F(GiveByHand, CancelClosesAndKeepsTheCard)
{
    raise(slotOf(H, 9));
    RightClickPlay(client);
    clickCancel();
    EXPECT_EQ(GiveConfirmation(client), nullptr);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(raised(slotOf(H, 9)));
}

TEST_F(GiveByHand, OpeningAgainMakesItAfreshInFront)
{
    RightClickPlay(client);
    // The number is copied rather than the pointer kept, because the second opening may replace
    // the object.
    const std::uint64_t firstFront = GiveConfirmation(client)->FrontOrder;
    RightClickPlay(client);
    ASSERT_NE(GiveConfirmation(client), nullptr);
    EXPECT_GT(GiveConfirmation(client)->FrontOrder, firstFront);
}

TEST_F(GiveByHand, TheTimeOutsGiftClosesAnOpenConfirmation)
{
    // A new turn frame with 3 in place of the fixture's 15, so the four seconds run below are
    // enough to pass the limit.
    feed(TurnFrame(TurnAsk, 1, 2, {}, 3));
    client.core.TimerBong->setEnabled(true);
    RightClickPlay(client);
    ASSERT_NE(GiveConfirmation(client), nullptr);
    seconds(4);
    EXPECT_EQ(GiveConfirmation(client), nullptr);
    // No card was raised, so the time-out picks one itself. Exactly one frame may go out, although
    // a confirmation was open at the time.
    auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    ExpectAction(out[0], ActionGive, 1, 13);  // the two of clubs, the lowest
}

}  // namespace
}  // namespace pexadu::testing
