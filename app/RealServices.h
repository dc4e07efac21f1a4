// The real desktop services, built once in main() and handed to the Client.
#pragma once

#include <filesystem>

#include "platform/DlItemPluginLoader.h"
#include "platform/EndSignals.h"
#include "platform/ExitProgramEnd.h"
#include "platform/FlockSingleInstance.h"
#include "platform/QtDialogs.h"
#include "platform/QtEventLoop.h"
#include "platform/QtScreen.h"
#include "platform/PulseAudioOutput.h"
#include "platform/QtTcpSocket.h"
#include "platform/page/QtWebView.h"
#include "platform/Services.h"
#include "platform/UnixLobbyLink.h"

namespace pexadu {

class RealServices {
public:
    explicit RealServices(std::filesystem::path programDir)
        : instance_(UnixLobbyLink::PrivateFolder(UnixLobbyLink::DefaultFolder()).value_or(std::filesystem::path{})),
          services_{loop_, socket_, dialogs_, programEnd_, lobby_, instance_, screen_, std::move(programDir)}
    {
        services_.sound = &sound_;
        services_.web = &webViews_;
        services_.plugins = &plugins_;
    }
    Services& bundle() { return services_; }
    EventLoop& loop() { return loop_; }
    EndSignals& endSignals() { return endSignals_; }
    QtWebViews& webViews() { return webViews_; }

private:
    QtEventLoop loop_;
    QtTcpSocket socket_;
    QtDialogs dialogs_;
    ExitProgramEnd programEnd_;
    // Right after the end, before the lobby link's folder, the table's pictures or its endpoint
    // exist: a signal that comes from now on waits for the loop.
    EndSignals endSignals_{programEnd_};
    UnixLobbyLink lobby_;
    FlockSingleInstance instance_;
    QtScreen screen_;
    PulseAudioOutput sound_;
    QtWebViews webViews_;
    DlItemPluginLoader plugins_;
    Services services_;
};

}  // namespace pexadu
