// The yardstick of the table benchmark: a bare Qt Widgets window of the table's size with one 50 ms
// timer, as the client's main loop has. Prints "ready" on its first tick, when it is on screen.
// With --label a label is repainted on every tick (a window that redraws each tick).
#include <QApplication>
#include <QLabel>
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
    window.show();
    int ticks = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        if (++ticks == 1) {
            std::printf("ready\n");
            std::fflush(stdout);
        }
        if (text) text->setText(QString::number(ticks));
    });
    timer.start(50);
    return application.exec();
}
