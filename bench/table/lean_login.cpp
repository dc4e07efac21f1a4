// lean_login PORT ACCOUNT TICKET: the start-up yardstick of the table benchmark. A bare Qt Widgets
// window of the table's size that does what the client must do before its login and nothing
// else: it opens a TCP connection to the server on 127.0.0.1:PORT at once, shows the window and
// runs one 50 ms timer, re-armed after each tick as the client's main loop re-arms its own; on the
// 4th tick (the connect-wait job's period) it writes the 272-byte login frame (byte 3 = 18,
// byte 14 = 1, the account from byte 16, the ticket from byte 32). It then reads the server's
// frames and prints "dealt" when the deal (message 1) comes, the moment the benchmark takes its
// CPU at. Prints "login" when the frame is written.
#include <QApplication>
#include <QByteArray>
#include <QTcpSocket>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstring>

namespace {

constexpr int kFrameSize = 272;
constexpr int kTickMs = 50;
constexpr int kConnectWaitTicks = 4;
constexpr int kMsgLogin = 18;
constexpr int kMsgDeal = 1;
constexpr int kAccountAt = 16, kAccountBytes = 16;
constexpr int kTicketAt = 32, kTicketBytes = 240;

void Say(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QStringList args = application.arguments();
    bool portOk = false;
    const int port = args.value(1).toInt(&portOk);
    const QByteArray account = args.value(2).toLatin1(), ticket = args.value(3).toLatin1();
    if (args.size() != 4 || !portOk || port <= 0 || port > 65535 || account.size() > kAccountBytes ||
        ticket.size() > kTicketBytes) {
        std::fprintf(stderr, "usage: lean_login PORT ACCOUNT TICKET\n");
        return 2;
    }
    QByteArray login(kFrameSize, '\0');
    login[3] = char(kMsgLogin);
    login[14] = 1;
    std::memcpy(login.data() + kAccountAt, account.constData(), std::size_t(account.size()));
    std::memcpy(login.data() + kTicketAt, ticket.constData(), std::size_t(ticket.size()));

    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), quint16(port));
    QWidget window;
    window.resize(1024, 768);
    window.show();

    QByteArray received;
    bool dealt = false;
    QObject::connect(&socket, &QTcpSocket::readyRead, [&] {
        received += socket.readAll();
        qsizetype at = 0;
        for (; received.size() - at >= kFrameSize; at += kFrameSize) {
            if (!dealt && received[at + 3] == char(kMsgDeal)) {
                dealt = true;
                Say("dealt");
            }
        }
        received.remove(0, at);
    });

    int ticks = 0;
    bool written = false;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setInterval(kTickMs);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (!written && ++ticks >= kConnectWaitTicks) {
            ticks = 0;
            if (socket.state() == QAbstractSocket::ConnectedState) {
                socket.write(login);
                socket.flush();
                written = true;
                Say("login");
            }
        }
        timer.start();
    });
    timer.start();
    return application.exec();
}
