// The listener: accepts clients on 127.0.0.1 only and gives each a Session at the table.
#pragma once

#include "tools/devserver/Output.h"
#include "tools/devserver/Table.h"

#include <QObject>
#include <QTcpServer>

#include <cstdint>

namespace pexadu::devserver {

class Server final : public QObject {
    Q_OBJECT
public:
    Server(Table& table, Output& out, QObject* parent = nullptr);

    // Listens on 127.0.0.1 at port (0 picks a free one); false when the port is taken.
    bool listen(std::uint16_t port);
    std::uint16_t port() const { return static_cast<std::uint16_t>(server_.serverPort()); }
    QString errorString() const { return server_.errorString(); }

private:
    void onNewConnection();

    QTcpServer server_;
    Table& table_;
    Output& out_;
};

}  // namespace pexadu::devserver
