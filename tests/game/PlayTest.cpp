// judgechupai: the selection it accepts, and one action per turn even when clicks arrive while
// the played card is still moving.
#include "GameFixture.h"

namespace pexadu::testing {
namespace {

const std::vector<Card> kPlayHand = {{S, 7, 10}, {S, 8, 15}, {H, 9, 11}, {D, 4, 12}, {C, 2, 13}, {H, 3, 14}};

struct Play : GameFixture {
    Play()
    {
        seatFour();
        feed(DealFrame(1, 1, kPlayHand));
        feed(TurnFrame(TurnOpen, 1));
    }
};

TEST_F(Play, NothingRaisedChangesNothing)
{
    ownPicture(slotOf(S, 7)).Top = client.table.HandBaseline;
    judgechupai(client, 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(illegalNotices, 0);
    EXPECT_TRUE(client.core.MyTurn);
}

TEST_F(Play, TwoRaisedCardsOrAnUnframedOneShowTheNotice)
{
    raise(slotOf(H, 9));
    judgechupai(client, 0);
    EXPECT_EQ(illegalNotices, 1);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(raised(slotOf(S, 7)));
    EXPECT_TRUE(raised(slotOf(H, 9)));
    ownPicture(slotOf(S, 7)).Top = client.table.HandBaseline;
    judgechupai(client, 0);
    EXPECT_EQ(illegalNotices, 2);
    EXPECT_TRUE(client.core.MyTurn);
    EXPECT_TRUE(client.core.jobs.turnTimer.flag);
}

TEST_F(Play, OutsideTheOwnTurnNothingHappens)
{
    client.core.MyTurn = false;
    judgechupai(client, 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(form().cardImage0[0].Enabled);
    EXPECT_EQ(seat(0).CardCount, 6);
}

TEST_F(Play, ClicksDuringTheMoveSendNoSecondActionAndLoseNoCard)
{
    // A gift's picture (index 34 and up) must be disabled during the move like the others; make
    // the hand hold one so that the click below would reach it.
    const int heartsNine = slotOf(H, 9);
    int secondCalls = 0;
    fakes.loop.schedule(fakes.loop.nowMs() + 60, [&] {
        Control& other = ownPicture(heartsNine);
        CardImageMouseDown(client, other.index, kLeftButton);
        judgechupai(client, 0);
        OperationClick(client, 0);
        RightClickPlay(client);
        ++secondCalls;
    });
    judgechupai(client, 0);
    EXPECT_EQ(secondCalls, 1);
    auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    ExpectAction(out[0], ActionPlay, 1, 10);
    EXPECT_EQ(seat(0).CardCount, 5);
    EXPECT_EQ(slotOf(S, 7), -1);
    EXPECT_NE(slotOf(H, 9), -1);  // raised during the move, still in the hand
}

TEST_F(Play, AGiftArrivingDuringTheMoveStaysInTheHandAndThePlayGoesBack)
{
    // The main loop runs inside the pumped move and may hand a gift to the player: the giver's
    // act says the server has passed the player's turn by, so the moving card is not sent.
    client.core.TimerBong->setEnabled(true);
    GameFrame gift = TurnFrame(TurnGive, 2, 1, {D, 9, 99});
    fakes.loop.schedule(fakes.loop.nowMs() + 30, [&] { jiema(client, gift); });
    judgechupai(client, 0);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(seat(0).CardCount, 7);
    EXPECT_NE(slotOf(D, 9), -1);
    EXPECT_NE(slotOf(S, 7), -1);
    EXPECT_FALSE(form().Dianpai0[6].Visible);
}

TEST_F(Play, TheCloseUpLaysTheHandOutFromTheLeft)
{
    judgechupai(client, 0);
    // Five cards: (13 - 5) x 0.18 x 90 + 300 = 429.6, then 19.8 apart.
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(ownPicture(i).Left, 429.6 + 19.8 * i, 1e-3);
    EXPECT_TRUE(ownPicture(0).Enabled);
    EXPECT_EQ(game().PlayableCards, (std::array<std::uint8_t, 9>{}));
}

}  // namespace
}  // namespace pexadu::testing
