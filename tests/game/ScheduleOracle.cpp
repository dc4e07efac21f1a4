#include "ScheduleOracle.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <vector>

#include "GameFixture.h"
#include "core/TextHelpers.h"
#include "social/ChuPai.h"
#include "social/ConnectSideWindows.h"
#include "social/GiveConfirm.h"
#include "table/Resets.h"
#include "tools/devserver/Bots.h"
#include "tools/devserver/Frames.h"
#include "tools/devserver/Hand.h"

namespace pexadu::testing {
namespace {

namespace ds = devserver;

constexpr std::uint8_t kRowSuits[4] = {8, 4, 2, 1};  // the columns' order: spades, hearts, clubs, diamonds
constexpr char kRowLetters[4] = {'S', 'H', 'C', 'D'};
constexpr int kOwn = 0;  // the player's server seat; its seat bit is 1

int RowOf(std::uint8_t suit)
{
    for (int r = 0; r < 4; ++r)
        if (kRowSuits[r] == suit) return r;
    return -1;
}

std::string CardName(std::uint8_t suit, std::uint8_t face)
{
    return ds::cardText(ds::Card{suit, face, 0});
}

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

std::string Text(const View& v)
{
    std::string s;
    for (CardKey k : v.hand) s += CardName(std::uint8_t(k >> 16), std::uint8_t(k >> 8)) + "#" + std::to_string(k & 0xFF) + " ";
    s += "|";
    for (int r = 0; r < 4; ++r) {
        s += std::string(" ") + kRowLetters[r] + ":";
        if (v.columns[std::size_t(r)] == 0) s += "-";
        for (int face = 1; face <= 13; ++face)
            if (v.columns[std::size_t(r)] >> face & 1) s += std::to_string(face) + ",";
    }
    return s;
}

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

    Table()
    {
        client.table.readResource = [](std::int16_t, const QString&) -> std::optional<QByteArray> { return std::nullopt; };
        test::LayOutTable(client);
        InstallMainLoop(client);
        ConnectGameFlow(client);
        ConnectRoomNotices(client);
        ConnectKeys(client);
        ConnectSideWindows(client);
        client.core.launch.LobbyCaption = QString::fromStdString(kLobby);
        fakes.lobby.addWindow(kLobby);
        client.core.LoggedIn = true;
        // The player at seat bit 1; the others 2 (left), 4 (top), 8 (right).
        const char* const names[] = {"me", "left", "top", "right"};
        for (int s = 0; s < 4; ++s) {
            GameFrame f = UserInfoFrame(1, std::uint8_t(1u << s), names[s]);
            jiema(client, f);
        }
    }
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

    // ---- the server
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

