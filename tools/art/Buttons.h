#pragma once
// Picture buttons: rounded, lit from above, with the label drawn in. Hover lifts the
// face and rings it in gold; grey drains the colour so a disabled button reads as such.
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

namespace pexadu::art {

enum class ButtonState { Normal, Hover, Grey, Pressed };

struct ButtonTheme {
    QColor face;        // mid-tone of the gradient
    QColor label = QColor(0xFF, 0xFF, 0xFF);
};

namespace themes {
inline const ButtonTheme kFunction{QColor(0x2A, 0x6F, 0xB0)};
inline const ButtonTheme kSend{QColor(0x2E, 0x9A, 0x5A)};
inline const ButtonTheme kExit{QColor(0xB8, 0x45, 0x3A)};
inline const ButtonTheme kPlay{QColor(0xE8, 0x74, 0x26)};
inline const ButtonTheme kHint{QColor(0x2F, 0x80, 0xD1)};
inline const ButtonTheme kGive{QColor(0x2E, 0x9A, 0x5A)};
inline const ButtonTheme kSmallTool{QColor(0x52, 0x63, 0x78)};
inline const ButtonTheme kOk{QColor(0x2E, 0x9A, 0x5A)};
inline const ButtonTheme kCancel{QColor(0x8C, 0x5E, 0x48)};
inline const ButtonTheme kOff{QColor(0x80, 0x86, 0x8E)};
inline const ButtonTheme kOn{QColor(0x2E, 0xA0, 0x4F)};
inline const ButtonTheme kBlueTable{QColor(0x1F, 0x5F, 0xB5)};
inline const ButtonTheme kGreenTable{QColor(0x1F, 0x7D, 0x45)};
inline const ButtonTheme kStore{QColor(0xB8, 0x7A, 0x22)};
inline const ButtonTheme kPhrase{QColor(0x1C, 0x7C, 0x86)};
} // namespace themes

// fontPixels 0 picks a size from the button's height and the label's length.
QImage drawButton(QSize size, const QString &label, const ButtonTheme &theme, ButtonState state,
                  qreal fontPixels = 0);

// The ready mark (a green badge with a tick and "OK").
QImage drawReadyMark();
// Place marks 1..3: gold, silver, bronze ribbons with 第一名 .. 第三名.
QImage drawPlaceMark(int place);

} // namespace pexadu::art
