// The client's table of the game-server protocol: every message number it builds or reads, and
// the frame fields that more than one handler reads. The record itself and the fields every
// message shares (MsgNo, SeatBit, SubType, Result, Body, ItemTag, Token, GameId) are GameFrame's.
// A handler takes its numbers and shared fields from here and declares none of its own; the
// layout of one message that only its own handler reads stays beside that handler.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/GameFrame.h"

namespace pexadu {

// Message numbers (byte 3). Some numbers carry two messages: 16 is MsgRoomNotice from the server
// and MsgReady (Result 1) or MsgLeave (Result 0) from the client; 18 is MsgLogin out and
// MsgLoginReply back; 19 is MsgChat both ways, or MsgChatItem when its ItemTag says so. Every
// number the dispatcher does not take (44, 45 and any unlisted one) is an item record for the
// plug-in.
enum MsgNumber : std::uint8_t {
    // server to client
    MsgDeal = 1,
    MsgTurn = 2,
    MsgHandResult = 9,
    MsgRoomNotice = 16,
    MsgLoginReply = 18,
    MsgUserInfo = 20,
    MsgPlayerLeft = 21,
    MsgForcedExit = 22,
    MsgReadyMark = 23,
    MsgReconnectReply = 29,
    MsgItemScore = 46,
    MsgMyGold = 91,
    MsgPlayerGold = 92,
    // both ways
    MsgChat = 19,
    // client to server
    MsgAction = 3,
    MsgReady = 16,
    MsgLeave = 16,
    MsgLogin = 18,
    MsgKeepAlive = 24,
    MsgReconnect = 28,
    MsgItemCommand = 45,
};

namespace frame {
// A GBK text field ended by a zero byte: the chat line of MsgChat and the text of MsgForcedExit.
inline constexpr std::size_t Text = 16;
inline constexpr std::size_t TextLast = 215;  // the last byte a character may start at

// The ItemTag values that make a MsgChat an item record of the plug-in (MsgChatItem).
inline constexpr std::uint32_t ChatItemTagA = 272;
inline constexpr std::uint32_t ChatItemTagB = 260;
}  // namespace frame

// A message-19 frame is MsgChatItem, an item record, rather than chat when its ItemTag says so.
inline bool IsChatItem(const GameFrame& f)
{
    const std::uint32_t tag = frame::readBigEndian32(f, frame::ItemTag);
    return tag == frame::ChatItemTagA || tag == frame::ChatItemTagB;
}

}  // namespace pexadu
