/*
 * Paints the pictures that surround the cards with QPainter, from fixed coordinates, gradients and
 * text labels, and returns each as a new QImage. Pictures that are opaque throughout start from a
 * bare ARGB32 image and cover it completely first; shaped ones start from blankPicture. Both bars
 * are built from paintBar and paintRecess, drawBoard and drawSoundSettings paint on top of what
 * drawPanel returns, and drawLocationStrip lays two drawPhraseButton pictures into itself. The
 * functions here keep no state between calls, so they can run in any order.
 */
#include "TableArt.h"

#include <algorithm>

#include "Buttons.h"
#include "Style.h"
#include "Suits.h"

#include <QPainter>
#include <QRect>
#include <QtMath>

namespace pexadu::art {
namespace {

QPainter *begin(QPainter &p)
{
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    return &p;
}

// Wood-toned band shared by both bars; light edge on the side that meets the felt.
void paintBar(QPainter &p, QSize size, bool lightEdgeAtBottom)
{
    QLinearGradient band(0, 0, 0, size.height());
    band.setColorAt(0, QColor(0x2A, 0x1E, 0x1A));
    band.setColorAt(0.5, QColor(0x3A, 0x28, 0x20));
    band.setColorAt(1, QColor(0x24, 0x19, 0x15));
    // Both bars pass an image whose pixels are still undefined. This opaque fill covers all of it
    // and has to come before the translucent grain, which blends with what is already there.
    p.fillRect(QRect(QPoint(0, 0), size), band);
    // Fine grain so the band does not look like flat plastic.
    for (int y = 0; y < size.height(); y += 3) {
        const int shade = int(hashNoise(7, quint32(y), 3) % 18);
        p.setPen(QColor(255, 220, 180, shade));
        p.drawLine(0, y, size.width(), y);
    }
    // The edge is three rows thick: rows 87 to 89 on a bar 90 high with the edge at the bottom,
    // otherwise rows 0 to 2. It is painted last, so no grain line crosses the gold.
    const int edge = lightEdgeAtBottom ? size.height() - 3 : 0;
    p.fillRect(QRect(0, edge, size.width(), 1), QColor(0xC9, 0x9A, 0x4A));
    p.fillRect(QRect(0, edge + 1, size.width(), 1), QColor(0xF2, 0xC8, 0x70));
    p.fillRect(QRect(0, edge + 2, size.width(), 1), QColor(0x8A, 0x62, 0x2A));
}

// Callers pass corners at half pixels and whole sizes. A 1-pixel pen is centred on the path, so a
// line at 12.5 fills the pixel from 12 to 13 exactly; at 12 antialiasing would smear it over two
// pixels.
void paintRecess(QPainter &p, const QRectF &rect, qreal radius)
{
    p.setPen(QPen(QColor(0x10, 0x0A, 0x08), 1));
    p.setBrush(QColor(0x1A, 0x12, 0x0F));
    p.drawPath(roundedRect(rect, radius));
    p.setPen(QPen(QColor(0x7A, 0x5A, 0x3A, 160), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(roundedRect(rect.adjusted(-1, -1, 1, 1), radius + 1));
}

} // namespace

QImage drawTable(Felt felt, QSize size)
{
    QImage image(size, QImage::Format_ARGB32);
    const bool green = felt == Felt::Green;
    const QColor base = green ? QColor(0x1E, 0x7A, 0x46) : QColor(0x1F, 0x5C, 0x9C);
    const qreal cx = size.width() / 2.0;
    const qreal cy = size.height() * 0.46;
    // Distances are divided by this reach, so d is 0 at the lamp and close to 1 in the corners,
    // whatever the table size.
    const qreal reach = std::hypot(cx, size.height() * 0.6);
    for (int y = 0; y < size.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // The factor 1.15 makes the light fall off faster up and down than sideways. Squaring
            // d below gives 1.16 at the centre and 0.61 at d = 1, so a green of 122 goes from 141
            // down to 74.
            const qreal d = std::hypot(x - cx, (y - cy) * 1.15) / reach;
            // Brighter under the lamp, falling off softly to the rails.
            const qreal light = 1.16 - 0.55 * d * d;
            // Felt fibre: fine noise on a 4-pixel-tall stripe pattern.
            const int grain = int(hashNoise(quint32(x), quint32(y), 11) % 7) - 3;
            const int weave = ((x + y) & 3) == 0 ? -2 : 0;
            // Grain and weave are added after the lighting and equally to all channels, so they
            // change the brightness by a few steps without tinting the cloth; the clamp keeps the
            // sum inside what a channel can hold.
            auto channel = [&](int c) { return std::clamp(int(c * light) + grain + weave, 0, 255); };
            row[x] = qRgb(channel(base.red()), channel(base.green()), channel(base.blue()));
        }
    }
    // A faint ring marks where the suits are built out.
    QPainter p(&image);
    begin(p);
    // Ring coordinates are for a table 1024 wide and scale with the width alone, also vertically.
    // At a width of 512, s is 0.5 and the ring starts at (114, 85).
    const qreal s = size.width() / 1024.0;
    p.setPen(QPen(QColor(255, 255, 255, 26), 2.0 * s));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(228 * s, 170 * s, 528 * s, 396 * s), 60 * s, 60 * s);
    p.setPen(QPen(QColor(0, 0, 0, 30), 1.0 * s));
    p.drawRoundedRect(QRectF(231 * s, 173 * s, 522 * s, 390 * s), 58 * s, 58 * s);
    p.end();
    return image;
}

QImage drawTopBar()
{
    const QSize size(1024, 90);
    QImage image(size, QImage::Format_ARGB32);
    QPainter p(&image);
    begin(p);
    paintBar(p, size, true);
    // Seat plates for the three other players: portrait well and name panel.
    for (const int x : {7, 350, 693}) {
        paintRecess(p, QRectF(x - 2.5, 12.5, 75, 67), 6);
        paintRecess(p, QRectF(x + 152.5, 12.5, 168, 69), 6);
    }
    p.end();
    return image;
}

QImage drawBottomBar()
{
    const QSize size(1024, 117);
    QImage image(size, QImage::Format_ARGB32);
    QPainter p(&image);
    begin(p);
    paintBar(p, size, false);
    // Positions are those of the controls that lie on the bar (table y − 651).
    paintRecess(p, QRectF(6.5, 13.5, 93, 98), 8);     // own portrait
    // paintRecess also draws one pixel outside the given rectangle, so neighbours need a gap. The
    // narrowest here is 6 pixels, from this plate's end at 302.5 to the chat recess at 308.5.
    paintRecess(p, QRectF(174.5, 46.5, 128, 66), 6);  // name, gold, level
    paintRecess(p, QRectF(308.5, 42.5, 318, 72), 6);  // messages and chat box
    paintRecess(p, QRectF(642.5, 44.5, 282, 70), 6);  // function buttons
    paintRecess(p, QRectF(932.5, 26.5, 88, 86), 6);   // corner picture
    p.end();
    return image;
}

QImage drawPhraseButton(int number, bool hover)
{
    return drawButton(QSize(57, 13), QStringLiteral("短语%1").arg(number), themes::kPhrase,
                      hover ? ButtonState::Hover : ButtonState::Normal, 11);
}

QImage drawLocationStrip()
{
    const QSize size(394, 39);
    // The rounded plate leaves the corner pixels unpainted, so this starts from blankPicture and
    // not from an uninitialised image.
    QImage image = blankPicture(size.width(), size.height());
    QPainter p(&image);
    begin(p);
    QLinearGradient band(0, 0, 0, 39);
    band.setColorAt(0, QColor(0x3E, 0x2C, 0x22));
    band.setColorAt(1, QColor(0x26, 0x1A, 0x15));
    p.setPen(QPen(QColor(0xC9, 0x9A, 0x4A), 1));
    p.setBrush(band);
    p.drawPath(roundedRect(QRectF(0.5, 0.5, 393, 38), 7));
    // Each button is 13 high, so they take rows 5 to 17 and 21 to 33, with three rows between
    // them. Their right end at x = 65 clears the label, which starts at 68.
    p.drawImage(8, 5, drawPhraseButton(1, false));
    p.drawImage(8, 21, drawPhraseButton(2, false));
    drawLabel(p, QRectF(68, 8, 58, 24), QStringLiteral("当前位置"), chineseFont(13, true), QColor(0xF2, 0xD0, 0x8A),
              QColor(0, 0, 0, 150));
    paintRecess(p, QRectF(126.5, 7.5, 260, 25), 5);
    p.end();
    return image;
}

QImage drawSkin()
{
    const QSize size(46, 220);
    QImage image(size, QImage::Format_ARGB32);
    QPainter p(&image);
    begin(p);
    QLinearGradient red(0, 0, 46, 0);
    red.setColorAt(0, QColor(0x6A, 0x12, 0x14));
    red.setColorAt(0.5, QColor(0x8A, 0x1C, 0x1C));
    red.setColorAt(1, QColor(0x6A, 0x12, 0x14));
    p.fillRect(image.rect(), red);
    // Caption bar: a deeper band with a soft top light.
    QLinearGradient caption(0, 0, 0, 20);
    caption.setColorAt(0, QColor(0xB0, 0x34, 0x28));
    caption.setColorAt(1, QColor(0x6E, 0x14, 0x14));
    p.fillRect(QRect(0, 0, 46, 20), caption);
    // Orange outer rim, two pixels, all round.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF0, 0x8A, 0x24));
    p.drawRect(QRect(0, 0, 46, 2));
    p.drawRect(QRect(0, 218, 46, 2));
    p.drawRect(QRect(0, 0, 2, 220));
    p.drawRect(QRect(44, 0, 2, 220));
    p.setBrush(QColor(0xFF, 0xC0, 0x6A));
    p.drawRect(QRect(2, 2, 42, 1));
    // Dark inner line where the skin meets the table.
    p.setBrush(QColor(0x30, 0x06, 0x08));
    // The four strips join into a frame over columns 7 to 38 and rows 19 to 212, around an opening
    // 30 wide and 192 high. Its top row is also the last row of the caption bar.
    p.drawRect(QRect(7, 19, 32, 1));
    p.drawRect(QRect(7, 19, 1, 194));
    p.drawRect(QRect(38, 19, 1, 194));
    p.drawRect(QRect(7, 212, 32, 1));
    p.end();
    return image;
}

QImage drawCaptionButton(CaptionButton which, CaptionState state)
{
    QImage image = blankPicture(16, 16);
    QPainter p(&image);
    begin(p);
    QColor face = which == CaptionButton::Close ? QColor(0xD8, 0x4A, 0x2A) : QColor(0xC8, 0x6A, 0x24);
    // The state changes the face before the gradient is built, so both ends of the gradient follow
    // it. Where brightness would pass its maximum, as with 216 × 1.35 = 291, QColor lowers the
    // saturation instead and the button turns paler.
    if (state == CaptionState::Hover)
        face = face.lighter(135);
    if (state == CaptionState::Pressed)
        face = face.darker(130);
    QLinearGradient fill(0, 0, 0, 16);
    fill.setColorAt(0, face.lighter(125));
    fill.setColorAt(1, face.darker(115));
    p.setPen(QPen(state == CaptionState::Hover ? QColor(0xFF, 0xE0, 0x90) : QColor(0x4A, 0x0A, 0x0A), 1));
    p.setBrush(fill);
    p.drawPath(roundedRect(QRectF(0.5, 0.5, 15, 15), 3.5));
    // Pressing moves the mark down and right by 0.8 while the plate stays, which reads as sinking:
    // the cross then runs from 5.8 to 11.8 instead of 5 to 11.
    const qreal shift = state == CaptionState::Pressed ? 0.8 : 0;
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xFF), 2, Qt::SolidLine, Qt::RoundCap));
    if (which == CaptionButton::Close) {
        p.drawLine(QPointF(5 + shift, 5 + shift), QPointF(11 + shift, 11 + shift));
        p.drawLine(QPointF(11 + shift, 5 + shift), QPointF(5 + shift, 11 + shift));
    } else {
        p.drawLine(QPointF(4.5 + shift, 10.5 + shift), QPointF(11.5 + shift, 10.5 + shift));
    }
    p.end();
    return image;
}

