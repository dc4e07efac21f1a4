// The checks after each frame the client dispatches and each act of the player: the table it
// shows against the server's word, the turn it offers, and the player's turn kept.
#include "Schedule.h"

#include <algorithm>

#include "core/TextHelpers.h"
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

}  // namespace pexadu::testing::schedule
