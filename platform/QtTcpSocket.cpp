#include "platform/QtTcpSocket.h"

#include <QNetworkProxy>

namespace pexadu {

QtTcpSocket::QtTcpSocket()
{
    socket_.setProxy(QNetworkProxy::NoProxy);
    QObject::connect(&socket_, &QTcpSocket::connected, [this] { up_ = true; });
    QObject::connect(&socket_, &QTcpSocket::readyRead, [this] {
        if (closing_) return;
        if (onDataArrival) onDataArrival(static_cast<std::size_t>(socket_.bytesAvailable()));
    });
    QObject::connect(&socket_, &QTcpSocket::disconnected, [this] {
        if (!closing_) ended(Closing);
    });
    QObject::connect(&socket_, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError error) {
        if (closing_) return;
        // The peer closing is the close event (through disconnected), not a failure of the socket;
        // a poll that found nothing waiting reports a time-out, which is no failure either.
        if (error == QAbstractSocket::RemoteHostClosedError || error == QAbstractSocket::SocketTimeoutError) return;
        ended(Error);
    });
}

void QtTcpSocket::ended(int state)
{
    if (ended_ == Closed || state == Error) ended_ = state;
    // A failed connect never was a connection: it sets the state and raises nothing.
    if (!up_) return;
    up_ = false;
    if (onClose) onClose();
}

int QtTcpSocket::state() const
{
    if (ended_ != Closed) return ended_;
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
    close();
    socket_.connectToHost(QString::fromStdString(host), port);
}

void QtTcpSocket::close()
{
    closing_ = true;
    // What is still queued (the leave frame just sent, say) goes to the kernel before the close.
    if (socket_.state() == QAbstractSocket::ConnectedState) socket_.flush();
    socket_.abort();
    closing_ = false;
    ended_ = Closed;
    up_ = false;
}

void QtTcpSocket::send(std::span<const std::uint8_t> bytes)
{
    if (socket_.state() != QAbstractSocket::ConnectedState || ended_ != Closed) return;
    // QTcpSocket keeps whatever the kernel does not take now and writes it from the loop, so no
    // byte is dropped however much is sent at once.
    socket_.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

std::vector<std::uint8_t> QtTcpSocket::takeReceived()
{
    const QByteArray data = socket_.readAll();
    return {data.begin(), data.end()};
}

void QtTcpSocket::pollArrivals()
{
    if (socket_.state() != QAbstractSocket::ConnectedState || ended_ != Closed) return;
    // A wait of no time: it reads what the kernel holds and raises readyRead for it at once.
    socket_.waitForReadyRead(0);
}

}  // namespace pexadu
