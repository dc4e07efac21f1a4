/*
 * Each seam gets a lambda that forwards to a free function, so callers holding only the table
 * reach it.
 */
#include "core/ConnectLinkRecovery.h"

#include "core/Core.h"
#include "core/ExitDialogs.h"
#include "core/Reconnect.h"
#include "core/Socks5.h"

namespace pexadu {

void ConnectLinkRecovery(Core& client)
{
    auto& t = client.core.table;
    // Captured by value and stored inside this same Core, so the pointer lasts as long as the
    // lambdas.
    Core* c = &client;
    t.connectToSock5Server = [c] { ConnectToSock5Server(*c, Socks5Purpose::NewConnection); };
    t.handleProxyReply = [c] { HandleProxyReply(*c); };
    t.loadReconnectDriver = [c] { LoadReconnectDriver(*c); };
    t.unloadReconnectDriver = [c] { UnloadReconnectDriver(*c); };
    t.showOtherExitCentred = [c] { ShowOtherExitCentred(*c); };
    t.unloadExitDialog = [c] { UnloadExitDialog(*c); };
}

}  // namespace pexadu
