// Connects the core's seams for the SOCKS5 client, the reconnect driver and the two dialogs.
// The composition root calls it once the main loop is installed; tests call it too.
#pragma once

namespace pexadu {

struct Core;

void ConnectLinkRecovery(Core& client);

}  // namespace pexadu
