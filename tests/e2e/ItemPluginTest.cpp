// The item plug-in end to end, all on 127.0.0.1: the lobby's stand-in starts the client with the
// plug-in switched on, the development server seats it with three bots, and tools/testplugin
// sits in the client's plugin/tools folder with a script. Every wait is for a line that a peer
// prints: the server's log, the lobby's messages, and the plug-in's call log on the client's
// stderr (which the lobby forwards).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ProcessPeer.h"

namespace pexadu::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartLimit = 30s;
constexpr auto kHandLimit = 180s;

// The plug-in's script: a text for the ticker once it starts, F1 at the first deal, an item
// command of the kind that waits for the next deal when the end show starts, and score
// information that is ready at the third poll.
const char* const kScript =
    "answer GetScoreInfo 0 0 1\n"
    "once Initdll text 道具商城已开启\n"
    "once InitShowNext=1 key 112\n"
    "once InitShowEnd frame 45 6=own 8=4 9=8\n";

struct PluginRun {
    QTemporaryDir runtime;
    QTemporaryDir programDir;
    QString client = programDir.path() + "/pexadu";
    QString plugin = programDir.path() + "/plugin/tools/Tessavo.so";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::unique_ptr<ProcessPeer> server;
    std::unique_ptr<ProcessPeer> lobby;
    QString seat;
    QString seatBit;

    explicit PluginRun(const char* scriptText = kScript)
    {
        QFile::copy(BuildPath("app/pexadu"), client);
        QFile::setPermissions(client, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QDir().mkpath(programDir.path() + "/plugin/tools");
        const auto folder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(programDir.path() + "/plugin", folder);
        QFile::setPermissions(programDir.path() + "/plugin/tools", folder);
        QFile::copy(BuildPath("tools/testplugin/testplugin/Tessavo.so"), plugin);
        QFile::setPermissions(plugin, folder);
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile script(runtime.path() + "/plugin.script");
        script.open(QIODevice::WriteOnly);
        script.write(scriptText);
        script.close();
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("PEXADU_DIALOGS", "log");
        environment.insert("PEXADU_TESTPLUGIN_SCRIPT", script.fileName());
    }

    void start(int hands)
    {
        // The server waits a minute past a turn before it plays for the client: the client's own
        // countdown answers first, however slowly a busy machine lets it take its frames.
        server = std::make_unique<ProcessPeer>(
            BuildPath("tools/devserver/devserver"),
            QStringList{"--port", "0", "--turn-seconds", "3", "--timeout-limit", "1", "--start-seconds", "1",
                        "--bot-ms", "50", "--grace-seconds", "60", "--hands", QString::number(hands), "--items", "1"},
            environment);
        auto listening = server->waitForLine("listening", kStartLimit);
        ASSERT_TRUE(listening);
        const QString port = listening->section(u' ', 1, 1);
        // Field 14 switches the plug-in on.
        const QString line = QStringLiteral("tester$TICKET-123$127.0.0.1$%1$测试厅$0$$0$$$0$Varlo山庄$$1$0$").arg(port);
        lobby = std::make_unique<ProcessPeer>(
            BuildPath("tools/lobby/lobby"),
            QStringList{"--caption", QStringLiteral("Varlo山庄"), "--client", client, "--", line}, environment);
        ASSERT_TRUE(lobby->started());
        auto seated = server->waitForLine(" client", kStartLimit);
        ASSERT_TRUE(seated) << dumps();
        seat = seated->section(u' ', 1, 1);
        seatBit = QString::number(1 << seat.toInt());
    }

    // The next line of the plug-in's call log that contains `call`.
    std::optional<QString> call(const QString& call, std::chrono::milliseconds limit = kStartLimit)
    {
        return lobby->waitForErrorLine("testplugin: " + call, limit);
    }

    std::string dumps() const { return (Dump(*server) + "\n==\n" + (lobby ? Dump(*lobby) : QString())).toStdString(); }
};

qsizetype IndexOf(const QStringList& lines, const QString& start)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].startsWith(start)) return i;
    return -1;
}

