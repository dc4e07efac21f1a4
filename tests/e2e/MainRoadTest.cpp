// The client started by the lobby's stand-in against the development server, all on 127.0.0.1.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "ProcessPeer.h"

namespace pexadu::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartLimit = 20s;

QString Client() { return BuildPath("app/pexadu"); }
QString DevServer() { return BuildPath("tools/devserver/devserver"); }
QString Lobby() { return BuildPath("tools/lobby/lobby"); }

// Each test gets its own runtime folder, so the lobby link and the single-instance lock of one
// test never meet those of another running beside it.
struct Sandbox {
    QTemporaryDir runtime;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    Sandbox()
    {
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("PEXADU_DIALOGS", "log");
    }
};

QString PlayingLine(const QString& port, const QString& lobbyCaption)
{
    return QStringLiteral("tester$TICKET-123$127.0.0.1$%1$测试厅$0$$0$$$0$%2$$0$0$").arg(port, lobbyCaption);
}

std::unique_ptr<ProcessPeer> StartDevServer(Sandbox& sandbox, QString& port, const QStringList& options = {})
{
    auto server = std::make_unique<ProcessPeer>(DevServer(), QStringList{"--port", "0"} + options, sandbox.environment);
    auto listening = server->waitForLine("listening", kStartLimit);
    if (!listening) return nullptr;
    port = listening->section(u' ', 1, 1);
    return server;
}

TEST(MainRoad, ClientConnectsLogsInKeepsAliveAndLeavesOnTheLobbysRequest)
{
    Sandbox sandbox;
    QString port;
    auto server = StartDevServer(sandbox, port);
    ASSERT_TRUE(server);
    // The caption the lobby registers is the one every later lobby operation uses: without
    // captions from the launch line, the client turns to "Varlo山庄" after start-up.
    ProcessPeer lobby(Lobby(), {"--caption", QStringLiteral("Varlo山庄"), "--client", Client(), "--",
                                PlayingLine(port, QStringLiteral("Varlo山庄"))},
                      sandbox.environment);
    ASSERT_TRUE(lobby.started());

    ASSERT_TRUE(lobby.waitForLine("0x16", kStartLimit)) << lobby.seen().join('\n').toStdString();
    ASSERT_TRUE(lobby.waitForLine("0x303", kStartLimit)) << lobby.seen().join('\n').toStdString();
    ASSERT_TRUE(server->waitForLine("frame 18", kStartLimit));
    EXPECT_TRUE(lobby.waitForErrorLine(QStringLiteral("连接服务器成功！"), kStartLimit))
        << lobby.seenErrors().join('\n').toStdString();

    // Keep-alives every five seconds while no hand is dealt.
    ASSERT_TRUE(server->waitForLine("frame 24", 8s));
    ASSERT_TRUE(server->waitForLine("frame 24", 8s));

    lobby.write("post 0x400");
    auto leave = server->waitForLine("frame 16", 10s);
    ASSERT_TRUE(leave);
    EXPECT_TRUE(leave->contains("result 0")) << leave->toStdString();
    EXPECT_TRUE(lobby.waitForLine("0x400", 10s));

    // The ticket never reaches a log.
    for (const QString& line : server->seen() + lobby.seen() + lobby.seenErrors()) {
        EXPECT_FALSE(line.contains("TICKET-123")) << line.toStdString();
    }
}

TEST(MainRoad, SecondClientIsRefused)
{
    Sandbox sandbox;
    QString port;
    // No bots: the first client's table never fills, so it never looks for its lobby window
    // (there is none) and ends; it holds the lock for as long as the test runs.
    auto server = StartDevServer(sandbox, port, {"--bots", "0"});
    ASSERT_TRUE(server);
    ProcessPeer first(Client(), {PlayingLine(port, QString())}, sandbox.environment);
    ASSERT_TRUE(server->waitForLine("frame 18", kStartLimit));
    ProcessPeer second(Client(), {PlayingLine(port, QString())}, sandbox.environment);
    EXPECT_TRUE(second.waitForErrorLine(QStringLiteral("Pexadu已经运行！"), kStartLimit));
    EXPECT_TRUE(second.waitForExit(kStartLimit).has_value());
}

TEST(MainRoad, EmptyLaunchLineIsRefused)
{
    Sandbox sandbox;
    ProcessPeer client(Client(), {}, sandbox.environment);
    EXPECT_TRUE(client.waitForErrorLine(QStringLiteral("本游戏需从游戏大厅中启动！"), kStartLimit));
    auto code = client.waitForExit(kStartLimit);
    ASSERT_TRUE(code);
    EXPECT_NE(*code, 0);
}

}  // namespace
}  // namespace pexadu::e2e

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
