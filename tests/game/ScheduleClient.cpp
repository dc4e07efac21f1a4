// The client under test: its composition on the test services, the watch on what it queues and
// sends (its actions, its ready, its reconnect request), and the player's input at any moment.
#include "Schedule.h"

#include <unistd.h>

#include <algorithm>

#include "core/ConnectLinkRecovery.h"
#include "core/Protocol.h"
#include "game/ConnectSettlement.h"
#include "social/ChuPai.h"
#include "social/ConnectSideWindows.h"
#include "social/GiveConfirm.h"
#include "table/FunctionButtons.h"
#include "tools/devserver/Frames.h"

namespace pexadu::testing::schedule {
namespace {

// The record file of every schedule of the process goes to a folder of its own, emptied at the
// start of each schedule and removed at the end of the process.
struct RecordFolder {
    std::filesystem::path path;
    RecordFolder()
    {
        // The process id in the name gives each running test process its own folder, so two at
        // once do not delete each other's files.
        path = std::filesystem::temp_directory_path() / ("pexadu-schedules-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~RecordFolder()
    {
        // The error_code overload reports a failed removal instead of throwing. A throw out of a
        // destructor would end the process.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
};

}  // namespace

const std::filesystem::path& RecordFolderPath()
{
    // Made on the first call and destroyed at normal process exit, so every Table of the process
    // shares one folder.
    static const RecordFolder folder;
    return folder.path;
}

Table::Table()
{
    table.fake.services.programDir = RecordFolderPath();
    std::error_code ignored;
    // A record left by an earlier schedule would otherwise be there for the next one to find. A
    // missing file, as on the first schedule, is no error.
    std::filesystem::remove(RecordFolderPath() / "info.varlo", ignored);
    // Every resource lookup comes back empty, so the table is built without reading pictures or
    // sounds through this hook.
    client.table.readResource = [](std::int16_t, const QString&) -> std::optional<QByteArray> { return std::nullopt; };
    test::LayOutTable(client);
    InstallFunctionButtons(client);
    InstallMainLoop(client);
    ConnectGameFlow(client);
    ConnectRoomNotices(client);
    ConnectSettlement(client);
    ConnectKeys(client);
    ConnectSideWindows(client);
    ConnectLinkRecovery(client);
    client.core.launch.LobbyCaption = QString::fromStdString(kLobby);
    fakes.lobby.addWindow(kLobby);
    // Logged in, as a login reply leaves the client: the link may be taken up again.
    client.core.LoggedIn = true;
    client.core.ReconnectAllowed = true;
    // The player at seat bit 1; the others 2 (left), 4 (top), 8 (right), each with the server's
    // starting gold.
    const char* const names[] = {"me", "left", "top", "right"};
    for (int s = 0; s < 4; ++s) {
        ds::PlayerRecord p;
        p.account = names[s];
        p.nickname = QString::fromLatin1(names[s]);
        p.gold = kStartGold;
        GameFrame f = ds::buildUserInfo(1, std::uint8_t(1u << s), p, 0);
        jiema(client, f);
    }
}

void Schedule::install()
{
    table_ = std::make_unique<Table>();
    // Must match the gold given to the four players in Table's constructor, or the two sides start
    // from different sums.
    gold_.fill(kStartGold);
    Client& c = client();
    FakeTcpSocket& socket = table_->fakes.socket;
    socket.acceptConnection();
    c.core.LoginWrittenOnConnection = true;
    c.core.jobs.linkCheck.start();
    c.core.TimerBong->setEnabled(true);

    // The handler is copied before it is replaced, so the wrapper calls the earlier one and not
    // itself. The user frames that Table's constructor fed in came before this wrapper and are not
    // counted in dispatched_.
    const Seam<void(GameFrame&)> inner = c.core.table.jiema;
    c.core.table.jiema.replace([this, inner](GameFrame& f) { onDispatch(f, inner); });
    const Seam<void()> countdown = c.core.table.turnCountdownTick;
    c.core.table.turnCountdownTick.replace([this, countdown] {
        // Taken before the countdown runs, so an action the expiring clock queues is judged by the
        // last frame dispatched before it.
        const int attributed = dispatched_ - 1;
        const bool before = client().core.MyTurn;
        countdown();
        if (before && !client().core.MyTurn) step("the player's clock runs out");
        scanRing(attributed);
    });
    auto tick = c.core.TimerBong->onTick;
    c.core.TimerBong->onTick = [this, tick] {
        // While the depth is above zero, topLevel knows that a click runs inside a tick and leaves
        // out its table check.
        ++depthTick_;
        tick();
        --depthTick_;
        afterTick();
    };
    // Every byte the socket hands the client goes into its receive ring: the frames there are
    // the client's, whatever becomes of the link.
    auto arrival = socket.onDataArrival;
    socket.onDataArrival = [this, arrival](std::size_t bytes) {
        ringBytes_ += std::int64_t(bytes);
        arrival(bytes);
    };
    // The cursors start where the client stands now, so whatever it queued or wrote before this
    // point is not taken for part of the schedule.
    ringCursor_ = c.core.SendWrite;
    lastSendRead_ = c.core.SendRead;
    lastWire_ = socket.sent.size();
}

void Schedule::onDispatch(GameFrame& f, const std::function<void(GameFrame&)>& inner)
{
    // Frames must be dispatched in the order of out_, with only the lost ones passed over. If
    // dispatched_ is 3 and #3 and #4 are lost, the frame must equal #5, and dispatched_ becomes 6.
    // On a mismatch the client's own handler is not called.
    int i = dispatched_;
    while (i < int(out_.size()) && out_[std::size_t(i)].lost) ++i;
    if (i >= int(out_.size()) || f != out_[std::size_t(i)].frame) {
        fail("the client dispatched a frame the server never sent in that place (#" + std::to_string(i) + ")");
        return;
    }
    // Moved on before the handler runs, because the handler may dispatch further frames: a nested
    // call must look for the next frame, and scanRing must see this one as already dispatched.
    dispatched_ = i + 1;
    Outgoing& o = out_[std::size_t(i)];
    o.dispatchedMs = now();
    step(std::string(depthAct_ > 0 ? "inside a click: " : "") + "client dispatches #" + std::to_string(i) + " " + o.what);
    if (depthAct_ > 0 && Changes(o.role) && o.role != Role::Deal && o.truth.next == kOwn) ++result_.namingsInMove;
    if (depthAct_ > 0 && o.role == Role::Deal) ++result_.dealsInMove;
    if (o.copyOf >= 0) ++result_.sentAgain;
    if (o.role == Role::OtherDeal) ++result_.otherDeals;
    if (o.role == Role::Reply) {
        ++result_.reconnects;
        linkBackMs_ = now();
    }
    ++depthDispatch_;
    // Only the outermost dispatch clears the flag. A nested one must keep the mark that topLevel
    // sets when a click runs inside a dispatch.
    if (depthDispatch_ == 1) clickedInDispatch_ = false;
    // After this call the entry is reached by index again and not through o, since the handler can
    // run code that adds to out_.
    inner(f);
    --depthDispatch_;
    // The link goes now and then once the client holds some of the hand's results: the frames
    // sent again then come after them.
    if (out_[std::size_t(i)].role == Role::Result) maybeCut(0.2);
    afterDispatch(i);
}

// Frames the client queued since the last look, each taken as made with what the player knew
// at frame `attributed`.
void Schedule::scanRing(int attributed)
{
    auto& core = client().core;
    // ringCursor_ is the watch's own read position, apart from the SendRead of the send job, so
    // looking at a frame does not consume it.
    while (ringCursor_ != core.SendWrite && !stopped_) {
        Move m;
        // The copy does not wrap within a frame. It relies on RING_SIZE being a whole number of
        // frames and on the cursor standing at a frame boundary.
        std::copy_n(core.SendRing.begin() + ringCursor_, FRAME_SIZE, m.frame.begin());
        ringCursor_ = (ringCursor_ + std::int32_t(FRAME_SIZE)) % RING_SIZE;
        m.action = m.frame[frame::MsgNo] == MsgAction;
        if (m.frame[frame::MsgNo] == MsgReady) {
            if (m.frame[frame::Result] != 1) {
                fail("the client queued a leave (ready frame with result " + std::to_string(m.frame[frame::Result]) + ")");
                return;
            }
            if (!clientClosed_) {
                fail("the client queued its ready with no hand settled since its last deal");
                return;
            }
            step("client queues its ready");
            clientReadied_ = true;
        }
        if (m.action) {
            // Kind 1 is a play, 2 an ask and 4 a give. The card id has no part in an ask.
            m.kind = m.frame[8];
            m.cardId = m.frame[10];
            const std::string what = m.kind == 1 ? "play #" + std::to_string(m.cardId) : m.kind == 2 ? "ask" : "give #" + std::to_string(m.cardId);
            // Before the first dispatch `attributed` is -1, so j is -1 too and any action fails
            // the schedule.
            const int j = attributed >= 0 ? lastReal(attributed) : -1;
            if (j < 0 || out_[std::size_t(j)].truth.next != kOwn || out_[std::size_t(j)].role == Role::Deal) {
                fail("the client queued " + what + " when the last frame it had (#" + std::to_string(j) + ") gave the player no turn");
                return;
            }
            // A frame the client dispatched since (inside the click's card move, say) ended the turn.
            for (int k = j + 1; k < dispatched_; ++k)
                if (!out_[std::size_t(k)].lost && Changes(out_[std::size_t(k)].role)) {
                    fail("the client queued " + what + " for the turn of frame #" + std::to_string(j) + " after it had dispatched #" +
                         std::to_string(k) + " (" + out_[std::size_t(k)].what + "), which ended that turn");
                    return;
                }
            m.turn = j;
            m.hand = out_[std::size_t(j)].hand;
            // One action at most is allowed for a turn, and the index of the frame that gave the
            // turn serves as its key.
            for (const Move& c : committed_)
                if (c.turn == j) {
                    fail("the client queued a second action (" + what + ") for the turn of frame #" + std::to_string(j));
                    return;
                }
            // The server's rules for the hand as the player saw it.
            ds::Hand h = *out_[std::size_t(j)].truth.hand;
            // h is a copy of the hand recorded with that frame, so trying the move here leaves the
            // record as it was for later checks.
            const ds::Hand::Outcome o = m.kind == 4 ? h.give(kOwn, m.cardId) : m.kind == 2 ? h.ask(kOwn) : h.play(kOwn, m.cardId);
            if (!o.event) {
                fail("the client queued " + what + " for the turn of frame #" + std::to_string(j) + ", which the server refuses: " + o.error);
                return;
            }
            step("client queues " + what + " for #" + std::to_string(j));
            committed_.push_back(m);
        }
        // Frames other than actions are kept too: afterTick counts frames taken from the ring and
        // pairs them with this list one by one, so a gap would shift every later pair.
        queued_.push_back(m);
    }
}

// What the client wrote to its socket in the tick: the frames the send job took from the ring,
// and the reconnect request, which goes straight to the socket once it connects.
void Schedule::afterTick()
{
    if (stopped_) return;
    auto& core = client().core;
    FakeTcpSocket& socket = table_->fakes.socket;
    // Comes first, so that queued_ already holds whatever was queued during this tick before the
    // frames taken from the ring are matched against it.
    scanRing(dispatched_ - 1);
    // The socket can stay in Connecting over several ticks. The flag lets only the first of them
    // schedule the accept.
    if (socket.state() == TcpSocket::Connecting && !acceptPending_) {
        acceptPending_ = true;
        at(now() + latency(), [this] { acceptConnection(); });
    }
    auto& wire = socket.sent;
    std::vector<GameFrame> fresh;
    // Only whole frames are read. A part of a frame at the end stays beyond lastWire_ until a
    // later tick finds the rest.
    for (; lastWire_ + FRAME_SIZE <= wire.size(); lastWire_ += FRAME_SIZE) {
        GameFrame f;
        std::copy_n(wire.begin() + std::ptrdiff_t(lastWire_), FRAME_SIZE, f.begin());
        // The request never passed through the ring, so it is kept out of `fresh`, where it would
        // be compared with a queued frame.
        if (f[frame::MsgNo] == MsgReconnect) {
            step("client sends its reconnect request");
            at(now() + latency(), [this, f] { receiveReconnect(f); });
            continue;
        }
        fresh.push_back(f);
    }
    // In C++ the remainder of a negative number is negative, hence the added RING_SIZE. When
    // SendRead goes from RING_SIZE - FRAME_SIZE round to FRAME_SIZE, the difference is 2 *
    // FRAME_SIZE - RING_SIZE, which comes out as 2 frames. A full turn of the ring within one tick
    // would read as 0.
    int consumed = ((core.SendRead - lastSendRead_) % RING_SIZE + RING_SIZE) % RING_SIZE / std::int32_t(FRAME_SIZE);
    lastSendRead_ = core.SendRead;
    std::size_t next = 0;
    for (; consumed > 0 && !queued_.empty() && !stopped_; --consumed) {
        Move m = queued_.front();
        queued_.erase(queued_.begin());
        // Frames taken from the ring are paired in order with those written. Once the written ones
        // run out, the rest count as held back and must justify it below.
        if (next < fresh.size()) {
            if (fresh[next++] != m.frame) {
                fail("the client wrote a frame other than the one its send job took from the ring");
                return;
            }
            if (m.frame[frame::MsgNo] == MsgReady) at(now() + latency(), [this] { receiveReady(); });
            if (!m.action) continue;
            m.sentMs = now();
            // wire_ is the schedule's own member, not the local `wire` of bytes the client sent.
            // Its size is noted now because it may grow before the action arrives.
            m.arrivedAtSend = int(wire_.size());
            at(now() + latency(), [this, m] { receive(m); });
            continue;
        }
        // Holding back is allowed for actions only. A ready that leaves the ring must be written.
        if (!m.action) {
            fail("the send job took a frame of kind " + std::to_string(m.frame[frame::MsgNo]) + " from the ring and did not write it");
            return;
        }
        // Held back: only a frame that has reached the client and ends the action's turn allows it.
        bool ends = false;
        // For an action on turn #5 the search begins at #6. A frame that is lost, has no place on
        // the wire yet or does not change the turn is no excuse.
        for (int k = m.turn + 1; k < int(out_.size()); ++k) {
            const Outgoing& o = out_[std::size_t(k)];
            ends = ends || (!o.lost && Changes(o.role) && o.wirePos >= 0);
        }
        if (!ends) {
            fail("the send job held back the client's action (kind " + std::to_string(m.kind) + ") for frame #" + std::to_string(m.turn) +
                 " though no frame that had reached the client ends that turn");
            return;
        }
        step("send job holds back the late action for #" + std::to_string(m.turn));
    }
    // Whatever is left in `fresh` had no partner among the frames taken from the ring.
    if (next < fresh.size()) fail("the client wrote a frame of kind " + std::to_string(fresh[next][frame::MsgNo]) + " past its send ring");
}

// The server takes the client's new connection.
void Schedule::acceptConnection()
{
    // Cleared before the state is looked at, so if the client gave up this attempt meanwhile, a
    // later one can still be scheduled.
    acceptPending_ = false;
    FakeTcpSocket& socket = table_->fakes.socket;
    if (socket.state() != TcpSocket::Connecting) return;
    step("server accepts the client's connection");
    socket.acceptConnection();
}

void Schedule::topLevel(const std::function<void()>& act, const char* name)
{
    if (stopped_) return;
    const bool outer = depthDispatch_ == 0 && depthAct_ == 0 && depthTick_ == 0;
    if (depthDispatch_ > 0) clickedInDispatch_ = true;
    // The player acts on what was known before the click. If #7 was the last frame and #8 is
    // dispatched inside the act, an action queued there is still judged against #7, and scanRing
    // fails it if #8 ended that turn.
    const int attributed = dispatched_ - 1;
    ++depthAct_;
    act();
    --depthAct_;
    scanRing(attributed);
    // The table is checked only after an outermost act. Inside a dispatch, a tick or another act
    // the client may be halfway through a change.
    if (outer && !stopped_) checkTable(name);
}

// Three turns in ten get no act at all. Of the others, seven in ten act within 800 ms, and the
// rest at any time up to a little past the clock: with seconds_ at 10, up to 11300 ms.
void Schedule::planTurn(int i)
{
    if (chance(0.3)) return;  // the clock runs out
    // Mostly at once, as a player who knows the table; now and then late, past the clock too.
    const std::int64_t at = now() + (chance(0.7) ? pick(0, 800) : pick(0, (seconds_ + 1) * 1000 + 300));
    // One number settles the manner of the whole act. Style 26 picks among the playable cards
    // (below 70), raises a second card (26 % 13 is 0), right-clicks the card (26 % 4 is 2) and
    // confirms a gift (26 % 10 is not 3).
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
    // Read afresh at each use, because a click can change the hand. The clamp keeps every index
    // within the card slots.
    auto held = [&] { return std::clamp<int>(own.CardCount, 0, kCardSlots); };
    topLevel(
        [&] {
            // Lower what is raised, then raise the chosen card, by clicks.
            for (int j = 0; j < held(); ++j) {
                const std::int16_t k = own.Cards[std::size_t(j)].ImageIndex;
                // Top grows downwards, so a card above the baseline is a raised one.
                if (clickable(k) && f.cardImage0[k].Top < c.table.HandBaseline) {
                    step("player lowers slot " + std::to_string(j));
                    CardImageMouseDown(c, k, kLeftButton);
                }
            }
            if (held() == 0) return;
            std::vector<std::int16_t> choices;
            // Element 0 holds the count and the cards follow from 1. At most 8 are read.
            const int n = std::min<int>(c.game.PlayableCards[0], 8);
            if (!c.game.GiveMode && n > 0 && style < 70)
                for (int k = 1; k <= n; ++k) choices.push_back(c.game.PlayableCards[std::size_t(k)]);
            // In give mode, with no playable card listed or with a style of 70 and up, any held
            // card may be chosen, including one the rules would refuse.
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
            // `current` holds only if the server still waits on the turn this act was planned for.
            // A late act finds another turn and skips this branch.
            if (current && on(NamingInMove) && chance(0.35)) {
                step("server acts for the player at once, its frames to come inside the move");
                cancelServerTimer();
                quickBots_ = 4;
                // The short latency covers only the frames sent here, so they can arrive while the
                // card still moves. The old limit is put back afterwards, and a limit already
                // below 60 is kept.
                const int saved = maxLatency_;
                maxLatency_ = std::min(maxLatency_, 60);
                if (hand_->layout().started() && chance(0.4))
                    skipPlayer();
                else
                    serverAct(kOwn, true);
                maxLatency_ = saved;
            } else if (hand_ && !hand_->over() && handNo_ < handsToPlay_ && on(DealInMove) && chance(0.08)) {
                step("server deals a new hand, to come inside the move");
                const int saved = maxLatency_;
                maxLatency_ = std::min(maxLatency_, 80);
                cutAfter_ = 0;
                deal();
                maxLatency_ = saved;
            }
            // 0 and 1 press the button, 2 right-clicks the card and 3 the table. When the button
            // or the card cannot be clicked, the act falls through to the table.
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
    // Looked at after the act is over, since any of the three ways to trigger the move may have
    // opened the question. The answer is an act of its own, up to 400 ms later.
    if (GiveConfirmation(c)) {
        const bool ok = style % 10 != 3;
        table_->fakes.loop.schedule(now() + pick(0, 400), [this, ok] {
            topLevel(
                [this, ok] {
                    // The question may have closed during the wait, and then there is nothing to
                    // answer.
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
    // 0 to 5 click a held card, 6 and 7 right-click the table, 8 presses play and 9 continue. With
    // an empty hand 0 to 5 also go to the table, and 8 does nothing while the play button is
    // hidden or disabled.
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
                } else if (what < 9 && form().Operation[0].Visible && form().Operation[0].Enabled) {
                    step("player presses play at random");
                    OperationClick(c, 0);
                } else if (what == 9) {
                    step("player presses continue at random");
                    AnNiuClick(c, 2);
                }
            },
            "after a random click");
    });
}

}  // namespace pexadu::testing::schedule
