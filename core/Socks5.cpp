#include "core/Socks5.h"

#include <QDebug>
#include <algorithm>

#include "core/Core.h"
#include "core/Lobby.h"
#include "core/Rings.h"
#include "platform/Gbk.h"

namespace pexadu {
namespace {

constexpr std::uint8_t SOCKS_VERSION = 0x05;
constexpr std::uint8_t AUTH_VERSION = 0x01;  // RFC 1929 sub-negotiation
constexpr std::uint8_t METHOD_NONE = 0x00;
constexpr std::uint8_t METHOD_USER_PASSWORD = 0x02;
constexpr std::uint8_t CMD_CONNECT = 0x01;
constexpr std::uint8_t ATYP_IPV4 = 0x01;
constexpr std::uint8_t ATYP_DOMAIN = 0x03;
constexpr std::uint8_t ATYP_IPV6 = 0x04;
constexpr std::size_t FIELD_BYTES_MAX = 255;

bool HasUser(const Core& client)
{
    return !client.core.launch.ProxyAuth.User.isEmpty();
}

std::int32_t ProxyBytesWaiting(const Core& client)
{
    const auto& core = client.core;
    return (core.ProxyRingWrite + PROXY_RING_SIZE - core.ProxyRingRead) % PROXY_RING_SIZE;
}

// Every change of the negotiation's phase goes through here, so the watch timer runs exactly
// while a negotiation does.
void SetPhase(Core& client, ProxyNegotiation phase)
{
    auto& core = client.core;
    core.ProxyPhase = phase;
    const bool watching = phase == ProxyNegotiation::Connecting || phase == ProxyNegotiation::Replies;
    if (core.TimerProxyWatch) core.TimerProxyWatch->setEnabled(watching);
}

// The one way a negotiation fails: the message first, and only when the player has closed it,
// the socket. The phase stays Refusing meanwhile, so nothing started from inside the box (a
// reconnect tick, a lobby request) begins a negotiation that this close would cut off.
void Refuse(Core& client, Socks5Error error)
{
    if (client.core.ProxyPhase == ProxyNegotiation::Refusing || client.core.ProxyPhase == ProxyNegotiation::Idle) return;
    qWarning("proxy negotiation failed at step %d (error %d)", int(client.core.ProxyStep), int(error));
    SetPhase(client, ProxyNegotiation::Refusing);
    client.sys.dialogs.messageBox(Socks5ErrorText(error).toStdString());
    client.sys.socket.close();
    SetPhase(client, ProxyNegotiation::Idle);
}

// Ends a negotiation that the client itself has abandoned (the socket closed under it by a
// return to idle): there is nothing to tell the player.
void Abandon(Core& client)
{
    qWarning("proxy negotiation abandoned at step %d", int(client.core.ProxyStep));
    SetPhase(client, ProxyNegotiation::Idle);
}

// The failure that a proxy closing the connection means at each step.
Socks5Error ClosedAt(std::uint8_t step)
{
    switch (step) {
    case ProxyAwaitAuth: return Socks5Error::AuthRefused;
    case ProxyAwaitConnect: return Socks5Error::ConnectRefused;
    default: return Socks5Error::MethodRefused;
    }
}

void WatchTick(Core& client)
{
    auto& core = client.core;
    if (core.ProxyPhase == ProxyNegotiation::Replies) {
        // The return to idle clears LoginPending and closes the socket: the player has left.
        if (!client.core.LoginPending) return Abandon(client);
        if (client.sys.socket.state() != TcpSocket::Connected) return Refuse(client, ClosedAt(core.ProxyStep));
    }
    if (core.ProxyPhase != ProxyNegotiation::Idle && client.sys.loop.nowMs() >= core.ProxyDeadlineMs) {
        Refuse(client, Socks5Error::ProxyTimedOut);
    }
}

void EnsureWatchTimer(Core& client)
{
    auto& core = client.core;
    if (core.TimerProxyWatch) return;
    core.TimerProxyWatch = client.sys.loop.createTimer();
    core.TimerProxyWatch->setInterval(PROXY_WATCH_MS);
    core.TimerProxyWatch->onTick = [&client] { WatchTick(client); };
}

// Bytes that came after the CONNECT reply already belong to the game server's stream.
void PassOnToRecvRing(Core& client, std::int32_t from)
{
    auto& core = client.core;
    bool any = false;
    for (std::int32_t at = from; at != core.ProxyRingWrite; at = (at + 1) % PROXY_RING_SIZE) {
        core.RecvRing[static_cast<std::size_t>(core.RecvWrite)] = core.ProxyRing[static_cast<std::size_t>(at)];
        core.RecvWrite = (core.RecvWrite + 1) % RING_SIZE;
        any = true;
        if (core.RecvWrite == core.RecvRead) {
            RestoreLobby(client);
            client.sys.programEnd.endProgram(EndReason::RingOverflow, "receive ring overflow");
        }
    }
    core.ProxyRingRead = core.ProxyRingWrite;
    if (any) core.jobs.recv.start();
}

void Complete(Core& client, std::int32_t replyLength)
{
    auto& core = client.core;
    SetPhase(client, ProxyNegotiation::Idle);
    core.ProxyHandshakeDone = true;
    PostToLobby(client, LOBBY_MSG_CONNECTED);
    core.table.clearSysmsg(0);
    core.table.addSysmsg(0, QStringLiteral("连接代理服务器成功！"));
    client.sys.socket.send(core.LoginFrame);
    core.LoginWrittenOnConnection = true;
    PassOnToRecvRing(client, (core.ProxyRingRead + replyLength) % PROXY_RING_SIZE);
    core.TimerBong->setEnabled(true);
}

std::uint8_t ReplyByte(const Core& client, int i)
{
    const auto& core = client.core;
    return core.ProxyRing[static_cast<std::size_t>((core.ProxyRingRead + i) % PROXY_RING_SIZE)];
}

}  // namespace

QString Socks5ErrorText(Socks5Error error)
{
    switch (error) {
    case Socks5Error::None: return {};
    case Socks5Error::MethodRefused: return QStringLiteral("请求代理失败！");
    case Socks5Error::AuthRefused: return QStringLiteral("代理服务器用户验证失败！");
    case Socks5Error::ConnectRefused: return QStringLiteral("通过代理连接主站失败！");
    case Socks5Error::ProxyUnreachable: return QStringLiteral("连接代理服务器失败！");
    case Socks5Error::ProxyTimedOut: return QStringLiteral("代理服务器没有应答！");
    case Socks5Error::ServerNotIPv4: return QStringLiteral("主站地址不是IPv4地址，无法通过代理连接！");
    case Socks5Error::CredentialsTooLong: return QStringLiteral("代理服务器用户名或密码过长！");
    case Socks5Error::NoUserForAuth: return QStringLiteral("代理服务器要求用户验证，请设置用户名！");
    }
    return {};
}

// +----+----------+----------+
// |VER | NMETHODS | METHODS  |   05, the count, then one byte per method
// +----+----------+----------+
std::vector<std::uint8_t> BuildGreeting(bool offerUserPassword)
{
    if (offerUserPassword) return {SOCKS_VERSION, 2, METHOD_NONE, METHOD_USER_PASSWORD};
    return {SOCKS_VERSION, 1, METHOD_NONE};
}

// +----+------+----------+------+----------+
// |VER | ULEN |  UNAME   | PLEN |  PASSWD  |   01, then each field as its length and GBK bytes
// +----+------+----------+------+----------+
Socks5Request BuildUserPasswordRequest(const QString& user, const QString& password)
{
    if (user.isEmpty()) return {{}, Socks5Error::NoUserForAuth};
    GbkCodec gbk;
    const QByteArray name = gbk.encode(user);
    const QByteArray secret = gbk.encode(password);
    if (std::size_t(name.size()) > FIELD_BYTES_MAX || std::size_t(secret.size()) > FIELD_BYTES_MAX) {
        return {{}, Socks5Error::CredentialsTooLong};
    }
    Socks5Request request;
    request.bytes.reserve(3 + std::size_t(name.size()) + std::size_t(secret.size()));
    request.bytes.push_back(AUTH_VERSION);
    request.bytes.push_back(static_cast<std::uint8_t>(name.size()));
    request.bytes.insert(request.bytes.end(), name.begin(), name.end());
    request.bytes.push_back(static_cast<std::uint8_t>(secret.size()));
    request.bytes.insert(request.bytes.end(), secret.begin(), secret.end());
    return request;
}

bool ParseDottedIPv4(const std::string& host, std::uint8_t out[4])
{
    std::size_t at = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= host.size() || host[at] != '.') return false;
            ++at;
        }
        unsigned value = 0;
        std::size_t digits = 0;
        while (at < host.size() && host[at] >= '0' && host[at] <= '9' && digits < 4) {
            value = value * 10 + unsigned(host[at] - '0');
            ++at;
            ++digits;
        }
        if (digits == 0 || digits > 3 || value > 255) return false;
        out[part] = static_cast<std::uint8_t>(value);
    }
    return at == host.size();
}

