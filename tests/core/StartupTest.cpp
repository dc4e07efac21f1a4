/*
 * Follows StartUp from the launch line to a connecting client. The line is a row of fields
 * separated by dollar signs; a second instance, an empty line or a bad field ends the program with
 * ProgramEnded before any connection is tried. Otherwise the client starts connecting, hands the
 * desktop to the lobby and registers its window with the lobby link, trying again each second
 * while the link's lock is busy. The window sizing and the return from away mode are tested on
 * their own.
 */
#include "ClientFixture.h"
#include "core/Lobby.h"
#include "core/Protocol.h"
#include "core/Startup.h"

namespace pexadu::testing {
namespace {

TEST(WindowFit, FollowsTheScreen)
{
    struct Case {
        int screenW, screenH;
        int winW, winH, tableL, tableT, tableW, tableH;
        bool framed;
        float scale;
    };
    // On a screen wider than 1024 the table gets a frame: 1040 = 8 + 1024 + 8 and 796 = 20 + 768 +
    // 8. At 1280x720 that is too high, so the top border goes and the table is cut to 720. Its
    // scale is then the 800x600 one, 600 / 768 = 0.78125, and not 720 / 768.
    const Case cases[] = {
        {1024, 768, 1024, 768, 0, 0, 1024, 768, false, 1.0f},
        {1280, 1024, 1040, 796, 8, 20, 1024, 768, true, 1.0f},
        {1280, 720, 1040, 720, 8, 0, 1024, 720, true, 0.78125f},
        {800, 600, 800, 600, 0, 0, 800, 600, false, 0.78125f},
    };
    for (const Case& c : cases) {
        const WindowFit fit = FitWindowToScreen(c.screenW, c.screenH);
        const std::string at = std::to_string(c.screenW) + "x" + std::to_string(c.screenH);
        EXPECT_EQ(fit.windowWidth, c.winW) << at;
        EXPECT_EQ(fit.windowHeight, c.winH) << at;
        EXPECT_EQ(fit.tableLeft, c.tableL) << at;
        EXPECT_EQ(fit.tableTop, c.tableT) << at;
        EXPECT_EQ(fit.tableWidth, c.tableW) << at;
        EXPECT_EQ(fit.tableHeight, c.tableH) << at;
        EXPECT_EQ(fit.framed, c.framed) << at;
        // Exact comparison is fine here, as 1.0 and 0.78125 (25 / 32) have exact float values.
        EXPECT_EQ(fit.scaleX, c.scale) << at;
        EXPECT_EQ(fit.scaleY, c.scale) << at;
    }
}

struct StartUpTest : ClientFixture {
    // A valid line in which only the port and the captions field vary. With captions at 0 the two
    // captions after it are ignored; with 1 they name the lobby and this window.
    QString line(const char* port = "5000", const char* captions = "0")
    {
        return QStringLiteral("alice$T$127.0.0.1$%1$厅$0$$0$$$%2$大厅$我的桌$0$0$").arg(port, captions);
    }
};

// StartUp only begins the connection. The connect wait completes it on later ticks, which is why
// the timer and that job must be on and LoginFrame already filled in when it returns.
TEST_F(StartUpTest, DirectLineConnectsAndHandsTheDesktopToTheLobby)
{
    StartUp(client, line());
    EXPECT_EQ(fakes.socket.connects, 1);
    EXPECT_EQ(fakes.socket.lastPort, 5000);
    EXPECT_TRUE(client.core.TimerBong->enabled());
    EXPECT_TRUE(client.core.jobs.connectWait.flag);
    EXPECT_EQ(sysmsg[0], QStringList{QStringLiteral("正在连接服务器...")});
    ASSERT_FALSE(fakes.lobby.received(kLobby).empty());
    EXPECT_EQ(fakes.lobby.received(kLobby)[0].wParam, 0xF120u);
    // Without captions from the line, every later lobby operation uses the house caption.
    EXPECT_EQ(client.core.launch.LobbyCaption, QStringLiteral("Varlo山庄"));
    EXPECT_EQ(fakes.lobby.ourCaption(), "pexdu");
    EXPECT_EQ(client.core.LoginFrame[frame::MsgNo], MsgLogin);
}

TEST_F(StartUpTest, ACloseThroughTheLinkClosesTheWindowAndNothingElseOfTheOthersDoes)
{
    int closes = 0;
    client.core.table.closeWindow.replace([&] { ++closes; });
    StartUp(client, line());
    // A paint, a mouse move, a key, the unhandled login-pending number, a system command.
    for (std::uint32_t msg : {0x0Fu, 0x200u, 0x100u, 0x466u, 0x112u}) fakes.lobby.deliverToOurWindow({msg, 0x10, 0x10});
    EXPECT_EQ(closes, 0);
    fakes.lobby.deliverToOurWindow({0x10, 0, 0});
    EXPECT_EQ(closes, 1);
}

// The window's caption is also the name under which it registers with the link, so both change
// together.
TEST_F(StartUpTest, CaptionsFromTheLineNameTheWindow)
{
    QString caption;
    client.core.table.setCaption.replace([&](const QString& c) { caption = c; });
    StartUp(client, line("5000", "1"));
    EXPECT_EQ(caption, QStringLiteral("我的桌"));
    EXPECT_EQ(client.core.CountdownPreset, 1);
    EXPECT_EQ(client.core.launch.LobbyCaption, QStringLiteral("大厅"));
    EXPECT_EQ(fakes.lobby.ourCaption(), "我的桌");
}

TEST_F(StartUpTest, ARegistrationRefusedForTheLinksLockIsTriedAgainEverySecondUntilItGoesThrough)
{
    int closes = 0;
    client.core.table.closeWindow.replace([&] { ++closes; });
    // Without captions from the line the lobby is looked up by the house caption, so a window of
    // that name has to exist.
    fakes.lobby.addWindow("Varlo山庄");
    fakes.lobby.lockBusy = true;
    StartUp(client, line());
    EXPECT_EQ(fakes.lobby.registrations, 1);
    // The retry comes at 1000 ms and not before. The tries fall at 0, 1, 2 and 3 seconds, and the
    // fourth finds the lock free.
    fakes.loop.advance(999);
    EXPECT_EQ(fakes.lobby.registrations, 1);
    fakes.loop.advance(1);
    EXPECT_EQ(fakes.lobby.registrations, 2);
    fakes.loop.advance(1000);
    EXPECT_EQ(fakes.lobby.registrations, 3);
    fakes.lobby.lockBusy = false;
    fakes.loop.advance(1000);
    EXPECT_EQ(fakes.lobby.registrations, 4);
    EXPECT_EQ(fakes.lobby.ourCaption(), "pexdu");
    // A message that arrives through the link shows that the late registration works like one made
    // at the start.
    fakes.lobby.deliverToOurWindow({0x10, 0, 0});
    EXPECT_EQ(closes, 1);
    // Success ends the retries: five more seconds add none.
    fakes.loop.advance(5000);
    EXPECT_EQ(fakes.lobby.registrations, 4);
}

// In the first two rows the tries at 0 and 1 s have met the busy lock when the step runs at 1.5 s.
// Closing the window cancels the next one, which leaves 2. In the second row the try at 2 s still
// takes place and is the last, which makes 3. In the third row the lock is free, so the first
// refusal is final.
TEST_F(StartUpTest, NoRegistrationIsTriedAgainOnceTheWindowClosesOrForARefusalButTheLocks)
{
    using Step = std::function<void(FakeServices&, Client&)>;
    const struct {
        const char* name;
        bool busyAtStart;
        Step then;          // at 1.5 s
        int registrations;  // by 10 s
    } rows[] = {
        {"the window closed", true, [](FakeServices&, Client& c) { EXPECT_THROW(ShutDown(c), ProgramEnded); }, 2},
        {"a live window took the name", true,
         [](FakeServices& f, Client&) {
             f.lobby.lockBusy = false;
             f.lobby.addWindow("PEXDU");
         },
         3},
        {"a live window held the name at the start", false, [](FakeServices&, Client&) {}, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has its own services, so the count starts at zero. They are declared before the
        // client and so outlive it.
        FakeServices services;
        services.lobby.addWindow(kLobby);
        services.lobby.addWindow("Varlo山庄");
        services.lobby.lockBusy = row.busyAtStart;
        if (!row.busyAtStart) services.lobby.addWindow("pexdu");
        Client other{services.services};
        InstallMainLoop(other);
        StartUp(other, line());
        services.loop.advance(1500);
        row.then(services, other);
        services.loop.advance(8500);
        EXPECT_EQ(services.lobby.registrations, row.registrations);
    }
}

// The check comes before the connection: one warning is shown and the socket is never used.
TEST_F(StartUpTest, SecondInstanceIsRefused)
{
    fakes.instance.anotherRunning = true;
    try {
        StartUp(client, line());
        FAIL();
    } catch (const ProgramEnded& end) {
        EXPECT_EQ(end.reason, EndReason::SecondInstance);
    }
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_EQ(fakes.dialogs.shown[0].text, "Pexadu已经运行！");
    EXPECT_EQ(fakes.dialogs.shown[0].title, "警告");
    EXPECT_EQ(fakes.socket.connects, 0);
}

// A line of blanks counts as empty. No lobby is known from it, so there is none to send a message
// to.
TEST_F(StartUpTest, EmptyLineIsRefusedWithoutRestoringTheLobby)
{
    EXPECT_THROW(StartUp(client, QStringLiteral("  ")), ProgramEnded);
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_EQ(fakes.dialogs.shown[0].text, "本游戏需从游戏大厅中启动！");
    EXPECT_TRUE(lobbyReceived().empty());
}

TEST_F(StartUpTest, BadFieldsRestoreTheLobbyAndEnd)
{
    struct Case {
        // Whether the fields were read as far as the lobby caption before the bad one stopped
        // them. If not, the program ends without a message to the lobby.
        QString line;
        bool lobbyCaptionRead;
    };
    // In turn: a port that is not a number, a name of 17 letters, a name outside ASCII, and a
    // letter in the last numeric field. The port is checked before the lobby caption is read, the
    // other three after it.
    const Case cases[] = {
        {line("40000x"), false},
        {QStringLiteral("%1$T$127.0.0.1$5000$厅$0$$0$$$0$大厅$$0$0$").arg(QString(17, u'a')), true},
        {QStringLiteral("张三$T$127.0.0.1$5000$厅$0$$0$$$0$大厅$$0$0$"), true},
        {QStringLiteral("a$T$127.0.0.1$5000$厅$0$$0$$$0$大厅$$0$x$"), true},
    };
    for (const auto& [bad, lobbyCaptionRead] : cases) {
        FakeServices services;
        services.lobby.addWindow(kLobby);
        Client other{services.services};
        InstallMainLoop(other);
        try {
            StartUp(other, bad);
            FAIL() << bad.toStdString();
        } catch (const ProgramEnded& end) {
            EXPECT_EQ(end.reason, EndReason::StartupError) << bad.toStdString();
        }
        // All fields are checked before connecting, so even an error in the last one leaves the
        // socket alone.
        EXPECT_EQ(services.socket.connects, 0) << bad.toStdString();
        const auto got = services.lobby.received(kLobby);
        if (!lobbyCaptionRead) {
            EXPECT_TRUE(got.empty()) << bad.toStdString();
            continue;
        }
        ASSERT_FALSE(got.empty()) << bad.toStdString();
        EXPECT_EQ(got.back().wParam, 0xF120u);
    }
}

// Coming back to the table undoes all that being away changed: the preset returns from 1 to 10 and
// the timeouts start again from zero. The lobby gets 0xF020 here, not the 0xF120 that brings it
// back.
TEST_F(StartUpTest, RestoringTheWindowLeavesAwayModeAndMinimisesTheLobby)
{
    client.core.AwayMode = true;
    client.core.AwayQuickPlay = true;
    client.core.CountdownPreset = 1;
    client.core.TimeoutCount = 4;
    OnTableRestored(client);
    EXPECT_FALSE(client.core.AwayMode);
    EXPECT_FALSE(client.core.AwayQuickPlay);
    EXPECT_EQ(client.core.CountdownPreset, 10);
    EXPECT_EQ(client.core.TimeoutCount, 0);
    ASSERT_FALSE(fakes.lobby.received(kLobby).empty());
    EXPECT_EQ(fakes.lobby.received(kLobby).back().wParam, 0xF020u);
}

}  // namespace
}  // namespace pexadu::testing
