// The built devserver as a process, reached over TCP on 127.0.0.1 as the client reaches it:
// logins and reconnects, a whole hand played by a small client that follows the frames, the
// faults on command, and the command line.
#include "core/GameFrame.h"
#include "core/Protocol.h"
#include "tools/devserver/Cards.h"
#include "tools/devserver/Frames.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <vector>

namespace pexadu {
namespace {

using devserver::Card;

constexpr int kWaitMs = 60000;  // a deadline for a stalled peer, never a pause
const char kAccount[] = "alice01";
const char kTicket[] = "TICKET-5f3a9c-SECRET";

GameFrame loginFrame()
{
    GameFrame f{};
    f[frame::MsgNo] = MsgLogin;
    f[14] = 1;
    std::memcpy(&f[16], kAccount, sizeof kAccount - 1);
    std::memcpy(&f[32], kTicket, sizeof kTicket - 1);
    return f;
}

// Plays a seat as the client would, from nothing but the frames: it keeps its hand and the
// layout, and acts whenever a turn frame names it.
struct FollowingClient {
    QTcpSocket socket;
    devserver::Token token{};
    std::uint8_t seat = 0;
    std::vector<Card> hand;
    devserver::Layout layout;
    int finishers = 0, results = 0, actions = 0, deals = 0;
    std::uint32_t gameId = 0;
    std::uint8_t giver = 0;
    bool act = true;

    void send(GameFrame f)
    {
        f[frame::SeatBit] = seat;
        f[frame::Token] = token[0];
        f[frame::Token + 1] = token[1];
        socket.write(reinterpret_cast<const char*>(f.data()), qint64(f.size()));
    }

    void action(std::uint8_t kind, std::uint8_t id)
    {
        GameFrame f{};
        f[frame::MsgNo] = MsgAction;
        f[frame::SubType] = kind;
        f[10] = id;
        send(f);
        socket.flush();
        ++actions;
    }

    void take(const GameFrame& f)
    {
        const std::uint8_t no = f[frame::MsgNo];
        if (no != MsgReconnectReply) token = devserver::tokenOf(f);
        if (no == MsgLogin) seat = f[frame::SeatBit];
        if (no == devserver::MsgDeal && f[frame::SeatBit] == seat) {
            hand.clear();
            layout = devserver::Layout{};
            finishers = 0;
            ++deals;
            gameId = frame::readLittleEndian32(f, frame::GameId);
            for (std::size_t i = 0; i < f[15] && i < 14; ++i)
                hand.push_back(Card{f[16 + 4 * i], f[17 + 4 * i], f[19 + 4 * i]});
        }
        if (no == devserver::MsgHandResult) ++results;
        if (no != devserver::MsgTurn) return;
        const std::uint8_t sub = f[frame::SubType];
        const Card c{f[15], f[14], f[12]};
        // Own cards leave the hand with the server's echo, which also covers a card the server
        // played for this seat at a time-out.
        if (sub == devserver::TurnPlaySub || sub == devserver::TurnFinalSub) {
            layout.lay(c);
            if (f[9] == seat) drop(c.id);
        }
        if (sub == devserver::TurnAskSub) giver = f[frame::SeatBit];
        if (sub == devserver::TurnGiveSub && giver == seat) drop(c.id);
        if (sub == devserver::TurnGiveSub && f[9] == seat) hand.push_back(c);
        if (f[16] != 0) ++finishers;
        if (sub == devserver::TurnFinalSub || finishers >= 3 || f[frame::SeatBit] != seat || !act) return;
        if (sub == devserver::TurnAskSub) return give();
        for (const Card& h : hand)
            if (layout.allows(h)) return action(devserver::ActionPlay, h.id);
        action(devserver::ActionAsk, 0);
    }

    void give()
    {
        if (!hand.empty()) action(devserver::ActionGive, hand.back().id);
    }

    void drop(std::uint8_t id)
    {
        std::erase_if(hand, [id](const Card& h) { return h.id == id; });
    }

