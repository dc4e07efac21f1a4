// The keyboard of the table window and the away mode.
//
// Keys reach the game as the desktop's virtual-key numbers (F1 112 .. F6 117, Esc 27, Alt 18,
// the letter c 67). Three handlers take them: the chat box's, the table's (Pic1) and the window's
// own, which sees every key first once the item plug-in has switched key preview on. F1 hides the
// client in away mode, Esc shows or hides the exit dialog, and Alt with c opens the chat history.
//
// Away mode is entered in four forms (the table, the chat box, the window and the frame's
// minimise button); each form is one row of a table that says what it closes, hides and sets.
#pragma once

#include <cstdint>

namespace pexadu {

struct Client;

inline constexpr std::int16_t kKeyF1 = 112;
inline constexpr std::int16_t kKeyF6 = 117;
inline constexpr std::int16_t kKeyEsc = 27;
inline constexpr std::int16_t kKeyAltCode = 18;
inline constexpr std::int16_t kKeyLetterC = 67;

enum class AwayForm : std::uint8_t { Table, ChatBox, Window, MinimiseButton };

// The three key-down handlers; the key code by reference, as the plug-in may change it.
void ChatKeyDown(Client& client, std::int16_t& keyCode, std::int16_t shift);
void Pic1KeyDown(Client& client, std::int16_t& keyCode, std::int16_t shift);
void MainFormKeyDown(Client& client, std::int16_t& keyCode, std::int16_t shift);

// The game's number of a Qt key; 0 for a key the game has no number for.
std::int16_t GameKeyCode(int qtKey);

// Where a key pressed on the table window lands.
enum class KeyTarget : std::uint8_t { None, Chat, Pic1 };
// A key pressed with that control focused: the window's handler first while key preview is on,
// then the focused control's with the key as the window's handler left it.
void RouteKeyDown(Client& client, KeyTarget focused, std::int16_t keyCode, std::int16_t shift);

// Enters away mode in one of its forms (the plug-in is told F1 as that form tells it).
void EnterAwayMode(Client& client, AwayForm form);

// The table's key handling for the game flow's time-out limit, and the exit dialog's closing at
// the own deal.
void ConnectKeys(Client& client);

}  // namespace pexadu
