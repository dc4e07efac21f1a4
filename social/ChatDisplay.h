// What the server's chat frames show: a system text, a public line, a whisper, or a quick phrase
// with its speech bubble and the speaker's voice. Lines of players pass the word filter, and a
// line of another player makes the chat button blink.
#pragma once

#include <QString>
#include <array>
#include <optional>

#include "core/GameFrame.h"

namespace pexadu {

struct Client;

// The words the filter deletes, in the order it deletes them: a word that holds a later word
// comes before it.
inline constexpr std::size_t kFilteredWordCount = 15;
const std::array<QString, kFilteredWordCount>& FilteredWords();

// Every occurrence of each listed word deleted, word after word, each over the result of the one
// before; exact and case-sensitive.
QString FilterChat(const QString& text);

// The dispatcher's chat branch: a frame tagged as an item record goes to the item plug-in's
// frame seam and shows nothing; every other one is shown.
void RouteChatFrame(Client& client, GameFrame& frame);

void ShowChatMessage(Client& client, const GameFrame& frame);

// The voice file of a phrase spoken at relative seat s: "v", the seat's voice group and slot,
// its sex and voice kind in decimal, the character of byte 13 and byte 15 in decimal, ".wav",
// in the voice folder. Nothing when the name would hold anything but letters and digits.
std::optional<QString> PhraseVoiceFile(Client& client, int s, const GameFrame& frame);

}  // namespace pexadu
