// A list box of the boards as a model: its lines, its text colour as the game stores colours
// (a 32-bit value with red in the low byte), the selected row and the row shown at its top.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace pexadu {

inline constexpr std::int32_t kColourBlack = 0;

struct BoardList {
    std::vector<QString> Items;
    std::int32_t ForeColor = kColourBlack;
    int ListIndex = -1;  // the selected row; -1 for none
    int TopIndex = 0;

    void add(const QString& line) { Items.push_back(line); }
    void clear()
    {
        Items.clear();
        ListIndex = -1;
        TopIndex = 0;
    }
    int count() const { return static_cast<int>(Items.size()); }
    // Selects a row the list holds; any other row selects nothing.
    void select(int row) { ListIndex = row >= 0 && row < count() ? row : -1; }
    void setTop(int row) { TopIndex = count() == 0 ? 0 : (row < 0 ? 0 : (row >= count() ? count() - 1 : row)); }
};

// A rectangle inside a board, in the board's pixels.
struct BoardRect {
    float left, top, width, height;
    bool contains(float x, float y) const { return x >= left && x < left + width && y >= top && y < top + height; }
};

// Board positions are designed in twips, 15 to the pixel.
constexpr BoardRect Twips(float l, float t, float w, float h) { return {l / 15, t / 15, w / 15, h / 15}; }

}  // namespace pexadu
