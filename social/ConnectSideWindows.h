// Fills the seams that the chat history, the illegal-play notice and the give confirmation
// answer: the table's hiding of Talk and ChuPai and its opening of frmGive, the game flow's
// notice and the automatic give's closing of frmGive, Lbchat's click, and the history's part of
// the return to idle. Call it after the table is connected: it adds to the table's idle clearing.
#pragma once

namespace pexadu {

struct Client;

void ConnectSideWindows(Client& client);

}  // namespace pexadu
