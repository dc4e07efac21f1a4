/*
 * Draws button and badge pictures in memory, each from its arguments and fixed colours alone.
 * Every drawing function takes a blank picture, paints it from back to front and closes the
 * painter before handing the image over. Later shapes cover earlier ones, so the order of the
 * drawing calls is part of the design.
 */
#include "Buttons.h"
#include "Style.h"

#include <QPainter>

namespace pexadu::art {
namespace {

// qGray weighs green most and blue least: (42, 111, 176) gives (11*42 + 16*111 + 5*176) / 32 = 97.
// The result is opaque, whatever alpha the input had.
QColor desaturate(const QColor &c)
{
    const int grey = qGray(c.rgb());
    return QColor(grey, grey, grey);
}

} // namespace

QImage drawButton(QSize size, const QString &label, const ButtonTheme &theme, ButtonState state, qreal fontPixels)
{
    QImage image = blankPicture(size.width(), size.height());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    const qreal h = size.height();
    // Corners grow with the height until the cap: 20 pixels give 6.4, and from about 28 pixels on
    // the radius stays 9.
    const qreal radius = std::min(h * 0.32, 9.0);
    const QRectF outer(0.5, 0.5, size.width() - 1, size.height() - 1);

    QColor face = theme.face;
    QColor rim = face.darker(160);
    QColor text = theme.label;
    QColor shadow(0, 0, 0, 110);
    switch (state) {
    case ButtonState::Normal: break;
    case ButtonState::Hover:
        face = face.lighter(135);
        rim = QColor(0xFF, 0xD2, 0x4A);
        text = QColor(0xFF, 0xFB, 0xE0);
        shadow = QColor(0, 0, 0, 140);
        break;
    case ButtonState::Grey:
        face = desaturate(face).lighter(125);
        rim = QColor(0x86, 0x8A, 0x90);
        text = QColor(0xEC, 0xEE, 0xF0);
        shadow = QColor(0, 0, 0, 40);
        break;
    case ButtonState::Pressed:
        // Order matters here: the rim is derived from the face just darkened, so it ends 1.18 *
        // 1.5 = 1.77 times darker than the theme colour, against 1.6 in the normal state.
        face = face.darker(118);
        rim = face.darker(150);
        break;
    }

    QLinearGradient fill(0, 0, 0, h);
    // A factor of 100 leaves the colour unchanged, so a pressed button has no highlight at the
    // top.
    fill.setColorAt(0, face.lighter(state == ButtonState::Pressed ? 100 : 128));
    fill.setColorAt(0.5, face);
    fill.setColorAt(1, face.darker(122));
    p.setPen(Qt::NoPen);
    // The rim is a full shape, not an outline; the smaller face painted over it leaves a ring
    // showing.
    p.setBrush(rim);
    p.drawPath(roundedRect(outer, radius));
    const qreal rimWidth = state == ButtonState::Hover ? 1.8 : 1.0;
    const QRectF inner = outer.adjusted(rimWidth, rimWidth, -rimWidth, -rimWidth);
    p.setBrush(fill);
    // The floor keeps the radius positive on very low buttons, where the rim can be wider than the
    // corner radius.
    p.drawPath(roundedRect(inner, std::max(radius - rimWidth, 1.0)));

    // Gloss on the upper half; stronger on hover so the button visibly lights up.
    if (state != ButtonState::Grey && state != ButtonState::Pressed) {
        // The fade reaches zero at the gloss shape's own lower edge, so no line shows across the
        // face.
        QLinearGradient gloss(0, inner.top(), 0, inner.top() + inner.height() * 0.55);
        gloss.setColorAt(0, QColor(255, 255, 255, state == ButtonState::Hover ? 120 : 80));
        gloss.setColorAt(1, QColor(255, 255, 255, 0));
        p.setBrush(gloss);
        p.drawPath(roundedRect(QRectF(inner.left() + 1, inner.top() + 0.5, inner.width() - 2, inner.height() * 0.55),
                               std::max(radius - 2, 1.0)));
    }

    // At least 1, so that an empty label does not divide by zero below.
    const int characters = std::max<int>(1, static_cast<int>(label.size()));
    qreal px = fontPixels;
    if (px <= 0) {
        // On an 80 x 30 button four characters give min(15.6, 17.5) = 15.6. Ten give 7, which the
        // floor raises to 9, so a long label may outgrow the width.
        px = std::min(h * 0.52, (size.width() - 10.0) / characters);
        px = std::max(px, 9.0);
    }
    QRectF textBox = outer;
    if (state == ButtonState::Pressed)
        textBox.translate(0, 1);
    drawLabel(p, textBox.adjusted(0, -0.5, 0, -0.5), label, chineseFont(px, true), text, shadow);
    // The painter has to release the image before the return, as its destructor would run only
    // after the result is made.
    p.end();
    return image;
}

QImage drawReadyMark()
{
    const QSize size(70, 29);
    QImage image = blankPicture(size.width(), size.height());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF outer(0.5, 0.5, 69, 28);
    QLinearGradient fill(0, 0, 0, 29);
    fill.setColorAt(0, QColor(0x5C, 0xD6, 0x7E));
    fill.setColorAt(1, QColor(0x1F, 0x8F, 0x45));
    p.setPen(QPen(QColor(0xF4, 0xFF, 0xF6), 1.6));
    p.setBrush(fill);
    // The pen straddles the path, reaching 0.8 outwards; the extra half-pixel inset keeps that
    // inside the picture.
    p.drawPath(roundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), 13.5));
    // Tick in a white disc at the left end.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawEllipse(QPointF(15, 14.5), 9, 9);
    QPainterPath tick;
    tick.moveTo(10.5, 14.5);
    tick.lineTo(14, 18.5);
    tick.lineTo(20, 10.5);
    p.setPen(QPen(QColor(0x1F, 0x8F, 0x45), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // Without this the open tick would be filled as a triangle.
    p.setBrush(Qt::NoBrush);
    p.drawPath(tick);
    drawLabel(p, QRectF(25, 0, 42, 29), QStringLiteral("OK"), latinFont(16, true), QColor(0xFF, 0xFF, 0xFF),
              QColor(0, 80, 30, 150));
    p.end();
    return image;
}

QImage drawPlaceMark(int place)
{
    static const QString texts[3] = {QStringLiteral("第一名"), QStringLiteral("第二名"), QStringLiteral("第三名")};
    const QColor faces[3] = {QColor(0xE8, 0xA8, 0x1E), QColor(0x8C, 0x9A, 0xAA), QColor(0xC8, 0x7A, 0x3C)};
    // Out-of-range places are pulled to the nearest end, 0 to the first and 7 to the third, which
    // keeps the index inside both arrays.
    const int i = std::clamp(place, 1, 3) - 1;
    const QSize size(70, 29);
    QImage image = blankPicture(size.width(), size.height());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // A ribbon with notched ends.
    QPainterPath ribbon;
    ribbon.moveTo(1, 3);
    ribbon.lineTo(69, 3);
    ribbon.lineTo(63, 14.5);
    ribbon.lineTo(69, 26);
    ribbon.lineTo(1, 26);
    ribbon.lineTo(7, 14.5);
    ribbon.closeSubpath();
    QLinearGradient fill(0, 3, 0, 26);
    fill.setColorAt(0, faces[i].lighter(130));
    fill.setColorAt(1, faces[i].darker(125));
    p.setPen(QPen(faces[i].darker(170), 1));
    p.setBrush(fill);
    p.drawPath(ribbon);
    drawLabel(p, QRectF(6, 3, 58, 23), texts[i], chineseFont(15, true), QColor(0xFF, 0xFF, 0xFF),
              QColor(0, 0, 0, 130));
    p.end();
    return image;
}

} // namespace pexadu::art
