// The Qt side of the sound settings: a panel over the table window that follows VosSet's model.
// Without a table window (tests, start-up) nothing is drawn and the model works alone.
#pragma once

namespace pexadu {

struct Client;

void RefreshVosSetPanel(Client& client);

}  // namespace pexadu
