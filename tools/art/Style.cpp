/*
 * Supplies the fonts, blank canvases, rounded outlines, labels, noise and colour blending that the
 * picture code builds on. The functions hold no state, so they can be called in any order.
 */
#include "Style.h"

#include <QPainter>

namespace pexadu::art {

QFont chineseFont(qreal pixelSize, bool bold)
{
    QFont font(kChineseFamily);
    // Pixel sizes, unlike point sizes, do not depend on the screen's resolution. Fractions are
    // rounded, so the size must come to at least 1.
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferFullHinting);
    return font;
}

QFont latinFont(qreal pixelSize, bool bold, bool condensed)
{
    QFont font(condensed ? kCondensedFamily : kLatinFamily);
    if (condensed)
        font.setStretch(QFont::SemiCondensed);
    font.setPixelSize(qRound(pixelSize));
    font.setBold(bold);
    font.setStyleStrategy(QFont::PreferAntialias);
    return font;
}

QImage blankPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    // Needed because a new QImage has undefined pixels.
    image.fill(Qt::transparent);
    return image;
}

QPainterPath roundedRect(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

void drawLabel(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font,
               const QColor &colour, const QColor &shadow)
{
    painter.save();
    painter.setFont(font);
    // A fully transparent shadow colour turns the shadow off.
    if (shadow.alpha() > 0) {
        painter.setPen(shadow);
        painter.drawText(rect.translated(0, 1), Qt::AlignCenter, text);
    }
    painter.setPen(colour);
    painter.drawText(rect, Qt::AlignCenter, text);
    painter.restore();
}

quint32 hashNoise(quint32 x, quint32 y, quint32 seed)
{
    // Unsigned arithmetic wraps at 32 bits, which the mixing relies on; signed overflow would be
    // undefined.
    quint32 h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

QColor mix(const QColor &a, const QColor &b, qreal t)
{
    // Blends each channel, alpha included: t = 0 gives a, t = 1 gives b. t is not clamped, so keep
    // it within 0 to 1.
    return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                            a.blueF() + (b.blueF() - a.blueF()) * t, a.alphaF() + (b.alphaF() - a.alphaF()) * t);
}

} // namespace pexadu::art
