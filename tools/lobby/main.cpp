// The lobby's stand-in: registers the lobby window, starts the client with a launch line, prints
// every message the client posts or sends to it, and sends the lobby's requests typed on stdin
// ("post 0x16", "send 0x400", optionally followed by wParam and lParam) to the table window.
// The client gets SIGTERM when the lobby itself goes, so no test leaves a client behind.
#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <unistd.h>

#include "platform/UnixLobbyLink.h"

namespace {

void PrintLine(const QString& text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

// "post 0x16" or "send 0x400 [wParam [lParam]]"; numbers in any base QString::toUInt takes (0x..).
bool ParseRequest(const QString& line, bool& send, pexadu::WindowMessage& message)
{
    const QStringList words = line.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2 || words.size() > 4 || (words[0] != "post" && words[0] != "send")) return false;
    send = words[0] == "send";
    std::uint32_t numbers[3] = {0, 0, 0};
    for (qsizetype i = 1; i < words.size(); ++i) {
        bool ok = false;
        numbers[i - 1] = words[i].toUInt(&ok, 0);
        if (!ok) return false;
    }
    message = {numbers[0], numbers[1], numbers[2]};
    return true;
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
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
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
    client.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    QObject::connect(&client, &QProcess::finished, [&](int code, QProcess::ExitStatus status) {
        // A client killed by a signal (a sanitizer's abort, say) must not pass for a clean exit.
        PrintLine(status == QProcess::CrashExit ? QStringLiteral("exit signal %1").arg(code)
                                                : QStringLiteral("exit %1").arg(code));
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
            const QString line = QString::fromUtf8(pending.left(end));
            pending.remove(0, end + 1);
            bool send = false;
            pexadu::WindowMessage message;
            if (!ParseRequest(line, send, message)) {
                if (!line.trimmed().isEmpty()) std::fprintf(stderr, "lobby: say 'post 0xNN' or 'send 0xNN'\n");
                continue;
            }
            const bool delivered = send ? link.send(tableCaption.toStdString(), message)
                                        : link.post(tableCaption.toStdString(), message);
            if (!delivered) std::fprintf(stderr, "lobby: no window '%s'\n", tableCaption.toUtf8().constData());
        }
    });

    client.start(clientPath, {launchLine});
    return QCoreApplication::exec();
}
