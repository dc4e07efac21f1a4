// Departures and ready marks between hands. MsgPlayerLeft (21): 8 anti-cheat room flag (the
// account's first byte arrives one higher), 11 the continue countdown (1: 10 s, else 15 s),
// 16..31 the leaving account. MsgReadyMark (23): 15 = 1 the player is ready, 16..31 the account.
#pragma once

#include "core/GameFrame.h"

namespace pexadu {

struct Client;

inline constexpr std::int16_t kDepartureCountdownShort = 10;
inline constexpr std::int16_t kDepartureCountdownLong = 15;

// A departure while a settlement is collected waits (HoldPlayerLeft) until the board is written
// or the next set starts, so the board shows the hand as it was played.
void OnPlayerLeft(Client& client, GameFrame& frame);
void OnReadyMark(Client& client, GameFrame& frame);

// Keeps a departure that came during a settlement, in order, without holding up the frames
// behind it: the results that complete the settlement come after it.
void HoldPlayerLeft(Client& client, const GameFrame& frame);
// Handles the held departures in the order they came; each may end the program.
void ReleaseHeldDepartures(Client& client);

}  // namespace pexadu