    // Reads and takes frames until `done` holds or the deadline passes.
    template <typename Done>
    bool until(Done done, int limitMs = kWaitMs)
    {
        QElapsedTimer clock;
        clock.start();
        QByteArray partial;
        while (!done() && clock.elapsed() < limitMs) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(200)) continue;
            partial += socket.readAll();
            // Each pass takes what arrived; the byte count bounds the loop.
            while (partial.size() >= qsizetype(FRAME_SIZE)) {
                GameFrame f;
                std::memcpy(f.data(), partial.constData(), FRAME_SIZE);
                partial.remove(0, qsizetype(FRAME_SIZE));
                take(f);
            }
            socket.flush();
        }
        return done();
    }
};

class DevserverProcess : public testing::Test {
protected:
    void start(QStringList extra = {})
    {
        // A test program that dies takes the server with it.
        server_.setChildProcessModifier([noInput = startWithoutStdin_] {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (noInput) ::close(STDIN_FILENO);
        });
        server_.setProgram(QStringLiteral(DEVSERVER_PATH));
        server_.setArguments(QStringList{QStringLiteral("--port"), QStringLiteral("0"), "--seed", "3"} + extra);
        server_.start();
        ASSERT_TRUE(server_.waitForStarted(kWaitMs));
        const QByteArray first = readLine();
        ASSERT_TRUE(first.startsWith("listening ")) << first.toStdString();
        bool ok = false;
        port_ = first.mid(10).toUShort(&ok);
        ASSERT_TRUE(ok && port_ != 0) << first.toStdString();
    }

    void TearDown() override
    {
        if (server_.state() != QProcess::NotRunning) {
            server_.kill();
            server_.waitForFinished(kWaitMs);
        }
    }

    // The next stdout line without its line break; empty when none came in time.
    QByteArray readLine(int waitMs = kWaitMs)
    {
        QElapsedTimer clock;
        clock.start();
        while (!server_.canReadLine() && clock.elapsed() < waitMs)
            if (!server_.waitForReadyRead(200)) QCoreApplication::processEvents();
        QByteArray line = server_.readLine();
        seen_ += line;
        return line.trimmed();
    }

    // The next line that starts with `prefix`; the lines before it are kept in seen_.
    QByteArray waitFor(const QByteArray& prefix)
    {
        QElapsedTimer clock;
        clock.start();
        while (clock.elapsed() < kWaitMs) {
            const QByteArray line = readLine(200);
            if (line.startsWith(prefix)) return line;
        }
        return {};
    }

    // A command line on the server's stdin, written before the test goes on.
    void command(const char* text)
    {
        server_.write(text);
        ASSERT_TRUE(server_.waitForBytesWritten(kWaitMs));
    }

    void connectClient(QTcpSocket& socket)
    {
        socket.setProxy(QNetworkProxy::NoProxy);
        socket.connectToHost(QHostAddress::LocalHost, port_);
        ASSERT_TRUE(socket.waitForConnected(kWaitMs));
    }

    static void sendBytes(QTcpSocket& socket, const GameFrame& f, std::size_t from, std::size_t to)
    {
        socket.write(reinterpret_cast<const char*>(f.data() + from), qint64(to - from));
        ASSERT_TRUE(socket.waitForBytesWritten(kWaitMs));
    }

    static GameFrame readFrame(QTcpSocket& socket)
    {
        QByteArray got;
        for (int turns = 0; turns < 100 && got.size() < qsizetype(FRAME_SIZE); ++turns) {
            if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(kWaitMs)) break;
            got += socket.read(qint64(FRAME_SIZE) - got.size());
        }
        GameFrame f{};
        EXPECT_EQ(got.size(), qsizetype(FRAME_SIZE));
        std::memcpy(f.data(), got.constData(), std::min<std::size_t>(std::size_t(got.size()), FRAME_SIZE));
        return f;
    }

    // Ends the server with "quit" and keeps all it printed.
    void finish()
    {
        server_.write("quit\n");
        server_.closeWriteChannel();
        // An ended process answers false to waitForFinished; the write may have seen it end.
        ASSERT_TRUE(server_.state() == QProcess::NotRunning || server_.waitForFinished(kWaitMs));
        EXPECT_EQ(server_.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(server_.exitCode(), 0);
        seen_ += server_.readAllStandardOutput();
        seen_ += server_.readAllStandardError();
    }

    int argc_ = 1;
    char name_[16] = "devserver_test";
    char* argv_[2] = {name_, nullptr};
    QCoreApplication app_{argc_, argv_};
    QProcess server_;
    bool startWithoutStdin_ = false;  // the server starts with descriptor 0 closed
    quint16 port_ = 0;
    QByteArray seen_;
};

