#pragma once
// The four suit signs as paths, drawn rather than taken from a font so that every
// size and both scales get the same shapes.
#include <QPainterPath>
#include <QPointF>

namespace pexadu::art {

enum class Suit { Diamonds = 0, Clubs = 1, Hearts = 2, Spades = 3 };

inline bool isRed(Suit suit) { return suit == Suit::Diamonds || suit == Suit::Hearts; }

// The sign centred on `centre`, `size` pixels high (and about as wide).
QPainterPath suitPath(Suit suit, QPointF centre, qreal size);

} // namespace pexadu::art
