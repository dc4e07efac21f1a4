// Frames the server should never send: each takes the dispatcher's error path, changes nothing
// it could not check, and the hand goes on. Then random frames after a valid deal. (Seat bytes
// are never refused: SeatBytesTest.cpp.)
#include <random>

#include "GameFixture.h"

namespace pexadu::testing {
namespace {

// Thirteen cards numbered 10 to 22, with no seven among them. The six and eight of spades fit once
// the seven of spades lies, so when the turn reaches the player he can play and no ask goes out by
// itself.
const std::vector<Card> kMalformedFrameHand = {{S, 6, 10}, {H, 9, 11}, {D, 4, 12}, {C, 2, 13}, {H, 3, 14}, {S, 8, 15}, {D, 8, 16},
                                               {C, 9, 17}, {C, 10, 18}, {H, 12, 19}, {S, 1, 20}, {D, 13, 21}, {C, 5, 22}};

// Leaves the top seat's seven of spades on the table and the right seat (bit 8) next. The spades
// column is then open at six and eight, which the later checks build on.
struct Malformed : GameFixture {
    Malformed()
    {
        seatFour();
        feed(DealFrame(1, 4, kMalformedFrameHand));
        feed(TurnFrame(TurnOpen, 4));
        feed(TurnFrame(TurnPlay, 8, 4, {S, 7, 60}));
    }
};

// A frame with one thing wrong in it. The optional step before it sets a card count the frame
// depends on, and is null where the dealt hand already serves.
struct BadCase {
    const char* name;
    std::function<GameFrame()> frame;
    std::function<void(GameFixture&)> before;
};

// Only the count byte is changed and the thirteen cards stay as they are, so Deal(15) announces
// more cards than were filled in.
GameFrame Deal(int count)
{
    GameFrame f = DealFrame(1, 4, kMalformedFrameHand);
    f[15] = static_cast<std::uint8_t>(count);
    return f;
}

GameFrame Play(std::uint8_t suit, std::uint8_t face) { return TurnFrame(TurnPlay, 1, 8, {suit, face, 61}); }

// Most rows sit just outside a range: faces 0 and 14 around 1 to 13, finishing places 0 and 4
// around 1 to 3. Suits are single bits, so 3 is refused for having two set. Byte 271 is the last
// of the frame, and 0x80 there sets the top bit of the game id.
const std::vector<BadCase> kBad = {
    {"deal of 15 cards", [] { return Deal(15); }, nullptr},
    {"deal of 255 cards", [] { return Deal(255); }, nullptr},
    {"deal with face 0", [] { auto f = Deal(13); f[17] = 0; return f; }, nullptr},
    {"deal with suit 3", [] { auto f = Deal(13); f[16] = 3; return f; }, nullptr},
    {"deal with a game id past 2^31", [] { auto f = Deal(13); f[271] = 0x80; return f; }, nullptr},
    {"play of face 0", [] { return Play(S, 0); }, nullptr},
    {"play of face 14", [] { return Play(S, 14); }, nullptr},
    {"play of suit 0", [] { return Play(0, 8); }, nullptr},
    {"play of suit 255", [] { return Play(255, 8); }, nullptr},
    {"play for a seat with no cards", [] { return Play(S, 8); }, [](GameFixture& g) { g.seat(3).CardCount = 0; }},
    {"gift past 34 cards", [] { return TurnFrame(TurnGive, 2, 1, {D, 9, 90}); }, [](GameFixture& g) { g.seat(0).CardCount = 34; }},
    {"gift of face 14", [] { return TurnFrame(TurnGive, 2, 1, {D, 14, 90}); }, nullptr},
    {"gift from a seat with no cards", [] { return TurnFrame(TurnGive, 2, 1, {D, 9, 90}); }, [](GameFixture& g) { g.seat(1).CardCount = 0; }},
    {"finisher in place 0", [] { return WithFinisher(Play(S, 8), 8, 3, 0, {}); }, nullptr},
    {"finisher in place 4", [] { return WithFinisher(Play(S, 8), 8, 3, 4, {}); }, nullptr},
    {"user information with face m0", [] { auto f = UserInfoFrame(1, 2, "x"); f[49] = '0'; return f; }, nullptr},
    {"user information with face mx", [] { auto f = UserInfoFrame(1, 2, "x"); f[49] = 'x'; return f; }, nullptr},
};

TEST_F(Malformed, EachBadFrameTakesTheErrorPathAndTheHandGoesOn)
{
    for (const BadCase& c : kBad) {
        SCOPED_TRACE(c.name);
        // Taken before the row's own step, so that the restore at the end undoes that step as
        // well. All rows share one fixture, and a count of 0 left behind would spoil the rows
        // after it.
        const auto savedCustom = client.table.custom;
        const auto savedEnds = game().LayoutEnds;
        if (c.before) c.before(*this);
        // Taken after the row's step: a seat set to 0 cards has to be still at 0 once the frame is
        // refused.
        const auto counts = std::array<std::int16_t, 4>{seat(0).CardCount, seat(1).CardCount, seat(2).CardCount, seat(3).CardCount};
        const int restoresBefore = static_cast<int>(fakes.lobby.receivedNumbers(kLobby).size());
        feed(c.frame());
        EXPECT_EQ(game().LayoutEnds, savedEnds);
        EXPECT_EQ((std::array<std::int16_t, 4>{seat(0).CardCount, seat(1).CardCount, seat(2).CardCount, seat(3).CardCount}), counts);
        EXPECT_TRUE(sent().empty());
        (void)restoresBefore;
        client.table.custom = savedCustom;
    }
    // The hand goes on: the next good frame is handled.
    feed(TurnFrame(TurnPlay, 1, 8, {S, 8, 61}));
    // The right seat goes from thirteen cards to twelve, and the upper end of the spades column
    // from 8 to 9.
    EXPECT_EQ(seat(3).CardCount, 12);
    EXPECT_EQ(game().LayoutEnds[1], 9);
    EXPECT_TRUE(client.core.MyTurn);
}

TEST_F(Malformed, RandomFramesAfterADealNeitherCrashNorCorrupt)
{
    // A fixed seed repeats the same frames in each run with the same library, so a failure can be
    // reproduced.
    std::mt19937 random(20240607);
    std::uniform_int_distribution<int> byte(0, 255);
    // Taken in turn by n % 5, so 900 of the 1500 frames are turn frames and 300 each have number 1
    // and number 20.
    const std::uint8_t numbers[] = {1, 2, 2, 2, 20};
    constexpr int kFrames = 1500;
    for (int n = 0; n < kFrames; ++n) {
        GameFrame f{};
        for (auto& b : f) b = static_cast<std::uint8_t>(byte(random));
        f[frame::MsgNo] = numbers[n % 5];
        // Turn frames mostly of known kinds and seats, so that some get past the checks.
        if (f[3] == 2) {
            const std::uint8_t kinds[] = {0, 1, 2, 4, 10};
            const std::uint8_t bits[] = {1, 2, 4, 8};
            f[8] = kinds[byte(random) % 5];
            f[6] = bits[byte(random) % 4];
            f[9] = bits[byte(random) % 4];
            f[14] = static_cast<std::uint8_t>(1 + byte(random) % 13);
            f[15] = bits[byte(random) % 4];
            if (byte(random) % 4) f[16] = 0;
        }
        feed(f);
        sent();
        for (int r = 0; r <= 3; ++r) {
            // The hand is never dealt again by the test, so damage would build up from frame to
            // frame; the assertion stops at the first frame that takes a count out of its slots.
            ASSERT_GE(seat(r).CardCount, 0);
            ASSERT_LE(seat(r).CardCount, kCardSlots);
        }
        ASSERT_LE(game().PlayableCards[0], kPlayableMax);
    }
}

}  // namespace
}  // namespace pexadu::testing
