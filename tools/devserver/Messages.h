// The development server's own table of message numbers. It is written out here, apart from the
// client's (core/Protocol.h), so that the server stays an independent peer: a number the client
// gets wrong is not silently shared by the server that tests it. tests/devserver compares the
// two tables name by name.
#pragma once

#include <cstdint>

namespace pexadu::devserver {

// server to client
inline constexpr std::uint8_t MsgDeal = 1;
inline constexpr std::uint8_t MsgTurn = 2;
inline constexpr std::uint8_t MsgHandResult = 9;
inline constexpr std::uint8_t MsgRoomNotice = 16;
inline constexpr std::uint8_t MsgLoginReply = 18;
inline constexpr std::uint8_t MsgUserInfo = 20;
inline constexpr std::uint8_t MsgPlayerLeft = 21;
inline constexpr std::uint8_t MsgForcedExit = 22;
inline constexpr std::uint8_t MsgReadyMark = 23;
inline constexpr std::uint8_t MsgReconnectReply = 29;
inline constexpr std::uint8_t MsgItemScore = 46;
inline constexpr std::uint8_t MsgMyGold = 91;
inline constexpr std::uint8_t MsgPlayerGold = 92;
// both ways
inline constexpr std::uint8_t MsgChat = 19;
// client to server
inline constexpr std::uint8_t MsgAction = 3;
inline constexpr std::uint8_t MsgReady = 16;  // Result 1
inline constexpr std::uint8_t MsgLeave = 16;  // Result 0
inline constexpr std::uint8_t MsgLogin = 18;
inline constexpr std::uint8_t MsgKeepAlive = 24;
inline constexpr std::uint8_t MsgReconnect = 28;
inline constexpr std::uint8_t MsgItemCommand = 45;

}  // namespace pexadu::devserver
