// Taking the client out of its table: the leave frame, the return to idle, and the drop after a
// gold-out.
#pragma once

namespace pexadu {

struct Core;

// Stops the main loop, writes the leave frame straight to a connected socket and pauses
// (pumping events) so that it can go out.
void SendLeave(Core& client);
// Every job and timer stops, the socket closes, seats, boards and chat are cleared, the table
// window is minimised.
void ResetToIdle(Core& client);
// Hands the desktop to the lobby window, returns to idle and clears the table and the hand's
// records, as a dead or unrecoverable link ends the player's stay at the table.
void HandBackToLobbyAndClearTable(Core& client);
// Closes the connection after a gold-out and shows the message dialog whose text is set.
void DropConnection(Core& client);

}  // namespace pexadu
