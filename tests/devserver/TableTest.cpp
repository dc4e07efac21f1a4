// The table with a fake timer: seating, whole hands with a client, the checks on what the
// client sends, departures and arrivals, and the link lost and restored during a hand.
#include "tools/devserver/Table.h"
#include "tools/devserver/Commands.h"
#include "tools/devserver/Settlement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace pexadu::devserver {
namespace {

// Keeps what the table sends, in order. drop() is only counted and closes nothing, so a test that
// drops a client must call onClosed itself.
struct RecordingPeer : Peer {
    std::vector<GameFrame> sent;
    int drops = 0;
    void send(const GameFrame& f) override { sent.push_back(f); }
    void drop() override { ++drops; }
    // Needs at least one frame sent. The reference is good only until the next send, which may
    // move the vector's storage.
    const GameFrame& last() const { return sent.back(); }
    // Returns copies, so the result stays valid while the table goes on sending.
    std::vector<GameFrame> of(std::uint8_t msgNo) const
    {
        std::vector<GameFrame> out;
        for (const GameFrame& f : sent)
            if (f[frame::MsgNo] == msgNo) out.push_back(f);
        return out;
    }
};

struct RecordingOutput : Output {
    std::vector<std::string> lines;
    void line(const std::string& text) override { lines.push_back(text); }
    // rfind with position 0 matches only at the start of a line. The trailing space in a prefix
    // such as "deal 1 " matters, since without it "deal 10" would match too.
    bool has(const std::string& prefix) const
    {
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    int count(const std::string& prefix) const
    {
        return int(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
};

// No time passes here: a test fires the timer by calling onTimer itself. Arming again replaces the
// earlier delay, and `ms` keeps its value after a disarm, so it means something only while `armed`
// is true.
struct FakeScheduler : Scheduler {
    bool armed = false;
    int ms = 0;
    void arm(int m) override
    {
        armed = true;
        ms = m;
    }
    void disarm() override { armed = false; }
};

GameFrame frameOf(std::uint8_t msgNo, Token token = {}, std::uint8_t seat = 0)
{
    // The frame starts zeroed, so a byte a test does not set is known to be 0.
    GameFrame f{};
    f[frame::MsgNo] = msgNo;
    f[frame::SeatBit] = seat;
    f[frame::Token] = token[0];
    f[frame::Token + 1] = token[1];
    return f;
}

GameFrame loginFrame(const char* account)
{
    GameFrame f = frameOf(MsgLogin);
    f[14] = 1;
    // The account goes in bytes 16 to 31, cut at 16 characters. "alice01" fills bytes 16 to 22 and
    // the zeros after it come from frameOf.
    for (std::size_t i = 0; account[i] && i < 16; ++i) f[16 + i] = static_cast<std::uint8_t>(account[i]);
    return f;
}

class DevserverTable : public testing::Test {
protected:
    static TableOptions options()
    {
        TableOptions o;
        // A fixed seed gives the same seats and deals on each run, so a test that needs a certain
        // kind of hand keeps getting it.
        o.seed = 11;
        return o;
    }
    DevserverTable() : DevserverTable(options()) {}
    explicit DevserverTable(TableOptions o) : table{std::move(o), out, scheduler} {}

    // Fires the timer until `done` holds or the timer is off; a bound keeps a fault from hanging.
    template <typename Done>
    bool runUntil(Done done, int limit = 5000)
    {
        // `done` is asked before each firing and once more at the end, and some callers let it act
        // for the client as well. It must therefore be fit to be called again after it has come
        // true.
        for (int i = 0; i < limit && !done(); ++i) {
            if (!scheduler.armed) return done();
            // Cleared before the call, as a real timer that has fired would be. Clearing it
            // afterwards would wipe out a new arming made inside onTimer.
            scheduler.armed = false;
            table.onTimer();
        }
        return done();
    }

    void logIn()
    {
        table.onFrame(client, loginFrame("alice01"));
        // The first frame the client receives is the login reply, which carries the token and seat
        // that clientFrame puts in later frames. Call this before using clientFrame or
        // clientsTurn.
        token = tokenOf(client.sent.front());
        seat = client.sent.front()[frame::SeatBit];
    }

    GameFrame clientFrame(std::uint8_t msgNo, std::uint8_t sub = 0, std::uint8_t cardId = 0)
    {
        GameFrame f = frameOf(msgNo, token, seat);
        f[frame::SubType] = sub;
        // Byte 10 is the card id; the default 0 sends no card, as an ask requires.
        f[10] = cardId;
        return f;
    }

    // Acts for the client as a bot would, through frames.
    void clientActs()
    {
        // Call only when clientsTurn() holds: the hand pointer is used without a check, and an
        // action out of turn would be reported as illegal.
        const int s = seatOfBit(seat);
        const BotAction a = chooseAction(*table.hand(), s);
        // Whatever is neither a play nor an ask goes out as a give, the one other action a client
        // has in a turn.
        const std::uint8_t sub = a.kind == TurnKind::Play ? ActionPlay : a.kind == TurnKind::Ask ? ActionAsk : ActionGive;
        table.onFrame(client, clientFrame(MsgAction, sub, a.cardId));
    }

    // Between hands there is no hand, and the first half of the test keeps the null pointer from
    // being used.
    bool clientsTurn() const { return table.hand() && table.hand()->actor() == seatOfBit(seat); }

    // `out` and `scheduler` must stay declared above `table`: members are built in this order, and
    // the table's constructor is handed both.
    RecordingOutput out;
    FakeScheduler scheduler;
    Table table;
    RecordingPeer client;
    Token token{};
    std::uint8_t seat = 0;
};

TEST_F(DevserverTable, SeatsTheClientWithThreeBotsAndTellsItOfEverySeat)
{
    logIn();
    ASSERT_EQ(client.sent.front()[frame::MsgNo], MsgLoginReply);
    EXPECT_EQ(client.sent.front()[frame::Result], 1);
    const auto infos = client.of(MsgUserInfo);
    ASSERT_EQ(infos.size(), 4u);
    // Byte 226 holds the bit of the seat being described. Four different bits, 1, 2, 4 and 8,
    // combine to 15, so no seat is missing and none is told twice.
    std::uint8_t described = 0;
    for (const GameFrame& f : infos) {
        EXPECT_EQ(f[frame::SeatBit], seat) << "byte 6 is the recipient's own seat";
        described |= f[226];
        EXPECT_EQ(tokenOf(f), token);
        EXPECT_EQ(f[208], f[226] == seat ? 0 : 1) << "bots sit down ready";
    }
    EXPECT_EQ(described, 15);
    EXPECT_EQ(out.count("seated "), 4);
    // The first hand waits for its start time.
    EXPECT_TRUE(scheduler.armed);
    EXPECT_EQ(scheduler.ms, 15000);
}

TEST_F(DevserverTable, TheStartCommandDealsTheFirstHandAtOnceAndOnlyThen)
{
    Commands commands(table, [] {});
    EXPECT_FALSE(commands.run("start")) << "no client yet: three seats are empty";
    logIn();
    // The start wait is still pending and the fake timer never fires by itself, so the deal that
    // follows can only come from the command.
    ASSERT_EQ(scheduler.ms, 15000);
    ASSERT_TRUE(commands.run("start"));
    ASSERT_NE(table.hand(), nullptr);
    EXPECT_TRUE(out.has("deal 1 "));
    EXPECT_EQ(client.of(MsgDeal).size(), 1u);
    EXPECT_FALSE(commands.run("start")) << "a hand runs";
    EXPECT_FALSE(commands.run("start now"));
    // The refused commands neither dealt again nor disturbed the running hand.
    EXPECT_EQ(client.of(MsgDeal).size(), 1u);
}

TEST_F(DevserverTable, AWholeHandWithTheClientEndsInFourResultsAndTheNextHandWaitsForItsReady)
{
    logIn();
    ASSERT_TRUE(runUntil([&] { return table.hand() != nullptr; }));
    const auto deals = client.of(MsgDeal);
    ASSERT_EQ(deals.size(), 1u);
    const GameFrame& deal = deals.front();
    EXPECT_EQ(deal[frame::SeatBit], seat);
    // Byte 11 is the starter's seat bit and byte 15 the number of cards dealt to the recipient.
    // The starter holds 14, so 13 is the only other count allowed here.
    EXPECT_EQ(deal[15], deal[11] == seat ? 14 : 13) << "the client never gets the short hand";
    EXPECT_EQ(frame::readLittleEndian32(deal, frame::GameId), table.gameId());
    ASSERT_EQ(client.last()[frame::MsgNo], MsgTurn);
    EXPECT_EQ(client.last()[frame::SubType], TurnOpenSub);
    // The opening turn frame follows the deal and names the starter as the seat to act.
    EXPECT_EQ(client.last()[frame::SeatBit], deal[11]);

    int own = 0;
    ASSERT_TRUE(runUntil([&] {
        // After a gift the giver keeps the turn, so the client may act twice in a row.
        for (int i = 0; i < 3 && clientsTurn(); ++i) {
            clientActs();
            // Counted so that the test cannot pass with the client idle and the server playing its
            // turns.
            ++own;
        }
        return table.hand() == nullptr;
    }));
    EXPECT_GT(own, 0);
    EXPECT_FALSE(out.has("illegal:"));
    // The client acts as soon as its turn is seen, before the timer is fired again, so its time
    // can never run out.
    EXPECT_FALSE(out.has("timeout"));
    EXPECT_TRUE(out.has("hand-end 1"));

    const auto results = client.of(MsgHandResult);
    ASSERT_EQ(results.size(), 4u);
    std::uint8_t seats = 0;
    std::vector<int> places;
    for (const GameFrame& r : results) {
        // As with the seats at login, the bits must add up to 15: one result for each seat.
        seats |= r[frame::SeatBit];
        places.push_back(r[19]);
    }
    EXPECT_EQ(seats, 15);
    // The order in which the results arrive is not part of the check, so the places are sorted
    // first.
    std::sort(places.begin(), places.end());
    EXPECT_EQ(places, (std::vector<int>{1, 2, 3, 4}));

    // The turn frames carry every card laid, and the client's actions are echoed with its seat.
    int laid = 0, ownEcho = 0;
    for (const GameFrame& f : client.of(MsgTurn)) {
        if (f[frame::SubType] == TurnPlaySub || f[frame::SubType] == TurnFinalSub) ++laid;
        if (f[9] == seat && f[frame::SubType] != TurnGiveSub) ++ownEcho;
    }
    EXPECT_GT(ownEcho, 0);
    int held = 0;
    // Byte 18 of a result is the number of cards that seat still held. Together with the cards
    // laid it must account for the whole deck.
    for (const GameFrame& r : results) held += r[18];
    EXPECT_EQ(laid + held, 52);

    // The bots get ready one by one; the deal waits for the client.
    ASSERT_TRUE(runUntil([&] { return out.count("ready ") == 3; }));
    EXPECT_EQ(client.of(MsgReadyMark).size(), 3u);
    // With the three bots ready and the client not, no timer runs: the table waits for the client
    // without a time limit.
    EXPECT_FALSE(scheduler.armed);
    GameFrame ready = clientFrame(MsgReady);
    ready[frame::Result] = 1;
    table.onFrame(client, ready);
    // The fourth ready completes the table and starts the wait for the next deal.
    EXPECT_TRUE(scheduler.armed);
    ASSERT_TRUE(runUntil([&] { return table.hand() != nullptr; }));
    EXPECT_TRUE(out.has("deal 2 "));
}

// A room of wealth multiple 5 with a 5% service fee, as the demo runs.
class DevserverWealthTable : public DevserverTable {
protected:
    // Static because it is called while the base class is still being built. It starts from
    // options(), so the seed is the same as in the other table tests.
    static TableOptions wealthOptions()
    {
        TableOptions o = options();
        o.wealthMultiple = 5;
        o.percent = 5;
        o.roomBase = 100;
        o.startGold = 10000;
        return o;
    }
    DevserverWealthTable() : DevserverTable(wealthOptions()) {}
};

TEST_F(DevserverWealthTable, AHandsFinalAmountsAreTheMultipliedTotalLessTheWinnersFeeAndMoveTheGold)
{
    logIn();
    ASSERT_TRUE(runUntil([&] { return table.hand() != nullptr; }));
    ASSERT_TRUE(runUntil([&] {
        for (int i = 0; i < 3 && clientsTurn(); ++i) clientActs();
        return table.hand() == nullptr;
    }));
    const auto results = client.of(MsgHandResult);
    ASSERT_EQ(results.size(), 4u);
    std::array<std::int64_t, 4> moved{};
    int winners = 0;
    for (const GameFrame& r : results) {
        // Both amounts are eight bytes, lowest byte first, so the loop starts from the last byte.
        // Bytes 44, 1 and then zeros give 1 * 256 + 44 = 300.
        std::uint64_t subtotal = 0, finalAmount = 0;
        for (int i = 7; i >= 0; --i) {
            subtotal = subtotal * 256 + r[161 + std::size_t(i)];
            finalAmount = finalAmount * 256 + r[177 + std::size_t(i)];
        }
        // The base is 100 and cards are counted whole, so a subtotal is a multiple of 100.
        EXPECT_EQ(subtotal % 100, 0u);
        const bool won = r[156] == 1;
        winners += won;
        // 5 x the subtotal, of which a winner keeps 95%.
        EXPECT_EQ(finalAmount, won ? subtotal * 5 * 95 / 100 : subtotal * 5) << "seat bit " << int(r[6]);
        // A result carries the amount without a sign; byte 156, the won flag, decides whether the
        // seat's gold goes up or down. A winner with subtotal 300 gains 1425, a loser with 900
        // pays 4500.
        moved[std::size_t(seatOfBit(r[6]))] = won ? std::int64_t(finalAmount) : -std::int64_t(finalAmount);
        // The server's line says the same amount.
        EXPECT_TRUE(out.has("result " + std::to_string(seatOfBit(r[6])) + " place " + std::to_string(r[19]) +
                            " won " + (won ? "1" : "0") + " amount " + std::to_string(finalAmount)));
    }
    // Without a winner the fee would never have been put to the test.
    EXPECT_GT(winners, 0);

    // A second login on the same link hears of every seat again, with the gold the hand left.
    const std::size_t before = client.sent.size();
    table.onFrame(client, loginFrame("alice01"));
    int infos = 0;
    // Starts at `before` so that the seat descriptions from the first login, sent when nobody had
    // won or lost, are not read.
    for (std::size_t k = before; k < client.sent.size(); ++k) {
        const GameFrame& f = client.sent[k];
        if (f[frame::MsgNo] != MsgUserInfo) continue;
        ++infos;
        std::uint64_t gold = 0;
        for (int i = 7; i >= 0; --i) gold = gold * 256 + f[96 + std::size_t(i)];
        // Gold moves by the final amount and not by the total: a winner of 1425 now shows 11425.
        EXPECT_EQ(std::int64_t(gold), 10000 + moved[std::size_t(seatOfBit(f[226]))]) << "seat bit " << int(f[226]);
    }
    EXPECT_EQ(infos, 4);
}

// Base x cards, x the multiple (none counts as 1), less the winner's fee in whole coins.
TEST(DevserverSettlement, TheFinalAmountIsTheTotalLessTheWinnersFee)
{
    struct Row {
        int balance;
        std::int32_t base, multiple;
        std::uint8_t percent;
        std::uint64_t subtotal, total, finalAmount;
    };
    const Row rows[] = {
        {3, 100, 5, 5, 300, 1500, 1425},      // the demo's room, a winner
        {-9, 100, 5, 5, 900, 4500, 4500},     // a loser pays the whole total
        {2, 100, 0, 5, 200, 200, 190},        // no multiple
        {4, 100, 1, 0, 400, 400, 400},        // no fee
        {1, 7, 1, 5, 7, 7, 7},                // a fee under a coin is none
        {3, 33, 3, 10, 99, 297, 268},         // 29.7 coins of fee: 29
        {0, 100, 5, 5, 0, 0, 0},              // even
        {13, 1000000, 2147483647, 255, 13000000, 27917287411000000, 0},  // the options' largest: a fee over the total
    };
    for (const Row& r : rows) {
        // The sign of the balance decides only who pays the fee: the amounts are unsigned, and -9
        // at base 100 gives a subtotal of 900.
        const SeatAmounts a = settleSeat(r.balance, r.base, r.multiple, r.percent);
        EXPECT_EQ(a.subtotal, r.subtotal) << r.balance << " " << r.base;
        EXPECT_EQ(a.total, r.total) << r.balance << " " << r.base;
        // In the largest row the fee is 255% of the total, so the result has to stop at 0; an
        // unsigned subtraction would wrap to a huge amount. The total times 255 is about 7.1e18,
        // which still fits in a signed 64-bit number.
        EXPECT_EQ(a.finalAmount, r.finalAmount) << r.balance << " " << r.base;
    }
}

TEST_F(DevserverTable, NoHandIsDealtPastTheHandLimit)
{
    TableOptions o = options();
    o.hands = 1;
    // A second table with its own options, on the fixture's output and scheduler. runUntil drives
    // the fixture's table, so the loop for this one is written out below.
    Table t(o, out, scheduler);
    t.onFrame(client, loginFrame("alice01"));
    for (int i = 0; i < 5000 && scheduler.armed && !out.has("hands-done 1"); ++i) {
        scheduler.armed = false;
        t.onTimer();
    }
    ASSERT_TRUE(out.has("hands-done 1"));
    // logIn was not used, so the fixture's token and seat are still zero and clientFrame would
    // send the wrong ones. Both are read from the login reply instead.
    GameFrame ready = frameOf(MsgReady, tokenOf(client.sent.front()), client.sent.front()[frame::SeatBit]);
    ready[frame::Result] = 1;
    t.onFrame(client, ready);
    scheduler.armed = false;
    // The timer is fired although it is not armed, to show that even a stray tick deals no further
    // hand.
    for (int i = 0; i < 10; ++i) t.onTimer();
    EXPECT_FALSE(scheduler.armed);
    EXPECT_EQ(client.of(MsgDeal).size(), 1u);
    EXPECT_FALSE(out.has("deal 2"));
}

TEST_F(DevserverTable, WhatTheClientMayNotSendIsReportedAndChangesNothing)
{
    logIn();
    ASSERT_TRUE(runUntil([&] { return table.hand() != nullptr; }));
    ASSERT_TRUE(runUntil([&] { return clientsTurn(); }));
    const std::size_t before = client.sent.size();

    struct Case {
        const char* name;
        GameFrame frame;
        const char* expected;
    };
    const int s = seatOfBit(seat);
    const Hand& h = *table.hand();
    // Ends as the last card in the client's hand that the layout refuses. It relies on the seed
    // giving the client such a card: left at 0, it would be reported as a card not held.
    std::uint8_t unplayable = 0;
    for (const Card& c : h.cards(s))
        if (!h.layout().allows(c)) unplayable = c.id;
    GameFrame noToken = clientFrame(MsgAction, ActionPlay, h.cards(s).front().id);
    // Flipping all eight bits of the first token byte is sure to make it differ, whatever token
    // was issued.
    noToken[frame::Token] ^= 0xFF;
    GameFrame otherSeat = clientFrame(MsgAction, ActionAsk);
    // Picks a seat bit that is not the client's, whichever seat it was given.
    otherSeat[frame::SeatBit] = seat == 1 ? 2 : 1;
    GameFrame askWithCard = clientFrame(MsgAction, ActionAsk, 5);
    const Case cases[] = {
        {"no token", noToken, "without the seat's token"},
        {"another seat's bit", otherSeat, "names seat bit"},
        {"a card it does not hold", clientFrame(MsgAction, ActionPlay, 0), "does not hold"},
        {"a card the layout refuses", clientFrame(MsgAction, ActionPlay, unplayable), "does not allow"},
        {"a give without an ask", clientFrame(MsgAction, ActionGive, h.cards(s).front().id), "give out of turn"},
        {"an ask carrying a card", askWithCard, "an ask carrying"},
        {"an unknown kind", clientFrame(MsgAction, 3), "an action of kind 3"},
        {"an unknown frame", clientFrame(77), "unknown frame 77"},
        {"ready during the hand", [&] {
             GameFrame r = clientFrame(MsgReady);
             r[frame::Result] = 1;
             return r;
         }(),
         "ready during a hand"},
    };
    for (const Case& c : cases) {
        out.lines.clear();
        table.onFrame(client, c.frame);
        // The lines are cleared before each frame, so this demands exactly one report for each.
        ASSERT_EQ(out.lines.size(), 1u) << c.name;
        EXPECT_EQ(out.lines[0].rfind("illegal: ", 0), 0u) << c.name;
        EXPECT_NE(out.lines[0].find(c.expected), std::string::npos) << c.name << ": " << out.lines[0];
    }
    // No answer and no turn frame went out, and the turn is still the client's. That is also why
    // the cases can run one after another on the same hand.
    EXPECT_EQ(client.sent.size(), before);
    EXPECT_TRUE(clientsTurn());

    // A frame from a connection that never logged in.
    RecordingPeer stranger;
    out.lines.clear();
    table.onFrame(stranger, frameOf(MsgKeepAlive));
    // Even a keep-alive is refused on a connection that has no seat.
    ASSERT_EQ(out.lines.size(), 1u);
    EXPECT_NE(out.lines[0].find("without a seat"), std::string::npos);
}

TEST_F(DevserverTable, AClientWhoseTurnRunsOutIsPlayedForAfterItsCountdownAndGrace)
{
    logIn();
    ASSERT_TRUE(runUntil([&] { return clientsTurn(); }));
    // The whole allowance is armed at once, 21000 ms, and the server acts only when that single
    // timer fires.
    EXPECT_EQ(scheduler.ms, (15 + 1 + 5) * 1000);
    // The client stays silent to the end, so each of its turns is played by the server, and the
    // checks below show those acts pass as legal.
    ASSERT_TRUE(runUntil([&] { return table.hand() == nullptr; }));
    EXPECT_TRUE(out.has("timeout " + std::to_string(seatOfBit(seat))));
    EXPECT_FALSE(out.has("illegal:"));
    EXPECT_TRUE(out.has("hand-end 1"));
}

TEST_F(DevserverTable, FramesForALostClientAreHeldAndFollowItsReconnect)
{
    logIn();
    ASSERT_TRUE(runUntil([&] { return table.hand() != nullptr; }));
    for (int i = 0; i < 3 && clientsTurn(); ++i) clientActs();  // so that others act before its turn
    // The table asks for the drop, but the fake peer only counts it. The close is reported by hand
    // two lines on, as a connection would do.
    table.dropClients();
    EXPECT_EQ(client.drops, 1);
    table.onClosed(client);
    const std::size_t before = client.sent.size();
    // The bots play on while the client's turn waits for it.
    ASSERT_TRUE(runUntil([&] { return clientsTurn(); }));
    // Fires the timer whether or not it is armed. runUntil would stop at a disarmed timer and
    // prove nothing about ticks that arrive while the client is away.
    for (int i = 0; i < 20; ++i) {
        scheduler.armed = false;
        table.onTimer();
    }
    EXPECT_TRUE(clientsTurn()) << "the turn waits for the lost client";
    EXPECT_EQ(client.sent.size(), before);

    RecordingPeer back;
    // A reconnect is laid out like a login, so only the number, the token and the game id need
    // changing.
    GameFrame reconnect = loginFrame("alice01");
    reconnect[frame::MsgNo] = MsgReconnect;
    reconnect[frame::Token] = token[0];
    reconnect[frame::Token + 1] = token[1];
    frame::writeLittleEndian32(reconnect, frame::GameId, table.gameId());
    table.onFrame(back, reconnect);
    // The reply must come first, then the held frames in their original order, ending with the one
    // that gives the client its turn.
    ASSERT_GE(back.sent.size(), 2u);
    EXPECT_EQ(back.sent[0][frame::MsgNo], MsgReconnectReply);
    EXPECT_EQ(back.sent[0][frame::Result], 1);
    EXPECT_EQ(back.sent[0][frame::SeatBit], seat);
    EXPECT_EQ(back.sent[1][frame::MsgNo], MsgTurn) << "what the client missed comes after the reply";
    EXPECT_EQ(back.last()[frame::SeatBit], seat) << "the last frame names the client to act";
    // Has to be checked before the next reconnect, which adds an illegal line of its own to the
    // same output.
    EXPECT_FALSE(out.has("illegal:"));
    EXPECT_TRUE(out.has("reconnect "));

    // A reconnect carrying another game's id is reported but accepted.
    RecordingPeer again;
    frame::writeLittleEndian32(reconnect, frame::GameId, table.gameId() + 5);
    table.onFrame(again, reconnect);
    EXPECT_EQ(again.sent[0][frame::Result], 1);
    EXPECT_TRUE(out.has("illegal: seat"));
}

TEST_F(DevserverTable, ABotLeavesAtOnceBetweenHandsAndAfterTheHandDuringOne)
{
    logIn();
    const int clientSeat = seatOfBit(seat);
    // The seat after the client's, wrapping from 3 to 0, which is sure to be a bot's.
    const int bot = (clientSeat + 1) % 4;
    // The client's own seat is refused: the command removes only bots.
    EXPECT_FALSE(table.botLeave(clientSeat));
    ASSERT_TRUE(table.botLeave(bot));
    ASSERT_EQ(client.of(MsgPlayerLeft).size(), 1u);
    EXPECT_EQ(client.last()[frame::MsgNo], MsgPlayerLeft);
    EXPECT_EQ(client.last()[11], 1);
    EXPECT_EQ(client.last()[16], 'b');
    // The login had armed the wait for the first hand; the departure must cancel it.
    EXPECT_FALSE(scheduler.armed) << "no deal at a table of three";

    ASSERT_TRUE(table.botJoin());
    EXPECT_FALSE(table.botJoin()) << "the table is full again";
    const GameFrame& info = client.last();
    EXPECT_EQ(info[frame::MsgNo], MsgUserInfo);
    // The new bot takes the seat just left, the only one free, and sits down ready, so the wait
    // for the deal can start again.
    EXPECT_EQ(info[226], seatBit(bot));
    EXPECT_EQ(info[208], 1);

    ASSERT_TRUE(runUntil([&] { return table.hand() != nullptr; }));
    // Accepted at once although the bot plays on; the departure is carried out when the hand ends.
    ASSERT_TRUE(table.botLeave(bot));
    EXPECT_EQ(client.of(MsgPlayerLeft).size(), 1u) << "not during the hand";
    ASSERT_TRUE(runUntil([&] { return table.hand() == nullptr; }));
    EXPECT_EQ(client.of(MsgPlayerLeft).size(), 2u);
    EXPECT_EQ(client.last()[frame::MsgNo], MsgPlayerLeft) << "after the four results";
}

TEST_F(DevserverTable, ALaggedClientGetsTheFrameNamingItOnlyWithTheServersActForIt)
{
    logIn();
    // Asked for before any hand runs, so the request waits until the client has a turn of the play
    // kind.
    table.lagNext(Table::LagTurn::Play);
    const std::string s = std::to_string(seatOfBit(seat));
    ASSERT_TRUE(runUntil([&] { return out.has("lag " + s + " play"); }));
    const std::size_t before = client.sent.size();
    // Its turn runs out with nothing sent to it; then the naming and the act go out together.
    ASSERT_TRUE(runUntil([&] { return out.has("lag-end " + s); }));
    // Exactly two frames: the one naming the client, held back until now, and the act the server
    // made for it. They must arrive in that order.
    ASSERT_EQ(client.sent.size(), before + 2);
    const GameFrame& naming = client.sent[before];
    const GameFrame& act = client.sent[before + 1];
    EXPECT_EQ(naming[frame::MsgNo], 2);
    EXPECT_EQ(naming[frame::SeatBit], seat);
    EXPECT_EQ(act[frame::MsgNo], 2);
    // Byte 9 is the seat that acted, while the seat byte of a turn frame names the seat to act
    // next.
    EXPECT_EQ(act[9], seat);  // the play is the client's
    EXPECT_EQ(out.count("timeout " + s), 1);
    // The server's truth for the client's seat after every event: at the open, 13 or 14 cards
    // and no column.
    const auto first = std::find_if(out.lines.begin(), out.lines.end(), [&](const std::string& l) { return l.rfind("hand " + s + " ", 0) == 0; });
    // Must stop the test if no line was found, because the next check reads through `first`.
    ASSERT_NE(first, out.lines.end());
    EXPECT_NE(first->find(" | S:- H:- C:- D:-"), std::string::npos) << *first;
    ASSERT_TRUE(runUntil([&] { return table.hand() == nullptr; }));
    // One request delays one turn, though the client has more turns in the hand. "lag-end" is not
    // counted, since the prefix has a space after "lag".
    EXPECT_EQ(out.count("lag " + s), 1);
    EXPECT_FALSE(out.has("illegal:"));
}

TEST_F(DevserverTable, StallHoldsEverythingAndResumeSendsItInOrder)
{
    logIn();
    table.stall();
    // Stalling also stops the timer, so the table cannot move on while its frames are held.
    EXPECT_FALSE(scheduler.armed);
    const std::size_t before = client.sent.size();
    table.sendGarbage(std::nullopt);
    table.sendGarbage(std::uint8_t{2});
    EXPECT_EQ(client.sent.size(), before);
    table.resume();
    ASSERT_EQ(client.sent.size(), before + 2);
    const GameFrame& g = client.sent[before];
    // Garbage without a chosen number must avoid 18, 21, 22 and 29: login reply, player left,
    // forced exit and reconnect reply.
    EXPECT_NE(g[frame::MsgNo], 18);
    EXPECT_NE(g[frame::MsgNo], 21);
    EXPECT_NE(g[frame::MsgNo], 22);
    EXPECT_NE(g[frame::MsgNo], 29);
    EXPECT_EQ(tokenOf(g), token) << "the token stays right, so the link goes on";
    // The frame asked for with number 2 was the second one queued, so finding it last shows the
    // order was kept.
    EXPECT_EQ(client.last()[frame::MsgNo], 2);
    // Resuming restores the wait for the first hand that the stall had cut off.
    EXPECT_TRUE(scheduler.armed);
}

TEST_F(DevserverTable, AFifthLoginIsTurnedAwayAndALostSeatIsKeptForItsToken)
{
    TableOptions o = options();
    // Without bots all four seats are left for clients, so the table can be filled by logins
    // alone.
    o.bots = 0;
    RecordingOutput quiet;
    FakeScheduler s;
    Table t(o, quiet, s);
    RecordingPeer peers[5];
    std::uint8_t seen = 0;
    for (int i = 0; i < 4; ++i) {
        // All four use the same account, so a seat goes to a connection and not to a name.
        t.onFrame(peers[i], loginFrame("p"));
        const std::uint8_t bit = peers[i].sent.front()[frame::SeatBit];
        EXPECT_EQ(seen & bit, 0) << "seat given twice";
        seen |= bit;
    }
    EXPECT_EQ(seen, 15);
    t.onFrame(peers[4], loginFrame("late"));
    EXPECT_EQ(peers[4].last()[frame::Result], static_cast<std::uint8_t>(LoginResult::GameFailedToStart));

    const Token lostToken = tokenOf(peers[2].sent.front());
    // Read before the close, while the connection still holds its seat.
    const std::uint8_t lostSeat = t.seatBitOf(peers[2]);
    t.onClosed(peers[2]);
    RecordingPeer back;
    // No seat bit and no account are sent, so the token alone must lead back to the seat.
    GameFrame r = frameOf(MsgReconnect, lostToken);
    t.onFrame(back, r);
    EXPECT_EQ(back.sent.front()[frame::Result], 1);
    EXPECT_EQ(t.seatBitOf(back), lostSeat);

    // A token the server never issued still gets a free seat, under that token.
    TableOptions one = options();
    one.bots = 0;
    // Shares the output and scheduler with the full table, which receives nothing more from here
    // on.
    Table fresh(one, quiet, s);
    RecordingPeer stranger;
    fresh.onFrame(stranger, frameOf(MsgReconnect, Token{7, 9}));
    EXPECT_EQ(stranger.sent.front()[frame::Result], 1);
    EXPECT_EQ(tokenOf(stranger.sent.front()), (Token{7, 9}));
}

TEST(DevserverLoginReply, CarriesTheSettingsAndAnAsciiAddressOfAtMostAHundredBytes)
{
    LoginSettings settings;
    settings.timeoutLimit = 5;
    settings.countdownPreset = 7;
    // The plain part is 19 characters long, so the control character is at index 19 and comes out
    // as '?'. With the 200 letters the address is 220 long; bytes 0 to 99 are kept and byte 100
    // stays 0.
    settings.adUrl = "http://127.0.0.1/ad\x01" + std::string(200, 'x');
    const GameFrame f = buildLoginReply(LoginResult::Accepted, 4, Token{1, 2}, 0x01020304, settings);
    EXPECT_EQ(f[9], 5);
    EXPECT_EQ(f[11], 7);
    EXPECT_EQ(f[frame::Result], 1);
    EXPECT_EQ(f[frame::Body + 19], '?');
    EXPECT_EQ(f[frame::Body + 99], 'x');
    EXPECT_EQ(f[frame::Body + 100], 0);
    EXPECT_EQ(frame::readLittleEndian32(f, frame::GameId), 0x01020304u);
    EXPECT_EQ(describeFrame(f), "frame 18 seat 4 sub 0 result 1");
}

}  // namespace
}  // namespace pexadu::devserver

namespace pexadu::devserver {
namespace {

// Adds nothing to the fixture; it only gives these tests a suite name of their own.
class DevserverItemCommands : public DevserverTable {};

TEST_F(DevserverItemCommands, SendItemFramesAndTaggedChatWithTheSeatsTokenAndRefuseBadBytes)
{
    logIn();
    Commands commands(table, [] {});
    const std::size_t before = client.sent.size();
    // After the frame number come pairs of byte offset and value, and a value may be decimal or
    // hexadecimal. The token is filled in by the table.
    ASSERT_TRUE(commands.run("item 44 100=7 8=0x81"));
    ASSERT_TRUE(commands.run("item-chat"));
    ASSERT_EQ(client.sent.size(), before + 2);
    const GameFrame& item = client.sent[before];
    EXPECT_EQ(item[frame::MsgNo], 44);
    EXPECT_EQ(item[100], 7);
    EXPECT_EQ(item[8], 0x81);
    EXPECT_EQ(tokenOf(item), token);
    const GameFrame& chat = client.sent[before + 1];
    EXPECT_EQ(chat[frame::MsgNo], 19);
    // The item tag is read highest byte first, unlike the game id, so 272 is the bytes 0, 0, 1,
    // 16.
    EXPECT_EQ(frame::readBigEndian32(chat, frame::ItemTag), 272u);
    // In turn: no number, a number over 255, an offset of 272, a value that does not fit a byte,
    // and a word that is not a pair.
    for (const char* bad : {"item", "item 300", "item 44 272=1", "item 44 5=256", "item 44 x"})
        EXPECT_FALSE(commands.run(bad)) << bad;
    // A command that begins well but ends badly must send nothing at all, so the whole line has to
    // be read before a frame goes out.
    EXPECT_EQ(client.sent.size(), before + 2);
    EXPECT_EQ(out.count("item 44"), 1);
}

}  // namespace
}  // namespace pexadu::devserver
