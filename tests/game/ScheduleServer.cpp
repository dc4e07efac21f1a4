// The server's side of a schedule: the development server's own hand, bots and settlement, the
// delays of its frames on their way, the link it drops and takes up again with the frames it then
// sends again, and its answers to what the client sends.
#include "Schedule.h"

#include <algorithm>

#include "tools/devserver/Bots.h"
#include "tools/devserver/Frames.h"
#include "tools/devserver/Settlement.h"

namespace pexadu::testing::schedule {
namespace {

constexpr ds::Token kToken{7, 9};
constexpr std::int32_t kRoomBase = 100;
constexpr std::uint8_t kPercent = 5;
// A hand's frames the server sends again whole after a reconnect, at most: with the frames still
// in the client's ring they stay well inside its 128.
constexpr int kHandReplayMax = 50;
// The frames the server holds for a client that is behind or whose link is down before its bots
// wait for it.
constexpr int kHeldMax = 40;
constexpr int kCutsMax = 3;

bool IsPlayFrame(const GameFrame& f) { return f[frame::MsgNo] == 2 && (f[frame::SubType] == 1 || f[frame::SubType] == 10); }
bool IsGiftFrame(const GameFrame& f) { return f[frame::MsgNo] == 2 && f[frame::SubType] == 4; }

}  // namespace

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
    for (int s = 0; s < 4; ++s) {
        const int n = int(h.cards(s).size());
        t.counts[std::size_t(s)] = n == 0 ? 0 : s == shortSeat_ ? n + 1 : n;
    }
    return t;
}

int Schedule::send(GameFrame f, Role role, int actor, const std::string& what)
{
    ds::stamp(f, kToken, 100 + std::uint32_t(handNo_));
    Outgoing o;
    o.frame = f;
    o.role = role;
    o.hand = handNo_;
    o.actor = actor;
    o.what = what;
    // A frame that changes nothing keeps the word of the last one (it has no turn of its own).
    o.truth = Changes(role) || out_.empty() ? truthNow() : out_.back().truth;
    if (!Changes(role)) o.truth.hand.reset();
    const int i = int(out_.size());
    out_.push_back(std::move(o));
    deliver(i);
    return i;
}

void Schedule::deliver(int i)
{
    Outgoing& o = out_[std::size_t(i)];
    if (!linkUp_) {
        o.lost = true;
        step("server holds #" + std::to_string(i) + " " + o.what + ": the link is down");
        return;
    }
    const std::int64_t when = std::max(lastArrival_, now() + latency());
    lastArrival_ = when;
    step("server sends #" + std::to_string(i) + " " + o.what + " (arrives " + std::to_string(when) + ")");
    // Now and then the bytes lie in the socket a while before the loop announces them: only the
    // send job's poll, or the announcement, takes them in. Bytes never overtake those before them.
    const bool unannounced = chance(0.2);
    const int announceAfter = pick(0, 120);
    const int epoch = linkEpoch_;
    at(when, [this, i, unannounced, announceAfter, epoch] {
        // A frame still on its way when the link went is lost with it (marked so at the loss).
        if (epoch != linkEpoch_) return;
        out_[std::size_t(i)].wirePos = int(wire_.size());
        wire_.push_back(i);
        FakeTcpSocket& socket = table_->fakes.socket;
        if (unannounced) {
            socket.arriveUnannounced(out_[std::size_t(i)].frame);
            at(now() + announceAfter, [this] { table_->fakes.socket.pollArrivals(); });
            return;
        }
        socket.pollArrivals();
        socket.deliver(out_[std::size_t(i)].frame);
    });
    maybeCut(o.role == Role::Result ? 0.15 : 0.02);
}

