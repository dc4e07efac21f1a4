// The one-time layout of the table at start-up, at full scale (1.0) or reduced (0.78125): every
// position is a pixel of the 1024 x 768 reference layout times ScaleX (x, widths) or ScaleY (y,
// heights), kept fractional. LayOutSeatsAndButtons runs right after InitResourceTables;
// LayOutCardsAndTable near the end of start-up, once the window is shown.
#pragma once

namespace pexadu {

struct Client;

// A reference-layout value at the table's scale, left fractional.
struct LayoutScale {
    double sx = 1.0;
    double sy = 1.0;
    float x(double v) const { return static_cast<float>(v * sx); }
    float y(double v) const { return static_cast<float>(v * sy); }
    bool reduced() const { return sx < 1.0; }
};
LayoutScale ScaleOf(const Client& client);

// Portraits, function buttons, seat labels, the place-name strip, ready marks, the item-store
// button, and the further elements of the suit columns.
void LayOutSeatsAndButtons(Client& client);

// Turn clock, play buttons, the card pictures of all seats, playable-card frames, speech
// pictures, the system-message lists and chat box, the suit columns, counts, rule captions,
// wealth marks and the two controls over the own portrait.
void LayOutCardsAndTable(Client& client);

}  // namespace pexadu
