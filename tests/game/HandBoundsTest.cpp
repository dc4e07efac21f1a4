// The hand's bounds are the server's word: its results end the hand for the player, whatever
// of his turn was open; a turn frame after them belongs to no hand; the hand opens once; a card
// is in one place; and a hand of any length is followed frame by frame.
#include <QtGlobal>

#include <filesystem>
#include <functional>
#include <random>
#include <set>

#include "OwnTurnFixture.h"
#include "core/Leave.h"
#include "core/Protocol.h"
#include "game/ConnectSettlement.h"
#include "social/ChuPai.h"
#include "social/ConnectSideWindows.h"
#include "social/GiveConfirm.h"

namespace pexadu::testing {
namespace {

// A hand result: the seat, its place, won or lost, the amount won or lost, the cards it holds.
GameFrame Result(std::uint8_t seatBit, std::uint8_t place, bool won, std::uint32_t amount, const std::vector<Card>& held = {})
{
    GameFrame f{};
    f[18] = static_cast<std::uint8_t>(held.size());
    for (std::size_t j = 0; j < held.size(); ++j) {
        f[20 + 4 * j] = held[j].suit;
        f[21 + 4 * j] = held[j].face;
        f[23 + 4 * j] = held[j].id;
    }
    f[frame::MsgNo] = 9;
    f[6] = seatBit;
    f[11] = 100;  // the room base, big-endian
    f[15] = 1;
    f[19] = place;
    f[156] = won ? 1 : 0;
    frame::writeLittleEndian32(f, 161, amount);
    frame::writeLittleEndian32(f, 177, amount);
    return f;
}

// The player loses 300; left, top and right win 100 each.
const std::vector<GameFrame> kSet = {Result(1, 4, false, 300), Result(2, 1, true, 100), Result(4, 2, true, 100),
                                     Result(8, 3, true, 100)};

struct Bounds : OwnTurnFixture {
    std::filesystem::path dir;

    Bounds()
    {
        // The settlement writes its record file beside the program: a folder of the test's own.
        std::random_device rd;
        dir = std::filesystem::temp_directory_path() / ("pexadu-bounds-" + std::to_string(rd()));
        std::filesystem::create_directories(dir);
        fakes.services.programDir = dir;
        ConnectSettlement(client);
        ConnectSideWindows(client);
    }
    ~Bounds() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    void TestBody() override {}

