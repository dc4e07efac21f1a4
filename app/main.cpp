// The table client: builds the real desktop services and the one Client, starts it from the
// lobby's launch line and runs the loop.
#include <QApplication>
#include <QStringList>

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
    pexadu::TableWiring wiring(client);
    pexadu::StartUp(client, launchLine);
    return services.loop().run();
}
