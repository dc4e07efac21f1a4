// The real services against real peers on this machine: a TCP listener on 127.0.0.1, a second
// process on the lobby link, a second holder of the single-instance lock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <sys/stat.h>

#include "core/Waits.h"
#include "platform/FlockSingleInstance.h"
#include "platform/QtEventLoop.h"
#include "platform/QtTcpSocket.h"
#include "platform/UnixLobbyLink.h"

namespace pexadu {
namespace {

constexpr std::int64_t kLimitMs = 10000;

struct RealLoop : ::testing::Test {
    QtEventLoop loop;
    // Pumps in short slices: some of the conditions change outside this loop (another process).
    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto deadline = loop.nowMs() + kLimitMs;
        while (!done()) {
            if (loop.nowMs() >= deadline) return false;
            loop.pumpOnce(std::min(deadline, loop.nowMs() + 20));
        }
        return true;
    }
};

TEST_F(RealLoop, APumpedWaitRunsTimersWhileABlockingSleepRunsNone)
{
    auto timer = loop.createTimer();
    int ticked = 0;
    timer->onTick = [&] { ++ticked; };
    timer->setInterval(20);
    timer->setEnabled(true);
    loop.sleepMs(100);
    EXPECT_EQ(ticked, 0);
    const auto start = loop.nowMs();
    WaitSeconds(loop, 0.2f);
    EXPECT_GT(loop.nowMs() - start, 200);
    EXPECT_GE(ticked, 5);
    timer->setEnabled(false);
    const int before = ticked;
    WaitSeconds(loop, 0.1f);
    EXPECT_EQ(ticked, before);
}

TEST_F(RealLoop, SocketReportsConnectedSendsEveryByteAndSeesThePeerClose)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    QtTcpSocket socket;
    bool closed = false;
    std::size_t arrived = 0;
    socket.onClose = [&] { closed = true; };
    socket.onDataArrival = [&](std::size_t) { arrived += socket.takeReceived().size(); };
    socket.connectTo("127.0.0.1", server.serverPort());
    ASSERT_TRUE(pumpUntil([&] { return socket.state() == TcpSocket::Connected && server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();

    // A megabyte in one call, then every byte counted at the peer.
    std::vector<std::uint8_t> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    socket.send(block);
    QByteArray got;
    ASSERT_TRUE(pumpUntil([&] {
        got += peer->readAll();
        return got.size() >= static_cast<qsizetype>(block.size());
    }));
    ASSERT_EQ(got.size(), static_cast<qsizetype>(block.size()));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), reinterpret_cast<const std::uint8_t*>(got.constData())));

    peer->write(QByteArray(300, 'x'));
    ASSERT_TRUE(pumpUntil([&] { return arrived == 300; }));

    peer->disconnectFromHost();
    ASSERT_TRUE(pumpUntil([&] { return closed; }));
    socket.close();
    EXPECT_EQ(socket.state(), TcpSocket::Closed);
}

TEST_F(RealLoop, ARefusedConnectionEndsInErrorOrClosed)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const auto port = server.serverPort();
    server.close();
    QtTcpSocket socket;
    socket.connectTo("127.0.0.1", port);
    ASSERT_TRUE(pumpUntil([&] { return socket.state() == TcpSocket::Error || socket.state() == TcpSocket::Closed; }));
}

TEST_F(RealLoop, TwoProcessesReachEachOtherOverTheLobbyLink)
{
    QTemporaryDir runtime;
    ::chmod(runtime.path().toUtf8().constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    UnixLobbyLink link;
    std::vector<std::uint32_t> ours;
    ASSERT_TRUE(link.registerWindow("PEXDU", [&](const WindowMessage& m) { ours.push_back(m.msg); }));

    // The lobby's stand-in is the other process; its "client" just waits.
    QProcess lobby;
    lobby.start(QStringLiteral(PEXADU_BUILD_DIR "/tools/lobby/lobby"),
                {"--caption", "大厅", "--client", "/bin/sleep", "--", "20"});
    ASSERT_TRUE(lobby.waitForStarted(5000));
    ASSERT_TRUE(pumpUntil([&] { return link.windowExists("大厅"); }));

    EXPECT_TRUE(link.post("大厅", {0x303, 0, 0}));
    EXPECT_TRUE(link.send("大厅", {kWmSysCommand, kScRestore, 0}));  // returns once handled
    QByteArray printed;
    ASSERT_TRUE(pumpUntil([&] {
        lobby.waitForReadyRead(10);
        printed += lobby.readAllStandardOutput();
        return printed.contains("0x112 0xf120");
    }));
    EXPECT_TRUE(printed.contains("0x303\n"));

    // Captions compare without letter case: the lobby's "pexdu" is our "PEXDU".
    lobby.write("send 0x400\n");
    ASSERT_TRUE(pumpUntil([&] { return !ours.empty(); }));
    EXPECT_EQ(ours, std::vector<std::uint32_t>{0x400});

    EXPECT_FALSE(link.post("no such window", {1, 0, 0}));
    lobby.kill();
    lobby.waitForFinished(3000);
    qunsetenv("XDG_RUNTIME_DIR");
}

TEST(LobbyLinkFolder, AFolderOthersCanEnterIsRefused)
{
    QTemporaryDir runtime;
    const std::filesystem::path folder = runtime.path().toStdString() + "/pexadu";
    ::mkdir(folder.c_str(), 0755);
    ::chmod(folder.c_str(), 0755);
    EXPECT_FALSE(UnixLobbyLink::PrivateFolder(folder).has_value());
    UnixLobbyLink link(folder);
    EXPECT_FALSE(link.registerWindow("x", [](const WindowMessage&) {}));
    EXPECT_FALSE(link.post("x", {1, 0, 0}));
    ::chmod(folder.c_str(), 0700);
    EXPECT_TRUE(UnixLobbyLink::PrivateFolder(folder).has_value());
    const std::filesystem::path fresh = runtime.path().toStdString() + "/made";
    ASSERT_TRUE(UnixLobbyLink::PrivateFolder(fresh).has_value());
    struct stat info;
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(SingleInstanceLock, ASecondHolderIsRefusedUntilTheFirstLetsGo)
{
    QTemporaryDir folder;
    auto first = std::make_unique<FlockSingleInstance>(folder.path().toStdString());
    EXPECT_TRUE(first->acquire());
    // flock locks belong to the open file, so a second open in this process stands for a second
    // client as well as another process would.
    FlockSingleInstance second(folder.path().toStdString());
    EXPECT_FALSE(second.acquire());
    first.reset();
    EXPECT_TRUE(second.acquire());
}

}  // namespace
}  // namespace pexadu

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
