// The services that need the desktop's widgets: message boxes and the screen, under the offscreen
// platform plug-in.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include "platform/QtDialogs.h"
#include "platform/QtEventLoop.h"
#include "platform/QtScreen.h"

namespace pexadu {
namespace {

TEST(MessageBox, IsModalWithOkOnlyAndTheDefaultTitleWhileTheLoopKeepsRunning)
{
    qunsetenv("PEXADU_DIALOGS");
    QtEventLoop loop;
    auto timer = loop.createTimer();
    int ticks = 0;
    timer->onTick = [&] { ++ticks; };
    timer->setInterval(10);
    timer->setEnabled(true);

    QString title;
    QMessageBox::StandardButtons buttons;
    // Answers the box once the main loop's timer has ticked under it a few times.
    auto answer = loop.createTimer();
    answer->setInterval(5);
    answer->onTick = [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || ticks < 3) return;
        title = box->windowTitle();
        buttons = box->standardButtons();
        answer->setEnabled(false);
        box->accept();
    };
    answer->setEnabled(true);

    QtDialogs dialogs;
    Dialogs& service = dialogs;
    service.messageBox("正在连接服务器...");
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(title, QStringLiteral("Pexadu"));
    EXPECT_EQ(buttons, QMessageBox::Ok);
}

TEST(MessageBox, WithDialogsLoggedOnlyItReturnsAtOnce)
{
    qputenv("PEXADU_DIALOGS", "log");
    // A box that shows all the same is noted and closed, so that the test fails instead of
    // waiting for a person; the timer only fires inside a box's own event loop.
    bool shown = false;
    QTimer closer;
    closer.setInterval(10);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = true;
            box->accept();
        }
    });
    closer.start();
    QtDialogs dialogs;
    ::testing::internal::CaptureStderr();
    dialogs.messageBox("本游戏需从游戏大厅中启动！", "警告");
    const std::string logged = ::testing::internal::GetCapturedStderr();
    closer.stop();
    qunsetenv("PEXADU_DIALOGS");
    EXPECT_EQ(logged, "message [警告]: 本游戏需从游戏大厅中启动！\n");
    EXPECT_FALSE(shown);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    for (QWidget* w : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<QMessageBox*>(w), nullptr);
}

TEST(Screen, ReportsThePrimaryScreenAndASystemWithTranslucency)
{
    QtScreen screen;
    EXPECT_GT(screen.widthPixels(), 0);
    EXPECT_GT(screen.heightPixels(), 0);
    const SystemVersion version = screen.systemVersion();
    EXPECT_EQ(version.platformId, 2);
    EXPECT_EQ(version.major, 6);
    EXPECT_EQ(version.minor, 1);
}

}  // namespace
}  // namespace pexadu

int main(int argc, char** argv)
{
    // Test discovery runs this without the tests' environment, and there is no display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
