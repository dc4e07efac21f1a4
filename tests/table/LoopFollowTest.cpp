// The table window on the program's real loop: at every wait the screen shows the model, whatever
// kind of callback changed it (a timer, a posted task, the server's socket, the lobby's link, a
// page view, the player's input, a quiet tick through a seam of the core, a change after a wait
// pumped inside a handler); and a wait before which only quiet ticks ran skips its look.
#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QListWidget>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "TableTestSupport.h"
#include "platform/QtEventLoop.h"
#include "platform/QtTcpSocket.h"
#include "platform/page/QtWebView.h"
#include "platform/UnixLobbyLink.h"
#include "table/Form.h"
#include "table/MainFormModel.h"
#include "table/MainFormWindow.h"

namespace pexadu {
namespace {

// A limit for a whole run of the loop on a machine whose cores are all busy; reached only when
// an awaited callback never comes.
constexpr int kRunLimitMs = 60000;

struct LoopTable {
    test::TableClient t;
    QtEventLoop loop;
    MainFormModel& f = Form(t.client);
    MainFormWindow& window = CreateMainFormWindow(t.client);
    // Waits at which the first list box did not show the model's lines, and all waits seen.
    int waits = 0;
    int behind = 0;
    QString firstBehind;
    QString step = QStringLiteral("start");
    std::unique_ptr<Timer> limit = loop.createTimer();
    bool limitReached = false;

    LoopTable()
    {
        window.watchLoop(loop, t.client.core.TableCalls);
        // Connected after the window's own look, so this runs right after it at every wait.
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &window, [this] {
            ++waits;
            if (window.sysmsg(0)->count() != static_cast<int>(f.Sysmsg[0].Items.size())) {
                if (behind++ == 0) firstBehind = step;
            }
        });
        limit->setInterval(kRunLimitMs);
        limit->onTick = [this] {
            limitReached = true;
            loop.quit(1);
        };
    }

    void addLine(const QString& line) { f.Sysmsg[0].Items.push_back(line); }

