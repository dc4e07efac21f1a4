/*
 * Builds the fixed-size login record and later rewrites that same record into a reconnect request.
 * BuildLoginFrame starts from a zeroed frame, so the bytes after a short account or ticket stay
 * zero, and it throws LoginFrameError instead of cutting text off. TurnIntoReconnect overwrites
 * the frame in place and can be applied again with a newer token.
 */
#include "core/LoginFrame.h"

#include <QList>

#include "core/Protocol.h"
#include "platform/Gbk.h"

namespace pexadu {
namespace {

constexpr std::size_t AccountAt = 16;
constexpr std::size_t TicketAt = 32;
constexpr std::size_t LoginFlagByte = 14;

void WriteSingleByteText(GameFrame& frame, std::size_t at, std::size_t capacity, const QString& text,
                         const char* what, GbkCodec& gbk)
{
    // Counting code points rather than UTF-16 units makes the length equal the bytes written, as
    // each accepted character gives exactly one: 16 characters fill bytes 16 to 31.
    const QList<uint> characters = text.toUcs4();
    if (static_cast<std::size_t>(characters.size()) > capacity) {
        throw LoginFrameError(std::string("the ") + what + " is too long for the login");
    }
    for (uint c : characters) {
        char code[2];
        if (gbk.encodeChar(static_cast<char32_t>(c), code) != 1) {
            throw LoginFrameError(std::string("the ") + what + " holds a double-byte character");
        }
        frame[at++] = static_cast<std::uint8_t>(code[0]);
    }
}

}  // namespace

GameFrame BuildLoginFrame(const QString& account, const QString& ticket)
{
    GameFrame frame{};
    GbkCodec gbk;
    frame[2] = 0;
    frame[frame::MsgNo] = MsgLogin;
    frame[LoginFlagByte] = 1;
    WriteSingleByteText(frame, AccountAt, LOGIN_ACCOUNT_BYTES, account, "account", gbk);
    WriteSingleByteText(frame, TicketAt, LOGIN_TICKET_BYTES, ticket, "ticket", gbk);
    return frame;
}

void TurnIntoReconnect(GameFrame& loginFrame, std::uint8_t token0, std::uint8_t token1, std::int32_t gameId)
{
    loginFrame[frame::MsgNo] = MsgReconnect;
    loginFrame[frame::Token] = token0;
    loginFrame[frame::Token + 1] = token1;
    frame::writeLittleEndian32(loginFrame, frame::GameId, static_cast<std::uint32_t>(gameId));
}

}  // namespace pexadu
