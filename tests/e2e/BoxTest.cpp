// The treasure-box phase end to end, all on 127.0.0.1: the lobby's stand-in starts the client
// with the plug-in switched on, the development server seats it with three bots and sends the
// item score message just before each hand's four results, and tools/testplugin runs with boxes
// and a prize for the own seat. The client logs the phase ("boxes: ..."), the board and its
// system lines, the plug-in every call it gets, all on the client's stderr in the order in which
// they happen; the lobby forwards it. One hand per case, with a player who stays at the table
// (the board then pops up) and whose own turns each run their three seconds out.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ProcessPeer.h"

namespace pexadu::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 60s;
// A hand with every own turn run out by the client's countdown.
constexpr auto kHandLimit = 300s;

// Boxes k = 0..14 at (262 + (k % 5) * 110, 480 + (k / 5) * 70), 80 x 60 table pixels: below the
// caption label, and below the details board that each finish shows in the table's middle; the
// own seat wins 1500 gold and two prize pieces; the count-up runs ten steps of 100 ms.
const char* const kBoxScript =
    "answer GetBaoInfo 1\n"
    "boxes 262 480 110 70 80 60\n"
    "centre 512 250\n"
    "label 512 100\n"
    "seat 0 480 600\n"
    "seat 1 60 300\n"
    "seat 2 480 60\n"
    "seat 3 900 300\n"
    "countup 100 10\n"
    "prize-size 40 40\n"
    "prize 0 测试者 钥匙一把|宝石两颗\n"
    "bonus 0 1500\n";
constexpr int kBoxLeft = 262, kBoxTop = 480, kBoxStep = 110, kBoxWidth = 80, kBoxHeight = 60;
constexpr int kCountUpSteps = 10;

// The table picture's place inside the framed window at full scale.
constexpr int kTableInWindowX = 8, kTableInWindowY = 20;

int Field(const QString& geometry, const char* name)
{
    const QRegularExpression re(QStringLiteral("%1=(-?\\d+)").arg(QLatin1String(name)));
    return re.match(geometry).captured(1).toInt();
}

struct BoxRun {
    QTemporaryDir runtime;
    QTemporaryDir programDir;
    QString client = programDir.path() + "/pexadu";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::unique_ptr<ProcessPeer> xvfb;
    QString display;
    std::unique_ptr<ProcessPeer> server;
    std::unique_ptr<ProcessPeer> lobby;
    QString seat;
    int windowLeft = 0, windowTop = 0;

