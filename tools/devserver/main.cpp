// devserver --port N [options]: a game server for tests and the demo, on 127.0.0.1 only. It
// seats each client with bots and plays whole hands. Reads commands from stdin while it is open
// and goes on serving after its end (`devserver --port 0 < /dev/null &`); ends on "quit",
// SIGINT or SIGTERM, with exit code 0, and with --parent PID as on SIGTERM once that starter has
// gone (before it listens when the starter went first).
//
// It prints one line per event, flushed at once:
//   listening PORT                      first
//   frame N seat S sub T result R       each frame a client sends
//   seated SEAT client|bot   left SEAT   lost SEAT   reconnect SEAT   ready SEAT
//   deal HAND starter SEAT
//   turn SEAT open | turn SEAT play CARD next SEAT | turn SEAT ask next GIVER
//   turn SEAT give CARD to SEAT next SEAT | turn SEAT final CARD
//   finish SEAT place P wins N          result SEAT place P won 0|1 amount N
//   hand-end HAND   hands-done N   hand-capped HAND   hand-abort HAND: why
//   timeout SEAT                        the server played for a client whose turn ran out
//   illegal: what                       a client frame the rules or the session do not allow
//   drop SEAT   stall   resume   garbage N
//   input closed                        stdin is at its end; commands can no longer come
//   room-notice arm A now N   gold SEAT AMOUNT now GOLD   gold-out MASK   forced-exit
// Seats are the server's 0..3 (seat bit 1 << seat); cards read "7S", "10H", "AD".
#include "tools/devserver/CommandInput.h"
#include "tools/devserver/Commands.h"
#include "tools/devserver/Options.h"
#include "tools/devserver/Output.h"
#include "tools/devserver/Scheduler.h"
#include "tools/devserver/Server.h"
#include "tools/devserver/StopSignals.h"
#include "tools/devserver/Table.h"

#include <QCoreApplication>

#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    using namespace pexadu::devserver;

    std::vector<std::string> args(argv + 1, argv + argc);
    std::string error;
    const auto options = parseOptions(args, error);
    if (!options) {
        std::fprintf(stderr, "devserver: %s\n%s", error.c_str(), usageText());
        return 2;
    }

    // Started with stdin closed, the first socket would become descriptor 0 and be read as
    // commands: stdin is then the null device.
    if (::fcntl(STDIN_FILENO, F_GETFD) < 0) {
        const int null = ::open("/dev/null", O_RDONLY);
        if (null > STDIN_FILENO) {
            ::dup2(null, STDIN_FILENO);
            ::close(null);
        }
    }

    // A client that vanishes mid-write must not take the server down with it.
    std::signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    QCoreApplication app(argc, argv);
    StopSignals stopSignals;
    if (!stopSignals.install()) {
        std::fputs("devserver: cannot watch SIGINT and SIGTERM\n", stderr);
        return 1;
    }
    QObject::connect(&stopSignals, &StopSignals::stopRequested, &app, &QCoreApplication::quit);
    // The starter's end reaches the server as a SIGTERM, which the stop signals take; a starter
    // that went before the signal was asked for can only be told by the parent it left.
    if (options->parent) {
        if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0) {
            std::fputs("devserver: cannot end with its starter\n", stderr);
            return 1;
        }
        if (::getppid() != *options->parent) return 0;
    }
    StdoutOutput out;
    Table* tableRef = nullptr;
    QtScheduler scheduler([&tableRef] {
        if (tableRef) tableRef->onTimer();
    });
    Table table(options->table, out, scheduler);
    tableRef = &table;
    Server server(table, out);
    if (!server.listen(options->port)) {
        std::fprintf(stderr, "devserver: cannot listen on 127.0.0.1:%u: %s\n", unsigned(options->port),
                     server.errorString().toUtf8().constData());
        return 1;
    }
    out.line("listening " + std::to_string(server.port()));

    Commands commands(table, [&app] { app.quit(); });
    CommandInput input(0);
    QObject::connect(&input, &CommandInput::command, [&commands](const QString& line) { commands.run(line); });
    QObject::connect(&input, &CommandInput::endOfInput, [&out] { out.line("input closed"); });
    const int code = app.exec();
    tableRef = nullptr;
    return code;
}
