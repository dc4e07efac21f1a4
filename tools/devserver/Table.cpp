/*
 * Runs a four-seat card table for connected clients and bots: seating, turns, settlement and the
 * frames sent out. Client frames enter through onFrame, which checks seat and token before handing
 * them on; a move then passes through act, applied and sendTurn, and ends in either endHand or
 * schedule. One scheduler timer drives everything that waits, with timer_ recording what it
 * currently stands for, so a change of seats, readiness or turn is followed by schedule. Frames
 * leave through sendTo, which queues them per seat while a link is down, lagging or stalled; login
 * and reconnect replies go straight to the connection.
 */
#include "tools/devserver/Table.h"

#include <algorithm>

#include "tools/devserver/Settlement.h"

namespace pexadu::devserver {

namespace {

// "第一级" .. "第四十级": the level titles the client shows.
QString levelName(int level)
{
    // Tens are written only from 20 up, and a zero unit is left out: 7 gives 第七级, 10 gives 第十级, 15
    // gives 第十五级 and 40 gives 第四十级.
    static const char16_t digits[] = u"零一二三四五六七八九";
    QString n;
    const int tens = level / 10, ones = level % 10;
    if (tens > 1) n += QChar(digits[tens]);
    if (tens > 0) n += QChar(u'十');
    if (ones > 0) n += QChar(digits[ones]);
    return QStringLiteral("第") + n + QStringLiteral("级");
}

// The account sits in bytes 16 to 31 and ends at the first zero byte, so a name that fills all 16
// bytes needs no terminator.
std::string readAccount(const GameFrame& f)
{
    std::string a;
    for (std::size_t i = 16; i < 32 && f[i] != 0; ++i) a.push_back(static_cast<char>(f[i]));
    return a;
}

std::string seatText(int seat) { return std::to_string(seat); }

// While a client's link is down, onTimer looks at its turn again at this interval; the number of
// looks times this value is measured against absentSeconds.
constexpr int kAbsentWaitMs = 500;

}  // namespace

Table::Table(TableOptions options, Output& out, Scheduler& scheduler)
    : options_(std::move(options)),
      out_(out),
      scheduler_(scheduler),
      random_(options_.seed ? *options_.seed : std::random_device{}())
{
    // At most three of the four seats go to bots by this option, so fillWithBots cannot fill the
    // table without a client.
    options_.bots = std::clamp(options_.bots, 0, kSeats - 1);
}

// ---- frames from clients ----------------------------------------------------------------------

void Table::onFrame(Peer& from, const GameFrame& f)
{
    const std::uint8_t no = f[frame::MsgNo];
    // Login and reconnect come before the token check because they are the frames by which a
    // connection gets its seat and token.
    if (no == MsgLogin) return login(from, f);
    if (no == MsgReconnect) return reconnect(from, f);
    if (!checkToken(from, f)) return;
    // Dereferencing is valid here because checkToken returns true only for a connection that holds
    // a seat.
    const int seat = *seatOf(from);
    switch (no) {
    case MsgAction:
        action(seat, f);
        break;
    case MsgReady:
        if (f[frame::Result] == 1)
            ready(seat);
        else if (f[frame::Result] == 0)
            leave(seat);
        else
            illegal("seat " + seatText(seat) + ": frame 16 with result " + std::to_string(f[frame::Result]));
        break;
    case MsgChat:
        relayChat(seat, f);
        break;
    // Both kinds pass the seat and token check and then need no answer.
    case MsgKeepAlive:
    case MsgItemCommand:
        break;
    default:
        illegal("seat " + seatText(seat) + ": unknown frame " + std::to_string(no));
        break;
    }
}

// Ties a frame to its sender in three steps: the connection holds a seat, the frame carries that
// seat's token, and it names that seat's bit. A failure is reported as illegal and the frame is
// dropped, but the connection and the seat stay as they were.
bool Table::checkToken(Peer& from, const GameFrame& f)
{
    const std::uint8_t no = f[frame::MsgNo];
    const auto seat = seatOf(from);
    if (!seat) {
        illegal("frame " + std::to_string(no) + " from a connection without a seat");
        return false;
    }
    // The leave frame is written straight to the socket, without the token.
    const bool isLeave = no == MsgReady && f[frame::Result] == 0;
    const Seat& s = seats_[std::size_t(*seat)];
    if (!isLeave && tokenOf(f) != s.token) {
        illegal("seat " + seatText(*seat) + ": frame " + std::to_string(no) + " without the seat's token");
        return false;
    }
    // A leave frame may carry seat bit 0 as well as the right one; naming another seat's bit is
    // refused even for a leave.
    if (f[frame::SeatBit] != seatBit(*seat) && !(isLeave && f[frame::SeatBit] == 0)) {
        illegal("seat " + seatText(*seat) + ": frame " + std::to_string(no) + " names seat bit " +
                std::to_string(f[frame::SeatBit]));
        return false;
    }
    return true;
}

void Table::login(Peer& from, const GameFrame& f)
{
    // A second login on the same connection keeps its seat and gets a fresh token.
    std::optional<int> seat = seatOf(from);
    if (!seat) seat = freeSeat();
    if (!seat) {
        from.send(buildLoginReply(LoginResult::GameFailedToStart, 0, Token{}, gameId_, options_.login));
        line("refused: the table is full");
        return;
    }
    const Token token = newToken();
    // Sent straight to the connection, since sendTo drops frames for a seat that is not yet a
    // client's. It also has to precede the user and room information that seatClient sends.
    from.send(buildLoginReply(LoginResult::Accepted, seatBit(*seat), token, gameId_, options_.login));
    seatClient(*seat, from, token, readAccount(f));
}

void Table::reconnect(Peer& from, const GameFrame& f)
{
    const Token token = tokenOf(f);
    std::optional<int> seat;
    // A lost client's seat keeps its kind and token, so it is found here whether or not the table
    // has already noticed the loss.
    for (int i = 0; i < kSeats; ++i) {
        const Seat& s = seats_[std::size_t(i)];
        if (s.kind == Kind::Client && s.tokenIssued && s.token == token) seat = i;
    }
    if (seat) {
        // The old connection may not have noticed its loss yet; the reconnect wins the seat.
        if (auto old = seatOf(from); old && *old != *seat) seats_[std::size_t(*old)].peer = nullptr;
        Seat& s = seats_[std::size_t(*seat)];
        // Once the pointer is replaced, a late onClosed from the old connection finds no seat in
        // seatOf and so cannot detach the new one.
        s.peer = &from;
        from.send(buildReconnectReply(true, seatBit(*seat), s.token, gameId_));
        line("reconnect " + seatText(*seat));
        // gameId_ changes with each deal, so the client's number is compared only once a hand has
        // been dealt. A mismatch is reported, and the seat is given back all the same.
        const std::uint32_t id = frame::readLittleEndian32(f, frame::GameId);
        if (handsDealt_ > 0 && id != gameId_)
            illegal("seat " + seatText(*seat) + ": reconnect with game id " + std::to_string(id) + ", not " +
                    std::to_string(gameId_));
        // The reply above has to go first; the frames held during the absence then follow in their
        // original order. Nothing is flushed while the server stalls or the seat lags.
        flush(*seat);
        // If the turn was waiting for this seat, schedule replaces the short absence polling with
        // a full client deadline and sets the absence count back to zero.
        if (hand_ && hand_->actor() == *seat) schedule();
        return;
    }
    // A token this server never issued (it was restarted, say) still gets a seat, under the
    // token the client holds, since the client keeps its own token across a reconnect.
    seat = seatOf(from);
    if (!seat) seat = freeSeat();
    if (!seat) {
        from.send(buildReconnectReply(false, 0, token, gameId_));
        line("refused: the table is full");
        return;
    }
    from.send(buildReconnectReply(true, seatBit(*seat), token, gameId_));
    line("reconnect " + seatText(*seat));
    seatClient(*seat, from, token, readAccount(f));
}

void Table::action(int seat, const GameFrame& f)
{
    if (!hand_) {
        illegal("seat " + seatText(seat) + ": an action between hands");
        return;
    }
    const std::uint8_t kind = f[frame::SubType];
    // Byte 10 holds the card id for a play or a give. An ask names no card, so there it must be 0.
    const std::uint8_t id = f[10];
    BotAction a;
    switch (kind) {
    case ActionPlay: a = {TurnKind::Play, id}; break;
    case ActionGive: a = {TurnKind::Give, id}; break;
    case ActionAsk:
        if (id != 0) {
            illegal("seat " + seatText(seat) + ": an ask carrying card id " + std::to_string(id));
            return;
        }
        a = {TurnKind::Ask, 0};
        break;
    default:
        illegal("seat " + seatText(seat) + ": an action of kind " + std::to_string(kind));
        return;
    }
    // Not forced: if the hand refuses the move, it is reported and the turn goes on under the
    // deadline already running, so repeated wrong moves win no extra time.
    act(seat, a, false);
}

void Table::ready(int seat)
{
    Seat& s = seats_[std::size_t(seat)];
    if (hand_) {
        illegal("seat " + seatText(seat) + ": ready during a hand");
        return;
    }
    // A repeated ready is ignored without a report, and the mark is not sent out twice.
    if (s.player.ready) return;
    s.player.ready = true;
    line("ready " + seatText(seat));
    sendToClients(buildReadyMark(s.player.account));
    schedule();
}

void Table::leave(int seat)
{
    line("left " + seatText(seat));
    // The hand is dropped before the seat is cleared, because a running hand needs all four seats.
    // The schedule call below then finds the table not full and disarms the timer.
    if (hand_) abortHand("a client left");
    vacate(seat);
    schedule();
}

void Table::onClosed(Peer& peer)
{
    const auto seat = seatOf(peer);
    if (!seat) return;
    // Only the connection is forgotten. The seat stays a client's, keeps its token and place in
    // the hand, still counts for full(), and has its frames queued. The running timer is left
    // alone; onTimer notices the missing peer when the turn runs out.
    seats_[std::size_t(*seat)].peer = nullptr;
    line("lost " + seatText(*seat));
}

// ---- seating ---------------------------------------------------------------------------------

void Table::seatClient(int seat, Peer& peer, Token token, const std::string& account)
{
    Seat& s = seats_[std::size_t(seat)];
    // Has to be worked out before the seat is overwritten below. A second login on the same
    // connection with the same account is not fresh, so it keeps its gold, wins and losses.
    const bool fresh = s.kind != Kind::Client || s.peer != &peer;
    s.kind = Kind::Client;
    s.peer = &peer;
    s.token = token;
    s.tokenIssued = true;
    s.leaving = false;
    // Frames queued for the seat's earlier session must not reach the new one.
    s.held.clear();
    if (fresh || s.player.account != account) {
        s.player = PlayerRecord{};
        s.player.account = account;
        s.player.nickname = QString::fromLatin1(account.c_str());
        s.player.faceId = "m1";
        s.player.gold = options_.startGold;
        s.player.levelName = levelName(levelOf(s.player.gold));
    }
    s.player.ready = false;
    line("seated " + seatText(seat) + " client");
    // Bots are seated before the information goes out, so that the newcomer is told of them too.
    fillWithBots();
    // The newcomer hears of each occupied seat, its own included; the loop after it tells the
    // other clients of the newcomer. sendUserInfo skips receivers that are bots or empty seats.
    for (int i = 0; i < kSeats; ++i)
        if (seats_[std::size_t(i)].kind != Kind::Empty) sendUserInfo(i, seat);
    for (int i = 0; i < kSeats; ++i)
        if (i != seat) sendUserInfo(seat, i);
    // After the seats' information, which takes the seat-change display down again.
    sendRoomInfo(seat);
    // During a hand this also restarts the current actor's time, since schedule arms a new
    // deadline.
    schedule();
}

void Table::sendRoomInfo(int seat)
{
    using SeatChange = TableOptions::SeatChange;
    sendTo(seat, buildRoomInfo(options_.seatChange == SeatChange::Armed, options_.seatChange == SeatChange::Now,
                               options_.wealthMultiple));
}

void Table::fillWithBots()
{
    int bots = 0;
    // Each comparison adds 1 or 0. Bots already seated count towards the option: with 2 wanted and
    // 1 present, only the first empty seat gets one.
    for (const Seat& s : seats_) bots += s.kind == Kind::Bot;
    for (int i = 0; i < kSeats && bots < options_.bots; ++i) {
        if (seats_[std::size_t(i)].kind != Kind::Empty) continue;
        seatBot(i);
        ++bots;
    }
}

int Table::seatBot(int seat)
{
    static const char* const faces[] = {"m2", "w3", "m5", "w7", "m10", "w1"};
    Seat& s = seats_[std::size_t(seat)];
    // Counted up before use and never reset, so accounts stay distinct: the first bot is bot1 with
    // face w3, the seventh is bot7 with w3 again, as 7 % 6 is 1.
    ++botsMade_;
    s = Seat{};
    s.kind = Kind::Bot;
    s.player.account = "bot" + std::to_string(botsMade_);
    s.player.nickname = QStringLiteral("机器人%1").arg(botsMade_);
    s.player.faceId = faces[std::size_t(botsMade_) % std::size(faces)];
    // The sex follows from the face's first letter: w gives 0, m gives 1.
    s.player.sex = s.player.faceId[0] == 'w' ? 0 : 1;
    s.player.homePlace = QStringLiteral("北京");
    s.player.title = QStringLiteral("新手");
    s.player.voiceGroup = "27";
    s.player.voiceSlot = std::to_string(10 * (seat + 1));
    s.player.gold = options_.startGold;
    s.player.levelName = levelName(levelOf(s.player.gold));
    s.player.ready = true;  // a bot sits down ready to play
    line("seated " + seatText(seat) + " bot");
    return seat;
}

void Table::vacate(int seat)
{
    Seat& s = seats_[std::size_t(seat)];
    // Copied first, because clearing the seat wipes the account that the departure frame names.
    const std::string account = s.player.account;
    if (s.peer) s.peer = nullptr;
    s = Seat{};
    // The seat is already empty here, so a departing client is not sent the news of its own
    // departure.
    sendToClients(buildPlayerLeft(account, options_.leftCountdown));
}

void Table::sendUserInfo(int described, int to)
{
    if (seats_[std::size_t(to)].kind != Kind::Client) return;
    const Seat& d = seats_[std::size_t(described)];
    sendTo(to, buildUserInfo(seatBit(to), seatBit(described), d.player, options_.wealthMultiple, options_.items != 0));
}

void Table::announce(int described)
{
    for (int i = 0; i < kSeats; ++i) sendUserInfo(described, i);
}

bool Table::botLeave(int seat)
{
    if (seat < 0 || seat >= kSeats || seats_[std::size_t(seat)].kind != Kind::Bot) {
        out_.line("no bot at seat " + std::to_string(seat));
        return false;
    }
    if (hand_) {
        // A bot cannot be taken out of a running hand; endHand and abortHand look for this mark
        // and vacate the seat then.
        seats_[std::size_t(seat)].leaving = true;
        line("bot-leave " + seatText(seat) + " after the hand");
        return true;
    }
    line("left " + seatText(seat));
    vacate(seat);
    schedule();
    return true;
}

// Takes the first empty seat whatever options_.bots says, as that number limits only the automatic
// filling at a client's seating.
bool Table::botJoin()
{
    const auto seat = std::find_if(seats_.begin(), seats_.end(), [](const Seat& s) { return s.kind == Kind::Empty; });
    if (seat == seats_.end()) {
        out_.line("no free seat");
        return false;
    }
    const int i = int(seat - seats_.begin());
    seatBot(i);
    announce(i);
    schedule();
    return true;
}

// ---- the hand --------------------------------------------------------------------------------

bool Table::full() const
{
    // A client whose link is down still counts as seated.
    return std::all_of(seats_.begin(), seats_.end(), [](const Seat& s) { return s.kind != Kind::Empty; });
}

int Table::clientDeadlineMs() const
{
    // The client counts 10 s for a turn time of 2 or less, and runs out a second after showing 0.
    const int countdown = options_.turnSeconds <= 2 ? 10 : options_.turnSeconds;
    // With the default 15 s turn and 5 s grace this is (15 + 1 + 5) * 1000 = 21000 ms; with a turn
    // time of 2 it is (10 + 1 + 5) * 1000 = 16000 ms.
    return (countdown + 1 + options_.clientGraceSeconds) * 1000;
}

void Table::arm(Timer t, int ms)
{
    timer_ = t;
    scheduler_.arm(ms);
}

// Chooses the table's next timed step from its present state, so it can be called after any
// change. The order of the checks matters: a stall stops everything, a running hand comes before
// readiness, and readiness matters only at a full table.
void Table::schedule()
{
    if (stalled_) {
        timer_ = Timer::None;
        scheduler_.disarm();
        return;
    }
    if (hand_) {
        const int actor = hand_->actor();
        if (actor < 0) return;
        // Each newly armed turn starts its absence count afresh, which is why onTimer must not
        // come through here while it polls for a missing client.
        absentWaits_ = 0;
        arm(Timer::Act, seats_[std::size_t(actor)].kind == Kind::Bot ? options_.botMs : clientDeadlineMs());
        return;
    }
    if (!full()) {
        timer_ = Timer::None;
        scheduler_.disarm();
        return;
    }
    if (options_.hands > 0 && handsPlayed_ >= options_.hands) return;
    // One bot is marked per timer run, after which onTimer calls schedule again: three bots at the
    // default 400 ms are all ready after about 1200 ms.
    for (const Seat& s : seats_)
        if (s.kind == Kind::Bot && !s.player.ready) return arm(Timer::BotReady, options_.botMs);
    // A ready client without a connection holds the deal back until it returns.
    const bool allReady = std::all_of(seats_.begin(), seats_.end(), [](const Seat& s) {
        return s.player.ready && (s.kind == Kind::Bot || s.peer != nullptr);
    });
    if (allReady) return arm(Timer::Deal, 0);
    // The start countdown exists only before the first hand. The test on timer_ keeps a running
    // countdown from being restarted when another player presses ready; later hands wait until all
    // are ready.
    if (handsDealt_ == 0 && timer_ != Timer::Start) arm(Timer::Start, options_.startSeconds * 1000);
}

void Table::onTimer()
{
    const Timer t = timer_;
    // Cleared before the work, so that a schedule call made from below does not take the timer
    // that has just fired for one still running.
    timer_ = Timer::None;
    if (stalled_) return;
    switch (t) {
    case Timer::None:
        return;
    case Timer::Start:
        // The first hand starts at its time whether the clients have pressed ready or not.
        if (!hand_ && full() && handsDealt_ == 0) deal();
        return;
    // The table is checked again because a seat may have emptied between arming and firing.
    case Timer::Deal:
        if (!hand_ && full()) deal();
        return;
    case Timer::BotReady:
        for (int i = 0; i < kSeats; ++i) {
            Seat& s = seats_[std::size_t(i)];
            if (s.kind != Kind::Bot || s.player.ready) continue;
            s.player.ready = true;
            line("ready " + seatText(i));
            sendToClients(buildReadyMark(s.player.account));
            break;
        }
        schedule();
        return;
    case Timer::Act: {
        if (!hand_ || hand_->actor() < 0) return;
        const int seat = hand_->actor();
        const Seat& s = seats_[std::size_t(seat)];
        // The count goes up only for an absent client, because the earlier conditions
        // short-circuit. With 90 s allowed, the 180th look gives 180 * 500 = 90000, no longer
        // below the limit, and the server acts for the seat.
        if (s.kind == Kind::Client && !s.peer && ++absentWaits_ * kAbsentWaitMs < options_.absentSeconds * 1000) {
            // The link is down: the seat's turn waits for the reconnect, for a while.
            timer_ = Timer::Act;
            // Armed directly, because schedule would zero absentWaits_ and the wait would never
            // end.
            scheduler_.arm(kAbsentWaitMs);
            return;
        }
        if (s.kind == Kind::Client) line("timeout " + seatText(seat));
        // A bot's ordinary move and a client's overdue one are chosen the same way. Forced marks
        // the move as the server's own.
        act(seat, chooseAction(*hand_, seat), true);
        return;
    }
    }
}

void Table::deal()
{
    ++handsDealt_;
    // Raised before any frame of the hand is stamped, so the deal already carries the new id; as
    // the count starts at 1, the first hand has id 2.
    ++gameId_;
    // The seat that gets one card less is never a client's, when a bot can take it: a client
    // counts 13 cards for every seat but the starter's.
    std::vector<int> shortSeats;
    // Seats are listed in order of preference, bots first: with clients at 0 and 2 the list is 1,
    // 3, 0, 2.
    for (int i = 0; i < kSeats; ++i)
        if (seats_[std::size_t(i)].kind == Kind::Bot) shortSeats.push_back(i);
    for (int i = 0; i < kSeats; ++i)
        if (seats_[std::size_t(i)].kind != Kind::Bot) shortSeats.push_back(i);
    Deal d = dealCards(random_, shortSeats);
    hand_.emplace(d, options_.rules);
    // Ready marks last for one deal; without this the next hand would start as soon as this one
    // ended.
    for (Seat& s : seats_) s.player.ready = false;
    line("deal " + std::to_string(handsDealt_) + " starter " + seatText(d.starter));
    for (int i = 0; i < kSeats; ++i)
        if (seats_[std::size_t(i)].kind == Kind::Client)
            sendTo(i, buildDeal(seatBit(i), seatBit(d.starter), d.cards[std::size_t(i)], options_.note));
    for (int i = 0; i < kSeats; ++i)
        if (seats_[std::size_t(i)].kind == Kind::Client) sendRoomInfo(i);
    const TurnEvent open = hand_->open();
    // No seat has the number -1, so the opening turn can also trigger a lag armed by lagNext.
    sendTurn(open, -1);
    line("turn " + seatText(open.about) + " open");
    printClientHands();
    schedule();
}

void Table::act(int seat, const BotAction& a, bool forced)
{
    // The hand judges the move: an outcome without an event means it was refused, and error says
    // why. Callers make sure that hand_ exists.
    Hand::Outcome o = a.kind == TurnKind::Give ? hand_->give(seat, a.cardId)
                      : a.kind == TurnKind::Ask ? hand_->ask(seat)
                                                : hand_->play(seat, a.cardId);
    // A refused forced move aborts the hand, since the server has no other move to fall back on; a
    // refused client move is only reported.
    if (!o.event) {
        if (forced)
            abortHand(("the server's own move was refused: " + o.error).c_str());
        else
            illegal("seat " + seatText(seat) + ": " + o.error);
        return;
    }
    Seat& s = seats_[std::size_t(seat)];
    // The flag has to be cleared before flush, which sends nothing for a lagging seat. Flushing
    // before applied puts the held frames ahead of the frame for this move.
    if (s.lagging) {
        // The lagging link delivers the turn's frames late, in order, just before this one.
        s.lagging = false;
        line("lag-end " + seatText(seat));
        flush(seat);
    }
    applied(seat, *o.event);
}

void Table::sendTurn(const TurnEvent& e, int actorSeat)
{
    // Never on the frame of a seat's own act that names it again (a giver keeps the turn): that
    // frame may be the server's act for a lagging seat, which the seat must get with its turn.
    if (e.next >= 0 && e.next != actorSeat && seats_[std::size_t(e.next)].kind == Kind::Client) {
        // A pending gift decides first; otherwise a seat with nothing to lay must ask, and any
        // other seat can play.
        const LagTurn kind = hand_->giving() ? LagTurn::Give : hand_->playable(e.next).empty() ? LagTurn::Ask : LagTurn::Play;
        bool& armed = lagArmed_[std::size_t(kind)];
        if (armed && !seats_[std::size_t(e.next)].lagging) {
            armed = false;
            // Set before the turn frame goes out below, so that the frame naming the seat is the
            // first one held.
            seats_[std::size_t(e.next)].lagging = true;
            static const char* const names[] = {"play", "ask", "give"};
            line("lag " + seatText(e.next) + " " + names[std::size_t(kind)]);
        }
    }
    sendToClients(buildTurn(e, static_cast<std::uint8_t>(options_.turnSeconds)));
}

void Table::printClientHands()
{
    if (!hand_) return;
    static const std::uint8_t suits[] = {Spades, Hearts, Clubs, Diamonds};
    static const char letters[] = {'S', 'H', 'C', 'D'};
    std::string columns;
    for (int k = 0; k < 4; ++k) {
        // The ends are the next faces wanted on each side: ends of 4 and 9 mean 5 to 8 are laid
        // and print as 5-8, while 6 and 8 print as 7-7. Both at 7 means the row has not started
        // and prints as a dash.
        const auto ends = hand_->layout().ends(suits[k]);
        columns += std::string(k ? " " : "") + letters[k] + ":";
        // A row that has started has its seven laid: its ends stand beyond the cards laid.
        columns += ends == std::array<int, 2>{7, 7} ? "-" : std::to_string(ends[0] + 1) + "-" + std::to_string(ends[1] - 1);
    }
    for (int i = 0; i < kSeats; ++i) {
        if (seats_[std::size_t(i)].kind != Kind::Client) continue;
        std::string cards;
        for (std::uint8_t suit : suits)
            for (int face = 13; face >= 1; --face)
                for (const Card& c : hand_->cards(i))
                    if (c.suit == suit && c.face == face) cards += (cards.empty() ? "" : " ") + cardText(c);
        line("hand " + seatText(i) + " " + cards + " | " + columns);
    }
}

void Table::applied(int actorSeat, const TurnEvent& e)
{
    // The move's frame goes out before the hand's end is handled, so clients see the last move
    // ahead of the results.
    sendTurn(e, actorSeat);
    std::string text = "turn " + seatText(actorSeat) + " " + turnKindText(e.kind);
    if (e.kind != TurnKind::Ask) text += " " + cardText(e.card);
    if (e.kind == TurnKind::Give) text += " to " + seatText(e.about);
    if (e.next >= 0) text += " next " + seatText(e.next);
    line(text);
    printClientHands();
    if (e.finisher)
        line("finish " + seatText(e.finisher->seat) + " place " + std::to_string(e.finisher->place) + " wins " +
             std::to_string(e.finisher->wins));
    if (hand_->over())
        endHand();
    else
        schedule();
}

void Table::endHand()
{
    Hand& h = *hand_;
    if (h.capped()) line("hand-capped " + std::to_string(handsDealt_));
    // Balances are copied out for the settlement, and the loop below stores the array's values
    // back into the seats.
    std::array<std::uint64_t, kSeats> gold{};
    for (int i = 0; i < kSeats; ++i) gold[std::size_t(i)] = seats_[std::size_t(i)].player.gold;
    const std::array<HandResultInfo, kSeats> settled =
        settleHand(h, options_.roomBase, options_.wealthMultiple, options_.percent, gold);
    // Built now but sent later, so that the item score frame can go ahead of them. Each client
    // then gets all four results, not just its own.
    std::vector<GameFrame> results;
    for (int i = 0; i < kSeats; ++i) {
        Seat& s = seats_[std::size_t(i)];
        const HandResultInfo& r = settled[std::size_t(i)];
        s.player.gold = gold[std::size_t(i)];
        if (r.won)
            ++s.player.wins;
        else
            ++s.player.losses;
        s.player.levelName = levelName(r.level);
        results.push_back(buildHandResult(r));
        line("result " + seatText(i) + " place " + std::to_string(r.place) + " won " + (r.won ? "1" : "0") +
             " amount " + std::to_string(r.finalAmount));
    }
    if (options_.itemScore != 0) {
        GameFrame score{};
        score[frame::MsgNo] = MsgItemScore;
        sendItem(score);
    }
    for (const GameFrame& f : results) sendToClients(f);
    // Has to come before schedule, which would otherwise still look for an actor in the finished
    // hand.
    hand_.reset();
    // Counts finished hands only. An aborted hand raises handsDealt_ but not this, so it does not
    // use up the options_.hands limit.
    ++handsPlayed_;
    line("hand-end " + std::to_string(handsDealt_));
    if (options_.hands > 0 && handsPlayed_ == options_.hands) line("hands-done " + std::to_string(handsPlayed_));
    for (int i = 0; i < kSeats; ++i)
        if (seats_[std::size_t(i)].kind == Kind::Bot && seats_[std::size_t(i)].leaving) {
            line("left " + seatText(i));
            vacate(i);
        }
    schedule();
}

// Ends the hand without settlement: gold, wins and losses stay as they were. Bots marked as
// leaving go now, and the timer is left disarmed, so a caller that wants play to go on has to call
// schedule, as leave does.
void Table::abortHand(const char* why)
{
    line("hand-abort " + std::to_string(handsDealt_) + ": " + why);
    hand_.reset();
    for (int i = 0; i < kSeats; ++i)
        if (seats_[std::size_t(i)].kind == Kind::Bot && seats_[std::size_t(i)].leaving) {
            line("left " + seatText(i));
            vacate(i);
        }
    timer_ = Timer::None;
    scheduler_.disarm();
}

// ---- faults ----------------------------------------------------------------------------------

void Table::dropClients()
{
    for (int i = 0; i < kSeats; ++i) {
        Seat& s = seats_[std::size_t(i)];
        if (s.kind != Kind::Client || !s.peer) continue;
        line("drop " + seatText(i));
        // Copied to a local because drop leads to onClosed, which clears the seat's pointer. The
        // seats themselves stay reserved for a reconnect.
        Peer* p = s.peer;
        p->drop();
    }
}

// Silences the server without closing links: sendTo queues frames and schedule disarms the timer.
// Incoming frames are still handled, so a client's move counts and its answer waits for resume.
void Table::stall()
{
    stalled_ = true;
    line("stall");
    schedule();
}

bool Table::startNow()
{
    if (stalled_ || hand_ || !full() || handsDealt_ > 0) {
        out_.line("no first hand to start");
        return false;
    }
    // Readiness is not asked for, as with the start timer. The schedule call at the end of deal
    // replaces the start countdown with the first turn's timer.
    deal();
    return true;
}

void Table::lagNext(LagTurn kind)
{
    static const char* const names[] = {"play", "ask", "give"};
    // Stays armed until sendTurn meets a matching turn, and is used up by it; arming the same kind
    // twice equals arming it once.
    lagArmed_[std::size_t(kind)] = true;
    line(std::string("lag-armed ") + names[std::size_t(kind)]);
}

void Table::resume()
{
    if (!stalled_) return;
    // Cleared first, because flush and schedule both do nothing useful while it is set. The seat
    // to act gets a full new deadline.
    stalled_ = false;
    line("resume");
    for (int i = 0; i < kSeats; ++i) flush(i);
    schedule();
}

void Table::sendGarbage(std::optional<std::uint8_t> msgNo)
{
    // Random but for the number and the token: by default never a number that a client takes
    // as the end of its game (a login or reconnect reply, a departure, a forced exit), so that
    // the frame tests the client's checks and not its exit.
    std::uniform_int_distribution<int> byte(0, 255);
    // The bytes come from the same generator as cards and tokens, so with a fixed seed this
    // command changes the hands dealt afterwards.
    GameFrame f;
    for (auto& b : f) b = static_cast<std::uint8_t>(byte(random_));
    if (msgNo) {
        f[frame::MsgNo] = *msgNo;
    } else {
        while (f[frame::MsgNo] == 18 || f[frame::MsgNo] == 21 || f[frame::MsgNo] == 22 || f[frame::MsgNo] == 29)
            f[frame::MsgNo] = static_cast<std::uint8_t>(byte(random_));
    }
    line("garbage " + std::to_string(f[frame::MsgNo]));
    sendToClients(f);
}

// ---- chat ------------------------------------------------------------------------------------

void Table::relayChat(int seat, const GameFrame& f)
{
    // Item records in chat frames are the item plug-in's business, not a line to relay.
    if (isItemChat(f)) return;
    ChatLine chat = readChat(f);
    if (chat.seatBit != seatBit(seat)) return;  // checkToken has refused it already
    chooseVoice(chat);
    line(describeChat(chat));
    // The client's own bytes go on: its text is not decoded and encoded again.
    GameFrame relayed = f;
    // Only the voice bytes 13 and 15 are replaced with the values left by chooseVoice. The line
    // goes back to its sender too, and sendTo stamps each copy for its receiver.
    relayed[13] = chat.voiceLetter;
    relayed[15] = chat.voiceNumber;
    sendToClients(relayed);
}

void Table::speak(const ChatLine& chat)
{
    line(describeChat(chat));
    sendToClients(buildChat(chat));
}

std::optional<QString> Table::nicknameAt(int seat) const
{
    if (seat < 0 || seat >= kSeats || seats_[std::size_t(seat)].kind == Kind::Empty) return std::nullopt;
    return seats_[std::size_t(seat)].player.nickname;
}

// ---- room notices, gold and the forced exit ---------------------------------------------------

void Table::roomNotice(bool arm, bool now)
{
    // Each flag as a number: a literal appended to a temporary string here is taken by GCC 12 at
    // -O2 for a copy past the string's end (-Warray-bounds), which it is not.
    line("room-notice arm " + std::to_string(arm ? 1 : 0) + " now " + std::to_string(now ? 1 : 0));
    // Leaves options_ untouched, so the next login or deal sends the configured room information
    // again.
    sendToClients(buildRoomInfo(arm, now, options_.wealthMultiple));
}

bool Table::goldChange(int seat, std::int64_t amount)
{
    if (seat < 0 || seat >= kSeats || seats_[std::size_t(seat)].kind == Kind::Empty) {
        out_.line("no player at seat " + std::to_string(seat));
        return false;
    }
    PlayerRecord& p = seats_[std::size_t(seat)].player;
    // Negating amount + 1 and adding the 1 back after the conversion avoids overflow at the
    // smallest 64-bit value. For -300, 299 + 1 = 300 is taken off: 10000 becomes 9700, and a
    // balance of 200 stops at 0.
    if (amount >= 0)
        p.gold += std::uint64_t(amount);
    else
        p.gold = p.gold > std::uint64_t(-(amount + 1)) + 1 ? p.gold - (std::uint64_t(-(amount + 1)) + 1) : 0;
    line("gold " + seatText(seat) + " " + std::to_string(amount) + " now " + std::to_string(p.gold));
    // The player gets its own form of the frame and the others one naming the account. Both carry
    // the amount asked for, even where the balance stopped at 0.
    for (int i = 0; i < kSeats; ++i)
        sendTo(i, i == seat ? buildMyGold(amount) : buildPlayerGold(p.account, amount));
    return true;
}

void Table::goldOut(std::uint8_t seatMask, std::uint8_t changeRoomMask)
{
    line("gold-out " + std::to_string(seatMask));
    // Sends the notice only; seats and balances do not change here.
    sendToClients(buildGoldOut(seatMask, changeRoomMask));
}

void Table::forcedExit(const QString& text)
{
    line("forced-exit");
    sendToClients(buildForcedExit(text));
}

void Table::sendItem(const GameFrame& f)
{
    line("item " + std::to_string(f[frame::MsgNo]));
    sendToClients(f);
}

// ---- sending ---------------------------------------------------------------------------------

void Table::sendTo(int seat, GameFrame f)
{
    Seat& s = seats_[std::size_t(seat)];
    if (s.kind != Kind::Client) return;
    // Stamped before the frame may be queued, so a held frame keeps the token and game id of the
    // moment it was made. The parameter is a copy, so other seats' frames are unaffected.
    stamp(f, s.token, gameId_);
    // The queue takes 512 frames; one more is dropped and reported, while those already queued are
    // kept in order.
    if (!s.peer || stalled_ || s.lagging) {
        if (s.held.size() < kMaxHeldFrames)
            s.held.push_back(f);
        else if (s.held.size() == kMaxHeldFrames)
            line("held frames for seat " + seatText(seat) + " overflow; later ones are lost");
        return;
    }
    s.peer->send(f);
}

void Table::sendToClients(const GameFrame& f)
{
    for (int i = 0; i < kSeats; ++i) sendTo(i, f);
}

void Table::flush(int seat)
{
    Seat& s = seats_[std::size_t(seat)];
    // Any one of the three conditions keeps the queue intact for a later call from reconnect, act
    // or resume.
    if (!s.peer || stalled_ || s.lagging) return;
    while (!s.held.empty()) {
        s.peer->send(s.held.front());
        s.held.pop_front();
    }
}

std::uint8_t Table::seatBitOf(const Peer& peer) const
{
    auto seat = seatOf(peer);
    return seat ? seatBit(*seat) : 0;
}

std::optional<int> Table::freeSeat() const
{
    // A seat whose client lost the link is kept for that client's reconnect while another is free.
    for (int i = 0; i < kSeats; ++i)
        if (seats_[std::size_t(i)].kind == Kind::Empty) return i;
    // With no empty seat left, a newcomer takes over the first absent client's seat. seatClient
    // then replaces the token, so the former holder's token no longer finds this seat.
    for (int i = 0; i < kSeats; ++i)
        if (seats_[std::size_t(i)].kind == Kind::Client && seats_[std::size_t(i)].peer == nullptr) return i;
    return std::nullopt;
}

std::optional<int> Table::seatOf(const Peer& peer) const
{
    // Compares addresses, so a seat without a connection cannot match. Seats are found by
    // connection, not by account.
    for (int i = 0; i < kSeats; ++i)
        if (seats_[std::size_t(i)].peer == &peer) return i;
    return std::nullopt;
}

Token Table::newToken()
{
    // Never 0 0: that is what a client holds before its first frame.
    std::uniform_int_distribution<int> byte(1, 255);
    return Token{static_cast<std::uint8_t>(byte(random_)), static_cast<std::uint8_t>(byte(random_))};
}

}  // namespace pexadu::devserver
