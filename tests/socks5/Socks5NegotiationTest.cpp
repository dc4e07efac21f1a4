// The SOCKS5 client on the test services: requests byte for byte, replies judged only when whole,
// every failure with its own text, one negotiation at a time, and the time limit.
#include <gtest/gtest.h>

#include "core/ConnectLinkRecovery.h"
#include "core/Lobby.h"
#include "core/LoginFrame.h"
#include "core/Rings.h"
#include "core/Socks5.h"
#include "tests/core/ClientFixture.h"
#include "tests/socks5/Socks5Texts.h"

namespace pexadu::testing {
namespace {

using Bytes_ = std::vector<std::uint8_t>;

using socks5texts::Text;

// The comparison is in UTF-8, which toStdString yields. None must give no text at all; an empty
// QString equals a null one, so either would pass.
TEST(Socks5Texts, EachFailureHasItsOwnText)
{
    for (const socks5texts::ErrorText& e : socks5texts::kErrorTexts)
        EXPECT_EQ(Socks5ErrorText(e.error).toStdString(), e.text) << int(e.error);
    EXPECT_EQ(Socks5ErrorText(Socks5Error::None), QString());
}

TEST(Socks5Requests, TheGreetingOffersUserAndPasswordOnlyWithAUserName)
{
    // The bytes are the version 5, the number of methods offered, then the methods: 0x00 for no
    // authentication and 0x02 for user name and password. The count must match the list, so the
    // second greeting says 2 and is one byte longer.
    EXPECT_EQ(BuildGreeting(false), (Bytes_{0x05, 0x01, 0x00}));
    EXPECT_EQ(BuildGreeting(true), (Bytes_{0x05, 0x02, 0x00, 0x02}));
}

// Each length byte counts encoded bytes, not characters: 用户ab has four characters but takes 2 + 2
// + 1 + 1 = 6 bytes in GBK, hence 0x06. The leading 0x01 is the version of the user/password
// exchange, not of SOCKS.
TEST(Socks5Requests, UserAndPasswordGoAsGbkBytesWithByteLengths)
{
    struct Case {
        const char* name;
        QString user, password;
        Bytes_ bytes;
        Socks5Error error;
    };
    // 255 is the largest number one length byte can hold (0xFF). One more would wrap to 0 and
    // shift everything after it, so 256 must be an error.
    const QString max = QString(255, u'a');
    Bytes_ maxRequest{0x01, 0xFF};
    maxRequest.insert(maxRequest.end(), 255, 'a');
    maxRequest.insert(maxRequest.end(), {0x01, 'p'});
    // The limit applies to the GBK form: 128 Chinese characters pass a character count but make
    // 256 bytes. An empty password is legal and goes out as length 0, while an empty user name is
    // an error.
    const Case cases[] = {
        {"ascii", "ab", "pw", {0x01, 0x02, 'a', 'b', 0x02, 'p', 'w'}, Socks5Error::None},
        {"two Chinese characters then ab", QStringLiteral("用户ab"), "", {0x01, 0x06, 0xD3, 0xC3, 0xBB, 0xA7, 'a', 'b', 0x00},
         Socks5Error::None},
        {"Chinese password", "u", QStringLiteral("密"), {0x01, 0x01, 'u', 0x02, 0xC3, 0xDC}, Socks5Error::None},
        {"255 bytes is the most", max, "p", maxRequest, Socks5Error::None},
        {"256 bytes of name", max + "a", "p", {}, Socks5Error::CredentialsTooLong},
        {"128 Chinese characters of password", "u", QString(128, QChar(0x4E2D)), {}, Socks5Error::CredentialsTooLong},
        {"empty user name", "", "pw", {}, Socks5Error::NoUserForAuth},
    };
    for (const Case& c : cases) {
        const Socks5Request r = BuildUserPasswordRequest(c.user, c.password);
        EXPECT_EQ(r.error, c.error) << c.name;
        // In the failing cases the expected bytes are empty, so an error never comes with a
        // half-built request.
        EXPECT_EQ(r.bytes, c.bytes) << c.name;
    }
}

TEST(Socks5Requests, TheConnectCarriesOnlyAStrictDottedIPv4Address)
{
    // After version, command and reserved byte, 0x01 announces an IPv4 address. The port follows
    // with its high byte first: 8000 is 0x1F40, sent as 0x1F, 0x40.
    EXPECT_EQ(BuildConnectRequest("10.0.0.7", 8000).bytes,
              (Bytes_{0x05, 0x01, 0x00, 0x01, 0x0A, 0x00, 0x00, 0x07, 0x1F, 0x40}));
    EXPECT_EQ(BuildConnectRequest("255.255.255.255", 65535).bytes,
              (Bytes_{0x05, 0x01, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}));
    // Each host breaks one point a lenient parser might let through: too few or too many parts, a
    // letter, a part above 255, surrounding blanks, an empty part, four digits, a sign. Names are
    // refused too, not resolved.
    for (const char* host : {"1.2.3", "1.2.x.4", "300.1.1.1", "", "1.2.3.4.5", "localhost", " 1.2.3.4", "1.2.3.4 ",
                             "1..3.4", "0001.2.3.4", "-1.2.3.4"}) {
        const Socks5Request r = BuildConnectRequest(host, 80);
        EXPECT_EQ(r.error, Socks5Error::ServerNotIPv4) << host;
        EXPECT_TRUE(r.bytes.empty()) << host;
    }
}

// The length comes from the head alone: 0 means that more bytes are needed to tell, -1 that the
// address type is unknown and waiting would be useless.
TEST(Socks5Requests, AConnectReplyIsWholeOnlyWithTheAddressItsTypeGives)
{
    struct Case {
        Bytes_ head;
        int length;
    };
    // The total is 4 head bytes, the address and 2 port bytes: 4 + 4 + 2 = 10 for IPv4 and 4 + 16
    // + 2 = 22 for IPv6. A name adds its own length byte, so length 9 gives 4 + 1 + 9 + 2 = 16,
    // and length 0 still gives 7.
    const Case cases[] = {
        {{0x05, 0x00, 0x00}, 0},
        {{0x05, 0x00, 0x00, 0x01}, 10},
        {{0x05, 0x00, 0x00, 0x04}, 22},
        {{0x05, 0x00, 0x00, 0x03}, 0},
        {{0x05, 0x00, 0x00, 0x03, 0x09}, 16},
        {{0x05, 0x00, 0x00, 0x03, 0x00}, 7},
        {{0x05, 0x00, 0x00, 0x07}, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ProxyReplyLength(ProxyAwaitConnect, c.head.data(), int(c.head.size())), c.length);
    }
    // The method and authentication replies have a fixed size, known before a byte has arrived.
    // The array has one element only because C++ has no empty arrays; the length passed is 0.
    const std::uint8_t none[1] = {0};
    EXPECT_EQ(ProxyReplyLength(ProxyAwaitMethod, none, 0), 2);
    EXPECT_EQ(ProxyReplyLength(ProxyAwaitAuth, none, 0), 2);
}

// Starts each test with a client set up for a proxy without credentials. The proxy may be given by
// name, but the server must be a dotted address, because it goes into the CONNECT request.
struct Socks5 : ClientFixture {
    Socks5()
    {
        ConnectLinkRecovery(client);
        auto& launch = client.core.launch;
        launch.ProxyType = PROXY_SOCKS5;
        launch.ProxyAddr = {"proxy.example", 1080};
        launch.ServerAddr = {"10.0.0.7", 8000};
        client.core.LoginFrame = BuildLoginFrame("tester", "TICKET");
    }