    void linkUp()
    {
        fakes.socket.acceptConnection();
        client.core.LoginWrittenOnConnection = true;
        client.core.TimerBong->setEnabled(true);
    }
    std::size_t framesOnTheWire() { return fakes.socket.sent.size() / FRAME_SIZE; }
    // The dispatcher's report of a bad frame: the lobby window restored.
    int lobbyRestores()
    {
        int n = 0;
        for (const WindowMessage& m : fakes.lobby.received(kLobby)) n += m.msg == 0x0112 && m.wParam == 0xF120;
        return n;
    }
    // A frame dispatched 60 ms into the click's card move, while the move pumps events.
    void duringTheMove(const GameFrame& frame)
    {
        client.core.TimerBong->setEnabled(true);
        fakes.loop.schedule(fakes.loop.nowMs() + 60, [this, frame] {
            GameFrame f = frame;
            jiema(client, f);
        });
    }
    void settle()
    {
        for (const GameFrame& r : kSet) feed(r);
    }
    // The same, the left seat still holding the seven of clubs and the nine of diamonds.
    void settleWithCardsLeft()
    {
        feed(kSet[0]);
        feed(Result(2, 2, false, 100, {{C, 7, 70}, {D, 9, 71}}));
        feed(Result(4, 1, true, 300));
        feed(kSet[3]);
    }
    // The player's turn as the server ends it: nothing of it is up.
    void expectTurnDown()
    {
        EXPECT_FALSE(client.core.MyTurn);
        EXPECT_FALSE(game().RightClickPlay);
        EXPECT_FALSE(game().MyTurnCountdown);
        for (int i = 0; i <= 2; ++i) EXPECT_FALSE(form().Operation[i].Visible) << "button " << i;
        for (int i = 0; i <= 7; ++i) EXPECT_FALSE(form().imgVarlokuang[i].Visible) << "frame " << i;
        EXPECT_EQ(game().PlayableCards, (std::array<std::uint8_t, 9>{}));
        for (int j = 0; j < seat(0).CardCount; ++j) EXPECT_FALSE(raised(j)) << "slot " << j;
        EXPECT_EQ(GiveConfirmation(client), nullptr);
        EXPECT_FALSE(ChuPaiVisible(client));
        EXPECT_TRUE(game().Mine.empty());
    }
};

using Hand = std::vector<std::pair<int, int>>;

// The hand's first result while the player's turn is open: the turn and every move of it end
// there, nothing of it goes out, and no input plays afterwards.
TEST(HandBounds, TheHandsFirstResultEndsThePlayersTurnAndEveryMoveOfIt)
{
    struct Row {
        const char* name;
        std::function<void(Bounds&)> open;  // what the turn has up; the first result comes meanwhile or after
        Hand hand;
        std::vector<int> spades, hearts;
    };
    const Row rows[] = {
        {"a play turn, two cards raised and the notice up",
         [](Bounds& t) {
             t.raise(t.slotOf(S, 6));
             t.raise(t.slotOf(H, 3));
             judgechupai(t.client, 0);
             ASSERT_TRUE(ChuPaiVisible(t.client));
             t.feed(kSet[1]);
         },
         {{S, 8}, {S, 6}, {H, 7}, {H, 3}, {C, 2}, {D, 4}}, {7}, {}},
        {"a give turn, the confirmation open",
         [](Bounds& t) {
             t.feed(TurnFrame(TurnPlay, 2, 1, {S, 6, 16}));  // the server plays for the player
             t.feed(TurnFrame(TurnAsk, 1, 2, {}, 5));        // the left seat asks the player
             t.raise(t.slotOf(D, 4));
             TableMouseDown(t.client, kRightButton);
             ASSERT_NE(GiveConfirmation(t.client), nullptr);
             t.feed(kSet[1]);
         },
         {{S, 8}, {H, 7}, {H, 3}, {C, 2}, {D, 4}}, {6, 7}, {}},
        {"a click's card in its move",
         [](Bounds& t) {
             t.duringTheMove(kSet[1]);
             t.play(S, 8);
         },
         {{S, 8}, {S, 6}, {H, 7}, {H, 3}, {C, 2}, {D, 4}}, {7}, {}},
        {"a click's action queued, the link down",
         [](Bounds& t) {
             t.play(H, 7);
             t.feed(kSet[1]);
         },
         {{S, 8}, {S, 6}, {H, 3}, {C, 2}, {D, 4}}, {7}, {7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bounds t;
        row.open(t);
        t.expectTurnDown();
        EXPECT_EQ(t.hand(), row.hand);
        EXPECT_EQ(t.shownOwnPictures(), static_cast<int>(row.hand.size()));
        EXPECT_EQ(t.shown(S), row.spades);
        EXPECT_EQ(t.shown(H), row.hearts);

        // Every way of playing, two seconds on: nothing plays, nothing is laid, nothing goes out.
        t.linkUp();
        t.seconds(2);
        t.raise(t.slotOf(H, 3));
        TableMouseDown(t.client, kRightButton);
        CardImageMouseDown(t.client, t.seat(0).Cards[static_cast<std::size_t>(t.slotOf(H, 3))].ImageIndex, kRightButton);
        OperationClick(t.client, 0);
        OperationClick(t.client, 2);
        t.seconds(20);
        EXPECT_EQ(t.framesOnTheWire(), 0u);
        EXPECT_EQ(t.hand(), row.hand);
        EXPECT_EQ(t.shown(S), row.spades);
        EXPECT_EQ(t.shown(H), row.hearts);
        EXPECT_EQ(GiveConfirmation(t.client), nullptr);
    }
}

// A card stopped in its move by the results stays where its slot has it in the hand.
TEST(HandBounds, ACardStoppedInItsMoveByTheResultsStaysAtItsPlaceInTheHand)
{
    Bounds t;
    const float left = t.ownPicture(t.slotOf(S, 8)).Left;
    ASSERT_FLOAT_EQ(left, 300.0f);
    t.duringTheMove(kSet[0]);
    t.play(S, 8);
    ASSERT_EQ(t.slotOf(S, 8), 0);
    const Control& card = t.ownPicture(0);
    EXPECT_TRUE(card.Visible);
    EXPECT_FLOAT_EQ(card.Left, 300.0f);
    EXPECT_EQ(card.Top, t.client.table.HandBaseline);
    EXPECT_FLOAT_EQ(t.ownPicture(t.slotOf(S, 6)).Left, 319.8f);
}

// A result waiting to be dispatched ends the turn the player's action answers, as a waiting turn
// frame does: the send job holds the action back, and the time-out plays nothing.
TEST(HandBounds, AResultWaitingHoldsBackThePlayersAction)
{
    {
        SCOPED_TRACE("a click's play queued");
        Bounds t;
        t.linkUp();
        t.play(S, 8);
        t.fakes.socket.deliver(kSet[2]);
        t.fakes.loop.advance(50);
        EXPECT_EQ(t.framesOnTheWire(), 0u);
    }
    {
        SCOPED_TRACE("the turn's time-out");
        Bounds t;
        t.linkUp();
        t.seconds(5);  // the clock shows 0; the time-out comes a second later
        t.fakes.socket.arriveUnannounced(kSet[2]);
        t.seconds(1);
        t.fakes.loop.advance(200);
        EXPECT_EQ(t.framesOnTheWire(), 0u);
        EXPECT_EQ(t.hand(), (Hand{{S, 8}, {S, 6}, {H, 7}, {H, 3}, {C, 2}, {D, 4}}));
        EXPECT_EQ(t.shown(S), (std::vector<int>{7}));
    }
}

// After the hand's results no turn frame belongs to a hand: it is dropped as a bad frame, starts
// no clock and changes nothing, and the next hand opens on an empty table.
TEST(HandBounds, ATurnFrameAfterTheResultsIsDroppedAndTheNextHandOpensOnAnEmptyTable)
{
    // Each would be taken in the hand: the left seat holds the cards the frames name.
    const std::pair<const char*, GameFrame> rows[] = {
        {"another seat's play naming the player", TurnFrame(TurnPlay, 1, 2, {C, 7, 70}, 5)},
        {"another seat's ask naming the player to give", TurnFrame(TurnAsk, 1, 2, {}, 5)},
        {"a gift to the player", TurnFrame(TurnGive, 2, 1, {H, 1, 40}, 5)},
    };
    for (const auto& [name, late] : rows) {
        SCOPED_TRACE(name);
        Bounds t;
        t.client.core.TimerBong->setEnabled(true);
        t.settleWithCardsLeft();
        ASSERT_EQ(t.client.core.HandNumber, 1);
        ASSERT_EQ(t.form().Number.Caption, QStringLiteral("12"));
        const int restores = t.lobbyRestores();
        t.feed(late);
        EXPECT_EQ(t.lobbyRestores(), restores + 1);
        t.expectTurnDown();
        EXPECT_FALSE(t.game().GiveMode);
        EXPECT_EQ(t.hand(), (Hand{{S, 8}, {S, 6}, {H, 7}, {H, 3}, {C, 2}, {D, 4}}));
        EXPECT_EQ((std::array<int, 3>{t.seat(1).CardCount, t.seat(2).CardCount, t.seat(3).CardCount}), (std::array<int, 3>{2, 0, 0}));
        EXPECT_FALSE(t.form().Dianpai2[6].Visible);
        // The continue countdown alone counts the seconds.
        t.seconds(6);
        EXPECT_EQ(t.form().Number.Caption, QStringLiteral("6"));
        t.seconds(7);
        const auto out = t.sent();
        ASSERT_EQ(out.size(), 1u);
        EXPECT_EQ(out[0][3], 16);  // ready for the next hand

        t.feed(DealFrame(1, 1, {{S, 7, 31}, {H, 13, 32}, {D, 5, 33}}, 78));
        t.feed(TurnFrame(TurnOpen, 1, 0, {}, 15));
        EXPECT_EQ(t.game().ShownTrace, QStringLiteral("shown 7S KH 5D | S:- H:- C:- D:-"));
        EXPECT_EQ(t.shownOwnPictures(), 3);
        EXPECT_TRUE(t.client.core.MyTurn);
        EXPECT_EQ(t.game().PlayableCards[0], 1);
        EXPECT_TRUE(t.sent().empty());  // the seven of spades fits: no ask
    }
}

// The results of a hand begin a state that every deal, login reply and return to idle ends: the
// next set's first result is counted again.
TEST(HandBounds, TheResultsStateEndsAtEveryDealLoginReplyAndReturnToIdle)
{
    const std::pair<const char*, std::function<void(Bounds&)>> rows[] = {
        {"the own deal", [](Bounds& t) { t.feed(DealFrame(1, 1, {{S, 7, 31}, {H, 13, 32}}, 78)); }},
        {"another seat's deal", [](Bounds& t) { t.feed(DealFrame(2, 1, {}, 78)); }},
        {"a login reply",
         [](Bounds& t) {
             GameFrame reply{};
             reply[frame::MsgNo] = 18;
             reply[frame::Result] = 1;
             t.feed(reply);
         }},
        {"the return to idle", [](Bounds& t) { ResetToIdle(t.client); }},
    };
    for (const auto& [name, after] : rows) {
        SCOPED_TRACE(name);
        Bounds t;
        t.settle();
        ASSERT_FALSE(t.client.core.SettlementPending);
        after(t);
        ASSERT_FALSE(t.client.core.SettlementPending);
        t.feed(kSet[3]);
        EXPECT_TRUE(t.client.core.SettlementPending);
    }
}

// A gift that would put a card in two places, or that a seat gives itself, is a bad frame: the
// hand, the counts and the player's moves stay as they were.
TEST(HandBounds, AGiftOfACardThePlayerHasOrFromItsReceiverIsABadFrame)
{
    struct Row {
        const char* name;
        std::function<void(Bounds&)> before;
        GameFrame gift;
    };
    const Row rows[] = {
        {"a card the hand holds, by another id", [](Bounds&) {}, TurnFrame(TurnGive, 2, 1, {H, 3, 99})},
        {"the card of the player's gift that the server has not answered",
         [](Bounds& t) {
             t.feed(TurnFrame(TurnPlay, 2, 1, {S, 6, 16}));
             t.feed(TurnFrame(TurnAsk, 1, 2, {}, 5));
             t.raise(t.slotOf(D, 4));
             judgechupai(t.client, 0);
             ASSERT_EQ(t.game().Mine.size(), 1u);
         },
         TurnFrame(TurnGive, 2, 1, {D, 4, 12})},
        {"the player's own gift echoed with him as its receiver", [](Bounds&) {}, TurnFrame(TurnGive, 1, 1, {D, 9, 90})},
        {"another seat's gift to itself", [](Bounds&) {}, TurnFrame(TurnGive, 4, 4, {D, 9, 90})},
        {"a finisher's last card given to himself", [](Bounds&) {},
         WithFinisher(TurnFrame(TurnGive, 4, 2, {D, 9, 90}), 2, 1, 1, {{1, 6}, {4, 13}, {8, 13}})},
        {"the finisher's last-card gift sent again",
         [](Bounds& t) {
             t.feed(WithFinisher(TurnFrame(TurnGive, 4, 1, {D, 9, 90}), 2, 1, 1, {{1, 7}, {4, 13}, {8, 13}}));
             ASSERT_EQ(t.slotOf(D, 9), 6);
         },
         WithFinisher(TurnFrame(TurnGive, 4, 1, {D, 9, 90}), 2, 1, 1, {{1, 7}, {4, 13}, {8, 13}})},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Bounds t;
        row.before(t);
        t.sent();
        const Hand hand = t.hand();
        const int pictures = t.shownOwnPictures();
        const std::array<int, 4> counts{t.seat(0).CardCount, t.seat(1).CardCount, t.seat(2).CardCount, t.seat(3).CardCount};
        const std::size_t kept = t.game().Mine.size();
        const int finished = t.game().FinishedCount;
        const int restores = t.lobbyRestores();
        t.feed(row.gift);
        EXPECT_EQ(t.lobbyRestores(), restores + 1);
        EXPECT_EQ(t.hand(), hand);
        EXPECT_EQ(t.shownOwnPictures(), pictures);
        EXPECT_EQ((std::array<int, 4>{t.seat(0).CardCount, t.seat(1).CardCount, t.seat(2).CardCount, t.seat(3).CardCount}), counts);
        EXPECT_EQ(t.game().Mine.size(), kept);
        EXPECT_EQ(t.game().FinishedCount, finished);
        EXPECT_TRUE(t.sent().empty());
    }
}

// The hand opens once: its opening sent again once a card lies on a column is a bad frame, and
// the player's turn stays as the play before it left it.
TEST(HandBounds, TheOpeningSentAgainOnceACardLiesOnAColumnIsABadFrame)
{
    const std::pair<const char*, GameFrame> rows[] = {
        {"naming the player", TurnFrame(TurnOpen, 1, 0, {}, 15)},
        {"naming another seat", TurnFrame(TurnOpen, 8, 0, {}, 15)},
    };
    for (const auto& [name, opening] : rows) {
        SCOPED_TRACE(name);
        Bounds t;
        const int restores = t.lobbyRestores();
        t.feed(opening);
        EXPECT_EQ(t.lobbyRestores(), restores + 1);
        EXPECT_TRUE(t.sent().empty());  // no ask while the eight and six of spades fit
        EXPECT_TRUE(t.client.core.MyTurn);
        EXPECT_FALSE(t.game().FirstPlayPending);
        EXPECT_EQ(t.game().PlayableCards[0], 3);
        for (int i = 0; i <= 2; ++i) EXPECT_TRUE(t.form().imgVarlokuang[i].Visible) << "frame " << i;
        EXPECT_TRUE(t.form().Operation[0].Visible);
        EXPECT_EQ(t.shown(S), (std::vector<int>{7}));
    }
}

// A hand of 200 gifts to the player, each given on by the server for him, with the player's own
// plays among them: the table follows every frame, each held card in a picture of its own, and
// the giver's count is the server's.
TEST(HandBounds, ALongHandOfGiftsIsFollowedFrameByFrame)
{
    Bounds t;
    // Cards that nobody lays in this hand, passed from the top seat to the player and on.
    const std::vector<Card> passed = {{C, 13, 70}, {C, 12, 71}, {C, 11, 72}, {D, 13, 73}, {D, 12, 74}, {H, 13, 75}};
    using Cards = std::multiset<std::pair<int, int>>;
    Cards expected{{S, 8}, {S, 6}, {H, 7}, {H, 3}, {C, 2}, {D, 4}};
    auto check = [&](int gift, const char* after) {
        const std::vector<std::pair<int, int>> held = t.hand();
        EXPECT_EQ(Cards(held.begin(), held.end()), expected) << after << " of gift " << gift;
        std::set<int> pictures;
        for (int j = 0; j < t.seat(0).CardCount; ++j) {
            pictures.insert(t.seat(0).Cards[static_cast<std::size_t>(j)].ImageIndex);
            EXPECT_TRUE(t.ownPicture(j).Visible) << after << " of gift " << gift << ", slot " << j;
        }
        EXPECT_EQ(pictures.size(), held.size()) << after << " of gift " << gift;
        EXPECT_EQ(t.shownOwnPictures(), static_cast<int>(held.size())) << after << " of gift " << gift;
        EXPECT_EQ(t.seat(2).CardCount, 13) << after << " of gift " << gift;
    };
    int restores = t.lobbyRestores();
    for (int gift = 1; gift <= 200; ++gift) {
        const Card card = passed[static_cast<std::size_t>(gift) % passed.size()];
        // The top seat gives the player a card, and acts next.
        t.feed(TurnFrame(TurnGive, 4, 1, card));
        expected.insert({card.suit, card.face});
        EXPECT_EQ(t.seat(2).CardCount, 12) << "gift " << gift;
        // The server gives it back to the top seat for the player, whose turn is next.
        t.feed(TurnFrame(TurnGive, 1, 4, card));
        expected.erase(expected.find({card.suit, card.face}));
        check(gift, "the gift back");
        if (gift == 80 || gift == 160) {
            // The player plays in his turn, and the server says so.
            const Card own = gift == 80 ? Card{S, 8, 15} : Card{S, 6, 16};
            t.play(own.suit, own.face);
            t.feed(TurnFrame(TurnPlay, 4, 1, own));
            expected.erase(expected.find({own.suit, own.face}));
            check(gift, "the player's play");
        }
        t.sent();
    }
    EXPECT_EQ(t.lobbyRestores(), restores);
    EXPECT_EQ(t.form().Label3.Caption, QStringLiteral("张数：13"));
    EXPECT_EQ(t.shown(S), (std::vector<int>{6, 7, 8}));
    // The pictures are those of the deal and no more: each gift took one that a card had left.
    EXPECT_EQ(t.form().cardImage0.size(), 35);
}

}  // namespace
}  // namespace pexadu::testing
