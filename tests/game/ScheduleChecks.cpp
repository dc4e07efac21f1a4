// The checks after each frame the client dispatches and each act of the player: the table it
// shows against the server's word, the turn it offers, the player's turn kept, each seat's count
// and gold, the settlement board and the record file.
#include "Schedule.h"

#include <algorithm>
#include <string_view>

#include "core/IniFile.h"
#include "core/TextHelpers.h"
#include "social/HeroBoard.h"
#include "social/ScoreBoard.h"
#include "social/ChuPai.h"
#include "social/GiveConfirm.h"
#include "tools/devserver/Frames.h"

namespace pexadu::testing::schedule {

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

// The server's word after frame i with the player's moves it has not answered. Once the hand's
// results are all in, the board has taken the columns off; once the client has readied itself,
// its table is empty for the next hand.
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
    if (clientClosed_) v.columns = {};
    if (clientReadied_) v.hand.clear();
    return v;
}

// The last frame up to `upTo` that the client has had and that changed the server's word.
int Schedule::lastReal(int upTo) const
{
    for (int k = upTo; k >= 0; --k)
        if (!out_[std::size_t(k)].lost && Changes(out_[std::size_t(k)].role)) return k;
    return -1;
}

// The frame that ends the turn of frame `turn` for the client: the next one it gets that changes
// the server's word.
int Schedule::endsTurnAtClient(int turn) const
{
    for (int k = turn + 1; k < int(out_.size()); ++k)
        if (!out_[std::size_t(k)].lost && Changes(out_[std::size_t(k)].role)) return k;
    return -1;
}

// The whole frames in the client's receive ring or dispatched from it.
int Schedule::ringFrames() const
{
    return int(std::min<std::int64_t>(ringBytes_ / std::int64_t(FRAME_SIZE), std::int64_t(wire_.size())));
}

void Schedule::checkView(const char* when)
{
    if (stopped_ || dispatched_ == 0 || lastReal(dispatched_ - 1) < 0) return;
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
    const bool changes = Changes(o.role);
    const int prev = i > 0 ? lastReal(i - 1) : -1;
    bool endsOpenTurn = changes && prev >= 0 && out_[std::size_t(prev)].role != Role::Deal && out_[std::size_t(prev)].truth.next == kOwn;
    for (const Move& m : committed_) endsOpenTurn = endsOpenTurn && m.turn != prev;
    if (o.role == Role::Deal) {
        committed_.clear();
        clientHand_ = o.hand;
        clientResults_.clear();
        clientClosed_ = false;
        clientReadied_ = false;
    }
    if (changes) std::erase_if(committed_, [&](const Move& m) { return m.turn < i; });
    if (o.role == Role::Result && o.hand == clientHand_ && !clientClosed_) {
        clientResults_.insert(o.seat);
        if (clientResults_.size() == 4) {
            clientClosed_ = true;
            clientSettled_.push_back(o.hand);
            ++result_.settled;
            // The client's own continue countdown readies it for the next hand.
            if (awaitingReady_ && handNo_ == o.hand) {
                const std::size_t settledNo = clientSettled_.size();
                at(now() + 16000 + 2 * maxLatency_, [this, settledNo] {
                    if (awaitingReady_ && clientSettled_.size() == settledNo)
                        fail("the client did not ready itself within 16 s of the hand's results (ready queued " + std::to_string(clientReadied_) +
                             ", continue countdown running " + std::to_string(client().core.jobs.continueTimer.flag) + ")");
                });
            }
        }
    }
    ++result_.frames;
    const std::string where = "after frame #" + std::to_string(i) + " (" + o.what + ")";
    checkTable(where.c_str());
    if (stopped_ || !changes || o.role == Role::Deal) return;
    checkTurn(i);
    if (stopped_) return;
    // The server ended a turn the player had not acted on: nothing stays raised for it.
    if (endsOpenTurn && o.truth.next != kOwn && !clickedInDispatch_) {
        const PlayerState& own = client().table.custom[0];
        for (int j = 0; j < std::clamp<int>(own.CardCount, 0, kCardSlots); ++j)
            if (const Control* card = form().cardImage0.get(own.Cards[std::size_t(j)].ImageIndex);
                card && card->Top < client().table.HandBaseline) {
                fail(where + ": the player's turn ended, but the card of slot " + std::to_string(j) + " stays raised");
                return;
            }
    }
    if (o.truth.next == kOwn) planTurn(i);
    if (patientTurn_ == i && o.truth.next == kOwn) checkHangs(i, now() + std::int64_t(seconds_ + 4) * 1000 + 2 * maxLatency_);
    if (chance(0.12)) noise();
}

