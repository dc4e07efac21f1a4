// The part of the client that the core works on: the platform services and the core's own state.
// Core code takes it by reference and knows nothing of the subsystems above it; what it asks of
// them goes through the seams of CoreState::table.
#pragma once

#include "core/CoreState.h"
#include "platform/Services.h"

namespace pexadu {

struct Core {
    explicit Core(Services& services) : sys(services) {}
    Core(const Core&) = delete;
    Core& operator=(const Core&) = delete;

    Services& sys;
    CoreState core;
};

}  // namespace pexadu
