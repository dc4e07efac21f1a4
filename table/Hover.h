// Hover pictures of the table: the function and play buttons, the item-store picture and the two
// quick-phrase icons light up under the pointer. No event says that the pointer left a control,
// so the surfaces around them (the location strip, the two bars and the bare table) put the
// normal pictures back; one flag per control makes each change load one picture at most. The
// table and the bars also hide the information card, and the wealth mark shows its multiple.
#pragma once

#include <cstdint>

namespace pexadu {

struct Client;

// Wires the mouse-move handlers of the hovering controls and the restoring surfaces.
void InstallHover(Client& client);

void BankMouseMove(Client& client);
void WordMouseMove(Client& client, int word);  // 1 or 2
void AnNiuMouseMove(Client& client, std::int16_t index);
void OperationMouseMove(Client& client, std::int16_t index);
void LocationMouseMove(Client& client);
void BottomBarMouseMove(Client& client);
void TopBarMouseMove(Client& client);
void TableMouseMove(Client& client);
void WealthMouseMove(Client& client);

// The return to idle forgets that the quick-phrase icons are lit (their pictures stay).
void ClearWordHover(Client& client);

}  // namespace pexadu
