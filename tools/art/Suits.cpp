/*
 * Builds each suit sign as an outline in a common unit box, then scales and moves it to where the
 * caller wants it.
 */
#include "Suits.h"

#include <QTransform>

namespace pexadu::art {
namespace {

// Each shape is drawn in a box from -50 to 50 on both axes, then scaled.
QPainterPath heart()
{
    QPainterPath p;
    p.moveTo(0, 48);
    p.cubicTo(-18, 28, -50, 8, -50, -18);
    p.cubicTo(-50, -38, -34, -50, -22, -50);
    p.cubicTo(-10, -50, -2, -42, 0, -30);
    p.cubicTo(2, -42, 10, -50, 22, -50);
    p.cubicTo(34, -50, 50, -38, 50, -18);
    p.cubicTo(50, 8, 18, 28, 0, 48);
    p.closeSubpath();
    return p;
}

QPainterPath diamond()
{
    QPainterPath p;
    p.moveTo(0, -50);
    // The diamond is 80 wide and 100 high, with sides curving inwards.
    p.quadTo(16, -22, 40, 0);
    p.quadTo(16, 22, 0, 50);
    p.quadTo(-16, 22, -40, 0);
    p.quadTo(-16, -22, 0, -50);
    p.closeSubpath();
    return p;
}

QPainterPath stem()
{
    QPainterPath p;
    // The stem starts at y 10, inside the spade or club, so the union leaves no seam.
    p.moveTo(-4, 10);
    p.quadTo(-6, 38, -24, 50);
    p.lineTo(24, 50);
    p.quadTo(6, 38, 4, 10);
    p.closeSubpath();
    return p;
}

QPainterPath spade()
{
    QPainterPath p;
    p.moveTo(0, -50);
    p.cubicTo(-16, -28, -50, -10, -50, 14);
    p.cubicTo(-50, 32, -36, 40, -24, 40);
    p.cubicTo(-12, 40, -4, 34, 0, 26);
    p.cubicTo(4, 34, 12, 40, 24, 40);
    p.cubicTo(36, 40, 50, 32, 50, 14);
    p.cubicTo(50, -10, 16, -28, 0, -50);
    p.closeSubpath();
    return p.united(stem());
}

QPainterPath club()
{
    QPainterPath p;
    p.addEllipse(QPointF(0, -26), 23, 23);
    p.addEllipse(QPointF(-25, 10), 23, 23);
    p.addEllipse(QPointF(25, 10), 23, 23);
    QPainterPath centre;
    // Fills the gap between the three lobes.
    centre.addEllipse(QPointF(0, 4), 14, 14);
    return p.united(centre).united(stem());
}

} // namespace

QPainterPath suitPath(Suit suit, QPointF centre, qreal size)
{
    QPainterPath unit;
    switch (suit) {
    case Suit::Diamonds: unit = diamond(); break;
    case Suit::Clubs: unit = club(); break;
    case Suit::Hearts: unit = heart(); break;
    case Suit::Spades: unit = spade(); break;
    }
    // With winding fill, overlapping parts stay solid instead of cancelling out.
    unit.setFillRule(Qt::WindingFill);
    QTransform t;
    // Points are scaled first and then moved, the reverse of the call order. For size 20, the tip
    // at (0, -50) lands 10 above the centre.
    t.translate(centre.x(), centre.y());
    t.scale(size / 100.0, size / 100.0);
    return t.map(unit);
}

} // namespace pexadu::art
