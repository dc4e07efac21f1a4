// The server's turn frame about the player's own seat decides: it confirms the player's own play
// or gift, or, when the server acted for the player, the hand, the columns and the suit ends follow
// the server; and no action goes out for a turn the server has already moved past.
#include <cmath>

#include "OwnTurnFixture.h"

namespace pexadu::testing {
namespace {

struct Echo : OwnTurnFixture {
    void expectTurnOver()
    {
        EXPECT_FALSE(client.core.MyTurn);
        EXPECT_FALSE(game().MyTurnCountdown);
        EXPECT_FALSE(form().Operation[0].Visible);
        EXPECT_FALSE(form().Operation[2].Visible);
        for (int i = 0; i <= 7; ++i) EXPECT_FALSE(form().imgVarlokuang[i].Visible) << i;
        EXPECT_EQ(game().PlayableCards, (std::array<std::uint8_t, 9>{}));
    }
    // The Left of each held card's picture in slot order, to a thousandth of a pixel.
    std::vector<double> lefts()
    {
        std::vector<double> out;
        for (int j = 0; j < seat(0).CardCount; ++j) out.push_back(std::round(static_cast<double>(ownPicture(j).Left) * 1000) / 1000);
        return out;
    }
};

TEST_F(Echo, TheServersPlayForThePlayerTakesTheCardOutOfTheHandAndOntoItsColumn)
{
    ASSERT_TRUE(client.core.MyTurn);
    feed(TurnFrame(TurnPlay, 2, 1, {S, 6, 16}));
    EXPECT_EQ(slotOf(S, 6), -1);
    EXPECT_EQ(seat(0).CardCount, 5);
    EXPECT_EQ(shownOwnPictures(), 5);
    EXPECT_EQ(shown(S), (std::vector<int>{6, 7}));
    EXPECT_EQ(game().LayoutEnds, (std::array<std::int16_t, 8>{5, 8, 7, 7, 7, 7, 7, 7}));
    expectTurnOver();
    // The hand closes up: five cards from 429.6, 19.8 apart.
    EXPECT_EQ(lefts(), (std::vector<double>{429.6, 449.4, 469.2, 489.0, 508.8}));
    // The player's clock is gone: its time-out plays nothing.
    client.core.TimerBong->setEnabled(true);
    seconds(20);
    EXPECT_TRUE(sent().empty());
}

TEST_F(Echo, TheServersGiftForThePlayerLeavesTheHandAndTheTurnStartsFromTheTruth)
{
    feed(TurnFrame(TurnPlay, 2, 1, {S, 8, 15}));
    feed(TurnFrame(TurnAsk, 1, 2, {}, 5));  // the left seat asks, the player gives
    ASSERT_TRUE(game().GiveMode);
    ASSERT_TRUE(form().Operation[2].Visible);
    // The server gives the seven of hearts for the player, who keeps the turn.
    feed(TurnFrame(TurnGive, 1, 2, {H, 7, 11}));
    EXPECT_EQ(slotOf(H, 7), -1);
    EXPECT_EQ(seat(0).CardCount, 4);
    EXPECT_EQ(seat(1).CardCount, 14);
    EXPECT_EQ(shownOwnPictures(), 4);
    EXPECT_EQ(shown(S), (std::vector<int>{7, 8}));
    // The play turn that follows frames the six of spades alone, raised.
    ASSERT_TRUE(client.core.MyTurn);
    EXPECT_TRUE(form().Operation[0].Visible);
    EXPECT_FALSE(form().Operation[2].Visible);
    EXPECT_EQ(game().PlayableCards[0], 1);
    EXPECT_EQ(game().PlayableCards[1], seat(0).Cards[static_cast<std::size_t>(slotOf(S, 6))].ImageIndex);
}

TEST_F(Echo, AnEchoOfThePlayersOwnPlayChangesNothing)
{
    play(S, 8);
    ASSERT_EQ(sent().size(), 1u);
    const float left = ownPicture(0).Left;
    QStringList sounds;
    client.core.SystemSoundOn = true;
    client.table.seams.playSound.replace([&](const QString& path) { sounds << path; });
    feed(TurnFrame(TurnPlay, 2, 1, {S, 8, 15}));
    EXPECT_EQ(seat(0).CardCount, 5);
    EXPECT_EQ(slotOf(S, 8), -1);
    EXPECT_EQ(shown(S), (std::vector<int>{7, 8}));
    EXPECT_EQ(game().LayoutEnds, (std::array<std::int16_t, 8>{6, 9, 7, 7, 7, 7, 7, 7}));
    EXPECT_FLOAT_EQ(ownPicture(0).Left, left);
    EXPECT_TRUE(game().Mine.empty());
    // The card sound of a play, as for every seat's, and nothing else.
    ASSERT_EQ(sounds.size(), 1);
    EXPECT_TRUE(sounds[0].endsWith("common/pk/sys070.wav")) << sounds[0].toStdString();
}

TEST_F(Echo, APlayTheServerNeverTookGoesBackWhenTheEchoNamesAnotherCard)
{
    play(S, 8);
    ASSERT_EQ(sent().size(), 1u);
    feed(TurnFrame(TurnPlay, 2, 1, {S, 6, 16}));
    EXPECT_NE(slotOf(S, 8), -1);
    EXPECT_EQ(slotOf(S, 6), -1);
    EXPECT_EQ(seat(0).CardCount, 5);
    EXPECT_EQ(shownOwnPictures(), 5);
    EXPECT_FALSE(raised(slotOf(S, 8)));
    EXPECT_EQ(shown(S), (std::vector<int>{6, 7}));
    EXPECT_EQ(game().LayoutEnds, (std::array<std::int16_t, 8>{5, 8, 7, 7, 7, 7, 7, 7}));
    EXPECT_EQ(hand().front(), (std::pair<int, int>{S, 8}));  // sorted back in
    EXPECT_EQ(lefts(), (std::vector<double>{429.6, 449.4, 469.2, 489.0, 508.8}));  // the hand closes up
    expectTurnOver();
}

// A click's play moves its card with events pumped: the server's frame can come in the move. The
// echo of another card stops the move's action, and the moving card is back in its place.
TEST_F(Echo, AnEchoDuringTheMoveOfAClicksPlayStopsItsAction)
{
    client.core.TimerBong->setEnabled(true);
    GameFrame echo = TurnFrame(TurnPlay, 2, 1, {S, 6, 16});
    fakes.loop.schedule(fakes.loop.nowMs() + 60, [&] { jiema(client, echo); });
    play(S, 8);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(seat(0).CardCount, 5);
    EXPECT_EQ(slotOf(S, 6), -1);
    const int j = slotOf(S, 8);
    ASSERT_NE(j, -1);
    EXPECT_TRUE(ownPicture(j).Visible);
    EXPECT_FALSE(raised(j));
    EXPECT_EQ(shownOwnPictures(), 5);
    EXPECT_EQ(shown(S), (std::vector<int>{6, 7}));
    EXPECT_EQ(game().LayoutEnds, (std::array<std::int16_t, 8>{5, 8, 7, 7, 7, 7, 7, 7}));
    EXPECT_TRUE(game().Mine.empty());
    EXPECT_FALSE(client.core.MyTurn);
}

TEST_F(Echo, TheTimeOutPlaysNothingWhenTheServersFrameForTheTurnWaits)
{
    client.core.TimerBong->setEnabled(true);
    // Five seconds on the clock: the time-out comes a second after it shows 0.
    seconds(5);
    fakes.socket.arriveUnannounced(TurnFrame(TurnPlay, 2, 1, {S, 6, 16}));
    seconds(1);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(client.core.TimeoutCount, 1);
    EXPECT_NE(slotOf(S, 8), -1);  // the first framed card, which the time-out would have played
    // The frame, dispatched next, shows what the server played.
    fakes.loop.advance(200);
    EXPECT_EQ(slotOf(S, 6), -1);
    EXPECT_NE(slotOf(S, 8), -1);
    EXPECT_EQ(shown(S), (std::vector<int>{6, 7}));
}

}  // namespace
}  // namespace pexadu::testing
