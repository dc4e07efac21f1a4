// Bringing the table back to a known state: ResetTable clears the table window and the per-hand
// table state before each hand; ResetHandState and ResetHandStateFull empty the four hands. They
// touch disjoint state, so their order does not matter; neither waits nor pumps.
#pragma once

namespace pexadu {

struct Client;

void ResetTable(Client& client);
void ResetHandState(Client& client);
// The same steps as ResetHandState, under the name the new-game and return-to-idle paths use.
void ResetHandStateFull(Client& client);

}  // namespace pexadu
