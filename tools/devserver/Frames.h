// The frames the development server builds, and the one-line summary it prints of each frame
// it receives. Pure functions: the table decides what to send, these only lay out the bytes.
// The token and game id of a frame are stamped by the sender, per recipient (stamp()).
#pragma once

#include "core/GameFrame.h"
#include "tools/devserver/Hand.h"
#include "tools/devserver/Messages.h"

#include <QString>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace pexadu::devserver {

// The client's MsgAction kinds (byte 8).
inline constexpr std::uint8_t ActionPlay = 1, ActionAsk = 2, ActionGive = 4;
// MsgTurn kinds (byte 8).
inline constexpr std::uint8_t TurnOpenSub = 0, TurnPlaySub = 1, TurnAskSub = 2, TurnGiveSub = 4, TurnFinalSub = 10;

using Token = std::array<std::uint8_t, 2>;

// Byte 15 of a login reply.
enum class LoginResult : std::uint8_t { Accepted = 1, GameFailedToStart = 2, NotVerified = 0 };

struct LoginSettings {
    std::uint8_t timeoutLimit = 3;      // own turns that may time out before away mode; 0 = no limit
    std::uint8_t countdownPreset = 10;  // the turn countdown after an own play, in seconds
    std::string adUrl;                  // single-byte text; empty leaves the client's browser alone
};

// The longest advertisement address the login reply holds (bytes 16 to 115).
inline constexpr std::size_t kMaxAdUrlLength = 100;

GameFrame buildLoginReply(LoginResult result, std::uint8_t seatBit, Token token, std::uint32_t gameId,
                          const LoginSettings& settings);
GameFrame buildReconnectReply(bool accepted, std::uint8_t seatBit, Token token, std::uint32_t gameId);

Token tokenOf(const GameFrame& f);
void stamp(GameFrame& f, Token token, std::uint32_t gameId);

inline std::uint8_t seatBit(int seat) { return seat >= 0 && seat < 4 ? static_cast<std::uint8_t>(1u << seat) : 0; }
// The seat of a one-hot seat bit, or -1.
int seatOfBit(std::uint8_t bit);

// What MsgUserInfo tells about one seated player.
struct PlayerRecord {
    std::string account;    // single-byte, at most 16
    QString nickname;       // GBK, at most 32 bytes
    std::string faceId = "m1";
    std::uint8_t sex = 1;
    QString homePlace;      // GBK double-byte characters only, at most 4
    std::uint64_t points = 0, credit = 0, gold = 0;
    QString levelName;      // at most 8 double-byte characters
    std::int32_t logins = 0, drops = 0, wins = 0, losses = 0;
    QString title;          // at most 12 double-byte characters
    std::string voiceGroup; // the quick phrases' voice fields, single-byte, at most 8 each
    std::string voiceSlot;
    bool ready = false;
};

GameFrame buildUserInfo(std::uint8_t recipientBit, std::uint8_t describedBit, const PlayerRecord& p,
                        std::int32_t wealthMultiple, bool itemsOn = false);

struct SettleNote {
    QString text;  // GBK, bytes 73..255
    bool alone = false;
};
GameFrame buildDeal(std::uint8_t recipientBit, std::uint8_t starterBit, const std::vector<Card>& cards,
                    const SettleNote& note);

GameFrame buildTurn(const TurnEvent& e, std::uint8_t turnSeconds);

struct HandResultInfo {
    std::uint8_t seatBit = 0;
    std::int32_t roomBase = 0;
    std::uint8_t level = 1;
    std::vector<Card> held;  // at most kMaxResultCards reach the frame
    std::uint8_t place = 0;
    bool won = false;
    std::uint64_t subtotal = 0, finalAmount = 0;
    std::uint8_t percent = 0;
};
// Bytes 20..101 hold the cards a loser still holds.
inline constexpr std::size_t kMaxResultCards = 20;
GameFrame buildHandResult(const HandResultInfo& r);

GameFrame buildReadyMark(const std::string& account);
// countdownCode 1 gives the others a 10-second continue countdown, any other value 15.
GameFrame buildPlayerLeft(const std::string& account, std::uint8_t countdownCode);

// Room information (byte 15 = 0): 11 arms the seat-change display, 13 runs it now, 16..19 the
// room's wealth multiple.
GameFrame buildRoomInfo(bool armSeatChange, bool seatChangeNow, std::int32_t wealthMultiple);
// A gold-out (byte 15 = 3): 6 the seats out of gold, 11 the seats told to change rooms.
GameFrame buildGoldOut(std::uint8_t seatMask, std::uint8_t changeRoomMask);
// A gold change by a signed amount: MsgMyGold for the recipient's own seat, MsgPlayerGold with
// the account of another seat.
GameFrame buildMyGold(std::int64_t amount);
GameFrame buildPlayerGold(const std::string& account, std::int64_t amount);
// The server ends the game with a text (GBK, bytes 16 to 215).
GameFrame buildForcedExit(const QString& text);
inline constexpr std::size_t kForcedExitTextBytes = 200;

// "frame 18 seat 0 sub 0": message number, seat bit and sub-type, and nothing else, so that no
// ticket, account or token reaches the log.
std::string describeFrame(const GameFrame& f);

}  // namespace pexadu::devserver
