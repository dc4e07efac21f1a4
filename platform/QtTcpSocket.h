// The TCP connection on QTcpSocket, never through a system proxy.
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

private:
    QTcpSocket socket_;
    bool failed_ = false;
};

}  // namespace pexadu