QImage drawWindowIcon(int size)
{
    QImage image = blankPicture(size, size);
    QPainter p(&image);
    begin(p);
    // All coordinates below are for a 32-unit square. The scale applies to pens too: at size 16
    // the 1.2 outline becomes 0.6 wide.
    p.scale(size / 32.0, size / 32.0);
    p.setPen(QPen(QColor(0x20, 0x30, 0x40), 1.2));
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    // Each card turns inside its own save and restore. Without them the second rotation would add
    // to the first and the red card would stand at -4 degrees instead of 8; the translations would
    // add up too.
    p.save();
    p.translate(16, 16);
    p.rotate(-12);
    p.drawPath(roundedRect(QRectF(-10, -13, 20, 26), 3));
    p.restore();
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.save();
    p.translate(16, 16);
    p.rotate(8);
    p.drawPath(roundedRect(QRectF(-8, -13, 20, 26), 3));
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawPath(suitPath(Suit::Spades, QPointF(2, 0), 14));
    p.restore();
    p.end();
    return image;
}

QImage drawClock()
{
    QImage image = blankPicture(81, 38);
    QPainter p(&image);
    begin(p);
    QLinearGradient body(0, 0, 0, 38);
    body.setColorAt(0, QColor(0x4A, 0x3A, 0x30));
    body.setColorAt(1, QColor(0x22, 0x18, 0x14));
    p.setPen(QPen(QColor(0xF2, 0xC1, 0x4E), 1.4));
    p.setBrush(body);
    // The plate stands one pixel in from the picture's edges because the pen, 1.4 wide, reaches
    // 0.7 beyond the path; the right side ends at 80.7 of 81.
    p.drawPath(roundedRect(QRectF(1, 1, 79, 36), 10));
    // Alarm clock: bells, face and hands.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xF2, 0xC1, 0x4E));
    p.drawEllipse(QPointF(12, 9), 5, 4);
    p.drawEllipse(QPointF(32, 9), 5, 4);
    p.setPen(QPen(QColor(0xB8, 0x84, 0x24), 1.5));
    p.setBrush(QColor(0xFF, 0xFB, 0xEE));
    p.drawEllipse(QPointF(22, 20), 12, 12);
    p.setPen(QPen(QColor(0x2A, 0x20, 0x1C), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(22, 20), QPointF(22, 12));
    p.drawLine(QPointF(22, 20), QPointF(28, 22));
    p.setBrush(kRed);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QPointF(22, 20), 1.8, 1.8);
    // Window for the seconds left.
    p.setPen(QPen(QColor(0x6A, 0x5A, 0x4A), 1));
    p.setBrush(QColor(0x08, 0x10, 0x08));
    p.drawPath(roundedRect(QRectF(44.5, 3.5, 31, 31), 6));
    p.end();
    return image;
}

