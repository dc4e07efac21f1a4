// A line on stderr of what the table shows of the hand after each turn frame: the player's cards
// that are shown, and the cards laid on each suit column. Printed only when it changes, so that
// a log shows the hand's course in the form the development server prints its own truth:
//
//   shown KS QS 7H 2D | S:5-9 H:7-7 C:- D:-
//
// cards by suit (spades, hearts, clubs, diamonds), the king first; a column as its lowest and
// highest face, "-" when empty, and every face when it has a gap (S:5,6,8).
#pragma once

namespace pexadu {

struct Client;

void TraceShownTable(Client& client);

}  // namespace pexadu
