// The turn countdown on the virtual clock: time-outs play or give automatically, away mode
// follows the limit, another seat's time-out plays nothing.
#include "GameFixture.h"

namespace pexadu::testing {
namespace {

const std::vector<Card> kTimeoutHand = {{S, 7, 10}, {H, 9, 11}, {D, 4, 12}, {C, 2, 13}, {H, 3, 14}};

struct Timeouts : GameFixture {
    Timeouts()
    {
        seatFour();
        feed(DealFrame(1, 1, kTimeoutHand));
        client.core.TimerBong->setEnabled(true);
    }
};

TEST_F(Timeouts, TheOwnTurnRunsOutOneSecondAfterShowingZeroAndPlaysTheFramedCard)
{
    feed(TurnFrame(TurnOpen, 1, 0, {}, 3));
    ASSERT_TRUE(client.core.MyTurn);
    seconds(3);
    EXPECT_EQ(form().Number.Caption, QStringLiteral("0"));
    EXPECT_EQ(form().Number.ForeColor, QColor(255, 0, 0));
    EXPECT_TRUE(sent().empty());
    seconds(1);
    auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    ExpectAction(out[0], ActionPlay, 1, 10);
    EXPECT_EQ(client.core.TimeoutCount, 1);
    EXPECT_FALSE(client.core.MyTurn);
    EXPECT_FALSE(client.core.jobs.turnTimer.flag);
    EXPECT_EQ(game().CountdownSeconds, client.core.CountdownPreset);
    EXPECT_EQ(seat(0).CardCount, 4);
}

TEST_F(Timeouts, AGiveTurnRunningOutGivesTheLowestCard)
{
    feed(TurnFrame(TurnAsk, 1, 2, {}, 3));
    ASSERT_TRUE(game().GiveMode);
    int confirmationsClosed = 0;
    game().seams.closeGiveConfirmation.replace([&] { ++confirmationsClosed; });
    raise(slotOf(H, 9));  // the player's own choice is lowered first
    seconds(4);
    auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    ExpectAction(out[0], ActionGive, 1, 13);  // the two of clubs
    EXPECT_EQ(confirmationsClosed, 1);
    EXPECT_NE(slotOf(H, 9), -1);
    EXPECT_FALSE(raised(slotOf(H, 9)));
}

TEST_F(Timeouts, TheLimitSendsThePlayerAwayBeforeThatTimeOutsPlay)
{
    game().TimeoutLimit = 2;
    feed(TurnFrame(TurnOpen, 1, 0, {}, 3));
    seconds(4);
    EXPECT_FALSE(client.core.AwayMode);
    ASSERT_EQ(sent().size(), 1u);
    feed(TurnFrame(TurnPlay, 2, 1, {S, 7, 10}, 3));  // the server takes the time-out's play
    feed(TurnFrame(TurnPlay, 1, 2, {H, 8, 61}, 3));  // the nine of hearts fits now
    ASSERT_TRUE(client.core.MyTurn);
    seconds(4);
    EXPECT_TRUE(client.core.AwayMode);
    EXPECT_TRUE(client.core.AwayQuickPlay);
    EXPECT_EQ(form().State, WindowState::Minimised);
    auto out = sent();
    ASSERT_EQ(out.size(), 1u);  // the automatic play of the time-out that reached the limit
    ExpectAction(out[0], ActionPlay, 1, 11);
    // Away, every turn lasts a second and time-outs are no longer counted.
    feed(TurnFrame(TurnPlay, 2, 4, {H, 10, 62}, 30));
    EXPECT_EQ(game().CountdownSeconds, 1);
    seconds(2);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(client.core.TimeoutCount, 2);
}

TEST_F(Timeouts, AnotherSeatsTimeOutPlaysNothing)
{
    feed(TurnFrame(TurnOpen, 2, 0, {}, 3));
    form().Operation[0].Visible = true;
    seconds(5);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(client.core.TimeoutCount, 0);
    EXPECT_FALSE(form().Operation[0].Visible);
    EXPECT_FALSE(client.core.jobs.turnTimer.flag);
}

TEST_F(Timeouts, NoFramedCardMeansNoAutomaticPlay)
{
    // A turn of the player's whose list is empty (the ask went out already) with a stale
    // picture index: the time-out must not play that picture's card.
    client.core.MyTurn = true;
    game().MyTurnCountdown = true;
    game().PlayableCards = {0, static_cast<std::uint8_t>(seat(0).Cards[0].ImageIndex), 0, 0, 0, 0, 0, 0, 0};
    game().CountdownSeconds = 0;
    client.core.jobs.turnTimer.start();
    seconds(1);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(seat(0).CardCount, 5);
    EXPECT_EQ(client.core.TimeoutCount, 1);
}

TEST_F(Timeouts, TheContinueCountdownPreparesTheTableAndQueuesReady)
{
    client.core.TablePrepared = false;
    game().CountdownSeconds = 2;
    client.core.jobs.continueTimer.start();
    seconds(3);
    auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0][3], 16);
    EXPECT_EQ(out[0][6], 1);
    EXPECT_EQ(out[0][15], 1);
    EXPECT_TRUE(client.core.TablePrepared);
    EXPECT_EQ(seat(0).CardCount, 0);
    EXPECT_FALSE(client.core.jobs.continueTimer.flag);
}

}  // namespace
}  // namespace pexadu::testing
