// The SOCKS5 client on the real loop and socket: through microsocks (without and with user name
// and password) and dante-server to the development server, and against a scripted proxy for
// what real ones do not do. Every peer listens on 127.0.0.1; every wait has a deadline.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <pwd.h>
#include <unistd.h>

#include "client/Client.h"
#include "core/ConnectLinkRecovery.h"
#include "core/LoginFrame.h"
#include "core/MainLoop.h"
#include "core/Protocol.h"
#include "core/Socks5.h"
#include "game/Dispatcher.h"
#include "game/LoginReplies.h"
#include "platform/QtEventLoop.h"
#include "platform/QtTcpSocket.h"
#include "platform/fake/FakeServices.h"
#include "tests/e2e/ProcessPeer.h"
#include "tests/socks5/Socks5Texts.h"

namespace pexadu {
namespace {

using namespace std::chrono_literals;
using e2e::FreePort;
using e2e::ProcessPeer;

// Deadlines that only bound a failure: a loaded machine may be slow, never this slow.
constexpr std::int64_t kLoginLimitMs = 60000;
constexpr auto kPeerLimit = 60s;

std::unique_ptr<ProcessPeer> StartDevServer(std::uint16_t& port)
{
    auto server = std::make_unique<ProcessPeer>(e2e::BuildPath("tools/devserver/devserver"), QStringList{"--port", "0"});
    auto listening = server->waitForLine("listening", kPeerLimit);
    if (!listening) return nullptr;
    port = static_cast<std::uint16_t>(listening->section(u' ', 1, 1).toUInt());
    return server;
}

// A Client on the real loop and socket; the lobby, dialogs and program end are the test's.
struct RealClient {
    QtEventLoop loop;
    QtTcpSocket socket;
    RecordingDialogs dialogs;
    ThrowingProgramEnd programEnd;
    MemoryLobbyLink lobby;
    MemorySingleInstance instance;
    FakeScreen screen;
    Services services{loop, socket, dialogs, programEnd, lobby, instance, screen, std::filesystem::temp_directory_path()};
    Client client{services};
    QStringList sysmsg0;

    RealClient(std::uint16_t proxyPort, std::uint16_t serverPort, const QString& user = {}, const QString& password = {})
    {
        InstallMainLoop(client);
        ConnectLinkRecovery(client);
        client.core.table.jiema.replace([this](GameFrame& f) { jiema(client, f); });
        auto& launch = client.core.launch;
        launch.ProxyType = PROXY_SOCKS5;
        launch.ProxyAddr = {"127.0.0.1", proxyPort};
        launch.ServerAddr = {"127.0.0.1", serverPort};
        launch.ProxyAuth.User = user;
        launch.ProxyAuth.Password = password;
        launch.LobbyCaption = QStringLiteral("大厅");
        lobby.addWindow("大厅");
        client.core.table.addSysmsg.replace([this](int line, const QString& text) {
            if (line == 0) sysmsg0 << text;
        });
        client.core.LoginFrame = BuildLoginFrame("tester", "TICKET-9");
    }

    // Connects through the proxy and runs the loop until the login is answered or a message
    // box is shown.
    void connect()
    {
        ConnectToSock5Server(client);
        loop.pumpUntil([&] { return client.core.LoggedIn || !dialogs.shown.empty(); }, loop.nowMs() + kLoginLimitMs);
    }

