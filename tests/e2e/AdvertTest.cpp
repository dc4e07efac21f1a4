// Room notices end to end, all on 127.0.0.1: a web server of ours serves the advertisement
// pages, the lobby's stand-in starts the client against the development server, and the
// server's commands send gold changes, gold-outs and a forced exit while a hand runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QMap>
#include <QPoint>
#include <QTemporaryDir>

#include "ProcessPeer.h"

namespace pexadu::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartLimit = 60s;
constexpr auto kHandLimit = 150s;

QString Source(const QString& relative) { return QStringLiteral(PEXADU_SOURCE_DIR "/") + relative; }

struct Sandbox {
    QTemporaryDir runtime;
    QTemporaryDir programDir;
    QTemporaryDir pages;
    QString client = programDir.path() + "/pexadu";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    Sandbox()
    {
        QFile::copy(BuildPath("app/pexadu"), client);
        QFile::setPermissions(client, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("PEXADU_DIALOGS", "log");
        for (const char* name : {"ad.html", "ad.html.gamead"})
            QFile::copy(Source(QStringLiteral("tools/pageserver/demo/") + name), pages.path() + "/" + name);
    }
};

struct AdvertRun {
    Sandbox sandbox;
    std::unique_ptr<ProcessPeer> pages;
    std::unique_ptr<ProcessPeer> server;
    std::unique_ptr<ProcessPeer> lobby;
    QString pagesBase;
    int seat = -1;