QImage drawPlayableMark()
{
    // Drawn pixel by pixel, never smoothed: at 5 x 5 a blended edge reads as a smudge. A
    // near-black edge holds it apart from a white card, and a bright yellow core with a white
    // centre from the green felt; the corners show what lies under it.
    static const char *const kRows[5] = {".KKK.", "KYYYK", "KYWYK", "KYYYK", ".KKK."};
    QImage image = blankPicture(5, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) {
            // The string is the row and the character the column. A dot falls to the default and
            // leaves the pixel as blankPicture made it.
            switch (kRows[y][x]) {
            case 'K': image.setPixel(x, y, qRgb(0x10, 0x08, 0x00)); break;
            case 'Y': image.setPixel(x, y, qRgb(0xFF, 0xE0, 0x00)); break;
            case 'W': image.setPixel(x, y, qRgb(0xFF, 0xFF, 0xFF)); break;
            default: break;
            }
        }
    return image;
}

QImage drawBird()
{
    QImage image = blankPicture(82, 80);
    QPainter p(&image);
    begin(p);
    QRadialGradient sky(QPointF(41, 30), 60);
    sky.setColorAt(0, QColor(0x9C, 0xD8, 0xF8));
    sky.setColorAt(1, QColor(0x4A, 0x9C, 0xD8));
    p.setPen(QPen(QColor(0xF2, 0xC1, 0x4E), 2));
    p.setBrush(sky);
    p.drawPath(roundedRect(QRectF(1, 1, 80, 78), 12));
    // Branch.
    p.setPen(QPen(QColor(0x7A, 0x4E, 0x2A), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(6, 64), QPointF(76, 58));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4C, 0xB0, 0x5C));
    p.drawEllipse(QPointF(66, 54), 6, 3);
    // The bird: round body, wing, eye, beak, feet.
    p.setBrush(QColor(0xF2, 0x8A, 0x2A));
    p.drawEllipse(QPointF(40, 40), 20, 18);
    p.setBrush(QColor(0xFF, 0xD8, 0x9A));
    p.drawEllipse(QPointF(44, 46), 12, 10);
    p.setBrush(QColor(0xD8, 0x6A, 0x1A));
    QPainterPath wing;
    wing.moveTo(26, 38);
    wing.quadTo(30, 56, 44, 50);
    wing.quadTo(36, 42, 26, 38);
    p.drawPath(wing);
    QPainterPath tail;
    // The tail's first point lies inside the body, whose left edge is at 40 - 20 = 20, so no sky
    // shows between them. The beak's base at x = 58 overlaps the right side in the same way.
    tail.moveTo(22, 40);
    tail.lineTo(10, 34);
    tail.lineTo(14, 46);
    tail.closeSubpath();
    p.drawPath(tail);
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawEllipse(QPointF(49, 33), 5, 5);
    p.setBrush(QColor(0x20, 0x18, 0x14));
    p.drawEllipse(QPointF(50, 33), 2.6, 2.6);
    p.setBrush(QColor(0xF2, 0xC1, 0x4E));
    QPainterPath beak;
    beak.moveTo(58, 36);
    beak.lineTo(67, 39);
    beak.lineTo(58, 42);
    beak.closeSubpath();
    p.drawPath(beak);
    p.setPen(QPen(QColor(0x7A, 0x4E, 0x2A), 2, Qt::SolidLine, Qt::RoundCap));
    // Lines need a pen, which was off since the leaf. The feet end on the branch: at x = 35 its
    // centre line is at y = 64 - 6 × 29 / 70, about 61.5, and the foot stops at 62.
    p.drawLine(QPointF(36, 57), QPointF(35, 62));
    p.drawLine(QPointF(44, 57), QPointF(44, 61));
    p.end();
    return image;
}

