// The faces are laid out at 92 x 122 and scaled for the 72 x 95 set, so both scales
// keep the same proportions. The rank and suit stand large in the top-left corner,
// the only part of a card that stays in view when the hand overlaps.
#include "Cards.h"
#include "Style.h"

#include <QPainter>
#include <QtMath>

#include <array>
#include <functional>

namespace pexadu::art {
namespace {

constexpr qreal kW = 92;
constexpr qreal kH = 122;
constexpr qreal kRadius = 6.5;

QColor inkOf(Suit suit) { return isRed(suit) ? kRed : kBlack; }

QString rankText(int face)
{
    switch (face) {
    case 1: return QStringLiteral("A");
    case 11: return QStringLiteral("J");
    case 12: return QStringLiteral("Q");
    case 13: return QStringLiteral("K");
    default: return QString::number(face);
    }
}

void paintBlank(QPainter &p)
{
    const QRectF outer(0.5, 0.5, kW - 1, kH - 1);
    QLinearGradient paper(0, 0, 0, kH);
    paper.setColorAt(0, QColor(0xFF, 0xFF, 0xFF));
    paper.setColorAt(1, QColor(0xF3, 0xF1, 0xEA));
    p.setPen(QPen(QColor(0x7D, 0x84, 0x8E), 1));
    p.setBrush(paper);
    p.drawPath(roundedRect(outer, kRadius));
    // A faint inner line along the lower and right edges lifts the card off the felt.
    p.setPen(QPen(QColor(0, 0, 0, 28), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(roundedRect(outer.adjusted(1, 1, -1, -1), kRadius - 1));
}

// The corner index: rank over suit, sized to fit the strip a covering card leaves.
void paintIndex(QPainter &p, Suit suit, int face)
{
    const QColor ink = inkOf(suit);
    const QString text = rankText(face);
    QFont font = latinFont(25, true, true);
    p.setFont(font);
    p.setPen(ink);
    const QRectF box(1.5, 2, 20, 26);
    if (text.size() > 1) {
        // "10" would run past the strip; squeeze it sideways rather than shrink it.
        p.save();
        p.translate(box.center());
        p.scale(0.62, 1.0);
        p.drawText(QRectF(-18, -13, 36, 26), Qt::AlignCenter, text);
        p.restore();
    } else {
        p.drawText(box, Qt::AlignCenter, text);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(suitPath(suit, QPointF(11.5, 38), 16));
}

void paintBothIndexes(QPainter &p, Suit suit, int face)
{
    paintIndex(p, suit, face);
    p.save();
    p.translate(kW, kH);
    p.rotate(180);
    paintIndex(p, suit, face);
    p.restore();
}

void paintPip(QPainter &p, Suit suit, QPointF at, qreal size)
{
    p.save();
    p.translate(at);
    // Pips below the middle stand on their heads, as on a printed deck.
    if (at.y() > kH / 2 + 1)
        p.rotate(180);
    p.setPen(Qt::NoPen);
    p.setBrush(inkOf(suit));
    p.drawPath(suitPath(suit, QPointF(0, 0), size));
    p.restore();
}

void paintPips(QPainter &p, Suit suit, int face)
{
    constexpr qreal L = 32.5, C = 46, R = 59.5;
    constexpr qreal top = 23, bottom = 99, mid = 61;
    const qreal quarter = (bottom - top) / 3; // four evenly spaced rows for 9 and 10
    std::vector<QPointF> at;
    auto pair = [&](qreal y) { at.push_back({L, y}); at.push_back({R, y}); };
    switch (face) {
    case 2: at = {{C, top}, {C, bottom}}; break;
    case 3: at = {{C, top}, {C, mid}, {C, bottom}}; break;
    case 4: pair(top); pair(bottom); break;
    case 5: pair(top); pair(bottom); at.push_back({C, mid}); break;
    case 6: pair(top); pair(mid); pair(bottom); break;
    case 7: pair(top); pair(mid); pair(bottom); at.push_back({C, (top + mid) / 2}); break;
    case 8:
        pair(top); pair(mid); pair(bottom);
        at.push_back({C, (top + mid) / 2});
        at.push_back({C, (mid + bottom) / 2});
        break;
    case 9:
        for (int i = 0; i < 4; ++i) pair(top + i * quarter);
        at.push_back({C, mid});
        break;
    case 10:
        for (int i = 0; i < 4; ++i) pair(top + i * quarter);
        at.push_back({C, top + quarter / 2});
        at.push_back({C, bottom - quarter / 2});
        break;
    default: break;
    }
    const qreal size = face >= 9 ? 16 : 18;
    for (const QPointF &point : at)
        paintPip(p, suit, point, size);
}

void paintAce(QPainter &p, Suit suit)
{
    if (suit == Suit::Spades) {
        p.setPen(QPen(QColor(0xC9, 0xA2, 0x3B), 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QPointF(kW / 2, kH / 2), 29, 29);
        p.setPen(QPen(QColor(0xC9, 0xA2, 0x3B, 120), 1));
        p.drawEllipse(QPointF(kW / 2, kH / 2), 25.5, 25.5);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(inkOf(suit));
    p.drawPath(suitPath(suit, QPointF(kW / 2, kH / 2), suit == Suit::Spades ? 40 : 44));
}

// Headwear of the court cards: crown for the king, tiara for the queen, feathered cap
// for the jack, drawn centred on x = 0 with its base on y = 0.
QPainterPath headwear(int face)
{
    QPainterPath path;
    if (face == 13) {
        path.moveTo(-10, 0);
        path.lineTo(-12, -11.5);
        path.lineTo(-6, -5);
        path.lineTo(0, -14);
        path.lineTo(6, -5);
        path.lineTo(12, -11.5);
        path.lineTo(10, 0);
        path.closeSubpath();
    } else if (face == 12) {
        path.moveTo(-10, 0);
        path.quadTo(-10, -6, -8, -7);
        path.quadTo(-4, -3, 0, -11);
        path.quadTo(4, -3, 8, -7);
        path.quadTo(10, -6, 10, 0);
        path.closeSubpath();
    } else {
        path.moveTo(-10.5, 1);
        path.quadTo(-10.5, -10, 0, -10);
        path.quadTo(10.5, -10, 10.5, 1);
        path.closeSubpath();
    }
    return path;
}

void paintCourtHalf(QPainter &p, Suit suit, int face)
{
    // A half-length figure: robe in the suit's colour, face, and the headwear that
    // tells king, queen and jack apart. The other half is the same figure turned over.
    const QColor ink = inkOf(suit);
    const QColor trim(0x8A, 0x5A, 0x12);
    const QColor skin(0xFF, 0xE0, 0xC4);
    const QColor hair = face == 12 ? QColor(0x8A, 0x4A, 0x1E) : QColor(0x3A, 0x2A, 0x20);
    p.save();
    p.translate(kW / 2, 0);

    // Robe with a gold collar band, cut off by the card's middle line.
    QPainterPath robe;
    robe.moveTo(-21, 61);
    robe.cubicTo(-21, 50, -14, 45, 0, 45);
    robe.cubicTo(14, 45, 21, 50, 21, 61);
    robe.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(isRed(suit) ? ink : QColor(0x34, 0x46, 0x5E));
    p.drawPath(robe);
    p.setBrush(kGold);
    QPainterPath collar;
    collar.moveTo(-9, 46);
    collar.lineTo(0, 55);
    collar.lineTo(9, 46);
    collar.quadTo(0, 49, -9, 46);
    p.drawPath(collar);
    p.setBrush(QColor(255, 255, 255, 90));
    p.drawRect(QRectF(-2, 55, 4, 6));

    // Hair behind the face: long for the queen, short for the others.
    p.setBrush(hair);
    if (face == 12)
        p.drawPath(roundedRect(QRectF(-11, 30, 22, 18), 6));
    p.setBrush(skin);
    p.setPen(QPen(trim.darker(120), 0.8));
    p.drawEllipse(QPointF(0, 37), 8.5, 9);
    p.setPen(Qt::NoPen);
    p.setBrush(kBlack);
    p.drawEllipse(QPointF(-3.2, 36.5), 1.1, 1.3);
    p.drawEllipse(QPointF(3.2, 36.5), 1.1, 1.3);
    p.setPen(QPen(QColor(0xB0, 0x40, 0x3A), 1, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(-3, 38, 6, 4), 200 * 16, 140 * 16);
    if (face == 13) {
        // The king's beard.
        QPainterPath beard;
        beard.moveTo(-7.5, 39);
        beard.quadTo(0, 53, 7.5, 39);
        beard.quadTo(0, 44, -7.5, 39);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0xE8, 0xE2, 0xD6));
        p.drawPath(beard);
    }

    // Headwear sits on the head's crown line.
    p.translate(0, 30);
    p.setPen(QPen(trim, 1));
    p.setBrush(kGold);
    p.drawPath(headwear(face));
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    if (face == 13) {
        for (const qreal x : {-15.0, 0.0, 15.0})
            p.drawEllipse(QPointF(x * 0.8, x == 0 ? -14 : -11.5), 1.8, 1.8);
    } else if (face == 12) {
        p.drawEllipse(QPointF(0, -5), 2.3, 2.3);
    } else {
        QPainterPath feather;
        feather.moveTo(5, -9);
        feather.cubicTo(12, -18, 19, -16, 21, -12);
        feather.cubicTo(16, -12, 11, -9, 8, -5);
        feather.closeSubpath();
        p.drawPath(feather);
    }
    p.restore();
}

void paintCourt(QPainter &p, Suit suit, int face)
{
    const QColor ink = inkOf(suit);
    const QRectF panel(22.5, 9.5, 47, 103);
    p.setPen(QPen(ink, 1.2));
    p.setBrush(isRed(suit) ? QColor(0xFC, 0xEB, 0xE8) : QColor(0xE9, 0xEE, 0xF5));
    p.drawPath(roundedRect(panel, 4));
    paintCourtHalf(p, suit, face);
    p.save();
    p.translate(kW, kH);
    p.rotate(180);
    paintCourtHalf(p, suit, face);
    p.restore();
    // A gold band between the two halves keeps the robes from running together.
    p.setPen(Qt::NoPen);
    p.setBrush(kGold);
    p.drawRect(QRectF(panel.left() + 1, kH / 2 - 1.2, panel.width() - 2, 2.4));
    // Small suit signs in the panel's free corners tie the figure to its suit.
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawPath(suitPath(suit, QPointF(29.5, 18), 8));
    p.save();
    p.translate(kW, kH);
    p.rotate(180);
    p.drawPath(suitPath(suit, QPointF(29.5, 18), 8));
    p.restore();
}

QImage scaledCanvas(QSize size, const std::function<void(QPainter &)> &paint)
{
    QImage image = blankPicture(size.width(), size.height());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(size.width() / kW, size.height() / kH);
    paint(p);
    p.end();
    return image;
}

void paintJokerIndex(QPainter &p, const QColor &ink)
{
    p.setFont(latinFont(10, true, true));
    p.setPen(ink);
    const QString word = QStringLiteral("JOKER");
    for (int i = 0; i < word.size(); ++i)
        p.drawText(QRectF(2, 4 + i * 11, 18, 12), Qt::AlignCenter, word.mid(i, 1));
}

} // namespace

QImage drawCardFace(Suit suit, int face, QSize size)
{
    return scaledCanvas(size, [&](QPainter &p) {
        paintBlank(p);
        paintBothIndexes(p, suit, face);
        if (face == 1)
            paintAce(p, suit);
        else if (face <= 10)
            paintPips(p, suit, face);
        else
            paintCourt(p, suit, face);
    });
}

QImage drawJoker(bool big, QSize size)
{
    return scaledCanvas(size, [&](QPainter &p) {
        paintBlank(p);
        const QColor ink = big ? kRed : kBlack;
        paintJokerIndex(p, ink);
        p.save();
        p.translate(kW, kH);
        p.rotate(180);
        paintJokerIndex(p, ink);
        p.restore();

        // A jester's three-pointed hat with bells over a star.
        const QColor left = big ? QColor(0xD3, 0x1F, 0x2A) : QColor(0x3A, 0x40, 0x48);
        const QColor middle = big ? QColor(0x1E, 0x6F, 0xD9) : QColor(0x8A, 0x92, 0x9C);
        const QColor right = big ? QColor(0x2E, 0x9E, 0x4F) : QColor(0x5A, 0x62, 0x6C);
        const QColor bell = big ? kGold : QColor(0xC8, 0xCC, 0xD2);
        p.setPen(QPen(kBlack, 1.2));
        QPainterPath a;
        a.moveTo(30, 62); a.quadTo(22, 44, 24, 34); a.quadTo(36, 44, 42, 60); a.closeSubpath();
        QPainterPath b;
        b.moveTo(40, 60); b.quadTo(40, 38, 46, 26); b.quadTo(52, 38, 52, 60); b.closeSubpath();
        QPainterPath c;
        c.moveTo(50, 60); c.quadTo(56, 44, 68, 34); c.quadTo(70, 44, 62, 62); c.closeSubpath();
        p.setBrush(left); p.drawPath(a);
        p.setBrush(right); p.drawPath(c);
        p.setBrush(middle); p.drawPath(b);
        p.setBrush(bell);
        for (const QPointF &at : {QPointF(24, 33), QPointF(46, 25), QPointF(68, 33)})
            p.drawEllipse(at, 3.2, 3.2);
        p.setBrush(big ? kGold : QColor(0xB0, 0xB6, 0xBE));
        p.drawPath(roundedRect(QRectF(28, 60, 36, 6), 3));

        // Face under the hat.
        p.setBrush(QColor(0xFF, 0xE3, 0xC8));
        p.drawEllipse(QPointF(46, 76), 11, 10);
        p.setBrush(kBlack);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(42, 74), 1.4, 1.6);
        p.drawEllipse(QPointF(50, 74), 1.4, 1.6);
        p.setPen(QPen(kBlack, 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawArc(QRectF(41, 74, 10, 7), 200 * 16, 140 * 16);

        p.setFont(latinFont(13, true, true));
        p.setPen(ink);
        p.drawText(QRectF(20, 90, 52, 18), Qt::AlignCenter, QStringLiteral("JOKER"));
    });
}

QImage drawCardBack(BackDesign design)
{
    const QSize size = kBackSize;
    QImage image = blankPicture(size.width(), size.height());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(0.5, 0.5, size.width() - 1, size.height() - 1);
    const bool blue = design == BackDesign::Blue;
    const QColor deep = blue ? QColor(0x14, 0x3D, 0x7A) : QColor(0x7A, 0x14, 0x24);
    const QColor light = blue ? QColor(0x2A, 0x6C, 0xC4) : QColor(0xC4, 0x2A, 0x3C);

    p.setPen(QPen(QColor(0x7D, 0x84, 0x8E), 1));
    p.setBrush(QColor(0xFB, 0xFB, 0xF8));
    p.drawPath(roundedRect(outer, 5.5));

    const QRectF field = outer.adjusted(4, 4, -4, -4);
    QLinearGradient fill(field.topLeft(), field.bottomRight());
    fill.setColorAt(0, light);
    fill.setColorAt(1, deep);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const QPainterPath fieldPath = roundedRect(field, 3.5);
    p.drawPath(fieldPath);

    // A lattice of thin diagonal lines, clipped to the field.
    p.save();
    p.setClipPath(fieldPath);
    p.setPen(QPen(QColor(255, 255, 255, 46), 1));
    for (int k = -120; k < 200; k += 8) {
        p.drawLine(QPointF(k, 0), QPointF(k + 110, 110));
        p.drawLine(QPointF(k, 110), QPointF(k + 110, 0));
    }
    p.restore();

    p.setPen(QPen(QColor(255, 255, 255, 150), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(roundedRect(field.adjusted(3, 3, -3, -3), 2.5));

    // Centre emblem: a light medallion carrying a spade.
    const QPointF centre = field.center();
    p.setPen(QPen(kGold, 1.6));
    p.setBrush(deep);
    p.drawEllipse(centre, 15, 15);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xF6, 0xE0));
    p.drawPath(suitPath(Suit::Spades, centre, 17));
    p.end();
    return image;
}

QImage drawFan(BackDesign design, int count, QSize size)
{
    const QImage back = drawCardBack(design);
    QImage image = blankPicture(size.width(), size.height());
    if (count <= 1) {
        QPainter p(&image);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(size)), back);
        return image;
    }
    // Spread the backs round a pivot below the fan, then fit the whole spread to the
    // picture; the spread angle grows with the count so the fan reads as "many cards".
    const qreal spreadDegrees = std::min(8.0 + count * 4.0, 62.0);
    const qreal pivotDrop = 160;
    QTransform fit;
    QRectF bounds;
    std::vector<QTransform> placements;
    for (int i = 0; i < count; ++i) {
        const qreal angle = -spreadDegrees / 2 + spreadDegrees * i / (count - 1);
        QTransform t;
        t.translate(0, pivotDrop);
        t.rotate(angle);
        t.translate(-back.width() / 2.0, -pivotDrop - back.height() / 2.0);
        placements.push_back(t);
        bounds = bounds.united(t.mapRect(QRectF(0, 0, back.width(), back.height())));
    }
    const qreal scale = std::min(size.width() / bounds.width(), size.height() / bounds.height());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate((size.width() - bounds.width() * scale) / 2, (size.height() - bounds.height() * scale) / 2);
    p.scale(scale, scale);
    p.translate(-bounds.left(), -bounds.top());
    for (const QTransform &t : placements) {
        p.save();
        p.setTransform(t, true);
        p.drawImage(QPointF(0, 0), back);
        p.restore();
    }
    p.end();
    return image;
}

} // namespace pexadu::art
