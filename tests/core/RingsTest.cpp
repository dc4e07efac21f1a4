/*
 * Checks the two byte rings between the client and its socket, each 34816 bytes or 128 frames of
 * 272. SendFrame completes a frame, with chat text and session token where they apply, and queues
 * it for TakeSendFrame; bytes from the socket go into the receive ring, and TakeRecvFrame copies
 * them out as whole frames into client.core.message. Equal read and write positions mean empty, so
 * neither ring may be filled to its last place. The tests set the positions directly to reach the
 * ring's end without moving thousands of bytes.
 */
#include "ClientFixture.h"
#include "core/Protocol.h"
#include "core/Rings.h"

namespace pexadu::testing {
namespace {

using Rings = ClientFixture;

// Removes the oldest frame, so calls in a row return the queue in order. A frame must be waiting;
// if not, the expectation here fails.
GameFrame QueuedHead(Client& client)
{
    GameFrame f;
    EXPECT_TRUE(TakeSendFrame(client, f));
    return f;
}

// The refusal must leave no trace: no bytes in the ring, the send job not started, and its tick
// counter still at the 3 set here as a marker.
TEST_F(Rings, ChatFrameWithoutPendingTextIsNotQueued)
{
    GameFrame chat = Frame(MsgChat);
    client.core.jobs.send.ticks = 3;
    EXPECT_FALSE(SendFrame(client, chat));
    EXPECT_EQ(SendBytesWaiting(client), 0);
    EXPECT_FALSE(client.core.jobs.send.flag);
    EXPECT_EQ(client.core.jobs.send.ticks, 3);
}

TEST_F(Rings, ChatTextIsGbkFromByte16AndClearsTheRest)
{
    client.core.SessionToken = {0x12, 0x34};
    client.core.PendingChat = QStringLiteral("A中");
    // Bytes 200 and 268 hold leftovers that must not go out with the text.
    GameFrame chat = Frame(MsgChat, {{200, 9}, {268, 7}});
    ASSERT_TRUE(SendFrame(client, chat));
    const GameFrame sent = QueuedHead(client);
    // The letter takes one GBK byte, the Chinese character two, so the text ends at byte 18. After
    // it, all but the token at 260 and 261 is zero.
    EXPECT_EQ(sent[16], 0x41);
    EXPECT_EQ(sent[17], 0xD6);
    EXPECT_EQ(sent[18], 0xD0);
    for (std::size_t i = 19; i < FRAME_SIZE; ++i) {
        if (i == 260 || i == 261) continue;
        EXPECT_EQ(sent[i], 0) << i;
    }
    EXPECT_EQ(sent[260], 0x12);
    EXPECT_EQ(sent[261], 0x34);
    EXPECT_TRUE(client.core.PendingChat.isEmpty());
    EXPECT_TRUE(client.core.jobs.send.flag);
}

// The limit counts characters, not bytes: 100 one-byte characters end at 16 + 100 = 116, 100
// two-byte ones at 16 + 200 = 216. Even the longest text thus stays clear of the token at 260.
TEST_F(Rings, ChatTextIsCutAtOneHundredCharacters)
{
    struct Case {
        QString text;
        std::size_t endsAt;  // first byte after the text
    };
    const Case cases[] = {
        {QString(150, u'x'), 116},
        {QString(100, QChar(0x4E2D)), 216},
        {QString(150, QChar(0x4E2D)), 216},
    };
    for (const Case& c : cases) {
        client.core.PendingChat = c.text;
        GameFrame chat = Frame(MsgChat);
        ASSERT_TRUE(SendFrame(client, chat));
        const GameFrame sent = QueuedHead(client);
        EXPECT_NE(sent[c.endsAt - 1], 0);
        for (std::size_t i = c.endsAt; i < 260; ++i) EXPECT_EQ(sent[i], 0) << i;
        EXPECT_TRUE(client.core.PendingChat.isEmpty());
    }
}

// A tag of 272 or 260 in bytes 236 to 239 marks an item record, which uses the chat message number
// but carries its own content. It must neither take the pending text nor clear it.
TEST_F(Rings, ItemRecordsAreQueuedUnchangedButForTheToken)
{
    client.core.SessionToken = {1, 2};
    for (std::uint8_t tagLow : {std::uint8_t{0x10}, std::uint8_t{0x04}}) {  // 272 and 260
        client.core.PendingChat = QStringLiteral("keep");
        GameFrame item = Frame(MsgChat, {{16, 0x55}, {238, 1}, {239, tagLow}, {260, 9}, {261, 9}, {270, 3}});
        const GameFrame before = item;
        ASSERT_TRUE(SendFrame(client, item));
        GameFrame sent = QueuedHead(client);
        EXPECT_EQ(sent[260], 1);
        EXPECT_EQ(sent[261], 2);
        // With the two token bytes put back, comparing whole frames shows that no other byte
        // changed.
        sent[260] = before[260];
        sent[261] = before[261];
        EXPECT_EQ(sent, before);
        EXPECT_EQ(client.core.PendingChat, "keep");
    }
}

// The first frame ends at 34544 + 272 = 34816, the ring's size, so the write position returns to 0
// and the second frame lies there. Reading has to wrap in the same way.
TEST_F(Rings, FramesKeepTheirOrderAcrossTheRingsEnd)
{
    client.core.SendRead = client.core.SendWrite = 34544;  // the last frame's place
    GameFrame a = Frame(MsgKeepAlive, {{9, 1}});
    GameFrame b = Frame(MsgKeepAlive, {{9, 2}});
    SendFrame(client, a);
    EXPECT_EQ(client.core.SendWrite, 0);
    SendFrame(client, b);
    EXPECT_EQ(QueuedHead(client)[9], 1);
    EXPECT_EQ(QueuedHead(client)[9], 2);
}

// 127 frames fill 34544 bytes. One more would bring the write position back to the read position,
// and the full ring would pass for an empty one.
TEST_F(Rings, A128thUnsentFrameIsRefusedAndNothingIsOverwritten)
{
    for (int i = 0; i < 127; ++i) {
        GameFrame f = Frame(MsgKeepAlive, {{9, static_cast<std::uint8_t>(i)}});
        ASSERT_TRUE(SendFrame(client, f)) << i;
    }
    GameFrame extra = Frame(MsgKeepAlive, {{9, 0xEE}});
    EXPECT_FALSE(SendFrame(client, extra));
    EXPECT_EQ(SendBytesWaiting(client), 127 * 272);
    for (int i = 0; i < 127; ++i) EXPECT_EQ(QueuedHead(client)[9], i);
}

TEST_F(Rings, SplitArrivalsMakeWholeFramesInOrder)
{
    connectAndLogIn();
    // Two frames' worth. The pattern repeats every 251 bytes, not every 272, so the same place in
    // the two frames holds different values, such as 0 and 21 at the start.
    std::vector<std::uint8_t> stream(544);
    for (std::size_t i = 0; i < stream.size(); ++i) stream[i] = static_cast<std::uint8_t>(i % 251);
    // One whole frame and 28 bytes of the next; the other 244 come with the second delivery.
    fakes.socket.deliver(std::span(stream).first(300));
    EXPECT_EQ(RecvBytesWaiting(client), 300);
    EXPECT_TRUE(client.core.jobs.recv.flag);
    std::int32_t head = 0;
    ASSERT_TRUE(TakeRecvFrame(client, head));
    EXPECT_EQ(client.core.message[271], 271 % 251);
    EXPECT_FALSE(TakeRecvFrame(client, head));  // 28 bytes wait
    fakes.socket.deliver(std::span(stream).subspan(300));
    ASSERT_TRUE(TakeRecvFrame(client, head));
    EXPECT_EQ(head, 272);
    EXPECT_EQ(client.core.message[0], 272 % 251);
    // head is where the frame taken last began. Putting it back moves the read position there, so
    // the same 272 bytes wait again.
    PutBackRecvFrame(client, head);
    EXPECT_EQ(RecvBytesWaiting(client), 272);
}

// One more byte would bring the write position round to the read position and make all the unread
// data vanish. The program ends instead, after giving the desktop back to the lobby.
TEST_F(Rings, ReceiveRingOverflowRestoresTheLobbyAndEnds)
{
    connectAndLogIn();
    client.core.RecvRead = 0;
    client.core.RecvWrite = 34815;  // unread bytes: the most the ring holds
    const std::uint8_t one[] = {7};
    try {
        fakes.socket.deliver(one);
        FAIL() << "the overflow did not end the program";
    } catch (const ProgramEnded& end) {
        EXPECT_EQ(end.reason, EndReason::RingOverflow);
    }
    ASSERT_FALSE(fakes.lobby.received(kLobby).empty());
    EXPECT_EQ(fakes.lobby.received(kLobby).back().wParam, 0xF120u);
}

TEST_F(Rings, ResetRingsEmptiesBothRings)
{
    GameFrame f = Frame(MsgKeepAlive);
    SendFrame(client, f);
    connectAndLogIn();
    fakes.socket.deliver(Bytes(f));
    ResetRings(client);
    EXPECT_EQ(SendBytesWaiting(client), 0);
    EXPECT_EQ(RecvBytesWaiting(client), 0);
}

// The close is handled in the socket's event itself; the test runs no tick after it.
TEST_F(Rings, TheCloseEventClosesTheSocket)
{
    connectAndLogIn();
    fakes.socket.peerCloses();
    EXPECT_EQ(fakes.socket.state(), TcpSocket::Closed);
}

TEST_F(Rings, KeepAliveCarriesTheOwnSeat)
{
    StartKeepAlive(client);
    fakes.loop.advance(5000);
    const GameFrame f = QueuedHead(client);
    EXPECT_EQ(f[3], MsgKeepAlive);
    EXPECT_EQ(f[6], ownSeat);
}

}  // namespace
}  // namespace pexadu::testing
