// With the item plug-in, the result held for its end show is the fourth the set takes: a result
// sent again for a seat already in the set changes nothing, and counts for nothing.
#include "ItemFixture.h"
#include "social/ScoreBoard.h"

namespace pexadu::testing {
namespace {

using HeldResultSet = ItemFixture;

TEST_F(HeldResultSet, TheEndShowHoldsTheFourthResultTheSetTakesAndAResultSentAgainChangesNothing)
{
    start();
    feed(ResultFor(2, 1));
    feed(ResultFor(4, 2));
    feed(ResultFor(2, 1));  // the left seat's again
    feed(ResultFor(8, 3));
    EXPECT_EQ(calls("InitShowEnd"), 0);
    EXPECT_EQ(client.game.settle.EndShowHandCount, 3);
    feed(ResultFor(1, 4));
    EXPECT_EQ(calls("InitShowEnd"), 1);
    EXPECT_EQ(client.game.settle.HeldResultFrame, ResultFor(1, 4));
    feed(ResultFor(4, 2));  // the top seat's again, while the end show runs
    tick();
    ASSERT_EQ(client.core.HandNumber, 1);
    const ScoreBoardModel& score = *client.social.Score;
    ASSERT_EQ(score.State[1].Items.size(), 15u);
    EXPECT_EQ(score.State[1].Items[6], QStringLiteral("  第1名"));
    ASSERT_EQ(score.State[0].Items.size(), 15u);
    EXPECT_EQ(score.State[0].Items[6], QStringLiteral("  第4名"));

    // The set is settled: the same results again leave the board as it stands.
    feed(ResultFor(8, 3));
    feed(ResultFor(1, 4));
    tick(3);
    for (std::size_t s = 0; s < 4; ++s) EXPECT_EQ(score.State[s].count(), 15) << s;
    EXPECT_EQ(calls("InitShowEnd"), 1);
    EXPECT_EQ(client.core.HandNumber, 1);
    EXPECT_FALSE(client.core.SettlementPending);
}

}  // namespace
}  // namespace pexadu::testing