QImage drawDetailsIcon()
{
    QImage image = blankPicture(91, 35);
    QPainter p(&image);
    begin(p);
    QLinearGradient fill(0, 0, 0, 35);
    fill.setColorAt(0, QColor(0x4A, 0x7E, 0xC8));
    fill.setColorAt(1, QColor(0x24, 0x4E, 0x8A));
    p.setPen(QPen(QColor(0xDC, 0xE8, 0xFA), 1.4));
    p.setBrush(fill);
    p.drawPath(roundedRect(QRectF(1, 2, 89, 31), 9));
    // A sheet with lines: the hand's details.
    p.setPen(QPen(QColor(0x24, 0x4E, 0x8A), 1));
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawPath(roundedRect(QRectF(9.5, 7.5, 17, 21), 2));
    p.setPen(QPen(QColor(0x4A, 0x7E, 0xC8), 1.6));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(13, 12.5 + i * 4), QPointF(23, 12.5 + i * 4));
    drawLabel(p, QRectF(28, 2, 60, 31), QStringLiteral("明细"), chineseFont(17, true), QColor(0xFF, 0xFF, 0xFF),
              QColor(0, 0, 0, 120));
    p.end();
    return image;
}

QImage drawWealthMark()
{
    QImage image = blankPicture(80, 29);
    QPainter p(&image);
    begin(p);
    QLinearGradient fill(0, 0, 0, 29);
    fill.setColorAt(0, QColor(0x5A, 0x3A, 0x10));
    fill.setColorAt(1, QColor(0x30, 0x1E, 0x08));
    p.setPen(QPen(QColor(0xF2, 0xC1, 0x4E), 1.2));
    p.setBrush(fill);
    p.drawPath(roundedRect(QRectF(0.5, 0.5, 79, 28), 8));
    // Two stacked coins.
    for (const QPointF &at : {QPointF(13, 17), QPointF(17, 12)}) {
        // Set again in each pass, since the inner ring leaves its own lighter pen behind. The
        // second coin is painted over the first and so appears to lie on top.
        p.setPen(QPen(QColor(0x9A, 0x6A, 0x10), 1));
        p.setBrush(QColor(0xFF, 0xD2, 0x4A));
        p.drawEllipse(at, 7.5, 7.5);
        p.setPen(QPen(QColor(0xC8, 0x90, 0x20), 1));
        p.drawEllipse(at, 4.5, 4.5);
    }
    drawLabel(p, QRectF(25, 0, 28, 29), QStringLiteral("倍"), chineseFont(16, true), QColor(0xFF, 0xE0, 0x8A),
              QColor(0, 0, 0, 150));
    p.end();
    return image;
}

