// The nine function buttons of the bottom bar, AnNiu(0) to AnNiu(8): send the chat box's line,
// the chat history, ready or continue, the sound settings, hide, the score and history boards,
// the game-information page and the exit dialog. One click handler serves them all; the close
// button of the window frame clicks button 8.
#pragma once

#include <QString>
#include <cstdint>

namespace pexadu {

struct Client;

inline constexpr std::int16_t kSendButton = 0;
inline constexpr std::int16_t kTalkButton = 1;
inline constexpr std::int16_t kReadyButton = 2;
inline constexpr std::int16_t kSettingsButton = 3;
inline constexpr std::int16_t kHideButton = 4;
inline constexpr std::int16_t kScoreButton = 5;
inline constexpr std::int16_t kHeroButton = 6;
inline constexpr std::int16_t kRulesButton = 7;
inline constexpr std::int16_t kExitButton = 8;

// The operator's web site that holds the game-information page.
inline constexpr const char* GameInfoHost = "www.pexadu.example";
inline constexpr const char* kGameInfoPath = "/gameinfo/pexdu/index.php";

// Makes the nine buttons' clicks run AnNiuClick.
void InstallFunctionButtons(Client& client);

// A click on button `index`; any other index does nothing.
void AnNiuClick(Client& client, std::int16_t index);

}  // namespace pexadu
