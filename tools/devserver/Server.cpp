/*
 * Listens on the loopback address and turns each accepted socket into a Session, which is a child
 * of the server and so is deleted with it at the latest.
 */
#include "tools/devserver/Server.h"

#include "tools/devserver/Session.h"

#include <QHostAddress>
#include <QNetworkProxy>
#include <QTcpSocket>

namespace pexadu::devserver {

Server::Server(Table& table, Output& out, QObject* parent) : QObject(parent), table_(table), out_(out)
{
    // Keeps an application-wide proxy from being applied to this local listener.
    server_.setProxy(QNetworkProxy::NoProxy);
    connect(&server_, &QTcpServer::newConnection, this, &Server::onNewConnection);
}

bool Server::listen(std::uint16_t port) { return server_.listen(QHostAddress::LocalHost, port); }

void Server::onNewConnection()
{
    while (QTcpSocket* socket = server_.nextPendingConnection()) new Session(socket, table_, out_, this);
}

}  // namespace pexadu::devserver