TEST_F(DevserverProcess, AnswersALoginSplitAcrossWritesAndLogsItWithoutTheTicket)
{
    // No hand starts while the test reads the server's lines one by one, however slow the machine.
    start({"--start-seconds", "3600"});
    QTcpSocket client;
    connectClient(client);
    const GameFrame login = loginFrame();
    sendBytes(client, login, 0, 100);
    sendBytes(client, login, 100, FRAME_SIZE);

    const GameFrame reply = readFrame(client);
    EXPECT_EQ(reply[frame::MsgNo], MsgLogin);  // the login reply shares the login's number
    EXPECT_EQ(reply[frame::Result], 1);
    const std::uint8_t seat = reply[frame::SeatBit];
    EXPECT_EQ(seat, 1);
    EXPECT_GT(reply[11], 0);  // a countdown preset the client can use
    EXPECT_EQ(reply[frame::Body], 0);
    EXPECT_FALSE(reply[frame::Token] == 0 && reply[frame::Token + 1] == 0);
    EXPECT_EQ(readLine(), QByteArray("frame 18 seat 0 sub 0 result 0"));
    EXPECT_EQ(readLine(), QByteArray("seated 0 client"));
    EXPECT_EQ(waitFor("seated 3"), QByteArray("seated 3 bot"));

    // A keep-alive with the token, and an ask out of turn without it, in one write.
    GameFrame keepAlive{};
    keepAlive[frame::MsgNo] = MsgKeepAlive;
    keepAlive[frame::SeatBit] = seat;
    keepAlive[frame::Token] = reply[frame::Token];
    keepAlive[frame::Token + 1] = reply[frame::Token + 1];
    GameFrame action{};
    action[frame::MsgNo] = MsgAction;
    action[frame::SeatBit] = seat;
    action[frame::SubType] = 2;
    QByteArray both(reinterpret_cast<const char*>(keepAlive.data()), qsizetype(FRAME_SIZE));
    both.append(reinterpret_cast<const char*>(action.data()), qsizetype(FRAME_SIZE));
    client.write(both);
    ASSERT_TRUE(client.waitForBytesWritten(kWaitMs));
    EXPECT_EQ(readLine(), QByteArray("frame 24 seat 1 sub 0 result 0"));
    EXPECT_EQ(readLine(), QByteArray("frame 3 seat 1 sub 2 result 0"));
    EXPECT_EQ(readLine(), QByteArray("illegal: seat 0: frame 3 without the seat's token"));

    finish();
    EXPECT_FALSE(seen_.contains(kTicket)) << seen_.toStdString();
    EXPECT_FALSE(seen_.contains("TICKET"));
    EXPECT_FALSE(seen_.contains(kAccount));
}

TEST_F(DevserverProcess, AWholeHandIsPlayedWithAClientThatFollowsTheFrames)
{
    start({"--bot-ms", "0", "--start-seconds", "0", "--hands", "2"});
    FollowingClient c;
    connectClient(c.socket);
    sendBytes(c.socket, loginFrame(), 0, FRAME_SIZE);
    ASSERT_TRUE(c.until([&] { return c.results == 4; })) << seen_.toStdString();
    EXPECT_EQ(c.deals, 1);
    EXPECT_GT(c.actions, 0);
    ASSERT_FALSE(waitFor("hand-end 1").isEmpty());
    EXPECT_FALSE(seen_.contains("illegal")) << seen_.toStdString();
    EXPECT_FALSE(seen_.contains("timeout")) << seen_.toStdString();
    EXPECT_TRUE(seen_.contains("deal 1 starter "));
    EXPECT_TRUE(seen_.contains(" open\n"));
    EXPECT_EQ(seen_.count("\nresult "), 4);

    // The next hand comes when the client is ready too, and the server deals no third.
    GameFrame ready{};
    ready[frame::MsgNo] = MsgReady;
    ready[frame::Result] = 1;
    c.send(ready);
    ASSERT_TRUE(c.until([&] { return c.results == 8; })) << seen_.toStdString();
    EXPECT_EQ(c.deals, 2);
    ASSERT_FALSE(waitFor("hands-done 2").isEmpty());
    EXPECT_FALSE(seen_.contains("illegal")) << seen_.toStdString();
    finish();
}

