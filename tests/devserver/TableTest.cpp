#include "tools/devserver/Table.h"

#include <gtest/gtest.h>

#include <vector>

namespace pexadu::devserver {
namespace {

struct RecordingPeer : Peer {
    std::vector<GameFrame> sent;
    void send(const GameFrame& f) override { sent.push_back(f); }
    const GameFrame& last() const { return sent.back(); }
};

GameFrame frameOf(std::uint8_t msgNo, Token token = {})
{
    GameFrame f{};
    f[frame::MsgNo] = msgNo;
    f[frame::Token] = token[0];
    f[frame::Token + 1] = token[1];
    return f;
}

TEST(DevserverTable, SeatsFourLoginsOnDistinctSeatsAndTurnsAwayTheFifth)
{
    Table table;
    RecordingPeer peers[5];
    std::uint8_t seen = 0;
    for (int i = 0; i < 4; ++i) {
        table.onFrame(peers[i], frameOf(MsgLogin));
        ASSERT_EQ(peers[i].sent.size(), 1u);
        const GameFrame& reply = peers[i].last();
        EXPECT_EQ(reply[frame::MsgNo], MsgLoginReply);
        EXPECT_EQ(reply[frame::Result], 1);
        const std::uint8_t bit = reply[frame::SeatBit];
        EXPECT_TRUE(bit == 1 || bit == 2 || bit == 4 || bit == 8);
        EXPECT_EQ(seen & bit, 0) << "seat given twice";
        seen |= bit;
        EXPECT_NE(tokenOf(reply), (Token{0, 0}));
    }
    table.onFrame(peers[4], frameOf(MsgLogin));
    EXPECT_EQ(peers[4].last()[frame::Result], static_cast<std::uint8_t>(LoginResult::GameFailedToStart));
    EXPECT_EQ(table.seatBitOf(peers[4]), 0);
}

TEST(DevserverTable, AReconnectWithTheTokenGetsTheOldSeatBack)
{
    Table table;
    RecordingPeer first, second, lost, back;
    table.onFrame(first, frameOf(MsgLogin));
    table.onFrame(lost, frameOf(MsgLogin));
    const Token token = tokenOf(lost.last());
    const std::uint8_t seat = lost.last()[frame::SeatBit];
    table.onClosed(lost);
    table.onFrame(second, frameOf(MsgLogin));  // the lost player's seat is kept for him
    EXPECT_NE(second.last()[frame::SeatBit], seat);

    table.onFrame(back, frameOf(MsgReconnect, token));
    const GameFrame& reply = back.last();
    EXPECT_EQ(reply[frame::MsgNo], MsgReconnectReply);
    EXPECT_EQ(reply[frame::Result], 1);
    EXPECT_EQ(reply[frame::SeatBit], seat);
    EXPECT_EQ(table.seatBitOf(back), seat);
}

TEST(DevserverTable, ALoginTakesAKeptSeatOnlyWhenNoOtherIsFree)
{
    Table table;
    RecordingPeer peers[4], late;
    for (auto& p : peers) table.onFrame(p, frameOf(MsgLogin));
    const std::uint8_t seat = table.seatBitOf(peers[2]);
    table.onClosed(peers[2]);
    table.onFrame(late, frameOf(MsgLogin));
    EXPECT_EQ(late.last()[frame::Result], 1);
    EXPECT_EQ(table.seatBitOf(late), seat);
}

TEST(DevserverTable, AReconnectWithAnUnknownTokenIsSeatedUnderThatToken)
{
    Table table;
    RecordingPeer peer;
    table.onFrame(peer, frameOf(MsgReconnect, Token{7, 9}));
    EXPECT_EQ(peer.last()[frame::Result], 1);
    EXPECT_EQ(tokenOf(peer.last()), (Token{7, 9}));
    EXPECT_NE(table.seatBitOf(peer), 0);
}

TEST(DevserverTable, TheLoginReplyCarriesTheSettingsAndAnAsciiAddressOfAtMostAHundredBytes)
{
    LoginSettings settings;
    settings.timeoutLimit = 5;
    settings.countdownPreset = 7;
    settings.adUrl = "http://127.0.0.1/ad\x01" + std::string(200, 'x');
    const GameFrame f = buildLoginReply(LoginResult::Accepted, 4, Token{1, 2}, 0x01020304, settings);
    EXPECT_EQ(f[9], 5);
    EXPECT_EQ(f[11], 7);
    EXPECT_EQ(f[frame::Result], 1);
    EXPECT_EQ(f[frame::Body + 19], '?');
    EXPECT_EQ(f[frame::Body + 99], 'x');
    EXPECT_EQ(f[frame::Body + 100], 0);
    EXPECT_EQ(frame::readLittleEndian32(f, frame::GameId), 0x01020304u);
    EXPECT_EQ(describeFrame(f), "frame 18 seat 4 sub 0 result 1");
}

}  // namespace
}  // namespace pexadu::devserver
