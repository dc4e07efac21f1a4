// The table client: builds the real desktop services and the one Client, starts it from the
// lobby's launch line and runs the loop.
#include <QApplication>
#include <csignal>
#include <optional>
#include <string>

#include "app/TableWiring.h"
#include "client/Client.h"
#include "core/LaunchLine.h"
#include "core/Startup.h"
#include "app/RealServices.h"

int main(int argc, char** argv)
{
    // First of all, the ticket and the proxy credentials leave the arguments the process list
    // shows; the launch line is read from a private copy.
    const pexadu::ArgumentCopy startArguments(argc, argv);
    pexadu::BlankSecretFields(argc, argv);

    // A signal to end that comes before the services exist ends the program at once, as
    // without a handler: nothing it made is left to undo.
    QApplication application(argc, argv);
    const QString launchLine = startArguments.LaunchLine(argc, argv);

    pexadu::RealServices services(QCoreApplication::applicationDirPath().toStdString());
    pexadu::Client client(services.bundle());
    // The table and its pictures are built only once this is the one client of the user: a
    // second one is refused by StartUp without building them first. (StartUp takes the lock as
    // its first step; a lock already held is taken again at once.)
    std::optional<pexadu::TableWiring> wiring;
    if (client.sys.instance.acquire()) wiring.emplace(client);
    // SIGTERM and SIGHUP end the client as the window's close does, from the loop: during the
    // start-up's boxes and waits, the login and the play alike. A client refused as a second
    // one has no table to close and only ends.
    services.endSignals().listen([&client, &wiring](int signal) {
        const std::string why = signal == SIGHUP ? "SIGHUP came" : "SIGTERM came";
        if (wiring) pexadu::ShutDown(client, why);
        client.sys.programEnd.endProgram(pexadu::EndReason::Normal, why);
    });
    pexadu::StartUp(client, launchLine);
    return services.loop().run();
}