    // Call this before connecting: the greeting already depends on whether there is a user name.
    void withUser(const QString& user, const QString& password)
    {
        client.core.launch.ProxyAuth.User = user;
        client.core.launch.ProxyAuth.Password = password;
    }

    // Runs the connect with the proxy accepting the TCP connection after 30 ms.
    void connectAccepted()
    {
        // The acceptance has to be scheduled first, since ConnectToSock5Server waits on the loop
        // and returns only when the wait is over. Without it the call would run into the time
        // limit.
        fakes.loop.schedule(fakes.loop.nowMs() + 30, [this] { fakes.socket.acceptConnection(); });
        ConnectToSock5Server(client);
    }

    // What the client wrote since the last look.
    Bytes_ written()
    {
        // The fake socket keeps everything ever sent, and seen_ marks where the last look ended. A
        // call whose result is dropped therefore skips the bytes written so far.
        Bytes_ out(fakes.socket.sent.begin() + static_cast<std::ptrdiff_t>(seen_), fakes.socket.sent.end());
        seen_ = fakes.socket.sent.size();
        return out;
    }

    void reply(const Bytes_& bytes, bool byteByByte = false)
    {
        // Whole, the bytes arrive as one delivery; byte by byte, each is a delivery of its own, so
        // the client must collect a reply across several.
        if (!byteByByte) return fakes.socket.deliver(bytes);
        for (std::uint8_t b : bytes) fakes.socket.deliver(Bytes_{b});
    }

