// The built devserver as a process, reached over TCP on 127.0.0.1 as the client reaches it.
#include "core/GameFrame.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QNetworkProxy>
#include <QProcess>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <cstring>

namespace pexadu {
namespace {

constexpr int kWaitMs = 10000;  // a deadline for a stalled peer, never a pause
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

class DevserverProcess : public testing::Test {
protected:
    void SetUp() override
    {
        server_.setProgram(QStringLiteral(DEVSERVER_PATH));
        server_.setArguments({QStringLiteral("--port"), QStringLiteral("0")});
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
    QByteArray readLine()
    {
        for (int turns = 0; turns < 100 && !server_.canReadLine(); ++turns)
            if (!server_.waitForReadyRead(kWaitMs)) break;
        QByteArray line = server_.readLine();
        seen_ += line;
        return line.trimmed();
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

    // Ends the server as a test runner does, by closing its stdin, and keeps all it printed.
    void finish()
    {
        server_.closeWriteChannel();
        ASSERT_TRUE(server_.waitForFinished(kWaitMs));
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
    quint16 port_ = 0;
    QByteArray seen_;
};

TEST_F(DevserverProcess, AnswersALoginSplitAcrossWritesAndLogsItWithoutTheTicket)
{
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

    // A keep-alive and a frame with a sub-type, both in one write.
    GameFrame keepAlive{};
    keepAlive[frame::MsgNo] = MsgKeepAlive;
    keepAlive[frame::SeatBit] = seat;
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

    finish();
    EXPECT_FALSE(seen_.contains(kTicket)) << seen_.toStdString();
    EXPECT_FALSE(seen_.contains("TICKET"));
}

TEST_F(DevserverProcess, AReconnectAfterALostLinkIsAcceptedOnTheSameSeat)
{
    GameFrame reply;
    {
        QTcpSocket first;
        connectClient(first);
        sendBytes(first, loginFrame(), 0, FRAME_SIZE);
        reply = readFrame(first);
        EXPECT_EQ(readLine(), QByteArray("frame 18 seat 0 sub 0 result 0"));
        first.abort();
    }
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
    EXPECT_EQ(readLine(), QByteArray("frame 28 seat 0 sub 0 result 0"));
    finish();
    EXPECT_FALSE(seen_.contains(kTicket));
}

TEST_F(DevserverProcess, EndsOnQuit)
{
    server_.write("quit\n");
    ASSERT_TRUE(server_.waitForFinished(kWaitMs));
    EXPECT_EQ(server_.exitCode(), 0);
}

TEST(DevserverArguments, RefusesAMissingOrBadPort)
{
    int argc = 1;
    char name[] = "devserver_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QStringList bad[] = {{}, {"--port"}, {"--port", "70000"}, {"--port", "12a"}, {"--port", "-1"},
                               {"--port", "0", "--extra"}};
    for (const QStringList& args : bad) {
        QProcess p;
        p.start(QStringLiteral(DEVSERVER_PATH), args);
        ASSERT_TRUE(p.waitForFinished(kWaitMs));
        EXPECT_EQ(p.exitCode(), 2) << args.join(' ').toStdString();
        EXPECT_TRUE(p.readAllStandardOutput().isEmpty());
    }
}

}  // namespace
}  // namespace pexadu
