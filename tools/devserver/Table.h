// The game table behind the server: four seats held by clients or bots, their session tokens,
// the hands played at it, and the answers to what the seated clients send. It reports every
// event as one line on its Output and moves on through its one Scheduler timer.
#pragma once

#include "tools/devserver/Bots.h"
#include "tools/devserver/Chat.h"
#include "tools/devserver/Frames.h"
#include "tools/devserver/Hand.h"
#include "tools/devserver/Output.h"
#include "tools/devserver/Scheduler.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <random>

namespace pexadu::devserver {

class Peer {
public:
    virtual ~Peer() = default;
    virtual void send(const GameFrame& f) = 0;
    // Closes the connection; the table hears of it through onClosed.
    virtual void drop() {}
};

struct TableOptions {
    LoginSettings login;
    HandRules rules;
    int bots = 3;                 // seated beside the first client
    int turnSeconds = 15;         // byte 171 of every turn frame
    int botMs = 400;              // a bot's time to act, and to mark itself ready after a hand
    int startSeconds = 15;        // from a full table to the first deal, ready or not
    int clientGraceSeconds = 5;   // beyond the client's own countdown before the server acts for it
    int absentSeconds = 90;       // how long a client's turn waits while its link is down
    int hands = 0;                // stop dealing after this many hands; 0 = no end
    std::int32_t roomBase = 100;  // gold per card won or lost
    std::uint64_t startGold = 10000;
    std::uint8_t percent = 5;     // a winner's service fee, printed after the settlement note
    SettleNote note{QStringLiteral("本局服务费"), false};
    std::uint8_t leftCountdown = 1;  // MsgPlayerLeft byte 11
    std::uint8_t items = 0;          // 1: MsgUserInfo lets the item plug-in run (byte 255 is 0)
    std::uint8_t itemScore = 0;      // 1: the item score message (46) goes out before each hand's results
    std::optional<std::uint32_t> seed;
    // The room information sent after each login reply and deal: the seat change it arms or
    // runs, and the room's wealth multiple (also in every MsgUserInfo; 0 for none).
    enum class SeatChange { Off, Armed, Now } seatChange = SeatChange::Off;
    std::int32_t wealthMultiple = 0;
};

class Table {
public:
    static constexpr int kSeats = pexadu::devserver::kSeats;
    // Frames held for a client whose link is down or while the server stalls.
    static constexpr std::size_t kMaxHeldFrames = 512;

    Table(TableOptions options, Output& out, Scheduler& scheduler);

    // A whole frame from a peer.
    void onFrame(Peer& from, const GameFrame& f);
    // The peer is gone; a client's seat is kept for a reconnect with its token.
    void onClosed(Peer& peer);
    // The scheduler's timer fired.
    void onTimer();

    // Commands.
    bool botLeave(int seat);
    bool botJoin();
    void dropClients();
    void stall();
    void resume();
    // The next time a client is named for a turn of this kind (a play, an ask when it holds
    // nothing to lay, a gift) by another seat's act, its frames are held from that naming until
    // the server has acted for it, and then go out at once: a client whose link lags past the
    // server's deadline.
    enum class LagTurn { Play, Ask, Give };
    void lagNext(LagTurn kind);
    // Deals the first hand now rather than at its start time; false when the table is not full,
    // a hand has been dealt, or the server is stalled.
    bool startNow();
    void sendGarbage(std::optional<std::uint8_t> msgNo);
    // Chat: a line sent to every seated client and printed once; the nickname of a seat.
    void speak(const ChatLine& line);
    std::optional<QString> nicknameAt(int seat) const;
    void roomNotice(bool arm, bool now);
    bool goldChange(int seat, std::int64_t amount);
    void goldOut(std::uint8_t seatMask, std::uint8_t changeRoomMask);
    void forcedExit(const QString& text);
    // An item frame as given, stamped for each client.
    void sendItem(const GameFrame& f);

    // The seat bit (1, 2, 4, 8) the peer holds, or 0.
    std::uint8_t seatBitOf(const Peer& peer) const;
    std::uint32_t gameId() const { return gameId_; }
    const Hand* hand() const { return hand_ ? &*hand_ : nullptr; }
    int handsPlayed() const { return handsPlayed_; }

private:
    enum class Kind { Empty, Client, Bot };
    struct Seat {
        Kind kind = Kind::Empty;
        Peer* peer = nullptr;
        Token token{};
        bool tokenIssued = false;
        PlayerRecord player;
        bool leaving = false;  // a bot told to leave during a hand goes when it ends
        std::deque<GameFrame> held;
        bool lagging = false;  // its frames are held by lagNext
    };
    enum class Timer { None, Start, Deal, Act, BotReady };

    // Frames from clients.
    void login(Peer& from, const GameFrame& f);
    void reconnect(Peer& from, const GameFrame& f);
    void action(int seat, const GameFrame& f);
    void ready(int seat);
    void leave(int seat);
    bool checkToken(Peer& from, const GameFrame& f);
    void relayChat(int seat, const GameFrame& f);

    // Seating.
    void seatClient(int seat, Peer& peer, Token token, const std::string& account);
    void fillWithBots();
    int seatBot(int seat);
    void vacate(int seat);
    void sendUserInfo(int described, int to);
    void announce(int described);
    void sendRoomInfo(int seat);

    // The hand.
    void schedule();
    void deal();
    void act(int seat, const BotAction& a, bool forced);
    void applied(int actorSeat, const TurnEvent& e);
    void sendTurn(const TurnEvent& e, int actorSeat);
    // The hand and layout lines of every client seat: the server's truth a test compares.
    void printClientHands();
    void endHand();
    void abortHand(const char* why);

    void sendTo(int seat, GameFrame f);
    void sendToClients(const GameFrame& f);
    void flush(int seat);
    void arm(Timer t, int ms);
    bool full() const;
    std::optional<int> freeSeat() const;
    std::optional<int> seatOf(const Peer& peer) const;
    Token newToken();
    void line(const std::string& text) { out_.line(text); }
    void illegal(const std::string& text) { out_.line("illegal: " + text); }
    int clientDeadlineMs() const;

    TableOptions options_;
    Output& out_;
    Scheduler& scheduler_;
    std::array<Seat, kSeats> seats_{};
    std::optional<Hand> hand_;
    std::uint32_t gameId_ = 1;
    int handsDealt_ = 0;
    int handsPlayed_ = 0;
    int botsMade_ = 0;
    bool stalled_ = false;
    std::array<bool, 3> lagArmed_{};  // by LagTurn
    Timer timer_ = Timer::None;
    int absentWaits_ = 0;
    std::mt19937 random_;
};

}  // namespace pexadu::devserver
