// The other process of the real-service tests.
//
//   platform_peer lock FOLDER
//       takes the single-instance lock in FOLDER; prints "held" or "refused"; a holder keeps the
//       lock until its stdin closes.
//   platform_peer end REASON
//       prints "ending" on stdout without a newline (left in the buffer) and ends the program
//       with that reason (0..10).
//   platform_peer window FOLDER CAPTION CALLER
//       registers a window CAPTION on the lobby link in FOLDER, prints "ready", then for each
//       message prints "got 0xNN" and handles it: 0x500 takes 300 ms and prints "handled 0x500"
//       before it returns; 0x501
//       posts 0x503 and then sends 0x502 to CALLER before it returns. Ends when stdin closes.
//       Prints "cannot register" and ends when the window cannot be registered.
//   platform_peer race FOLDER CAPTION
//       prints "waiting", and once a line reaches stdin registers a window CAPTION on the lobby
//       link in FOLDER and prints "registered" or "refused"; then prints "got 0xNN" for each
//       message, at a line "again" registers it again and prints which it was, and at a line
//       "leave" unregisters the window and prints "unregistered". Ends
//       when stdin closes, and at a line "end" as the client ends, by the end hook that drops
//       the window's endpoint.
//   platform_peer register FOLDER CAPTION
//       without the capabilities that let root pass over a file's mode (as any other user is),
//       registers a window CAPTION on the lobby link in FOLDER, prints "registered" or "refused"
//       and ends at once, its endpoint left behind as a killed window leaves it.
//   platform_peer signals MARK
//       takes SIGTERM and SIGHUP into the loop (EndSignals) with an end hook that removes the
//       file MARK and prints "end hook ran"; prints "handlers in". At a line "listen" it listens
//       and prints "listening after C" (C the signals counted so far); the listener prints
//       "ending on N" (N the signal) and starts an end that never finishes: "still ending after
//       C" every 20 ms, the loop running meanwhile. At a line "count" it prints "count C".
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "platform/EndSignals.h"
#include "platform/ExitProgramEnd.h"
#include "platform/FlockSingleInstance.h"
#include "platform/UnixLobbyLink.h"

namespace {

constexpr std::uint32_t kSlowMessage = 0x500;
constexpr std::uint32_t kCallBackMessage = 0x501;
constexpr unsigned long kSlowHandlerMs = 300;

void Say(const char* text)
{
    std::printf("%s\n", text);
    std::fflush(stdout);
}

// Runs the loop until stdin reaches its end (the test closes it, or goes); each line that comes
// before goes to onInput.
int RunUntilStdinCloses(const std::function<void(const QByteArray&)>& onInput = {})
{
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got <= 0) {
            QCoreApplication::exit(0);
            return;
        }
        pending.append(buffer, static_cast<qsizetype>(got));
        qsizetype end;
        while ((end = pending.indexOf('\n')) >= 0) {
            const QByteArray line = pending.left(end);
            pending.remove(0, end + 1);
            if (onInput) onInput(line);
        }
    });
    return QCoreApplication::exec();
}

// The end hook of the signals mode: only system calls, as it may run in a signal handler.
void RemoveMark(void* path) noexcept
{
    ::unlink(static_cast<const char*>(path));
    static constexpr char kSaid[] = "end hook ran\n";
    [[maybe_unused]] const ssize_t said = ::write(STDOUT_FILENO, kSaid, sizeof kSaid - 1);
}

