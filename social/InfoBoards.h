// The information card Information, a seated player's profile beside the portrait under the
// pointer, and the details board frmMingXi, each seat's cards left and cards won or lost in the
// hand. Both are made on first use; the card is kept hidden between hovers, the board is made
// afresh at every deal. Server text (nicknames) is shown as plain text.
#pragma once

#include <QString>
#include <array>

#include "social/SideWindow.h"

namespace pexadu {

inline constexpr float kInformationWidth = 220;
inline constexpr float kInformationHeight = 330;
inline constexpr float kMingXiWidth = 318;
inline constexpr float kMingXiHeight = 184;

struct InformationModel : SideWindow {
    std::array<QString, 9> Inf;  // nickname, sex, home place, points, credit, logins, drops, wins, losses
};

struct MingXiModel : SideWindow {
    // Element r for relative seat r: the nickname, the cards left or "跑完", the balance.
    std::array<QString, 4> ID;
    std::array<QString, 4> isleft;
    std::array<QString, 4> Num;
};

// The portrait, name, gold or level of relative seat r under the pointer: the card for that
// seat, unless a card is shown already or the seat has no nickname.
void TouMouseMove(Client& client, int seat);
InformationModel& InformationWindow(Client& client);  // loaded on first use, hidden
bool InformationVisible(const Client& client);
void HideInformation(Client& client);
void CloseInformation(Client& client);  // unloaded; the next use makes it anew

// The details icon under the pointer: while a hand was dealt since the login reply, the board
// centred on the table window.
void DetailsIconMouseMove(Client& client);
MingXiModel& MingXiWindow(Client& client);  // loaded on first use, centred, hidden
// The deal: unloaded and loaded afresh with the four nicknames, the other captions empty.
void ReloadMingXi(Client& client, const std::array<QString, 4>& nicknames);
void SetDetailsLeft(Client& client, int seat, const QString& text);
void SetDetailsBalance(Client& client, int seat, const QString& text);
void ShowMingXi(Client& client);
void HideMingXi(Client& client);
bool MingXiVisible(const Client& client);

// Connects the hovers, the hand's details seams and the hiding on minimise and at idle.
void ConnectInfoBoards(Client& client);

}  // namespace pexadu
