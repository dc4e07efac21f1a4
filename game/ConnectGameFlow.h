// Fills the hooks of the core and the seams of the table that the game flow answers: the play
// input's judgechupai and turn flags, the resets' per-hand values, the countdown jobs.
#pragma once

namespace pexadu {

struct Client;

void ConnectGameFlow(Client& client);

}  // namespace pexadu
