// Every seam record of the client, by the path a reader finds it at: the composition root names
// their seams by it, and the check of the composed client goes through the same list.
#pragma once

#include "client/Client.h"

namespace pexadu {

template <typename Visit>
void ForEachSeamRecord(Client& c, Visit&& visit)
{
    visit("core.table", c.core.table);
    visit("core.dialogs.seams", c.core.dialogs.seams);
    visit("table.seams", c.table.seams);
    visit("game.seams", c.game.seams);
    visit("game.settle.seams", c.game.settle.seams);
    visit("social.seams", c.social.seams);
    visit("items.seams", c.items.seams);
    // The item state is the record of the bridge's calls as well.
    visit("items", static_cast<ItemCalls&>(c.items));
}

}  // namespace pexadu
