// The schedules' shared parts: what each side holds of the table, the server's frames and the
// client's moves as the oracle keeps them, the client's composition, and the schedule itself,
// whose server side (ScheduleServer.cpp), client under test (ScheduleClient.cpp), checks after
// each frame (ScheduleChecks.cpp) and driver (ScheduleOracle.cpp) live in files of their own.
#pragma once

#include "ScheduleOracle.h"

#include <algorithm>
#include <array>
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

int RowOf(std::uint8_t suit);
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
};

enum class Role { Deal, Open, Act, Repeat };

struct Outgoing {
    GameFrame frame{};
    Role role = Role::Act;
    int hand = 0;
    int actor = -1;     // the seat that acted (Act)
    int endsTurn = -1;  // the frame naming the player whose turn this act ended
    bool forced = false;
    bool settledBefore = false;  // the table was reset for the next hand before this deal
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
    int arrivedAtSend = 0;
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

    // ---- the server (ScheduleServer.cpp)
    Truth truthNow() const;
    int send(GameFrame f, Role role, int actor, const std::string& what);
    void deal();
    void scheduleServer();
    void serverAct(int seat, bool forced);
    void skipPlayer();
    void botActs(int seat);
    void announce(const ds::TurnEvent& e, int actor, bool forced);
    void maybeRepeat();
    void receive(const Move& m);
    void cancelServerTimer() { ++serverTimer_; }
    template <typename F>
    void serverAt(std::int64_t at, F f)
    {
        const int gen = ++serverTimer_;
        table_->fakes.loop.schedule(at, [this, gen, f] {
            if (gen == serverTimer_ && !stopped_) f();
        });
    }
    int latency() { return pick(0, maxLatency_); }

    // ---- the client under test (ScheduleClient.cpp) and the checks (ScheduleChecks.cpp)
    void install();
    void afterDispatch(int i);
    void scanRing(int attributed);
    void afterTick();
    int lastReal(int upTo) const;
    View shown();
    View expected(int i) const;
    void checkView(const char* when);
    void checkTurn(int i);
    void checkKeepsTurn();
    void planTurn(int i);
    void playerActs(int turn, int style);
    void noise();
    void topLevel(const std::function<void()>& act, const char* name);
    Client& client() { return table_->client; }
    MainFormModel& form() { return table_->form(); }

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
    int cutAfter_ = 0;
    int ownTurn_ = -1;  // the frame that named the player for the turn the server waits on
    int serverTimer_ = 0;
    bool patient_ = true;
    int patientTurn_ = -1;
    bool nextSettled_ = false;  // the next deal comes after a settlement
    int maxLatency_ = 0;
    ds::HandRules rules_;
    std::set<int> skipped_;  // the player's turns the server passed over
    int botMax_ = 0;
    int quickBots_ = 0;  // the next bot acts come at once
    int seconds_ = 5;
    std::int64_t lastArrival_ = 0;
    std::vector<Outgoing> out_;
    int arrived_ = 0;

    // Client.
    int dispatched_ = 0;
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
};

}  // namespace pexadu::testing::schedule
