// The real services against real peers on this machine: a TCP listener on 127.0.0.1, a second
// process on the lobby link, a second holder of the single-instance lock.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <optional>
#include <tuple>

#include "core/Waits.h"
#include "platform/FlockSingleInstance.h"
#include "platform/ProgramEnd.h"
#include "platform/QtEventLoop.h"
#include "platform/QtTcpSocket.h"

#include <QDeadlineTimer>
#include "platform/UnixLobbyLink.h"

namespace pexadu {
namespace {

// waitForFinished answers false for a process that has already ended, which the loop may have
// noticed while the test waited for the process's output.
bool HasEnded(QProcess& process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(60000);
}

// A deadline that only bounds a failure: a loaded machine may be slow, never this slow.
constexpr std::int64_t kLimitMs = 60000;
const QString kPeer = QStringLiteral(PEXADU_BUILD_DIR "/tests/platform/platform_peer");
const QString kLobby = QStringLiteral(PEXADU_BUILD_DIR "/tools/lobby/lobby");

constexpr std::int64_t kPollMs = 5;

struct RealLoop : ::testing::Test {
    QtEventLoop loop;
    // Some conditions (a file appearing, another process's lock) raise no event here, so the
    // pump wakes every few milliseconds to look again.
    bool pumpUntil(const std::function<bool()>& done)
    {
        const std::int64_t end = loop.nowMs() + kLimitMs;
        while (!done()) {
            if (loop.nowMs() >= end) return false;
            loop.pumpOnce(std::min(end, loop.nowMs() + kPollMs));
        }
        return true;
    }
    // Pumped waits of `seconds`, one after another, until done() holds or the bound passes:
    // whatever makes done() hold ran inside a wait, however long a busy machine takes to bring it.
    bool waitSecondsUntil(float seconds, const std::function<bool()>& done)
    {
        const std::int64_t end = loop.nowMs() + kLimitMs;
        while (!done()) {
            if (loop.nowMs() >= end) return false;
            WaitSeconds(loop, seconds);
        }
        return true;
    }
};

// A process whose stdout lines the test waits for while the loop keeps running.
struct Peer {
    QProcess process;
    QByteArray printed;
    Peer(const QString& program, const QStringList& arguments)
    {
        // A test program that dies takes its peers with it.
        process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process.start(program, arguments);
        process.waitForStarted(static_cast<int>(kLimitMs));
    }
    ~Peer()
    {
        process.closeWriteChannel();
        if (!process.waitForFinished(3000)) process.kill();
        process.waitForFinished(3000);
    }
    bool waitFor(RealLoop& test, const QByteArray& text)
    {
        return test.pumpUntil([&] {
            process.waitForReadyRead(kPollMs);
            printed += process.readAllStandardOutput();
            return printed.contains(text);
        });
    }
    // Until it has printed that many lines in all.
    bool waitForLines(RealLoop& test, qsizetype lines)
    {
        return test.pumpUntil([&] {
            process.waitForReadyRead(kPollMs);
            printed += process.readAllStandardOutput();
            return printed.count('\n') >= lines;
        });
    }
};

// A listener on 127.0.0.1 and the one connection it accepted.
struct Listener {
    QTcpServer server;
    QTcpSocket* peer = nullptr;
    Listener() { server.listen(QHostAddress::LocalHost, 0); }
    bool accept(RealLoop& test, QtTcpSocket& socket)
    {
        socket.connectTo("127.0.0.1", server.serverPort());
        if (!test.pumpUntil([&] { return socket.state() == TcpSocket::Connected && server.hasPendingConnections(); }))
            return false;
        peer = server.nextPendingConnection();
        return peer != nullptr;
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
    WaitMilliseconds(loop, 60, false);
    SleepSeconds(loop, 0.05f);
    EXPECT_EQ(ticked, 0);
    const auto start = loop.nowMs();
    WaitMilliseconds(loop, 100, true);
    EXPECT_GE(loop.nowMs() - start, 100);
    // How many ticks fit is for the virtual clock to tell; here it is enough that they run, in
    // this wait or, on a machine too busy to tick within it, in the next ones.
    const std::int64_t end = loop.nowMs() + kLimitMs;
    while (ticked == 0 && loop.nowMs() < end) WaitMilliseconds(loop, 100, true);
    EXPECT_GE(ticked, 1);
    timer->setEnabled(false);
    const int before = ticked;
    WaitSeconds(loop, 0.1f);
    EXPECT_EQ(ticked, before);
}

TEST_F(RealLoop, ASwitchedOnOrReSetTimerStartsAFreshPeriod)
{
    auto timer = loop.createTimer();
    std::vector<std::int64_t> ticks;
    timer->onTick = [&] { ticks.push_back(loop.nowMs()); };
    timer->setInterval(150);
    timer->setEnabled(true);
    WaitMilliseconds(loop, 100, true);
    timer->setInterval(150);  // would have fired at 150; now not before 250
    const std::int64_t reset = loop.nowMs();
    ASSERT_TRUE(pumpUntil([&] { return !ticks.empty(); }));
    EXPECT_GE(ticks[0], reset + 150 - 1);  // the clock's milliseconds are truncated

    timer->setEnabled(false);
    WaitMilliseconds(loop, 100, true);
    timer->setEnabled(true);
    const std::int64_t on = loop.nowMs();
    ASSERT_TRUE(pumpUntil([&] { return ticks.size() == 2; }));
    EXPECT_GE(ticks[1], on + 150 - 1);

    timer->setInterval(0);  // interval 0 never fires, even while switched on
    const std::size_t count = ticks.size();
    WaitMilliseconds(loop, 200, true);
    EXPECT_EQ(ticks.size(), count);
}

TEST_F(RealLoop, APostedTaskRunsOnALaterTurnOfTheLoop)
{
    std::vector<int> order;
    loop.postTask([&] { order.push_back(2); });
    order.push_back(1);
    ASSERT_TRUE(pumpUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(RealLoop, SocketReportsConnectedSendsEveryByteAndSeesThePeerClose)
{
    Listener listener;
    QtTcpSocket socket;
    int closes = 0;
    std::size_t arrived = 0;
    socket.onClose = [&] { ++closes; };
    socket.onDataArrival = [&](std::size_t) { arrived += socket.takeReceived().size(); };
    ASSERT_TRUE(listener.accept(*this, socket));
    EXPECT_EQ(socket.state(), TcpSocket::Connected);

    // A megabyte in one call, then every byte counted at the peer.
    std::vector<std::uint8_t> block(1 << 20);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::uint8_t>(i * 7);
    socket.send(block);
    QByteArray got;
    ASSERT_TRUE(pumpUntil([&] {
        got += listener.peer->readAll();
        return got.size() >= static_cast<qsizetype>(block.size());
    }));
    ASSERT_EQ(got.size(), static_cast<qsizetype>(block.size()));
    EXPECT_TRUE(std::equal(block.begin(), block.end(), reinterpret_cast<const std::uint8_t*>(got.constData())));
    EXPECT_EQ(socket.state(), TcpSocket::Connected);

    listener.peer->write(QByteArray(300, 'x'));
    ASSERT_TRUE(pumpUntil([&] { return arrived == 300; }));
    EXPECT_EQ(socket.state(), TcpSocket::Connected);

    // What the peer writes just before it closes can still be taken.
    listener.peer->write(QByteArray(40, 'y'));
    listener.peer->disconnectFromHost();
    ASSERT_TRUE(pumpUntil([&] { return closes > 0; }));
    arrived += socket.takeReceived().size();
    EXPECT_EQ(arrived, 340u);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(socket.state(), TcpSocket::Closing);  // state 8 from the peer's close until ours
    socket.close();
    EXPECT_EQ(socket.state(), TcpSocket::Closed);
    WaitMilliseconds(loop, 50, true);
    EXPECT_EQ(closes, 1);
}

TEST_F(RealLoop, DataArrivingDuringAPumpedWaitRunsInsideItButWaitsOutASleep)
{
    Listener listener;
    QtTcpSocket socket;
    std::size_t arrived = 0;
    socket.onDataArrival = [&](std::size_t) { arrived += socket.takeReceived().size(); };
    ASSERT_TRUE(listener.accept(*this, socket));

    listener.peer->write(QByteArray(10, 'a'));
    listener.peer->flush();  // into the kernel now, not on the listener's next turn
    loop.sleepMs(50);
    EXPECT_EQ(arrived, 0u);
    ASSERT_TRUE(waitSecondsUntil(0.05f, [&] { return arrived == 10u; })) << arrived;

    // Bytes the peer writes in the middle of a wait arrive in the middle of a wait.
    QTimer::singleShot(30, [&] { listener.peer->write(QByteArray(5, 'b')); });
    ASSERT_TRUE(waitSecondsUntil(0.2f, [&] { return arrived == 15u; })) << arrived;
}

TEST_F(RealLoop, APollTakesInWhatTheKernelHoldsWithoutTheLoopAndAnEmptyPollIsNoFailure)
{
    Listener listener;
    QtTcpSocket socket;
    std::size_t arrived = 0;
    int closes = 0;
    socket.onDataArrival = [&](std::size_t) { arrived += socket.takeReceived().size(); };
    socket.onClose = [&] { ++closes; };
    ASSERT_TRUE(listener.accept(*this, socket));

    // Nothing waits: the poll returns at once, and its time-out is no broken connection.
    socket.pollArrivals();
    EXPECT_EQ(arrived, 0u);
    EXPECT_EQ(socket.state(), TcpSocket::Connected);

    listener.peer->write(QByteArray(10, 'a'));
    listener.peer->flush();
    // No turn of the loop runs here: only the poll can announce the bytes.
    const QDeadlineTimer limit(5000);
    while (arrived < 10u && !limit.hasExpired()) {
        socket.pollArrivals();
        if (arrived < 10u) loop.sleepMs(1);
    }
    EXPECT_EQ(arrived, 10u);
    socket.pollArrivals();
    EXPECT_EQ(socket.state(), TcpSocket::Connected);
    EXPECT_EQ(closes, 0);
    // The connection still carries bytes both ways.
    socket.send(std::vector<std::uint8_t>(3, 'c'));
    ASSERT_TRUE(waitSecondsUntil(0.05f, [&] { return listener.peer->bytesAvailable() == 3; }));
}

TEST_F(RealLoop, ClosingOurSocketRaisesNoCloseEventAndSendsWhatWasQueued)
{
    Listener listener;
    QtTcpSocket socket;
    int closes = 0;
    socket.onClose = [&] { ++closes; };
    ASSERT_TRUE(listener.accept(*this, socket));
    const std::vector<std::uint8_t> leave(272, 0x55);
    socket.send(leave);
    socket.close();
    EXPECT_EQ(socket.state(), TcpSocket::Closed);
    QByteArray got;
    ASSERT_TRUE(pumpUntil([&] {
        got += listener.peer->readAll();
        return got.size() >= 272 || listener.peer->state() != QAbstractSocket::ConnectedState;
    }));
    got += listener.peer->readAll();
    EXPECT_EQ(got.size(), 272);
    WaitMilliseconds(loop, 50, true);
    EXPECT_EQ(closes, 0);
}

TEST_F(RealLoop, ARefusedConnectionEndsInError)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const auto port = server.serverPort();
    server.close();
    QtTcpSocket socket;
    int closes = 0;
    socket.onClose = [&] { ++closes; };
    socket.connectTo("127.0.0.1", port);
    ASSERT_TRUE(pumpUntil([&] { return socket.state() == TcpSocket::Error; }));
    EXPECT_EQ(closes, 0);  // there never was a connection to close
    socket.close();
    EXPECT_EQ(socket.state(), TcpSocket::Closed);
}

TEST_F(RealLoop, TwoProcessesReachEachOtherOverTheLobbyLink)
{
    QTemporaryDir runtime;
    ::chmod(runtime.path().toUtf8().constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    UnixLobbyLink link;
    std::vector<std::uint32_t> ours;
    ASSERT_TRUE(link.registerWindow("PEXDU", [&](const WindowMessage& m) { ours.push_back(m.msg); }));

    // The lobby's stand-in is the other process; its "client" just waits, longer than any run
    // of the test (the lobby would end with it).
    Peer lobby(kLobby, {"--caption", "大厅", "--client", "/bin/sleep", "--", "100000"});
    ASSERT_TRUE(pumpUntil([&] { return link.windowExists("大厅"); }));

    EXPECT_TRUE(link.post("大厅", {0x303, 0, 0}));
    EXPECT_TRUE(link.send("大厅", {0x112, 0xF120, 0}));  // returns once handled
    ASSERT_TRUE(lobby.waitFor(*this, "0x112 0xf120\n"));
    EXPECT_TRUE(lobby.printed.startsWith("0x303 LOBBY_MSG_CONNECTED\n"));

    // Captions compare without letter case: the lobby's "pexdu" is our "PEXDU".
    lobby.process.write("send 0x400\n");
    ASSERT_TRUE(pumpUntil([&] { return !ours.empty(); }));
    EXPECT_EQ(ours, std::vector<std::uint32_t>{0x400});
    std::uint32_t wParam = 0;
    link.registerWindow("pexdu", [&](const WindowMessage& m) {
        ours.push_back(m.msg);
        wParam = m.wParam;
    });
    lobby.process.write("nonsense\npost 0x112 0xf020\n");
    ASSERT_TRUE(pumpUntil([&] { return ours.size() == 2; }));
    EXPECT_EQ(ours[1], 0x112u);
    EXPECT_EQ(wParam, 0xF020u);

    EXPECT_FALSE(link.post("no such window", {1, 0, 0}));
    EXPECT_FALSE(link.windowExists("no such window"));
    lobby.process.kill();
    lobby.process.waitForFinished(3000);
    qunsetenv("XDG_RUNTIME_DIR");
}

struct LobbyLinkPair : RealLoop {
    QTemporaryDir runtime;
    std::filesystem::path folder = runtime.path().toStdString() + "/pexadu";
    UnixLobbyLink link{folder};
    std::vector<std::uint32_t> ours;
    std::unique_ptr<Peer> peer;
    void SetUp() override
    {
        ASSERT_TRUE(link.registerWindow("table", [&](const WindowMessage& m) { ours.push_back(m.msg); }));
        peer = std::make_unique<Peer>(kPeer, QStringList{"window", QString::fromStdString(folder.string()), "Lobby", "table"});
        ASSERT_TRUE(peer->waitFor(*this, "ready\n"));
    }
};

// Who starts the stand-in: the test; a shell that names itself with --parent and is killed
// outright once the stand-in's window is there; or the test naming its own parent with --parent,
// which to the stand-in is a starter that went before it could watch it.
enum class Starter { Test, KilledOutright, NotItsParent };

// How the client ends, all that the stand-in prints (the client's own output, then the last line
// about it), and the stand-in's status: an end of the client's own or the one the stand-in's close
// asked for is a normal end, anything else a failure.
struct ClientEnd {
    const char* name;
    const char* client;   // run with the launch line as its one argument
    int signal;           // sent to the stand-in once its window is there; 0: none
    const char* output;
    int status;           // not seen for a stand-in whose starter was killed: the test is not its parent
    Starter starter = Starter::Test;
};

TEST_F(RealLoop, TheLobbyStandInReportsHowTheClientEnded)
{
    QTemporaryDir runtime;
    ::chmod(runtime.path().toUtf8().constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const QString killsItself = runtime.path() + "/kills-itself";
    QFile script(killsItself);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nkill -KILL $$\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::ExeOwner);
    const QString killedStartersOutput = runtime.path() + "/stand-in.out";
    const ClientEnd cases[] = {
        {"exits with 1", "/bin/false", 0, "exit 1: the client failed\n", 1},
        {"exits with 0", "/bin/echo", 0, "100000\nexit 0\n", 0},
        {"is killed", "kills-itself", 0, "exit signal 9: the client was killed\n", 1},
        {"is ended by the close on SIGTERM", "/bin/sleep", SIGTERM, "exit: ended by the lobby\n", 0},
        {"is ended by the close on SIGHUP", "/bin/sleep", SIGHUP, "exit: ended by the lobby\n", 0},
        {"is ended by the close when the starter is killed outright", "/bin/sleep", 0, "exit: ended by the lobby\n", 0,
         Starter::KilledOutright},
        {"is never started when the starter has gone", "/bin/echo", 0, "", 0, Starter::NotItsParent},
    };
    UnixLobbyLink link;
    for (const ClientEnd& c : cases) {
        SCOPED_TRACE(c.name);
        const QString client = std::strcmp(c.client, "kills-itself") == 0 ? killsItself : QString(c.client);
        if (c.starter == Starter::KilledOutright) {
            // The shell's pipes go with it, so the stand-in writes to a file; its end shows on a
            // descriptor of the test's, whoever reaps it.
            Peer starter("bash", {"-c", "\"$0\" --caption lobby --parent $$ --client \"$1\" -- 100000 >\"$2\" 2>&1 & "
                                        "echo \"stand-in $!\"; wait",
                                  kLobby, client, killedStartersOutput});
            ASSERT_TRUE(starter.waitFor(*this, "\n")) << starter.printed.toStdString();
            const pid_t standIn = starter.printed.mid(9).trimmed().toInt();
            ASSERT_GT(standIn, 0) << starter.printed.toStdString();
            const int handle = static_cast<int>(::syscall(SYS_pidfd_open, standIn, 0));
            ASSERT_GE(handle, 0);
            const bool registered = pumpUntil([&] { return link.windowExists("lobby"); });
            ::kill(static_cast<pid_t>(starter.process.processId()), SIGKILL);
            pollfd ended{handle, POLLIN, 0};
            const bool gone = registered && ::poll(&ended, 1, static_cast<int>(kLimitMs)) == 1;
            if (!gone) ::kill(standIn, SIGKILL);
            ::close(handle);
            ASSERT_TRUE(gone) << "the stand-in outlived its starter";
            QFile output(killedStartersOutput);
            ASSERT_TRUE(output.open(QIODevice::ReadOnly));
            EXPECT_EQ(output.readAll().toStdString(), c.output);
            continue;
        }
        QStringList arguments{"--caption", "lobby", "--client", client};
        if (c.starter == Starter::NotItsParent) arguments << "--parent" << QString::number(::getppid());
        arguments << "--" << "100000";
        Peer lobby(kLobby, arguments);
        if (c.signal) {
            ASSERT_TRUE(pumpUntil([&] { return link.windowExists("lobby"); }));
            ::kill(static_cast<pid_t>(lobby.process.processId()), c.signal);
        }
        ASSERT_TRUE(HasEnded(lobby.process));
        EXPECT_EQ((lobby.printed + lobby.process.readAllStandardOutput()).toStdString(), c.output);
        EXPECT_EQ(lobby.process.exitCode(), c.status);
    }
    // The launch line reaches the client as its one argument (echo's output is forwarded).
    Peer echoing(kLobby, {"--caption", "lobby", "--client", "/bin/echo", "--", "a$b c$"});
    ASSERT_TRUE(echoing.waitFor(*this, "exit 0\n"));
    EXPECT_TRUE(echoing.printed.startsWith("a$b c$\n"));
    qunsetenv("XDG_RUNTIME_DIR");
}

TEST_F(RealLoop, TheLobbyStandInNamesEachLobbyMessageAndFoldsARunIntoOneLineWithItsCount)
{
    QTemporaryDir runtime;
    ::chmod(runtime.path().toUtf8().constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    UnixLobbyLink link;
    Peer lobby(kLobby, {"--caption", "lobby", "--client", "/bin/sleep", "--", "100000"});
    ASSERT_TRUE(pumpUntil([&] { return link.windowExists("lobby"); }));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(link.post("lobby", {0x16, 0, 0}));
    for (std::uint32_t m : {0x303u, 0x400u, 0x465u, 0x466u, 0x467u, 0x999u}) ASSERT_TRUE(link.post("lobby", {m, 0, 0}));
    ASSERT_TRUE(lobby.waitFor(*this, "0x999\n"));
    EXPECT_EQ(lobby.printed.toStdString(),
              "0x16 LOBBY_MSG_CONNECTING\n"
              "0x16 LOBBY_MSG_CONNECTING (5 in a row)\n"
              "0x303 LOBBY_MSG_CONNECTED\n"
              "0x400 LOBBY_MSG_IDLE\n"
              "0x465 LOBBY_MSG_IN_HAND\n"
              "0x466 LOBBY_MSG_LOGIN_PENDING\n"
              "0x467 LOBBY_MSG_DEALT\n"
              "0x999\n");
    lobby.process.terminate();
    EXPECT_TRUE(HasEnded(lobby.process));
    qunsetenv("XDG_RUNTIME_DIR");
}

TEST_F(RealLoop, ASecondLobbyStandInRefusesACaptionALiveWindowHolds)
{
    QTemporaryDir runtime;
    ::chmod(runtime.path().toUtf8().constData(), 0700);
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    UnixLobbyLink link;
    Peer first(kLobby, {"--caption", "lobby", "--client", "/bin/sleep", "--", "100000"});
    ASSERT_TRUE(pumpUntil([&] { return link.windowExists("lobby"); }));
    Peer second(kLobby, {"--caption", "LOBBY", "--client", "/bin/echo", "--", "a$"});
    ASSERT_TRUE(HasEnded(second.process));
    EXPECT_EQ(second.process.exitCode(), 1);
    EXPECT_EQ(second.process.readAllStandardError().toStdString(),
              "lobby: a window named 'LOBBY' is already there; give another --caption\n");
    // The first one's window is still its own: what reaches it, it prints.
    ASSERT_TRUE(link.post("lobby", {0x467, 0, 0}));
    ASSERT_TRUE(first.waitFor(*this, "0x467 LOBBY_MSG_DEALT\n"));
    first.process.terminate();
    EXPECT_TRUE(HasEnded(first.process));
    qunsetenv("XDG_RUNTIME_DIR");
}

TEST_F(LobbyLinkPair, SendReturnsOnlyAfterTheReceiversHandlerHasReturned)
{
    // The handler prints its last line before it returns, and the answer goes after that: once
    // send is back, the line is already in the pipe.
    EXPECT_TRUE(link.send("LOBBY", {0x500, 0, 0}));
    peer->process.waitForReadyRead(static_cast<int>(kLimitMs));
    peer->printed += peer->process.readAllStandardOutput();
    EXPECT_TRUE(peer->printed.contains("got 0x500\nhandled 0x500\n"));

    EXPECT_TRUE(link.post("lobby", {0x500, 0, 0}));
    ASSERT_TRUE(peer->waitFor(*this, "handled 0x500\ngot 0x500\nhandled 0x500\n"));
}

TEST_F(LobbyLinkPair, WhileASendWaitsSentMessagesToUsAreHandledAndPostedOnesWaitForTheLoop)
{
    // The receiver posts 0x503 to us and then sends 0x502 before its handler returns: our send
    // would never return unless the 0x502 were handled while it waits.
    EXPECT_TRUE(link.send("lobby", {0x501, 0, 0}));
    EXPECT_EQ(ours, std::vector<std::uint32_t>{0x502});
    ASSERT_TRUE(pumpUntil([&] { return ours.size() == 2; }));
    EXPECT_EQ(ours, (std::vector<std::uint32_t>{0x502, 0x503}));
    ASSERT_TRUE(peer->waitFor(*this, "sent back\n"));
}

TEST_F(LobbyLinkPair, ASendOrPostToAWindowThatIsGoneFails)
{
    peer.reset();  // the peer ends and takes its endpoint away
    EXPECT_FALSE(link.windowExists("lobby"));
    EXPECT_FALSE(link.send("lobby", {0x500, 0, 0}));
    EXPECT_FALSE(link.post("lobby", {0x16, 0, 0}));
}

// ---- one window per name -----------------------------------------------------------------------

// What a process that died leaves of its window: the endpoint's file, with no socket bound to it.
void LeaveStaleEndpoint(const std::filesystem::path& folder, const std::string& caption)
{
    const std::string path = (folder / UnixLobbyLink::EndpointName(caption)).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(path)));
}

struct OneFolder : RealLoop {
    QTemporaryDir runtime;
    std::filesystem::path folder = runtime.path().toStdString() + "/pexadu";
    UnixLobbyLink sender{folder};
    // A handler that keeps the numbers of what reaches its window.
    static std::function<void(const WindowMessage&)> Into(std::vector<std::uint32_t>& got)
    {
        return [&got](const WindowMessage& m) { got.push_back(m.msg); };
    }
};

TEST_F(OneFolder, ANameALiveWindowHoldsIsRefusedAndTheHolderKeepsItsMessages)
{
    UnixLobbyLink first{folder}, second{folder};
    std::vector<std::uint32_t> firstGot, secondGot;
    ASSERT_TRUE(first.registerWindow("Lobby", Into(firstGot)));
    EXPECT_FALSE(second.registerWindow("LOBBY", Into(secondGot)));
    second.unregisterWindow();  // takes nothing of the first's with it

    EXPECT_TRUE(sender.post("lobby", {0x16, 0, 0}));
    ASSERT_TRUE(pumpUntil([&] { return !firstGot.empty(); }));
    EXPECT_EQ(firstGot, std::vector<std::uint32_t>{0x16});
    EXPECT_TRUE(secondGot.empty());
}

TEST_F(OneFolder, AStaleEndpointIsReclaimed)
{
    LeaveStaleEndpoint(folder, "lobby");
    if (HasFatalFailure()) return;
    UnixLobbyLink link{folder};
    std::vector<std::uint32_t> got;
    ASSERT_TRUE(link.registerWindow("Lobby", Into(got)));
    EXPECT_TRUE(sender.post("lobby", {0x303, 0, 0}));
    ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, std::vector<std::uint32_t>{0x303});
}

TEST_F(OneFolder, AWindowRemovesOnlyAnEndpointThatIsStillItsOwn)
{
    // By an unregistration here, and by the end hook of another process as it ends.
    for (const bool atTheEnd : {false, true}) {
        SCOPED_TRACE(atTheEnd ? "the end hook" : "an unregistration");
        std::optional<UnixLobbyLink> first;
        std::optional<Peer> peer;
        std::vector<std::uint32_t> firstGot, secondGot;
        if (atTheEnd) {
            peer.emplace(kPeer, QStringList{"race", QString::fromStdString(folder.string()), "table"});
            ASSERT_TRUE(peer->waitFor(*this, "waiting\n"));
            peer->process.write("go\n");
            ASSERT_TRUE(peer->waitFor(*this, "registered\n"));
        } else {
            first.emplace(folder);
            ASSERT_TRUE(first->registerWindow("table", Into(firstGot)));
        }
        // The first one's endpoint removed by hand, and the name taken by another window.
        ASSERT_TRUE(std::filesystem::remove(folder / UnixLobbyLink::EndpointName("table")));
        UnixLobbyLink second{folder};
        ASSERT_TRUE(second.registerWindow("table", Into(secondGot)));

        if (atTheEnd) {
            peer->process.write("end\n");
            ASSERT_TRUE(HasEnded(peer->process));
            EXPECT_EQ(peer->process.exitCode(), 0);
        } else {
            first->unregisterWindow();
        }
        ASSERT_TRUE(sender.post("table", {0x400, 0, 0}));
        ASSERT_TRUE(pumpUntil([&] { return !secondGot.empty(); }));
        EXPECT_EQ(secondGot, std::vector<std::uint32_t>{0x400});
        EXPECT_TRUE(firstGot.empty());
    }
}

TEST_F(OneFolder, AnEndpointLeftByAKilledProcessIsReclaimed)
{
    {
        Peer killed(kPeer, {"window", QString::fromStdString(folder.string()), "Lobby", "table"});
        ASSERT_TRUE(killed.waitFor(*this, "ready\n"));
        killed.process.kill();
        ASSERT_TRUE(HasEnded(killed.process));
    }
    ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(folder / UnixLobbyLink::EndpointName("lobby"))));
    UnixLobbyLink link{folder};
    std::vector<std::uint32_t> got;
    ASSERT_TRUE(link.registerWindow("lobby", Into(got)));
    EXPECT_TRUE(sender.post("LOBBY", {0x465, 0, 0}));
    ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }));
    EXPECT_EQ(got, std::vector<std::uint32_t>{0x465});
}

