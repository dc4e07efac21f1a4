#include "table/TableSurface.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QToolTip>

#include "table/Control.h"
#include "table/TableSurfaceChanges.h"
#include "table/TableSurfacePictures.h"

namespace pexadu {
namespace {

QFont ControlFont(const Control& c)
{
    QFont font(c.FontName);
    font.setFamilies({c.FontName, QStringLiteral("WenQuanYi Micro Hei")});
    font.setPixelSize(FontPixelSize(c.FontSize));
    font.setBold(c.FontBold);
    return font;
}

// The painter comes clipped to `dirty` and leaves so.
void PaintImage(QPainter& painter, ReadyPictures& ready, const Control& c, const QRect& rect, const QRect& dirty,
                int bandRows)
{
    // A control smaller than its picture shows only the part of it that fits.
    const QRect area = rect.intersected(dirty);
    if (area.isEmpty()) return;
    const QImage& picture = c.Picture.image();
    if (const QImage* blit = ready.get(picture, c.Stretch ? rect.size() : picture.size())) {
        // Blended whole rows at a time: no helper threads to keep asleep, so no bands.
        painter.drawImage(area.topLeft(), *blit, area.translated(-rect.topLeft()));
        return;
    }
    PaintInBands(painter, area, bandRows, [&] {
        if (c.Stretch)
            painter.drawImage(rect, picture);
        else
            painter.drawImage(rect.topLeft(), picture);
    });
    painter.setClipRect(dirty);
}

// The painter comes clipped to `dirty` and leaves so.
void PaintLabel(QPainter& painter, const Control& c, const QRect& rect, const QRect& dirty)
{
    if (!c.BackTransparent) painter.fillRect(rect.intersected(dirty), c.BackColor);
    if (c.Caption.isEmpty()) return;
    painter.setFont(ControlFont(c));
    painter.setPen(c.ForeColor);
    int flags = Qt::TextWordWrap | Qt::AlignTop;
    flags |= c.Alignment == TextAlign::Center ? Qt::AlignHCenter : c.Alignment == TextAlign::Right ? Qt::AlignRight : Qt::AlignLeft;
    painter.drawText(rect, flags, c.Caption);
}

}  // namespace

std::int16_t ButtonNumber(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton: return kLeftButton;
    case Qt::RightButton: return kRightButton;
    case Qt::MiddleButton: return kMiddleButton;
    default: return 0;
    }
}

std::int16_t ButtonsNumber(Qt::MouseButtons buttons)
{
    std::int16_t n = 0;
    if (buttons & Qt::LeftButton) n |= kLeftButton;
    if (buttons & Qt::RightButton) n |= kRightButton;
    if (buttons & Qt::MiddleButton) n |= kMiddleButton;
    return n;
}

std::int16_t ShiftNumber(Qt::KeyboardModifiers modifiers)
{
    std::int16_t n = 0;
    if (modifiers & Qt::ShiftModifier) n |= 1;
    if (modifiers & Qt::ControlModifier) n |= 2;
    if (modifiers & Qt::AltModifier) n |= 4;
    return n;
}

TableSurface::TableSurface(Surface& model, QWidget* parent) : QWidget(parent), model_(model)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TableSurface::paintEvent(QPaintEvent* event)
{
    // Only the changed rectangles come here (the window asks for them), and controls outside
    // them are not drawn at all.
    QPainter painter(this);
    paintRegion(painter, event->region());
}

void TableSurface::paintArea(QPainter& painter, const QRect& dirty, int bandRows) const
{
    paintRegion(painter, QRegion(dirty), bandRows);
}

void TableSurface::paintRegion(QPainter& painter, const QRegion& dirty, int bandRows) const
{
    // The controls the region can show, found in one pass over the stacking order: the pass
    // touches every control, most of them hidden and out of the cache by the next paint.
    const QRect bounds = dirty.boundingRect();
    shown_.clear();
    for (const Control* c : model_.stacking()) {
        if (!PaintsOnSurface(*c)) continue;
        const QRect rect = ControlPixelRect(*c);
        if (rect.intersects(bounds)) shown_.push_back({c, rect});
    }
    // Then one rectangle of the region at a time: clipped to a plain rectangle, the painter
    // copies and blends whole rows, where a clip of several rectangles (a moving card's old and
    // new place) makes it cut every row into spans and fill those one by one.
    for (const QRect& rect : dirty) paintRect(painter, rect, bandRows);
    painter.setClipping(false);
}

void TableSurface::paintRect(QPainter& painter, const QRect& dirty, int bandRows) const
{
    // Clipped to a plain rectangle, the painter fills, copies and blends whole rows and needs no
    // helper threads; only a picture drawn as it is (the first time it is drawn at its size, or
    // one too large to make ready) goes in bands.
    painter.setClipRect(dirty);
    // The table's colour shows only where its picture does not cover the area or lets it through.
    const QImage& table = model_.Picture.image();
    const bool covered = !table.isNull() && !table.hasAlphaChannel() && table.rect().contains(dirty);
    if (!covered) painter.fillRect(dirty, QColor(0, 96, 48));
    if (const QImage* ready = ready_.get(table, table.size())) {
        painter.drawImage(dirty.topLeft(), *ready, dirty);
    } else if (!table.isNull()) {
        PaintInBands(painter, dirty, bandRows, [&] { painter.drawImage(dirty.topLeft(), table, dirty); });
    }
    for (const Shown& shown : shown_) {
        if (!shown.rect.intersects(dirty)) continue;
        const Control& c = *shown.control;
        if (c.kind == ControlKind::Image) PaintImage(painter, ready_, c, shown.rect, dirty, bandRows);
        if (c.kind == ControlKind::Label) PaintLabel(painter, c, shown.rect, dirty);
    }
}

void TableSurface::mousePressEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    model_.mouseDown(static_cast<float>(p.x()), static_cast<float>(p.y()), ButtonNumber(event->button()),
                     ShiftNumber(event->modifiers()));
}

void TableSurface::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    const auto x = static_cast<float>(p.x());
    const auto y = static_cast<float>(p.y());
    const Control* under = model_.hitTest(x, y);
    setCursor(under && under->HandPointer && under->Enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    model_.mouseMove(x, y, ButtonsNumber(event->buttons()), ShiftNumber(event->modifiers()));
}

void TableSurface::mouseReleaseEvent(QMouseEvent* event)
{
    const QPointF p = event->position();
    model_.mouseUp(static_cast<float>(p.x()), static_cast<float>(p.y()), ButtonNumber(event->button()),
                   ShiftNumber(event->modifiers()));
}

bool TableSurface::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const Control* under = model_.hitTest(static_cast<float>(help->pos().x()), static_cast<float>(help->pos().y()));
        if (under && !under->ToolTip.isEmpty())
            QToolTip::showText(help->globalPos(), under->ToolTip, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace pexadu
