// The quick-phrase window huifu: two lists of ready-made phrases read once from "chat.ini" beside
// the program (sections "Phrase1" and "Phrase2", key "num" and keys "1" .. num), opened with one
// list or the other by the phrase icons imgword1 and imgword2; a double-click sends the phrase.
#pragma once

#include <QString>
#include <optional>

#include "social/BoardList.h"
#include "social/SideWindow.h"

namespace pexadu {

inline constexpr float kHuifuWidth = 320;
inline constexpr float kHuifuHeight = 180;
// Byte 10 of a chat frame numbers a phrase from 1, so a list holds at most 255 of them.
inline constexpr int kPhrasesMax = 255;
inline constexpr float kHuifuRowHeight = 19;
inline constexpr const char* kPhraseFile = "chat.ini";

namespace huifu {
inline constexpr BoardRect kList = Twips(120, 240, 4575, 2340);
inline constexpr BoardRect kLabel1 = Twips(120, 0, 4575, 255);  // the close strip
}  // namespace huifu

struct HuifuModel : SideWindow {
    BoardList List1;
    BoardList List2;
    int shownList = 0;  // 1 or 2 while that list is the one shown
};

// The window, loaded on first use: translucent on NT 5.x and 6.x, its lists read from the file.
HuifuModel& HuifuWindow(Client& client);

// The phrase at number (from 1) of list 1 or 2 of the player's own lists; nothing for a list or
// number the lists do not have. Loads the window (unseen) when it is not loaded yet.
std::optional<QString> PhraseAt(Client& client, int list, int number);

// The "num" of a section as the file gives it: the leading number of the value rounded to a
// whole number, 0 when there is none; a count beyond the lists' 255 entries is cut to 255.
int PhraseCount(const QString& value);

// imgword1 (list 1) or imgword2 (list 2): opens the window with that list, switches lists, or
// closes it when that list is already the one shown.
void PhraseIconClick(Client& client, int list);
void HideHuifu(Client& client);
bool HuifuVisible(const Client& client);

// Pointer events on the window, in window pixels: a press selects the row under it (or closes
// on the strip across the top); a double-click sends the row's phrase and hides the window.
void HuifuMouseDown(Client& client, float x, float y);
void HuifuDoubleClick(Client& client, float x, float y);
// A double-click on the list k (1 or 2) at its selected row.
void HuifuListDoubleClick(Client& client, int list);

}  // namespace pexadu
