#include "core/WindowRegistration.h"

#include <QDebug>

#include "core/Core.h"
#include "core/Lobby.h"

namespace pexadu {
namespace {

Registration Register(Core& client, const std::string& caption)
{
    return client.sys.lobby.registerWindow(caption, [&client](const WindowMessage& m) {
        if (client.core.LobbyMessagesRouted && LobbyWindowProc(client, m)) return;
        // What the lobby's procedure does not take keeps the window's own handling; of the
        // messages that can come this way, only a close has one.
        if (m.msg == kWmClose) client.core.table.closeWindow();
    });
}

void TryAgain(Core& client, const std::string& caption)
{
    const Registration registration = Register(client, caption);
    // Anything but the lock (a window that took the name meanwhile) a later try would only meet
    // again.
    if (registration || !registration.lockBusy) client.core.TimerRegisterAgain->setEnabled(false);
    if (registration) qInfo("the table window receives the lobby's messages now");
}

}  // namespace

bool RegisterTableWindow(Core& client, const std::string& caption)
{
    StopRegisteringTableWindow(client);
    const Registration registration = Register(client, caption);
    if (registration) return true;
    qWarning("the table window cannot receive the lobby's messages");
    if (!registration.lockBusy) return false;
    auto& timer = client.core.TimerRegisterAgain;
    if (!timer) timer = client.sys.loop.createTimer();
    timer->setInterval(kRegisterAgainMs);
    timer->onTick = [&client, caption] { TryAgain(client, caption); };
    timer->setEnabled(true);
    return false;
}

void StopRegisteringTableWindow(Core& client)
{
    if (client.core.TimerRegisterAgain) client.core.TimerRegisterAgain->setEnabled(false);
}

}  // namespace pexadu
