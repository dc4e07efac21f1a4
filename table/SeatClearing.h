// The one procedure that empties a seat of the table: its portrait, its captions, its player
// record and the seat's information in UserInfo, so that an empty seat never shows a stale
// nickname or gold. The return to idle, the drop after a gold-out and the gold-out itself use it,
// each keeping what its own procedure keeps.
#pragma once

namespace pexadu {

struct Client;

enum class SeatClearing {
    Idle,     // the return to idle: the server seat goes too, the speech picture is hidden
    Drop,     // the drop after the own gold-out: the server seat stays, the dealt account goes
    GoldOut,  // the own gold-out: the server seat stays, the voice slot goes
};

// Seat is a RelSeat 0 .. 3; any other number changes nothing. Account, Title, VoiceGroup,
// VoiceKind and Extra5 of UserInfo always keep their values.
void ClearSeat(Client& client, int seat, SeatClearing how);

}  // namespace pexadu
