// The one object that owns the process-wide state of the client: the core (platform services and
// the link's state) and a state record per subsystem above it. Subsystem code takes the Client by
// reference; the subsystems meet through the seams that the composition root in app/ answers.
#pragma once

#include "core/Core.h"
#include "game/GameState.h"
#include "items/ItemState.h"
#include "social/SocialState.h"
#include "table/TableState.h"

namespace pexadu {

struct Client : Core {
    explicit Client(Services& services) : Core(services) {}
    // The end hook the composition set reaches into this client.
    ~Client() { sys.programEnd.setEndHook(nullptr, nullptr); }

    TableState table;
    GameState game;
    SocialState social;
    ItemState items;
};

}  // namespace pexadu
