// The marks of the player's turn when the server ends it: a turn that frames all eight cards
// a hand can have playable at once leaves none of them up.
#include "GameFixture.h"

namespace pexadu::testing {
namespace {

// All four sevens laid, and the player holding the six and the eight of every suit: his turn
// frames eight cards.
struct EightFramed : GameFixture {
    EightFramed()
    {
        seatFour();
        feed(DealFrame(1, 8,
                       {{S, 8, 21}, {S, 6, 22}, {H, 8, 23}, {H, 6, 24}, {C, 8, 25}, {C, 6, 26}, {D, 8, 27}, {D, 6, 28}, {H, 2, 29}}));
        feed(TurnFrame(TurnOpen, 8));
        feed(TurnFrame(TurnPlay, 2, 8, {S, 7, 60}));
        feed(TurnFrame(TurnPlay, 4, 2, {H, 7, 61}));
        feed(TurnFrame(TurnPlay, 8, 4, {C, 7, 62}));
        feed(TurnFrame(TurnPlay, 1, 8, {D, 7, 63}, 15));
    }
    void TestBody() override {}
};

TEST(TurnMarks, ATurnOfEightFramedCardsEndedByTheServerLeavesNoFrameUp)
{
    const std::pair<const char*, GameFrame> rows[] = {
        // Every end is the player's to lay: the server's word on another seat's card stands,
        // whatever end it takes.
        {"another seat's play", TurnFrame(TurnPlay, 2, 4, {H, 13, 70})},
        {"the server's play for the player", TurnFrame(TurnPlay, 2, 1, {D, 6, 28})},
        {"the deal of another hand", DealFrame(1, 1, {{H, 2, 41}, {D, 3, 42}}, 78)},
    };
    for (const auto& [name, end] : rows) {
        SCOPED_TRACE(name);
        EightFramed t;
        ASSERT_EQ(t.game().PlayableCards[0], 8);
        for (int i = 0; i <= 7; ++i) ASSERT_TRUE(t.form().imgVarlokuang[i].Visible) << i;
        ASSERT_TRUE(t.form().Operation[0].Visible);

        t.feed(end);
        for (int i = 0; i <= 7; ++i) EXPECT_FALSE(t.form().imgVarlokuang[i].Visible) << i;
        EXPECT_EQ(t.game().PlayableCards, (std::array<std::uint8_t, 9>{}));
        for (int i = 0; i <= 2; ++i) EXPECT_FALSE(t.form().Operation[i].Visible) << i;
        EXPECT_FALSE(t.client.core.MyTurn);
    }
}

}  // namespace
}  // namespace pexadu::testing
