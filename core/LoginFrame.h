// The login frame, written to the socket as soon as a connection is up.
#pragma once

#include <QString>
#include <stdexcept>

#include "core/GameFrame.h"

namespace pexadu {

struct LoginFrameError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

inline constexpr std::size_t LOGIN_ACCOUNT_BYTES = 16;  // bytes 16 to 31
inline constexpr std::size_t LOGIN_TICKET_BYTES = 240;  // bytes 32 to 271

// MsgLogin: byte 3 = 18, byte 14 = 1, the account from byte 16, the ticket from byte 32, one
// byte per character. A double-byte character, an account over 16 bytes or a ticket over 240
// bytes is refused, since it would corrupt the other field or run past the frame.
GameFrame BuildLoginFrame(const QString& account, const QString& ticket);

// The reconnect request: the login frame with byte 3 = 28, the token and the game id.
void TurnIntoReconnect(GameFrame& loginFrame, std::uint8_t token0, std::uint8_t token1, std::int32_t gameId);

}  // namespace pexadu
