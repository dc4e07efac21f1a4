// devserver --port N: a game server for tests and the demo, on 127.0.0.1 only. Prints
// "listening PORT" first, then one line per frame it receives; ends when stdin closes or on
// the command "quit".
#include "tools/devserver/CommandInput.h"
#include "tools/devserver/Commands.h"
#include "tools/devserver/Output.h"
#include "tools/devserver/Server.h"
#include "tools/devserver/Table.h"

#include <QCoreApplication>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>

namespace {

int usage()
{
    std::fputs("usage: devserver --port N   (N from 0 to 65535; 0 picks a free port)\n", stderr);
    return 2;
}

std::optional<std::uint16_t> parsePort(const char* text)
{
    const std::size_t len = std::strlen(text);
    if (len == 0 || len > 5) return std::nullopt;
    unsigned value = 0;
    for (std::size_t i = 0; i < len; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + unsigned(text[i] - '0');
    }
    if (value > 65535) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace pexadu::devserver;

    std::optional<std::uint16_t> port;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--port") == 0 && i + 1 < argc) {
            port = parsePort(argv[++i]);
            if (!port) return usage();
        } else {
            return usage();
        }
    }
    if (!port) return usage();

    // A client that vanishes mid-write must not take the server down with it.
    std::signal(SIGPIPE, SIG_IGN);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    QCoreApplication app(argc, argv);
    StdoutOutput out;
    Table table;
    Server server(table, out);
    if (!server.listen(*port)) {
        std::fprintf(stderr, "devserver: cannot listen on 127.0.0.1:%u: %s\n", unsigned(*port),
                     server.errorString().toUtf8().constData());
        return 1;
    }
    out.line("listening " + std::to_string(server.port()));

    Commands commands([&app] { app.quit(); });
    CommandInput input(0);
    QObject::connect(&input, &CommandInput::command, [&commands](const QString& line) { commands.run(line); });
    QObject::connect(&input, &CommandInput::endOfInput, &app, &QCoreApplication::quit);
    return app.exec();
}