    // The client and the plug-in in a folder of their own (the record file lives beside the
    // program), the plug-in's script, and a display: a real X server of the run's own, or none.
    BoxRun(const QString& script, bool onDisplay)
    {
        QFile::copy(BuildPath("app/pexadu"), client);
        QFile::setPermissions(client, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString tools = programDir.path() + "/plugin/tools";
        QDir().mkpath(tools);
        const auto shared = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                            QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QFile::setPermissions(programDir.path() + "/plugin", shared);
        QFile::setPermissions(tools, shared);
        QFile::copy(BuildPath("tools/testplugin/testplugin/Tessavo.so"), tools + "/Tessavo.so");
        QFile::setPermissions(tools + "/Tessavo.so", shared);
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // Two of the table's own pictures stand in for the plug-in's box and prize.
        const QString pictures = QStringLiteral(PEXADU_SOURCE_DIR "/resources/pictures/");
        QFile file(runtime.path() + "/plugin.script");
        file.open(QIODevice::WriteOnly);
        file.write((script + "picture box " + pictures + "details-icon.gif\npicture prize " + pictures +
                    "wealth-mark.gif\n")
                       .toUtf8());
        file.close();
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("PEXADU_DIALOGS", "log");
        environment.insert("PEXADU_TESTPLUGIN_SCRIPT", file.fileName());
        if (!onDisplay) {
            environment.insert("QT_QPA_PLATFORM", "offscreen");
            return;
        }
        // Xvfb picks a free display itself and names it on stdout.
        xvfb = std::make_unique<ProcessPeer>(
            "Xvfb", QStringList{"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (auto number = xvfb->waitForLine("", kLimit)) display = ":" + number->trimmed();
        environment.insert("DISPLAY", display);
        environment.insert("QT_QPA_PLATFORM", "xcb");
        // The keyboard library of the X platform reads past a string's end in a way the strict
        // string checks of the sanitizer report; the client's own code keeps them elsewhere.
        if (environment.contains("ASAN_OPTIONS"))
            environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":strict_string_checks=0");
    }

    std::string dumps() const
    {
        return ((server ? Dump(*server) : QString()) + "\n==\n" + (lobby ? Dump(*lobby) : QString())).toStdString();
    }

    // One hand: turns of 3 s (2 or less would count as 10 on the client), no away mode however
    // many time-outs, the deal a second after the table is full, quick bots, and a server that
    // waits a minute past the client's own countdown before it would play for it.
    void start()
    {
        server = std::make_unique<ProcessPeer>(
            BuildPath("tools/devserver/devserver"),
            QStringList{"--port", "0", "--turn-seconds", "3", "--timeout-limit", "0", "--start-seconds",
                        "1", "--bot-ms", "50", "--grace-seconds", "60", "--hands", "1", "--items", "1",
                        "--item-score", "1"},
            environment);
        auto listening = server->waitForLine("listening", kLimit);
        ASSERT_TRUE(listening);
        // Field 14 switches the plug-in on.
        const QString line = QStringLiteral("tester$TICKET-123$127.0.0.1$%1$测试厅$0$$0$$$0$Varlo山庄$$1$0$")
                                 .arg(listening->section(u' ', 1, 1));
        lobby = std::make_unique<ProcessPeer>(
            BuildPath("tools/lobby/lobby"),
            QStringList{"--caption", QStringLiteral("Varlo山庄"), "--client", client, "--", line}, environment);
        ASSERT_TRUE(lobby->started());
        auto seated = server->waitForLine(" client", kLimit);
        ASSERT_TRUE(seated) << dumps();
        seat = seated->section(u' ', 1, 1);
    }

    // The table window, once the full table has brought it forward: the seating and the
    // window's restore each minimise the lobby.
    void findWindow()
    {
        ASSERT_FALSE(display.isEmpty()) << "no X display";
        ASSERT_TRUE(lobby->waitForLine("0x112 0xf020", kLimit)) << dumps();
        ASSERT_TRUE(lobby->waitForLine("0x112 0xf020", kLimit)) << dumps();
        const QString window =
            RunOnDisplay(display, "xdotool", {"search", "--sync", "--onlyvisible", "--name", "^pexdu$"}).section('\n', 0, 0);
        ASSERT_FALSE(window.isEmpty()) << dumps();
        const QString geometry = RunOnDisplay(display, "xdotool", {"getwindowgeometry", "--shell", window});
        ASSERT_EQ(Field(geometry, "WIDTH"), 1040) << geometry.toStdString();
        windowLeft = Field(geometry, "X");
        windowTop = Field(geometry, "Y");
    }

    // A real left click at a point of the table picture.
    void clickTable(int x, int y) const
    {
        RunOnDisplay(display, "xdotool",
            {"mousemove", QString::number(windowLeft + kTableInWindowX + x),
             QString::number(windowTop + kTableInWindowY + y), "click", "1"});
    }

    std::optional<QString> clientLine(const QString& needle, std::chrono::milliseconds limit = kLimit)
    {
        return lobby->waitForErrorLine(needle, limit);
    }

    // The client's stderr lines that start with `start`.
    QStringList clientLines(const QString& start) const
    {
        QStringList out;
        for (const QString& line : lobby->seenErrors())
            if (line.startsWith(start)) out << line;
        return out;
    }

    // The record file's hand sections.
    int recordedHands() const
    {
        QFile file(programDir.path() + "/info.varlo");
        if (!file.open(QIODevice::ReadOnly)) return 0;
        const QString record = QString::fromLatin1(file.readAll());
        return static_cast<int>(
            record.count(QRegularExpression(QStringLiteral("^\\[juNum:[0-9]+\\]"), QRegularExpression::MultilineOption)));
    }
};

// The index of the first line at or after `from` that starts with `start`; -1 when none.
qsizetype Find(const QStringList& lines, const QString& start, qsizetype from)
{
    for (qsizetype i = std::max<qsizetype>(from, 0); i < lines.size(); ++i)
        if (lines[i].startsWith(start)) return i;
    return -1;
}

// Every line start found after the one before it.
void ExpectInOrder(const QStringList& lines, const QStringList& starts, const std::string& dump)
{
    qsizetype at = 0;
    for (const QString& start : starts) {
        const qsizetype found = Find(lines, start, at);
        ASSERT_GE(found, 0) << "missing in order: " << start.toStdString() << "\n" << dump;
        at = found + 1;
    }
}

// Everything after the item score message, common to both cases: the held fourth result, the
// box phase, the opening, the count-up in its ten steps with the prize text in the ticker, and
// only then the board, its system line, the record and the plug-in's next-hand call; then the
// continue countdown readies the client, and nothing was shown twice on the way.
void ExpectPhaseThenBoard(BoxRun& run, const QStringList& between)
{
    ASSERT_TRUE(run.server->waitForLine("ready " + run.seat, kLimit)) << run.dumps();
    const QStringList log = run.lobby->seenErrors();
    QStringList order = {"testplugin: Rec_MSG 46", "testplugin: InitShowEnd", "testplugin: GetScoreInfo 1",
                         "boxes: phase"};
    order << between;
    order << "testplugin: ShowGif 1 1"
          << "boxes: prize text -1";
    for (int step = 1; step <= kCountUpSteps; ++step) order << QStringLiteral("boxes: prize text %1").arg(step);
    order << QStringLiteral("ticker: 测试者1500金币") << QStringLiteral("钥匙一把") << QStringLiteral("宝石两颗")
          << "testplugin: ShowGif 1 0"
          << "score board shown" << QStringLiteral("sysmsg 0: 请点击【继续】按钮继续游戏！")
          << "testplugin: InitShowNext 0";
    ExpectInOrder(log, order, run.dumps());

    for (const char* once : {"testplugin: InitShowEnd", "testplugin: GetScoreInfo", "boxes: phase", "boxes: open",
                             "testplugin: ShowGif 1 1", "testplugin: ShowGif 1 0", "score board shown",
                             "testplugin: InitShowNext 0"})
        EXPECT_EQ(run.clientLines(once).size(), 1) << once << "\n" << run.dumps();
    EXPECT_EQ(run.clientLines(QStringLiteral("sysmsg 0: 请点击【继续】按钮继续游戏！")).size(), 1) << run.dumps();
    EXPECT_EQ(run.recordedHands(), 1);
    for (const QString& line : run.server->seen() + run.lobby->seen() + run.lobby->seenErrors()) {
        EXPECT_FALSE(line.startsWith("illegal:")) << line.toStdString();
        EXPECT_FALSE(line.startsWith("hand-abort")) << line.toStdString();
        EXPECT_FALSE(line.contains("TICKET-123")) << line.toStdString();
        EXPECT_FALSE(line.contains("frame ") && line.contains(" dropped: ")) << line.toStdString();
    }
}

TEST(Boxes, WithoutAClickTheOwnBoxOpensAfterTheFiveSecondCountdownAndTheBoardFollowsTheCountUp)
{
    BoxRun run(kBoxScript, false);
    run.start();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(run.server->waitForLine("hand-end 1", kHandLimit)) << run.dumps();
    ASSERT_TRUE(run.clientLine("testplugin: InitShowNext 0")) << run.dumps();
    const QString caption = QStringLiteral("boxes: caption 请选择一个宝箱打开 ");
    ExpectPhaseThenBoard(run, {caption + "4", caption + "3", caption + "2", caption + "1", caption + "0",
                               "boxes: open "});
    if (::testing::Test::HasFatalFailure()) return;
    // A random own box, and the countdown gone quiet once it opened.
    const QStringList opened = run.clientLines("boxes: open ");
    ASSERT_EQ(opened.size(), 1);
    const int box = opened.front().section(u' ', 2, 2).toInt();
    EXPECT_TRUE(box >= 0 && box <= 4) << opened.front().toStdString();
    EXPECT_EQ(run.clientLines("boxes: caption 请").size(), 5) << run.dumps();
    EXPECT_TRUE(run.clientLines("boxes: click").isEmpty()) << run.dumps();
}

TEST(Boxes, AClickOnABoxOpensItAtOnceAndTheBoardFollowsTheCountUp)
{
    // The plug-in holds the client on the first request after the score information: by then
    // the boxes stand on the table, and the player's click waits in the window's queue while
    // the countdown cannot move on.
    const int box = 3;
    QTemporaryDir pipes;
    const QString fifo = pipes.path() + "/release";
    BoxRun run(QString::fromUtf8(kBoxScript) + "once GetScoreInfo=1 kind 7\nhold GetSendBuff=7 " + fifo + "\n", true);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    run.start();
    if (::testing::Test::HasFatalFailure()) return;
    run.findWindow();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(run.server->waitForLine("hand-end 1", kHandLimit)) << run.dumps();
    ASSERT_TRUE(run.clientLine("testplugin: hold " + fifo)) << run.dumps();

    // Box 3's middle on the screen, from the window's place and the plug-in's geometry.
    run.clickTable(kBoxLeft + box * kBoxStep + kBoxWidth / 2, kBoxTop + kBoxHeight / 2);
    {
        const int fd = ::open(QFile::encodeName(fifo).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        ASSERT_GE(fd, 0) << run.dumps();
        EXPECT_EQ(::write(fd, "go\n", 3), 3);
        ::close(fd);
    }
    ASSERT_TRUE(run.clientLine("testplugin: released")) << run.dumps();
    ASSERT_TRUE(run.clientLine("testplugin: InitShowNext 0", kLimit)) << run.dumps();
    ExpectPhaseThenBoard(run, {"testplugin: released", QStringLiteral("boxes: click %1").arg(box),
                               QStringLiteral("boxes: open %1").arg(box)});
    if (::testing::Test::HasFatalFailure()) return;
    // The click opened the box before the countdown could, and the countdown said no more.
    const QStringList log = run.lobby->seenErrors();
    const qsizetype click = Find(log, "boxes: click", 0);
    EXPECT_LT(Find(log, QStringLiteral("boxes: caption 请选择一个宝箱打开 0"), 0), 0) << run.dumps();
    EXPECT_LT(Find(log, "boxes: caption", click), 0) << run.dumps();
    EXPECT_EQ(run.clientLines("boxes: click").size(), 1) << run.dumps();
}

}  // namespace
}  // namespace pexadu::e2e