TEST_F(DevserverProcess, ADroppedClientReconnectsWithItsTokenAndGameIdAndFinishesTheHand)
{
    // A short turn, so that an action lost with the link is made up for by the server.
    start({"--bot-ms", "0", "--start-seconds", "0", "--turn-seconds", "3", "--grace-seconds", "0"});
    std::optional<devserver::Token> token;
    std::uint32_t gameId = 0;
    std::uint8_t giver = 0;
    std::vector<Card> hand;
    devserver::Layout layout;
    int finishers = 0, actions = 0;
    std::uint8_t seat = 0;
    {
        FollowingClient first;
        connectClient(first.socket);
        sendBytes(first.socket, loginFrame(), 0, FRAME_SIZE);
        ASSERT_TRUE(first.until([&] { return first.actions >= 2; })) << seen_.toStdString();
        command("drop\n");
        ASSERT_FALSE(waitFor("drop ").isEmpty());
        ASSERT_TRUE(first.socket.state() == QAbstractSocket::UnconnectedState ||
                    first.socket.waitForDisconnected(kWaitMs));
        first.until([&] { return first.socket.bytesAvailable() == 0; });
        token = first.token;
        gameId = first.gameId;
        hand = first.hand;
        layout = first.layout;
        finishers = first.finishers;
        giver = first.giver;
        actions = first.actions;
        seat = first.seat;
    }
    ASSERT_FALSE(waitFor("lost ").isEmpty());

    FollowingClient back;
    back.token = *token;
    back.seat = seat;
    back.hand = hand;
    back.layout = layout;
    back.finishers = finishers;
    back.giver = giver;
    back.deals = 1;
    connectClient(back.socket);
    GameFrame reconnect = loginFrame();
    reconnect[frame::MsgNo] = MsgReconnect;
    reconnect[frame::Token] = (*token)[0];
    reconnect[frame::Token + 1] = (*token)[1];
    frame::writeLittleEndian32(reconnect, frame::GameId, gameId);
    sendBytes(back.socket, reconnect, 0, FRAME_SIZE);
    ASSERT_TRUE(back.until([&] { return back.results == 4; })) << seen_.toStdString();
    ASSERT_FALSE(waitFor("hand-end 1").isEmpty());
    EXPECT_TRUE(seen_.contains("\nreconnect 0\n")) << seen_.toStdString();
    EXPECT_FALSE(seen_.contains("illegal")) << seen_.toStdString();
    EXPECT_GT(actions + back.actions, 2);
    finish();
}