    // ---- the client side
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
    bool nextSettled_ = false;  // the next deal comes after a settlement  // the player's turn that only the client can end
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

void Schedule::fail(const std::string& why)
{
    if (!result_.ok) return;
    result_.ok = false;
    std::ostringstream s;
    s << "schedule seed " << seed_ << " kinds " << KindsText(kinds_) << ": " << why << "\n  replay: PEXADU_SCHEDULES=" << seed_
      << ":1 PEXADU_SCHEDULE_KINDS=" << KindsText(kinds_) << "\n  last steps:\n";
    for (std::size_t k = stepCount_ > steps_.size() ? stepCount_ - steps_.size() : 0; k < stepCount_; ++k)
        s << "    " << steps_[k % steps_.size()] << "\n";
    result_.failure = s.str();
    stopped_ = true;
}

// ---- the server ------------------------------------------------------------------------------

Truth Schedule::truthNow() const
{
    Truth t;
    const ds::Hand& h = *hand_;
    for (const ds::Card& c : h.cards(kOwn)) t.view.add(c.suit, c.face, c.id);
    for (int r = 0; r < 4; ++r) {
        const auto ends = h.layout().ends(kRowSuits[r]);
        if (ends == std::array<int, 2>{7, 7}) continue;
        for (int face = ends[0] + 1; face <= ends[1] - 1; ++face) t.view.columns[std::size_t(r)] |= std::uint16_t(1u << face);
    }
    t.next = h.over() ? -1 : h.actor();
    t.giving = h.giving();
    if (t.next == kOwn) {
        t.playable = h.playable(kOwn);
        t.hand = h;
    }
    return t;
}

int Schedule::send(GameFrame f, Role role, int actor, const std::string& what)
{
    ds::stamp(f, ds::Token{7, 9}, 100 + std::uint32_t(handNo_));
    Outgoing o;
    o.frame = f;
    o.role = role;
    o.hand = handNo_;
    o.actor = actor;
    o.what = what;
    if (role == Role::Repeat) {
        o.truth = out_.back().truth;
        o.truth.hand.reset();
    } else {
        o.truth = truthNow();
    }
    const int i = int(out_.size());
    out_.push_back(std::move(o));
    const std::int64_t at = std::max(lastArrival_, now() + latency());
    lastArrival_ = at;
    step("server sends #" + std::to_string(i) + " " + what + " (arrives " + std::to_string(at) + ")");
    // Now and then the bytes lie in the socket a while before the loop announces them: only the
    // send job's poll, or the announcement, takes them in. Bytes never overtake those before them.
    const bool unannounced = chance(0.2);
    const int announceAfter = pick(0, 120);
    table_->fakes.loop.schedule(at, [this, i, unannounced, announceAfter] {
        if (stopped_) return;
        arrived_ = i + 1;
        FakeTcpSocket& socket = table_->fakes.socket;
        if (unannounced) {
            socket.arriveUnannounced(out_[std::size_t(i)].frame);
            table_->fakes.loop.schedule(now() + announceAfter, [this] {
                if (!stopped_) table_->fakes.socket.pollArrivals();
            });
            return;
        }
        socket.pollArrivals();
        socket.deliver(out_[std::size_t(i)].frame);
    });
    return i;
}

void Schedule::deal()
{
    cancelServerTimer();
    ownTurn_ = -1;
    if (handNo_ >= handsToPlay_) {
        finishing_ = true;
        return;
    }
    // A deal inside a hand has no settlement before it; one after a hand's end has, unless the
    // server leaves it out.
    const bool settled = handNo_ == 0 || nextSettled_;
    ++handNo_;
    events_ = 0;
    cutAfter_ = on(DealUnsettled) && handNo_ < handsToPlay_ && chance(0.4) ? pick(4, 40) : 1000000;
    ds::Deal d = ds::dealCards(random_, {1, 2, 3});
    hand_.emplace(d, rules_);
    std::vector<ds::Card> own = d.cards[kOwn];
    const int i = send(ds::buildDeal(ds::seatBit(kOwn), ds::seatBit(d.starter), own, ds::SettleNote{}), Role::Deal, -1,
                       "deal " + std::to_string(handNo_) + " starter " + std::to_string(d.starter) + (settled ? "" : " unsettled"));
    out_[std::size_t(i)].settledBefore = settled && handNo_ > 1;
    announce(hand_->open(), -1, false);
}

void Schedule::announce(const ds::TurnEvent& e, int actor, bool forced)
{
    std::string what = std::string(ds::turnKindText(e.kind));
    if (actor >= 0) what = "seat " + std::to_string(actor) + " " + what;
    if (e.kind != ds::TurnKind::Ask && e.kind != ds::TurnKind::Open) what += " " + ds::cardText(e.card) + "#" + std::to_string(e.card.id);
    if (forced) what += " (the server's act for the player)";
    what += " next " + std::to_string(e.next);
    const int endsTurn = actor == kOwn ? ownTurn_ : -1;
    const int i = send(ds::buildTurn(e, std::uint8_t(seconds_)), e.kind == ds::TurnKind::Open ? Role::Open : Role::Act, actor, what);
    out_[std::size_t(i)].endsTurn = endsTurn;
    out_[std::size_t(i)].forced = forced;
    ownTurn_ = out_[std::size_t(i)].truth.next == kOwn ? i : -1;
    if (e.kind == ds::TurnKind::Play || e.kind == ds::TurnKind::FinalPlay) maybeRepeat();
    scheduleServer();
}

void Schedule::maybeRepeat()
{
    if (!on(RepeatedEcho) || !chance(0.15)) return;
    // Any play of the hand, or a gift whose card has since been laid: each names a card that lies
    // on its column.
    const Truth now = truthNow();
    std::vector<int> plays;
    for (int k = 0; k < int(out_.size()); ++k) {
        const Outgoing& o = out_[std::size_t(k)];
        const std::uint8_t sub = o.frame[frame::SubType];
        if (o.hand != handNo_ || o.role != Role::Act || o.frame[frame::MsgNo] != 2) continue;
        const int row = RowOf(o.frame[15]);
        const bool laid = row >= 0 && (now.view.columns[std::size_t(row)] >> o.frame[14] & 1);
        if (sub == 1 || sub == 10 || (sub == 4 && laid)) plays.push_back(k);
    }
    if (plays.empty()) return;
    const int k = chance(0.5) ? plays.back() : plays[std::size_t(pick(0, int(plays.size()) - 1))];
    send(out_[std::size_t(k)].frame, Role::Repeat, -1, "again #" + std::to_string(k) + " (" + out_[std::size_t(k)].what + ")");
}

void Schedule::scheduleServer()
{
    // Under some giver rules two seats can pass cards to and fro for long, and the client takes
    // no gift past its 128th card picture of a hand: the run ends before, with what is on its
    // way still dispatched and checked.
    if (events_ >= 300) {
        step("server stops: the hand goes on too long");
        finishing_ = true;
        cancelServerTimer();
        return;
    }
    if (hand_->over() || (events_ >= cutAfter_ && handNo_ < handsToPlay_)) {
        if (!hand_->over()) step("server cuts the hand short");
        // After a hand's end the settlement takes the client a few seconds, unless the server
        // deals without one.
        nextSettled_ = hand_->over() && !(on(DealUnsettled) && chance(0.3));
        serverAt(now() + (nextSettled_ ? pick(2500, 4000) : pick(0, 1500)), [this] { deal(); });
        return;
    }
    const int actor = hand_->actor();
    if (actor != kOwn) {
        const int delay = quickBots_ > 0 ? pick(0, 20) : pick(0, botMax_);
        if (quickBots_ > 0) --quickBots_;
        serverAt(now() + delay, [this, actor] { botActs(actor); });
        return;
    }
    // The player's turn: a patient server waits well past the client's own clock; a hasty one
    // acts for the player at any moment of it.
    // Never the opener's turn: a server that passed over the seven of spades would leave a hand
    // that nobody can start.
    const bool skip = on(SkippedTurn) && !hand_->giving() && hand_->layout().started() && chance(0.15);
    patient_ = !skip && !(on(PassedOver) && chance(0.4));
    const std::int64_t wait = patient_ ? std::int64_t(seconds_ + 5) * 1000 + 2 * maxLatency_ : pick(0, (seconds_ + 1) * 1000 + 600);
    // A patient server's deadline is the hang check, counted from when the client dispatched
    // the frame (afterDispatch): a client that works off a backlog of frames is not hung.
    patientTurn_ = patient_ ? ownTurn_ : -1;
    if (skip) {
        serverAt(now() + wait, [this] { skipPlayer(); });
        return;
    }
    if (!patient_) serverAt(now() + wait, [this] { serverAct(kOwn, true); });
}

void Schedule::serverAct(int seat, bool forced)
{
    const ds::BotAction a = ds::chooseAction(*hand_, seat);
    const ds::Hand::Outcome o = a.kind == ds::TurnKind::Give ? hand_->give(seat, a.cardId)
                                : a.kind == ds::TurnKind::Ask ? hand_->ask(seat)
                                                              : hand_->play(seat, a.cardId);
    if (!o.event) {
        fail("the server's own act was refused: " + o.error);
        return;
    }
    if (forced) ++result_.forced;
    ++events_;
    announce(*o.event, seat, forced);
}

// A bot acts, unless the client is far behind: a server that ran on without bound would fill the
// client's receive ring (its card moves take longer than instant bots).
void Schedule::botActs(int seat)
{
    if (int(out_.size()) - dispatched_ > 40) {
        serverAt(now() + 200, [this, seat] { botActs(seat); });
        return;
    }
    serverAct(seat, false);
}

// The server passes over the player's turn without a frame, as though its action were lost.
void Schedule::skipPlayer()
{
    const ds::Hand::Outcome o = hand_->pass(kOwn);
    if (!o.event) {
        fail("the server's pass was refused: " + o.error);
        return;
    }
    step("server passes over the player's turn of #" + std::to_string(ownTurn_));
    skipped_.insert(ownTurn_);
    ++result_.forced;
    ++events_;
    ownTurn_ = -1;
    scheduleServer();
}

// An action from the client reaches the server.
void Schedule::receive(const Move& m)
{
    const std::string what = m.kind == 1 ? "play #" + std::to_string(m.cardId) : m.kind == 2 ? "ask" : "give #" + std::to_string(m.cardId);
    // The frame that ended the action's turn at the server, if it has ended.
    int ended = -1;
    for (int k = 0; k < int(out_.size()); ++k) {
        const Outgoing& o = out_[std::size_t(k)];
        if (k > m.turn && o.role != Role::Repeat) {
            ended = k;
            break;
        }
    }
    if (ended >= 0) {
        if (m.arrivedAtSend > ended) {
            fail("the client sent " + what + " for the turn of frame #" + std::to_string(m.turn) + " though frame #" +
                 std::to_string(ended) + ", which ended that turn, had reached it");
            return;
        }
        ++result_.late;
        step("server drops the late " + what + " (it crossed frame #" + std::to_string(ended) + ")");
        return;
    }
    if (skipped_.count(m.turn)) {
        ++result_.late;
        step("server drops the " + what + " of the turn it passed over");
        return;
    }
    if (m.turn != ownTurn_) {
        fail("the client's " + what + " answers frame #" + std::to_string(m.turn) + ", but the server waits on #" + std::to_string(ownTurn_));
        return;
    }
    const ds::Hand::Outcome o = m.kind == 4 ? hand_->give(kOwn, m.cardId) : m.kind == 2 ? hand_->ask(kOwn) : hand_->play(kOwn, m.cardId);
    if (!o.event) {
        fail("the server refuses the client's " + what + ": " + o.error);
        return;
    }
    ++result_.actions;
    ++events_;
    step("server takes the client's " + what);
    cancelServerTimer();
    announce(*o.event, kOwn, false);
}

// ---- the client ------------------------------------------------------------------------------

void Schedule::install()
{
    table_ = std::make_unique<Table>();
    Client& c = client();
    table_->fakes.socket.acceptConnection();
    c.core.LoginWrittenOnConnection = true;
    c.core.TimerBong->setEnabled(true);

    const Seam<void(GameFrame&)> inner = c.core.table.jiema;
    c.core.table.jiema.replace([this, inner](GameFrame& f) {
        const int i = dispatched_;
        if (i >= int(out_.size()) || f != out_[std::size_t(i)].frame) {
            fail("the client dispatched a frame the server never sent in that place (#" + std::to_string(i) + ")");
            return;
        }
        ++dispatched_;
        Outgoing& o = out_[std::size_t(i)];
        o.dispatchedMs = now();
        step(std::string(depthAct_ > 0 ? "inside a click: " : "") + "client dispatches #" + std::to_string(i) + " " + o.what);
        if (depthAct_ > 0 && o.role != Role::Repeat && o.role != Role::Deal && o.truth.next == kOwn) ++result_.namingsInMove;
        if (depthAct_ > 0 && o.role == Role::Deal) ++result_.dealsInMove;
        // The settlement's reset between two hands, where a settled deal follows one.
        if (o.settledBefore) {
            ResetTable(client());
            ResetHandState(client());
        }
        ++depthDispatch_;
        if (depthDispatch_ == 1) clickedInDispatch_ = false;
        inner(f);
        --depthDispatch_;
        afterDispatch(i);
    });
    const Seam<void()> countdown = c.core.table.turnCountdownTick;
    c.core.table.turnCountdownTick.replace([this, countdown] {
        const int attributed = dispatched_ - 1;
        const bool before = client().core.MyTurn;
        countdown();
        if (before && !client().core.MyTurn) step("the player's clock runs out");
        scanRing(attributed);
    });
    auto tick = c.core.TimerBong->onTick;
    c.core.TimerBong->onTick = [this, tick] {
        ++depthTick_;
        tick();
        --depthTick_;
        afterTick();
    };
    ringCursor_ = c.core.SendWrite;
    lastSendRead_ = c.core.SendRead;
    lastWire_ = table_->fakes.socket.sent.size();
}

int Schedule::lastReal(int upTo) const
{
    for (int k = upTo; k >= 0; --k)
        if (out_[std::size_t(k)].role != Role::Repeat) return k;
    return -1;
}

// Frames the client queued since the last look, each taken as made with what the player knew
// at frame `attributed`.
void Schedule::scanRing(int attributed)
{
    auto& core = client().core;
    while (ringCursor_ != core.SendWrite && !stopped_) {
        Move m;
        std::copy_n(core.SendRing.begin() + ringCursor_, FRAME_SIZE, m.frame.begin());
        ringCursor_ = (ringCursor_ + std::int32_t(FRAME_SIZE)) % RING_SIZE;
        m.action = m.frame[frame::MsgNo] == 3;
        if (m.action) {
            m.kind = m.frame[8];
            m.cardId = m.frame[10];
            const std::string what = m.kind == 1 ? "play #" + std::to_string(m.cardId) : m.kind == 2 ? "ask" : "give #" + std::to_string(m.cardId);
            const int j = attributed >= 0 ? lastReal(attributed) : -1;
            if (j < 0 || out_[std::size_t(j)].truth.next != kOwn || out_[std::size_t(j)].role == Role::Deal) {
                fail("the client queued " + what + " when the last frame it had (#" + std::to_string(j) + ") gave the player no turn");
                return;
            }
            // A frame the client dispatched since (inside the click's card move, say) ended the turn.
            for (int k = j + 1; k < dispatched_; ++k)
                if (out_[std::size_t(k)].role != Role::Repeat) {
                    fail("the client queued " + what + " for the turn of frame #" + std::to_string(j) + " after it had dispatched #" +
                         std::to_string(k) + " (" + out_[std::size_t(k)].what + "), which ended that turn");
                    return;
                }
            m.turn = j;
            m.hand = out_[std::size_t(j)].hand;
            for (const Move& c : committed_)
                if (c.turn == j) {
                    fail("the client queued a second action (" + what + ") for the turn of frame #" + std::to_string(j));
                    return;
                }
            // The server's rules for the hand as the player saw it.
            ds::Hand h = *out_[std::size_t(j)].truth.hand;
            const ds::Hand::Outcome o = m.kind == 4 ? h.give(kOwn, m.cardId) : m.kind == 2 ? h.ask(kOwn) : h.play(kOwn, m.cardId);
            if (!o.event) {
                fail("the client queued " + what + " for the turn of frame #" + std::to_string(j) + ", which the server refuses: " + o.error);
                return;
            }
            step("client queues " + what + " for #" + std::to_string(j));
            committed_.push_back(m);
        }
        queued_.push_back(m);
    }
}

void Schedule::afterTick()
{
    if (stopped_) return;
    auto& core = client().core;
    scanRing(dispatched_ - 1);
    auto& wire = table_->fakes.socket.sent;
    int consumed = ((core.SendRead - lastSendRead_) % RING_SIZE + RING_SIZE) % RING_SIZE / std::int32_t(FRAME_SIZE);
    lastSendRead_ = core.SendRead;
    std::size_t fresh = (wire.size() - lastWire_) / FRAME_SIZE;
    for (; consumed > 0 && !queued_.empty() && !stopped_; --consumed) {
        Move m = queued_.front();
        queued_.erase(queued_.begin());
        if (fresh > 0) {
            --fresh;
            lastWire_ += FRAME_SIZE;
            if (!m.action) continue;
            m.sentMs = now();
            m.arrivedAtSend = arrived_;
            const std::int64_t at = now() + latency();
            table_->fakes.loop.schedule(at, [this, m] {
                if (!stopped_) receive(m);
            });
            continue;
        }
        if (!m.action) continue;
        // Held back: only a frame that has reached the client and ends the action's turn allows it.
        bool ends = false;
        for (int k = m.turn + 1; k < arrived_; ++k) {
            const Outgoing& o = out_[std::size_t(k)];
            ends = ends || o.role != Role::Repeat;
        }
        if (!ends) {
            fail("the send job held back the client's action (kind " + std::to_string(m.kind) + ") for frame #" + std::to_string(m.turn) +
                 " though no frame that had reached the client ends that turn");
            return;
        }
        step("send job holds back the late action for #" + std::to_string(m.turn));
    }
    lastWire_ = wire.size();
}

View Schedule::shown()
{
    View v;
    const PlayerState& own = client().table.custom[0];
    const int held = std::clamp<int>(own.CardCount, 0, kCardSlots);
    for (int j = 0; j < held; ++j) {
        const CardSlot& slot = own.Cards[std::size_t(j)];
        const Control* card = form().cardImage0.get(slot.ImageIndex);
        if (card && card->Visible) v.add(SuitOf(slot.Code), FaceOf(slot.Code), CardIdOf(slot.Code));
    }
    for (int r = 0; r < 4; ++r) {
        ControlArray* column = form().column(GetBitIndex(kRowSuits[r]));
        for (int face = 1; face <= 13 && column; ++face)
            if (const Control* card = column->get(face - 1); card && card->Visible) v.columns[std::size_t(r)] |= std::uint16_t(1u << face);
    }
    return v;
}

// The server's word after frame i with the player's moves it has not answered.
View Schedule::expected(int i) const
{
    const int k = lastReal(i);
    View v = out_[std::size_t(k)].truth.view;
    for (const Move& m : committed_) {
        if (m.kind == 2) continue;
        for (auto it = v.hand.begin(); it != v.hand.end(); ++it)
            if ((*it & 0xFF) == m.cardId) {
                if (m.kind == 1) v.columns[std::size_t(RowOf(std::uint8_t(*it >> 16)))] |= std::uint16_t(1u << (*it >> 8 & 0xFF));
                v.hand.erase(it);
                break;
            }
    }
    return v;
}

void Schedule::checkView(const char* when)
{
    if (stopped_ || dispatched_ == 0) return;
    const View want = expected(dispatched_ - 1);
    const View got = shown();
    if (got != want) {
        std::string hidden;
        const PlayerState& own = client().table.custom[0];
        for (int j = 0; j < std::clamp<int>(own.CardCount, 0, kCardSlots); ++j) {
            const CardSlot& slot = own.Cards[std::size_t(j)];
            const Control* card = form().cardImage0.get(slot.ImageIndex);
            if (!card || !card->Visible)
                hidden += " " + CardName(SuitOf(slot.Code), FaceOf(slot.Code)) + "#" + std::to_string(CardIdOf(slot.Code)) + " (picture " +
                          std::to_string(slot.ImageIndex) + ")";
        }
        fail(std::string(when) + ": the client shows\n      " + Text(got) + "\n    where the server's word is\n      " + Text(want) +
             (hidden.empty() ? std::string() : "\n    held but hidden:" + hidden));
        return;
    }
    // Nothing but the held cards is shown of the player's pictures, and each held card is.
    const PlayerState& own = client().table.custom[0];
    const int held = std::clamp<int>(own.CardCount, 0, kCardSlots);
    std::set<int> heldPictures;
    for (int j = 0; j < held; ++j) heldPictures.insert(own.Cards[std::size_t(j)].ImageIndex);
    if (int(want.hand.size()) != held) {
        fail(std::string(when) + ": the client holds " + std::to_string(held) + " cards, " + std::to_string(want.hand.size()) + " shown as the server says");
        return;
    }
    for (int k = 0; k < form().cardImage0.size(); ++k)
        if (form().cardImage0[k].Visible && !heldPictures.count(k) && depthAct_ == 0) {
            fail(std::string(when) + ": the player's card picture " + std::to_string(k) + " is shown but holds no card of the hand");
            return;
        }
}

void Schedule::afterDispatch(int i)
{
    if (stopped_) return;
    Outgoing& o = out_[std::size_t(i)];
    scanRing(i);
    if (stopped_) return;
    // The frame answers the player's moves it ends.
    // The first frame after the one naming the player ends that turn: it confirms or puts back
    // the player's move, or shows that the server passed over the player.
    const int prev = i > 0 ? lastReal(i - 1) : -1;
    bool endsOpenTurn = o.role != Role::Repeat && prev >= 0 && out_[std::size_t(prev)].role != Role::Deal &&
                        out_[std::size_t(prev)].truth.next == kOwn;
    for (const Move& m : committed_) endsOpenTurn = endsOpenTurn && m.turn != prev;
    if (o.role == Role::Deal) committed_.clear();
    if (o.role != Role::Repeat) std::erase_if(committed_, [&](const Move& m) { return m.turn < i; });
    ++result_.frames;
    const std::string at = "after frame #" + std::to_string(i) + " (" + o.what + ")";
    checkView(at.c_str());
    if (!stopped_) checkKeepsTurn();
    if (stopped_ || o.role == Role::Repeat || o.role == Role::Deal) return;
    checkTurn(i);
    if (stopped_) return;
    // The server ended a turn the player had not acted on: nothing stays raised for it.
    if (endsOpenTurn && o.truth.next != kOwn && !clickedInDispatch_) {
        const PlayerState& own = client().table.custom[0];
        for (int j = 0; j < std::clamp<int>(own.CardCount, 0, kCardSlots); ++j)
            if (const Control* card = form().cardImage0.get(own.Cards[std::size_t(j)].ImageIndex);
                card && card->Top < client().table.HandBaseline) {
                fail(at + ": the player's turn ended, but the card of slot " + std::to_string(j) + " stays raised");
                return;
            }
    }
    if (o.truth.next == kOwn) planTurn(i);
    if (patientTurn_ == i && o.truth.next == kOwn) {
        table_->fakes.loop.schedule(now() + std::int64_t(seconds_ + 4) * 1000 + 2 * maxLatency_, [this, i] {
            if (stopped_ || ownTurn_ != i) return;
            const Client& c = client();
            fail("the player's turn (frame #" + std::to_string(i) + ") hung: nothing came from the client in " + std::to_string(seconds_ + 4) +
                 " s after it had the frame, past its own clock of " + std::to_string(seconds_) + " s (turn " + std::to_string(c.core.MyTurn) +
                 ", own clock " + std::to_string(c.game.MyTurnCountdown) + ", clock running " + std::to_string(c.core.jobs.turnTimer.flag) +
                 ", give " + std::to_string(c.game.GiveMode) + ", moves kept " + std::to_string(c.game.Mine.size()) + ")");
        });
    }
    if (chance(0.12)) noise();
}

void Schedule::checkTurn(int i)
{
    const Outgoing& o = out_[std::size_t(i)];
    const Truth& t = o.truth;
    GameState& game = client().game;
    MainFormModel& f = form();
    const std::string at = "after frame #" + std::to_string(i) + " (" + o.what + ")";
    auto framesShown = [&] {
        int n = 0;
        for (int k = 0; k <= 7; ++k) n += f.imgVarlokuang[k].Visible;
        return n;
    };
    auto expect = [&](bool ok, const std::string& what) {
        if (!ok) fail(at + ": " + what);
        return ok;
    };
    const bool myTurn = client().core.MyTurn;
    if (t.next != kOwn) {
        expect(!myTurn, "the player's turn flag is set on another seat's turn") &&
            expect(!f.Operation[0].Visible && !f.Operation[2].Visible, "the play or give button is shown on another seat's turn") &&
            expect(framesShown() == 0, "playable frames are shown on another seat's turn") &&
            expect(GiveConfirmation(client()) == nullptr, "the give confirmation is open on another seat's turn") &&
            expect(!ChuPaiVisible(client()), "the illegal-play notice is shown on another seat's turn");
        return;
    }
    if (t.giving) {
        expect(myTurn && game.GiveMode, "the player's give turn is not open") &&
            expect(f.Operation[2].Visible && f.Operation[2].Enabled && !f.Operation[0].Visible, "the give button is not offered alone") &&
            expect(framesShown() == 0, "playable frames are shown on a give turn");
        return;
    }
    if (t.playable.empty()) {
        bool asked = false;
        for (const Move& m : committed_) asked = asked || (m.turn == i && m.kind == 2);
        expect(asked, "the player holds nothing to play, but the client did not ask") &&
            expect(!myTurn && !f.Operation[0].Visible, "the turn stays open after the ask");
        return;
    }
    if (!expect(myTurn && !game.GiveMode, "the player's play turn is not open") ||
        !expect(f.Operation[0].Visible && f.Operation[0].Enabled && !f.Operation[2].Visible, "the play button is not offered alone"))
        return;
    // The framed cards are the ones the server lets the player lay.
    const PlayerState& own = client().table.custom[0];
    View framed, allowed;
    const int n = std::min<int>(game.PlayableCards[0], 8);
    for (int k = 1; k <= n; ++k)
        for (int j = 0; j < std::clamp<int>(own.CardCount, 0, kCardSlots); ++j)
            if (own.Cards[std::size_t(j)].ImageIndex == game.PlayableCards[std::size_t(k)]) {
                const CardCode code = own.Cards[std::size_t(j)].Code;
                framed.add(SuitOf(code), FaceOf(code), CardIdOf(code));
            }
    for (const ds::Card& c : t.playable) allowed.add(c.suit, c.face, c.id);
    if (!expect(framed == allowed, "the client frames " + Text(framed) + " where the server allows " + Text(allowed))) return;
    const int wantFrames = n >= 2 ? n : 0;
    if (!expect(framesShown() == wantFrames, std::to_string(framesShown()) + " playable frames shown for " + std::to_string(n) + " cards")) return;
    for (int j = 0; j < std::clamp<int>(own.CardCount, 0, kCardSlots); ++j) {
        const Control* card = f.cardImage0.get(own.Cards[std::size_t(j)].ImageIndex);
        const bool raised = card && card->Top < client().table.HandBaseline;
        const bool single = n == 1 && own.Cards[std::size_t(j)].ImageIndex == game.PlayableCards[1];
        if (!expect(raised == single, "the card of slot " + std::to_string(j) + (raised ? " is raised" : " is not raised") + " as the turn opens"))
            return;
    }
}

// While the player's turn is open and the player has not acted, the turn stays the player's.
void Schedule::checkKeepsTurn()
{
    if (stopped_ || dispatched_ == 0) return;
    const int j = lastReal(dispatched_ - 1);
    const Outgoing& o = out_[std::size_t(j)];
    if (o.role == Role::Deal || o.truth.next != kOwn || (o.truth.playable.empty() && !o.truth.giving)) return;
    for (const Move& m : committed_)
        if (m.turn == j) return;
    if (now() - o.dispatchedMs >= std::int64_t(seconds_ - 1) * 1000) return;
    if (!client().core.MyTurn) fail("the player's turn of frame #" + std::to_string(j) + " was lost before the player acted or the clock ran out");
}

void Schedule::topLevel(const std::function<void()>& act, const char* name)
{
    if (stopped_) return;
    const bool outer = depthDispatch_ == 0 && depthAct_ == 0 && depthTick_ == 0;
    if (depthDispatch_ > 0) clickedInDispatch_ = true;
    const int attributed = dispatched_ - 1;
    ++depthAct_;
    act();
    --depthAct_;
    scanRing(attributed);
    if (outer && !stopped_) {
        checkView(name);
        checkKeepsTurn();
    }
}

void Schedule::planTurn(int i)
{
    if (chance(0.3)) return;  // the clock runs out
    // Mostly at once, as a player who knows the table; now and then late, past the clock too.
    const std::int64_t at = now() + (chance(0.7) ? pick(0, 800) : pick(0, (seconds_ + 1) * 1000 + 300));
    const int style = pick(0, 99);
    table_->fakes.loop.schedule(at, [this, i, style] {
        if (!stopped_) playerActs(i, style);
    });
}

void Schedule::playerActs(int turn, int style)
{
    Client& c = client();
    MainFormModel& f = form();
    PlayerState& own = c.table.custom[0];
    auto clickable = [&](std::int16_t index) {
        const Control* card = f.cardImage0.get(index);
        return card && card->Visible && card->Enabled;
    };
    auto held = [&] { return std::clamp<int>(own.CardCount, 0, kCardSlots); };
    topLevel(
        [&] {
            // Lower what is raised, then raise the chosen card, by clicks.
            for (int j = 0; j < held(); ++j) {
                const std::int16_t k = own.Cards[std::size_t(j)].ImageIndex;
                if (clickable(k) && f.cardImage0[k].Top < c.table.HandBaseline) {
                    step("player lowers slot " + std::to_string(j));
                    CardImageMouseDown(c, k, kLeftButton);
                }
            }
            if (held() == 0) return;
            std::vector<std::int16_t> choices;
            const int n = std::min<int>(c.game.PlayableCards[0], 8);
            if (!c.game.GiveMode && n > 0 && style < 70)
                for (int k = 1; k <= n; ++k) choices.push_back(c.game.PlayableCards[std::size_t(k)]);
            if (choices.empty())
                for (int j = 0; j < held(); ++j) choices.push_back(own.Cards[std::size_t(j)].ImageIndex);
            const std::int16_t chosen = choices[std::size_t(pick(0, int(choices.size()) - 1))];
            if (!clickable(chosen)) return;
            step("player raises picture " + std::to_string(chosen));
            CardImageMouseDown(c, chosen, kLeftButton);
            if (style % 13 == 0 && held() > 1) {
                const std::int16_t other = own.Cards[std::size_t(pick(0, held() - 1))].ImageIndex;
                if (other != chosen && clickable(other)) {
                    step("player raises picture " + std::to_string(other) + " too");
                    CardImageMouseDown(c, other, kLeftButton);
                }
            }
            // The server's moves that may come inside the card's move.
            const bool current = ownTurn_ == turn && hand_ && hand_->actor() == kOwn && !c.game.GiveMode;
            if (current && on(NamingInMove) && chance(0.35)) {
                step("server acts for the player at once, its frames to come inside the move");
                cancelServerTimer();
                quickBots_ = 4;
                const int saved = maxLatency_;
                maxLatency_ = std::min(maxLatency_, 60);
                if (on(SkippedTurn) && hand_->layout().started() && chance(0.4))
                    skipPlayer();
                else
                    serverAct(kOwn, true);
                maxLatency_ = saved;
            } else if (hand_ && handNo_ < handsToPlay_ && on(DealInMove) && chance(0.08)) {
                step("server deals a new hand, to come inside the move");
                const int saved = maxLatency_;
                maxLatency_ = std::min(maxLatency_, 80);
                cutAfter_ = 0;
                nextSettled_ = false;
                deal();
                maxLatency_ = saved;
            }
            const int trigger = style % 4;
            if (trigger <= 1 && f.Operation[c.game.GiveMode ? 2 : 0].Visible && f.Operation[c.game.GiveMode ? 2 : 0].Enabled) {
                step(c.game.GiveMode ? "player presses give" : "player presses play");
                OperationClick(c, c.game.GiveMode ? 2 : 0);
            } else if (trigger == 2 && clickable(chosen)) {
                step("player right-clicks the card");
                CardImageMouseDown(c, chosen, kRightButton);
            } else {
                step("player right-clicks the table");
                TableMouseDown(c, kRightButton);
            }
        },
        "after the player's act");
    if (GiveConfirmation(c)) {
        const bool ok = style % 10 != 3;
        table_->fakes.loop.schedule(now() + pick(0, 400), [this, ok] {
            topLevel(
                [this, ok] {
                    if (!GiveConfirmation(client())) return;
                    step(ok ? "player confirms the gift" : "player cancels the gift");
                    if (ok)
                        GiveOkClick(client());
                    else
                        GiveCancelClick(client());
                },
                "after the gift's confirmation");
        });
    }
}

// A click at any moment, the player's turn or not.
void Schedule::noise()
{
    const std::int64_t at = now() + pick(0, 3000);
    const int what = pick(0, 9);
    table_->fakes.loop.schedule(at, [this, what] {
        topLevel(
            [this, what] {
                Client& c = client();
                PlayerState& own = c.table.custom[0];
                const int held = std::clamp<int>(own.CardCount, 0, kCardSlots);
                if (what < 6 && held > 0) {
                    const std::int16_t k = own.Cards[std::size_t(pick(0, held - 1))].ImageIndex;
                    const Control* card = form().cardImage0.get(k);
                    if (card && card->Visible && card->Enabled) {
                        step("player clicks picture " + std::to_string(k) + " at random");
                        CardImageMouseDown(c, k, kLeftButton);
                    }
                } else if (what < 8) {
                    step("player right-clicks the table at random");
                    TableMouseDown(c, kRightButton);
                } else if (form().Operation[0].Visible && form().Operation[0].Enabled) {
                    step("player presses play at random");
                    OperationClick(c, 0);
                }
            },
            "after a random click");
    });
}

ScheduleResult Schedule::run()
{
    install();
    seconds_ = pick(3, 4);
    maxLatency_ = std::array<int, 4>{0, 40, 150, 400}[std::size_t(pick(0, 3))];
    botMax_ = std::array<int, 4>{0, 60, 250, 600}[std::size_t(pick(0, 3))];
    handsToPlay_ = chance(0.6) ? 1 : pick(2, 3);
    rules_.maxEvents = 1000000;
    rules_.direction = chance(0.5) ? ds::Direction::Up : ds::Direction::Down;
    const int giver = pick(0, 99);
    rules_.giver = giver < 60 ? ds::GiverRule::Next : giver < 85 ? ds::GiverRule::Most : ds::GiverRule::Previous;
    step("seconds " + std::to_string(seconds_) + ", latency up to " + std::to_string(maxLatency_) + " ms, bots up to " + std::to_string(botMax_) +
         " ms, hands " + std::to_string(handsToPlay_));
    deal();
    auto& loop = table_->fakes.loop;
    // A hand that goes on for half an hour of the virtual clock has hung.
    const std::int64_t limit = loop.nowMs() + 30LL * 60 * 1000 * handsToPlay_;
    std::int64_t quietSince = -1;
    while (!stopped_ && loop.nowMs() < limit) {
        try {
            loop.advance(50);
        } catch (const std::exception& e) {
            fail(std::string("the client ended: ") + e.what());
            break;
        }
        // The run ends a while after the last hand's last frame is dispatched.
        if (!finishing_ || dispatched_ < int(out_.size())) continue;
        if (quietSince < 0) quietSince = loop.nowMs();
        if (loop.nowMs() - quietSince >= 2000) break;
    }
    if (result_.ok && loop.nowMs() >= limit) fail("the schedule did not end");
    if (result_.ok) {
        stopped_ = false;
        checkView("at the end");
        if (result_.ok && dispatched_ != int(out_.size())) fail("the client dispatched " + std::to_string(dispatched_) + " of " + std::to_string(out_.size()) + " frames");
    }
    stopped_ = true;
    return result_;
}

}  // namespace

ScheduleResult RunSchedule(std::uint32_t seed, unsigned kinds)
{
    Schedule s(seed, kinds);
    return s.run();
}

namespace {
const std::pair<const char*, unsigned> kKindNames[] = {
    {"repeat", RepeatedEcho}, {"passover", PassedOver}, {"naming", NamingInMove}, {"deal", DealInMove}, {"unsettled", DealUnsettled}, {"skip", SkippedTurn}};
}

std::string KindsText(unsigned kinds)
{
    std::string s;
    for (const auto& [name, kind] : kKindNames)
        if (kinds & kind) s += (s.empty() ? "" : ",") + std::string(name);
    return s.empty() ? "none" : s;
}

bool ParseKinds(const std::string& text, unsigned& kinds)
{
    if (text == "all") {
        kinds = kEveryKind;
        return true;
    }
    kinds = 0;
    if (text == "none") return true;
    std::stringstream in(text);
    std::string word;
    while (std::getline(in, word, ',')) {
        bool known = false;
        for (const auto& [name, kind] : kKindNames)
            if (word == name) {
                kinds |= kind;
                known = true;
            }
        if (!known) return false;
    }
    return true;
}

}  // namespace pexadu::testing