    std::string shown() const { return dialogs.shown.empty() ? std::string{} : dialogs.shown.front().text; }
};

struct Proxies : ::testing::Test {
    std::uint16_t serverPort = 0;
    std::unique_ptr<ProcessPeer> server;
    void SetUp() override
    {
        server = StartDevServer(serverPort);
        ASSERT_TRUE(server) << "the development server did not start";
    }
    void expectLoggedInThrough(RealClient& c)
    {
        EXPECT_TRUE(c.client.core.LoggedIn) << c.shown();
        EXPECT_TRUE(c.sysmsg0.contains(QStringLiteral("连接代理服务器成功！")));
        EXPECT_TRUE(server->waitForLine("frame 18", kPeerLimit));
    }
};

TEST_F(Proxies, MicrosocksCarriesTheLoginWithoutAndWithUserAndPassword)
{
    const struct {
        const char* name;
        QStringList credentials;  // microsocks' options
        QString user, password;   // the client's
    } cases[] = {
        {"without authentication", {}, {}, {}},
        {"with user and password", {"-u", "player", "-P", "s3cret"}, "player", "s3cret"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // A development server of its own for each case: its log is read from its start.
        server = StartDevServer(serverPort);
        ASSERT_TRUE(server) << "the development server did not start";
        const std::uint16_t port = FreePort();
        ProcessPeer proxy("microsocks", QStringList{"-i", "127.0.0.1", "-p", QString::number(port)} + k.credentials);
        ASSERT_TRUE(proxy.started() && proxy.waitForListener(port, kPeerLimit));
        RealClient c(port, serverPort, k.user, k.password);
        c.connect();
        expectLoggedInThrough(c);
    }
}

TEST_F(Proxies, AWrongPasswordEndsInTheAuthenticationFailureWithoutAHang)
{
    const std::uint16_t port = FreePort();
    ProcessPeer proxy("microsocks", {"-i", "127.0.0.1", "-p", QString::number(port), "-u", "player", "-P", "s3cret"});
    ASSERT_TRUE(proxy.started() && proxy.waitForListener(port, kPeerLimit));
    RealClient c(port, serverPort, "player", "wrong");
    const std::int64_t start = c.loop.nowMs();
    c.connect();
    EXPECT_EQ(c.shown(), socks5texts::Text(Socks5Error::AuthRefused));
    EXPECT_LT(c.loop.nowMs() - start, 10000);
    EXPECT_FALSE(c.client.core.LoggedIn);
    EXPECT_EQ(c.socket.state(), TcpSocket::Closed);
}

TEST_F(Proxies, DanteCarriesTheLogin)
{
    const std::uint16_t port = FreePort();
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // dante changes to its unprivileged user for the relaying; as root that is nobody, and as
    // anyone else, the user itself.
    const passwd* me = getpwuid(geteuid());
    ASSERT_NE(me, nullptr);
    const QString privileged = QString::fromLocal8Bit(me->pw_name);
    const QString unprivileged = geteuid() == 0 ? QStringLiteral("nobody") : privileged;
    QFile conf(folder.filePath("danted.conf"));
    ASSERT_TRUE(conf.open(QIODevice::WriteOnly));
    conf.write(QStringLiteral("logoutput: stderr\n"
                              "internal: 127.0.0.1 port = %1\n"
                              "external: 127.0.0.1\n"
                              "clientmethod: none\n"
                              "socksmethod: none\n"
                              "user.privileged: %2\n"
                              "user.unprivileged: %3\n"
                              "client pass { from: 127.0.0.0/8 to: 0.0.0.0/0 }\n"
                              "socks pass { from: 127.0.0.0/8 to: 127.0.0.0/8 }\n")
                   .arg(port)
                   .arg(privileged, unprivileged)
                   .toUtf8());
    conf.close();
    // A server program: a user's PATH often lacks the system folders it is installed in.
    QString danted = QStandardPaths::findExecutable("danted");
    if (danted.isEmpty()) danted = QStandardPaths::findExecutable("danted", {"/usr/sbin", "/sbin"});
    ASSERT_FALSE(danted.isEmpty()) << "danted is not installed";
    ProcessPeer proxy(danted, {"-f", conf.fileName(), "-p", folder.filePath("danted.pid"), "-N", "1"});
    ASSERT_TRUE(proxy.started() && proxy.waitForListener(port, kPeerLimit)) << proxy.seenErrors().join('\n').toStdString();
    RealClient c(port, serverPort);
    c.connect();
    expectLoggedInThrough(c);
}

// A proxy that answers each request with a script: its reply pieces go out one write at a
// time, a few milliseconds apart, so that they arrive as separate events.
class ScriptedProxy {
public:
    struct Step {
        int requestBytes;                            // how much of the request to read first
        std::vector<std::vector<std::uint8_t>> pieces;  // then these, one write each
        bool closeAfter = false;
    };
    explicit ScriptedProxy(std::vector<Step> script) : script_(std::move(script))
    {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            peer_ = server_.nextPendingConnection();
            QObject::connect(peer_, &QTcpSocket::readyRead, [this] { advance(); });
        });
    }
    std::uint16_t port() const { return server_.serverPort(); }

private:
    void advance()
    {
        buffered_ += peer_->readAll().size();
        while (step_ < script_.size() && !sending_ && buffered_ >= script_[step_].requestBytes) {
            buffered_ -= script_[step_].requestBytes;
            sending_ = true;
            sendPiece(0);
        }
    }
    void sendPiece(std::size_t i)
    {
        const Step& step = script_[step_];
        if (i == step.pieces.size()) {
            sending_ = false;
            ++step_;
            if (step.closeAfter) return peer_->close();
            return advance();
        }
        const auto& piece = step.pieces[i];
        peer_->write(reinterpret_cast<const char*>(piece.data()), qint64(piece.size()));
        peer_->flush();
        QTimer::singleShot(3, peer_, [this, i] { sendPiece(i + 1); });
    }