    // Tests compare the whole list, so an extra message box fails them as well as a wrong text.
    std::vector<std::string> shown() const
    {
        std::vector<std::string> texts;
        for (const auto& s : fakes.dialogs.shown) texts.push_back(s.text);
        return texts;
    }

    Bytes_ login() const { return Bytes(client.core.LoginFrame); }

    std::size_t seen_ = 0;
};

const Bytes_ kConnectRequest{0x05, 0x01, 0x00, 0x01, 0x0A, 0x00, 0x00, 0x07, 0x1F, 0x40};
const Bytes_ kGranted{0x05, 0x00, 0x00, 0x01, 127, 0, 0, 1, 0x04, 0x38};

TEST_F(Socks5, WithoutAUserTheConnectFollowsTheMethodReplyAndTheGrantSendsTheLogin)
{
    client.core.RecvWrite = 272;  // left from an earlier connection: a new one starts empty
    connectAccepted();
    EXPECT_EQ(fakes.socket.lastHost, "proxy.example");
    EXPECT_EQ(fakes.socket.lastPort, 1080);
    EXPECT_EQ(client.core.RecvWrite, 0);
    EXPECT_TRUE(client.core.LoginPending);
    EXPECT_TRUE(client.core.jobs.linkCheck.flag);
    EXPECT_EQ(written(), (Bytes_{0x05, 0x01, 0x00}));
    reply({0x05, 0x00});
    EXPECT_EQ(written(), kConnectRequest);
    // The timer must stay off until the login is out; it is checked again after the grant.
    EXPECT_FALSE(client.core.TimerBong->enabled());
    reply(kGranted);
    EXPECT_EQ(written(), login());
    EXPECT_TRUE(client.core.ProxyHandshakeDone);
    EXPECT_TRUE(client.core.LoginWrittenOnConnection);
    EXPECT_TRUE(client.core.TimerBong->enabled());
    // The step keeps its last value after success, so it alone does not tell whether a negotiation
    // is under way; ProxyNegotiationRunning does.
    EXPECT_EQ(client.core.ProxyStep, ProxyAwaitConnect);
    EXPECT_FALSE(ProxyNegotiationRunning(client));
    EXPECT_EQ(lobbyReceived(), (std::vector<std::uint32_t>{0x303}));
    EXPECT_EQ(sysmsg[0], QStringList{QStringLiteral("连接代理服务器成功！")});
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    // The grant's ten bytes are consumed by the negotiation and must not reach the receive ring,
    // where they would shift every later frame.
    EXPECT_EQ(RecvBytesWaiting(client), 0);
}

TEST_F(Socks5, UserAndPasswordGoOutWhenTheProxyChoosesThem)
{
    withUser(QStringLiteral("用户"), "secret");
    connectAccepted();
    EXPECT_EQ(written(), (Bytes_{0x05, 0x02, 0x00, 0x02}));
    reply({0x05, 0x02});
    // The name's length is 0x04 for two characters, as each takes two bytes in GBK.
    EXPECT_EQ(written(), (Bytes_{0x01, 0x04, 0xD3, 0xC3, 0xBB, 0xA7, 0x06, 's', 'e', 'c', 'r', 'e', 't'}));
    reply({0x01, 0x00});
    EXPECT_EQ(written(), kConnectRequest);
    reply(kGranted);
    EXPECT_EQ(written(), login());
}

TEST_F(Socks5, RepliesSplitByteByByteAreJudgedWhenWholeAndWhatFollowsTheGrantIsAFrame)
{
    withUser("u", "p");
    connectAccepted();
    written();
    reply({0x05, 0x02}, true);
    EXPECT_EQ(written(), (Bytes_{0x01, 0x01, 'u', 0x01, 'p'}));
    reply({0x01, 0x00}, true);
    EXPECT_EQ(written(), kConnectRequest);

    // A name as the bound address, and the server's first frame in the same stream.
    Bytes_ stream{0x05, 0x00, 0x00, 0x03, 9, 'l', 'o', 'c', 'a', 'l', 'h', 'o', 's', 't', 0x1F, 0x40};
    const GameFrame first = Frame(17, {{15, 1}, {100, 0xAB}});
    const Bytes_ frameBytes = Bytes(first);
    stream.insert(stream.end(), frameBytes.begin(), frameBytes.begin() + 100);
    // The grant is 4 + 1 + 9 + 2 = 16 bytes long, so this sends the first 15, indices 0 to 14.
    // Nothing may be written or put in the ring while the last port byte is missing.
    for (std::size_t i = 0; i + 1 < 16; ++i) {
        reply({stream[i]});
        EXPECT_TRUE(written().empty()) << "after byte " << i;
        EXPECT_EQ(RecvBytesWaiting(client), 0);
    }
    // One delivery carries the final grant byte and the first 100 bytes of the frame. The client
    // has to split it there: the login goes out, and the 100 bytes are kept as frame data.
    reply(Bytes_(stream.begin() + 15, stream.end()));
    EXPECT_EQ(written(), login());
    reply(Bytes_(frameBytes.begin() + 100, frameBytes.end()));
    // The 100 bytes kept from the grant's delivery and the 172 sent now make one whole frame of
    // 272.
    ASSERT_EQ(RecvBytesWaiting(client), 272);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), client.core.RecvRing.begin()));
    EXPECT_TRUE(client.core.jobs.recv.flag);
}

