// State of the hand the server's frames drive: seating, deal, turns, settlement.
#pragma once

namespace pexadu {

struct GameState {
};

}  // namespace pexadu
