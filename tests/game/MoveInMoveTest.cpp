// A second move made inside the wait of the first: the click's play moves its card with events
// pumped, the server's ask naming the player as giver comes in that move and puts the play back,
// and the player gives a card before the move's wait is over. Only the gift goes out.
#include "OwnTurnFixture.h"
#include "social/ConnectSideWindows.h"
#include "social/GiveConfirm.h"

namespace pexadu::testing {
namespace {

struct MoveInMove : OwnTurnFixture {
    MoveInMove() { ConnectSideWindows(client); }
    void TestBody() override {}
};

TEST(MoveInMove, AGiftMadeInsideTheClicksMoveIsTheOnlyActionSent)
{
    struct Row {
        const char* name;
        // The player's way to the give confirmation, the three of hearts raised.
        void (*openConfirmation)(MoveInMove&);
    };
    const Row rows[] = {
        {"the give button", [](MoveInMove& t) { OperationClick(t.client, 2); }},
        {"a right click on the card",
         [](MoveInMove& t) { CardImageMouseDown(t.client, t.ownPicture(t.slotOf(H, 3)).index, kRightButton); }},
        {"a right click on the table", [](MoveInMove& t) { TableMouseDown(t.client, kRightButton); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MoveInMove t;
        bool clickReturned = false;
        bool gaveInsideTheMove = false;
        t.fakes.loop.schedule(t.fakes.loop.nowMs() + 60, [&] {
            // The left seat asks; the player is to give it a card.
            GameFrame ask = TurnFrame(TurnAsk, 1, 2, {}, 15);
            jiema(t.client, ask);
            ASSERT_TRUE(t.game().GiveMode);
            ASSERT_TRUE(t.form().Operation[2].Visible);
            CardImageMouseDown(t.client, t.ownPicture(t.slotOf(H, 3)).index, kLeftButton);
            row.openConfirmation(t);
            ASSERT_NE(GiveConfirmation(t.client), nullptr);
            GiveMouseDown(t.client, give::kImgOK.left + 3, give::kImgOK.top + 3);
            gaveInsideTheMove = !clickReturned;
        });
        t.raise(t.slotOf(S, 8));
        OperationClick(t.client, 0);
        clickReturned = true;
        EXPECT_TRUE(gaveInsideTheMove);

        // The play went back: the eight of spades in the hand, first of five, at the baseline;
        // the three of hearts given; the spades column as it stood.
        EXPECT_EQ(t.hand(), (std::vector<std::pair<int, int>>{{S, 8}, {S, 6}, {H, 7}, {C, 2}, {D, 4}}));
        const Control& eight = t.ownPicture(t.slotOf(S, 8));
        EXPECT_TRUE(eight.Visible);
        EXPECT_EQ(eight.Top, t.client.table.HandBaseline);
        EXPECT_NEAR(eight.Left, 429.6, 1e-3);
        EXPECT_EQ(t.shownOwnPictures(), 5);
        EXPECT_EQ(t.shown(S), (std::vector<int>{7}));
        EXPECT_EQ(t.game().LayoutEnds, (std::array<std::int16_t, 8>{6, 8, 7, 7, 7, 7, 7, 7}));
        EXPECT_EQ(GiveConfirmation(t.client), nullptr);
        EXPECT_FALSE(t.client.core.MyTurn);

        t.fakes.socket.acceptConnection();
        t.client.core.LoginWrittenOnConnection = true;
        t.client.core.TimerBong->setEnabled(true);
        t.fakes.loop.advance(200);
        const std::vector<std::uint8_t>& wire = t.fakes.socket.sent;
        EXPECT_EQ(wire.size(), FRAME_SIZE);
        if (wire.size() < FRAME_SIZE) continue;
        GameFrame gift;
        std::copy_n(wire.begin(), FRAME_SIZE, gift.begin());
        ExpectAction(gift, ActionGive, 1, 14);
    }
}

}  // namespace
}  // namespace pexadu::testing
