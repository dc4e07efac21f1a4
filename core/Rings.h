// The send and receive rings that carry 272-byte frames between the main loop and the socket.
#pragma once

#include <cstdint>
#include <span>

#include "core/GameFrame.h"

namespace pexadu {

struct Core;

// Both rings read as empty afterwards; their contents and the flags are left as they are.
void ResetRings(Core& client);

// The one way to queue a frame for the server. A chat frame (message 19 that is no item record)
// takes its text from PendingChat, and is not queued when that is empty. Every queued frame is
// stamped with SessionToken. A frame that would overwrite unsent frames is refused and logged;
// the return value says whether it was queued.
bool SendFrame(Core& client, GameFrame& frame);

std::int32_t SendBytesWaiting(const Core& client);
std::int32_t RecvBytesWaiting(const Core& client);

// The frame at the head of SendRing, taken out. Only when a whole frame waits.
bool TakeSendFrame(Core& client, GameFrame& out);
// The frame at the head of RecvRing into `message`; returns where it stood so it can be put back.
bool TakeRecvFrame(Core& client, std::int32_t& headWas);
void PutBackRecvFrame(Core& client, std::int32_t headWas);
// Whether a frame waits undispatched, in the receive ring or in the socket (polled first), that
// ends the player's turn (TableLink::endsOwnTurn): the server has moved the hand on past it, so an
// action for that turn is late.
bool TurnEndWaiting(Core& client);
// Every action (MsgAction) still waiting in the send ring taken out, each said on the log: the
// turn it answers has ended by the server's word, and the server would refuse it.
void WithdrawActions(Core& client);
// The log line of an action not sent.
void SayActionNotSent(const GameFrame& action);

// Socket events.
void OnDataArrival(Core& client);
void OnSocketClose(Core& client);

// Keep-alive.
void KeepAliveTick(Core& client);
void StartKeepAlive(Core& client);
void StopKeepAlive(Core& client);

}  // namespace pexadu
