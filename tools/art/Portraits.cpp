// Each face is drawn on a 100 x 106 design box and scaled to the picture, so the one
// larger portrait (87 x 92) is the same face at a slightly larger size.
#include "Portraits.h"
#include "Style.h"

#include <QPainter>

#include <array>
#include <cmath>

namespace pexadu::art {
namespace {

// Order carries meaning: isFemale compares against Long, so a new style must go on the correct
// side of it. The table in faces() also runs through the styles in this order.
enum class Hair {
    Crop, Spiky, SidePart, Curly, Cap, Fringe, Slick, Quiff, Tidy, Beanie,
    Long, Bob, Ponytail, Bun, Pigtails, CurlyLong, Bangs, Braid, Pixie, Wavy
};

// The table fills this by position, so moving or inserting a field shifts the meaning of its rows.
// The flags a row leaves out stay false.
struct Face {
    QColor badge;
    QColor skin;
    QColor hair;
    QColor shirt;
    Hair style;
    bool glasses = false;
    bool beard = false;
    bool earrings = false;
    bool bow = false;
    bool freckles = false;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::array<Face, kPortraitCount> &faces()
{
    // The values after the style are glasses, beard, earrings, bow and freckles in that order:
    // "false, true" gives a beard alone. Too few rows would still compile and leave default faces
    // at the end.
    static const std::array<Face, kPortraitCount> table{{
        {QColor(0x5B, 0xA4, 0xE6), QColor(0xF6, 0xD2, 0xB0), QColor(0x3B, 0x2A, 0x20), QColor(0xE8, 0x5D, 0x3F), Hair::Crop},
        {QColor(0xF2, 0xB1, 0x3C), QColor(0xE9, 0xBE, 0x92), QColor(0x1E, 0x1E, 0x24), QColor(0x2F, 0x7E, 0xC7), Hair::Spiky},
        {QColor(0x6C, 0xC0, 0x7A), QColor(0xF8, 0xDA, 0xBE), QColor(0x8A, 0x55, 0x2A), QColor(0x6A, 0x4C, 0xB0), Hair::SidePart, true},
        {QColor(0xE0, 0x6C, 0x8C), QColor(0xB9, 0x7A, 0x52), QColor(0x22, 0x18, 0x14), QColor(0xF0, 0xC0, 0x40), Hair::Curly},
        {QColor(0x8E, 0x7C, 0xD8), QColor(0xF4, 0xCE, 0xA8), QColor(0x4A, 0x30, 0x1E), QColor(0x3D, 0xA0, 0x6C), Hair::Cap},
        {QColor(0x4C, 0xC2, 0xC2), QColor(0xF6, 0xD6, 0xB8), QColor(0xD9, 0xA4, 0x3C), QColor(0xD2, 0x45, 0x45), Hair::Fringe, false, false, false, false, true},
        {QColor(0xE8, 0x8E, 0x4A), QColor(0xDE, 0xAE, 0x84), QColor(0x2C, 0x22, 0x1C), QColor(0x35, 0x55, 0x8A), Hair::Slick, false, true},
        {QColor(0x7A, 0xB8, 0x4E), QColor(0xF2, 0xC8, 0xA0), QColor(0xB0, 0x3A, 0x2E), QColor(0x24, 0x6E, 0xA8), Hair::Quiff},
        {QColor(0x5C, 0x7C, 0xD6), QColor(0x9C, 0x66, 0x44), QColor(0x18, 0x14, 0x12), QColor(0xE0, 0x8A, 0x2C), Hair::Tidy, true},
        {QColor(0xD8, 0x5C, 0x5C), QColor(0xF6, 0xD4, 0xB4), QColor(0x5A, 0x3A, 0x24), QColor(0x2E, 0x8C, 0x8C), Hair::Beanie},
        {QColor(0xF0, 0x9C, 0xB8), QColor(0xF8, 0xDA, 0xC0), QColor(0x3A, 0x26, 0x1C), QColor(0x4C, 0x9E, 0xD8), Hair::Long, false, false, true},
        {QColor(0x6E, 0xC6, 0xB0), QColor(0xF2, 0xCC, 0xA6), QColor(0x1C, 0x1C, 0x22), QColor(0xE8, 0x5A, 0x7A), Hair::Bob},
        {QColor(0xF4, 0xC0, 0x50), QColor(0xF8, 0xDC, 0xC4), QColor(0xC8, 0x78, 0x30), QColor(0x8C, 0x5C, 0xC8), Hair::Ponytail, false, false, false, false, true},
        {QColor(0x9C, 0x8C, 0xE0), QColor(0xC0, 0x84, 0x5C), QColor(0x2A, 0x1C, 0x16), QColor(0xF0, 0x9A, 0x3C), Hair::Bun, false, false, true},
        {QColor(0x64, 0xB0, 0xE8), QColor(0xF6, 0xD4, 0xB6), QColor(0x7A, 0x48, 0x28), QColor(0xE0, 0x4C, 0x5C), Hair::Pigtails, false, false, false, true},
        {QColor(0xE6, 0x7C, 0x5A), QColor(0x8E, 0x5C, 0x3E), QColor(0x16, 0x12, 0x10), QColor(0x3C, 0xB0, 0x8C), Hair::CurlyLong},
        {QColor(0x80, 0xC8, 0x6C), QColor(0xF8, 0xD8, 0xBC), QColor(0x5C, 0x34, 0x24), QColor(0xD0, 0x5C, 0xA0), Hair::Bangs, true},
        {QColor(0xD4, 0x74, 0xB8), QColor(0xF4, 0xCE, 0xAC), QColor(0xE0, 0xB0, 0x50), QColor(0x3E, 0x78, 0xC8), Hair::Braid},
        {QColor(0x4E, 0xB6, 0xD0), QColor(0xEC, 0xC0, 0x98), QColor(0x8C, 0x2C, 0x48), QColor(0xF2, 0xB8, 0x3C), Hair::Pixie, false, false, true},
        {QColor(0xF2, 0x8A, 0x8A), QColor(0xF8, 0xDE, 0xC6), QColor(0x4A, 0x2C, 0x1E), QColor(0x58, 0x6C, 0xD8), Hair::Wavy, false, false, false, true},
    }};
    return table;
}

// The head covers x 26 to 74 and y 23 to 77. Ears, hair, hats and glasses use literal coordinates
// fitted to that oval, so changing these constants alone would pull them apart.
constexpr QPointF kHead{50, 50};
constexpr qreal kHeadRx = 24;
constexpr qreal kHeadRy = 27;

// Decides the lashes and the mouth fill; it relies on the order of the enum.
bool isFemale(Hair h) { return h >= Hair::Long; }

// Hair that lies behind the head and shoulders.
void paintHairBack(QPainter &p, const Face &f)
{
    p.setBrush(f.hair);
    p.setPen(Qt::NoPen);
    // Styles that fall to the default have all their hair drawn by paintHairFront.
    switch (f.style) {
    case Hair::Long:
    case Hair::Bangs:
    case Hair::Wavy: {
        QPainterPath back;
        // Only the rim of this shape stays visible, since body and head are painted over it. The
        // curve's top is at 0.25 * 44 + 0.75 * 14 = 21.5, just above the head's 23.
        back.moveTo(22, 44);
        back.cubicTo(20, 14, 80, 14, 78, 44);
        back.lineTo(82, 92);
        back.quadTo(50, 100, 18, 92);
        back.closeSubpath();
        p.drawPath(back);
        break;
    }
    case Hair::CurlyLong:
        // Nine overlapping curls on each side, from y 30 to 86. Odd ones sit 3 units further out
        // (x 21 and 79 instead of 24 and 76), which makes the outline bumpy.
        for (int i = 0; i < 9; ++i) {
            const qreal y = 30 + i * 7;
            p.drawEllipse(QPointF(24 - (i % 2) * 3, y), 9, 9);
            p.drawEllipse(QPointF(76 + (i % 2) * 3, y), 9, 9);
        }
        break;
    case Hair::Ponytail:
        p.drawEllipse(QPointF(80, 58), 9, 20);
        break;
    case Hair::Bun:
        // Spans y 6 to 28, so the head hides the lower part and no gap shows between them.
        p.drawEllipse(QPointF(50, 17), 13, 11);
        break;
    case Hair::Pigtails:
        p.drawEllipse(QPointF(20, 60), 9, 15);
        p.drawEllipse(QPointF(80, 60), 9, 15);
        break;
    case Hair::Braid:
        // The lumps are 11 high but 8 apart, so they overlap into one strand that drifts outwards.
        // The shirt, painted next, covers most of the lowest one.
        for (int i = 0; i < 5; ++i)
            p.drawEllipse(QPointF(74 + i * 1.5, 62 + i * 8), 6.5, 5.5);
        break;
    case Hair::Bob: {
        // The same outline as long hair, but ending at about y 75 instead of 96.
        QPainterPath back;
        back.moveTo(23, 44);
        back.cubicTo(20, 14, 80, 14, 77, 44);
        back.lineTo(79, 72);
        back.quadTo(50, 78, 21, 72);
        back.closeSubpath();
        p.drawPath(back);
        break;
    }
    default: break;
    }
}

// Must run before paintHead, because the chin has to cover the top of the neck.
void paintBody(QPainter &p, const Face &f)
{
    p.setPen(Qt::NoPen);
    p.setBrush(f.skin.darker(108));
    // The neck reaches from y 70 to 84, under both the chin (77) and the shirt (80), so no
    // background shows between them.
    p.drawRect(QRectF(43, 70, 14, 14));
    QPainterPath body;
    // The shoulders run to y 110, past the 106-high box; the badge clip set in drawPortrait trims
    // them.
    body.moveTo(12, 110);
    body.cubicTo(14, 86, 30, 80, 50, 80);
    body.cubicTo(70, 80, 86, 86, 88, 110);
    body.closeSubpath();
    p.setBrush(f.shirt);
    p.drawPath(body);
    // Collar.
    p.setBrush(f.shirt.lighter(130));
    QPainterPath collar;
    collar.moveTo(40, 81);
    collar.lineTo(50, 92);
    collar.lineTo(60, 81);
    collar.quadTo(50, 85, 40, 81);
    p.drawPath(collar);
}

void paintHead(QPainter &p, const Face &f)
{
    p.setPen(Qt::NoPen);
    p.setBrush(f.skin);
    // Ears come before the face, which hides their inner halves: the left one spans x 21.5 to 31.5
    // and the face starts at 26.
    p.drawEllipse(QPointF(26.5, 53), 5, 7);
    p.drawEllipse(QPointF(73.5, 53), 5, 7);
    p.drawEllipse(kHead, kHeadRx, kHeadRy);
    if (f.earrings) {
        p.setBrush(kGold);
        // Drawn after the face, because at this height the earrings overlap its edge.
        p.drawEllipse(QPointF(26.5, 62), 2.4, 2.4);
        p.drawEllipse(QPointF(73.5, 62), 2.4, 2.4);
    }
}

// Later features lie over earlier ones, so the order matters: freckles over cheeks, glasses over
// eyes, beard over the smile.
void paintFeatures(QPainter &p, const Face &f)
{
    const QColor ink(0x2A, 0x20, 0x1C);
    p.setPen(Qt::NoPen);
    p.setBrush(ink);
    p.drawEllipse(QPointF(41, 54), 3.2, 3.8);
    p.drawEllipse(QPointF(59, 54), 3.2, 3.8);
    p.setBrush(QColor(255, 255, 255));
    // Both highlights are shifted the same way from the pupil's centre (1.1 right, 1.4 up), so the
    // eyes seem lit from one side.
    p.drawEllipse(QPointF(42.1, 52.6), 1.1, 1.1);
    p.drawEllipse(QPointF(60.1, 52.6), 1.1, 1.1);
    if (isFemale(f.style)) {
        p.setPen(QPen(ink, 1.3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(37.5, 51.5), QPointF(36, 50));
        p.drawLine(QPointF(62.5, 51.5), QPointF(64, 50));
    }
    // Brows in the hair colour.
    p.setPen(QPen(f.hair.darker(110), 2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(36.5, 46), QPointF(45, 45));
    p.drawLine(QPointF(55, 45), QPointF(63.5, 46));
    // Cheeks.
    p.setPen(Qt::NoPen);
    // An alpha of 90 lets about two thirds of the skin tone through, so one blush colour works on
    // light and dark faces.
    p.setBrush(QColor(0xF2, 0x7A, 0x7A, 90));
    p.drawEllipse(QPointF(36, 63), 5, 3);
    p.drawEllipse(QPointF(64, 63), 5, 3);
    if (f.freckles) {
        p.setBrush(QColor(0xA8, 0x62, 0x3C, 160));
        for (const QPointF &at : {QPointF(34, 60), QPointF(37, 62), QPointF(63, 60), QPointF(66, 62)})
            p.drawEllipse(at, 0.9, 0.9);
    }
    // Nose and smile.
    p.setPen(QPen(f.skin.darker(135), 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(50, 57), QPointF(49, 61));
    // The mouth is a closed lens: the lower curve sinks to y 69.25 and the second quadTo returns
    // along y 67. The brush fills the space between as lips or teeth.
    QPainterPath smile;
    smile.moveTo(43, 66);
    smile.quadTo(50, 72.5, 57, 66);
    p.setPen(QPen(QColor(0x9C, 0x3A, 0x34), 1.9, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(isFemale(f.style) ? QColor(0xE8, 0x6A, 0x70) : QColor(0xFF, 0xFF, 0xFF));
    smile.quadTo(50, 68, 43, 66);
    p.drawPath(smile);
    if (f.glasses) {
        p.setPen(QPen(QColor(0x24, 0x24, 0x2C), 1.8));
        // At alpha 40 the lenses are a faint film, so the eyes drawn earlier remain visible.
        p.setBrush(QColor(255, 255, 255, 40));
        p.drawRoundedRect(QRectF(33, 48, 15, 12), 4, 4);
        p.drawRoundedRect(QRectF(52, 48, 15, 12), 4, 4);
        p.drawLine(QPointF(48, 53), QPointF(52, 53));
    }
    // The beard is a crescent, from y 67 to 76 at the middle, and covers much of the smile. A
    // plain mouth line is therefore drawn again on top at y 68.
    if (f.beard) {
        QPainterPath beard;
        beard.moveTo(28, 58);
        beard.cubicTo(30, 82, 70, 82, 72, 58);
        beard.cubicTo(66, 70, 34, 70, 28, 58);
        p.setPen(Qt::NoPen);
        p.setBrush(f.hair);
        p.drawPath(beard);
        p.setPen(QPen(QColor(0x9C, 0x3A, 0x34), 1.8, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(45, 68), QPointF(55, 68));
    }
}

// Hair in front of the forehead, and hats.
void paintHairFront(QPainter &p, const Face &f)
{
    p.setPen(Qt::NoPen);
    p.setBrush(f.hair);
    // Styles made of one outline fill this path and leave the drawing to the end of the switch.
    // Curls and hats paint directly and leave it empty.
    QPainterPath cap;
    switch (f.style) {
    case Hair::Crop:
    case Hair::Tidy:
        cap.moveTo(25, 48);
        cap.cubicTo(22, 16, 78, 16, 75, 48);
        cap.cubicTo(70, 34, 58, 32, 50, 33);
        cap.cubicTo(40, 32, 30, 36, 25, 48);
        break;
    case Hair::Spiky:
        cap.moveTo(25, 47);
        // Tips alternate between tall and short and sink towards the sides, with valleys at y 32.
        // For i = 3 the tip is at 26 - 4 + 0 = 22, for i = 2 at 26 - 10 + 2.5 = 18.5, for i = 0 at
        // 23.5.
        for (int i = 0; i <= 6; ++i) {
            const qreal x = 25 + i * (50.0 / 6);
            cap.lineTo(x - 4, 26 - (i % 2 ? 4 : 10) + std::abs(i - 3) * 2.5);
            cap.lineTo(x + 4, 32);
        }
        cap.lineTo(75, 47);
        cap.cubicTo(68, 35, 32, 35, 25, 47);
        break;
    case Hair::SidePart:
    case Hair::Slick:
        cap.moveTo(25, 50);
        cap.cubicTo(20, 14, 80, 14, 75, 50);
        // The lower edge bends at x 40, left of the middle, which puts the parting off centre.
        cap.cubicTo(72, 38, 60, 34, 40, 38);
        cap.cubicTo(32, 40, 28, 44, 25, 50);
        break;
    case Hair::Curly:
        // With y pointing down, angles between pi and 2 pi lie above the centre. The curls run
        // from 3.3 to 6.24 radians, left temple over the crown to the right temple.
        for (int i = 0; i < 8; ++i) {
            const qreal angle = 3.3 + i * 0.42;
            p.drawEllipse(QPointF(50 + std::cos(angle) * 22, 40 + std::sin(angle) * 16), 9, 9);
        }
        p.drawEllipse(QPointF(50, 26), 12, 8);
        break;
    case Hair::Fringe:
        cap.moveTo(24, 50);
        cap.cubicTo(20, 12, 80, 12, 76, 50);
        // The zigzag makes locks pointing down to y 44 and 45, so they end at the brows and leave
        // the eyes free.
        cap.lineTo(70, 40);
        cap.lineTo(64, 45);
        cap.lineTo(58, 38);
        cap.lineTo(50, 44);
        cap.lineTo(42, 38);
        cap.lineTo(35, 45);
        cap.lineTo(30, 40);
        cap.closeSubpath();
        break;
    case Hair::Quiff:
        cap.moveTo(25, 48);
        cap.cubicTo(22, 24, 40, 14, 58, 16);
        cap.cubicTo(70, 17, 78, 30, 75, 48);
        cap.cubicTo(70, 34, 40, 30, 25, 48);
        break;
    case Hair::Cap: {
        p.setBrush(f.hair);
        // Tufts go first so that the hat covers their tops and hair shows only below it.
        p.drawEllipse(QPointF(28, 50), 4, 8);
        p.drawEllipse(QPointF(72, 50), 4, 8);
        // The hat takes its colour from the shirt, so it changes with that column of the table.
        const QColor hat = f.shirt.darker(115);
        QPainterPath crown;
        crown.moveTo(25, 42);
        crown.cubicTo(24, 14, 76, 14, 75, 42);
        crown.closeSubpath();
        p.setBrush(hat);
        p.drawPath(crown);
        p.setBrush(hat.darker(120));
        // The brim covers the crown's straight lower edge and spans x 20 to 68, sticking out on
        // the left only, so the cap looks turned to that side.
        p.drawPath(roundedRect(QRectF(20, 38, 48, 6), 3));
        p.setBrush(QColor(255, 255, 255));
        p.drawEllipse(QPointF(50, 21), 2.5, 2.5);
        break;
    }
    case Hair::Beanie: {
        p.drawEllipse(QPointF(28, 50), 4, 7);
        p.drawEllipse(QPointF(72, 50), 4, 7);
        // Fixed colours here: the hat does not follow the face's own palette.
        const QColor hat(0xF2, 0xC1, 0x4E);
        QPainterPath crown;
        crown.moveTo(24, 44);
        crown.cubicTo(22, 12, 78, 12, 76, 44);
        crown.closeSubpath();
        p.setBrush(hat);
        p.drawPath(crown);
        p.setBrush(hat.darker(125));
        p.drawPath(roundedRect(QRectF(23, 37, 54, 9), 4));
        p.setBrush(QColor(0xE8, 0x5D, 0x3F));
        // The crown's top is at y 20 and the bobble spans 10 to 20, so it rests on the hat.
        p.drawEllipse(QPointF(50, 15), 5, 5);
        break;
    }
    case Hair::Long:
    case Hair::Wavy:
    case Hair::Ponytail:
    case Hair::Braid:
        // The sides come down to y 56 and merge with the hair paintHairBack put behind the head.
        cap.moveTo(25, 56);
        cap.cubicTo(18, 12, 82, 12, 75, 56);
        cap.cubicTo(72, 40, 62, 32, 52, 32);
        cap.cubicTo(44, 38, 30, 38, 25, 56);
        break;
    case Hair::Bob:
    case Hair::Bangs:
        cap.moveTo(24, 58);
        cap.cubicTo(18, 12, 82, 12, 76, 58);
        cap.cubicTo(74, 48, 72, 44, 72, 42);
        // The fringe's edge sags only from y 42 to 44, which keeps it above the brows at 45.
        cap.quadTo(50, 46, 28, 42);
        cap.cubicTo(28, 44, 26, 48, 24, 58);
        break;
    case Hair::Bun:
    case Hair::Pigtails:
        cap.moveTo(25, 50);
        cap.cubicTo(20, 14, 80, 14, 75, 50);
        cap.cubicTo(70, 36, 56, 32, 50, 36);
        cap.cubicTo(44, 32, 30, 36, 25, 50);
        break;
    case Hair::CurlyLong:
        for (int i = 0; i < 7; ++i) {
            const qreal angle = 3.4 + i * 0.44;
            p.drawEllipse(QPointF(50 + std::cos(angle) * 22, 42 + std::sin(angle) * 17), 9, 9);
        }
        break;
    case Hair::Pixie:
        cap.moveTo(25, 50);
        cap.cubicTo(20, 14, 80, 14, 75, 46);
        cap.cubicTo(64, 34, 46, 44, 36, 36);
        cap.cubicTo(32, 40, 28, 44, 25, 50);
        break;
    }
    // The hair brush is still set here, because the styles that fill the path never change it.
    if (!cap.isEmpty())
        p.drawPath(cap);
    // The ties sit where the pigtails from paintHairBack emerge (their tops are at y 45), and must
    // follow the front hair to stay visible.
    if (f.style == Hair::Pigtails) {
        p.setBrush(QColor(0xF0, 0x5A, 0x8C));
        p.drawEllipse(QPointF(23, 47), 3.5, 3.5);
        p.drawEllipse(QPointF(77, 47), 3.5, 3.5);
    }
    // Last of all, so the bow lies on any style. Two triangles meet at (66, 26), and the knot
    // covers that point.
    if (f.bow) {
        const QColor bow(0xF0, 0x4C, 0x6C);
        p.setBrush(bow);
        QPainterPath wings;
        wings.moveTo(66, 26);
        wings.lineTo(58, 18);
        wings.lineTo(58, 32);
        wings.closeSubpath();
        wings.moveTo(66, 26);
        wings.lineTo(74, 18);
        wings.lineTo(74, 32);
        wings.closeSubpath();
        p.drawPath(wings);
        p.setBrush(bow.darker(130));
        p.drawEllipse(QPointF(66, 26), 2.8, 2.8);
    }
}

} // namespace

QImage drawPortrait(int index, QSize size)
{
    // An index outside the range gives the nearest face instead of reading past the table: -3
    // draws face 0 and 25 draws face 19.
    const Face &f = faces()[static_cast<std::size_t>(std::clamp(index, 0, kPortraitCount - 1))];
    QImage image = blankPicture(size.width(), size.height());
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Each axis has its own factor. 87 x 92 gives 0.87 and about 0.868, practically undistorted; a
    // size with another ratio would stretch the face.
    p.scale(size.width() / 100.0, size.height() / 106.0);

    const QRectF badge(1, 1, 98, 104);
    const QPainterPath badgePath = roundedRect(badge, 14);
    QRadialGradient glow(QPointF(50, 38), 80);
    glow.setColorAt(0, f.badge.lighter(135));
    glow.setColorAt(1, f.badge.darker(115));
    p.setPen(Qt::NoPen);
    p.setBrush(glow);
    p.drawPath(badgePath);
    // The clip cuts shoulders and hair at the rounded badge. Restoring removes it before the
    // border, whose outer edge lies half a unit beyond the badge and would otherwise be trimmed.
    p.save();
    p.setClipPath(badgePath);
    // Painted from back to front; changing the order would put hair or shirt over the face.
    paintHairBack(p, f);
    paintBody(p, f);
    paintHead(p, f);
    paintFeatures(p, f);
    paintHairFront(p, f);
    p.restore();
    p.setPen(QPen(QColor(255, 255, 255, 220), 2.2));
    p.setBrush(Qt::NoBrush);
    // Inset by 0.6, the 2.2-wide line reaches from 0.5 to 2.7, so the picture's edge does not cut
    // it.
    p.drawPath(roundedRect(badge.adjusted(0.6, 0.6, -0.6, -0.6), 13.5));
    // The painter must let go of the image before it is returned.
    p.end();
    return image;
}

} // namespace pexadu::art
