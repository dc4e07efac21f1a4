#pragma once
// Twenty friendly cartoon faces on round-cornered badges: 0..9 the male set, 10..19 the
// female set, each with its own colours, hair and extras.
#include <QImage>
#include <QSize>

namespace pexadu::art {

inline constexpr int kPortraitCount = 20;

QImage drawPortrait(int index, QSize size);

} // namespace pexadu::art