TEST_F(OneFolder, OfProcessesRegisteringOneNameAtOnceExactlyOneGetsItAndHearsItsMessages)
{
    // A fresh name, then a name that a dead window left behind: two processes that both found the
    // leftover stale must not both replace it.
    const struct {
        const char* caption;
        bool stale;
    } rounds[] = {{"fresh", false}, {"stale", true}};
    constexpr int kRacers = 4;
    for (const auto& round : rounds) {
        SCOPED_TRACE(round.caption);
        if (round.stale) LeaveStaleEndpoint(folder, round.caption);
        if (HasFatalFailure()) return;
        std::vector<std::unique_ptr<Peer>> racers;
        for (int i = 0; i < kRacers; ++i)
            racers.push_back(std::make_unique<Peer>(
                kPeer, QStringList{"race", QString::fromStdString(folder.string()), round.caption}));
        for (auto& racer : racers) ASSERT_TRUE(racer->waitFor(*this, "waiting\n"));
        for (auto& racer : racers) racer->process.write("go\n");
        int registered = 0;
        Peer* winner = nullptr;
        for (auto& racer : racers) {
            ASSERT_TRUE(pumpUntil([&] {
                racer->process.waitForReadyRead(kPollMs);
                racer->printed += racer->process.readAllStandardOutput();
                return racer->printed.contains("registered\n") || racer->printed.contains("refused\n");
            }));
            if (racer->printed.contains("registered\n")) {
                ++registered;
                winner = racer.get();
            }
        }
        ASSERT_EQ(registered, 1);
        EXPECT_TRUE(sender.post(round.caption, {0x467, 0, 0}));
        EXPECT_TRUE(winner->waitFor(*this, "got 0x467\n"));
    }
}

