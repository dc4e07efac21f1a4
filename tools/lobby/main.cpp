// The lobby's stand-in: registers the lobby window, starts the client with a launch line, prints
// every message the client posts or sends to it, and sends the lobby's requests typed on stdin
// ("post 0x16", "send 0x400") to the table window.
#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <cstdio>
#include <unistd.h>

#include "platform/UnixLobbyLink.h"

namespace {

void PrintLine(const QString& text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: lobby --caption TEXT --client PATH [--table-caption TEXT] -- LAUNCHLINE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QString caption, clientPath, tableCaption = QStringLiteral("pexdu"), launchLine;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == "--caption" && i + 1 < args.size()) {
            caption = args[++i];
        } else if (args[i] == "--client" && i + 1 < args.size()) {
            clientPath = args[++i];
        } else if (args[i] == "--table-caption" && i + 1 < args.size()) {
            tableCaption = args[++i];
        } else if (args[i] == "--") {
            launchLine = args.mid(i + 1).join(u' ');
            break;
        } else {
            return Usage();
        }
    }
    if (caption.isEmpty() || clientPath.isEmpty()) return Usage();

    pexadu::UnixLobbyLink link;
    const bool registered = link.registerWindow(caption.toStdString(), [](const pexadu::WindowMessage& m) {
        if (m.msg == pexadu::kWmSysCommand) {
            PrintLine(QStringLiteral("0x%1 0x%2").arg(m.msg, 0, 16).arg(m.wParam, 0, 16));
        } else {
            PrintLine(QStringLiteral("0x%1").arg(m.msg, 0, 16));
        }
    });
    if (!registered) {
        std::fprintf(stderr, "lobby: cannot register the window\n");
        return 1;
    }

    QProcess client;
    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.setInputChannelMode(QProcess::ManagedInputChannel);
    QObject::connect(&client, &QProcess::finished, [&](int code, QProcess::ExitStatus) {
        PrintLine(QStringLiteral("exit %1").arg(code));
        QCoreApplication::exit(0);
    });
    QObject::connect(&client, &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            PrintLine(QStringLiteral("exit -1"));
            QCoreApplication::exit(1);
        }
    });

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, got);
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QStringList words = QString::fromUtf8(pending.left(end)).simplified().split(u' ');
            pending.remove(0, end + 1);
            if (words.size() != 2 || (words[0] != "post" && words[0] != "send")) {
                std::fprintf(stderr, "lobby: say 'post 0xNN' or 'send 0xNN'\n");
                continue;
            }
            bool ok = false;
            const std::uint32_t number = words[1].toUInt(&ok, 0);
            if (!ok) continue;
            const pexadu::WindowMessage message{number, 0, 0};
            const bool delivered = words[0] == "post" ? link.post(tableCaption.toStdString(), message)
                                                      : link.send(tableCaption.toStdString(), message);
            if (!delivered) std::fprintf(stderr, "lobby: no window '%s'\n", tableCaption.toUtf8().constData());
        }
    });

    client.start(clientPath, {launchLine});
    return QCoreApplication::exec();
}