// +----+-----+-------+------+----------+----------+
// |VER | CMD |  RSV  | ATYP | DST.ADDR | DST.PORT |   05 01 00 01, 4 address bytes, port high, low
// +----+-----+-------+------+----------+----------+
Socks5Request BuildConnectRequest(const std::string& host, std::uint16_t port)
{
    std::uint8_t address[4];
    if (!ParseDottedIPv4(host, address)) return {{}, Socks5Error::ServerNotIPv4};
    return {{SOCKS_VERSION, CMD_CONNECT, 0x00, ATYP_IPV4, address[0], address[1], address[2], address[3],
             static_cast<std::uint8_t>(port >> 8), static_cast<std::uint8_t>(port & 0xFF)},
            Socks5Error::None};
}

// Method and authentication replies are two bytes. The CONNECT reply is
// +----+-----+-------+------+----------+----------+
// |VER | REP |  RSV  | ATYP | BND.ADDR | BND.PORT |   with BND.ADDR 4 bytes (IPv4), 16 (IPv6),
// +----+-----+-------+------+----------+----------+   or a length byte and that many (a name)
int ProxyReplyLength(std::uint8_t step, const std::uint8_t* reply, int have)
{
    if (step == ProxyAwaitMethod || step == ProxyAwaitAuth) return 2;
    if (step != ProxyAwaitConnect || have < 4) return 0;
    switch (reply[3]) {
    case ATYP_IPV4: return 4 + 4 + 2;
    case ATYP_IPV6: return 4 + 16 + 2;
    case ATYP_DOMAIN: return have < 5 ? 0 : 4 + 1 + reply[4] + 2;
    default: return -1;
    }
}