TEST_F(DevserverProcess, GarbageAndStallOnCommandAndUnknownCommandsAreRefused)
{
    // No deal comes between the frames the test reads, however slow the machine.
    start({"--start-seconds", "3600"});
    QTcpSocket client;
    connectClient(client);
    sendBytes(client, loginFrame(), 0, FRAME_SIZE);
    const GameFrame reply = readFrame(client);
    for (int i = 0; i < 4; ++i) readFrame(client);  // the four seats
    const GameFrame room = readFrame(client);         // and the room information after them
    EXPECT_EQ(room[frame::MsgNo], devserver::MsgRoomNotice);
    EXPECT_EQ(room[frame::Result], 0);
    command("stall\ngarbage 77\n");
    ASSERT_FALSE(waitFor("garbage 77").isEmpty());
    command("resume\n");
    const GameFrame g = readFrame(client);
    EXPECT_EQ(g[frame::MsgNo], 77);
    EXPECT_EQ(g[frame::Token], reply[frame::Token]);
    EXPECT_EQ(g[frame::Token + 1], reply[frame::Token + 1]);

    command("dance\nbot-leave 9\nbot-leave 1\n");
    ASSERT_EQ(waitFor("left "), QByteArray("left 1"));
    const GameFrame left = readFrame(client);
    EXPECT_EQ(left[frame::MsgNo], devserver::MsgPlayerLeft);
    command("quit\n");
    // An ended process answers false to waitForFinished; the write above may have seen it end.
    ASSERT_TRUE(server_.state() == QProcess::NotRunning || server_.waitForFinished(kWaitMs));
    EXPECT_EQ(server_.exitCode(), 0);
    const QByteArray errors = server_.readAllStandardError();
    EXPECT_TRUE(errors.contains("unknown command \"dance\"")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("bot-leave wants a seat")) << errors.toStdString();
}

TEST_F(DevserverProcess, AReconnectAfterALostLinkBetweenHandsIsAcceptedOnTheSameSeat)
{
    start({"--start-seconds", "3600"});
    GameFrame reply;
    {
        QTcpSocket first;
        connectClient(first);
        sendBytes(first, loginFrame(), 0, FRAME_SIZE);
        reply = readFrame(first);
        first.abort();
    }
    ASSERT_FALSE(waitFor("lost 0").isEmpty());
    GameFrame reconnect = loginFrame();
    reconnect[frame::MsgNo] = MsgReconnect;
    reconnect[frame::Token] = reply[frame::Token];
    reconnect[frame::Token + 1] = reply[frame::Token + 1];
    QTcpSocket second;
    connectClient(second);
    sendBytes(second, reconnect, 0, FRAME_SIZE);
    const GameFrame back = readFrame(second);
    EXPECT_EQ(back[frame::MsgNo], MsgReconnectReply);
    EXPECT_EQ(back[frame::Result], 1);
    EXPECT_EQ(back[frame::SeatBit], reply[frame::SeatBit]);
    EXPECT_EQ(waitFor("reconnect"), QByteArray("reconnect 0"));
    finish();
    EXPECT_FALSE(seen_.contains(kTicket));
}

// Started in the background by a script, the server finds its stdin at the end at once (the
// null device), later (a pipe its writer closed) or not open at all; it serves on until a
// signal ends it.
enum class Stdin { NullDevice, ClosedPipe, NotOpen };
struct InputEnd {
    Stdin input;
    int signal;
};

std::string InputEndName(const InputEnd& k)
{
    const std::string input = k.input == Stdin::NullDevice   ? "NullDevice"
                              : k.input == Stdin::ClosedPipe ? "ClosedPipe"
                                                             : "NotOpen";
    return input + (k.signal == SIGTERM ? "ThenSIGTERM" : "ThenSIGINT");
}

class DevserverInputEnd : public DevserverProcess, public testing::WithParamInterface<InputEnd> {};