TEST_F(Socks5, AnIPv6BoundAddressIsReadWhole)
{
    connectAccepted();
    reply({0x05, 0x00});
    written();
    // Head and address make 20 of the 22 bytes.
    Bytes_ granted{0x05, 0x00, 0x00, 0x04};
    granted.insert(granted.end(), 16, 0);
    reply(granted);  // the port is still missing
    EXPECT_TRUE(written().empty());
    reply({0x04, 0x38});
    EXPECT_EQ(written(), login());
}

TEST_F(Socks5, EveryRefusalShowsItsTextAndClosesTheSocket)
{
    struct Case {
        const char* name;
        bool user;
        std::vector<Bytes_> replies;
        Socks5Error error;
    };
    std::vector<Case> cases = {
        {"no acceptable method", false, {{0x05, 0xFF}}, Socks5Error::MethodRefused},
        {"not version 5", false, {{0x04, 0x00}}, Socks5Error::MethodRefused},
        {"a method we never offered", false, {{0x05, 0x01}}, Socks5Error::MethodRefused},
        {"user and password without a user", false, {{0x05, 0x02}}, Socks5Error::NoUserForAuth},
        {"wrong password", true, {{0x05, 0x02}, {0x01, 0x01}}, Socks5Error::AuthRefused},
        {"auth reply of version 5", true, {{0x05, 0x02}, {0x05, 0x00}}, Socks5Error::AuthRefused},
        {"unknown address type", false, {{0x05, 0x00}, {0x05, 0x00, 0x00, 0x09}}, Socks5Error::ConnectRefused},
        {"CONNECT reply not version 5", false, {{0x05, 0x00}, {0x04, 0x00, 0x00, 0x01, 1, 2, 3, 4, 0, 80}},
         Socks5Error::ConnectRefused},
    };
    // The codes 1 to 8 are the failures SOCKS5 defines for CONNECT; the client shows one text for
    // all of them.
    for (std::uint8_t code = 1; code <= 8; ++code) {
        cases.push_back({"reply code", false, {{0x05, 0x00}, {0x05, code, 0x00, 0x01, 0, 0, 0, 0, 0, 0}},
                         Socks5Error::ConnectRefused});
    }
    for (const Case& c : cases) {
        // Every case gets its own services and client, so no state leaks from one refusal into the
        // next. The services are declared first and so outlive the client built on them.
        FakeServices f;
        Client fresh(f.services);
        InstallMainLoop(fresh);
        ConnectLinkRecovery(fresh);
        fresh.core.table.jiema.replace([&fresh](GameFrame& frame) { jiema(fresh, frame); });
        fresh.core.launch = client.core.launch;
        if (c.user) fresh.core.launch.ProxyAuth = {"u", "p", 1, 1};
        f.loop.schedule(10, [&f] { f.socket.acceptConnection(); });
        ConnectToSock5Server(fresh);
        // The last reply of each case is the refusal. The unknown address type is judged on its
        // fourth byte, without waiting for an address of unknown length.
        for (const Bytes_& r : c.replies) f.socket.deliver(r);
        ASSERT_EQ(f.dialogs.shown.size(), 1u) << c.name;
        EXPECT_EQ(f.dialogs.shown[0].text, Text(c.error)) << c.name;
        EXPECT_EQ(f.dialogs.shown[0].title, "Pexadu") << c.name;
        EXPECT_EQ(f.socket.state(), TcpSocket::Closed) << c.name;
        EXPECT_FALSE(fresh.core.ProxyHandshakeDone) << c.name;
        EXPECT_TRUE(fresh.core.LoginPending) << c.name;
        EXPECT_FALSE(ProxyNegotiationRunning(fresh)) << c.name;
        EXPECT_FALSE(fresh.core.LoginWrittenOnConnection) << c.name;
        // Nothing after the refusal is a frame: not the login, and not the reply's bytes.
        EXPECT_EQ(fresh.core.RecvWrite, 0) << c.name;
        // Handshake requests are far shorter than a frame: the longest case here writes a greeting
        // of 3 bytes and a CONNECT of 10. A total below one frame proves that no login went out.
        EXPECT_LT(f.socket.sent.size(), FRAME_SIZE) << c.name;
    }
}

