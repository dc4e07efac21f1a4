/*
 * Asks Qt for the primary screen at each call, with a fixed size when there is none.
 */
#include "platform/QtScreen.h"

#include <QGuiApplication>
#include <QScreen>

namespace pexadu {
namespace {
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 1024;
}  // namespace

int QtScreen::widthPixels() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Device-independent pixels: a 3840-wide screen at ratio 2 gives 1920.
    return screen ? screen->size().width() : kDefaultWidth;
}

int QtScreen::heightPixels() const
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->size().height() : kDefaultHeight;
}

}  // namespace pexadu