void Schedule::deal()
{
    cancelServerTimer();
    ownTurn_ = -1;
    awaitingReady_ = false;
    if (handNo_ >= handsToPlay_) {
        finishing_ = true;
        return;
    }
    ++handNo_;
    events_ = 0;
    cutAfter_ = on(DealUnsettled) && handNo_ < handsToPlay_ && chance(0.4) ? pick(4, 40) : 1000000;
    ds::Deal d = ds::dealCards(random_, {1, 2, 3});
    shortSeat_ = -1;
    for (int s = 0; s < 4; ++s)
        if (d.cards[std::size_t(s)].size() == 12) shortSeat_ = s;
    hand_.emplace(d, rules_);
    // Now and then another seat's deal too, as a server that sends each seat's deal to every
    // client would: before the player's or after it.
    const int other = on(OtherDeal) && chance(0.3) ? pick(1, 3) : -1;
    const bool otherFirst = chance(0.5);
    auto sendOther = [&] {
        send(ds::buildDeal(ds::seatBit(other), ds::seatBit(d.starter), d.cards[std::size_t(other)], ds::SettleNote{}), Role::OtherDeal, -1,
             "deal " + std::to_string(handNo_) + " of seat " + std::to_string(other));
    };
    if (other >= 0 && otherFirst) sendOther();
    send(ds::buildDeal(ds::seatBit(kOwn), ds::seatBit(d.starter), d.cards[kOwn], ds::SettleNote{}), Role::Deal, -1,
         "deal " + std::to_string(handNo_) + " starter " + std::to_string(d.starter) + " short " + std::to_string(shortSeat_));
    if (other >= 0 && !otherFirst) sendOther();
    announce(hand_->open(), -1, false);
}

