// The bytes of every frame the server builds, at the offsets the client reads them from.
#include "tools/devserver/Frames.h"

#include <gtest/gtest.h>

namespace pexadu::devserver {
namespace {

// Pins the byte layout of the frames the server sends: each test fills a record or argument list
// with telling values, calls one or more builders and compares single bytes with fixed offsets.
// Byte order is not uniform: amounts, counters and the game id are little-endian, while the room
// base and a turn's card run the other way. Texts are checked at their cut as well as their start,
// since a field must not end in half a character. Seats go in as numbers in turn events but come
// out as single bits.
std::uint64_t amountAt(const GameFrame& f, std::size_t at)
{
    std::uint64_t v = 0;
    // Runs from byte 7 down to byte 0, so the highest byte is shifted in first. For 20000, which
    // is 0x4E20, the frame holds 0x20 at the lower offset and 0x4E after it.
    for (std::size_t i = 8; i-- > 0;) v = (v << 8) | f[at + i];
    return v;
}

TEST(DevserverFrames, UserInfoPutsEveryFieldAtItsOffset)
{
    PlayerRecord p;
    p.account = "bot1";
    p.nickname = QStringLiteral("机器人1");
    p.faceId = "w3";
    p.sex = 0;
    p.homePlace = QStringLiteral("北京x");  // the single-byte x cannot stand in a pairs field
    p.gold = 20000;
    p.levelName = QStringLiteral("第一级");
    p.wins = 3;
    p.losses = -1;
    p.title = QStringLiteral("新手");
    p.ready = true;
    const GameFrame f = buildUserInfo(4, 2, p, 3);
    EXPECT_EQ(f[frame::MsgNo], MsgUserInfo);
    EXPECT_EQ(f[frame::SeatBit], 4);
    EXPECT_EQ(f[16], 0xBB);  // 机 in GBK
    EXPECT_EQ(f[17], 0xFA);
    // Three two-byte characters fill 16 to 21, which puts the digit at 22 and the terminator at
    // 23.
    EXPECT_EQ(f[22], '1');
    EXPECT_EQ(f[23], 0);
    EXPECT_EQ(f[48], 'w');
    EXPECT_EQ(f[49], '3');
    EXPECT_EQ(f[64], 0);
    EXPECT_EQ(f[72], 0xB1);  // 北
    EXPECT_EQ(f[75], 0xA9);  // 京's trail byte
    EXPECT_EQ(f[76], 0);
    EXPECT_EQ(amountAt(f, 96), 20000u);
    EXPECT_EQ(f[112], 0xB5);  // 第
    EXPECT_EQ(frame::readLittleEndian32(f, 160), 3u);
    // A loss count of -1 goes out as its 32-bit two's complement pattern.
    EXPECT_EQ(frame::readLittleEndian32(f, 164), 0xFFFFFFFFu);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&f[168]), 4), "bot1");
    EXPECT_EQ(f[184], 0xD0);  // 新
    EXPECT_EQ(f[208], 1);
    EXPECT_EQ(f[226], 2);
    EXPECT_EQ(frame::readLittleEndian32(f, 234), 3u);
    EXPECT_EQ(f[255], 1);
}

TEST(DevserverFrames, ATextNeverEndsInHalfACharacter)
{
    PlayerRecord p;
    p.nickname = QString(15, QChar(u'A')) + QStringLiteral("机器人");  // 15 + 6 bytes fit; then 32 is the cap
    // The bytes now add up to 15 + 6 + 10 = 31, so the last B sits at index 30 and the closing
    // two-byte character would need 31 and 32, one past the field.
    p.nickname += QString(10, QChar(u'B')) + QStringLiteral("机");
    const GameFrame f = buildUserInfo(1, 1, p, 0);
    EXPECT_EQ(f[16 + 30], 'B');
    EXPECT_EQ(f[16 + 31], 0) << "the lead byte of the last character would stand alone";
}

TEST(DevserverFrames, TheDealCarriesTheHandLittleEndianAndTheNote)
{
    const std::vector<Card> cards = {{Spades, 7, 200}, {Diamonds, 13, 9}};
    const GameFrame f = buildDeal(2, 8, cards, SettleNote{QStringLiteral("本局"), true});
    EXPECT_EQ(f[frame::MsgNo], MsgDeal);
    EXPECT_EQ(f[frame::SeatBit], 2);
    EXPECT_EQ(f[11], 8);
    EXPECT_EQ(f[15], 2);
    // Each card takes four bytes: suit, number, a zero, then id. The second card therefore starts
    // at 20.
    EXPECT_EQ(f[16], Spades);
    EXPECT_EQ(f[17], 7);
    EXPECT_EQ(f[18], 0);
    EXPECT_EQ(f[19], 200);
    EXPECT_EQ(f[20], Diamonds);
    EXPECT_EQ(f[21], 13);
    EXPECT_EQ(f[23], 9);
    EXPECT_EQ(f[72], 1);
    EXPECT_EQ(f[73], 0xB1);
    EXPECT_EQ(f[77], 0);
    EXPECT_EQ(f[255], 0);
}