TEST_F(Socks5, AProxyThatClosesMidHandshakeFailsWithTheTextOfItsStep)
{
    struct Case {
        std::vector<Bytes_> replies;
        Socks5Error error;
    };
    // The error names the reply that was awaited: the method, then the authentication, then the
    // CONNECT. Three bytes of a CONNECT reply are still no answer, so the last two cases end
    // alike.
    const Case cases[] = {
        {{}, Socks5Error::MethodRefused},
        {{{0x05, 0x02}}, Socks5Error::AuthRefused},
        {{{0x05, 0x02}, {0x01, 0x00}}, Socks5Error::ConnectRefused},
        {{{0x05, 0x02}, {0x01, 0x00}, {0x05, 0x00, 0x00}}, Socks5Error::ConnectRefused},
    };
    for (const Case& c : cases) {
        FakeServices f;
        Client fresh(f.services);
        InstallMainLoop(fresh);
        ConnectLinkRecovery(fresh);
        fresh.core.table.jiema.replace([&fresh](GameFrame& frame) { jiema(fresh, frame); });
        fresh.core.launch = client.core.launch;
        fresh.core.launch.ProxyAuth = {"u", "p", 1, 1};
        f.loop.schedule(10, [&f] { f.socket.acceptConnection(); });
        ConnectToSock5Server(fresh);
        for (const Bytes_& r : c.replies) f.socket.deliver(r);
        f.socket.peerCloses();
        // Leaves time for the close to be noticed, and for a second message to show up if the
        // failure were reported twice.
        f.loop.advance(100);
        ASSERT_EQ(f.dialogs.shown.size(), 1u) << c.replies.size();
        EXPECT_EQ(f.dialogs.shown[0].text, Text(c.error)) << c.replies.size();
        EXPECT_FALSE(ProxyNegotiationRunning(fresh));
    }
}

