// The server's turn frame about the player's own seat decides: it confirms the player's own play
// or gift, or, when the server acted for the player, the hand, the columns and the suit ends follow
// the server; and no action goes out for a turn the server has already moved past.
#include <cmath>

#include "GameFixture.h"

namespace pexadu::testing {
namespace {

// After the right seat's seven of spades: the eight and six of spades and the seven of hearts fit.
const std::vector<Card> kEchoHand = {{S, 8, 15}, {S, 6, 16}, {H, 7, 11}, {D, 4, 12}, {C, 2, 13}, {H, 3, 14}};

struct Echo : GameFixture {
    Echo()
    {
        seatFour();
        feed(DealFrame(1, 8, kEchoHand));
        feed(TurnFrame(TurnOpen, 8));
        feed(TurnFrame(TurnPlay, 1, 8, {S, 7, 60}, 5));
    }
    // The faces shown on the spades column.
    std::vector<int> spadesShown()
    {
        std::vector<int> faces;
        for (int face = 1; face <= 13; ++face)
            if (form().Dianpai0[face - 1].Visible) faces.push_back(face);
        return faces;
    }
    int shownOwnPictures()
    {
        int n = 0;
        for (int i = 0; i < form().cardImage0.size(); ++i) n += form().cardImage0[i].Visible;
        return n;
    }
    void play(int suit, int face)
    {
        for (int j = 0; j < seat(0).CardCount; ++j) ownPicture(j).Top = client.table.HandBaseline;
        raise(slotOf(suit, face));
        judgechupai(client, 0);
    }
    void expectTurnOver()
    {
        EXPECT_FALSE(client.core.MyTurn);
        EXPECT_FALSE(game().MyTurnCountdown);
        EXPECT_FALSE(form().Operation[0].Visible);
        EXPECT_FALSE(form().Operation[2].Visible);
        for (int i = 0; i <= 7; ++i) EXPECT_FALSE(form().imgVarlokuang[i].Visible) << i;
        EXPECT_EQ(game().PlayableCards, (std::array<std::uint8_t, 9>{}));
    }
    // The link is up and logged in, so the send job writes to the socket.
    void linkUp()
    {
        fakes.socket.acceptConnection();
        client.core.LoginWrittenOnConnection = true;
        client.core.TimerBong->setEnabled(true);
    }
    std::size_t framesOnTheWire() { return fakes.socket.sent.size() / FRAME_SIZE; }
    // The Left of each held card's picture in slot order, to a thousandth of a pixel.
    std::vector<double> lefts()
    {
        std::vector<double> out;
        for (int j = 0; j < seat(0).CardCount; ++j) out.push_back(std::round(static_cast<double>(ownPicture(j).Left) * 1000) / 1000);
        return out;
    }
};

// A fresh table for each row of a table of cases.
struct FreshEcho : Echo {
    void TestBody() override {}
};
struct FreshTable : GameFixture {
    void TestBody() override {}
};

TEST_F(Echo, TheServersPlayForThePlayerTakesTheCardOutOfTheHandAndOntoItsColumn)
{
    ASSERT_TRUE(client.core.MyTurn);
    feed(TurnFrame(TurnPlay, 2, 1, {S, 6, 16}));
    EXPECT_EQ(slotOf(S, 6), -1);
    EXPECT_EQ(seat(0).CardCount, 5);
    EXPECT_EQ(shownOwnPictures(), 5);
    EXPECT_EQ(spadesShown(), (std::vector<int>{6, 7}));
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
    EXPECT_EQ(spadesShown(), (std::vector<int>{7, 8}));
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
    EXPECT_EQ(spadesShown(), (std::vector<int>{7, 8}));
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
    EXPECT_EQ(spadesShown(), (std::vector<int>{6, 7}));
    EXPECT_EQ(game().LayoutEnds, (std::array<std::int16_t, 8>{5, 8, 7, 7, 7, 7, 7, 7}));
    EXPECT_EQ(hand().front(), (std::pair<int, int>{S, 8}));  // sorted back in
    EXPECT_EQ(lefts(), (std::vector<double>{429.6, 449.4, 469.2, 489.0, 508.8}));  // the hand closes up
    expectTurnOver();
}

TEST_F(Echo, AGiftTheServerNeverTookGoesBackWhenTheEchoNamesAnotherCard)
{
    feed(TurnFrame(TurnPlay, 2, 1, {S, 8, 15}));
    feed(TurnFrame(TurnAsk, 1, 2, {}, 5));
    play(C, 2);
    ASSERT_EQ(sent().size(), 1u);
    feed(TurnFrame(TurnGive, 1, 2, {D, 4, 12}));
    EXPECT_NE(slotOf(C, 2), -1);
    EXPECT_EQ(slotOf(D, 4), -1);
    EXPECT_EQ(seat(0).CardCount, 4);
    EXPECT_EQ(shownOwnPictures(), 4);
    EXPECT_EQ(spadesShown(), (std::vector<int>{7, 8}));
}

// A click's play moves its card with events pumped: the server's frame can come in the move.
struct EchoInTheMove {
    const char* name;
    Card echoed;
    std::pair<int, int> stays;  // the card left in the hand, (0, 0) for none
    std::vector<int> spades;
    std::array<std::int16_t, 8> ends;
};

TEST_F(Echo, AnEchoDuringTheMoveOfAClicksPlayStopsItsAction)
{
    const EchoInTheMove rows[] = {
        {"another card", {S, 6, 16}, {S, 8}, {6, 7}, {5, 8, 7, 7, 7, 7, 7, 7}},
        {"the moving card", {S, 8, 15}, {0, 0}, {7, 8}, {6, 9, 7, 7, 7, 7, 7, 7}},
    };
    for (const EchoInTheMove& row : rows) {
        SCOPED_TRACE(row.name);
        FreshEcho fresh;
        fresh.client.core.TimerBong->setEnabled(true);
        GameFrame echo = TurnFrame(TurnPlay, 2, 1, row.echoed);
        fresh.fakes.loop.schedule(fresh.fakes.loop.nowMs() + 60, [&] { jiema(fresh.client, echo); });
        fresh.play(S, 8);
        EXPECT_TRUE(fresh.sent().empty());
        EXPECT_EQ(fresh.seat(0).CardCount, 5);
        EXPECT_EQ(fresh.slotOf(row.echoed.suit, row.echoed.face), -1);
        if (row.stays.first != 0) {
            const int j = fresh.slotOf(row.stays.first, row.stays.second);
            ASSERT_NE(j, -1);
            EXPECT_TRUE(fresh.ownPicture(j).Visible);
            EXPECT_FALSE(fresh.raised(j));
        }
        EXPECT_EQ(fresh.shownOwnPictures(), 5);
        EXPECT_EQ(fresh.spadesShown(), row.spades);
        EXPECT_EQ(fresh.game().LayoutEnds, row.ends);
        EXPECT_TRUE(fresh.game().Mine.empty());
        EXPECT_FALSE(fresh.client.core.MyTurn);
    }
}

TEST_F(Echo, TheServersPlayOrGiftOfTheLastCardLeavesNothingShown)
{
    struct Row {
        const char* name;
        std::vector<GameFrame> frames;
        std::vector<int> spades;
    };
    const Row rows[] = {
        {"play", {WithFinisher(TurnFrame(TurnPlay, 2, 1, {S, 8, 15}), 1, 39, 1, {{2, 13}, {4, 13}, {8, 13}})}, {7, 8}},
        {"gift",
         {TurnFrame(TurnAsk, 1, 2, {}, 5),
          WithFinisher(TurnFrame(TurnGive, 2, 2, {S, 8, 15}), 1, 40, 1, {{2, 14}, {4, 13}, {8, 13}})},
         {7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        FreshTable f;
        f.seatFour();
        f.feed(DealFrame(1, 8, {{S, 8, 15}}));
        f.feed(TurnFrame(TurnOpen, 8));
        f.feed(TurnFrame(TurnPlay, 1, 8, {S, 7, 60}, 5));
        for (const GameFrame& frame : row.frames) f.feed(frame);
        EXPECT_EQ(f.seat(0).CardCount, 0);
        int shown = 0;
        for (int i = 0; i < f.form().cardImage0.size(); ++i) shown += f.form().cardImage0[i].Visible;
        EXPECT_EQ(shown, 0);
        std::vector<int> spades;
        for (int face = 1; face <= 13; ++face)
            if (f.form().Dianpai0[face - 1].Visible) spades.push_back(face);
        EXPECT_EQ(spades, row.spades);
        EXPECT_FALSE(f.client.core.MyTurn);
    }
}

// A MsgTurn already waiting, in the receive ring or still in the socket, means the server has
// acted since the frame the action answers: the action stays off the wire.
TEST_F(Echo, AnActionForATurnTheServerHasMovedPastIsNotSent)
{
    enum Waiting { Nothing, InTheRing, InTheSocket, OtherFrameInTheRing };
    const std::pair<const char*, Waiting> rows[] = {
        {"nothing waits", Nothing}, {"a turn frame in the ring", InTheRing},
        {"a turn frame in the socket", InTheSocket}, {"only another frame in the ring", OtherFrameInTheRing}};
    for (const auto& [name, waiting] : rows) {
        SCOPED_TRACE(name);
        FreshEcho fresh;
        fresh.linkUp();
        fresh.play(S, 8);  // queued; the send job writes it on the next tick
        const GameFrame echo = TurnFrame(TurnPlay, 2, 1, {S, 6, 16});
        const GameFrame other = UserInfoFrame(1, 2, "left");
        if (waiting == InTheRing) fresh.fakes.socket.deliver(echo);
        if (waiting == InTheSocket) fresh.fakes.socket.arriveUnannounced(echo);
        if (waiting == OtherFrameInTheRing) fresh.fakes.socket.deliver(other);
        fresh.fakes.loop.advance(50);
        const bool sent = waiting == Nothing || waiting == OtherFrameInTheRing;
        ASSERT_EQ(fresh.framesOnTheWire(), sent ? 1u : 0u);
        if (sent) continue;
        // The waiting frame, dispatched, puts the hand right.
        fresh.fakes.loop.advance(200);
        EXPECT_NE(fresh.slotOf(S, 8), -1);
        EXPECT_EQ(fresh.slotOf(S, 6), -1);
        EXPECT_EQ(fresh.spadesShown(), (std::vector<int>{6, 7}));
    }
}

// Dealt two cards that fit nowhere; the link up and logged in.
struct LateAsk : GameFixture {
    LateAsk()
    {
        seatFour();
        feed(DealFrame(1, 8, {{H, 2, 21}, {D, 3, 22}}));
        fakes.socket.acceptConnection();
        client.core.LoginWrittenOnConnection = true;
        client.core.TimerBong->setEnabled(true);
    }
};

TEST_F(LateAsk, TheAskQueuedWhileTheServersAskWaitsIsNotSent)
{
    // The frame naming the player and the server's ask for it arrive together, late.
    fakes.socket.deliver(TurnFrame(TurnPlay, 1, 8, {S, 7, 60}, 5));
    fakes.socket.deliver(TurnFrame(TurnAsk, 2, 1, {}, 5));
    fakes.loop.advance(500);
    EXPECT_TRUE(fakes.socket.sent.empty());
    EXPECT_EQ(seat(0).CardCount, 2);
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
    EXPECT_EQ(spadesShown(), (std::vector<int>{6, 7}));
}

}  // namespace
}  // namespace pexadu::testing
