// The mouse input with which the player picks and plays a card. A left click on an own card
// raises it by a fifth of its height or lowers it back onto HandBaseline; the raised cards are the
// selection, kept nowhere but in the pictures' positions. A right click on an own card or on the
// bare table, or the play and give buttons, hand the selection on to judgechupai, or open the give
// confirmation on a turn to give.
#pragma once

#include <cstdint>

namespace pexadu {

struct Client;

// Wires the handlers below into the control model; Form() does it when it makes the model.
void InstallTableInput(Client& client);

void CardImageMouseDown(Client& client, std::int16_t index, std::int16_t button);
void TableMouseDown(Client& client, std::int16_t button);
void OperationClick(Client& client, std::int16_t index);

// The sequence the right clicks share: only while RightClickPlay, MyTurn and LoggedIn are set.
void RightClickPlay(Client& client);

}  // namespace pexadu
