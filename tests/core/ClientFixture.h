// A Client on the test services, with the table window's calls recorded.
#pragma once

#include <gtest/gtest.h>

#include <QStringList>
#include <vector>

#include "client/Client.h"
#include "core/MainLoop.h"
#include "game/Dispatcher.h"
#include "platform/fake/FakeServices.h"

namespace pexadu::testing {

// The launch data and the fake lobby window share this caption; a test cuts the lobby off by
// removing that window or changing the caption.
inline const std::string kLobby = "大厅";

// Joins a Client to fake services and replaces the table window's calls with recorders, so tests
// can drive the core without a window. Time moves on the fake loop, and sent bytes and posted
// messages stay in the fakes for checking.
struct ClientFixture : ::testing::Test {
    FakeServices fakes;
    Client client{fakes.services};
    std::array<QStringList, 2> sysmsg;
    std::vector<std::string> tableCalls;
    std::uint8_t ownSeat = 4;

    ClientFixture()
    {
        InstallMainLoop(client);
        auto& t = client.core.table;
        // The receive job hands frames to the game's dispatcher, as the composed client does.
        t.jiema.replace([this](GameFrame& f) { jiema(client, f); });
        t.clearSysmsg.replace([this](int i) { sysmsg.at(static_cast<std::size_t>(i)).clear(); });
        t.addSysmsg.replace([this](int i, const QString& text) { sysmsg.at(static_cast<std::size_t>(i)) << text; });
        t.ownServerSeat.replace([this] { return ownSeat; });
        // Builds a recorder that appends its name to tableCalls at each call. It keeps the bare
        // pointer, which is fine for the string literals passed below.
        auto record = [this](const char* name) { return [this, name] { tableCalls.push_back(name); }; };
        t.minimise.replace(record("minimise"));
        t.restore.replace(record("restore"));
        t.resetTable.replace(record("resetTable"));
        t.resetHandStateFull.replace(record("resetHandStateFull"));
        t.resetReadyButton.replace(record("resetReadyButton"));
        t.hideTurnClock.replace(record("hideTurnClock"));
        t.clearSeatsForIdle.replace(record("clearSeatsForIdle"));
        t.loadReconnectDriver.replace(record("loadReconnectDriver"));
        t.showOtherExitCentred.replace(record("showOtherExitCentred"));
        t.connectToSock5Server.replace(record("connectToSock5Server"));
        client.core.launch.LobbyCaption = QString::fromStdString(kLobby);
        client.core.launch.ServerAddr = {"127.0.0.1", 5000};
        fakes.lobby.addWindow(kLobby);
    }

    // As after start-up on a direct connection whose socket has come up and carried the login.
    void connectAndLogIn()
    {
        // The connection must be started before it can be accepted; the flags and timers after it
        // are set by hand, so no login frame is written and the sent bytes start empty.
        fakes.socket.connectTo("127.0.0.1", 5000);
        fakes.socket.acceptConnection();
        client.core.LoginWrittenOnConnection = true;
        client.core.jobs.linkCheck.start();
        client.core.TimerBong->setEnabled(true);
        client.core.LoggedIn = true;
    }

    bool called(const std::string& name) const
    {
        return std::find(tableCalls.begin(), tableCalls.end(), name) != tableCalls.end();
    }

    std::vector<std::uint32_t> lobbyReceived() const { return fakes.lobby.receivedNumbers(kLobby); }

    // The frames the socket has carried, whole.
    std::vector<GameFrame> sentFrames() const
    {
        std::vector<GameFrame> frames;
        // Cuts the sent bytes into whole frames; a tail shorter than FRAME_SIZE is left out.
        for (std::size_t at = 0; at + FRAME_SIZE <= fakes.socket.sent.size(); at += FRAME_SIZE) {
            GameFrame f;
            std::copy_n(fakes.socket.sent.begin() + static_cast<std::ptrdiff_t>(at), FRAME_SIZE, f.begin());
            frames.push_back(f);
        }
        return frames;
    }

    // One tick is 50 ms, so ticks(20) moves the fake clock on by one second.
    void ticks(int n) { fakes.loop.advance(std::int64_t{n} * 50); }
};

// Builds a zeroed frame with the message number and the given position and value pairs set. The
// pairs are applied last, so one can overwrite the message number, and at() throws on a position
// outside the frame.
inline GameFrame Frame(std::uint8_t msgNo, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes = {})
{
    GameFrame f{};
    f[frame::MsgNo] = msgNo;
    for (auto [at, value] : bytes) f.at(at) = value;
    return f;
}

inline std::vector<std::uint8_t> Bytes(const GameFrame& f)
{
    return {f.begin(), f.end()};
}

}  // namespace pexadu::testing
