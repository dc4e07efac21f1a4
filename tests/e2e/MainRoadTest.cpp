// The client started by the lobby's stand-in against the development server, all on 127.0.0.1.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstddef>
#include <string>

#include "ProcessPeer.h"

namespace pexadu::e2e {
namespace {

using namespace std::chrono_literals;

// Deadlines that only bound a failure: a loaded machine may be slow, never this slow.
constexpr auto kStartLimit = 60s;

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

// A client at the table under the lobby's stand-in, whose caption "Varlo山庄" its launch line
// names too; it lives until the test ends.
std::unique_ptr<ProcessPeer> ClientUnderTheLobby(Sandbox& sandbox, const QString& port)
{
    return std::make_unique<ProcessPeer>(Lobby(),
                                         QStringList{"--caption", QStringLiteral("Varlo山庄"), "--client", Client(),
                                                     "--", PlayingLine(port, QStringLiteral("Varlo山庄"))},
                                         sandbox.environment);
}

TEST(MainRoad, ClientConnectsLogsInKeepsAliveAndLeavesOnTheLobbysRequest)
{
    Sandbox sandbox;
    QString port;
    auto server = StartDevServer(sandbox, port);
    ASSERT_TRUE(server);
    // The caption the lobby registers is the one every later lobby operation uses: without
    // captions from the launch line, the client turns to "Varlo山庄" after start-up.
    auto lobby = ClientUnderTheLobby(sandbox, port);
    ASSERT_TRUE(lobby->started());

    ASSERT_TRUE(lobby->waitForLine("0x16", kStartLimit)) << lobby->seen().join('\n').toStdString();
    ASSERT_TRUE(lobby->waitForLine("0x303", kStartLimit)) << lobby->seen().join('\n').toStdString();
    ASSERT_TRUE(server->waitForLine("frame 18", kStartLimit));
    EXPECT_TRUE(lobby->waitForErrorLine(QStringLiteral("连接服务器成功！"), kStartLimit))
        << lobby->seenErrors().join('\n').toStdString();

    // Keep-alives while no hand is dealt (their five-second pace is tested on the virtual clock).
    ASSERT_TRUE(server->waitForLine("frame 24", kStartLimit));
    ASSERT_TRUE(server->waitForLine("frame 24", kStartLimit));

    lobby->write("post 0x400");
    auto leave = server->waitForLine("frame 16", kStartLimit);
    ASSERT_TRUE(leave);
    EXPECT_TRUE(leave->contains("result 0")) << leave->toStdString();
    EXPECT_TRUE(lobby->waitForLine("0x400", kStartLimit));

    // The ticket never reaches a log.
    for (const QString& line : server->seen() + lobby->seen() + lobby->seenErrors()) {
        EXPECT_FALSE(line.contains("TICKET-123")) << line.toStdString();
    }
}

TEST(MainRoad, SecondClientIsRefused)
{
    Sandbox sandbox;
    QString port;
    // No bots: a full table would bring the first client's window up and, with no lobby window
    // to minimise, end it, and the second might then find no client running.
    auto server = StartDevServer(sandbox, port, {"--bots", "0"});
    ASSERT_TRUE(server);
    // The first client runs under the lobby's stand-in, so that it lives until the test ends.
    auto lobby = ClientUnderTheLobby(sandbox, port);
    ASSERT_TRUE(server->waitForLine("frame 18", kStartLimit));
    ASSERT_TRUE(lobby->waitForErrorLine(QStringLiteral("连接服务器成功！"), kStartLimit))
        << lobby->seenErrors().join('\n').toStdString();
    ProcessPeer second(Client(), {PlayingLine(port, QString())}, sandbox.environment);
    EXPECT_TRUE(second.waitForErrorLine(QStringLiteral("Pexadu已经运行！"), kStartLimit));
    EXPECT_TRUE(second.waitForExit(kStartLimit).has_value());
    // The refusal came from the first client's lock: it is still there.
    EXPECT_TRUE(lobby->running());
    EXPECT_TRUE(lobby->seen().filter(QStringLiteral("exit")).isEmpty()) << lobby->seen().join('\n').toStdString();
}

// What a folder holds, by name, but for the sound library's folder: libpulse makes "pulse" in a
// runtime folder that has none yet, as this fresh one has not.
std::string Entries(const QString& folder)
{
    QStringList entries = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    entries.removeAll(QStringLiteral("pulse"));
    return entries.join(u' ').toStdString();
}

// Another process of the user stopped while it holds the lobby folder's lock: a child of the test
// that takes the lock and stops itself. It goes with the test.
class StoppedLockHolder {
public:
    explicit StoppedLockHolder(const QString& folder)
    {
        const QByteArray path = QFile::encodeName(folder);
        pid_ = ::fork();
        if (pid_ != 0) return;
        // System calls alone in the child: a lock another thread held at the fork stays held here.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
        ::raise(SIGSTOP);
        ::_exit(0);
    }
    ~StoppedLockHolder() { letGo(); }
    // Once it has ended, the lock is free.
    void letGo()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    StoppedLockHolder(const StoppedLockHolder&) = delete;
    StoppedLockHolder& operator=(const StoppedLockHolder&) = delete;
    // Waits until it holds the lock and has stopped; false when it ended instead.
    bool stopped()
    {
        int status = 0;
        return pid_ > 0 && ::waitpid(pid_, &status, WUNTRACED) == pid_ && WIFSTOPPED(status);
    }

private:
    pid_t pid_ = -1;
};

TEST(MainRoad, TheWindowsCloseEndsInOrderWhileAStoppedProcessHoldsTheLobbyFoldersLock)
{
    Sandbox sandbox;
    QString port;
    auto server = StartDevServer(sandbox, port, {"--bots", "0"});
    ASSERT_TRUE(server);
    auto lobby = ClientUnderTheLobby(sandbox, port);
    ASSERT_TRUE(lobby->waitForErrorLine(QStringLiteral("连接服务器成功！"), kStartLimit)) << Dump(*lobby).toStdString();
    StoppedLockHolder holder(sandbox.runtime.path() + "/pexadu");
    ASSERT_TRUE(holder.stopped());

    lobby->write("post 0x10");  // the lobby closes the window, as a lobby that goes does
    const auto code = lobby->waitForExit(kStartLimit);
    ASSERT_TRUE(code) << Dump(*lobby).toStdString();
    EXPECT_EQ(*code, 0) << Dump(*lobby).toStdString();
    EXPECT_EQ(lobby->seen().last().toStdString(), "exit 0");
    // The client says it left its endpoint before it ends; the stand-in ends after it.
    const QStringList& errors = lobby->seenErrors();
    const qsizetype left = errors.indexOf(QStringLiteral(
        "lobby link: the folder's lock is held elsewhere; the window's endpoint is left for the next registration of "
        "its caption to reclaim"));
    const qsizetype ended = errors.indexOf(QStringLiteral("pexadu: ending (0): the table window was closed"));
    EXPECT_GE(left, 0) << Dump(*lobby).toStdString();
    EXPECT_GT(ended, left) << Dump(*lobby).toStdString();
    // Both windows' names are left, the stand-in's "Varlo山庄" and the client's "pexdu", for their
    // next registrations to find nobody bound to them.
    EXPECT_EQ(Entries(sandbox.runtime.path() + "/pexadu"), "client.lock w-22f241b8552798f3 w-7465fe52e69c5ddf");
}

TEST(MainRoad, AWindowRefusedItsEndpointForTheLobbyFoldersLockAtStartGetsItOnceTheLockIsFree)
{
    Sandbox sandbox;
    QString port;
    auto server = StartDevServer(sandbox, port, {"--bots", "0"});
    ASSERT_TRUE(server);
    ProcessPeer lobby(Lobby(),
                      {"--caption", QStringLiteral("Varlo山庄"), "--client", Client(), "--start-on-line", "--",
                       PlayingLine(port, QStringLiteral("Varlo山庄"))},
                      sandbox.environment);
    ASSERT_TRUE(lobby.waitForLine("waiting for start", kStartLimit)) << Dump(lobby).toStdString();
    StoppedLockHolder holder(sandbox.runtime.path() + "/pexadu");
    ASSERT_TRUE(holder.stopped());
    lobby.write("start");
    ASSERT_TRUE(lobby.waitForErrorLine("the table window cannot receive the lobby's messages", kStartLimit))
        << Dump(lobby).toStdString();
    holder.letGo();
    ASSERT_TRUE(lobby.waitForErrorLine("the table window receives the lobby's messages now", kStartLimit))
        << Dump(lobby).toStdString();

    lobby.write("post 0x10");  // the lobby's close reaches the window: no SIGTERM
    const auto code = lobby.waitForExit(kStartLimit);
    ASSERT_TRUE(code) << Dump(lobby).toStdString();
    EXPECT_EQ(*code, 0) << Dump(lobby).toStdString();
    EXPECT_EQ(lobby.seen().last().toStdString(), "exit 0");
    EXPECT_TRUE(lobby.seenErrors().contains(QStringLiteral("pexadu: ending (0): the table window was closed")))
        << Dump(lobby).toStdString();
}

TEST(MainRoad, AClientEndedAtOnceByTheLobbyWindowsAbsenceLeavesNoPictureFolderBehind)
{
    Sandbox sandbox;
    QTemporaryDir tmp;
    sandbox.environment.insert("TMPDIR", tmp.path());
    QString port;
    auto server = StartDevServer(sandbox, port);
    ASSERT_TRUE(server);
    // No lobby window at all: a blank caption asks for none at start-up; afterwards the client
    // looks for "Varlo山庄", and the full table's restore, which minimises it, finds none.
    ProcessPeer client(Client(), {PlayingLine(port, QString())}, sandbox.environment);
    ASSERT_TRUE(server->waitForLine("frame 18", kStartLimit));
    const auto code = client.waitForExit(kStartLimit);
    ASSERT_TRUE(code) << Dump(client).toStdString();
    EXPECT_EQ(*code, 4) << Dump(client).toStdString();  // the lobby window is gone
    EXPECT_EQ(Entries(sandbox.runtime.path()), "pexadu");
    EXPECT_EQ(Entries(tmp.path()), "");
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

// The ticket and the proxy credentials of a launch line, and the line as the process list must
// show it once main has begun: the three fields blank, every other character in its place.
struct SecretLine {
    QString line;
    QByteArray blanked;
    SecretLine(const QString& port, const QString& proxyType, const QString& proxyPort)
    {
        const QString pattern = QStringLiteral("tester$%1$127.0.0.1$%2$测试厅$%3$127.0.0.1$%4$%5$%6$0$Varlo山庄$$0$0$");
        line = pattern.arg("TICKET-123", port, proxyType, proxyPort, "PROXY-USER", "PROXY-PASS");
        blanked = pattern.arg(QString(10, u' '), port, proxyType, proxyPort, QString(10, u' '), QString(10, u' ')).toUtf8();
    }
    // The arguments of the process hold none of the three.
    void expectBlankedIn(const QList<QByteArray>& commandLine) const
    {
        ASSERT_EQ(commandLine.size(), 2) << commandLine.join(' ').toStdString();
        EXPECT_EQ(commandLine[1].toStdString(), blanked.toStdString());
        for (const QByteArray& argument : commandLine) {
            for (const char* secret : {"TICKET-123", "PROXY-USER", "PROXY-PASS"})
                EXPECT_FALSE(argument.contains(secret)) << secret;
        }
    }
};

// The client logs in through a SOCKS5 proxy that wants a user name and password: the login
// reaches the server only if the client used the real credentials, from its private copy.
TEST(MainRoad, ARunningClientShowsNoSecretInItsCommandLine)
{
    Sandbox sandbox;
    QString port;
    auto server = StartDevServer(sandbox, port);
    ASSERT_TRUE(server);
    const std::uint16_t proxyPort = FreePort();
    ProcessPeer proxy("microsocks",
                      {"-i", "127.0.0.1", "-p", QString::number(proxyPort), "-u", "PROXY-USER", "-P", "PROXY-PASS"},
                      sandbox.environment);
    ASSERT_TRUE(proxy.started() && proxy.waitForListener(proxyPort, kStartLimit));

    const SecretLine secrets(port, "5", QString::number(proxyPort));
    ProcessPeer lobby(Lobby(), {"--caption", QStringLiteral("Varlo山庄"), "--client", Client(), "--", secrets.line},
                      sandbox.environment);
    ASSERT_TRUE(server->waitForLine("frame 18", kStartLimit)) << lobby.seenErrors().join('\n').toStdString();
    const auto client = ChildOf(lobby.processId());
    ASSERT_TRUE(client);
    secrets.expectBlankedIn(CommandLineOf(*client));
    EXPECT_TRUE(lobby.seen().filter(QStringLiteral("exit")).isEmpty());
}

// A display server that accepts the client's connection and never answers: the client stays
// inside the building of its application object, where the window system is first reached.
struct SilentDisplay {
    int listener = -1;
    int connection = -1;
    int number = 0;
    SilentDisplay()
    {
        // The X libraries try the abstract socket of the display number first.
        for (int n = 4000 + ::getpid() % 1000, tries = 0; tries < 1000 && listener < 0; ++tries, ++n) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const std::string name = "/tmp/.X11-unix/X" + std::to_string(n);
            std::copy(name.begin(), name.end(), address.sun_path + 1);
            const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
            if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 && ::listen(fd, 4) == 0) {
                listener = fd;
                number = n;
            } else {
                ::close(fd);
            }
        }
    }
    ~SilentDisplay()
    {
        if (connection >= 0) ::close(connection);
        if (listener >= 0) ::close(listener);
    }
    // Waits for the connection while the client runs.
    bool accept(const ProcessPeer& client, std::chrono::milliseconds limit)
    {
        for (auto waited = 0ms; waited < limit && client.running(); waited += 200ms) {
            pollfd p{listener, POLLIN, 0};
            if (::poll(&p, 1, 200) == 1) {
                connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                return connection >= 0;
            }
        }
        return false;
    }
};

TEST(MainRoad, TheSecretsLeaveTheCommandLineBeforeTheWindowSystemIsReached)
{
    Sandbox sandbox;
    SilentDisplay display;
    ASSERT_GE(display.listener, 0);
    sandbox.environment.insert("QT_QPA_PLATFORM", "xcb");
    sandbox.environment.insert("DISPLAY", ":" + QString::number(display.number));
    sandbox.environment.insert("XAUTHORITY", "/dev/null");
    sandbox.environment.remove("WAYLAND_DISPLAY");
    const SecretLine secrets("5000", "0", "0");
    ProcessPeer client(Client(), {secrets.line}, sandbox.environment);
    ASSERT_TRUE(client.started());
    ASSERT_TRUE(display.accept(client, kStartLimit)) << client.seenErrors().join('\n').toStdString();
    secrets.expectBlankedIn(CommandLineOf(client.processId()));
}

}  // namespace
}  // namespace pexadu::e2e
