#include "tools/devserver/Frames.h"

#include "platform/Gbk.h"

#include <algorithm>

namespace pexadu::devserver {

namespace {

// Offsets within a login reply that only this message kind uses.
constexpr std::size_t kTimeoutLimit = 9;
constexpr std::size_t kCountdownPreset = 11;
constexpr std::size_t kAdUrl = frame::Body;  // 16 to 115, ended by a 0 byte when shorter

GameFrame emptyFrame(std::uint8_t msgNo, std::uint8_t seatBit, Token token, std::uint32_t gameId)
{
    GameFrame f{};
    f[frame::MsgNo] = msgNo;
    f[frame::SeatBit] = seatBit;
    f[frame::Token] = token[0];
    f[frame::Token + 1] = token[1];
    frame::writeLittleEndian32(f, frame::GameId, gameId);
    return f;
}

GameFrame zeroFrame(std::uint8_t msgNo)
{
    GameFrame f{};
    f[frame::MsgNo] = msgNo;
    return f;
}

// Single-byte text, one byte per character, cut at the field's end.
void putAscii(GameFrame& f, std::size_t at, std::size_t size, const std::string& text)
{
    const std::size_t n = std::min(size, text.size());
    for (std::size_t i = 0; i < n; ++i) f[at + i] = static_cast<std::uint8_t>(text[i]);
}

// GBK text in which a lead byte starts a two-byte character; a character that would not fit
// whole is left out, so the field never ends in half a character.
void putGbk(GameFrame& f, std::size_t at, std::size_t size, const QString& text)
{
    const QByteArray bytes = toGbk(text);
    std::size_t n = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        const std::size_t len = gbkCharLength(bytes.constData(), std::size_t(bytes.size()), std::size_t(i));
        if (n + len > size) break;
        for (std::size_t k = 0; k < len; ++k) f[at + n + k] = static_cast<std::uint8_t>(bytes[i + qsizetype(k)]);
        n += len;
        i += qsizetype(len);
    }
}

// GBK text read two bytes at a time: only double-byte characters can stand in it.
void putGbkPairs(GameFrame& f, std::size_t at, std::size_t size, const QString& text)
{
    const QByteArray bytes = toGbk(text);
    std::size_t n = 0;
    for (qsizetype i = 0; i < bytes.size() && n + 2 <= size;) {
        const std::size_t len = gbkCharLength(bytes.constData(), std::size_t(bytes.size()), std::size_t(i));
        if (len == 2) {
            f[at + n] = static_cast<std::uint8_t>(bytes[i]);
            f[at + n + 1] = static_cast<std::uint8_t>(bytes[i + 1]);
            n += 2;
        }
        i += qsizetype(len);
    }
}

void putAmount(GameFrame& f, std::size_t at, std::uint64_t v)
{
    for (std::size_t i = 0; i < 8; ++i) f[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

void putCount(GameFrame& f, std::size_t at, std::int32_t v)
{
    frame::writeLittleEndian32(f, at, static_cast<std::uint32_t>(v));
}

void putCardLittleEndian(GameFrame& f, std::size_t at, const Card& c)
{
    f[at] = c.suit;
    f[at + 1] = c.face;
    f[at + 2] = 0;
    f[at + 3] = c.id;
}

}  // namespace

void stamp(GameFrame& f, Token token, std::uint32_t gameId)
{
    f[frame::Token] = token[0];
    f[frame::Token + 1] = token[1];
    frame::writeLittleEndian32(f, frame::GameId, gameId);
}

int seatOfBit(std::uint8_t bit)
{
    switch (bit) {
    case 1: return 0;
    case 2: return 1;
    case 4: return 2;
    case 8: return 3;
    default: return -1;
    }
}

/*  MsgUserInfo (20), one per seated player:
 *    6 recipient's seat bit        16..47 nickname (GBK)        48..63 face id     64 sex
 *    72..79 home place (GBK pairs) 80/88/96/104 points, credit, gold, extra (u64 LE)
 *    112..127 level name (pairs)   128..151 three extras        152..167 logins, drops, wins, losses (i32 LE)
 *    168..183 account              184..207 title (pairs)       208 ready
 *    210..217, 218..225 voice      226 described seat bit (low byte of an amount to 233)
 *    234..237 wealth multiple (i32 LE)                          255 item plug-in off when non-zero
 */
GameFrame buildUserInfo(std::uint8_t recipientBit, std::uint8_t describedBit, const PlayerRecord& p,
                        std::int32_t wealthMultiple, bool itemsOn)
{
    GameFrame f = zeroFrame(MsgUserInfo);
    f[frame::SeatBit] = recipientBit;
    putGbk(f, 16, 32, p.nickname);
    putAscii(f, 48, 16, p.faceId);
    f[64] = p.sex;
    putGbkPairs(f, 72, 8, p.homePlace);
    putAmount(f, 80, p.points);
    putAmount(f, 88, p.credit);
    putAmount(f, 96, p.gold);
    putGbkPairs(f, 112, 16, p.levelName);
    putCount(f, 152, p.logins);
    putCount(f, 156, p.drops);
    putCount(f, 160, p.wins);
    putCount(f, 164, p.losses);
    putAscii(f, 168, 16, p.account);
    putGbkPairs(f, 184, 24, p.title);
    f[208] = p.ready ? 1 : 0;
    putAscii(f, 210, 8, p.voiceGroup);
    putAscii(f, 218, 8, p.voiceSlot);
    f[226] = describedBit;
    putCount(f, 234, wealthMultiple);
    f[255] = itemsOn ? 0 : 1;  // 1: no item plug-in at this table
    return f;
}

/*  MsgDeal (1), to each client for its own seat:
 *    6 recipient's seat bit   11 starter's seat bit   15 card count n
 *    16 + 4i .. 19 + 4i card i: suit bit, face, 0, id   72 note alone   73..255 note (GBK)
 */
GameFrame buildDeal(std::uint8_t recipientBit, std::uint8_t starterBit, const std::vector<Card>& cards,
                    const SettleNote& note)
{
    GameFrame f = zeroFrame(MsgDeal);
    f[frame::SeatBit] = recipientBit;
    f[11] = starterBit;
    const std::size_t n = std::min<std::size_t>(cards.size(), 14);
    f[frame::Result] = static_cast<std::uint8_t>(n);
    for (std::size_t i = 0; i < n; ++i) putCardLittleEndian(f, 16 + 4 * i, cards[i]);
    f[72] = note.alone ? 1 : 0;
    putGbk(f, 73, 255 - 73, note.text);  // byte 255 stays 0, so the note always ends
    return f;
}

/*  MsgTurn (2):
 *    6 the seat that acts next (the giver after an ask)   8 kind   9 the seat the event is about
 *    12..15 the card big-endian: id, 0, face, suit bit
 *    16 finisher's seat bit   17 cards he wins   18 + 2i, 19 + 2i seat bit and cards left of each
 *    holder, i = 0 .. 3 - place   24 place   171 turn seconds
 */
GameFrame buildTurn(const TurnEvent& e, std::uint8_t turnSeconds)
{
    GameFrame f = zeroFrame(MsgTurn);
    switch (e.kind) {
    case TurnKind::Open: f[frame::SubType] = TurnOpenSub; break;
    case TurnKind::Play: f[frame::SubType] = TurnPlaySub; break;
    case TurnKind::Ask: f[frame::SubType] = TurnAskSub; break;
    case TurnKind::Give: f[frame::SubType] = TurnGiveSub; break;
    case TurnKind::FinalPlay: f[frame::SubType] = TurnFinalSub; break;
    }
    // After the last event nobody acts; the frame names the seat it is about.
    f[frame::SeatBit] = seatBit(e.next >= 0 ? e.next : e.about);
    f[9] = seatBit(e.about);
    if (e.kind != TurnKind::Open && e.kind != TurnKind::Ask) {
        f[12] = e.card.id;
        f[14] = e.card.face;
        f[15] = e.card.suit;
    }
    if (e.finisher) {
        const Finisher& fin = *e.finisher;
        f[16] = seatBit(fin.seat);
        f[17] = static_cast<std::uint8_t>(std::min(fin.wins, 255));
        f[24] = static_cast<std::uint8_t>(fin.place);
        const std::size_t entries = std::min<std::size_t>(fin.holders.size(), 3);
        for (std::size_t i = 0; i < entries; ++i) {
            f[18 + 2 * i] = seatBit(fin.holders[i].first);
            f[19 + 2 * i] = static_cast<std::uint8_t>(std::min(fin.holders[i].second, 255));
        }
    }
    f[171] = turnSeconds;
    return f;
}

/*  MsgHandResult (9), four per hand:
 *    6 seat bit   8..11 room base big-endian   15 currency (1 gold coins)   16 level 1..40
 *    18 cards held n   19 place   20 + 4j .. 23 + 4j card j little-endian   102 capped
 *    156 won   161..168 subtotal (u64 LE)   177..184 final amount (u64 LE)   187 percentage
 */
GameFrame buildHandResult(const HandResultInfo& r)
{
    GameFrame f = zeroFrame(MsgHandResult);
    f[frame::SeatBit] = r.seatBit;
    const auto base = static_cast<std::uint32_t>(r.roomBase);
    f[8] = static_cast<std::uint8_t>(base >> 24);
    f[9] = static_cast<std::uint8_t>(base >> 16);
    f[10] = static_cast<std::uint8_t>(base >> 8);
    f[11] = static_cast<std::uint8_t>(base);
    f[frame::Result] = 1;
    f[16] = r.level;
    const std::size_t n = std::min(r.held.size(), kMaxResultCards);
    f[18] = static_cast<std::uint8_t>(n);
    f[19] = r.place;
    for (std::size_t j = 0; j < n; ++j) putCardLittleEndian(f, 20 + 4 * j, r.held[j]);
    f[156] = r.won ? 1 : 0;
    putAmount(f, 161, r.subtotal);
    putAmount(f, 177, r.finalAmount);
    f[187] = r.percent;
    return f;
}

// MsgReadyMark (23): 15 = 1, 16..31 the ready player's account.
GameFrame buildReadyMark(const std::string& account)
{
    GameFrame f = zeroFrame(MsgReadyMark);
    f[frame::Result] = 1;
    putAscii(f, 16, 16, account);
    return f;
}

// MsgPlayerLeft (21): 8 = 0 (no anti-cheat shift), 11 countdown code, 16..31 the account.
GameFrame buildPlayerLeft(const std::string& account, std::uint8_t countdownCode)
{
    GameFrame f = zeroFrame(MsgPlayerLeft);
    f[11] = countdownCode;
    putAscii(f, 16, 16, account);
    return f;
}

GameFrame buildLoginReply(LoginResult result, std::uint8_t seatBit, Token token, std::uint32_t gameId,
                          const LoginSettings& settings)
{
    GameFrame f = emptyFrame(MsgLoginReply, seatBit, token, gameId);
    f[kTimeoutLimit] = settings.timeoutLimit;
    f[kCountdownPreset] = settings.countdownPreset;
    f[frame::Result] = static_cast<std::uint8_t>(result);
    // The client reads one character per byte: anything outside ASCII would arrive garbled.
    std::size_t n = 0;
    for (char c : settings.adUrl) {
        if (n == kMaxAdUrlLength) break;
        const auto b = static_cast<unsigned char>(c);
        f[kAdUrl + n++] = (b >= 0x20 && b < 0x7F) ? b : '?';
    }
    return f;
}

GameFrame buildReconnectReply(bool accepted, std::uint8_t seatBit, Token token, std::uint32_t gameId)
{
    GameFrame f = emptyFrame(MsgReconnectReply, seatBit, token, gameId);
    f[frame::Result] = accepted ? 1 : 0;
    return f;
}

Token tokenOf(const GameFrame& f) { return Token{f[frame::Token], f[frame::Token + 1]}; }

std::string describeFrame(const GameFrame& f)
{
    return "frame " + std::to_string(f[frame::MsgNo]) + " seat " + std::to_string(f[frame::SeatBit]) + " sub " +
           std::to_string(f[frame::SubType]) + " result " + std::to_string(f[frame::Result]);
}

GameFrame buildRoomInfo(bool armSeatChange, bool seatChangeNow, std::int32_t wealthMultiple)
{
    GameFrame f = zeroFrame(MsgRoomNotice);
    f[11] = armSeatChange ? 1 : 0;
    f[13] = seatChangeNow ? 1 : 0;
    f[frame::Result] = 0;
    putCount(f, 16, wealthMultiple);
    return f;
}

GameFrame buildGoldOut(std::uint8_t seatMask, std::uint8_t changeRoomMask)
{
    GameFrame f = zeroFrame(MsgRoomNotice);
    f[frame::SeatBit] = seatMask;
    f[11] = changeRoomMask;
    f[frame::Result] = 3;
    return f;
}

namespace {

GameFrame goldFrame(std::uint8_t msgNo, std::int64_t amount)
{
    GameFrame f = zeroFrame(msgNo);
    f[16] = amount < 0 ? 1 : 0;
    // The magnitude of the most negative amount is one more than the largest positive one.
    const std::uint64_t magnitude = amount < 0 ? std::uint64_t(-(amount + 1)) + 1 : std::uint64_t(amount);
    putAmount(f, 17, magnitude);
    return f;
}

}  // namespace

GameFrame buildMyGold(std::int64_t amount) { return goldFrame(MsgMyGold, amount); }

GameFrame buildPlayerGold(const std::string& account, std::int64_t amount)
{
    GameFrame f = goldFrame(MsgPlayerGold, amount);
    putAscii(f, 25, 16, account);  // byte 41 stays 0
    return f;
}

GameFrame buildForcedExit(const QString& text)
{
    GameFrame f = zeroFrame(MsgForcedExit);
    putGbk(f, 16, kForcedExitTextBytes - 1, text);  // byte 215 stays 0, so the text always ends
    return f;
}

}  // namespace pexadu::devserver