    void start(const QStringList& serverOptions)
    {
        pages = std::make_unique<ProcessPeer>("python3", QStringList{Source("tools/pageserver/pageserver.py"),
                                                                     sandbox.pages.path()});
        auto port = pages->waitForLine("port ", kStartLimit);
        ASSERT_TRUE(port) << Dump(*pages).toStdString();
        pagesBase = "http://127.0.0.1:" + port->section(u' ', 1, 1);
        server = std::make_unique<ProcessPeer>(
            BuildPath("tools/devserver/devserver"),
            QStringList{"--port", "0", "--ad-url", pagesBase + "/ad.html"} + serverOptions, sandbox.environment);
        auto listening = server->waitForLine("listening", kStartLimit);
        ASSERT_TRUE(listening);
        const QString line = QStringLiteral("tester$TICKET-123$127.0.0.1$%1$测试厅$0$$0$$$0$Varlo山庄$$0$0$")
                                 .arg(listening->section(u' ', 1, 1));
        lobby = std::make_unique<ProcessPeer>(
            BuildPath("tools/lobby/lobby"),
            QStringList{"--caption", QStringLiteral("Varlo山庄"), "--client", sandbox.client, "--", line},
            sandbox.environment);
        ASSERT_TRUE(lobby->started());
        auto seated = server->waitForLine(" client", kStartLimit);
        ASSERT_TRUE(seated) << dumps();
        seat = seated->section(u' ', 1, 1).toInt();
    }
    int botSeat() const { return (seat + 1) % 4; }
    QString bit(int s) const { return QString::number(1 << s); }
    std::string dumps() const
    {
        return (Dump(*pages) + "\n==\n" + Dump(*server) + "\n==\n" + Dump(*lobby)).toStdString();
    }
};

TEST(Advert, PagesGoldChangesABotsGoldOutAndAForcedExitOverTwoHands)
{
    AdvertRun run;
    // The server waits a minute past a turn before it plays for the client: the client's own
    // countdown answers first, however slowly a busy machine lets it take its frames.
    run.start({"--seat-change", "armed", "--wealth-multiple", "5", "--turn-seconds", "3", "--timeout-limit", "1",
               "--start-seconds", "1", "--bot-ms", "50", "--grace-seconds", "60", "--hands", "2"});
    if (::testing::Test::HasFatalFailure()) return;
    // The login reply names the page; the corner view fetches it.
    ASSERT_TRUE(run.pages->waitForLine("GET /ad.html 200", kStartLimit)) << run.dumps();

    ASSERT_TRUE(run.server->waitForLine("deal 1 ", kStartLimit)) << run.dumps();
    ASSERT_TRUE(run.server->waitForLine("turn ", kStartLimit)) << run.dumps();
    // Gold changes of the own seat and of a bot; the frames are taken and the hand goes on.
    run.server->write(QStringLiteral("gold %1 -300").arg(run.seat));
    run.server->write(QStringLiteral("gold %1 250").arg(run.botSeat()));
    ASSERT_TRUE(run.server->waitForLine(QStringLiteral("gold %1 250").arg(run.botSeat()), kStartLimit));
    ASSERT_TRUE(run.server->waitForLine("hand-end 1", kHandLimit)) << run.dumps();

    // The room information after the deal armed the seat-change display; the continue
    // countdown shows it, and its view fetches the game page.
    ASSERT_TRUE(run.pages->waitForLine("GET /ad.html.gamead 200", kStartLimit)) << run.dumps();
    ASSERT_TRUE(run.server->waitForLine(QStringLiteral("ready %1").arg(run.seat), kStartLimit)) << run.dumps();

    // A bot's gold-out in the next hand: one ticker line, and the hand goes on to its end.
    ASSERT_TRUE(run.server->waitForLine("deal 2 ", kStartLimit)) << run.dumps();
    ASSERT_TRUE(run.server->waitForLine("turn ", kStartLimit)) << run.dumps();
    run.server->write("gold-out " + run.bit(run.botSeat()));
    auto ticker = run.lobby->waitForErrorLine(QStringLiteral("金币不够，退出游戏！"), kStartLimit);
    ASSERT_TRUE(ticker) << run.dumps();
    EXPECT_TRUE(ticker->contains(QStringLiteral("玩家机器人"))) << ticker->toStdString();
    ASSERT_TRUE(run.server->waitForLine("hand-end 2", kHandLimit)) << run.dumps();

    // A forced exit with markup: the dialog shows the text as it stands, and the link stays up
    // (a later notice still reaches the ticker).
    run.server->write(QStringLiteral("forced-exit <b>请离开</b> & 再见"));
    auto dialog = run.lobby->waitForErrorLine("dialog frmOtherExit:", kStartLimit);
    ASSERT_TRUE(dialog) << run.dumps();
    EXPECT_EQ(*dialog, QStringLiteral("dialog frmOtherExit: <b>请离开</b> & 再见"));
    run.server->write("gold-out " + run.bit((run.seat + 2) % 4));
    ASSERT_TRUE(run.lobby->waitForErrorLine(QStringLiteral("金币不够，退出游戏！"), kStartLimit)) << run.dumps();

    for (const QString& line : run.server->seen()) {
        EXPECT_FALSE(line.startsWith("illegal:")) << line.toStdString();
        EXPECT_FALSE(line.startsWith(QStringLiteral("lost %1").arg(run.seat))) << line.toStdString();
    }
    for (const QString& line : run.lobby->seenErrors()) EXPECT_FALSE(line.contains("dropped")) << line.toStdString();
    // Nothing but pages over http reached the page server.
    for (const QString& line : run.pages->seen()) {
        if (!line.startsWith("port ")) {
            EXPECT_TRUE(line.startsWith("GET /ad.html")) << line.toStdString();
        }
    }
}

TEST(Advert, TheOwnGoldOutClosesTheLinkWithoutALeaveFrame)
{
    AdvertRun run;
    run.start({"--start-seconds", "3600"});
    if (::testing::Test::HasFatalFailure()) return;
    // Seated, with the other seats' information in: the client has taken its own seat.
    ASSERT_TRUE(run.pages->waitForLine("GET /ad.html 200", kStartLimit)) << run.dumps();
    run.server->write(QStringLiteral("gold-out %1 %1").arg(run.bit(run.seat)));
    auto dialog = run.lobby->waitForErrorLine("dialog frmOtherExit:", kStartLimit);
    ASSERT_TRUE(dialog) << run.dumps();
    EXPECT_EQ(*dialog, QStringLiteral("dialog frmOtherExit: 您的金币不够，请更换房间或充值后继续游戏！"));
    ASSERT_TRUE(run.server->waitForLine(QStringLiteral("lost %1").arg(run.seat), kStartLimit)) << run.dumps();
    // A leave frame would have come before the close.
    for (const QString& line : run.server->seen()) {
        EXPECT_FALSE(line.startsWith("frame 16 ")) << line.toStdString();
        EXPECT_FALSE(line.startsWith("left ")) << line.toStdString();
    }
}

// xdotool's answer, or nothing when it fails or does not end in time.
std::optional<QString> XDoTool(const QProcessEnvironment& environment, const QStringList& arguments)
{
    QProcess tool;
    tool.setProcessEnvironment(environment);
    tool.start("xdotool", arguments);
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput());
}