bool ProxyNegotiationRunning(const Core& client)
{
    return client.core.ProxyPhase != ProxyNegotiation::Idle;
}

void ResetProxyBuffer(Core& client)
{
    client.core.ProxyRingWrite = 0;
    client.core.ProxyRingRead = 0;
}

void SendProxyRequest(Core& client, std::uint8_t& step)
{
    const auto& launch = client.core.launch;
    Socks5Request request;
    switch (step) {
    case ProxySendGreeting: request.bytes = BuildGreeting(HasUser(client)); break;
    case ProxySendAuth: request = BuildUserPasswordRequest(launch.ProxyAuth.User, launch.ProxyAuth.Password); break;
    case ProxySendConnect: request = BuildConnectRequest(launch.ServerAddr.Host, launch.ServerAddr.Port); break;
    default: return;
    }
    if (request.error != Socks5Error::None) return Refuse(client, request.error);
    ++step;
    ResetProxyBuffer(client);
    SetPhase(client, ProxyNegotiation::Replies);
    client.sys.socket.send(request.bytes);
}

void ConnectToSock5Server(Core& client, Socks5Purpose purpose)
{
    auto& core = client.core;
    auto& socket = client.sys.socket;
    if (core.ProxyPhase != ProxyNegotiation::Idle) {
        // The caller has just pointed received bytes at RecvRing; the running negotiation still
        // needs them.
        qWarning("a proxy negotiation runs already; the new one is refused");
        core.ProxyHandshakeDone = false;
        return;
    }
    EnsureWatchTimer(client);
    if (purpose == Socks5Purpose::NewConnection) ResetRings(client);
    core.ProxyHandshakeDone = false;
    core.LoginWrittenOnConnection = false;
    core.ProxyDeadlineMs = client.sys.loop.nowMs() + PROXY_NEGOTIATION_LIMIT_MS;
    SetPhase(client, ProxyNegotiation::Connecting);

    // The CONNECT can only ever carry an IPv4 address; a name fails before the proxy is bothered.
    std::uint8_t address[4];
    if (!ParseDottedIPv4(core.launch.ServerAddr.Host, address)) return Refuse(client, Socks5Error::ServerNotIPv4);

    if (socket.state() != TcpSocket::Closed) socket.close();
    socket.connectTo(core.launch.ProxyAddr.Host, core.launch.ProxyAddr.Port);

    auto& loop = client.sys.loop;
    auto settled = [&] {
        const int state = socket.state();
        return core.ProxyPhase != ProxyNegotiation::Connecting || state == TcpSocket::Connected ||
               state == TcpSocket::Error || state == TcpSocket::Closing || state == TcpSocket::Closed;
    };
    loop.pumpUntil(settled, core.ProxyDeadlineMs);
    if (core.ProxyPhase != ProxyNegotiation::Connecting) return;  // timed out inside the wait
    switch (socket.state()) {
    case TcpSocket::Connected: break;
    case TcpSocket::Closed: return Abandon(client);  // closed by ourselves meanwhile
    case TcpSocket::Error:
    case TcpSocket::Closing: return Refuse(client, Socks5Error::ProxyUnreachable);
    default: return Refuse(client, Socks5Error::ProxyTimedOut);
    }

    client.core.LoginPending = true;
    core.ProxyStep = ProxyTcpUp;
    ResetProxyBuffer(client);
    core.ProxyStep = ProxySendGreeting;
    SendProxyRequest(client, core.ProxyStep);
    core.jobs.linkCheck.start();
}

