// Seating: one MsgUserInfo per seated player fills that seat's PlayerInfo, its portrait and
// labels, and prepares the table once four players are present.
//
// MsgUserInfo (20): 6 own seat bit, 16..47 Nickname (GBK mixed), 48..63 FaceId, 64 Sex,
// 72..79 HomePlace (GBK pairs), 80.. Points, Credit, Gold, Extra1 (8 bytes each), 112..127
// LevelName, 128.. Extra2..4, 152.. Logins, Drops, Wins, Losses (4 bytes each), 168..183 Account,
// 184..207 Title, 208 ready, 210..217 VoiceGroup, 218..225 VoiceSlot, 226 the seat described
// (lowest byte of Extra5, 226..233), 234..237 wealth multiple, 255 plug-in off.
#pragma once

#include <QString>

#include "core/GameFrame.h"

namespace pexadu {

struct Client;
struct PlayerInfo;

void DecodeUserInfo(PlayerInfo& record, const GameFrame& frame);
void OnUserInfo(Client& client, const GameFrame& frame);
// The wealth label from the smallest positive per-seat multiple, placed by scale and value.
void PlaceWealthLabel(Client& client);
// The same placement for a caption given (the room information shows the room's multiple).
void PlaceWealthLabelFor(Client& client, const QString& caption);

// The avatar index 0 .. 19 of a face id; throws BadFrame for a number that is no digit.
int AvatarIndex(const QString& faceId);

}  // namespace pexadu
