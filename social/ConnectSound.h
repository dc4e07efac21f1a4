// Fills the seams that the sound player and the sound settings answer: the table's effects and
// its settings button, the countdown's warning, the start-up's sound step and the shutdown's
// stop, and the shutdown's closing of every window there is.
#pragma once

namespace pexadu {

struct Client;

void ConnectSound(Client& client);

// The shutdown closes the side windows in this order: ChuPai, frmExit, frmOtherExit,
// frmReconnect, Hero, VosSet, huifu, Information, Score and Talk, then every speech bubble.
void CloseAllWindows(Client& client);

}  // namespace pexadu