// A user's refusals for root too: a socket without write permission, a folder without search.
bool DropFileModeOverride()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    for (const int capability : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH})
        data[capability / 32].effective &= ~(1u << (capability % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], "lock") == 0) {
        pexadu::FlockSingleInstance lock{std::filesystem::path(argv[2])};
        if (!lock.acquire()) {
            Say("refused");
            return 1;
        }
        Say("held");
        return RunUntilStdinCloses();
    }
    if (argc == 3 && std::strcmp(argv[1], "end") == 0) {
        const int reason = std::atoi(argv[2]);
        if (reason < 0 || reason > static_cast<int>(pexadu::EndReason::ForcedExit)) return 2;
        std::printf("ending");
        pexadu::ExitProgramEnd end;
        end.endProgram(static_cast<pexadu::EndReason>(reason), "asked to end");
    }
    if (argc == 5 && std::strcmp(argv[1], "window") == 0) {
        pexadu::UnixLobbyLink link{std::filesystem::path(argv[2])};
        const std::string caller = argv[4];
        const auto registered = link.registerWindow(argv[3], [&](const pexadu::WindowMessage& m) {
            std::printf("got 0x%x\n", m.msg);
            std::fflush(stdout);
            if (m.msg == kSlowMessage) {
                QThread::msleep(kSlowHandlerMs);
                Say("handled 0x500");
            }
            if (m.msg == kCallBackMessage) {
                link.post(caller, {0x503, 0, 0});
                Say(link.send(caller, {0x502, 0, 0}) ? "sent back" : "send back failed");
            }
        });
        if (!registered) {
            Say("cannot register");
            return 1;
        }
        Say("ready");
        return RunUntilStdinCloses();
    }
    if (argc == 4 && std::strcmp(argv[1], "race") == 0) {
        pexadu::UnixLobbyLink link{std::filesystem::path(argv[2])};
        const std::string caption = argv[3];
        const auto handler = [](const pexadu::WindowMessage& m) {
            std::printf("got 0x%x\n", m.msg);
            std::fflush(stdout);
        };
        Say("waiting");
        // A byte at a time, so that the lines behind the first one stay for the loop.
        for (char c = 0; c != '\n';) {
            if (::read(STDIN_FILENO, &c, 1) != 1) return 1;
        }
        Say(link.registerWindow(caption, handler) ? "registered" : "refused");
        pexadu::ExitProgramEnd end;
        end.setEndHook([](void* window) noexcept { static_cast<pexadu::UnixLobbyLink*>(window)->dropWindowAtEnd(); },
                       &link);
        return RunUntilStdinCloses([&](const QByteArray& line) {
            if (line == "end") end.endProgram(pexadu::EndReason::Normal, "asked to end");
            if (line == "again") Say(link.registerWindow(caption, handler) ? "registered" : "refused");
            if (line != "leave") return;
            link.unregisterWindow();
            Say("unregistered");
        });
    }
    if (argc == 4 && std::strcmp(argv[1], "register") == 0) {
        if (!DropFileModeOverride()) return 2;
        pexadu::UnixLobbyLink link{std::filesystem::path(argv[2])};
        Say(link.registerWindow(argv[3], [](const pexadu::WindowMessage&) {}) ? "registered" : "refused");
        std::fflush(stderr);
        _exit(0);
    }
    if (argc == 3 && std::strcmp(argv[1], "signals") == 0) {
        pexadu::ExitProgramEnd end;
        end.setEndHook(&RemoveMark, argv[2]);
        pexadu::EndSignals endSignals(end);
        Say(endSignals.installed() ? "handlers in" : "no handlers");
        QTimer still;
        still.setInterval(20);
        QObject::connect(&still, &QTimer::timeout, [] {
            std::printf("still ending after %d\n", pexadu::EndSignals::received());
            std::fflush(stdout);
        });
        return RunUntilStdinCloses([&](const QByteArray& line) {
            if (line == "count") {
                std::printf("count %d\n", pexadu::EndSignals::received());
                std::fflush(stdout);
            }
            if (line != "listen") return;
            endSignals.listen([&still](int signal) {
                std::printf("ending on %d\n", signal);
                std::fflush(stdout);
                still.start();
            });
            std::printf("listening after %d\n", pexadu::EndSignals::received());
            std::fflush(stdout);
        });
    }
    std::fprintf(stderr,
                 "usage: platform_peer lock FOLDER | end REASON | window FOLDER CAPTION CALLER | race FOLDER CAPTION | "
                 "register FOLDER CAPTION | signals MARK\n");
    return 2;
}
