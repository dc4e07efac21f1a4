// Chat end to end under a virtual X display, with real input: the lobby's stand-in starts the
// client against the development server and its bots; xdotool types into the chat box and
// clicks the quick phrases; the server prints every chat it relays, the client logs its ticker,
// its bubbles and the voice files it plays, and a screenshot shows the bubble over the table.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <csignal>

#include "ProcessPeer.h"
#include "platform/Gbk.h"

namespace pexadu::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 60s;

QString BuiltClient() { return BuildPath("app/pexadu"); }
QString DevServer() { return BuildPath("tools/devserver/devserver"); }
QString Lobby() { return BuildPath("tools/lobby/lobby"); }

// A tool that ends by itself; its standard output, or nothing when it failed.
std::optional<QString> RunTool(const QString& program, const QStringList& arguments, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(program, arguments);
    if (!p.waitForFinished(int(std::chrono::milliseconds(kLimit).count())) || p.exitStatus() != QProcess::NormalExit ||
        p.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The share of light pixels (every channel above 190) in a rectangle of a screenshot.
double LightShare(const QImage& shot, const QRect& area)
{
    int light = 0, all = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x, ++all) {
            const QRgb p = shot.pixel(x, y);
            if (qRed(p) > 190 && qGreen(p) > 190 && qBlue(p) > 190) ++light;
        }
    return all == 0 ? 0 : double(light) / all;
}

struct ChatRun {
    QTemporaryDir runtime;
    QTemporaryDir programDir;
    QString client = programDir.path() + "/pexadu";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::unique_ptr<ProcessPeer> xvfb, server, lobby;
    QString seat, window;
    int x = 0, y = 0;
    long pid = 0;

    // Everything the peers printed so far, read up first.
    std::string dumps()
    {
        for (ProcessPeer* peer : {server.get(), lobby.get()}) {
            if (!peer) continue;
            peer->waitForLine(QStringLiteral("\x01"), 300ms);
            peer->waitForErrorLine(QStringLiteral("\x01"), 300ms);
        }
        return (environment.value("DISPLAY") + "\n" + Dump(*server) + "\n==\n" + (lobby ? Dump(*lobby) : QString()))
            .toStdString();
    }

    std::optional<QString> xdotool(const QStringList& arguments) { return RunTool("xdotool", arguments, environment); }

    void start()
    {
        // A display of the table's own size: no frame, full scale, the window at the corner.
        xvfb = std::make_unique<ProcessPeer>(
            "Xvfb", QStringList{"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"});
        ASSERT_TRUE(xvfb->started());
        auto display = xvfb->waitForLine("", kLimit);
        ASSERT_TRUE(display);
        environment.insert("DISPLAY", ":" + display->trimmed());
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("PEXADU_DIALOGS", "log");
        // libxkbcommon-x11 reads its key names with strndup past their ends, which ASan's strict
        // string checks report on every connection to a display; the rest of the checks stay.
        if (environment.contains("ASAN_OPTIONS"))
            environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":strict_string_checks=0");
        QFile::copy(BuiltClient(), client);
        QFile::setPermissions(client, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile phrases(programDir.path() + "/chat.ini");
        ASSERT_TRUE(phrases.open(QIODevice::WriteOnly));
        phrases.write(toGbk(QStringLiteral("[Phrase1]\r\nnum=2\r\n1=大家好\r\n2=快点吧\r\n[Phrase2]\r\nnum=1\r\n1=再见\r\n")));
        phrases.close();

        // No hand starts while the test runs: chat needs none.
        server = std::make_unique<ProcessPeer>(DevServer(), QStringList{"--port", "0", "--start-seconds", "3600"},
                                               environment);
        auto listening = server->waitForLine("listening", kLimit);
        ASSERT_TRUE(listening);
        const QString port = listening->section(u' ', 1, 1);
        const QString line = QStringLiteral("tester$TICKET-123$127.0.0.1$%1$测试厅$0$$0$$$0$Varlo山庄$$0$0$").arg(port);
        lobby = std::make_unique<ProcessPeer>(
            Lobby(), QStringList{"--caption", QStringLiteral("Varlo山庄"), "--client", client, "--", line}, environment);
        ASSERT_TRUE(lobby->started());
        auto seated = server->waitForLine(" client", kLimit);
        ASSERT_TRUE(seated) << dumps();
        seat = seated->section(u' ', 1, 1);
        // The full table brings the table window up, and the lobby's window is minimised.
        ASSERT_TRUE(lobby->waitForLine("0x112 0xf020", kLimit)) << dumps();
        auto found = xdotool({"search", "--sync", "--onlyvisible", "--class", "pexadu"});
        ASSERT_TRUE(found) << dumps();
        window = found->section(u'\n', 0, 0).trimmed();
        auto geometry = xdotool({"getwindowgeometry", "--shell", window});
        ASSERT_TRUE(geometry);
        const auto value = [&](const char* key) {
            return QRegularExpression(QStringLiteral("%1=(-?\\d+)").arg(key)).match(*geometry).captured(1).toInt();
        };
        x = value("X");
        y = value("Y");
        auto windowPid = xdotool({"getwindowpid", window});
        ASSERT_TRUE(windowPid);
        pid = windowPid->trimmed().toLong();
        ASSERT_GT(pid, 0);
        ASSERT_TRUE(xdotool({"windowfocus", "--sync", window}));
    }

    // A pointer click at a place of the table window, in its pixels.
    bool click(int px, int py, int repeat = 1)
    {
        return bool(xdotool({"mousemove", QString::number(x + px), QString::number(y + py), "click", "--repeat",
                             QString::number(repeat), "--delay", "1", "1"}));
    }

    // The relative seat of a server seat as the client sees it.
    int relative(int serverSeat) const { return (serverSeat - seat.toInt() + 4) % 4; }

    QImage screenshot(const QString& name)
    {
        const QString path = programDir.path() + "/" + name + ".png";
        if (!RunTool("import", {"-window", "root", path}, environment)) return {};
        return QImage(path);
    }
};

TEST(Chat, PlayersChatThroughTheServerWithRealInput)
{
    ChatRun run;
    run.start();
    if (::testing::Test::HasFatalFailure()) return;
    const QString own = run.seat;

    // The chat box takes the focus from a click; both lines are typed while the client is
    // stopped, so the second Enter reaches it well within the 800 ms of the first.
    ASSERT_TRUE(run.click(312 + 125, 732 + 16));
    ::kill(pid_t(run.pid), SIGSTOP);
    const bool typed = run.xdotool({"type", "--delay", "1", "hello"}) && run.xdotool({"key", "Return"}) &&
                       run.xdotool({"type", "--delay", "1", "again"}) && run.xdotool({"key", "Return"});
    ::kill(pid_t(run.pid), SIGCONT);
    ASSERT_TRUE(typed);
    ASSERT_TRUE(run.server->waitForLine("chat " + own + " list 0 phrase 0 whisper 0: tester说道： hello", kLimit))
        << run.dumps();
    ASSERT_TRUE(run.lobby->waitForErrorLine(QStringLiteral("你说道： hello"), kLimit)) << run.dumps();
    // The second Enter was refused as the keys came, before the first line's echo.
    const auto refused = [&] {
        return run.lobby->seenErrors().filter("a line sent too soon was dropped").size() == 1;
    };
    EXPECT_TRUE(refused() || run.lobby->waitForErrorLine("a line sent too soon was dropped", kLimit)) << run.dumps();

    // A bot's line with a filtered word shows without it.
    const int bot = (own.toInt() + 1) % 4;
    run.server->write(QStringLiteral("say %1 hello王八蛋world").arg(bot));
    auto filtered = run.lobby->waitForErrorLine(QStringLiteral("说道： helloworld"), kLimit);
    ASSERT_TRUE(filtered) << run.dumps();
    EXPECT_FALSE(filtered->contains(QStringLiteral("王八蛋")));

    // A bot's first-list phrase: a bubble over its seat and its voice file.
    const int r = run.relative(bot);
    const QRect bubbles[4] = {{100, 570, 174, 92}, {70, 200, 198, 92}, {410, 70, 208, 104}, {760, 200, 208, 104}};
    const QRect& place = bubbles[r];
    const QRect middle(place.x() + place.width() / 4, place.y() + place.height() / 3, place.width() / 2,
                       place.height() / 3);
    const QImage before = run.screenshot("before");
    ASSERT_FALSE(before.isNull());
    bool seen = false;
    for (int attempt = 0; attempt < 5 && !seen; ++attempt) {
        run.server->write(QStringLiteral("phrase %1 1 2").arg(bot));
        ASSERT_TRUE(run.lobby->waitForErrorLine(QStringLiteral("bubble %1 held").arg(r), kLimit)) << run.dumps();
        const QImage shot = run.screenshot(QStringLiteral("bubble-%1").arg(attempt));
        ASSERT_FALSE(shot.isNull());
        const QRect inside = middle.translated(run.x, run.y);
        seen = LightShare(shot, inside) > 0.5 && LightShare(shot, inside) - LightShare(before, inside) > 0.3;
    }
    EXPECT_TRUE(seen) << "no bubble over relative seat " << r;
    // The voice is asked for as the phrase arrives, before the bubble has faded in.
    const QStringList voices = run.lobby->seenErrors().filter("phrase voice: ");
    ASSERT_FALSE(voices.isEmpty()) << run.dumps();
    const QString* voice = &voices.front();
    EXPECT_TRUE(QRegularExpression("/common/halsted/v27[0-9]+[01][23]a2\\.wav$").match(*voice).hasMatch())
        << voice->toStdString();

    // A double-click on the first phrase of the first list reaches the server with its numbers.
    ASSERT_TRUE(run.click(640 + 28, 659 + 6));
    const int left = int(0.3f * 1024) + 8, top = int(0.66f * 768) + 16;
    ASSERT_TRUE(run.click(left + 40, top + 9, 2));
    ASSERT_TRUE(run.server->waitForLine("chat " + own + " list 1 phrase 1 whisper 0: tester说道： 大家好", kLimit))
        << run.dumps();

    // A chat frame tagged as an item record shows nothing; the system line behind it does.
    run.server->write(QStringLiteral("item-chat 272 道具消息"));
    run.server->write(QStringLiteral("system 标记结束"));
    ASSERT_TRUE(run.lobby->waitForErrorLine(QStringLiteral("标记结束"), kLimit)) << run.dumps();
    for (const QString& l : run.lobby->seenErrors()) EXPECT_FALSE(l.contains(QStringLiteral("道具消息"))) << l.toStdString();

    // The line typed too soon never reached the server, which heard the phrase after it.
    for (const QString& l : run.server->seen()) {
        EXPECT_FALSE(l.contains("again")) << l.toStdString();
        EXPECT_FALSE(l.startsWith("illegal:")) << l.toStdString();
    }
    for (const QString& l : run.server->seen() + run.lobby->seen() + run.lobby->seenErrors())
        EXPECT_FALSE(l.contains("TICKET-123")) << l.toStdString();
}

// Two clients of the demo's kind, each started by its own lobby stand-in, at one table with two
// bots: what each player types reaches the other through the server.
TEST(Chat, TwoClientsChatThroughTheServer)
{
    auto xvfb = std::make_unique<ProcessPeer>(
        "Xvfb", QStringList{"-displayfd", "1", "-screen", "0", "1024x768x24", "-nolisten", "tcp", "-noreset"});
    auto display = xvfb->waitForLine("", kLimit);
    ASSERT_TRUE(display);
    struct Player {
        QTemporaryDir runtime, programDir;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        std::unique_ptr<ProcessPeer> lobby;
    } players[2];
    auto server = std::make_unique<ProcessPeer>(DevServer(),
                                                QStringList{"--port", "0", "--bots", "2", "--start-seconds", "3600"});
    auto listening = server->waitForLine("listening", kLimit);
    ASSERT_TRUE(listening);
    const QString port = listening->section(u' ', 1, 1);
    const char* const accounts[2] = {"alice", "bob"};
    for (int i = 0; i < 2; ++i) {
        Player& p = players[i];
        p.environment.insert("DISPLAY", ":" + display->trimmed());
        p.environment.insert("QT_QPA_PLATFORM", "xcb");
        p.environment.insert("XDG_RUNTIME_DIR", p.runtime.path());
        p.environment.insert("PEXADU_DIALOGS", "log");
        if (p.environment.contains("ASAN_OPTIONS"))
            p.environment.insert("ASAN_OPTIONS", p.environment.value("ASAN_OPTIONS") + ":strict_string_checks=0");
        const QString client = p.programDir.path() + "/pexadu";
        QFile::copy(BuiltClient(), client);
        QFile::setPermissions(client, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(p.runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString line = QStringLiteral("%1$T-%2$127.0.0.1$%3$测试厅$0$$0$$$0$Varlo山庄$$0$0$")
                                 .arg(QString::fromLatin1(accounts[i]), QString::number(i), port);
        p.lobby = std::make_unique<ProcessPeer>(
            Lobby(), QStringList{"--caption", QStringLiteral("Varlo山庄"), "--client", client, "--", line},
            p.environment);
        ASSERT_TRUE(server->waitForLine(" client", kLimit)) << Dump(*server).toStdString();
    }
    for (Player& p : players) ASSERT_TRUE(p.lobby->waitForLine("0x112 0xf020", kLimit)) << Dump(*p.lobby).toStdString();
    // Both windows, once the display shows both: a busy display may map the second one later.
    QStringList windows;
    for (const auto until = std::chrono::steady_clock::now() + kLimit;
         windows.size() < 2 && std::chrono::steady_clock::now() < until;) {
        if (!windows.isEmpty()) players[0].lobby->waitForLine("never printed", 200ms);
        auto found = RunTool("xdotool", {"search", "--sync", "--onlyvisible", "--class", "pexadu"}, players[0].environment);
        ASSERT_TRUE(found);
        windows = found->split(u'\n', Qt::SkipEmptyParts);
    }
    ASSERT_EQ(windows.size(), 2) << windows.join(' ').toStdString();

    // Each window in turn comes to the front and its player types a line; the server's line
    // tells whose window it was, and the other player's ticker shows it.
    QStringList said;
    for (int w = 0; w < 2; ++w) {
        const QString text = QStringLiteral("line%1").arg(w);
        const QProcessEnvironment& env = players[0].environment;
        ASSERT_TRUE(RunTool("xdotool", {"windowraise", windows[w]}, env));
        ASSERT_TRUE(RunTool("xdotool", {"windowfocus", "--sync", windows[w]}, env));
        ASSERT_TRUE(RunTool("xdotool", {"mousemove", "437", "748", "click", "1"}, env));
        ASSERT_TRUE(RunTool("xdotool", {"type", "--delay", "1", text}, env));
        ASSERT_TRUE(RunTool("xdotool", {"key", "Return"}, env));
        auto heard = server->waitForLine("说道： " + text, kLimit);
        ASSERT_TRUE(heard) << Dump(*server).toStdString();
        said << heard->section(u':', 1).trimmed();
    }
    ASSERT_EQ(said.size(), 2);
    ASSERT_NE(said[0].left(3), said[1].left(3)) << "both lines came from one client";
    for (int i = 0; i < 2; ++i) {
        const QString other = QString::fromLatin1(accounts[1 - i]);
        for (const QString& line : said) {
            if (!line.startsWith(other)) continue;
            EXPECT_TRUE(players[i].lobby->waitForErrorLine("ticker: " + line, kLimit))
                << Dump(*players[i].lobby).toStdString();
        }
    }
}

}  // namespace
}  // namespace pexadu::e2e
