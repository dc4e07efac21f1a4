// The lobby's stand-in: registers the lobby window, starts the client with a launch line, prints
// every message the client posts or sends to it (MessageLog.h), and sends the lobby's requests
// typed on stdin ("post 0x16", "send 0x400", optionally followed by wParam and lParam) to the
// table window.
//
// "close" on stdin, SIGINT, SIGTERM or SIGHUP close the table as the lobby does when it goes: the lobby's
// leave request (0x400) first, so that the client leaves the table and returns to idle while its
// server still listens; then, once it has answered (or after kLeaveLimitMs), the idle client,
// which would wait for the lobby for good, is asked to close its window (WM_CLOSE, as a lobby that
// goes closes its programs' windows; after kCloseLimitMs SIGTERM, after kClientEndLimitMs more
// SIGKILL) and the stand-in ends with it. With
// --close-on-return the client's return to the lobby (a restore after the one that ends its
// start-up: it has left the table) closes it the same way, for a run that has no lobby to go back
// to. The client gets SIGTERM when the lobby itself goes, so no test leaves a client behind.
// With --start-on-line the stand-in registers its window, prints "waiting for start", and starts
// the client only at a line "start" on stdin, so that a test can set the scene in between.
// With --parent PID the stand-in ends with its starter, the process PID: a starter killed outright
// (SIGKILL) sends it the SIGTERM that closes the table as above.
//
// The client runs in a process group of its own: a Ctrl-C or a hang-up at the stand-in's terminal
// reaches the stand-in alone, which closes the table; the client, like one started by the real
// lobby, hears of it only from the lobby.
//
// The client's end is the last line: "exit 0" (its window closed in order), or "exit: ended by
// the lobby" for a client that would not close and was ended by SIGTERM, both with status 0; a
// non-zero code or a signal is a failure ("exit 2: the client failed", "exit signal 9: the client
// was killed"), and so is a client that did not start: the stand-in's status is then 1.
#include <QCoreApplication>
#include <QProcess>
#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstdio>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "platform/UnixLobbyLink.h"
#include "tools/lobby/MessageLog.h"

