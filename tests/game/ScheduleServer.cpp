// The server's side of a schedule: the development server's own hand and bots, the delays of its
// frames on their way, and its answers to what the client sends.
#include "Schedule.h"

#include <algorithm>

#include "tools/devserver/Bots.h"
#include "tools/devserver/Frames.h"

namespace pexadu::testing::schedule {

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

}  // namespace pexadu::testing::schedule
