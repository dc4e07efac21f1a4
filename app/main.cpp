// The table client: builds the real desktop services and the one Client, starts it from the
// lobby's launch line and runs the loop.
#include <QApplication>
#include <QStringList>
#include <optional>

#include "app/TableWiring.h"
#include "core/Client.h"
#include "core/LaunchLine.h"
#include "core/Startup.h"
#include "app/RealServices.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QStringList arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    const QString launchLine = arguments.join(u' ');
    // Qt keeps its own copy; the arguments the process list shows lose the secrets now.
    pexadu::BlankSecretFields(argc, argv);

    pexadu::RealServices services(QCoreApplication::applicationDirPath().toStdString());
    pexadu::Client client(services.bundle());
    // The table and its pictures are built only once this is the one client of the user: a
    // second one is refused by StartUp without building them first. (StartUp takes the lock as
    // its first step; a lock already held is taken again at once.)
    std::optional<pexadu::TableWiring> wiring;
    if (client.sys.instance.acquire()) wiring.emplace(client);
    pexadu::StartUp(client, launchLine);
    return services.loop().run();
}
