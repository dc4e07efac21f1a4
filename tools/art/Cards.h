#pragma once
// Card faces, jokers, backs and the back-fans of the other seats.
#include "Suits.h"

#include <QImage>
#include <QSize>

namespace pexadu::art {

// Full-scale card size; every card is designed at this size and scaled for the reduced set.
inline constexpr QSize kCardSize{92, 122};
inline constexpr QSize kReducedCardSize{72, 95};
inline constexpr QSize kBackSize{78, 103};

// face: 1 ace, 2..10, 11 jack, 12 queen, 13 king.
QImage drawCardFace(Suit suit, int face, QSize size);
QImage drawJoker(bool big, QSize size);

enum class BackDesign { Blue, Red };
QImage drawCardBack(BackDesign design);

// n backs spread like a hand held face down, fitted into `size`.
QImage drawFan(BackDesign design, int count, QSize size);

} // namespace pexadu::art
