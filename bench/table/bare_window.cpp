// The yardstick of the table benchmark: a bare Qt Widgets window of the table's size with one 50 ms
// timer, as the client's main loop has. Prints "ready" on its first tick, when it is on screen.
// With --label a label is repainted on every tick (a window that redraws each tick). With --caret
// a line edit holds the focus and blinks its caret, as the table's chat box does while the player
// waits at a table.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>
#include <cstdio>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    const bool label = application.arguments().contains(QStringLiteral("--label"));
    QWidget window;
    window.resize(1024, 768);
    QLabel* text = label ? new QLabel(&window) : nullptr;
    if (text) text->setGeometry(10, 10, 200, 20);
    QLineEdit* edit = application.arguments().contains(QStringLiteral("--caret")) ? new QLineEdit(&window) : nullptr;
    if (edit) edit->setGeometry(312, 732, 250, 33);
    window.show();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 1) {
            // On screen now: the window is brought forward and the box takes the focus.
            if (edit) {
                window.raise();
                window.activateWindow();
                edit->setFocus();
            }
            std::printf("ready\n");
            std::fflush(stdout);
        }
        if (text) text->setText(QString::number(ticks));
    });
    timer.start(50);
    return application.exec();
}
