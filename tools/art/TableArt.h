#pragma once
// Everything around the cards: felt, bars, the place-name strip, the window skin and
// caption buttons, the clock, small marks and icons, speech bubbles and panels.
#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

namespace pexadu::art {

enum class Felt { Green, Blue };
QImage drawTable(Felt felt, QSize size);

QImage drawTopBar();     // 1024 x 90
QImage drawBottomBar();  // 1024 x 117
QImage drawLocationStrip(); // 394 x 39
QImage drawSkin();       // 46 x 220

enum class CaptionButton { Close, Minimise };
enum class CaptionState { Normal, Hover, Pressed };
QImage drawCaptionButton(CaptionButton which, CaptionState state); // 16 x 16
QImage drawWindowIcon(int size);

QImage drawClock();          // 81 x 38, the number stands in its right-hand window
QImage drawPlayableMark();   // 5 x 5
QImage drawBird();           // 82 x 80
QImage drawDetailsIcon();    // 91 x 35
QImage drawWealthMark();     // 80 x 29
QImage drawShuffleBanner();  // 185 x 35

// Quick-phrase button over the strip, normal or lit.
QImage drawPhraseButton(int number, bool hover); // 57 x 13

// The "要一张" bubble; tail 0 points left, 1 up, 2 right.
QImage drawAskBubble(int tail); // 91 x 116

// A dark panel with a warm rim for dialogs and boards; an optional title band and a
// text drawn into it (for the pictures whose design carries their text).
QImage drawPanel(QSize size, bool titleBand, const QString &text = QString());
// A board: the panel with its title band and a close mark drawn in its close spot.
QImage drawBoard(QSize size, QRect closeSpot);

// The sound settings VosSet: the panel with its caption in the title band, and the picture of
// one option's name (a dark plate with the name in light letters).
QImage drawSoundSettings(QSize size);
QImage drawOptionName(const QString &name, QSize size);

// Speech bubble background of a seat's chat bubble window; tail per seat.
QImage drawSpeechBox(int seat, QSize size);

} // namespace pexadu::art