TEST(Advert, TheForcedExitsDialogOkClosesTheLinkAndRestoresTheLobby)
{
    // A display of our own, so that the click is a real one.
    ProcessPeer display("Xvfb", {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    auto number = display.waitForLine("", kStartLimit);
    ASSERT_TRUE(number && !number->isEmpty());
    AdvertRun run;
    run.sandbox.environment.insert("DISPLAY", ":" + *number);
    run.sandbox.environment.insert("QT_QPA_PLATFORM", "xcb");
    // The X keyboard library hands strndup a field without its terminating zero, which the
    // sanitizer's strict string checks take for an overflow; the rest of its checks stay on.
    const QString sanitizer = run.sandbox.environment.value("ASAN_OPTIONS");
    if (!sanitizer.isEmpty()) run.sandbox.environment.insert("ASAN_OPTIONS", sanitizer + ":strict_string_checks=0");
    run.start({"--start-seconds", "3600"});
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(run.pages->waitForLine("GET /ad.html 200", kStartLimit)) << run.dumps();
    ASSERT_TRUE(run.lobby->waitForLine("0xf120", kStartLimit)) << run.dumps();  // start-up's restore

    run.server->write("forced-exit bye");
    ASSERT_TRUE(run.lobby->waitForErrorLine("dialog frmOtherExit: bye", kStartLimit)) << run.dumps();
    // The dialog is the client's small window; its OK button stands at 48, 112, 70 x 30. It is
    // looked for until it is mapped, however long a busy machine takes to show it.
    std::optional<QPoint> ok;
    for (const auto until = std::chrono::steady_clock::now() + kStartLimit;
         !ok && std::chrono::steady_clock::now() < until;) {
        const auto windows = XDoTool(run.sandbox.environment, {"search", "--onlyvisible", "--classname", "pexadu"});
        for (const QString& id : windows ? windows->split('\n', Qt::SkipEmptyParts) : QStringList{}) {
            const auto shell = XDoTool(run.sandbox.environment, {"getwindowgeometry", "--shell", id});
            if (!shell) continue;
            QMap<QString, int> g;
            for (const QString& line : shell->split('\n', Qt::SkipEmptyParts))
                g[line.section('=', 0, 0)] = line.section('=', 1).toInt();
            if (g["WIDTH"] > 0 && g["WIDTH"] < 400 && g["HEIGHT"] < 300) ok = QPoint(g["X"] + 48 + 35, g["Y"] + 112 + 15);
        }
        if (!ok) run.lobby->waitForLine("never printed", 100ms);
    }
    ASSERT_TRUE(ok) << run.dumps();
    ASSERT_TRUE(XDoTool(run.sandbox.environment,
                        {"mousemove", "--sync", QString::number(ok->x()), QString::number(ok->y())}));
    ASSERT_TRUE(XDoTool(run.sandbox.environment, {"click", "1"}));

    // The table is left: the link closes (no leave frame: the OK returns to idle) and the lobby
    // window comes back.
    ASSERT_TRUE(run.server->waitForLine(QStringLiteral("lost %1").arg(run.seat), kStartLimit)) << run.dumps();
    ASSERT_TRUE(run.lobby->waitForLine("0xf120", kStartLimit)) << run.dumps();
    for (const QString& line : run.server->seen()) EXPECT_FALSE(line.startsWith("frame 16 ")) << line.toStdString();
}

}  // namespace
}  // namespace pexadu::e2e
