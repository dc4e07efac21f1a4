// The TCP connection on QTcpSocket, never through a system proxy.
//
// States by the numbers of TcpSocket: 6 while connecting, 7 connected, 8 once the
// peer has closed (until close() is called), 9 after a failed connect or a broken connection.
#pragma once

#include <QTcpSocket>

#include "platform/TcpSocket.h"

namespace pexadu {

class QtTcpSocket : public TcpSocket {
public:
    QtTcpSocket();
    int state() const override;
    void connectTo(const std::string& host, std::uint16_t port) override;
    void close() override;
    void send(std::span<const std::uint8_t> bytes) override;
    std::vector<std::uint8_t> takeReceived() override;
    void pollArrivals() override;

private:
    // The connection has ended from the other side or broke: one close event, and the state stays
    // at Closing or Error until close().
    void ended(int state);

    QTcpSocket socket_;
    int ended_ = Closed;  // Closed while the connection has not ended by itself
    bool up_ = false;     // connected, and the close event not yet raised
    bool closing_ = false;  // inside close(): Qt's own signals raise nothing
};

}  // namespace pexadu