// The player's turn that only the client can end: something must come from the client before
// the deadline. Its clock stands while the link is down, so the deadline moves past the
// reconnect.
void Schedule::checkHangs(int i, std::int64_t deadline)
{
    at(deadline, [this, i] {
        if (ownTurn_ != i) return;
        const std::int64_t since = std::max(out_[std::size_t(i)].dispatchedMs, linkBackMs_);
        const std::int64_t due = since + std::int64_t(seconds_ + 4) * 1000 + 2 * maxLatency_;
        if (!linkUp_ || lastReply_ >= dispatched_ || now() < due) {
            checkHangs(i, std::max(now() + 500, due));
            return;
        }
        const Client& c = client();
        fail("the player's turn (frame #" + std::to_string(i) + ") hung: nothing came from the client in " + std::to_string(seconds_ + 4) +
             " s after it had the frame, past its own clock of " + std::to_string(seconds_) + " s (turn " + std::to_string(c.core.MyTurn) +
             ", own clock " + std::to_string(c.game.MyTurnCountdown) + ", clock running " + std::to_string(c.core.jobs.turnTimer.flag) +
             ", give " + std::to_string(c.game.GiveMode) + ", moves kept " + std::to_string(c.game.Mine.size()) + ")");
    });
}

// Everything checked after each frame and each act of the player.
void Schedule::checkTable(const char* when)
{
    checkView(when);
    if (!stopped_) checkKeepsTurn();
    if (!stopped_) checkCounts(when);
    if (!stopped_) checkSettlement(when);
    if (!stopped_) checkRecord(when);
}

namespace {

// A count label's caption for n cards.
const QString& CountCaption(int n)
{
    static const std::array<QString, 128> captions = [] {
        std::array<QString, 128> out;
        for (int k = 0; k < 128; ++k) out[std::size_t(k)] = QStringLiteral("张数：") + QString::number(k);
        return out;
    }();
    static const QString outside = QStringLiteral("(a count past 127)");
    return n >= 0 && n < 128 ? captions[std::size_t(n)] : outside;
}

QString FinalLine(const Settled& s, int seat)
{
    const std::uint64_t f = s.amount[std::size_t(seat)];
    if (s.won[std::size_t(seat)]) return QStringLiteral("最终分：") + QString::number(f) + QStringLiteral("金币");
    return f != 0 ? QStringLiteral("最终分：- ") + QString::number(f) + QStringLiteral("金币") : QStringLiteral("最终分： 0金币");
}

QString HeroLine(const Settled& s, int seat)
{
    const std::uint64_t f = s.amount[std::size_t(seat)];
    return s.won[std::size_t(seat)] || f == 0 ? QString::number(f) : QStringLiteral("-") + QString::number(f);
}

std::string Lines(const std::vector<QString>& items)
{
    std::string out;
    for (const QString& line : items) out += "\n        '" + line.toStdString() + "'";
    return items.empty() ? " none" : out;
}

}  // namespace

// Each other seat's count label during the hand, as the server's word has it.
void Schedule::checkCounts(const char* when)
{
    if (stopped_ || dispatched_ == 0 || clientHand_ == 0 || !clientResults_.empty()) return;
    const int k = lastReal(dispatched_ - 1);
    if (k < 0 || out_[std::size_t(k)].hand != clientHand_) return;
    const Truth& t = out_[std::size_t(k)].truth;
    const Control* labels[] = {nullptr, &form().Label2, &form().Label3, &form().Label4};
    for (int r = 1; r <= 3; ++r)
        if (labels[r]->Caption != CountCaption(t.counts[std::size_t(r)])) {
            fail(std::string(when) + ": seat " + std::to_string(r) + "'s count shows '" + labels[r]->Caption.toStdString() + "' where the server's word is " +
                 std::to_string(t.counts[std::size_t(r)]));
            return;
        }
}

const Settled* Schedule::settledAtClient(int k) const
{
    const int hand = clientSettled_[std::size_t(k)];
    for (const Settled& s : settled_)
        if (s.hand == hand) return &s;
    return nullptr;
}

// What the labels and boards show once the client has settled n hands: each seat's gold, its
// history rows and total, and its final line of the last hand.
void Schedule::expectSettled(std::size_t n)
{
    want_.settled = n;
    for (int s = 0; s < 4; ++s) {
        const std::size_t i = std::size_t(s);
        want_.gold[i] = QString::number(n == 0 ? kStartGold : settledAtClient(int(n) - 1)->gold[i]) + QStringLiteral("金币");
        want_.hero[i].clear();
        std::int64_t total = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const Settled& h = *settledAtClient(int(k));
            want_.hero[i].push_back(HeroLine(h, s));
            total += h.won[i] ? std::int64_t(h.amount[i]) : -std::int64_t(h.amount[i]);
        }
        want_.total[i] = QString::number(total);
        want_.final[i] = n == 0 ? QString() : FinalLine(*settledAtClient(int(n) - 1), s);
    }
}

