// An action the player queued (a play, or the ask of a turn with nothing that fits) that has not
// left the send ring yet when the server's frame ending its turn is dispatched: the server would
// refuse it, so it never goes out, and what waits with it for the server goes out as it stood.
#include "tests/support/LogLines.h"

#include "OwnTurnFixture.h"
#include "core/Protocol.h"
#include "core/TextHelpers.h"

namespace pexadu::testing {
namespace {

struct LateAction : OwnTurnFixture {
    void TestBody() override {}
};

TEST(LateActions, AnActionWaitingWhenItsTurnEndsIsNeverSentAndWhatWaitsWithItIs)
{
    struct Row {
        const char* name;
        GameFrame end;
        std::vector<std::pair<int, int>> hand;  // (suit, face) in slot order
        std::vector<int> spades;  // the faces on the spades column
    };
    const Row rows[] = {
        // The server's own play for the player, of the card he queued: the link was down, so the
        // queued action was never what the server took.
        {"the server plays the same card for the player", TurnFrame(TurnPlay, 2, 1, {S, 8, 15}), {{S, 6}, {H, 7}, {H, 3}, {C, 2}, {D, 4}}, {7, 8}},
        {"the server plays another card for the player", TurnFrame(TurnPlay, 2, 1, {S, 6, 16}), {{S, 8}, {H, 7}, {H, 3}, {C, 2}, {D, 4}}, {6, 7}},
        {"the server has the player give the card instead", TurnFrame(TurnGive, 1, 4, {S, 8, 15}), {{S, 6}, {H, 7}, {H, 3}, {C, 2}, {D, 4}}, {7}},
        {"the server asks for the player", TurnFrame(TurnAsk, 2, 1), {{S, 8}, {S, 6}, {H, 7}, {H, 3}, {C, 2}, {D, 4}}, {7}},
        {"another seat's play passes the player by", TurnFrame(TurnPlay, 2, 4, {C, 7, 70}), {{S, 8}, {S, 6}, {H, 7}, {H, 3}, {C, 2}, {D, 4}}, {7}},
        {"the deal of another hand", DealFrame(1, 1, {{H, 2, 41}, {D, 3, 42}}, 78), {{H, 2}, {D, 3}}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LateAction t;
        // A chat line queued first, then the play: the link is not up yet, so both wait.
        t.client.core.PendingChat = QStringLiteral("hi");
        GameFrame chat{};
        chat[frame::MsgNo] = MsgChat;
        ASSERT_TRUE(SendFrame(t.client, chat));
        t.raise(t.slotOf(S, 8));
        judgechupai(t.client, 0);
        ASSERT_EQ(t.slotOf(S, 8), -1);

        {
            LogLines log;
            t.feed(row.end);
            EXPECT_EQ(log.got.count(QStringLiteral("action 1 not sent: the server has moved the hand on")), 1) << log.got.join('\n').toStdString();
        }
        // The play the server never took is back in its place in the hand and off its column.
        EXPECT_EQ(t.hand(), row.hand);
        std::vector<int> spades;
        for (int face = 1; face <= 13; ++face)
            if (t.form().column(GetBitIndex(static_cast<std::int16_t>(S)))->get(face - 1)->Visible) spades.push_back(face);
        EXPECT_EQ(spades, row.spades);
        t.linkUp();
        t.fakes.loop.advance(200);

        const std::vector<std::uint8_t>& wire = t.fakes.socket.sent;
        ASSERT_EQ(wire.size(), FRAME_SIZE);  // the chat line alone
        EXPECT_EQ(wire[3], 19);
        EXPECT_EQ(wire[16], 'h');
        EXPECT_EQ(wire[17], 'i');
        EXPECT_EQ(wire[18], 0);
    }
}

// The player's turn with nothing that fits asks at once; the link is down, so the ask waits with
// the chat line queued before it. The server ends that turn itself: the ask never goes out.
struct LateAsk : GameFixture {
    // Nothing fits after the seven of spades: no seven, no six or eight of spades.
    LateAsk()
    {
        seatFour();
        feed(DealFrame(1, 8, {{S, 12, 15}, {H, 10, 16}, {H, 3, 14}, {C, 2, 13}, {D, 4, 12}}));
        feed(TurnFrame(TurnOpen, 8));
        client.core.PendingChat = QStringLiteral("hi");
        GameFrame chat{};
        chat[frame::MsgNo] = MsgChat;
        SendFrame(client, chat);
        feed(TurnFrame(TurnPlay, 1, 8, {S, 7, 60}, 5));
    }
    void TestBody() override {}
};

TEST(LateActions, AnAskWaitingWhenItsTurnEndsIsNeverSentAndWhatWaitsWithItIs)
{
    const std::pair<const char*, GameFrame> rows[] = {
        {"the server asks for the player", TurnFrame(TurnAsk, 2, 1)},
        {"another seat's play passes the player by", TurnFrame(TurnPlay, 2, 4, {C, 7, 70})},
        {"the deal of another hand", DealFrame(1, 1, {{H, 2, 41}, {D, 3, 42}}, 78)},
    };
    for (const auto& [name, end] : rows) {
        SCOPED_TRACE(name);
        LateAsk t;
        ASSERT_EQ(SendBytesWaiting(t.client), 2 * 272);  // the chat line and the ask
        {
            LogLines log;
            t.feed(end);
            EXPECT_EQ(log.got.count(QStringLiteral("action 2 not sent: the server has moved the hand on")), 1) << log.got.join('\n').toStdString();
        }
        t.linkUp();
        t.fakes.loop.advance(200);

        const std::vector<std::uint8_t>& wire = t.fakes.socket.sent;
        EXPECT_EQ(wire.size(), FRAME_SIZE);  // the chat line alone
        if (wire.size() < FRAME_SIZE) continue;
        EXPECT_EQ(wire[3], 19);
        EXPECT_EQ(wire[16], 'h');
        EXPECT_EQ(wire[17], 'i');
        EXPECT_EQ(wire[18], 0);
    }
}

// The send job finds the frame that ends the action's turn still waiting: it says so as it drops
// the action.
TEST(LateActions, TheSendJobSaysWhichActionItHoldsBack)
{
    LateAction t;
    t.fakes.socket.acceptConnection();
    t.client.core.LoginWrittenOnConnection = true;
    t.client.core.TimerBong->setEnabled(true);
    t.raise(t.slotOf(S, 8));
    judgechupai(t.client, 0);
    t.fakes.socket.deliver(TurnFrame(TurnPlay, 2, 1, {S, 6, 16}));
    LogLines log;
    t.fakes.loop.advance(50);
    EXPECT_TRUE(t.fakes.socket.sent.empty());
    EXPECT_EQ(log.got.count(QStringLiteral("action 1 not sent: the server has moved the hand on")), 1) << log.got.join('\n').toStdString();
}

}  // namespace
}  // namespace pexadu::testing
