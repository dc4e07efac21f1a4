// Frames outside the play of a hand: the room information and the gold-out (MsgRoomNotice 16),
// the gold changes of the player (MsgMyGold 91) and of another seat (MsgPlayerGold 92), and the
// server's forced exit (MsgForcedExit 22).
//
// MsgRoomNotice: 15 kind (0 room information, 1 and 2 nothing, any other a gold-out).
//   Room information: 11 = 1 arms the seat-change display, 13 = 1 a seat change runs now,
//   16..19 the room's wealth multiple (signed 32-bit little-endian).
//   Gold-out: 6 the seats out of gold (low four bits), 11 the seats that are told to change rooms.
// MsgMyGold / MsgPlayerGold: 16 sign (non-zero negative), 17..24 magnitude (unsigned 64-bit
//   little-endian), 25..41 the account concerned (MsgPlayerGold only).
// MsgForcedExit: 16..215 the text.
#pragma once

#include "core/GameFrame.h"

namespace pexadu {

struct Client;

void OnRoomNotice(Client& client, const GameFrame& frame);
void OnGoldChange(Client& client, const GameFrame& frame);
void OnForcedExit(Client& client, const GameFrame& frame);

// Connects the three branches to the dispatcher's seams.
void ConnectRoomNotices(Client& client);

}  // namespace pexadu
