// The frames the development server builds, and the one-line summary it prints of each frame
// it receives. Pure functions: the table decides what to send, these only lay out the bytes.
#pragma once

#include "core/GameFrame.h"

#include <array>
#include <cstdint>
#include <string>

namespace pexadu::devserver {

inline constexpr std::uint8_t MsgLoginReply = 18;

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

// "frame 18 seat 0 sub 0": message number, seat bit and sub-type, and nothing else, so that no
// ticket, account or token reaches the log.
std::string describeFrame(const GameFrame& f);

}  // namespace pexadu::devserver
