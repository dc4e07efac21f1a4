// The chat box and the one composer of the lines the player sends: Enter in the box, the send
// button and the quick phrases all turn what was chosen into one MsgChat frame, a public line
// ("<nickname>说道： <text>") or a whisper to the seat whose portrait was clicked.
#pragma once

#include <QString>
#include <cstdint>

#include "core/GameFrame.h"

namespace pexadu {

struct Client;

inline constexpr const char* kSaysWords = "说道： ";
inline constexpr const char* kTooFastLine = "（发送消息太快！）";
inline constexpr int kChatThrottleMs = 800;
// Key press codes of the chat box (the virtual-key numbers the game uses).
inline constexpr int kKeyEnter = 13;
inline constexpr int kKeyBackspace = 8;
// The history is emptied on a key press once it holds more lines than this.
inline constexpr int kTalkLinesKept = 100;

// Frame bytes of MsgChat besides the common ones.
namespace chat {
inline constexpr std::size_t PhraseList = 9;
inline constexpr std::size_t PhraseNumber = 10;
inline constexpr std::size_t WhisperTarget = 11;
inline constexpr std::size_t VoiceLetter = 13;
inline constexpr std::size_t VoiceNumber = 15;
inline constexpr std::uint8_t SecondListVoiceLetter = 97;
}  // namespace chat

// A key press in the chat box with its character code (13 Enter, 8 backspace) and the number of
// characters before the caret. Enter sends and sets the code to 0, so the box ignores it.
void ChatKeyPress(Client& client, int& keyAscii, int caret);
// The box's text changed (by the player or by the program): completes a prefix cut.
void ChatChange(Client& client);
void ChatGotFocus(Client& client);
void ChatLostFocus(Client& client);

// Enter in the chat box: throttled, nothing while watching.
void ChatEnter(Client& client);
// The send button: no throttle, no watching test; the box is emptied first.
void SendChatButton(Client& client);
// A quick phrase of list 1 or 2 at its position in the list (from 0); the box is emptied.
void SendPhrase(Client& client, int list, int position, const QString& phrase);

// A click on the portrait of relative seat r: a whisper to that seat begins in the box.
void TouClick(Client& client, int r);

// The throttle's end, 800 ms after an Enter.
void ChatThrottleTick(Client& client);

}  // namespace pexadu