TEST_F(Socks5, TheWaitForTheProxyEndsOnAFailedConnectAndAfterTheLimit)
{
    fakes.loop.schedule(40, [this] { fakes.socket.failConnection(); });
    ConnectToSock5Server(client);
    EXPECT_EQ(shown(), std::vector<std::string>{Text(Socks5Error::ProxyUnreachable)});
    // A refused connection ends the wait at about 40 ms, not at the ten-second limit.
    EXPECT_LT(fakes.loop.nowMs(), 100);
    EXPECT_TRUE(written().empty());

    // The same client is used again, which also shows that a failed attempt does not block the
    // next one.
    fakes.dialogs.shown.clear();
    const std::int64_t start = fakes.loop.nowMs();
    ConnectToSock5Server(client);  // the proxy never answers the TCP connect
    EXPECT_EQ(shown(), std::vector<std::string>{Text(Socks5Error::ProxyTimedOut)});
    // Ten seconds, seen by the watch that looks every 100 ms.
    EXPECT_GE(fakes.loop.nowMs() - start, 10000);
    EXPECT_LE(fakes.loop.nowMs() - start, 10100);
    EXPECT_EQ(fakes.socket.state(), TcpSocket::Closed);
}

TEST_F(Socks5, AProxyThatNeverAnswersTheGreetingTimesOut)
{
    connectAccepted();
    EXPECT_EQ(written(), (Bytes_{0x05, 0x01, 0x00}));
    // Accepting took about 30 ms, so this stands near 9830 ms from the start, still below the
    // limit. The next 300 ms lead to about 10130, past ten seconds plus one 100 ms look of the
    // watch.
    fakes.loop.advance(9800);
    EXPECT_TRUE(fakes.dialogs.shown.empty());
    fakes.loop.advance(300);
    EXPECT_EQ(shown(), std::vector<std::string>{Text(Socks5Error::ProxyTimedOut)});
    EXPECT_EQ(fakes.socket.state(), TcpSocket::Closed);
}

TEST_F(Socks5, AServerNameInProxyModeFailsBeforeAnyConnect)
{
    client.core.launch.ServerAddr.Host = "game.example";
    ConnectToSock5Server(client);
    EXPECT_EQ(shown(), std::vector<std::string>{Text(Socks5Error::ServerNotIPv4)});
    // The address is checked before the socket is touched, so the proxy never sees a connection.
    EXPECT_EQ(fakes.socket.connects, 0);
    EXPECT_FALSE(ProxyNegotiationRunning(client));
}

TEST_F(Socks5, TooLongCredentialsFailInsteadOfAMalformedRequest)
{
    withUser(QString(300, u'x'), "p");
    connectAccepted();
    written();
    // The greeting only offers the method, so the length matters first when the proxy picks it.
    // Then nothing may be written, not even a shortened name.
    reply({0x05, 0x02});
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(shown(), std::vector<std::string>{Text(Socks5Error::CredentialsTooLong)});
}

