// The two countdowns of the main loop, once a second while logged in: the turn countdown, whose
// end on the player's own turn counts a time-out (away mode after TimeoutLimit of them) and
// plays or gives automatically, and the continue countdown after a hand, whose end prepares the
// table and queues MsgReady (16: 6 the own seat bit, 15 = 1).
#pragma once

namespace pexadu {

struct Client;

void TurnCountdownTick(Client& client);
void ContinueCountdownTick(Client& client);

// The time-out limit: away mode as F1 on the table enters it, through the table's key handler.
// Every countdown then lasts a second and no board pops up; time-outs no longer count.
void EnterAwayMode(Client& client);

}  // namespace pexadu
