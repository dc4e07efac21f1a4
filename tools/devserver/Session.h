// One client connection: cuts the byte stream into 272-byte frames, prints a line for each,
// hands it to the table and sends the table's answers back.
#pragma once

#include "tools/devserver/Output.h"
#include "tools/devserver/Table.h"

#include <QByteArray>
#include <QObject>

class QTcpSocket;

namespace pexadu::devserver {

class Session final : public QObject, public Peer {
    Q_OBJECT
public:
    // Takes ownership of the connected socket.
    Session(QTcpSocket* socket, Table& table, Output& out, QObject* parent = nullptr);
    ~Session() override;

    void send(const GameFrame& f) override;
    // Ends the connection; the session deletes itself once the socket has closed.
    void drop() override;

private:
    void onReadyRead();
    void onDisconnected();

    QTcpSocket* socket_;
    Table& table_;
    Output& out_;
    QByteArray partial_;  // the start of a frame still being received, always < FRAME_SIZE bytes
    bool closed_ = false;
};

}  // namespace pexadu::devserver