TEST(ItemPlugin, ThePluginFollowsAHandAndItsRequestsTakeEffect)
{
    PluginRun run;
    run.start(2);
    if (::testing::Test::HasFatalFailure()) return;

    // The start, with the table size, once the client is logged in and seated.
    auto started = run.call("Initdll account=tester kind=DLL game=fourgame tableSize=");
    ASSERT_TRUE(started) << run.dumps();
    EXPECT_TRUE(started->contains(QRegularExpression("tableSize=[12] option=0 ticket=given"))) << started->toStdString();
    // Its first request, a text, reaches the ticker.
    ASSERT_TRUE(run.lobby->waitForErrorLine(": 道具商城已开启", kStartLimit)) << run.dumps();
    EXPECT_EQ(run.lobby->seenErrors().filter(QRegularExpression("^ticker: 道具商城已开启$")).size(), 1)
        << run.dumps();

    // The first deal: the next-hand call, then F1 from the plug-in minimises the lobby.
    ASSERT_TRUE(run.server->waitForLine("deal 1 ", kStartLimit)) << run.dumps();
    ASSERT_TRUE(run.call("InitShowNext 1")) << run.dumps();
    // Every seat was told before the deal, by relative seat.
    for (int relSeat = 0; relSeat < 4; ++relSeat)
        EXPECT_GE(run.lobby->seenErrors()
                      .filter(QRegularExpression(QStringLiteral("^testplugin: SetUserinfo %1 ").arg(relSeat)))
                      .size(),
                  1)
            << relSeat << run.dumps();
    ASSERT_TRUE(run.call("GetSendBuff 4 112")) << run.dumps();
    ASSERT_TRUE(run.lobby->waitForLine("0x467", kStartLimit)) << run.dumps();
    ASSERT_TRUE(run.lobby->waitForLine("0x112 0xf020", kStartLimit)) << run.dumps();

    // Item frames and the item-tagged chat reach the plug-in whole.
    run.server->write("item 44 100=1");
    run.server->write("item-chat");
    run.server->write("item 46");
    ASSERT_TRUE(run.call("Rec_MSG 44")) << run.dumps();
    ASSERT_TRUE(run.call("Rec_MSG 19 tag=272")) << run.dumps();
    ASSERT_TRUE(run.call("Rec_MSG 46")) << run.dumps();

    // The end show at the fourth result; the score information polled until it is ready;
    // the next-hand call once the board is shown.
    ASSERT_TRUE(run.server->waitForLine("hand-end 1", kHandLimit)) << run.dumps();
    ASSERT_TRUE(run.call("InitShowEnd", kStartLimit)) << run.dumps();
    ASSERT_TRUE(run.call("GetScoreInfo 1", kStartLimit)) << run.dumps();
    ASSERT_TRUE(run.call("InitShowNext 0", kStartLimit)) << run.dumps();
    const QStringList log = run.lobby->seenErrors();
    EXPECT_EQ(log.filter(QRegularExpression("^testplugin: GetScoreInfo ")).size(), 3) << run.dumps();

    // The item command queued during the settlement goes to the server only after the next deal.
    ASSERT_TRUE(run.server->waitForLine("deal 2 ", 60s)) << run.dumps();
    ASSERT_TRUE(run.server->waitForLine("frame 45 seat " + run.seatBit + " sub 4", kStartLimit)) << run.dumps();
    const QStringList serverLog = run.server->seen();
    EXPECT_LT(IndexOf(serverLog, "deal 2 "), IndexOf(serverLog, "frame 45 ")) << run.dumps();

    // The lobby asks the client to leave: the plug-in is stopped.
    run.lobby->write("post 0x400");
    ASSERT_TRUE(run.call("InitExit 0", kStartLimit)) << run.dumps();
    for (const QString& line : run.server->seen() + run.lobby->seen() + run.lobby->seenErrors()) {
        EXPECT_FALSE(line.startsWith("illegal:")) << line.toStdString();
        EXPECT_FALSE(line.contains("TICKET-123")) << line.toStdString();
    }
}

TEST(ItemPlugin, AFailingRecMsgDropsItsFrameAndTheNextItemMessageStillReachesThePlugin)
{
    PluginRun run("fail-once Rec_MSG 1\n");
    run.start(1);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(run.call("Initdll ")) << run.dumps();

    run.server->write("item 44 100=1");
    ASSERT_TRUE(run.call("Rec_MSG fails")) << run.dumps();
    ASSERT_TRUE(run.lobby->waitForErrorLine("frame 44 dropped", kStartLimit)) << run.dumps();
    run.server->write("item 44 100=2");
    ASSERT_TRUE(run.call("Rec_MSG 44")) << run.dumps();
    // The plug-in was never stopped on the way.
    EXPECT_TRUE(run.lobby->seenErrors().filter("testplugin: InitExit").isEmpty()) << run.dumps();
}

// A plug-in whose CheckSendBuff lets an int or a std::exception out of the C interface: the
// main loop's first call fails as a failing status would, so the client logs it once, stops the
// plug-in, asks it nothing more, and plays its hand.
class ThrowingPlugin : public ::testing::TestWithParam<const char*> {};

TEST_P(ThrowingPlugin, IsStoppedOnceAndTheClientPlaysOn)
{
    const std::string script = std::string("throw CheckSendBuff ") + GetParam() + "\n";
    PluginRun run(script.c_str());
    run.start(1);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(run.call("CheckSendBuff throws ")) << run.dumps();
    ASSERT_TRUE(run.call("InitExit 0")) << run.dumps();
    // The table goes on: the client is dealt its cards and plays its own turn.
    ASSERT_TRUE(run.server->waitForLine("deal 1 ", kStartLimit)) << run.dumps();
    ASSERT_TRUE(run.server->waitForLine("frame 3 seat " + run.seatBit + " ", kHandLimit)) << run.dumps();
    const QStringList log = run.lobby->seenErrors();
    EXPECT_EQ(log.filter("the plug-in is stopped").size(), 1) << run.dumps();
    EXPECT_EQ(log.filter("item plug-in").size(), 1) << run.dumps();
    EXPECT_EQ(log.filter("testplugin: CheckSendBuff throws").size(), 1) << run.dumps();
    EXPECT_TRUE(run.server->seen().filter(QRegularExpression("^lost ")).isEmpty()) << run.dumps();
}

INSTANTIATE_TEST_SUITE_P(Kinds, ThrowingPlugin, ::testing::Values("int", "exception"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST(ItemPlugin, AGroupWritablePluginIsRefusedAndTheHandGoesOnWithoutIt)
{
    PluginRun run;
    QFile::setPermissions(run.plugin, QFile::permissions(run.plugin) | QFile::WriteGroup);
    run.start(1);
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(run.lobby->waitForErrorLine("item plug-in refused: the plug-in file is writable by group or others",
                                            kStartLimit))
        << run.dumps();
    ASSERT_TRUE(run.server->waitForLine("deal 1 ", kStartLimit)) << run.dumps();
    ASSERT_TRUE(run.server->waitForLine("hand-end 1", kHandLimit)) << run.dumps();
    EXPECT_TRUE(run.lobby->seenErrors().filter("testplugin:").isEmpty()) << run.dumps();
}

}  // namespace
}  // namespace pexadu::e2e
