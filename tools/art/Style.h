#pragma once
// Colours, fonts and small drawing helpers shared by every picture, so that cards,
// buttons and panels read as one set.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QPainterPath>
#include <QRectF>
#include <QString>

class QPainter;

namespace pexadu::art {

inline const QColor kRed{0xD3, 0x1F, 0x2A};
inline const QColor kBlack{0x1E, 0x22, 0x28};
inline const QColor kGold{0xF2, 0xC1, 0x4E};
inline const QColor kCream{0xFF, 0xFD, 0xF7};

inline constexpr const char *kChineseFamily = "WenQuanYi Micro Hei";
inline constexpr const char *kLatinFamily = "DejaVu Sans";
inline constexpr const char *kCondensedFamily = "DejaVu Sans Condensed";

QFont chineseFont(qreal pixelSize, bool bold = false);
QFont latinFont(qreal pixelSize, bool bold = true, bool condensed = false);

// A transparent ARGB picture of the given size, ready for a painter.
QImage blankPicture(int width, int height);

QPainterPath roundedRect(const QRectF &rect, qreal radius);

// Text centred in a rectangle with a soft one-pixel shadow under it: labels stay
// readable over both light and dark button faces.
void drawLabel(QPainter &painter, const QRectF &rect, const QString &text, const QFont &font,
               const QColor &colour, const QColor &shadow);

// Deterministic noise: the same picture comes out of every run.
quint32 hashNoise(quint32 x, quint32 y, quint32 seed);

QColor mix(const QColor &a, const QColor &b, qreal t);

} // namespace pexadu::art