QImage drawShuffleBanner()
{
    QImage image = blankPicture(185, 35);
    QPainter p(&image);
    begin(p);
    QLinearGradient fill(0, 0, 0, 35);
    fill.setColorAt(0, QColor(0xFF, 0xF6, 0xD8));
    fill.setColorAt(1, QColor(0xF2, 0xDC, 0xA0));
    p.setPen(QPen(QColor(0xB8, 0x84, 0x24), 1.5));
    p.setBrush(fill);
    p.drawPath(roundedRect(QRectF(1, 1, 183, 33), 10));
    p.setPen(QPen(QColor(0xB8, 0x84, 0x24, 110), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(roundedRect(QRectF(4, 4, 177, 27), 8));
    p.end();
    return image;
}

QImage drawAskBubble(int tail)
{
    const QSize size(91, 116);
    QImage image = blankPicture(size.width(), size.height());
    QPainter p(&image);
    begin(p);
    // The picture has one size for all tails, so the body moves to make room: it spans y 8 to 92
    // with the tail below and 26 to 110 with the tail above.
    const QRectF body = tail == 1 ? QRectF(4, 26, 83, 84) : QRectF(4, 8, 83, 84);
    QPainterPath bubble = roundedRect(body, 18);
    QPainterPath pointer;
    if (tail == 0) {
        pointer.moveTo(20, 84);
        pointer.lineTo(4, 112);
        pointer.lineTo(40, 88);
    } else if (tail == 1) {
        pointer.moveTo(32, 32);
        pointer.lineTo(22, 3);
        pointer.lineTo(52, 30);
    } else {
        // A tail other than 0 or 1 lands here. The points mirror those of tail 0 about the middle
        // of the 91-pixel width: 20 becomes 71, 4 becomes 87 and 40 becomes 51.
        pointer.moveTo(71, 84);
        pointer.lineTo(87, 112);
        pointer.lineTo(51, 88);
    }
    pointer.closeSubpath();
    // The pointer's base lies inside the body, so uniting the two gives a single outline; drawn
    // separately, the rim would cut across the mouth of the tail.
    bubble = bubble.united(pointer);
    p.setPen(QPen(QColor(0xE0, 0x8A, 0x24), 2.4));
    p.setBrush(QColor(0xFF, 0xFB, 0xEA));
    p.drawPath(bubble);
    // The asked-for card: a small back behind a question mark.
    const QPointF c = body.center();
    p.setPen(QPen(QColor(0x14, 0x3D, 0x7A), 1));
    p.setBrush(QColor(0x2A, 0x6C, 0xC4));
    p.save();
    p.translate(c.x(), c.y() - 14);
    p.rotate(-8);
    p.drawPath(roundedRect(QRectF(-11, -15, 22, 30), 3));
    p.setPen(QPen(QColor(255, 255, 255, 200), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(roundedRect(QRectF(-8, -12, 16, 24), 2));
    p.restore();
    drawLabel(p, QRectF(body.left(), c.y() - 26, body.width(), 24), QStringLiteral("?"), latinFont(20, true),
              QColor(0xFF, 0xFF, 0xFF), QColor(0, 0, 0, 160));
    drawLabel(p, QRectF(body.left(), c.y() + 10, body.width(), 26), QStringLiteral("要一张"), chineseFont(20, true),
              QColor(0xC8, 0x3A, 0x14), QColor(255, 255, 255, 0));
    p.end();
    return image;
}

QImage drawPanel(QSize size, bool titleBand, const QString &text)
{
    QImage image = blankPicture(size.width(), size.height());
    QPainter p(&image);
    begin(p);
    const QRectF outer(0.5, 0.5, size.width() - 1, size.height() - 1);
    QLinearGradient fill(0, 0, 0, size.height());
    fill.setColorAt(0, QColor(0x6A, 0x1E, 0x1A));
    fill.setColorAt(1, QColor(0x3A, 0x10, 0x0E));
    p.setPen(QPen(QColor(0xF0, 0x8A, 0x24), 2));
    p.setBrush(fill);
    p.drawPath(roundedRect(outer.adjusted(0.5, 0.5, -0.5, -0.5), 10));
    p.setPen(QPen(QColor(0xFF, 0xC8, 0x6A, 90), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(roundedRect(outer.adjusted(4, 4, -4, -4), 7));
    if (titleBand) {
        QLinearGradient band(0, 0, 0, 18);
        band.setColorAt(0, QColor(0xC0, 0x48, 0x22));
        band.setColorAt(1, QColor(0x8A, 0x22, 0x16));
        p.setPen(Qt::NoPen);
        p.setBrush(band);
        p.drawPath(roundedRect(QRectF(5, 5, size.width() - 10, 13), 5));
    }
    // An empty text, the default, leaves the panel bare, which drawBoard and drawSoundSettings
    // rely on before adding their own marks.
    if (!text.isEmpty())
        drawLabel(p, QRectF(10, 18, size.width() - 20, size.height() * 0.5), text, chineseFont(15, true),
                  QColor(0xFF, 0xFF, 0xC0), QColor(0, 0, 0, 160));
    p.end();
    return image;
}

QImage drawBoard(QSize size, QRect closeSpot)
{
    QImage image = drawPanel(size, true);
    QPainter p(&image);
    begin(p);
    // A plate with a cross, centred in the spot and kept inside the picture, whose spot may
    // reach a pixel past its edge.
    const QRectF spot = QRectF(closeSpot).intersected(QRectF(0, 0, size.width(), size.height()));
    // Both limits leave a pixel of the spot free on each side. A spot of 30 x 18 gives a plate 19
    // wide and 16 high; one of 40 x 40 gives 19 x 19.
    const qreal side = std::min<qreal>(19, std::min(spot.width(), spot.height()) - 2);
    const qreal across = std::min<qreal>(19, spot.width() - 2);
    QRectF plate(0, 0, across, side);
    plate.moveCenter(spot.center());
    QLinearGradient fill(0, plate.top(), 0, plate.bottom());
    fill.setColorAt(0, QColor(0xE8, 0x6A, 0x3A));
    fill.setColorAt(1, QColor(0xA8, 0x2A, 0x18));
    p.setPen(QPen(QColor(0xFF, 0xD8, 0x90), 1));
    p.setBrush(fill);
    p.drawPath(roundedRect(plate.adjusted(0.5, 0.5, -0.5, -0.5), 4));
    // Half the shorter side minus a margin of 4: a plate 16 high gives arms of 4. The spot's
    // shorter side has to exceed 10, or the arm is no longer positive.
    const qreal arm = std::min(plate.width(), plate.height()) / 2 - 4;
    const QPointF c = plate.center();
    p.setPen(QPen(QColor(0xFF, 0xFF, 0xF0), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-arm, -arm), c + QPointF(arm, arm));
    p.drawLine(c + QPointF(arm, -arm), c + QPointF(-arm, arm));
    p.end();
    return image;
}

QImage drawSoundSettings(QSize size)
{
    QImage image = drawPanel(size, true);
    QPainter p(&image);
    begin(p);
    drawLabel(p, QRectF(10, 20, size.width() - 20, 24), QStringLiteral("音效设置"), chineseFont(16, true),
              QColor(0xFF, 0xE0, 0x90), QColor(0, 0, 0, 160));
    // A thin rule under the caption and one above the OK and Cancel buttons.
    p.setPen(QPen(QColor(0xF0, 0x8A, 0x24, 140), 1));
    p.drawLine(QPointF(16, 46.5), QPointF(size.width() - 16, 46.5));
    // The lower rule has a fixed y and does not follow size, so the picture must be more than 250
    // high for it to appear. The .5 centres the 1-pixel line on a pixel row.
    p.drawLine(QPointF(16, 250.5), QPointF(size.width() - 16, 250.5));
    p.end();
    return image;
}

QImage drawOptionName(const QString &name, QSize size)
{
    QImage image = blankPicture(size.width(), size.height());
    QPainter p(&image);
    begin(p);
    const QRectF plate(0.5, 3.5, size.width() - 1, size.height() - 7);
    p.setPen(QPen(QColor(0xC0, 0x60, 0x20), 1));
    p.setBrush(QColor(0x2A, 0x0A, 0x08));
    p.drawPath(roundedRect(plate, 5));
    drawLabel(p, plate, name, chineseFont(14, true), QColor(0xFF, 0xF0, 0xD0), QColor(0, 0, 0, 160));
    p.end();
    return image;
}

QImage drawSpeechBox(int seat, QSize size)
{
    QImage image = blankPicture(size.width(), size.height());
    QPainter p(&image);
    begin(p);
    const qreal w = size.width(), h = size.height();
    QRectF body;
    QPainterPath pointer;
    // Each case shortens the body on the side of the tail and starts the pointer a few pixels
    // inside it. For seat 0 the body ends at h - 16 and the pointer's base is at h - 20, so the
    // two overlap and unite without a gap. Seats outside 0 to 2 share the last case.
    switch (seat) {
    case 0: // tail at the lower left, pointing down
        body = QRectF(2, 2, w - 4, h - 18);
        pointer.moveTo(22, h - 20); pointer.lineTo(14, h - 2); pointer.lineTo(42, h - 20);
        break;
    case 1: // tail on the left side
        body = QRectF(20, 2, w - 22, h - 4);
        pointer.moveTo(22, h * 0.35); pointer.lineTo(2, h * 0.5); pointer.lineTo(22, h * 0.62);
        break;
    case 2: // tail at the upper left, pointing up
        body = QRectF(2, 16, w - 4, h - 18);
        pointer.moveTo(22, 18); pointer.lineTo(16, 2); pointer.lineTo(42, 18);
        break;
    default: // tail on the right side
        body = QRectF(2, 2, w - 22, h - 4);
        pointer.moveTo(w - 22, h * 0.35); pointer.lineTo(w - 2, h * 0.5); pointer.lineTo(w - 22, h * 0.62);
        break;
    }
    pointer.closeSubpath();
    const QPainterPath bubble = roundedRect(body, 14).united(pointer);
    p.setPen(QPen(QColor(0xE0, 0x8A, 0x24), 2));
    p.setBrush(QColor(0xFF, 0xFF, 0xFF));
    p.drawPath(bubble);
    p.end();
    return image;
}

} // namespace pexadu::art
