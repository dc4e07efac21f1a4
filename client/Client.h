// The one object that owns the process-wide state of the client: a state record per subsystem,
// the windows, and the platform services it runs on. Subsystem code takes the Client by reference.
#pragma once

#include "core/CoreState.h"
#include "game/GameState.h"
#include "items/ItemState.h"
#include "platform/Services.h"
#include "social/SocialState.h"
#include "table/TableState.h"

namespace pexadu {

struct Client {
    explicit Client(Services& services) : sys(services) {}
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    Services& sys;
    CoreState core;
    TableState table;
    GameState game;
    SocialState social;
    ItemState items;
};

}  // namespace pexadu
