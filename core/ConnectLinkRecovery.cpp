#include "core/ConnectLinkRecovery.h"

#include "client/Client.h"
#include "core/ExitDialogs.h"
#include "core/Reconnect.h"
#include "core/Socks5.h"

namespace pexadu {

void ConnectLinkRecovery(Client& client)
{
    auto& t = client.core.table;
    Client* c = &client;
    t.connectToSock5Server = [c] { ConnectToSock5Server(*c, Socks5Purpose::NewConnection); };
    t.handleProxyReply = [c] { HandleProxyReply(*c); };
    t.loadReconnectDriver = [c] { LoadReconnectDriver(*c); };
    t.unloadReconnectDriver = [c] { UnloadReconnectDriver(*c); };
    t.showOtherExitCentred = [c] { ShowOtherExitCentred(*c); };
    t.unloadExitDialog = [c] { UnloadExitDialog(*c); };
    client.table.seams.resetReconnectCounters = [c] {
        c->core.frmReconnect.ReconnectAttempts = 0;
        c->core.frmReconnect.ReconnectCountdown = 0;
    };
}

}  // namespace pexadu
