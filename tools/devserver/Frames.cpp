#include "tools/devserver/Frames.h"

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

}  // namespace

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

}  // namespace pexadu::devserver
