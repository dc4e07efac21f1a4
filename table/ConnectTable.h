// Connects what the client core asks of the table window to the table's own procedures, and
// the table's calls on the core to the core.
#pragma once

#include <QString>

namespace pexadu {

struct Client;

void ConnectTable(Client& client);

// The place name of the launch line in `Location`: 10 points at the reduced scale, two points
// smaller again for a name of more than 10 characters.
void ShowPlaceName(Client& client, const QString& name, bool reducedScale);

}  // namespace pexadu