TEST_P(DevserverInputEnd, ServesOnUntilASignalEndsIt)
{
    if (GetParam().input == Stdin::NullDevice) server_.setStandardInputFile(QProcess::nullDevice());
    startWithoutStdin_ = GetParam().input == Stdin::NotOpen;
    start();
    if (GetParam().input == Stdin::ClosedPipe) server_.closeWriteChannel();
    ASSERT_EQ(waitFor("input closed"), QByteArray("input closed")) << seen_.toStdString();

    QTcpSocket client;
    connectClient(client);
    sendBytes(client, loginFrame(), 0, FRAME_SIZE);
    const GameFrame reply = readFrame(client);
    EXPECT_EQ(reply[frame::MsgNo], MsgLogin);
    EXPECT_EQ(reply[frame::Result], 1);
    EXPECT_EQ(waitFor("seated 3"), QByteArray("seated 3 bot"));

    ASSERT_EQ(::kill(static_cast<pid_t>(server_.processId()), GetParam().signal), 0);
    ASSERT_TRUE(server_.state() == QProcess::NotRunning || server_.waitForFinished(kWaitMs));
    EXPECT_EQ(server_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(server_.exitCode(), 0);
}

INSTANTIATE_TEST_SUITE_P(StdinAtItsEnd, DevserverInputEnd,
                         testing::Values(InputEnd{Stdin::NullDevice, SIGTERM}, InputEnd{Stdin::ClosedPipe, SIGINT},
                                         InputEnd{Stdin::NotOpen, SIGTERM}),
                         [](const testing::TestParamInfo<InputEnd>& info) { return InputEndName(info.param); });

TEST(DevserverArguments, RefusesAMissingOrBadOption)
{
    int argc = 1;
    char name[] = "devserver_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QStringList bad[] = {{},
                               {"--port"},
                               {"--port", "70000"},
                               {"--port", "12a"},
                               {"--port", "-1"},
                               {"--port", "0", "--extra"},
                               {"--port", "0", "--bots", "4"},
                               {"--port", "0", "--turn-seconds", "256"},
                               {"--port", "0", "--giver", "left"},
                               {"--port", "0", "--direction"},
                               {"--port", "0", "--hands", "99999999999"},
                               {"--port", "0", "--ad-url", QString(101, u'a')},
                               {"--port", "0", "--ad-url", QStringLiteral("http://例子.example/")},
                               {"--port", "0", "--seat-change", "sometimes"},
                               {"--port", "0", "--wealth-multiple", "-5"},
                               {"--port", "0", "--parent", "1"},
                               {"--port", "0", "--parent", "12x"}};
    for (const QStringList& args : bad) {
        QProcess p;
        p.start(QStringLiteral(DEVSERVER_PATH), args);
        ASSERT_TRUE(p.waitForFinished(kWaitMs));
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
}

// --parent PID: the server ends with its starter, even one killed outright, and at once, before
// it listens, when the starter named is not its parent (it went before the server could watch).
TEST(DevserverParent, EndsWhenItsStarterIsKilledOutright)
{
    int argc = 1;
    char name[] = "devserver_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QProcess starter;
    starter.start(QStringLiteral("bash"), {QStringLiteral("-c"),
                                           QStringLiteral("\"$0\" --port 0 --parent $$ </dev/null & echo \"server $!\"; wait"),
                                           QStringLiteral(DEVSERVER_PATH)});
    ASSERT_TRUE(starter.waitForStarted(kWaitMs));
    QByteArray seen;
    QElapsedTimer clock;
    clock.start();
    while (!seen.contains("listening ") && clock.elapsed() < kWaitMs) {
        starter.waitForReadyRead(200);
        seen += starter.readAllStandardOutput();
    }
    ASSERT_TRUE(seen.contains("listening ")) << seen.toStdString();
    const qsizetype at = seen.indexOf("server ");
    ASSERT_GE(at, 0) << seen.toStdString();
    const pid_t server = static_cast<pid_t>(seen.mid(at + 7, seen.indexOf('\n', at) - at - 7).toInt());
    ASSERT_GT(server, 0) << seen.toStdString();
    // Held by a descriptor of its own, the server's end reads as such whoever reaps it.
    const int handle = static_cast<int>(::syscall(SYS_pidfd_open, server, 0));
    ASSERT_GE(handle, 0);
    ASSERT_EQ(::kill(static_cast<pid_t>(starter.processId()), SIGKILL), 0);
    ASSERT_TRUE(starter.waitForFinished(kWaitMs));
    pollfd ended{handle, POLLIN, 0};
    const bool gone = ::poll(&ended, 1, kWaitMs) == 1;
    if (!gone) ::kill(server, SIGKILL);
    ::close(handle);
    EXPECT_TRUE(gone) << "the server outlived its starter";
}

TEST(DevserverParent, EndsAtOnceWhenTheStarterNamedIsNotItsParent)
{
    int argc = 1;
    char name[] = "devserver_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QProcess p;
    p.start(QStringLiteral(DEVSERVER_PATH),
            {QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--parent"), QString::number(::getppid())});
    ASSERT_TRUE(p.waitForFinished(kWaitMs));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
}

}  // namespace
}  // namespace pexadu
