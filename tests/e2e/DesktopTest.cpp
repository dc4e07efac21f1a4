// The table window on a real X display (Xvfb at 1280 x 1024) with real input from xdotool, all
// on 127.0.0.1: the lobby's stand-in starts the client against the development server, whose
// own time-out limit is off, so that only the player's keys send the client away. The painted
// frame, F1 on the table, the frame's minimise picture, Esc with the exit dialog's OK, the
// information card and the details board under the pointer, and the window closed as a window
// manager closes it; screenshots are kept in the build.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "ProcessPeer.h"

namespace pexadu::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 60s;
// A whole hand with the client's turns run out at once, and the others' cards sliding in.
constexpr auto kHandLimit = 150s;

QString Source(const QString& relative) { return QStringLiteral(PEXADU_SOURCE_DIR "/") + relative; }

bool Near(QRgb pixel, QRgb want, int tolerance = 24)
{
    return std::abs(qRed(pixel) - qRed(want)) <= tolerance && std::abs(qGreen(pixel) - qGreen(want)) <= tolerance &&
           std::abs(qBlue(pixel) - qBlue(want)) <= tolerance;
}

class Desktop {
public:
    Desktop()
    {
        // Xvfb picks a free display itself and names it on stdout.
        xvfb_ = std::make_unique<ProcessPeer>(
            "Xvfb", QStringList{"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
        if (auto number = xvfb_->waitForLine("", kLimit)) display_ = ":" + number->trimmed();
    }
    const QString& display() const { return display_; }
    QString run(const QString& program, const QStringList& arguments) const { return RunOnDisplay(display_, program, arguments); }

    // The screen as a picture, taken into the run's own folder, so that another run of the same
    // test at the same time cannot hand over its picture; a copy is kept in the build.
    QImage screenshot(const QString& name) const
    {
        const QString file = shots_.path() + "/" + name + ".png";
        QFile::remove(file);
        run("import", {"-window", "root", file});
        const QImage shot(file);
        const QString dir = BuildPath("e2e-screenshots");
        QDir().mkpath(dir);
        QFile::remove(dir + "/" + name + ".png");
        QFile::copy(file, dir + "/" + name + ".png");
        return shot;
    }

private:
    std::unique_ptr<ProcessPeer> xvfb_;
    QString display_;
    QTemporaryDir shots_;
};

// The table's bare middle, clear of cards, columns and buttons.
constexpr int kTableX = 8 + 512;
constexpr int kTableY = 20 + 250;

struct Table {
    Desktop desktop;
    QTemporaryDir runtime;
    QTemporaryDir tmp;
    QTemporaryDir programDir;
    std::unique_ptr<ProcessPeer> server;
    std::unique_ptr<ProcessPeer> lobby;
    QString seat, seatBit, window;
    int left = 0, top = 0;

    std::string dumps() const
    {
        QString all;
        for (const ProcessPeer* p : {server.get(), lobby.get()})
            if (p) all += p->seen().join('\n') + "\n--\n" + p->seenErrors().join('\n') + "\n==\n";
        return all.toStdString();
    }

    // The client seated with three bots; its window found once the table is full and the
    // window has come forward (the lobby is minimised for it).
    void start(const QStringList& serverOptions)
    {
        ASSERT_FALSE(desktop.display().isEmpty()) << "no X display";
        const QString client = programDir.path() + "/pexadu";
        QFile::copy(BuildPath("app/pexadu"), client);
        QFile::setPermissions(client, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", runtime.path());
        env.insert("TMPDIR", tmp.path());
        env.insert("DISPLAY", desktop.display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("PEXADU_DIALOGS", "log");
        // The keyboard library of the X platform reads past a string's end in a way the strict
        // string checks of the sanitizer report; the client's own code keeps them elsewhere.
        if (env.contains("ASAN_OPTIONS"))
            env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":strict_string_checks=0");
        server = std::make_unique<ProcessPeer>(BuildPath("tools/devserver/devserver"),
                                               QStringList{"--port", "0", "--bot-ms", "50", "--hands", "1",
                                                           "--timeout-limit", "0"} + serverOptions,
                                               env);
        auto listening = server->waitForLine("listening", kLimit);
        ASSERT_TRUE(listening);
        const QString line = QStringLiteral("tester$TICKET-9$127.0.0.1$%1$测试厅$0$$0$$$0$Varlo山庄$$0$0$")
                                 .arg(listening->section(u' ', 1, 1));
        lobby = std::make_unique<ProcessPeer>(BuildPath("tools/lobby/lobby"),
                                              QStringList{"--caption", QStringLiteral("Varlo山庄"), "--client", client,
                                                          "--", line},
                                              env);
        auto seated = server->waitForLine(" client", kLimit);
        ASSERT_TRUE(seated) << dumps();
        seat = seated->section(u' ', 1, 1);
        seatBit = QString::number(1 << seat.toInt());
        // The full table brings the window forward: the seating and the window's restore each
        // minimise the lobby, both before the client handles any input.
        ASSERT_TRUE(lobby->waitForLine("0x112 0xf020", kLimit)) << dumps();
        ASSERT_TRUE(lobby->waitForLine("0x112 0xf020", kLimit)) << dumps();
        window = desktop.run("xdotool", {"search", "--sync", "--onlyvisible", "--name", "^pexdu$"}).section('\n', 0, 0);
        ASSERT_FALSE(window.isEmpty()) << dumps();
        const QString geometry = desktop.run("xdotool", {"getwindowgeometry", "--shell", window});
        const auto field = [&](const char* name) { return Field(geometry, name); };
        readPlace();
        ASSERT_EQ(field("WIDTH"), 1040) << geometry.toStdString();
        ASSERT_EQ(field("HEIGHT"), 796) << geometry.toStdString();
    }

    static int Field(const QString& geometry, const char* name)
    {
        const QRegularExpression re(QStringLiteral("%1=(-?\\d+)").arg(QLatin1String(name)));
        return re.match(geometry).captured(1).toInt();
    }
    void readPlace()
    {
        const QString geometry = desktop.run("xdotool", {"getwindowgeometry", "--shell", window});
        left = Field(geometry, "X");
        top = Field(geometry, "Y");
    }
    bool waitForPlace(int x, int y)
    {
        const auto until = std::chrono::steady_clock::now() + kLimit;
        while (std::chrono::steady_clock::now() < until) {
            readPlace();
            if (left == x && top == y) return true;
            lobby->waitForLine("never printed", 200ms);
        }
        return false;
    }

    // Real pointer and keys, in window pixels.
    void moveTo(int x, int y) { desktop.run("xdotool", {"mousemove", QString::number(left + x), QString::number(top + y)}); }
    void click(int x, int y)
    {
        moveTo(x, y);
        desktop.run("xdotool", {"click", "1"});
    }
    void key(const QString& name) { desktop.run("xdotool", {"key", name}); }

    // Screenshots until the pixel at a window point is near the colour (or no longer near it),
    // or the limit.
    QImage waitForPixel(const QString& name, int x, int y, QRgb colour, bool near = true)
    {
        const auto until = std::chrono::steady_clock::now() + kLimit;
        QImage shot;
        while (std::chrono::steady_clock::now() < until) {
            shot = desktop.screenshot(name);
            if (!shot.isNull() && Near(shot.pixel(left + x, top + y), colour) == near) return shot;
            lobby->waitForLine("never printed", 200ms);
        }
        ADD_FAILURE() << name.toStdString() << ": pixel at " << x << "," << y << " is "
                      << std::hex << (shot.isNull() ? 0 : shot.pixel(left + x, top + y));
        return shot;
    }

    int countLobby(const QString& line) const { return static_cast<int>(lobby->seen().count(line)); }

    // The hand dealt and taken by the client. The server's line says only that the deal went
    // out: the client takes its frames on its own ticks, and a deal it takes after a key or a
    // click would undo what they did (a deal closes the exit dialog). It tells the lobby as it
    // takes the deal, so input sent after that message comes after the deal.
    void waitForDeal(int hand)
    {
        ASSERT_TRUE(server->waitForLine(QStringLiteral("deal %1 ").arg(hand), kLimit)) << dumps();
        ASSERT_TRUE(lobby->waitForLine("0x467", kLimit)) << dumps();
    }

    // The keyboard focus on the table window, then a click on the table's bare middle, which
    // gives the table its own focus. The window's activation hands the focus to the chat box;
    // with the focus set and confirmed first, that activation comes before the click, never
    // between the click and a key that follows it.
    void focusTable()
    {
        ASSERT_EQ(desktop.run("xdotool", {"windowfocus", "--sync", window, "getwindowfocus"}), window) << dumps();
        click(kTableX, kTableY);
    }
};

QRgb PictureAt(const char* picture, int x, int y)
{
    return QImage(Source(QStringLiteral("resources/pictures/%1.gif").arg(QLatin1String(picture)))).pixel(x, y);
}

TEST(Desktop, F1OnTheTableSendsTheClientAwayAndItsTurnsRunOutAtOnce)
{
    Table t;
    // Turns of 30 s and no grace: a client that was not away would be timed out by the server
    // before its own countdown played, while an away client answers at once, well within a turn
    // even when it gets little of a busy machine. The first hand waits until F1 has taken
    // effect: the server deals it on its start command, whatever time the start-up, the clicks
    // and F1 took.
    t.start({"--turn-seconds", "30", "--grace-seconds", "0", "--start-seconds", "3600"});
    if (::testing::Test::HasFatalFailure()) return;
    // The painted frame: its caption bar in the skin's colours.
    t.waitForPixel("frame", 500, 10, PictureAt("skin", 12, 10));
    const int minimisedBefore = t.countLobby("0x112 0xf020");
    t.focusTable();
    if (::testing::Test::HasFatalFailure()) return;
    t.key("F1");
    ASSERT_TRUE(t.lobby->waitForLine("0x112 0xf020", kLimit)) << t.dumps();
    EXPECT_EQ(t.countLobby("0x112 0xf020"), minimisedBefore + 1);
    EXPECT_TRUE(t.server->seen().filter(QRegularExpression("^deal ")).isEmpty()) << t.dumps();
    t.server->write("start");
    ASSERT_TRUE(t.server->waitForLine("deal 1", kLimit)) << t.dumps();
    ASSERT_TRUE(t.server->waitForLine("hand-end 1", kHandLimit)) << t.dumps();
    int own = 0;
    for (const QString& line : t.server->seen()) {
        EXPECT_NE(line, "timeout " + t.seat) << t.dumps();
        if (line.startsWith("frame 3 seat " + t.seatBit + " ")) ++own;
    }
    EXPECT_GT(own, 0);
}

TEST(Desktop, TheCardTheBoardAndTheMinimisePictureUnderThePointer)
{
    Table t;
    // Turns of 5 s that the server waits a minute past: the client's own countdown plays each
    // of them before the server would, however slowly a busy machine lets it take its frames.
    t.start({"--turn-seconds", "5", "--grace-seconds", "60", "--start-seconds", "1"});
    if (::testing::Test::HasFatalFailure()) return;
    t.waitForDeal(1);
    if (::testing::Test::HasFatalFailure()) return;
    // Over the left bot's portrait: its card beside the seat, 0.11 of the window's height down.
    t.moveTo(kTableX, kTableY);
    t.moveTo(8 + 7 + 40, 20 + 15 + 45);
    t.waitForPixel("information-card", 200, 108 + 10, PictureAt("information-card", 200 - 8, 10));
    // Over the details icon after the deal: the board centred on the window.
    t.moveTo(8 + 45, 20 + 635);
    const int boardLeft = (1040 - 318) / 2, boardTop = (796 - 184) / 2;
    t.waitForPixel("details-board", boardLeft + 300, boardTop + 176, PictureAt("details-board", 300, 176));
    // The minimise picture: away without a word to the lobby.
    const int minimised = t.countLobby("0x112 0xf020");
    t.click(1040 - 580 / 15 + 8, 2 + 8);
    // It closes the card and hides the board.
    t.waitForPixel("minimised", boardLeft + 300, boardTop + 176, PictureAt("details-board", 300, 176), false);
    ASSERT_TRUE(t.server->waitForLine("hand-end 1", kHandLimit)) << t.dumps();
    EXPECT_EQ(t.countLobby("0x112 0xf020"), minimised) << t.dumps();
    EXPECT_FALSE(t.server->seen().contains("timeout " + t.seat)) << t.dumps();
}

TEST(Desktop, EscThenTheExitDialogsOkLeavesTheTableAndRestoresTheLobby)
{
    Table t;
    t.start({"--turn-seconds", "5", "--grace-seconds", "10", "--start-seconds", "1"});
    if (::testing::Test::HasFatalFailure()) return;
    // The deal taken before Esc: a deal taken after it would close the dialog again.
    t.waitForDeal(1);
    if (::testing::Test::HasFatalFailure()) return;
    // Dragged by the caption strip (the window follows the pointer itself where no window
    // manager moves it); the dialog then opens centred on the window's new place.
    t.moveTo(200, 10);
    t.desktop.run("xdotool", {"mousedown", "1"});
    t.moveTo(230, 30);
    t.moveTo(260, 50);
    t.desktop.run("xdotool", {"mouseup", "1"});
    const int oldLeft = t.left, oldTop = t.top;
    ASSERT_TRUE(t.waitForPlace(oldLeft + 60, oldTop + 40)) << t.left << "," << t.top;
    t.focusTable();
    if (::testing::Test::HasFatalFailure()) return;
    t.key("Escape");
    // The dialog centred on the window; its OK picture at (56, 112) inside it.
    const int dialogLeft = (1040 - 320) / 2, dialogTop = (796 - 180) / 2;
    t.waitForPixel("exit-dialog", dialogLeft + 300, dialogTop + 170, PictureAt("exit-dialog", 300, 170));
    t.click(dialogLeft + 56 + 30, dialogTop + 112 + 15);
    ASSERT_TRUE(t.server->waitForLine("left " + t.seat, kLimit)) << t.dumps();
    EXPECT_TRUE(t.lobby->waitForLine("0x112 0xf120", kLimit)) << t.dumps();
}

TEST(Desktop, TheWindowClosedAsAWindowManagerClosesItEndsTheClientInOrderWithNoPictureFolderLeft)
{
    Table t;
    t.start({"--start-seconds", "3600"});
    if (::testing::Test::HasFatalFailure()) return;
    t.desktop.run(BuildPath("tests/e2e/close_window"), {t.window});
    // The orderly shutdown's end, and then the stand-in's, which ends with its client.
    ASSERT_TRUE(t.lobby->waitForErrorLine("pexadu: ending (0): the table window was closed", kLimit)) << t.dumps();
    ASSERT_TRUE(t.lobby->waitForExit(kLimit)) << t.dumps();
    // The sound library's "pulse" is made in a runtime folder that has none yet, as this fresh one.
    const auto entries = [](const QTemporaryDir& folder) {
        QStringList names = QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll(QStringLiteral("pulse"));
        return names.join(u' ').toStdString();
    };
    EXPECT_EQ(entries(t.runtime), "pexadu");
    EXPECT_EQ(entries(t.tmp), "");
    // Of the lobby link's folder only the single-instance lock stays: the window's endpoint and
    // the stand-in's have gone.
    EXPECT_EQ(QDir(t.runtime.path() + "/pexadu")
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .join(u' ')
                  .toStdString(),
              "client.lock");
}

}  // namespace
}  // namespace pexadu::e2e
