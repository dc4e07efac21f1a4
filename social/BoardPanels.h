// The Qt side of the boards: one panel per board over the table window, following its model.
// A board's model changes through its functions, which call RefreshBoardPanels; without a
// table window (tests, start-up) nothing is drawn and the models work alone.
#pragma once

namespace pexadu {

struct Client;

void RefreshBoardPanels(Client& client);

}  // namespace pexadu
