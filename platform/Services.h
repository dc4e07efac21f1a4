// The desktop services the client runs on, bundled for the one composition root (app/main.cpp)
// and for tests, which pass the test implementations instead.
#pragma once

#include <filesystem>

#include "platform/Dialogs.h"
#include "platform/EventLoop.h"
#include "platform/ItemPlugin.h"
#include "platform/LobbyLink.h"
#include "platform/ProgramEnd.h"
#include "platform/Screen.h"
#include "platform/SingleInstance.h"
#include "platform/AudioOutput.h"
#include "platform/TcpSocket.h"
#include "platform/WebView.h"

namespace pexadu {

struct Services {
    EventLoop& loop;
    TcpSocket& socket;
    Dialogs& dialogs;
    ProgramEnd& programEnd;
    LobbyLink& lobby;
    SingleInstance& instance;
    Screen& screen;
    // The program's own folder: "chat.ini" and "info.varlo" live here, the sounds beside it.
    std::filesystem::path programDir;
    // The audio output; none means a system without sound, where every sound is silent.
    AudioOutput* sound = nullptr;
    // The table's two page views; none in a run without a table window.
    WebViews* web = nullptr;
    // Finds the item plug-in under programDir; none: the client runs without one.
    ItemPluginLoader* plugins = nullptr;
};

}  // namespace pexadu
