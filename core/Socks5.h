// The SOCKS5 client (RFC 1928, with RFC 1929 user name and password): opens the client's one
// connection to the game server through the proxy of the launch line.
//
// ConnectToSock5Server waits (pumping events) for the TCP connection to the proxy and writes the
// greeting; the rest runs from the socket's data-arrival events through HandleProxyReply. A
// granted CONNECT writes LoginFrame and starts the main loop; every failure shows one message
// box, closes the socket and ends the negotiation.
#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

namespace pexadu {

struct Core;

// ProxyStep: where the negotiation stands. It advances only in SendProxyRequest and
// HandleProxyReply, and keeps its value after the negotiation ends (6 after success, the step of
// the refused reply after a failure).
enum ProxyStepValue : std::uint8_t {
    ProxyTcpUp = 0,          // the TCP connection to the proxy is up; nothing sent yet
    ProxySendGreeting = 1,   // the greeting is to be sent
    ProxyAwaitMethod = 2,    // greeting sent; the method reply is awaited
    ProxySendAuth = 3,       // the user name and password request is to be sent
    ProxyAwaitAuth = 4,      // user name and password sent; the authentication reply is awaited
    ProxySendConnect = 5,    // the CONNECT request is to be sent
    ProxyAwaitConnect = 6,   // CONNECT sent; its reply is awaited; stays 6 after success
};

// Whether a negotiation runs. There is only ever one: a second ConnectToSock5Server while this
// is not Idle is refused, so two greetings never share the socket.
enum class ProxyNegotiation : std::uint8_t {
    Idle,        // none runs: before the first, after a grant, after a failure was reported
    Connecting,  // waiting for the TCP connection to the proxy
    Replies,     // a request is out and its reply is awaited (ProxyStep 2, 4 or 6)
    Refusing,    // a failure is being shown; the socket closes when the box is closed
};

// Every way a negotiation can fail, each with its own message.
enum class Socks5Error : std::uint8_t {
    None,
    MethodRefused,       // the method reply is not 05 00 or 05 02
    AuthRefused,         // the authentication reply is not 01 00
    ConnectRefused,      // the CONNECT reply is not 05 00, or its address type is unknown
    ProxyUnreachable,    // the TCP connection to the proxy failed
    ProxyTimedOut,       // the proxy did not connect or answer within PROXY_NEGOTIATION_LIMIT_MS
    ServerNotIPv4,       // the game server's address is no dotted IPv4 address
    CredentialsTooLong,  // the user name or password takes more than 255 GBK bytes
    NoUserForAuth,       // the proxy wants user name and password, and no user name is set
};

// The whole negotiation, from the connect to the grant, must finish within this time.
inline constexpr int PROXY_NEGOTIATION_LIMIT_MS = 10000;
// How often the negotiation looks at its socket and its time limit.
inline constexpr int PROXY_WATCH_MS = 100;

// The text shown for a failure.
QString Socks5ErrorText(Socks5Error error);

// The requests, built without side effects.
std::vector<std::uint8_t> BuildGreeting(bool offerUserPassword);
struct Socks5Request {
    std::vector<std::uint8_t> bytes;
    Socks5Error error = Socks5Error::None;
};
Socks5Request BuildUserPasswordRequest(const QString& user, const QString& password);
Socks5Request BuildConnectRequest(const std::string& host, std::uint16_t port);
// The four bytes of a strict dotted IPv4 address ("10.0.0.7"), or false.
bool ParseDottedIPv4(const std::string& host, std::uint8_t out[4]);

// How long a reply of the awaited step is once `have` bytes of it are in, or 0 while that cannot
// be told yet. For the CONNECT reply that takes its first 4 (5 for a name) bytes; an unknown
// address type gives -1.
int ProxyReplyLength(std::uint8_t step, const std::uint8_t* reply, int have);

// Starts a negotiation on client.sys.socket. A new connection (start-up, the lobby's request)
// empties both rings; a reconnect attempt keeps them, as the direct reconnect does.
enum class Socks5Purpose { NewConnection, Reconnect };
void ConnectToSock5Server(Core& client, Socks5Purpose purpose = Socks5Purpose::NewConnection);
// Builds and writes the request of `step` and advances it.
void SendProxyRequest(Core& client, std::uint8_t& step);
// Judges the reply in ProxyRing once it is whole; called after every data arrival while
// ProxyHandshakeDone is false.
void HandleProxyReply(Core& client);
void ResetProxyBuffer(Core& client);

// True while a negotiation runs (from the connect until the grant or the failure is reported).
bool ProxyNegotiationRunning(const Core& client);

}  // namespace pexadu