TEST_F(Socks5, ALobbyRequestDuringTheNegotiationStartsNoSecondOne)
{
    client.core.TimerBong->setEnabled(false);
    client.sys.lobby.registerWindow("pexdu", [this](const WindowMessage& m) { LobbyWindowProc(client, m); });
    // The lobby asks for a connection twice while the proxy has not yet connected.
    fakes.loop.schedule(10, [this] { fakes.lobby.deliverToOurWindow({LOBBY_MSG_CONNECTING, 0, 0}); });
    fakes.loop.schedule(20, [this] { fakes.socket.acceptConnection(); });
    // The lobby's message at 10 ms arrives inside this call, while it waits for the acceptance at
    // 20 ms. It must not start a nested connect.
    ConnectToSock5Server(client);
    EXPECT_EQ(fakes.socket.connects, 1);
    EXPECT_EQ(written(), (Bytes_{0x05, 0x01, 0x00}));
    // And once more while the method reply is awaited: its bytes still reach the negotiation.
    fakes.lobby.deliverToOurWindow({LOBBY_MSG_CONNECTING, 0, 0});
    EXPECT_FALSE(client.core.ProxyHandshakeDone);
    reply({0x05, 0x00});
    reply(kGranted);
    EXPECT_EQ(fakes.socket.connects, 1);
    // Nothing was read between the two replies, so CONNECT and login appear in one piece. A second
    // greeting or login would show up here.
    Bytes_ expected = kConnectRequest;
    const Bytes_ l = login();
    expected.insert(expected.end(), l.begin(), l.end());
    EXPECT_EQ(written(), expected);
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

TEST_F(Socks5, TheLobbysConnectAgainClosesTheLiveSocketFirst)
{
    connectAccepted();
    reply({0x05, 0x00});
    reply(kGranted);
    ASSERT_EQ(fakes.socket.state(), TcpSocket::Connected);
    client.sys.lobby.registerWindow("pexdu", [this](const WindowMessage& m) { LobbyWindowProc(client, m); });
    written();
    // The old connection goes before the new one starts: its state leaves Connected at once.
    fakes.loop.schedule(fakes.loop.nowMs() + 20, [this] { fakes.socket.acceptConnection(); });
    fakes.lobby.deliverToOurWindow({LOBBY_MSG_CONNECTING, 0, 0});
    EXPECT_EQ(fakes.socket.connects, 2);
    // The flag belongs to one connection; left set, it would claim a login the new connection has
    // not sent.
    EXPECT_FALSE(client.core.LoginWrittenOnConnection);
    EXPECT_EQ(written(), (Bytes_{0x05, 0x01, 0x00}));
}

TEST_F(Socks5, LeavingToIdleDuringTheNegotiationEndsItWithoutAMessage)
{
    connectAccepted();
    client.sys.lobby.registerWindow("pexdu", [this](const WindowMessage& m) { LobbyWindowProc(client, m); });
    fakes.lobby.deliverToOurWindow({LOBBY_MSG_IDLE, 0, 0});
    // Long enough for two looks of the watch, so a late failure message would be caught.
    fakes.loop.advance(200);
    EXPECT_FALSE(ProxyNegotiationRunning(client));
    EXPECT_TRUE(fakes.dialogs.shown.empty());
}

TEST_F(Socks5, AThousandBytesAfterOneRequestEndTheProgram)
{
    connectAccepted();
    // All 1024 bytes come in one delivery while a two-byte method reply is awaited. Ending the
    // program shows up here as a ProgramEnded exception, which leaves reply instead of returning.
    EXPECT_THROW(reply(Bytes_(1024, 0x05)), ProgramEnded);
}

}  // namespace
}  // namespace pexadu::testing
