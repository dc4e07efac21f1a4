// The lobby link: notices posted to the lobby window, restoring and minimising it, and the
// lobby's requests to the table window.
#pragma once

#include <cstdint>

#include "platform/LobbyLink.h"

namespace pexadu {

struct Core;

inline constexpr std::uint32_t LOBBY_MSG_CONNECTING = 0x16;
inline constexpr std::uint32_t LOBBY_MSG_CONNECTED = 0x303;
inline constexpr std::uint32_t LOBBY_MSG_IDLE = 0x400;
inline constexpr std::uint32_t LOBBY_MSG_IN_HAND = 0x465;
inline constexpr std::uint32_t LOBBY_MSG_LOGIN_PENDING = 0x466;
inline constexpr std::uint32_t LOBBY_MSG_DEALT = 0x467;

// The caption the table window answers to when the launch line does not set one.
inline constexpr const char* kDesignCaption = "pexdu";
// The lobby caption every later lobby operation uses when the launch line sets no captions.
inline constexpr const char* kDefaultLobbyCaption = "Varlo山庄";

bool LobbyWindowExists(Core& client);
void PostToLobby(Core& client, std::uint32_t message);
// Both do nothing for a blank caption and end the program when the lobby window is gone.
void RestoreLobby(Core& client);
void MinimizeLobby(Core& client);

// The table window's handler of the lobby's requests. True when the message was one of the four
// that the lobby sends; every other message is left to the window's own handling.
bool LobbyWindowProc(Core& client, const WindowMessage& message);

// Ends the program when the lobby window is gone; used where the game checks the window.
void EndUnlessLobbyExists(Core& client);

}  // namespace pexadu