void Schedule::announce(const ds::TurnEvent& e, int actor, bool forced)
{
    std::string what = std::string(ds::turnKindText(e.kind));
    if (actor >= 0) what = "seat " + std::to_string(actor) + " " + what;
    if (e.kind != ds::TurnKind::Ask && e.kind != ds::TurnKind::Open) what += " " + ds::cardText(e.card) + "#" + std::to_string(e.card.id);
    if (e.kind == ds::TurnKind::Give) what += " to " + std::to_string(e.about);
    if (forced) what += " (the server's act for the player)";
    what += " next " + std::to_string(e.next);
    const int i = send(ds::buildTurn(e, std::uint8_t(seconds_)), e.kind == ds::TurnKind::Open ? Role::Open : Role::Act, actor, what);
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
    // Under some giver rules two seats can pass cards to and fro for long: the run ends at the
    // cap, with what is on its way still dispatched and checked.
    if (events_ == 301 && eventCap_ > 301) ++result_.longHands;
    if (events_ >= eventCap_) {
        step("server stops: the hand goes on too long");
        finishing_ = true;
        cancelServerTimer();
        return;
    }
    if (hand_->over() || (events_ >= cutAfter_ && handNo_ < handsToPlay_)) {
        if (!hand_->over()) step("server cuts the hand short");
        // A hand's end brings its results, unless the server deals without them.
        if (hand_->over() && !(on(DealUnsettled) && chance(0.3))) {
            settle();
            return;
        }
        serverAt(now() + pick(0, 1500), [this] { deal(); });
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

// The hand is over: its four results, built as the development server builds them, in seat
// order, or in any order with pauses between and now and then one sent again.
void Schedule::settle()
{
    const std::array<ds::HandResultInfo, 4> results = ds::settleHand(*hand_, kRoomBase, 0, kPercent, gold_);
    Settled s;
    s.hand = handNo_;
    for (int i = 0; i < 4; ++i) {
        const ds::HandResultInfo& r = results[std::size_t(i)];
        s.amount[std::size_t(i)] = r.finalAmount;
        s.won[std::size_t(i)] = r.won;
        resultFrames_[std::size_t(i)] = ds::buildHandResult(r);
        resultWhat_[std::size_t(i)] = "result " + std::to_string(handNo_) + " seat " + std::to_string(i) + (r.won ? " wins " : " loses ") +
                                      std::to_string(r.finalAmount) + ", gold " + std::to_string(gold_[std::size_t(i)]);
    }
    s.gold = gold_;
    settled_.push_back(s);
    std::vector<int> order{0, 1, 2, 3};
    if (on(ResultsAnyOrder)) std::shuffle(order.begin(), order.end(), random_);
    awaitingReady_ = handNo_ < handsToPlay_;
    if (!awaitingReady_) finishing_ = true;
    sendResult(order, 0);
}

void Schedule::sendResult(const std::vector<int>& seats, std::size_t k)
{
    auto sendAgain = [this](int j) {
        send(out_[std::size_t(j)].frame, Role::Repeat, -1, "again #" + std::to_string(j) + " (" + out_[std::size_t(j)].what + ")");
    };
    if (k >= seats.size()) {
        // Once the set is out, now and then one of it again: it changes nothing.
        if (on(ResultsAnyOrder) && chance(0.15)) {
            std::vector<int> sent;
            for (int j = 0; j < int(out_.size()); ++j)
                if (out_[std::size_t(j)].role == Role::Result && out_[std::size_t(j)].hand == handNo_) sent.push_back(j);
            if (!sent.empty()) sendAgain(sent[std::size_t(pick(0, int(sent.size()) - 1))]);
        }
        return;
    }
    const int seat = seats[k];
    const int i = send(resultFrames_[std::size_t(seat)], Role::Result, -1, resultWhat_[std::size_t(seat)]);
    out_[std::size_t(i)].seat = seat;
    if (on(ResultsAnyOrder) && k > 0 && chance(0.15)) {
        std::vector<int> sent;
        for (int j = 0; j < i; ++j)
            if (out_[std::size_t(j)].role == Role::Result && out_[std::size_t(j)].hand == handNo_) sent.push_back(j);
        if (!sent.empty()) sendAgain(sent[std::size_t(pick(0, int(sent.size()) - 1))]);
    }
    const std::int64_t pause = on(ResultsAnyOrder) && chance(0.5) ? pick(0, 400) : 0;
    if (pause == 0) {
        sendResult(seats, k + 1);
        return;
    }
    serverAt(now() + pause, [this, seats, k] { sendResult(seats, k + 1); });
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

// The frames the client has not dispatched yet, those the server holds for it while its link is
// down included.
int Schedule::heldForClient() const
{
    int n = 0;
    for (int k = dispatched_; k < int(out_.size()); ++k) n += !out_[std::size_t(k)].lost || (!linkUp_ && k >= cutAt_);
    return n;
}

// A bot acts, unless the client is far behind: a server that ran on without bound would fill the
// client's receive ring (its card moves take longer than instant bots).
void Schedule::botActs(int seat)
{
    if (heldForClient() > kHeldMax) {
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
    for (int k = m.turn + 1; k < int(out_.size()); ++k)
        if (Changes(out_[std::size_t(k)].role)) {
            ended = k;
            break;
        }
    if (ended >= 0) {
        if (const int e = endsTurnAtClient(m.turn); e >= 0 && out_[std::size_t(e)].wirePos >= 0 && out_[std::size_t(e)].wirePos < m.arrivedAtSend) {
            fail("the client sent " + what + " for the turn of frame #" + std::to_string(m.turn) + " though frame #" + std::to_string(e) +
                 ", which ended that turn, had reached it");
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

// The client's ready reaches the server: once the hand is settled, the next deal follows as soon
// as the bots have marked themselves ready.
void Schedule::receiveReady()
{
    if (hand_ && !hand_->over()) {
        fail("the client sent its ready during hand " + std::to_string(handNo_));
        return;
    }
    if (!awaitingReady_) {
        step("server takes a ready it does not wait for");
        return;
    }
    step("server takes the client's ready");
    ++result_.readies;
    awaitingReady_ = false;
    serverAt(now() + pick(0, botMax_ + 200), [this] { deal(); });
}

// ---- the link ------------------------------------------------------------------------------

// A loss of the link, now and then, soon after a frame goes out.
void Schedule::maybeCut(double p)
{
    if (!on(LinkLost) || cutPending_ || !linkUp_ || cuts_ >= kCutsMax || !chance(p)) return;
    cutPending_ = true;
    at(now() + pick(0, maxLatency_ + 300), [this] {
        cutPending_ = false;
        cutLink();
    });
}

// The client reconnects only while it is in a hand: the link goes only then, and never once the
// hand's results in its ring would close the set before its first attempt (it would then leave
// the table, as it must between hands). The last reconnect is over: its reply is dispatched.
bool Schedule::cutAllowed() const
{
    const Client& c = client();
    if (!c.core.InHand || !c.core.ReconnectAllowed || table_->fakes.socket.state() != TcpSocket::Connected) return false;
    if (lastReply_ >= 0 && dispatched_ <= lastReply_) return false;
    const int inRing = ringFrames();
    std::set<int> seats;
    for (int k = 0; k < inRing; ++k) {
        const Outgoing& o = out_[std::size_t(wire_[std::size_t(k)])];
        if (o.role == Role::Deal) seats.clear();
        if (o.role == Role::Result) seats.insert(o.seat);
    }
    return seats.size() < 4;
}

void Schedule::cutLink()
{
    if (!linkUp_ || !cutAllowed()) return;
    const int inRing = ringFrames();
    // Whatever is not in the client's ring is lost: what is on its way, and what lies in the
    // socket unannounced.
    int first = -1;
    bool inSocket = false;
    for (int k = 0; k < int(out_.size()); ++k) {
        Outgoing& o = out_[std::size_t(k)];
        if (o.lost || (o.wirePos >= 0 && o.wirePos < inRing)) continue;
        inSocket = inSocket || o.wirePos >= 0;
        o.lost = true;
        o.wirePos = -1;
        if (first < 0) first = k;
    }
    wire_.resize(std::size_t(inRing));
    cutAt_ = first < 0 ? int(out_.size()) : first;
    dealtAtCut_ = 0;
    for (int k = 0; k < dispatched_; ++k)
        if (!out_[std::size_t(k)].lost && out_[std::size_t(k)].role == Role::Deal) dealtAtCut_ = out_[std::size_t(k)].hand;
    FakeTcpSocket& socket = table_->fakes.socket;
    std::string how;
    // Now and then the link goes inside a frame on its way: its first bytes reach the ring, and
    // the client drops them when it connects again.
    if (first >= 0 && !inSocket && chance(0.3)) {
        const int bytes = pick(1, int(FRAME_SIZE) - 1);
        socket.deliver(std::span<const std::uint8_t>(out_[std::size_t(first)].frame.data(), std::size_t(bytes)));
        ringBytes_ -= bytes;
        how = ", " + std::to_string(bytes) + " bytes of #" + std::to_string(first) + " in";
    }
    linkUp_ = false;
    ++linkEpoch_;
    ++cuts_;
    acceptPending_ = false;
    step("server drops the link: frames from #" + std::to_string(cutAt_) + " lost" + how);
    socket.peerCloses();
}

// Whether the client, holding every frame before `cut`, takes frame k sent again for one it
// has: a card named that lies on its column, a gift to the player of a card the hand holds, the
// opening once a card lies on a column, any turn frame once a result of the hand is in, a seat's
// result again.
bool Schedule::staleAtClient(int k, int cut) const
{
    const Outgoing& o = out_[std::size_t(k)];
    const int last = lastReal(cut - 1);
    if (last < 0) return false;
    const Truth& t = out_[std::size_t(last)].truth;
    bool results = false;
    for (int j = 0; j < cut; ++j)
        results = results || (!out_[std::size_t(j)].lost && out_[std::size_t(j)].role == Role::Result && out_[std::size_t(j)].hand == o.hand);
    const auto onColumn = [&](const GameFrame& f) {
        const int row = RowOf(f[15]);
        return row >= 0 && (t.view.columns[std::size_t(row)] >> f[14] & 1) != 0;
    };
    switch (o.role) {
    case Role::Result:
        return true;  // the client has this one: each seat's result counts once a hand
    case Role::Open:
        return results || std::any_of(t.view.columns.begin(), t.view.columns.end(), [](std::uint16_t c) { return c != 0; });
    case Role::Act: {
        if (results) return true;
        if (IsPlayFrame(o.frame)) return onColumn(o.frame);
        if (!IsGiftFrame(o.frame)) return false;
        if (onColumn(o.frame)) return true;
        if (ds::seatOfBit(o.frame[9]) != kOwn) return false;
        const CardKey held = Key(o.frame[15], o.frame[14], o.frame[12]);
        return std::binary_search(t.view.hand.begin(), t.view.hand.end(), held);
    }
    default:
        return false;
    }
}

// The client's reconnect request reaches the server: its reply, then again the frames the loss
// cut off, now and then after some of the last frames the client has already (which it must
// know for its own), or the whole hand from its deal.
void Schedule::receiveReconnect(const GameFrame& request)
{
    if (linkUp_) {
        step("server takes a reconnect request on a link it holds up");
        return;
    }
    // The request carries the token of the frames the client had and the game of its last deal:
    // the one it had when the link went, or one it dispatched from its ring since.
    const std::uint32_t game = frame::readLittleEndian32(request, frame::GameId);
    bool known = false;
    for (int k = 0; k < dispatched_; ++k) {
        const Outgoing& o = out_[std::size_t(k)];
        known = known || (!o.lost && o.role == Role::Deal && o.hand >= dealtAtCut_ && game == 100 + std::uint32_t(o.hand));
    }
    if (request[frame::Token] != kToken[0] || request[frame::Token + 1] != kToken[1] || !known) {
        fail("the client's reconnect request carries token " + std::to_string(request[frame::Token]) + "," +
             std::to_string(request[frame::Token + 1]) + " and game " + std::to_string(game) + ", where the server sent 7,9 and the game of hand " +
             std::to_string(dealtAtCut_) + " or later, 100 and up");
        return;
    }
    linkUp_ = true;
    const int cut = cutAt_;
    const int end = int(out_.size());
    lastReply_ = send(ds::buildReconnectReply(true, ds::seatBit(kOwn), kToken, 100 + std::uint32_t(handNo_)), Role::Reply, -1, "reconnect reply");
    // The frames to send again, each as the role it then has.
    std::vector<std::pair<int, Role>> again;
    int dealAt = -1;
    for (int k = 0; k < cut; ++k)
        if (!out_[std::size_t(k)].lost && out_[std::size_t(k)].role == Role::Deal && out_[std::size_t(k)].hand == handNo_) dealAt = k;
    int wholeHand = 0;
    for (int k = std::max(dealAt, 0); k < end && dealAt >= 0; ++k)
        wholeHand += Changes(out_[std::size_t(k)].role) && (!out_[std::size_t(k)].lost || k >= cut);
    const int mode = pick(0, 99);
    std::string how = "the rest";
    if (mode < 25 && dealAt >= 0 && wholeHand <= kHandReplayMax) {
        how = "the hand from its deal #" + std::to_string(dealAt);
        for (int k = dealAt; k < end; ++k) {
            const Outgoing& o = out_[std::size_t(k)];
            if (Changes(o.role) && o.hand == handNo_ && (!o.lost || k >= cut)) again.emplace_back(k, o.role);
        }
    } else {
        if (mode < 65) {
            // Some of the hand's frames the client has, the last ones or from further back, now
            // and then its opening first: each one the client must take for one it holds.
            std::vector<int> stale;
            for (int k = std::max(dealAt, 0); k < cut; ++k) {
                const Outgoing& o = out_[std::size_t(k)];
                if (!o.lost && Changes(o.role) && o.hand == handNo_ && staleAtClient(k, cut)) stale.push_back(k);
            }
            if (!stale.empty()) {
                const int from = std::max(0, int(stale.size()) - pick(1, 30));
                if (from > 0 && out_[std::size_t(stale[0])].role == Role::Open && chance(0.4)) again.emplace_back(stale[0], Role::Repeat);
                for (std::size_t j = std::size_t(from); j < stale.size(); ++j) again.emplace_back(stale[j], Role::Repeat);
                how = "from #" + std::to_string(again.front().first);
            }
        }
        for (int k = cut; k < end; ++k)
            if (Changes(out_[std::size_t(k)].role)) again.emplace_back(k, out_[std::size_t(k)].role);
    }
    step("server takes the reconnect and sends again " + how);
    for (const auto& [k, role] : again) {
        Outgoing o = out_[std::size_t(k)];
        o.role = role;
        o.copyOf = k;
        o.lost = false;
        o.wirePos = -1;
        o.dispatchedMs = -1;
        o.what = "again #" + std::to_string(k) + " (" + out_[std::size_t(k)].what + ")";
        if (role == Role::Repeat) {
            o.truth = out_.back().truth;
            o.truth.hand.reset();
        }
        const int i = int(out_.size());
        out_.push_back(std::move(o));
        if (role != Role::Repeat) {
            if (ownTurn_ == k) ownTurn_ = i;
            if (patientTurn_ == k) patientTurn_ = i;
            if (skipped_.count(k)) skipped_.insert(i);
        }
        deliver(i);
    }
}

}  // namespace pexadu::testing::schedule
