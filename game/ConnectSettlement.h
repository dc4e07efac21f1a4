// Fills the seams that the settlement, the record file, the departures and the two boards
// answer: the dispatcher's branches of messages 9, 21 and 23, the boards' seat headers, the
// table's hiding of the boards and clearing of the end show, the main loop's holding of a
// departure during a settlement, and the return to idle.
#pragma once

namespace pexadu {

struct Client;

void ConnectSettlement(Client& client);

}  // namespace pexadu