// Each seat's gold label, the history board's rows and totals, and the settlement board's
// final lines: the server's figures of the hands the client settled, each once.
void Schedule::checkSettlement(const char* when)
{
    const std::size_t n = clientSettled_.size();
    if (want_.settled != n) expectSettled(n);
    for (int s = 0; s < 4; ++s)
        if (form().Cash[s].Caption != want_.gold[std::size_t(s)]) {
            fail(std::string(when) + ": seat " + std::to_string(s) + "'s gold shows '" + form().Cash[s].Caption.toStdString() + "' where the server's is " +
                 want_.gold[std::size_t(s)].toStdString() + " after " + std::to_string(n) + " hands settled");
            return;
        }
    HeroBoardModel& hero = HeroBoard(client());
    if (hero.Num.count() != int(n)) {
        fail(std::string(when) + ": the history board has " + std::to_string(hero.Num.count()) + " hands where " + std::to_string(n) +
             " were settled");
        return;
    }
    for (int s = 0; s < 4; ++s) {
        const std::size_t i = std::size_t(s);
        if (hero.Grade[i].Items != want_.hero[i] || (n > 0 && hero.sunScore[i] != want_.total[i])) {
            fail(std::string(when) + ": seat " + std::to_string(s) + "'s history rows are" + Lines(hero.Grade[i].Items) + "\n      total '" +
                 hero.sunScore[i].toStdString() + "'\n    where the server's are" + Lines(want_.hero[i]) + "\n      total " + want_.total[i].toStdString());
            return;
        }
    }
    // The board: empty while a set comes in, the last settled hand's final lines once it is whole.
    ScoreBoardModel& score = ScoreBoard(client());
    const bool collecting = !clientResults_.empty() && !clientClosed_;
    for (int s = 0; s < 4; ++s) {
        const BoardList& tall = score.State[std::size_t(s)];
        const BoardList& below = score.State[std::size_t(s + 4)];
        const bool empty = collecting || n == 0;
        const QString& line = want_.final[std::size_t(s)];
        const bool ok = empty ? tall.Items.empty() && below.Items.empty()
                              : below.Items.size() == 1 && below.Items[0] == line && !tall.Items.empty() && tall.Items.back() == line &&
                                    std::count(tall.Items.begin(), tall.Items.end(), line) == 1;
        if (!ok) {
            fail(std::string(when) + ": seat " + std::to_string(s) + "'s board lists end" + Lines(below.Items) + " (tall list of " +
                 std::to_string(tall.count()) + " lines, its last '" + (tall.Items.empty() ? std::string() : tall.Items.back().toStdString()) +
                 "') where the server's final line is " + (empty ? std::string("none") : "'" + line.toStdString() + "'"));
            return;
        }
    }
}

// The record file holds each settled hand once, in order, each seat's final line once. The
// settlement's close is its one writer and moves the client's hand number: the file is read again
// whenever that number or the hands settled by the server's word move, and at the end.
void Schedule::checkRecord(const char* when)
{
    static const std::string path = (RecordFolderPath() / "info.varlo").string();
    const std::int64_t number = client().core.HandNumber;
    if (number == recordNumber_ && clientSettled_.size() == recordHands_ && std::string_view(when) != "at the end") return;
    recordNumber_ = number;
    recordHands_ = clientSettled_.size();
    const IniFileSnapshot ini(QString::fromStdString(path));
    const std::size_t n = clientSettled_.size();
    for (std::size_t k = 0; k <= n; ++k) {
        const QString section = QStringLiteral("juNum:") + QString::number(k + 1);
        if (k == n) {
            if (!ini.GetIniKey(section, QStringLiteral("count( 0 )")).isEmpty())
                fail(std::string(when) + ": the record file holds hand " + std::to_string(k + 1) + " where " + std::to_string(n) + " were settled");
            return;
        }
        const Settled& h = *settledAtClient(int(k));
        for (int s = 0; s < 4; ++s) {
            const QString count = ini.GetIniKey(section, QStringLiteral("count( %1 )").arg(s + 4));
            const QString line = ini.GetIniKey(section, QStringLiteral("count( %1 )( 0 )").arg(s + 4));
            const QString want = FinalLine(h, s);
            if (count != QStringLiteral("1") || line != want) {
                fail(std::string(when) + ": the record file's hand " + std::to_string(k + 1) + " holds for seat " + std::to_string(s) + " " +
                     count.toStdString() + " final lines, the first '" + line.toStdString() + "', where the server's is '" + want.toStdString() + "'");
                return;
            }
        }
    }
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
    if (j < 0) return;
    const Outgoing& o = out_[std::size_t(j)];
    if (o.role == Role::Deal || o.truth.next != kOwn || (o.truth.playable.empty() && !o.truth.giving)) return;
    for (const Move& m : committed_)
        if (m.turn == j) return;
    if (now() - o.dispatchedMs >= std::int64_t(seconds_ - 1) * 1000) return;
    if (!client().core.MyTurn) fail("the player's turn of frame #" + std::to_string(j) + " was lost before the player acted or the clock ran out");
}

}  // namespace pexadu::testing::schedule