    QTcpServer server_;
    QTcpSocket* peer_ = nullptr;
    std::vector<Step> script_;
    std::size_t step_ = 0;
    int buffered_ = 0;
    bool sending_ = false;
};

std::vector<std::vector<std::uint8_t>> OneByOne(const std::vector<std::uint8_t>& bytes)
{
    std::vector<std::vector<std::uint8_t>> pieces;
    for (std::uint8_t b : bytes) pieces.push_back({b});
    return pieces;
}

GameFrame AcceptedLogin()
{
    GameFrame f{};
    f[frame::MsgNo] = MsgLoginReply;
    f[frame::Result] = 1;
    return f;
}

TEST(ScriptedProxy, RepliesSplitByteByByteAndANameAsBoundAddressStillLogIn)
{
    std::vector<std::uint8_t> granted{0x05, 0x00, 0x00, 0x03, 4, 'h', 'o', 's', 't', 0x1F, 0x40};
    const GameFrame reply = AcceptedLogin();
    // The login reply follows the grant in the same stream, its first part in the grant's write.
    std::vector<std::uint8_t> tail(granted.end() - 2, granted.end());
    tail.insert(tail.end(), reply.begin(), reply.begin() + 100);
    auto pieces = OneByOne({granted.begin(), granted.end() - 2});
    pieces.push_back(tail);
    pieces.push_back({reply.begin() + 100, reply.end()});
    ScriptedProxy proxy({{4, OneByOne({0x05, 0x02})},
                         {5, OneByOne({0x01, 0x00})},
                         {10, pieces}});
    RealClient c(proxy.port(), 8000, "u", "p");
    c.connect();
    EXPECT_TRUE(c.client.core.LoggedIn) << c.shown();
}

TEST(ScriptedProxy, EachRefusalCodeOfTheConnectFails)
{
    for (std::uint8_t code = 1; code <= 8; ++code) {
        ScriptedProxy proxy({{3, {{0x05, 0x00}}}, {10, {{0x05, code, 0x00, 0x01, 0, 0, 0, 0, 0, 0}}}});
        RealClient c(proxy.port(), 8000);
        c.connect();
        EXPECT_EQ(c.shown(), socks5texts::Text(Socks5Error::ConnectRefused)) << int(code);
        EXPECT_EQ(c.socket.state(), TcpSocket::Closed);
    }
}

TEST(ScriptedProxy, AProxyThatClosesMidHandshakeFailsWithoutAHang)
{
    struct Case {
        std::vector<ScriptedProxy::Step> script;
        Socks5Error error;
    };
    const Case cases[] = {
        {{{4, {}, true}}, Socks5Error::MethodRefused},
        {{{4, {{0x05, 0x02}}}, {5, {}, true}}, Socks5Error::AuthRefused},
        {{{4, {{0x05, 0x02}}}, {5, {{0x01, 0x00}}}, {10, {{0x05, 0x00, 0x00}}, true}}, Socks5Error::ConnectRefused},
    };
    for (const Case& k : cases) {
        ScriptedProxy proxy(k.script);
        RealClient c(proxy.port(), 8000, "u", "p");
        const std::int64_t start = c.loop.nowMs();
        c.connect();
        EXPECT_EQ(c.shown(), socks5texts::Text(k.error));
        EXPECT_LT(c.loop.nowMs() - start, 10000);
    }
}

TEST(ScriptedProxy, NoProxyListeningFailsAtOnce)
{
    RealClient c(FreePort(), 8000);
    c.connect();
    EXPECT_EQ(c.shown(), socks5texts::Text(Socks5Error::ProxyUnreachable));
}

}  // namespace
}  // namespace pexadu

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