TEST(DevserverFrames, TurnFramesNameTheNextActorTheCardBigEndianAndTheFinisher)
{
    TurnEvent e;
    e.kind = TurnKind::Play;
    e.about = 1;
    e.card = {Hearts, 12, 130};
    e.next = 3;
    // Seat numbers in the finisher become bits as well: 1 gives 2 at byte 16, and the pairs for
    // seats 3 and 0 start with 8 and 1.
    e.finisher = Finisher{1, 9, 2, {{3, 4}, {0, 5}}};
    const GameFrame f = buildTurn(e, 7);
    EXPECT_EQ(f[frame::MsgNo], MsgTurn);
    EXPECT_EQ(f[frame::SeatBit], 8);
    EXPECT_EQ(f[frame::SubType], TurnPlaySub);
    EXPECT_EQ(f[9], 2);
    // The card is laid out in reverse of the deal's order: id first, suit last.
    EXPECT_EQ(f[12], 130);
    EXPECT_EQ(f[13], 0);
    EXPECT_EQ(f[14], 12);
    EXPECT_EQ(f[15], Hearts);
    EXPECT_EQ(f[16], 2);
    EXPECT_EQ(f[17], 9);
    EXPECT_EQ(f[18], 8);
    EXPECT_EQ(f[19], 4);
    EXPECT_EQ(f[20], 1);
    EXPECT_EQ(f[21], 5);
    // Zero here shows that no third pair follows the two given.
    EXPECT_EQ(f[22], 0);
    EXPECT_EQ(f[24], 2);
    EXPECT_EQ(f[171], 7);

    struct Kind {
        TurnKind kind;
        std::uint8_t sub;
    };
    for (const Kind k : {Kind{TurnKind::Open, 0}, Kind{TurnKind::Ask, 2}, Kind{TurnKind::Give, 4},
                         Kind{TurnKind::FinalPlay, 10}}) {
        TurnEvent t;
        t.kind = k.kind;
        t.about = 2;
        t.card = {Clubs, 3, 44};
        // After the final play nobody acts next, which is passed as -1. The seat byte then names
        // the seat the event is about: seat 2, so bit 4.
        t.next = k.kind == TurnKind::FinalPlay ? -1 : 0;
        const GameFrame g = buildTurn(t, 15);
        EXPECT_EQ(g[frame::SubType], k.sub);
        EXPECT_EQ(g[frame::SeatBit], k.kind == TurnKind::FinalPlay ? 4 : 1);
        // The event has a card set for every kind, yet only give and final play may carry it; for
        // open and ask the id byte must stay zero.
        EXPECT_EQ(g[12], (k.kind == TurnKind::Give || k.kind == TurnKind::FinalPlay) ? 44 : 0);
        EXPECT_EQ(g[16], 0);
    }
}

TEST(DevserverFrames, HandResultsCarryBaseCardsPlaceAndAmounts)
{
    HandResultInfo r;
    r.seatBit = 4;
    r.roomBase = 0x01020304;
    r.level = 6;
    r.place = 4;
    r.won = false;
    r.subtotal = 1300;
    r.finalAmount = 1300;
    r.percent = 5;
    // The id equals the position, which shows which cards survive the cap, while the number wraps
    // within 1 to 13. Bytes 20 to 101 have room for 20 whole cards, so the last five must be
    // dropped.
    for (std::uint8_t i = 1; i <= 25; ++i) r.held.push_back({Clubs, std::uint8_t(1 + i % 13), i});
    const GameFrame f = buildHandResult(r);
    EXPECT_EQ(f[frame::MsgNo], MsgHandResult);
    EXPECT_EQ(f[frame::SeatBit], 4);
    EXPECT_EQ(f[8], 1);
    EXPECT_EQ(f[11], 4);
    EXPECT_EQ(f[15], 1);
    EXPECT_EQ(f[16], 6);
    EXPECT_EQ(f[18], kMaxResultCards) << "no more cards than bytes 20..101 hold";
    EXPECT_EQ(f[19], 4);
    EXPECT_EQ(f[20], Clubs);
    EXPECT_EQ(f[23], 1);
    // Id byte of the twentieth card, at offset 99.
    EXPECT_EQ(f[20 + 4 * 19 + 3], 20);
    EXPECT_EQ(f[102], 0);
    EXPECT_EQ(f[156], 0);
    EXPECT_EQ(amountAt(f, 161), 1300u);
    EXPECT_EQ(amountAt(f, 177), 1300u);
    EXPECT_EQ(f[187], 5);
}

