// The one way a line reaches the player outside the chat box: the chat history gets it whole and
// scrolls to its end, and the two-line ticker gets its first 45 characters, newest at the bottom
// once both lines are used. Chat lines, the plug-in's system texts and the prize texts all go
// through it, so they interleave in one order.
#pragma once

#include <QString>

namespace pexadu {

struct Client;

inline constexpr int kTickerChars = 45;

// The history and the ticker, the ticker's copy cut to its first 45 characters.
void PostLine(Client& client, const QString& line);
// The same without the cut: the prize text of the treasure boxes goes into the ticker whole.
void PostLineUncut(Client& client, const QString& line);
// Only the ticker's half of the rule, for texts that have already been added to the history.
void PutIntoTicker(Client& client, const QString& text);

}  // namespace pexadu
