// The schedules' shared parts: what each side holds of the table, the server's frames and the
// client's moves as the oracle keeps them, the client's composition, and the schedule itself,
// whose server side (ScheduleServer.cpp), client under test (ScheduleClient.cpp), checks after
// each frame (ScheduleChecks.cpp) and driver (ScheduleOracle.cpp) live in files of their own.
#pragma once

#include "ScheduleOracle.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "tools/devserver/Hand.h"

namespace pexadu::testing::schedule {

namespace ds = devserver;

constexpr std::uint8_t kRowSuits[4] = {8, 4, 2, 1};  // the columns' order: spades, hearts, clubs, diamonds
constexpr char kRowLetters[4] = {'S', 'H', 'C', 'D'};
constexpr int kOwn = 0;  // the player's server seat; its seat bit is 1
constexpr std::uint64_t kStartGold = 10000;  // every seat's gold as the server seats it

int RowOf(std::uint8_t suit);
// The folder of the client's record file, the same for every schedule of the process.
const std::filesystem::path& RecordFolderPath();
std::string CardName(std::uint8_t suit, std::uint8_t face);

// The table as one side holds it: the player's cards (suit, face, id) and the faces on each column.
// Cards as suit, face and id in one number, so that a hand compares as a sorted list; a column
// as a bit per face.
using CardKey = std::uint32_t;
inline CardKey Key(int suit, int face, int id) { return CardKey(suit) << 16 | CardKey(face) << 8 | CardKey(id); }
struct View {
    std::vector<CardKey> hand;  // sorted
    std::array<std::uint16_t, 4> columns{};
    bool operator==(const View&) const = default;
    void add(int suit, int face, int id) { hand.insert(std::upper_bound(hand.begin(), hand.end(), Key(suit, face, id)), Key(suit, face, id)); }
};

std::string Text(const View& v);

// The server's word after one of its frames.
struct Truth {
    View view;
    int next = -1;  // the seat that acts next; -1 when nobody does
    bool giving = false;
    std::vector<ds::Card> playable;  // the player's, when the player plays next
    std::optional<ds::Hand> hand;    // the hand as it stood, for the player's turn
    // What each other seat's count label shows, by server seat: the cards it holds, and one more
    // for the seat dealt 12, whom the client counts with 13 as the deal tells it nothing of the
    // others' cards.
    std::array<int, 4> counts{};
};

// What a frame is to the table. A deal, an opening, an act and a result change the server's word;
// the rest leave it as it stood: a frame sent again, the reconnect's reply, another seat's deal.
enum class Role { Deal, Open, Act, Result, Repeat, Reply, OtherDeal };
inline bool Changes(Role r) { return r == Role::Deal || r == Role::Open || r == Role::Act || r == Role::Result; }

struct Outgoing {
    GameFrame frame{};
    Role role = Role::Act;
    int hand = 0;
    int actor = -1;   // the seat that acted (Act)
    int seat = -1;    // the seat a result is for (Result)
    int copyOf = -1;  // a frame the server sends again after a reconnect: the one it repeats
    bool lost = false;  // cut off with the link, or sent while it was down: the client never gets it
    int wirePos = -1;   // its place among the frames handed to the client's socket
    Truth truth;
    std::int64_t dispatchedMs = -1;
    std::string what;
};

// An action the client queued, and what the player knew when it was made.
struct Move {
    GameFrame frame{};
    bool action = false;
    std::uint8_t kind = 0;
    std::uint8_t cardId = 0;
    int turn = -1;  // the frame naming the player that the action answers
    int hand = 0;
    std::int64_t sentMs = 0;
    int arrivedAtSend = 0;  // the frames handed to the client's socket when it went out
};

// One hand's settlement as the server made it, by server seat.
struct Settled {
    int hand = 0;
    std::array<std::uint64_t, 4> amount{};  // the final amount, a magnitude
    std::array<bool, 4> won{};
    std::array<std::uint64_t, 4> gold{};  // the gold after the hand
};

// A client at a laid-out table on the test services, composed as the program composes it for a
// hand. What the cards look like is no concern here, and decoding each picture would cost most of
// a schedule's time: no picture is found, and each control keeps its laid-out size.
struct Table {
    test::TableClient table;
    Client& client = table.client;
    FakeServices& fakes = table.fake;

