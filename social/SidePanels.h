// The Qt side of Talk, ChuPai and frmGive: one panel each over the table window, following its
// model. Without a table window (tests, start-up) nothing is drawn and the models work alone.
#pragma once

namespace pexadu {

struct Client;

void RefreshSidePanels(Client& client);

}  // namespace pexadu
