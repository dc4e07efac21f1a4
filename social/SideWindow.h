// What the three small side windows share: a place in screen pixels (like the table window's own
// Left and Top), visibility, the topmost band and their translucency, and the rule that decides it.
#pragma once

#include <cstdint>

#include "platform/Screen.h"

namespace pexadu {

struct Client;

inline constexpr int kSideAlpha = 200;

struct SideWindow {
    float Left = 0;
    float Top = 0;
    bool Visible = false;
    bool Topmost = false;
    int Alpha = 255;
    // Raised on every change, so the panel knows when to draw again.
    std::uint64_t revision = 0;
};

// The layered style takes on NT 5.x and 6.x; later systems draw these windows opaque.
inline bool TranslucentOnNt5Or6(const SystemVersion& v) { return v.platformId == 2 && (v.major == 5 || v.major == 6); }
inline bool TranslucentOnNt5(const SystemVersion& v) { return v.platformId == 2 && v.major == 5; }

// Left and Top that centre a window of that size on the table window.
void CentreOnTable(Client& client, SideWindow& window, float width, float height);

// Tells the panels that a side window changed.
void SideWindowChanged(Client& client, SideWindow& window);

}  // namespace pexadu
