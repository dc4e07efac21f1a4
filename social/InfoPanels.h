// The Qt side of the information card and the details board: a panel each over the table
// window, following its model. Texts are drawn as plain text. Without a table window nothing is
// drawn and the models work alone.
#pragma once

namespace pexadu {

struct Client;

void RefreshInfoPanels(Client& client);

}  // namespace pexadu