// A name's file as it is now: which file, and of what kind; nothing when there is none.
std::optional<std::tuple<dev_t, ino_t, mode_t>> FileAt(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) return std::nullopt;
    return std::tuple{info.st_dev, info.st_ino, info.st_mode & S_IFMT};
}

// A Unix socket of the type bound at path; the caller closes it, or keeps it as a live one.
int BoundSocket(const std::string& path, int type)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path) return -1;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = ::socket(AF_UNIX, type | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST_F(OneFolder, ANameIsReclaimedOnlyWhenAConnectToItIsRefusedAndOtherwiseLeftAsItWas)
{
    // What each row puts at the name; sockets it keeps open are live ones.
    using Make = std::function<bool(const std::string& name, std::vector<int>& kept)>;
    const auto stale = [](const std::string& name, std::vector<int>&) {
        const int fd = BoundSocket(name, SOCK_DGRAM);
        return fd >= 0 && ::close(fd) == 0;
    };
    const struct {
        const char* name;
        Make make;
        mode_t folderMode;  // while the registration looks
        bool reclaimed;
        const char* what;  // what the refusal says is at the name; "live" for a live window
    } rows[] = {
        {"a socket nobody is bound to (the connect refused)", stale, 0700, true, nullptr},
        {"a live socket we may not write to (EACCES)",
         [](const std::string& name, std::vector<int>& kept) {
             kept.push_back(BoundSocket(name, SOCK_DGRAM));
             return kept.back() >= 0 && ::chmod(name.c_str(), 0) == 0;
         },
         0700, false, "a socket a connect to fails (Permission denied)"},
        {"a live window whose queue is full",
         [](const std::string& name, std::vector<int>& kept) {
             kept.push_back(BoundSocket(name, SOCK_DGRAM));
             const int sender = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
             if (kept.back() < 0 || sender < 0) return false;
             kept.push_back(sender);
             sockaddr_un to{};
             to.sun_family = AF_UNIX;
             std::memcpy(to.sun_path, name.c_str(), name.size() + 1);
             const char datagram[16] = {};
             int sent = 0;
             while (sent < 100000 &&
                    ::sendto(sender, datagram, sizeof datagram, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0)
                 ++sent;
             return errno == EAGAIN;
         },
         0700, false, "live"},
        {"a stream socket that listens (EPROTOTYPE)",
         [](const std::string& name, std::vector<int>& kept) {
             kept.push_back(BoundSocket(name, SOCK_STREAM));
             return kept.back() >= 0 && ::listen(kept.back(), 1) == 0;
         },
         0700, false, "a socket a connect to fails (Protocol wrong type for socket)"},
        {"a plain file",
         [](const std::string& name, std::vector<int>& kept) {
             kept.push_back(::open(name.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600));
             return kept.back() >= 0;
         },
         0700, false, "a plain file"},
        {"a link to a socket nobody is bound to",
         [&stale](const std::string& name, std::vector<int>& kept) {
             return stale(name + ".dead", kept) && ::symlink((name + ".dead").c_str(), name.c_str()) == 0;
         },
         0700, false, "a symbolic link"},
        {"a link to nothing (ENOENT)",
         [](const std::string& name, std::vector<int>&) {
             return ::symlink((name + ".none").c_str(), name.c_str()) == 0;
         },
         0700, false, "a symbolic link"},
        {"a socket nobody is bound to in a folder we may not search (EACCES)", stale, 0600, false,
         "cannot be looked at (Permission denied)"},
    };
    int round = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string caption = "name " + std::to_string(++round);
        const std::string name = (folder / UnixLobbyLink::EndpointName(caption)).string();
        std::vector<int> kept;
        ASSERT_TRUE(row.make(name, kept));
        const auto before = FileAt(name);
        ASSERT_TRUE(before);
        // A second name for the file keeps its number from going to a socket bound in its place.
        ASSERT_EQ(::link(name.c_str(), (name + ".kept").c_str()), 0);
        ASSERT_EQ(::chmod(folder.c_str(), row.folderMode), 0);
        QProcess peer;
        peer.start(kPeer, {"register", QString::fromStdString(folder.string()), QString::fromStdString(caption)});
        const bool ended = peer.waitForFinished(static_cast<int>(kLimitMs));
        ::chmod(folder.c_str(), 0700);
        for (const int fd : kept) ::close(fd);
        ASSERT_TRUE(ended);
        EXPECT_EQ(peer.readAllStandardOutput().toStdString(), row.reclaimed ? "registered\n" : "refused\n");
        const std::string said =
            !row.what                        ? ""
            : std::strcmp(row.what, "live") == 0 ? "lobby link: a window of that caption is running; not taken over\n"
                                                 : "lobby link: the window's name " + name + " is " + row.what +
                                                       "; left as it is, the window is not registered\n";
        EXPECT_EQ(peer.readAllStandardError().toStdString(), said);
        const auto after = FileAt(name);
        ASSERT_TRUE(after);
        if (row.reclaimed) {
            EXPECT_NE(*after, *before);
            EXPECT_EQ(std::get<2>(*after), static_cast<mode_t>(S_IFSOCK));
        } else {
            EXPECT_EQ(*after, *before);
        }
    }
}

// Another process of the user that holds the folder's lock, even only to read: a child of the test
// that takes it, says so, and keeps it for holdMs, or until it is let go when that is 0.
class FolderLockHolder {
public:
    FolderLockHolder(const std::filesystem::path& folder, int holdMs)
    {
        int said[2];
        if (::pipe2(said, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            // System calls alone in the child: a lock another thread held at the fork stays held here.
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0 || ::flock(fd, LOCK_SH) != 0 || ::write(said[1], "h", 1) != 1) ::_exit(1);
            while (holdMs == 0) ::pause();
            const timespec hold{0, holdMs * 1000L * 1000L};
            ::nanosleep(&hold, nullptr);
            ::_exit(0);
        }
        ::close(said[1]);
        char held = 0;
        held_ = pid_ > 0 && ::read(said[0], &held, 1) == 1;
        ::close(said[0]);
    }
    ~FolderLockHolder() { letGo(); }
    FolderLockHolder(const FolderLockHolder&) = delete;
    FolderLockHolder& operator=(const FolderLockHolder&) = delete;
    bool held() const { return held_; }
    // Once it has ended, the lock is free.
    void letGo()
    {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
    bool held_ = false;
};

TEST_F(OneFolder, ARegistrationAndAnUnregistrationGoOnWithoutTheFoldersLockWhileAnotherProcessKeepsItEvenToRead)
{
    // Even a reader's shared hold keeps them from it: a registration's look at the name and its
    // bind are one step against every other process of the user, and so are an unregistration's
    // look and unlink (else a registration racing a window's end could lose its endpoint), and
    // the end hook's. A holder that keeps it (stopped, or hung) holds none of them up for longer
    // than their tries: the registration is refused, the unregistration and the end leave the
    // name, which nobody is bound to any more, and the next registration reclaims it. A hold of a
    // moment is waited out. The refusal is said once, however often it comes.
    const struct {
        const char* name;
        const char* caption;
        int holdMs;         // 0: throughout the step
        const char* ask;    // the line that starts the step once the lock is held
        const char* done;   // what the peer prints in the step
        bool registered;    // the name is the peer's before the step
        bool ends;          // the step ends the peer
        const char* said;   // on stderr
        bool peersAfter;    // the name is the peer's after the step
    } rows[] = {
        {"a registration, twice", "locked", 0, "go\nagain\n", "refused\nrefused\n", false, false,
         "lobby link: the folder's lock is held elsewhere; the window is not registered\n", false},
        {"an unregistration", "leaving", 0, "leave\n", "unregistered\n", true, false,
         "lobby link: the folder's lock is held elsewhere; the window's endpoint is left for the next registration "
         "of its caption to reclaim\n",
         false},
        {"the end", "ending", 0, "end\n", "", true, true, "pexadu: ending (0): asked to end\n", false},
        {"a registration while the lock is held for 30 ms", "waited", 30, "go\n", "registered\n", false, false, "",
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::filesystem::path endpoint = folder / UnixLobbyLink::EndpointName(row.caption);
        Peer racer(kPeer, {"race", QString::fromStdString(folder.string()), row.caption});
        ASSERT_TRUE(racer.waitFor(*this, "waiting\n"));
        if (row.registered) {
            racer.process.write("go\n");
            ASSERT_TRUE(racer.waitFor(*this, "registered\n"));
        }
        racer.printed.clear();
        FolderLockHolder holder(folder, row.holdMs);
        ASSERT_TRUE(holder.held());
        racer.process.write(row.ask);
        const bool over = row.ends ? HasEnded(racer.process) : racer.waitForLines(*this, QByteArray(row.done).count('\n'));
        holder.letGo();
        ASSERT_TRUE(over);
        EXPECT_EQ(racer.printed.toStdString(), row.done);
        EXPECT_EQ(racer.process.readAllStandardError().toStdString(), row.said);
        EXPECT_EQ(std::filesystem::exists(std::filesystem::symlink_status(endpoint)), row.registered || row.peersAfter);
        if (row.peersAfter) {
            EXPECT_TRUE(sender.post(row.caption, {0x466, 0, 0}));
            EXPECT_TRUE(racer.waitFor(*this, "got 0x466\n"));
            continue;
        }
        std::vector<std::uint32_t> got;
        UnixLobbyLink next{folder};
        ASSERT_TRUE(next.registerWindow(row.caption, Into(got)));
        EXPECT_TRUE(sender.post(row.caption, {0x466, 0, 0}));
        ASSERT_TRUE(pumpUntil([&] { return !got.empty(); }));
        EXPECT_EQ(got, std::vector<std::uint32_t>{0x466});
    }
}

TEST_F(LobbyLinkPair, AnotherProcessIsRefusedANameThisOneHoldsAndTheOtherWay)
{
    Peer second(kPeer, {"window", QString::fromStdString(folder.string()), "TABLE", "lobby"});
    ASSERT_TRUE(second.waitFor(*this, "cannot register\n"));
    UnixLobbyLink third{folder};
    EXPECT_FALSE(third.registerWindow("lobby", [](const WindowMessage&) {}));

    // Both holders keep their messages.
    EXPECT_TRUE(link.post("lobby", {0x16, 0, 0}));
    ASSERT_TRUE(peer->waitFor(*this, "got 0x16\n"));
    EXPECT_TRUE(third.post("table", {0x303, 0, 0}));
    ASSERT_TRUE(pumpUntil([&] { return !ours.empty(); }));
    EXPECT_EQ(ours, std::vector<std::uint32_t>{0x303});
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
    EXPECT_FALSE(link.send("x", {1, 0, 0}));
    ::chmod(folder.c_str(), 0700);
    EXPECT_TRUE(UnixLobbyLink::PrivateFolder(folder).has_value());
    const std::filesystem::path fresh = runtime.path().toStdString() + "/made";
    ASSERT_TRUE(UnixLobbyLink::PrivateFolder(fresh).has_value());
    struct stat info;
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    // A link in place of the folder is refused too, even one that points at a private folder.
    const std::filesystem::path link2 = runtime.path().toStdString() + "/link";
    std::filesystem::create_directory_symlink(fresh, link2);
    EXPECT_FALSE(UnixLobbyLink::PrivateFolder(link2).has_value());
}

TEST(LobbyLinkFolder, ARefusedFolderSaysWhatFailed)
{
    QTemporaryDir runtime;
    const std::string base = runtime.path().toStdString();
    std::string why;
    EXPECT_FALSE(UnixLobbyLink::PrivateFolder(base + "/missing/pexadu", &why).has_value());
    EXPECT_EQ(why, "cannot be made: No such file or directory");
    ::mkdir((base + "/open").c_str(), 0755);
    ::chmod((base + "/open").c_str(), 0755);
    EXPECT_FALSE(UnixLobbyLink::PrivateFolder(base + "/open", &why).has_value());
    EXPECT_EQ(why, "is not private");
    QFile file(QString::fromStdString(base + "/file"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_FALSE(UnixLobbyLink::PrivateFolder(base + "/file", &why).has_value());
    EXPECT_EQ(why, "is not private");
}

TEST(LobbyLinkFolder, TheDefaultFolderIsTheUsersRuntimeFolderOrOneInTmp)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", "/run/user/1234");
    EXPECT_EQ(UnixLobbyLink::DefaultFolder(), "/run/user/1234/pexadu");
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(UnixLobbyLink::DefaultFolder(), "/tmp/pexadu-" + std::to_string(::getuid()));
    if (!saved.isNull()) qputenv("XDG_RUNTIME_DIR", saved);
    EXPECT_EQ(UnixLobbyLink::EndpointName("Varlo山庄"), UnixLobbyLink::EndpointName("VARLO山庄"));
    EXPECT_NE(UnixLobbyLink::EndpointName("pexdu"), UnixLobbyLink::EndpointName("pexdu "));
}

TEST_F(RealLoop, ASecondProcessIsRefusedTheSingleInstanceUntilTheFirstEnds)
{
    QTemporaryDir folder;
    {
        FlockSingleInstance ours(folder.path().toStdString());
        ASSERT_TRUE(ours.acquire());
        Peer second(kPeer, {"lock", folder.path()});
        ASSERT_TRUE(second.waitFor(*this, "refused\n"));
    }
    Peer holder(kPeer, {"lock", folder.path()});
    ASSERT_TRUE(holder.waitFor(*this, "held\n"));
    FlockSingleInstance ours(folder.path().toStdString());
    EXPECT_FALSE(ours.acquire());
    holder.process.closeWriteChannel();  // the holder ends
    ASSERT_TRUE(HasEnded(holder.process));
    EXPECT_TRUE(ours.acquire());
}

TEST(ProgramEnd, EndsTheProcessAtOnceWithTheReasonAsExitCodeAndFlushesWhatWasPrinted)
{
    for (EndReason reason : {EndReason::Normal, EndReason::SecondInstance, EndReason::LobbyGone, EndReason::ForcedExit}) {
        QProcess process;
        process.start(kPeer, {"end", QString::number(static_cast<int>(reason))});
        ASSERT_TRUE(process.waitForFinished(static_cast<int>(kLimitMs)));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), static_cast<int>(reason));
        EXPECT_EQ(process.readAllStandardOutput(), "ending");
        EXPECT_TRUE(process.readAllStandardError().contains("asked to end"));
    }
}

// ---- signals to end ----------------------------------------------------------------------------

// A signal mask of /proc/PID/status ("SigCgt", "ShdPnd", ...); nothing once the process is gone.
std::optional<std::uint64_t> SignalMask(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray prefix = QByteArray(field) + ":";
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (!line.startsWith(prefix)) continue;
        bool ok = false;
        const std::uint64_t mask = line.mid(prefix.size()).trimmed().toULongLong(&ok, 16);
        if (ok) return mask;
    }
    return std::nullopt;
}

bool InMask(std::optional<std::uint64_t> mask, int signal)
{
    return mask && (*mask >> (signal - 1) & 1u) != 0;
}

struct EndSignalsPeer : RealLoop {
    QTemporaryDir folder;
    QString mark = folder.path() + "/mark";
    std::unique_ptr<Peer> peer;
    void start()
    {
        QFile file(mark);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.close();
        peer = std::make_unique<Peer>(kPeer, QStringList{"signals", mark});
        ASSERT_TRUE(peer->waitFor(*this, "handlers in\n"));
    }
    // The signal sent, and counted by the peer's handler, which has then put it in the pipe.
    bool signal(int number, int counted)
    {
        if (::kill(static_cast<pid_t>(peer->process.processId()), number) != 0) return false;
        const QByteArray answer = "count " + QByteArray::number(counted) + "\n";
        return pumpUntil([&] {
            if (peer->process.state() == QProcess::NotRunning) return false;
            peer->process.write("count\n");
            peer->process.waitForReadyRead(kPollMs);
            peer->printed += peer->process.readAllStandardOutput();
            return peer->printed.contains(answer);
        });
    }
    // Three lines of "still ending" printed from now on: the loop has run a whole turn after
    // whatever reached its pipe before now.
    bool turnsOfTheLoop()
    {
        const qsizetype before = peer->printed.count("still ending");
        return pumpUntil([&] {
            peer->process.waitForReadyRead(kPollMs);
            peer->printed += peer->process.readAllStandardOutput();
            return peer->printed.count("still ending") >= before + 3;
        });
    }
};

TEST_F(EndSignalsPeer, TheFirstSignalEndsInOrderOnceTheSecondChangesNothingAndTheThirdEndsAtOnceAfterTheEndHook)
{
    const struct {
        const char* name;
        bool beforeListener;  // the first comes before there is a listener: it waits for one
        int sent[3];
    } rows[] = {
        {"SIGTERM three times, the first before the listener", true, {SIGTERM, SIGTERM, SIGTERM}},
        {"SIGHUP, SIGTERM, SIGHUP", false, {SIGHUP, SIGTERM, SIGHUP}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        start();
        if (HasFatalFailure()) return;
        if (row.beforeListener) {
            ASSERT_TRUE(signal(row.sent[0], 1));
            peer->process.write("listen\n");
            ASSERT_TRUE(peer->waitFor(*this, "listening after 1\n"));
        } else {
            peer->process.write("listen\n");
            ASSERT_TRUE(peer->waitFor(*this, "listening after 0\n"));
            ASSERT_TRUE(signal(row.sent[0], 1));
        }
        ASSERT_TRUE(peer->waitFor(*this, "ending on " + QByteArray::number(row.sent[0]) + "\n"));

        ASSERT_TRUE(signal(row.sent[1], 2));
        ASSERT_TRUE(turnsOfTheLoop());
        EXPECT_EQ(peer->printed.count("ending on"), 1) << peer->printed.toStdString();
        EXPECT_FALSE(peer->printed.contains("end hook ran"));
        EXPECT_TRUE(QFile::exists(mark));

        ASSERT_EQ(::kill(static_cast<pid_t>(peer->process.processId()), row.sent[2]), 0);
        ASSERT_TRUE(HasEnded(peer->process));
        EXPECT_EQ(peer->process.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(peer->process.exitCode(), row.sent[2]);
        peer->printed += peer->process.readAllStandardOutput();
        EXPECT_TRUE(peer->printed.contains("end hook ran\n"));
        EXPECT_FALSE(QFile::exists(mark));
        EXPECT_TRUE(peer->process.readAllStandardError().contains("a third signal to end: ending at once"));
        peer.reset();
    }
}

TEST_F(RealLoop, ASignalToEndThatTheStarterIgnoredStaysIgnored)
{
    QTemporaryDir folder;
    QProcess process;
    process.setChildProcessModifier([] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        ::signal(SIGHUP, SIG_IGN);  // as nohup starts a program
    });
    process.start(kPeer, {"signals", folder.path() + "/mark"});
    ASSERT_TRUE(process.waitForStarted(static_cast<int>(kLimitMs)));
    QByteArray printed;
    ASSERT_TRUE(pumpUntil([&] {
        process.waitForReadyRead(kPollMs);
        printed += process.readAllStandardOutput();
        return printed.contains("handlers in\n") || process.state() == QProcess::NotRunning;
    }));
    ASSERT_TRUE(printed.contains("handlers in\n"));
    EXPECT_TRUE(InMask(SignalMask(process.processId(), "SigIgn"), SIGHUP));
    EXPECT_FALSE(InMask(SignalMask(process.processId(), "SigCgt"), SIGHUP));
    EXPECT_TRUE(InMask(SignalMask(process.processId(), "SigCgt"), SIGTERM));
    process.kill();
    process.waitForFinished(static_cast<int>(kLimitMs));
}

TEST(SingleInstanceLock, ASecondHolderInTheSameProcessIsRefusedToo)
{
    QTemporaryDir folder;
    auto first = std::make_unique<FlockSingleInstance>(folder.path().toStdString());
    EXPECT_TRUE(first->acquire());
    // flock locks belong to the open file, so a second open stands for a second client.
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
