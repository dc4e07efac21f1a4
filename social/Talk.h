// The chat history Talk ("聊天"): a list of every chat line and system text since the client
// last came to the table, with a close strip across its top. Made on first use, hidden between
// uses; the model is driven without a display and a Qt panel follows it.
#pragma once

#include <QString>
#include <cstdint>

#include "social/BoardList.h"
#include "social/SideWindow.h"

namespace pexadu {

inline constexpr float kTalkWidth = 320;
inline constexpr float kTalkHeight = 180;
// Chat lines are wrapped at this many display columns (a double-byte character counts two).
inline constexpr std::int16_t kTalkColumns = 44;
// The list's row height in pixels, which decides how many rows scrolling to the end leaves shown.
inline constexpr float kTalkRowHeight = 15;

inline constexpr std::int16_t kKeyAlt = 18;
inline constexpr std::int16_t kKeyC = 67;

namespace talk {
inline constexpr BoardRect kText1 = Twips(120, 240, 4575, 2370);
inline constexpr BoardRect kLabel1 = Twips(120, 0, 4575, 255);  // the close strip
}  // namespace talk

struct TalkModel : SideWindow {
    BoardList Text1;
};

// The window, loaded on first use: translucent on NT 5.x and 6.x, at 66 % of the table window's
// height and 30 % of its width from the screen's corner.
TalkModel& TalkWindow(Client& client);

// The chat-window button and Lbchat: hides a shown history, or shows it on the topmost band
// below the table's middle (from the screen's corner at the reduced scale).
void ToggleTalk(Client& client);
// Alt then c on the table: shown on the topmost band at 66 % and 30 % from the screen's corner.
void ShowTalkByHotkey(Client& client);
void HideTalk(Client& client);
// Shown on the topmost band at that screen place, for the table's own placements.
void ShowTalkAt(Client& client, float left, float top);
bool TalkVisible(const Client& client);

// Pointer pressed on the window, in window pixels: the close strip hides it.
void TalkMouseDown(Client& client, float x, float y);
// A key pressed in the list: Alt then c, which opens the history from the table, closes it here.
void TalkKeyDown(Client& client, std::int16_t keyCode);

// A text wrapped into the list, which then shows its end.
void AddTalkText(Client& client, const QString& text);
// The return to idle empties the list.
void ClearTalkList(Client& client);

}  // namespace pexadu
