/*
 * Passes Qt's events to the control and carries out what the control asks of its window. Paint,
 * size, visibility and mouse events go in through control_; repaint and pointer requests come back
 * through the private AniGifHost base. Mouse positions go over in widget pixels, with Qt's flags
 * turned into the control's numbers.
 */
#include "AniGifWidget.h"

#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>

namespace pexadu::gif {

// The bits add up, so left and right held together during a move give 3.
std::int16_t buttonNumber(Qt::MouseButtons buttons)
{
    std::int16_t n = 0;
    if (buttons & Qt::LeftButton) n |= 1;
    if (buttons & Qt::RightButton) n |= 2;
    if (buttons & Qt::MiddleButton) n |= 4;
    return n;
}

std::int16_t shiftNumber(Qt::KeyboardModifiers modifiers)
{
    std::int16_t n = 0;
    if (modifiers & Qt::ShiftModifier) n |= 1;
    if (modifiers & Qt::ControlModifier) n |= 2;
    if (modifiers & Qt::AltModifier) n |= 4;
    return n;
}

AniGifWidget::AniGifWidget(EventLoop& loop, QWidget* parent, RemoteLoader* remote)
    : QWidget(parent), control_(loop, *this, remote)
{
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // reach the control.
    setMouseTracking(true);
}

AniGifWidget::~AniGifWidget() = default;

void AniGifWidget::requestRepaint(bool now)
{
    // repaint() paints before it returns; update() only queues a paint, which Qt may merge with
    // others.
    if (now && isVisible()) {
        repaint();
    } else {
        update();
    }
}

void AniGifWidget::pointerChanged()
{
    // The control's pointer styles (0 the default, 99 the custom picture).
    static const Qt::CursorShape kShapes[] = {
        Qt::ArrowCursor,    Qt::ArrowCursor,    Qt::CrossCursor,   Qt::IBeamCursor,   Qt::ArrowCursor,
        Qt::SizeAllCursor,  Qt::SizeBDiagCursor, Qt::SizeVerCursor, Qt::SizeFDiagCursor, Qt::SizeHorCursor,
        Qt::UpArrowCursor,  Qt::WaitCursor,     Qt::ForbiddenCursor, Qt::BusyCursor,   Qt::WhatsThisCursor,
        Qt::SizeAllCursor,
    };
    const int pointer = control_.mousePointer();
    // Style 99 without a picture is past the table's 16 entries, so it ends at unsetCursor() like
    // style 0.
    if (pointer == 99 && !control_.mouseIcon().isNull()) {
        setCursor(QCursor(QPixmap::fromImage(control_.mouseIcon())));
    } else if (pointer > 0 && pointer < static_cast<int>(std::size(kShapes))) {
        setCursor(kShapes[pointer]);
    } else {
        unsetCursor();
    }
}

void AniGifWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    control_.paint(painter);
}

void AniGifWidget::resizeEvent(QResizeEvent*) { control_.resized(); }
void AniGifWidget::showEvent(QShowEvent*) { control_.shown(); }
void AniGifWidget::hideEvent(QHideEvent*) { control_.hidden(); }

void AniGifWidget::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button();
    control_.mousePressed(buttonNumber(event->button()), shiftNumber(event->modifiers()), event->position().x(),
                          event->position().y());
}

void AniGifWidget::mouseReleaseEvent(QMouseEvent* event)
{
    // Decided before pressed_ is cleared and before the control handles the mouse-up; the click is
    // reported after it.
    const bool click = event->button() == pressed_ && rect().contains(event->position().toPoint());
    pressed_ = Qt::NoButton;
    control_.mouseReleased(buttonNumber(event->button()), shiftNumber(event->modifiers()), event->position().x(),
                           event->position().y());
    if (click) control_.clicked();
}

void AniGifWidget::mouseMoveEvent(QMouseEvent* event)
{
    // A move has no button of its own, so the held buttons() are passed.
    control_.mouseMoved(buttonNumber(event->buttons()), shiftNumber(event->modifiers()), event->position().x(),
                        event->position().y());
}

}  // namespace pexadu::gif