    Table();
    MainFormModel& form() { return Form(client); }
};

class Schedule {
public:
    Schedule(std::uint32_t seed, unsigned kinds) : seed_(seed), kinds_(kinds), random_(seed) {}
    ScheduleResult run();

private:
    // ---- randomness
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random_); }
    bool chance(double p) { return std::uniform_real_distribution<double>(0.0, 1.0)(random_) < p; }
    bool on(unsigned kind) const { return (kinds_ & kind) != 0; }

    // ---- the log and faults
    void step(std::string s)
    {
        steps_[stepCount_++ % steps_.size()] = "t=" + std::to_string(now()) + " " + std::move(s);
    }
    void fail(const std::string& why);
    std::int64_t now() const { return table_->fakes.loop.nowMs(); }
    template <typename F>
    void at(std::int64_t when, F f)
    {
        table_->fakes.loop.schedule(when, [this, f] {
            if (!stopped_) f();
        });
    }

    // ---- the server (ScheduleServer.cpp)
    Truth truthNow() const;
    int send(GameFrame f, Role role, int actor, const std::string& what);
    void deliver(int i);
    void deal();
    void scheduleServer();
    void serverAct(int seat, bool forced);
    void skipPlayer();
    void botActs(int seat);
    void announce(const ds::TurnEvent& e, int actor, bool forced);
    void maybeRepeat();
    void settle();
    void sendResult(const std::vector<int>& frames, std::size_t k);
    void receive(const Move& m);
    void receiveReady();
    void cutLink();
    bool cutAllowed() const;
    void maybeCut(double p);
    void receiveReconnect(const GameFrame& request);
    bool staleAtClient(int k, int cut) const;
    int heldForClient() const;
    void cancelServerTimer() { ++serverTimer_; }
    template <typename F>
    void serverAt(std::int64_t when, F f)
    {
        const int gen = ++serverTimer_;
        table_->fakes.loop.schedule(when, [this, gen, f] {
            if (gen == serverTimer_ && !stopped_) f();
        });
    }
    int latency() { return pick(0, maxLatency_); }

    // ---- the client under test (ScheduleClient.cpp)
    void install();
    void onDispatch(GameFrame& f, const std::function<void(GameFrame&)>& inner);
    void scanRing(int attributed);
    void afterTick();
    void acceptConnection();
    void planTurn(int i);
    void playerActs(int turn, int style);
    void noise();
    void topLevel(const std::function<void()>& act, const char* name);
    Client& client() { return table_->client; }
    const Client& client() const { return table_->client; }
    MainFormModel& form() { return table_->form(); }

    // ---- the checks after each frame (ScheduleChecks.cpp)
    void afterDispatch(int i);
    int lastReal(int upTo) const;
    int endsTurnAtClient(int turn) const;
    int ringFrames() const;
    View shown();
    View expected(int i) const;
    void checkView(const char* when);
    void checkTurn(int i);
    void checkKeepsTurn();
    void checkHangs(int i, std::int64_t deadline);
    void checkCounts(const char* when);
    void checkSettlement(const char* when);
    void checkRecord(const char* when);
    void checkTable(const char* when);
    const Settled* settledAtClient(int k) const;
    void expectSettled(std::size_t n);

    std::uint32_t seed_;
    unsigned kinds_;
    std::mt19937 random_;
    std::unique_ptr<Table> table_;
    std::array<std::string, 60> steps_;  // the last steps, round
    std::size_t stepCount_ = 0;
    ScheduleResult result_;
    bool stopped_ = false;

    // Server.
    std::optional<ds::Hand> hand_;
    int handNo_ = 0;
    int handsToPlay_ = 1;
    int events_ = 0;
    int eventCap_ = 300;
    int cutAfter_ = 0;
    int ownTurn_ = -1;  // the frame that named the player for the turn the server waits on
    int serverTimer_ = 0;
    bool patient_ = true;
    int patientTurn_ = -1;
    int maxLatency_ = 0;
    ds::HandRules rules_;
    std::set<int> skipped_;  // the player's turns the server passed over
    int botMax_ = 0;
    int quickBots_ = 0;  // the next bot acts come at once
    int seconds_ = 5;
    int shortSeat_ = -1;  // the seat dealt 12 cards this hand
    std::array<std::uint64_t, 4> gold_{};
    std::vector<Settled> settled_;  // by hand, as the server settled them
    bool awaitingReady_ = false;    // the hand is settled: the next deal waits for the client's ready
    std::array<GameFrame, 4> resultFrames_{};  // the hand's results by seat, and what the log says of each
    std::array<std::string, 4> resultWhat_;
    std::int64_t lastArrival_ = 0;
    std::vector<Outgoing> out_;
    // The link: up, or lost and not yet asked back; each loss starts a new epoch, and a frame of
    // an older one still on its way is lost with it.
    bool linkUp_ = true;
    int linkEpoch_ = 0;
    bool cutPending_ = false;
    int cutAt_ = -1;           // the first frame the last loss cut off
    int dealtAtCut_ = 0;       // the hand of the last deal the client had dispatched then
    int lastReply_ = -1;       // the last reconnect's reply
    int cuts_ = 0;
    bool acceptPending_ = false;

    // Client.
    int dispatched_ = 0;  // the frame after the last one the client dispatched
    int depthDispatch_ = 0;
    int depthAct_ = 0;
    int depthTick_ = 0;
    bool clickedInDispatch_ = false;  // the player clicked inside the pumped move of a frame
    bool finishing_ = false;          // the last hand is over; what is on its way still arrives
    std::int32_t ringCursor_ = 0;
    std::int32_t lastSendRead_ = 0;
    std::size_t lastWire_ = 0;
    std::vector<Move> queued_;     // in the send ring, not yet taken by the send job
    std::vector<Move> committed_;  // the player's moves the server's frames have not answered
    std::vector<int> wire_;        // the frames handed to the client's socket, in order
    std::int64_t ringBytes_ = 0;   // the bytes the client's socket has taken into its ring
    std::int64_t linkBackMs_ = -1;  // when the client dispatched the last reconnect's reply
    // The hand the client was last dealt, the seats whose results it has of it, whether its set
    // closed and whether the client has readied itself since; and the hands it settled, in order.
    int clientHand_ = 0;
    std::set<int> clientResults_;
    bool clientClosed_ = false;
    bool clientReadied_ = false;
    std::vector<int> clientSettled_;
    // What the labels and boards show after the hands the client settled, kept until it settles
    // another; and the record file as last read.
    struct SettledView {
        std::size_t settled = std::size_t(-1);
        std::array<QString, 4> gold, total, final;
        std::array<std::vector<QString>, 4> hero;
    } want_;
    std::int64_t recordNumber_ = 0;
    std::size_t recordHands_ = 0;
};

}  // namespace pexadu::testing::schedule
