/*
 * Moves frames between the client and the socket through circular byte buffers, each with a read
 * and a write position. SendFrame stamps and queues a frame and wakes the send job, which takes it
 * out again with TakeSendFrame. In the other direction OnDataArrival stores raw bytes, and
 * TakeRecvFrame copies a frame into the shared message buffer once all its bytes are there. Until
 * the proxy handshake is done, arriving bytes go to a separate ring for the proxy reply. The
 * keep-alive timer's frames use the same send path.
 */
#include "core/Rings.h"

#include <QDebug>
#include <algorithm>

#include "core/Core.h"
#include "core/Lobby.h"
#include "core/Protocol.h"
#include "platform/Gbk.h"

namespace pexadu {
namespace {

// GBK takes at most two bytes per character, so 100 characters from byte 16 end at byte 215 at the
// latest, leaving zero bytes behind the text.
constexpr int CHAT_CHARACTERS_MAX = 100;

std::int32_t Waiting(std::int32_t read, std::int32_t write, std::int32_t size)
{
    // Adding the size first keeps the sum from going negative once the writer has wrapped: with
    // size 10, read 8 and write 3, (3 + 10 - 8) % 10 gives 5. Equal positions give 0.
    return (write + size - read) % size;
}

// Writes PendingChat into a chat frame from byte 16 on and zeroes the rest of the frame.
void WriteChatText(Core& client, GameFrame& frame)
{
    const QList<uint> characters = client.core.PendingChat.toUcs4();
    const auto count = std::min<qsizetype>(characters.size(), CHAT_CHARACTERS_MAX);
    GbkCodec gbk;
    std::size_t p = frame::Text;
    for (qsizetype i = 0; i < count; ++i) {
        char code[2];
        const int length = gbk.encodeChar(static_cast<char32_t>(characters[i]), code);
        for (int b = 0; b < length; ++b) frame[p++] = static_cast<std::uint8_t>(code[b]);
    }
    std::fill(frame.begin() + static_cast<std::ptrdiff_t>(p), frame.end(), std::uint8_t{0});
    client.core.PendingChat.clear();
}

}  // namespace

void ResetRings(Core& client)
{
    auto& core = client.core;
    core.RecvRead = core.RecvWrite = core.SendRead = core.SendWrite = 0;
}

std::int32_t SendBytesWaiting(const Core& client)
{
    return Waiting(client.core.SendRead, client.core.SendWrite, RING_SIZE);
}

std::int32_t RecvBytesWaiting(const Core& client)
{
    return Waiting(client.core.RecvRead, client.core.RecvWrite, RING_SIZE);
}

bool SendFrame(Core& client, GameFrame& frame)
{
    auto& core = client.core;
    if (frame[frame::MsgNo] == MsgChat && !IsChatItem(frame)) {
        if (core.PendingChat.isEmpty()) return false;
        WriteChatText(client, frame);
    }
    // The stamp goes into the caller's own frame and is taken at queueing time, so a frame still
    // waiting when the token changes keeps the old one.
    frame[frame::Token] = core.SessionToken[0];
    frame[frame::Token + 1] = core.SessionToken[1];

    // The ring tells full from empty only by its positions, so a 128th unsent frame would make
    // the ring read as empty and the next one would overwrite frames not yet sent.
    if (SendBytesWaiting(client) >= SEND_RING_FRAMES_MAX * static_cast<std::int32_t>(FRAME_SIZE)) {
        qWarning("send ring full: frame %d refused", int(frame[frame::MsgNo]));
        return false;
    }
    for (std::uint8_t byte : frame) {
        core.SendRing[static_cast<std::size_t>(core.SendWrite)] = byte;
        core.SendWrite = (core.SendWrite + 1) % RING_SIZE;
    }
    // SendJob switches itself off on an empty ring, so each queued frame has to switch it on
    // again.
    core.jobs.send.start();
    return true;
}

bool TakeSendFrame(Core& client, GameFrame& out)
{
    auto& core = client.core;
    if (SendBytesWaiting(client) < static_cast<std::int32_t>(FRAME_SIZE)) return false;
    for (auto& byte : out) {
        byte = core.SendRing[static_cast<std::size_t>(core.SendRead)];
        core.SendRead = (core.SendRead + 1) % RING_SIZE;
    }
    return true;
}

bool TakeRecvFrame(Core& client, std::int32_t& headWas)
{
    auto& core = client.core;
    if (RecvBytesWaiting(client) < static_cast<std::int32_t>(FRAME_SIZE)) return false;
    headWas = core.RecvRead;
    // Frames start at multiples of FRAME_SIZE and RING_SIZE is one too, so a frame never wraps.
    std::copy_n(core.RecvRing.begin() + core.RecvRead, FRAME_SIZE, core.message.begin());
    core.RecvRead = (core.RecvRead + static_cast<std::int32_t>(FRAME_SIZE)) % RING_SIZE;
    return true;
}

void PutBackRecvFrame(Core& client, std::int32_t headWas)
{
    // Taking a frame moves only the read position and leaves its bytes in the ring, so restoring
    // the position is enough. No other frame may be taken in between, or it would be dispatched
    // twice.
    client.core.RecvRead = headWas;
}

bool TurnEndWaiting(Core& client)
{
    // Bytes still in the socket would otherwise be missed, and an action could go out just after
    // the server had ended the turn.
    client.sys.socket.pollArrivals();
    auto& core = client.core;
    // The division leaves out a frame that has only partly arrived. The scan copies frames without
    // moving RecvRead, so they are still dispatched later in their order.
    const std::int32_t frames = RecvBytesWaiting(client) / static_cast<std::int32_t>(FRAME_SIZE);
    for (std::int32_t i = 0; i < frames; ++i) {
        const std::int32_t at = (core.RecvRead + i * static_cast<std::int32_t>(FRAME_SIZE)) % RING_SIZE;
        GameFrame waiting;
        std::copy_n(core.RecvRing.begin() + at, FRAME_SIZE, waiting.begin());
        if (core.table.endsOwnTurn(waiting)) return true;
    }
    return false;
}

void SayActionNotSent(const GameFrame& action)
{
    qInfo("action %d not sent: the server has moved the hand on", int(action[frame::SubType]));
}

void WithdrawActions(Core& client)
{
    auto& core = client.core;
    std::vector<GameFrame> kept;
    GameFrame f;
    // The ring is drained before anything is written back, so the kept frames are sure to fit, and
    // they keep their order.
    while (TakeSendFrame(client, f)) {
        if (f[frame::MsgNo] == MsgAction)
            SayActionNotSent(f);
        else
            kept.push_back(f);
    }
    // Written back as they stood, token and all: SendFrame would stamp them again.
    for (const GameFrame& frame : kept)
        for (std::uint8_t byte : frame) {
            core.SendRing[static_cast<std::size_t>(core.SendWrite)] = byte;
            core.SendWrite = (core.SendWrite + 1) % RING_SIZE;
        }
}

void OnDataArrival(Core& client)
{
    auto& core = client.core;
    const std::vector<std::uint8_t> bytes = client.sys.socket.takeReceived();
    if (bytes.empty()) return;
    auto overflow = [&](const char* ring) {
        qWarning("%s overflow: ending", ring);
        RestoreLobby(client);
        client.sys.programEnd.endProgram(EndReason::RingOverflow, std::string(ring) + " overflow");
    };
    // The flag is read once per arrival, so one batch of bytes goes wholly to one ring.
    if (core.ProxyHandshakeDone) {
        for (std::uint8_t byte : bytes) {
            core.RecvRing[static_cast<std::size_t>(core.RecvWrite)] = byte;
            core.RecvWrite = (core.RecvWrite + 1) % RING_SIZE;
            // Positions that meet after a write mean a full ring, which Waiting would report as
            // empty, so the program ends instead of losing the stream. The ring can therefore hold
            // one byte less than its size.
            if (core.RecvWrite == core.RecvRead) overflow("receive ring");
        }
        core.jobs.recv.start();
        return;
    }
    for (std::uint8_t byte : bytes) {
        core.ProxyRing[static_cast<std::size_t>(core.ProxyRingWrite)] = byte;
        core.ProxyRingWrite = (core.ProxyRingWrite + 1) % PROXY_RING_SIZE;
        if (core.ProxyRingWrite == core.ProxyRingRead) overflow("proxy reply ring");
    }
    // Called once per arrival, whether or not the reply is complete by then.
    core.table.handleProxyReply();
}

void OnSocketClose(Core& client)
{
    // No reconnect starts here; LinkCheckJob does that when it next finds the socket not
    // connected.
    client.sys.socket.close();
}

void KeepAliveTick(Core& client)
{
    GameFrame frame{};
    frame[frame::MsgNo] = MsgKeepAlive;
    frame[frame::SeatBit] = client.core.table.ownServerSeat();
    // Going through the ring gives the frame its token and keeps it behind the login on a new
    // connection.
    SendFrame(client, frame);
}

void StartKeepAlive(Core& client)
{
    client.core.TimerKeepAlive->setInterval(KEEP_ALIVE_MS);
    client.core.TimerKeepAlive->setEnabled(true);
}

void StopKeepAlive(Core& client)
{
    client.core.TimerKeepAlive->setEnabled(false);
}

}  // namespace pexadu
