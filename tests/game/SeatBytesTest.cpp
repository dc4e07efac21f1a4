// Seat bytes that are no single bit still name a seat: their low four bits give the bit index
// by halving (0 and 1 give 0, 3 gives 1, 12 gives 3), so the frame is handled, never dropped.
#include "GameFixture.h"
#include "game/ConnectSettlement.h"

namespace pexadu::testing {
namespace {

// Feeds frames with odd seat bytes to a seated or still empty table and checks that each lands on
// the right relative seat: 0 the player, 1 left, 2 top, 3 right. That seat is the bit index of the
// frame's byte less the bit index of the own seat, modulo 4. The tests also require that
// lobbyRestores stays 0, since a dropped frame could otherwise pass where the expected state
// equals the state before it. Tests that loop over cases build a new table for each, so no seat or
// count carries over.
struct SeatBytes : GameFixture {
    // Restores of the lobby window: the dispatcher's error path sends one for a dropped frame.
    int lobbyRestores() const
    {
        int n = 0;
        for (const WindowMessage& m : fakes.lobby.received(kLobby))
            if (m.wParam == 0xF120) ++n;
        return n;
    }
};

// A table of its own for each case of a table.
struct FreshSeatBytes : SeatBytes {
    // gtest leaves TestBody pure virtual, so this empty one is what allows a fixture to be built
    // as a local variable. gtest calls no SetUp on such an object; a case starts from what
    // construction alone gives.
    void TestBody() override {}
};

struct UserInfoSeatCase {
    const char* name;
    std::uint8_t own;   // byte 6
    std::uint8_t seat;  // byte 226
    int relSeat;        // where the player sits
    // The low four bits as they came, not the single bit they stand for: byte 12 stays 12 and does
    // not become 8, while 0xF4 becomes 4.
    std::uint8_t serverSeat;
};

const UserInfoSeatCase kUserInfoSeats[] = {
    {"byte 0 is bit index 0: the player's own seat", 1, 0, 0, 1},
    {"byte 3 is bit index 1: left of an own seat 1", 1, 3, 1, 3},
    {"byte 12 is bit index 3: right of an own seat 1", 1, 12, 3, 12},
    {"byte 3 beside an own seat 4: right", 4, 3, 3, 3},
    {"high bits are not read: 0xF4 is 4, top", 1, 0xF4, 2, 4},
    {"an own seat byte of 0 counts as index 0: byte 8 is right", 0, 8, 3, 8},
};

TEST_F(SeatBytes, UserInformationSeatsThePlayerWhereTheBitIndexPutsIt)
{
    for (const UserInfoSeatCase& c : kUserInfoSeats) {
        SCOPED_TRACE(c.name);
        FreshSeatBytes t;
        t.feed(UserInfoFrame(c.own, c.seat, "acct"));
        EXPECT_EQ(t.lobbyRestores(), 0);
        EXPECT_EQ(t.client.core.UserInfoCount, 1);
        EXPECT_EQ(t.seat(c.relSeat).name, QStringLiteral("acct"));
        // Seats 1 to 3 must stay empty unless named, which catches a frame that fills a second
        // seat as well.
        for (int r = 1; r < 4; ++r)
            if (r != c.relSeat) {
                EXPECT_TRUE(t.seat(r).name.isEmpty()) << r;
            }
        EXPECT_EQ(t.form().Nid[c.relSeat].Caption, QStringLiteral("[] acct"));
        EXPECT_EQ(t.form().Cash[c.relSeat].Caption, QStringLiteral("1000金币"));
        // The player's own server seat comes from the own byte, not from the seat byte, so
        // relative seat 0 is left to the check after this one.
        if (c.relSeat != 0) {
            EXPECT_EQ(t.seat(c.relSeat).ServerSeat, c.serverSeat);
        }
        EXPECT_EQ(t.seat(0).ServerSeat, c.own & 0x0F);
    }
}

TEST_F(SeatBytes, FourUserInformationsWithSeatBytesZeroThreeFourAndTwelvePrepareTheTable)
{
    feed(UserInfoFrame(1, 0, "me"));
    feed(UserInfoFrame(1, 3, "left"));
    feed(UserInfoFrame(1, 4, "top"));
    feed(UserInfoFrame(1, 12, "right"));
    EXPECT_EQ(lobbyRestores(), 0);
    EXPECT_EQ(seat(0).name, QStringLiteral("me"));
    EXPECT_EQ(seat(1).name, QStringLiteral("left"));
    EXPECT_EQ(seat(2).name, QStringLiteral("top"));
    EXPECT_EQ(seat(3).name, QStringLiteral("right"));
    EXPECT_TRUE(client.core.TablePrepared);
    // The notice must come exactly once, with the table prepared by the four frames together.
    EXPECT_EQ(sysmsg.count(QStringLiteral("游戏将在15秒内开始")), 1);
}

// The six of spades matters here: once the seven lies, it fits, so a turn given to the player
// stays open. With no fitting card the ask would go out at once and MyTurn would be false again.
const std::vector<Card> kSeatBytesHand = {{S, 6, 10}, {H, 9, 11}, {D, 4, 12}, {C, 2, 13}, {H, 3, 14}, {S, 8, 15}, {D, 8, 16},
                                          {C, 9, 17}, {C, 10, 18}, {H, 12, 19}, {S, 1, 20}, {D, 13, 21}, {C, 5, 22}};

TEST_F(SeatBytes, ADealStartingAtSeatByteThreeGivesTheLeftSeatFourteenCards)
{
    seatFour();
    feed(DealFrame(1, 3, kSeatBytesHand));
    EXPECT_EQ(lobbyRestores(), 0);
    EXPECT_EQ(seat(0).CardCount, 13);
    // Starter byte 3 halves once to 1, so its bit index is 1, one seat on from the own index 0.
    EXPECT_EQ(seat(1).CardCount, 14);
    EXPECT_EQ(seat(2).CardCount, 13);
    EXPECT_EQ(seat(3).CardCount, 13);
}

TEST_F(SeatBytes, ADealForRecipientByteZeroBeforeAnyUserInformationIsTheOwnHand)
{
    // The own seat bit is still 0, and so is the recipient's byte: they are equal.
    feed(DealFrame(0, 2, kSeatBytesHand));
    EXPECT_EQ(lobbyRestores(), 0);
    EXPECT_EQ(seat(0).CardCount, 13);
    // Starter byte 2 has bit index 1, and the unset own seat counts as index 0, so the extra card
    // goes to the left.
    EXPECT_EQ(seat(1).CardCount, 14);
    EXPECT_EQ(hand().size(), 13u);
}

struct TurnSeatCase {
    const char* name;
    GameFrame frame;
    bool ownTurn;     // the next actor is the player
    int cardsOfLeft;  // seat 1's count after the frame
    int cardsOfRight;
};

// TurnFrame takes the next actor first and the seat that played second; the cases vary one of the
// two at a time.
TEST_F(SeatBytes, TurnSeatBytesThatAreNoSingleBitNameTheSeatOfTheirBitIndex)
{
    const TurnSeatCase cases[] = {
        {"next actor 0 is the player", TurnFrame(TurnPlay, 0, 8, {S, 8, 61}), true, 13, 12},
        {"next actor 3 is left of the player", TurnFrame(TurnPlay, 3, 8, {S, 8, 61}), false, 13, 12},
        {"a play by seat byte 12 is the right seat's", TurnFrame(TurnPlay, 2, 12, {S, 8, 61}), false, 13, 12},
        {"a play by seat byte 3 is the left seat's", TurnFrame(TurnPlay, 4, 3, {S, 8, 61}), false, 12, 13},
        {"a play by seat byte 0 is the player's own echo", TurnFrame(TurnPlay, 2, 0, {S, 8, 61}), false, 13, 13},
    };
    for (const TurnSeatCase& c : cases) {
        SCOPED_TRACE(c.name);
        FreshSeatBytes t;
        t.seatFour();
        t.feed(DealFrame(1, 4, kSeatBytesHand));
        t.feed(TurnFrame(TurnOpen, 4));
        // The top seat was dealt 14 cards and this play brings it to 13, so every seat holds 13
        // before the case's frame. A count of 12 afterwards marks the seat that was taken as the
        // one playing.
        t.feed(TurnFrame(TurnPlay, 8, 4, {S, 7, 60}));
        t.feed(c.frame);
        EXPECT_EQ(t.lobbyRestores(), 0);
        EXPECT_EQ(t.client.core.MyTurn, c.ownTurn);
        EXPECT_EQ(t.seat(1).CardCount, c.cardsOfLeft);
        EXPECT_EQ(t.seat(3).CardCount, c.cardsOfRight);
    }
}

TEST_F(SeatBytes, AnAskBySeatByteSixteenIsThePlayersOwnAsk)
{
    seatFour();
    feed(DealFrame(1, 4, kSeatBytesHand));
    // Only the low four bits are read, and those of 16 are all 0, which gives bit index 0, the
    // player.
    feed(TurnFrame(TurnAsk, 2, 16));
    EXPECT_EQ(lobbyRestores(), 0);
    EXPECT_TRUE(form().Speak[0].Visible);
    EXPECT_FALSE(form().Speak[1].Visible);
}

TEST_F(SeatBytes, AFinisherListWithSeatBytesZeroAndThreeSettlesTheirSeats)
{
    seatFour();
    feed(DealFrame(1, 4, kSeatBytesHand));
    feed(TurnFrame(TurnOpen, 4));
    feed(TurnFrame(TurnPlay, 8, 4, {S, 7, 60}));
    // The top seat runs out first; the player (byte 0), the left (3) and the right (8) keep cards.
    feed(WithFinisher(TurnFrame(TurnPlay, 8, 4, {S, 8, 61}), 4, 9, 1, {{0, 3}, {3, 4}, {8, 2}}));
    EXPECT_EQ(lobbyRestores(), 0);
    // Two plays took the top seat from 14 to 12 cards; it is the finisher entry that sets the
    // count to 0.
    EXPECT_EQ(seat(2).CardCount, 0);
    // The finisher's amount is entered as a gain and the listed ones as losses, each at its
    // relative seat: {3, 4} becomes -4 at seat 1 and {8, 2} becomes -2 at seat 3.
    EXPECT_EQ(game().CardBalance[2], 9);
    EXPECT_EQ(game().CardBalance[0], -3);
    EXPECT_EQ(game().CardBalance[1], -4);
    EXPECT_EQ(game().CardBalance[3], -2);
}

TEST_F(SeatBytes, AHandResultWithSeatByteZeroIsCountedIntoTheSet)
{
    // Only this test needs the settlement connected, and that is done before the result frame is
    // fed.
    client.core.TimerKeepAlive = client.sys.loop.createTimer();
    ConnectSettlement(client);
    seatFour();
    GameFrame result{};
    result[frame::MsgNo] = 9;
    result[6] = 0;
    result[15] = 1;
    feed(result);
    EXPECT_EQ(lobbyRestores(), 0);
    EXPECT_EQ(game().settle.ResultCount, 1);
}

TEST_F(SeatBytes, AGoldChangeBeforeTheOwnSeatIsKnownStillChangesTheOwnGold)
{
    game().UserInfo[0].Gold = 500;
    // The frame starts zeroed and no user information has set the own seat, so both sides are 0
    // and the change counts as the player's: 500 + 100 = 600.
    GameFrame f{};
    f[frame::MsgNo] = 91;
    f[17] = 100;
    feed(f);
    EXPECT_EQ(lobbyRestores(), 0);
    EXPECT_EQ(game().UserInfo[0].Gold, 600);
}

}  // namespace
}  // namespace pexadu::testing
