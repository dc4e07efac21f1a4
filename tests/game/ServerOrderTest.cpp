// The server's frames in another order than the usual one (a frame sent twice, a turn that passes
// the player by, a naming or a deal while the player's card still moves): the table shows what
// the server holds, and no action goes out for a turn the server has ended.
#include "OwnTurnFixture.h"

namespace pexadu::testing {
namespace {

struct Order : OwnTurnFixture {
    void expectNothingRaised()
    {
        for (int j = 0; j < seat(0).CardCount; ++j) EXPECT_FALSE(raised(j)) << "slot " << j;
    }
};

struct FreshOrder : Order {
    void TestBody() override {}
};

// Left and Top of the hand's pictures in slot order.
std::vector<std::pair<float, float>> Places(Order& t)
{
    std::vector<std::pair<float, float>> out;
    for (int j = 0; j < t.seat(0).CardCount; ++j) out.emplace_back(t.ownPicture(j).Left, t.ownPicture(j).Top);
    return out;
}

// A frame naming a card that lies on its column already is dropped as a bad frame: the columns,
// the ends, the hand, the counts and the turn stay as the table showed them.
TEST_F(Order, ACardNamedAgainThatLiesOnItsColumnChangesNothing)
{
    struct Row {
        const char* name;
        bool playsTheEight;  // the player plays the eight of spades first
        std::vector<GameFrame> before;
        GameFrame again;
        std::vector<int> spades;
        std::array<std::int16_t, 8> ends;
        int handCards;
        std::array<int, 3> counts;  // left, top, right
        bool ownTurn;
    };
    const Row rows[] = {
        {"another seat's seven again, naming the player", false, {}, TurnFrame(TurnPlay, 1, 8, {S, 7, 60}, 5), {7},
         {6, 8, 7, 7, 7, 7, 7, 7}, 6, {13, 13, 13}, true},
        {"the seven again after seven to ten, naming the player", true,
         {TurnFrame(TurnPlay, 2, 1, {S, 8, 15}), TurnFrame(TurnPlay, 4, 2, {S, 9, 70}), TurnFrame(TurnPlay, 8, 4, {S, 10, 71})},
         TurnFrame(TurnPlay, 1, 8, {S, 7, 60}, 5), {7, 8, 9, 10}, {6, 11, 7, 7, 7, 7, 7, 7}, 5, {12, 12, 13}, false},
        {"the player's own echo again", true, {TurnFrame(TurnPlay, 2, 1, {S, 8, 15})}, TurnFrame(TurnPlay, 2, 1, {S, 8, 15}),
         {7, 8}, {6, 9, 7, 7, 7, 7, 7, 7}, 5, {13, 13, 13}, false},
        {"a gift of a card on its column", false, {}, TurnFrame(TurnGive, 4, 2, {S, 7, 60}), {7}, {6, 8, 7, 7, 7, 7, 7, 7},
         6, {13, 13, 13}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshOrder t;
        if (row.playsTheEight) t.play(S, 8);
        for (const GameFrame& f : row.before) t.feed(f);
        t.sent();
        const int restoresBefore = t.lobbyRestores();
        const auto placesBefore = Places(t);
        t.feed(row.again);
        EXPECT_EQ(t.lobbyRestores(), restoresBefore + 1);  // reported as the dispatcher reports a bad frame
        EXPECT_EQ(t.shown(S), row.spades);
        EXPECT_EQ(t.game().LayoutEnds, row.ends);
        EXPECT_EQ(t.seat(0).CardCount, row.handCards);
        EXPECT_EQ(t.shownOwnPictures(), row.handCards);
        EXPECT_EQ(Places(t), placesBefore);
        EXPECT_EQ((std::array<int, 3>{t.seat(1).CardCount, t.seat(2).CardCount, t.seat(3).CardCount}), row.counts);
        EXPECT_EQ(t.form().Label4.Caption, QStringLiteral("张数：") + QString::number(row.counts[2]));
        EXPECT_EQ(t.client.core.MyTurn, row.ownTurn);
        EXPECT_TRUE(t.sent().empty());  // no ask while a card fits
    }
}

// Another seat's play naming the player comes while the click's card moves: the moving card
// goes back, and the turn the frame opened stays the player's, its time-out playing.
TEST_F(Order, ANamingDuringTheClicksMoveKeepsItsTurn)
{
    duringTheMove(TurnFrame(TurnPlay, 1, 4, {C, 7, 70}, 5));
    play(S, 8);
    EXPECT_TRUE(sent().empty());
    ASSERT_NE(slotOf(S, 8), -1);
    EXPECT_TRUE(ownPicture(slotOf(S, 8)).Visible);
    EXPECT_EQ(ownPicture(slotOf(S, 8)).Top, client.table.HandBaseline);
    EXPECT_NEAR(ownPicture(slotOf(S, 8)).Left, 413.4, 1e-3);
    EXPECT_EQ(shown(S), (std::vector<int>{7}));
    EXPECT_EQ(seat(0).CardCount, 6);
    EXPECT_TRUE(client.core.MyTurn);
    EXPECT_TRUE(form().Operation[0].Visible);
    EXPECT_EQ(game().PlayableCards[0], 3);

    seconds(6);
    auto out = sent();
    ASSERT_EQ(out.size(), 1u);
    ExpectAction(out[0], ActionPlay, 1, 15);  // the first framed card, the eight of spades
}

// A waiting frame holds the action back only when it ends the turn the action answers: one that
// does not lets the action out.
TEST_F(Order, TheSendJobHoldsBackAnActionOnlyForAWaitingFrameThatEndsItsTurn)
{
    const std::pair<const char*, GameFrame> rows[] = {
        {"another seat's deal", DealFrame(2, 1, {}, 78)},
        {"only another frame", UserInfoFrame(1, 2, "left")},
    };
    for (const auto& [name, waiting] : rows) {
        SCOPED_TRACE(name);
        FreshOrder t;
        t.linkUp();
        t.play(S, 8);  // queued; the send job writes it on the next tick
        t.fakes.socket.deliver(waiting);
        t.fakes.loop.advance(50);
        EXPECT_EQ(t.framesOnTheWire(), 1u);
    }
}

// The time-out plays unless a frame that ends the turn waits; that frame, dispatched, takes the
// turn's marks and buttons down, also when it passes the player by.
TEST_F(Order, TheTimeOutPlaysUnlessAWaitingFrameEndsItsTurn)
{
    struct Row {
        const char* name;
        GameFrame waiting;
        bool plays;
    };
    const Row rows[] = {
        {"a card named again by another seat", TurnFrame(TurnPlay, 2, 8, {S, 7, 60}), true},
        {"another seat's play passing the player by", TurnFrame(TurnPlay, 2, 4, {C, 7, 70}), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshOrder t;
        t.client.core.TimerBong->setEnabled(true);
        t.seconds(5);  // the clock shows 0; the time-out comes a second later
        t.fakes.socket.arriveUnannounced(row.waiting);
        t.seconds(1);
        t.fakes.loop.advance(200);
        const auto out = t.sent();
        ASSERT_EQ(out.size(), row.plays ? 1u : 0u);
        if (row.plays) {
            ExpectAction(out[0], ActionPlay, 1, 15);
            continue;
        }
        EXPECT_NE(t.slotOf(S, 8), -1);
        EXPECT_EQ(t.shown(C), (std::vector<int>{7}));
        EXPECT_FALSE(t.client.core.MyTurn);
        EXPECT_FALSE(t.form().Operation[0].Visible);
        for (int i = 0; i <= 7; ++i) EXPECT_FALSE(t.form().imgVarlokuang[i].Visible) << i;
        t.expectNothingRaised();
    }
}

// A deal dispatched inside the click's move: nothing of the old hand is sent, laid, or taken out
// of the new one, whose cards all show where the deal put them.
TEST_F(Order, ADealDuringTheClicksMoveTakesNothingIntoTheNewHand)
{
    duringTheMove(DealFrame(1, 1, {{H, 13, 32}, {D, 5, 33}, {S, 1, 31}}, 78));
    play(S, 8);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(hand(), (std::vector<std::pair<int, int>>{{S, 1}, {H, 13}, {D, 5}}));
    EXPECT_EQ(shownOwnPictures(), 3);
    const float base = client.table.HandBaseline;
    EXPECT_EQ(Places(*this), (std::vector<std::pair<float, float>>{{300.0f, base}, {319.8f, base}, {339.6f, base}}));
    for (int suit : {S, H, C, D}) EXPECT_TRUE(shown(suit).empty()) << suit;
    EXPECT_EQ(game().LayoutEnds, (std::array<std::int16_t, 8>{7, 7, 7, 7, 7, 7, 7, 7}));
    EXPECT_TRUE(game().Mine.empty());
    EXPECT_FALSE(client.core.MyTurn);
}

// A deal that comes without a settlement before it: the last hand's columns, cards and waiting
// action are gone.
TEST_F(Order, ADealWithoutASettlementStartsTheHandOnAnEmptyTable)
{
    play(H, 7);  // queued, not yet sent
    feed(DealFrame(1, 1, {{H, 2, 41}, {D, 3, 42}}, 78));
    EXPECT_TRUE(sent().empty());
    for (int suit : {S, H, C, D}) EXPECT_TRUE(shown(suit).empty()) << suit;
    EXPECT_EQ(game().LayoutEnds, (std::array<std::int16_t, 8>{7, 7, 7, 7, 7, 7, 7, 7}));
    EXPECT_EQ(hand(), (std::vector<std::pair<int, int>>{{H, 2}, {D, 3}}));
    EXPECT_EQ(shownOwnPictures(), 2);
    // The hand opens as any: only the seven of spades, which nobody of this hand has laid yet.
    feed(TurnFrame(TurnOpen, 8));
    feed(TurnFrame(TurnPlay, 1, 8, {S, 7, 90}, 5));
    EXPECT_EQ(shown(S), (std::vector<int>{7}));
    EXPECT_EQ(shown(H), (std::vector<int>{}));
}

// The end of the player's turn by the server's word takes down what the turn had up.
TEST_F(Order, TheTurnsEndLowersTheRaisedCardsClosesTheGiveConfirmationAndHidesTheNotice)
{
    struct Row {
        const char* name;
        GameFrame end;
    };
    const Row rows[] = {
        {"the server plays for the player", TurnFrame(TurnPlay, 2, 1, {S, 6, 16})},
        {"the server asks for the player", TurnFrame(TurnAsk, 2, 1)},
        {"another seat's play passes the player by", TurnFrame(TurnPlay, 2, 4, {C, 7, 70})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshOrder t;
        int closed = 0, hidden = 0;
        t.game().seams.closeGiveConfirmation.replace([&] { ++closed; });
        t.client.table.seams.hideChuPai.replace([&] { ++hidden; });
        t.raise(t.slotOf(H, 3));
        t.raise(t.slotOf(C, 2));
        ASSERT_TRUE(t.client.core.MyTurn);
        t.feed(row.end);
        t.expectNothingRaised();
        EXPECT_EQ(closed, 1);
        EXPECT_EQ(hidden, 1);
        EXPECT_FALSE(t.client.core.MyTurn);
    }
}

// The server names the player as finisher while the table still shows a card of his: the
// finisher step hides it with the count.
TEST_F(Order, TheFinisherStepHidesTheCardsStillShown)
{
    feed(WithFinisher(TurnFrame(TurnPlay, 2, 1, {S, 8, 15}), 1, 37, 1, {{2, 13}, {4, 13}, {8, 13}}));
    EXPECT_EQ(seat(0).CardCount, 0);
    EXPECT_EQ(shownOwnPictures(), 0);
    EXPECT_EQ(shown(S), (std::vector<int>{7, 8}));
}

}  // namespace
}  // namespace pexadu::testing
