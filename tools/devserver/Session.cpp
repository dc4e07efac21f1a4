/*
 * Reassembles frames from the TCP stream, which may split or join them anywhere, and passes each
 * whole one to the output and then the table. closed_ makes sure that the table hears of the end
 * once, whether the socket closes first or the session is destroyed first.
 */
#include "tools/devserver/Session.h"

#include <QTcpSocket>

#include <cstring>

namespace pexadu::devserver {

Session::Session(QTcpSocket* socket, Table& table, Output& out, QObject* parent)
    : QObject(parent), socket_(socket), table_(table), out_(out)
{
    socket_->setParent(this);
    connect(socket_, &QTcpSocket::readyRead, this, &Session::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &Session::onDisconnected);
}

Session::~Session()
{
    if (!closed_) table_.onClosed(*this);
}

void Session::send(const GameFrame& f)
{
    if (closed_) return;
    socket_->write(reinterpret_cast<const char*>(f.data()), qint64(f.size()));
}

void Session::drop()
{
    socket_->disconnectFromHost();
}

void Session::onReadyRead()
{
    // Whatever arrived is read in bounded chunks; only the tail of an incomplete frame is kept.
    char chunk[16 * FRAME_SIZE];
    while (!closed_ && socket_->bytesAvailable() > 0) {
        const qint64 n = socket_->read(chunk, sizeof chunk);
        if (n <= 0) break;
        qint64 at = 0;
        while (at < n) {
            // With 272-byte frames, 200 bytes kept and 100 read, 72 complete the frame and the
            // other 28 start the next.
            const qint64 need = qint64(FRAME_SIZE) - partial_.size();
            const qint64 take = std::min(need, n - at);
            partial_.append(chunk + at, take);
            at += take;
            if (partial_.size() < qsizetype(FRAME_SIZE)) break;
            GameFrame f;
            std::memcpy(f.data(), partial_.constData(), FRAME_SIZE);
            partial_.clear();
            out_.line(describeFrame(f));
            table_.onFrame(*this, f);
        }
    }
}

void Session::onDisconnected()
{
    if (closed_) return;
    // Set before the table is told, so that a send during onClosed does nothing and the destructor
    // does not report again.
    closed_ = true;
    table_.onClosed(*this);
    deleteLater();
}

}  // namespace pexadu::devserver