TEST(DevserverFrames, ReadyMarksDeparturesAndTheStamp)
{
    // The 20-character account is cut to the 16 bytes from 16 to 31. It fills them without a
    // terminator, and byte 32 proves that nothing spills over.
    GameFrame r = buildReadyMark("bot12345678901234567");
    EXPECT_EQ(r[frame::MsgNo], MsgReadyMark);
    EXPECT_EQ(r[15], 1);
    EXPECT_EQ(r[16], 'b');
    EXPECT_EQ(r[31], '3');
    EXPECT_EQ(r[32], 0);
    GameFrame l = buildPlayerLeft("bot2", 1);
    EXPECT_EQ(l[frame::MsgNo], MsgPlayerLeft);
    EXPECT_EQ(l[8], 0);
    EXPECT_EQ(l[11], 1);
    EXPECT_EQ(l[19], '2');
    stamp(l, Token{9, 8}, 0x0A0B0C0D);
    EXPECT_EQ(l[260], 9);
    EXPECT_EQ(l[261], 8);
    EXPECT_EQ(l[268], 0x0D);
    EXPECT_EQ(l[271], 0x0A);
}

TEST(DevserverFrames, RoomNoticesGoldChangesAndTheForcedExit)
{
    const GameFrame info = buildRoomInfo(true, false, 250);
    EXPECT_EQ(info[frame::MsgNo], MsgRoomNotice);
    EXPECT_EQ(info[frame::Result], 0);
    EXPECT_EQ(info[11], 1);
    EXPECT_EQ(info[13], 0);
    EXPECT_EQ(frame::readLittleEndian32(info, 16), 250u);

    // Shares its message number with the room information; the result byte, 3 against 0, tells the
    // two apart.
    const GameFrame out = buildGoldOut(0x05, 0x04);
    EXPECT_EQ(out[frame::MsgNo], MsgRoomNotice);
    EXPECT_EQ(out[frame::Result], 3);
    EXPECT_EQ(out[frame::SeatBit], 0x05);
    EXPECT_EQ(out[11], 0x04);

    // Amounts travel as a sign byte and an unsigned magnitude. INT64_MIN is the hard case: its
    // magnitude, 2^63, does not fit a signed 64-bit value, so plain negation would overflow.
    const struct {
        std::int64_t amount;
        std::uint8_t sign;
        std::uint64_t magnitude;
    } amounts[] = {{500, 0, 500}, {-500, 1, 500}, {0, 0, 0}, {INT64_MIN, 1, std::uint64_t{1} << 63}, {INT64_MAX, 0, INT64_MAX}};
    for (const auto& k : amounts) {
        const GameFrame own = buildMyGold(k.amount);
        EXPECT_EQ(own[frame::MsgNo], MsgMyGold);
        EXPECT_EQ(own[16], k.sign) << k.amount;
        EXPECT_EQ(amountAt(own, 17), k.magnitude) << k.amount;
    }
    const GameFrame other = buildPlayerGold("bot2", -7);
    EXPECT_EQ(other[frame::MsgNo], MsgPlayerGold);
    EXPECT_EQ(other[16], 1);
    EXPECT_EQ(amountAt(other, 17), 7u);
    // The account follows directly on the eight magnitude bytes, 17 to 24.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&other[25]), 4), "bot2");
    EXPECT_EQ(other[29], 0);

    // The text ends inside its field, whole characters only.
    const GameFrame exit = buildForcedExit(QString(300, QChar(u'中')));
    EXPECT_EQ(exit[frame::MsgNo], MsgForcedExit);
    EXPECT_EQ(exit[16], 0xD6);
    // A hundredth character would take 214 and 215 and leave no terminator in the field.
    EXPECT_EQ(exit[214], 0);  // 99 characters fill 16 .. 213
    EXPECT_EQ(exit[215], 0);
}

}  // namespace
}  // namespace pexadu::devserver
