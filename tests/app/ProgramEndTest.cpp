// The composed client's ends: however the program ends, the picture folder and the table
// window's endpoint on the lobby link have gone by the time it does (the real end runs no
// destructor). The fake end runs the same hook and then throws; the lobby link is the real one.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/TableWiring.h"
#include "client/Client.h"
#include "core/Lobby.h"
#include "core/Startup.h"
#include "platform/UnixLobbyLink.h"
#include "platform/fake/FakeServices.h"
#include "table/Pictures.h"
#include "table/TableState.h"
#include "table/TempGifFolder.h"
#include "tests/table/TableTestSupport.h"

namespace pexadu::testing {
namespace {

struct EndCase {
    const char* name;
    std::function<void(Client&)> end;
};

TEST(ComposedClientEnd, EachEndRemovesThePictureFolderAndTheWindowsEndpointBeforeTheProgramGoes)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
    const EndCase ends[] = {
        {"the lobby window gone",
         [](Client& client) {
             client.core.launch.LobbyCaption = QStringLiteral("大厅");
             RestoreLobby(client);
         }},
        {"the table window closed", [](Client& client) { ShutDown(client); }},
    };
    for (const EndCase& end : ends) {
        SCOPED_TRACE(end.name);
        test::EnsureApplication();
        FakeServices fake;
        fake.screen.width = 1280;
        fake.screen.height = 1024;
        const std::filesystem::path linkFolder = runtime.path().toStdString() + "/pexadu";
        UnixLobbyLink link{linkFolder};
        Services services{fake.loop,     fake.socket, fake.dialogs, fake.programEnd, link,
                          fake.instance, fake.screen, fake.services.programDir};
        services.sound = fake.services.sound;
        services.web = fake.services.web;
        Client client{services};
        client.table.readResource = [](std::int16_t number, const QString& type) -> std::optional<QByteArray> {
            if (type != QLatin1String("GIF")) return std::nullopt;
            return test::StandInGif(number);
        };
        TableWiring wiring(client);
        test::LayOutTable(client);  // loads the table's pictures, through the folder
        ASSERT_TRUE(client.table.tempGifFolder);
        const QString folder = QString::fromStdString(client.table.tempGifFolder->path());
        ASSERT_TRUE(folder.startsWith(runtime.path() + "/pexadu-gif-")) << folder.toStdString();
        ASSERT_TRUE(QDir(folder).exists());
        ASSERT_TRUE(link.registerWindow("pexdu", [](const WindowMessage&) {}));
        const std::filesystem::path endpoint = linkFolder / UnixLobbyLink::EndpointName("pexdu");
        ASSERT_TRUE(std::filesystem::exists(std::filesystem::symlink_status(endpoint)));

        EXPECT_THROW(end.end(client), ProgramEnded);
        EXPECT_FALSE(QDir(folder).exists());
        EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(endpoint)));
    }
    if (savedRuntime.isNull())
        qunsetenv("XDG_RUNTIME_DIR");
    else
        qputenv("XDG_RUNTIME_DIR", savedRuntime);
}

}  // namespace
}  // namespace pexadu::testing
