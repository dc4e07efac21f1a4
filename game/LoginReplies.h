// The server's answers to the login and to the reconnect request.
#pragma once

#include "core/GameFrame.h"

namespace pexadu {

struct Client;

void OnLoginReply(Client& client, const GameFrame& frame);
void OnReconnectReply(Client& client, const GameFrame& frame);

}  // namespace pexadu
