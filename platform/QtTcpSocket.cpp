#include "platform/QtTcpSocket.h"

#include <QNetworkProxy>

namespace pexadu {

QtTcpSocket::QtTcpSocket()
{
    socket_.setProxy(QNetworkProxy::NoProxy);
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
        if (onDataArrival) onDataArrival(static_cast<std::size_t>(socket_.bytesAvailable()));
    });
    QObject::connect(&socket_, &QTcpSocket::disconnected, [this] {
        if (onClose) onClose();
    });
    QObject::connect(&socket_, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError error) {
        // The peer closing is the close event, not a failure of the socket.
        if (error == QAbstractSocket::RemoteHostClosedError) return;
        failed_ = true;
    });
}

int QtTcpSocket::state() const
{
    if (failed_) return Error;
    switch (socket_.state()) {
    case QAbstractSocket::UnconnectedState: return Closed;
    case QAbstractSocket::HostLookupState: return ResolvingHost;
    case QAbstractSocket::ConnectingState: return Connecting;
    case QAbstractSocket::ConnectedState: return Connected;
    case QAbstractSocket::BoundState: return Open;
    case QAbstractSocket::ListeningState: return Listening;
    case QAbstractSocket::ClosingState: return Closing;
    }
    return Error;
}

void QtTcpSocket::connectTo(const std::string& host, std::uint16_t port)
{
    failed_ = false;
    socket_.connectToHost(QString::fromStdString(host), port);
}

void QtTcpSocket::close()
{
    failed_ = false;
    socket_.abort();
}

void QtTcpSocket::send(std::span<const std::uint8_t> bytes)
{
    if (socket_.state() != QAbstractSocket::ConnectedState) return;
    // QTcpSocket buffers whatever the kernel does not take now and writes it from the loop.
    socket_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

std::vector<std::uint8_t> QtTcpSocket::takeReceived()
{
    const QByteArray data = socket_.readAll();
    return {data.begin(), data.end()};
}

}  // namespace pexadu