    // Runs the loop from `start` until a handler quits it.
    void run(std::function<void()> start)
    {
        limit->setEnabled(true);
        loop.postTask(std::move(start));
        loop.run();
        limit->setEnabled(false);
    }
};

// One kind of callback: `arm` sets it up and makes it come; it changes the model through `change`
// and then calls `done` (each at most once).
struct Kind {
    const char* what;
    std::function<void(LoopTable&, std::function<void()> change, std::function<void()> done)> arm;
};

TEST(LoopFollow, EveryKindOfCallbackIsOnScreenByTheNextWait)
{
    LoopTable l;
    // The peers and the objects the callbacks come from live until the test ends.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
    std::vector<std::unique_ptr<QTcpSocket>> accepted;
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        while (QTcpSocket* peer = server.nextPendingConnection()) {
            peer->write("hello", 5);
            accepted.emplace_back(peer);
        }
    });
    QtTcpSocket socket;
    QTemporaryDir lobbyFolder;
    ASSERT_TRUE(lobbyFolder.isValid());
    UnixLobbyLink table(lobbyFolder.path().toStdString());
    UnixLobbyLink lobby(lobbyFolder.path().toStdString());
    QNetworkAccessManager network;
    QtWebView page(network);
    std::vector<std::unique_ptr<Timer>> timers;
    // The table's seam for a system message, as the composition answers it.
    l.t.client.core.table.addSysmsg.replace([&l](int, const QString& line) { l.addLine(line); });

    const std::vector<Kind> kinds = {
        {"a timer's tick", [&](LoopTable& lt, auto change, auto done) {
             timers.push_back(lt.loop.createTimer());
             Timer* timer = timers.back().get();
             timer->setInterval(1);
             timer->onTick = [timer, change, done] {
                 timer->setEnabled(false);
                 change();
                 done();
             };
             timer->setEnabled(true);
         }},
        {"a quiet tick through a seam of the core", [&](LoopTable& lt, auto, auto done) {
             timers.push_back(lt.loop.createTimer());
             Timer* timer = timers.back().get();
             timer->setQuiet(true);
             timer->setInterval(1);
             timer->onTick = [timer, &lt, done] {
                 timer->setEnabled(false);
                 lt.t.client.core.table.addSysmsg(0, QStringLiteral("seam"));
                 done();
             };
             timer->setEnabled(true);
         }},
        {"a posted task", [&](LoopTable& lt, auto change, auto done) {
             lt.loop.postTask([change, done] {
                 change();
                 done();
             });
         }},
        {"the server's bytes", [&](LoopTable&, auto change, auto done) {
             socket.onDataArrival = [once = std::make_shared<bool>(false), change, done](std::size_t) {
                 if (std::exchange(*once, true)) return;
                 change();
                 done();
             };
             socket.connectTo("127.0.0.1", server.serverPort());
         }},
        {"the lobby's message", [&](LoopTable&, auto change, auto done) {
             ASSERT_TRUE(table.registerWindow("Loop table", [change, done](const WindowMessage&) {
                 change();
                 done();
             }));
             ASSERT_TRUE(lobby.post("Loop table", WindowMessage{0x0400, 1, 2}));
         }},
        {"a page view's refusal", [&](LoopTable&, auto change, auto done) {
             // Nothing listens on the port the server had before it closed: the fetch is refused.
             QTcpServer closed;
             ASSERT_TRUE(closed.listen(QHostAddress(QStringLiteral("127.0.0.1")), 0));
             const quint16 port = closed.serverPort();
             closed.close();
             page.onNavigateError = [once = std::make_shared<bool>(false), change, done] {
                 if (std::exchange(*once, true)) return;
                 change();
                 done();
             };
             page.navigate(QStringLiteral("http://127.0.0.1:%1/").arg(port));
         }},
        {"the player's press on the table", [&](LoopTable& lt, auto change, auto done) {
             QPointF bare(-1, -1);
             for (int y = 0; y < 700 && bare.x() < 0; y += 7)
                 for (int x = 0; x < 1000 && bare.x() < 0; x += 7)
                     if (!lt.f.Pic1.hitTest(float(x), float(y))) bare = QPointF(x, y);
             ASSERT_GE(bare.x(), 0) << "no bare place on the table";
             lt.f.Pic1.onMouseDown = [once = std::make_shared<bool>(false), change, done](const MouseEvent&) {
                 if (std::exchange(*once, true)) return;
                 change();
                 done();
             };
             QCoreApplication::postEvent(lt.window.surface(), new QMouseEvent(QEvent::MouseButtonPress, bare, bare,
                                                                              Qt::LeftButton, Qt::LeftButton,
                                                                              Qt::NoModifier));
         }},
        {"a handler that goes on after a pumped wait", [&](LoopTable& lt, auto change, auto done) {
             timers.push_back(lt.loop.createTimer());
             Timer* quiet = timers.back().get();
             quiet->setQuiet(true);
             quiet->setInterval(1);
             lt.loop.postTask([&lt, quiet, change, done] {
                 change();
                 // The wait inside the handler ends on a quiet tick, which notes nothing itself.
                 bool ticked = false;
                 quiet->onTick = [quiet, &ticked] {
                     quiet->setEnabled(false);
                     ticked = true;
                 };
                 quiet->setEnabled(true);
                 lt.loop.pumpUntil([&ticked] { return ticked; }, lt.loop.nowMs() + kRunLimitMs);
                 quiet->onTick = nullptr;
                 change();
                 done();
             });
         }},
    };

    std::size_t next = 0;
    std::function<void()> armNext;
    armNext = [&] {
        if (next == kinds.size()) {
            // A few waits more with nothing changed, then the end.
            l.loop.postTask([&] { l.loop.postTask([&] { l.loop.quit(0); }); });
            return;
        }
        const Kind& kind = kinds[next++];
        l.step = QString::fromLatin1(kind.what);
        auto lines = std::make_shared<int>(0);
        kind.arm(
            l, [&l, lines, what = kind.what] { l.addLine(QStringLiteral("%1 %2").arg(what).arg(++*lines)); },
            [&] { l.loop.postTask([&] { armNext(); }); });
    };
    l.run([&] { armNext(); });

    EXPECT_FALSE(l.limitReached) << "stopped at: " << l.step.toStdString();
    EXPECT_EQ(next, kinds.size());
    EXPECT_EQ(l.behind, 0) << "first behind after: " << l.firstBehind.toStdString();
    EXPECT_EQ(l.window.sysmsg(0)->count(), 9) << "one line from each kind, two from the pumped one";
    EXPECT_GT(l.waits, 8);
}

// Ticks of a quiet timer that reach nothing above the core leave the model as it is: their waits
// skip the look, while a plain timer's tick, which can have changed anything, has its wait look.
TEST(LoopFollow, AWaitAfterQuietTicksAloneSkipsItsLook)
{
    LoopTable l;
    struct Run {
        bool quiet;
        int ticks;
        std::uint64_t takenAtFirst, skippedAtFirst, takenAtLast, skippedAtLast;
    };
    for (Run run : {Run{true, 0, 0, 0, 0, 0}, Run{false, 0, 0, 0, 0, 0}}) {
        std::unique_ptr<Timer> timer = l.loop.createTimer();
        timer->setQuiet(run.quiet);
        timer->setInterval(1);
        timer->onTick = [&] {
            if (++run.ticks == 1) {
                run.takenAtFirst = l.window.looksTaken();
                run.skippedAtFirst = l.window.looksSkipped();
            } else if (run.ticks == 6) {
                run.takenAtLast = l.window.looksTaken();
                run.skippedAtLast = l.window.looksSkipped();
                timer->setEnabled(false);
                l.loop.postTask([&] { l.loop.quit(0); });
            }
        };
        l.run([&] { timer->setEnabled(true); });
        ASSERT_FALSE(l.limitReached);
        ASSERT_EQ(run.ticks, 6);
        const std::uint64_t taken = run.takenAtLast - run.takenAtFirst;
        const std::uint64_t skipped = run.skippedAtLast - run.skippedAtFirst;
        if (run.quiet) {
            EXPECT_EQ(taken, 0u) << "five waits between quiet ticks";
            EXPECT_GE(skipped, 5u);
        } else {
            EXPECT_GE(taken, 5u) << "five waits between plain ticks";
            EXPECT_EQ(skipped, 0u);
        }
    }
    EXPECT_EQ(l.behind, 0);
}

}  // namespace
}  // namespace pexadu