void HandleProxyReply(Core& client)
{
    auto& core = client.core;
    if (core.ProxyPhase != ProxyNegotiation::Replies) return;
    const std::int32_t have = ProxyBytesWaiting(client);
    std::uint8_t head[5] = {};
    for (int i = 0; i < 5 && i < have; ++i) head[i] = ReplyByte(client, i);
    const int length = ProxyReplyLength(core.ProxyStep, head, have);
    if (length < 0) return Refuse(client, Socks5Error::ConnectRefused);
    if (length == 0 || have < length) return;  // the rest is still on its way

    const std::uint8_t b0 = head[0];
    const std::uint8_t b1 = head[1];
    switch (core.ProxyStep) {
    case ProxyAwaitMethod:
        if (b0 != SOCKS_VERSION) return Refuse(client, Socks5Error::MethodRefused);
        if (b1 == METHOD_NONE) {
            core.ProxyStep = ProxySendConnect;
        } else if (b1 == METHOD_USER_PASSWORD) {
            if (!HasUser(client)) return Refuse(client, Socks5Error::NoUserForAuth);
            core.ProxyStep = ProxySendAuth;
        } else {
            return Refuse(client, Socks5Error::MethodRefused);
        }
        return SendProxyRequest(client, core.ProxyStep);
    case ProxyAwaitAuth:
        if (b0 != AUTH_VERSION || b1 != 0) return Refuse(client, Socks5Error::AuthRefused);
        core.ProxyStep = ProxySendConnect;
        return SendProxyRequest(client, core.ProxyStep);
    case ProxyAwaitConnect:
        if (b0 != SOCKS_VERSION || b1 != 0) {
            qWarning("the proxy refused the CONNECT with reply code %d", int(b1));
            return Refuse(client, Socks5Error::ConnectRefused);
        }
        return Complete(client, length);
    default: return;
    }
}

}  // namespace pexadu