namespace {

// The lobby's "leave the table now": answered with the same number once the client is idle.
constexpr std::uint32_t kLeaveNow = 0x400;
// How long a busy client has to answer the leave request when the link's own wait for it ran
// out, how long the idle client has to close its window once asked, and how long a client that
// did not then has to end on SIGTERM before it is killed.
constexpr int kLeaveLimitMs = 15000;
constexpr int kCloseLimitMs = 15000;
constexpr int kClientEndLimitMs = 5000;

void PrintLine(const QString& text)
{
    std::fprintf(stdout, "%s\n", text.toUtf8().constData());
    std::fflush(stdout);
}

enum class Request { Invalid, Message, Close };

// "post 0x16", "send 0x400 [wParam [lParam]]" or "close"; numbers in any base QString::toUInt
// takes (0x..).
Request ParseRequest(const QString& line, bool& send, pexadu::WindowMessage& message)
{
    const QStringList words = line.simplified().split(u' ', Qt::SkipEmptyParts);
    if (words.size() == 1 && words[0] == "close") return Request::Close;
    if (words.size() < 2 || words.size() > 4 || (words[0] != "post" && words[0] != "send")) return Request::Invalid;
    send = words[0] == "send";
    std::uint32_t numbers[3] = {0, 0, 0};
    for (qsizetype i = 1; i < words.size(); ++i) {
        bool ok = false;
        numbers[i - 1] = words[i].toUInt(&ok, 0);
        if (!ok) return Request::Invalid;
    }
    message = {numbers[0], numbers[1], numbers[2]};
    return Request::Message;
}

// SIGINT, SIGTERM and SIGHUP are blocked and read from a descriptor on the loop, so that the
// close runs there like any other request, once however many of them come. Called before any thread exists, which all inherit the mask. A
// SIGINT that the stand-in was started to ignore (a shell's background job) stays ignored: a
// Ctrl-C at the terminal is then its starter's to handle. (A blocked signal would reach the
// descriptor even so.)
int StopSignalsDescriptor()
{
    sigset_t stops;
    sigemptyset(&stops);
    struct sigaction current {};
    if (::sigaction(SIGINT, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigaddset(&stops, SIGHUP);
    if (::sigprocmask(SIG_BLOCK, &stops, nullptr) != 0) return -1;
    return ::signalfd(-1, &stops, SFD_CLOEXEC | SFD_NONBLOCK);
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: lobby --caption TEXT --client PATH [--table-caption TEXT] [--close-on-return] "
                 "[--start-on-line] [--parent PID] -- LAUNCHLINE\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    const int stopFd = StopSignalsDescriptor();
    if (stopFd < 0) {
        std::fprintf(stderr, "lobby: cannot watch SIGINT, SIGTERM and SIGHUP\n");
        return 1;
    }
    QCoreApplication application(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    QString caption, clientPath, tableCaption = QStringLiteral("pexdu"), launchLine;
    bool closeOnReturn = false;
    bool startOnLine = false;
    qint64 parent = 0;
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args[i] == "--caption" && i + 1 < args.size()) {
            caption = args[++i];
        } else if (args[i] == "--client" && i + 1 < args.size()) {
            clientPath = args[++i];
        } else if (args[i] == "--table-caption" && i + 1 < args.size()) {
            tableCaption = args[++i];
        } else if (args[i] == "--close-on-return") {
            closeOnReturn = true;
        } else if (args[i] == "--start-on-line") {
            startOnLine = true;
        } else if (args[i] == "--parent" && i + 1 < args.size()) {
            bool ok = false;
            parent = args[++i].toLongLong(&ok);
            // PID 1 adopts every orphan: a stand-in started by it could never see it go.
            if (!ok || parent < 2) return Usage();
        } else if (args[i] == "--") {
            launchLine = args.mid(i + 1).join(u' ');
            break;
        } else {
            return Usage();
        }
    }
    if (caption.isEmpty() || clientPath.isEmpty()) return Usage();
    // The starter's end is a SIGTERM, blocked like the others and read on the loop. A starter that
    // went before the signal was asked for can only be told by the parent it left: there is no
    // table to close yet.
    if (parent != 0) {
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
            std::fprintf(stderr, "lobby: cannot end with its starter\n");
            return 1;
        }
        if (::getppid() != parent) return 0;
    }

    pexadu::UnixLobbyLink link;
    pexadu::MessageLog log(PrintLine);
    QProcess client;
    QTimer killTimer, leaveTimer, closeTimer;
    killTimer.setSingleShot(true);
    leaveTimer.setSingleShot(true);
    closeTimer.setSingleShot(true);
    QObject::connect(&killTimer, &QTimer::timeout, [&] { client.kill(); });
    // Set once the close has told the client to end: that end is the one asked for.
    bool endAsked = false;
    const auto terminateClient = [&] {
        if (killTimer.isActive()) return;
        client.terminate();
        killTimer.start(kClientEndLimitMs);
    };
    QObject::connect(&closeTimer, &QTimer::timeout, terminateClient);
    // The idle client is asked to close its window, as a lobby that goes closes its programs'
    // windows: it then ends in order and takes what it made with it. One that has no window to
    // ask, or does not close it in time, gets SIGTERM.
    const auto endClient = [&] {
        if (endAsked) return;
        leaveTimer.stop();
        endAsked = true;
        if (link.post(tableCaption.toStdString(), pexadu::WindowMessage{pexadu::kWmClose, 0, 0}))
            closeTimer.start(kCloseLimitMs);
        else
            terminateClient();
    };
    QObject::connect(&leaveTimer, &QTimer::timeout, endClient);
    bool closing = false;
    // Runs from the loop, never inside a message handler: the client may be waiting for the
    // answer to its own send then.
    const auto close = [&] {
        if (closing) return;
        closing = true;
        log.endRun();
        if (client.state() == QProcess::NotRunning) {
            QCoreApplication::exit(0);
            return;
        }
        const std::string table = tableCaption.toStdString();
        // Handled (the leave frame is out and the client idle), or no table window to ask: the
        // client is ended at once. A client too busy to answer within the link's wait still
        // handles the request later, and its answer (kLeaveNow again) ends it then.
        if (link.send(table, pexadu::WindowMessage{kLeaveNow, 0, 0}) || !link.windowExists(table)) {
            endClient();
        } else {
            leaveTimer.start(kLeaveLimitMs);
        }
    };

    // Registering a caption that a live window holds would take its messages from it: another
    // lobby's, or another run's.
    const std::string lobbyCaption = caption.toStdString();
    if (link.windowExists(lobbyCaption)) {
        std::fprintf(stderr, "lobby: a window named '%s' is already there; give another --caption\n",
                     caption.toUtf8().constData());
        return 1;
    }
    int restores = 0;
    const auto registered = link.registerWindow(lobbyCaption, [&](const pexadu::WindowMessage& m) {
        log.received(m);
        if (m.msg == pexadu::kWmSysCommand) {
            if (m.wParam == pexadu::kScRestore && ++restores > 1 && closeOnReturn) QTimer::singleShot(0, close);
        } else if (m.msg == kLeaveNow && leaveTimer.isActive()) {
            QTimer::singleShot(0, endClient);
        }
    });
    if (!registered) {
        std::fprintf(stderr, "lobby: the window '%s' cannot be registered\n", caption.toUtf8().constData());
        return 1;
    }

    client.setProcessChannelMode(QProcess::ForwardedChannels);
    client.setInputChannelMode(QProcess::ManagedInputChannel);
    client.setChildProcessModifier([] {
        // The client gets the signals as any program does, and ends with the lobby; the
        // terminal's signals are the stand-in's (see the top of this file).
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    });
    QObject::connect(&client, &QProcess::finished, [&](int code, QProcess::ExitStatus status) {
        log.endRun();
        const bool asked = endAsked && status == QProcess::CrashExit && code == SIGTERM;
        // A client killed by a signal (a sanitizer's abort, say) must not pass for a clean exit.
        if (asked) {
            PrintLine(QStringLiteral("exit: ended by the lobby"));
        } else if (status == QProcess::CrashExit) {
            PrintLine(QStringLiteral("exit signal %1: the client was killed").arg(code));
        } else if (code != 0) {
            PrintLine(QStringLiteral("exit %1: the client failed").arg(code));
        } else {
            PrintLine(QStringLiteral("exit 0"));
        }
        QCoreApplication::exit(asked || (status == QProcess::NormalExit && code == 0) ? 0 : 1);
    });
    QObject::connect(&client, &QProcess::errorOccurred, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            PrintLine(QStringLiteral("exit -1: the client did not start (%1)").arg(client.errorString()));
            QCoreApplication::exit(1);
        }
    });

    QSocketNotifier signalled(stopFd, QSocketNotifier::Read);
    QObject::connect(&signalled, &QSocketNotifier::activated, [&] {
        signalfd_siginfo info;
        while (::read(stopFd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
        }
        close();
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
            if (startOnLine && line.trimmed() == "start") {
                startOnLine = false;
                client.start(clientPath, {launchLine});
                continue;
            }
            bool send = false;
            pexadu::WindowMessage message;
            const Request request = ParseRequest(line, send, message);
            if (request == Request::Close) {
                QTimer::singleShot(0, close);
                continue;
            }
            if (request == Request::Invalid) {
                if (!line.trimmed().isEmpty()) {
                    std::fprintf(stderr, "lobby: say 'post 0xNN', 'send 0xNN' or 'close'\n");
                }
                continue;
            }
            log.endRun();
            const bool delivered = send ? link.send(tableCaption.toStdString(), message)
                                        : link.post(tableCaption.toStdString(), message);
            if (!delivered) std::fprintf(stderr, "lobby: no window '%s'\n", tableCaption.toUtf8().constData());
        }
    });

    if (startOnLine)
        PrintLine(QStringLiteral("waiting for start"));
    else
        client.start(clientPath, {launchLine});
    return QCoreApplication::exec();
}
