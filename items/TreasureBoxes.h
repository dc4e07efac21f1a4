// The treasure-box phase after a hand, when the plug-in runs with boxes: closed boxes on the
// table, the own pick by a click (the others' picks drawn at random), the flights to the centre,
// the prize gold counted up with the prizes listed, the prizes flying to the seats, and then the
// held hand result. Geometry, pictures and timing are the plug-in's (GetBaoInfo), the prizes
// its score information.
#pragma once

#include <QString>
#include <cstdint>

namespace pexadu {

struct Client;

// Starts the phase for the held result; with no prize at all the result is shown at once.
void PlayBaoXiang(Client& client);
// The main loop's countdown, every tick while the phase runs.
void BoxCountdownJob(Client& client);
// A click on box image `index`.
void BoxClick(Client& client, std::int16_t index);
// Opens the own pick (0 to 14), or the other seats' picks with -1.
void OpenTreasureBoxes(Client& client, std::int16_t box);
// The label timer's count-up step.
void CountUpTick(Client& client);
// The flight timer's tick: the next move of the picture in the air, or the end of its flight and
// what follows it.
void BoxFlightTick(Client& client);
// The flights stop where they are and what would follow them is dropped.
void CancelBoxFlights(Client& client);
// The flights end at once and what follows them runs now.
void EndBoxFlightsNow(Client& client);
// The phase stops wherever it is (countdown, flights, count-up); the held result stays held.
void StopBoxPhase(Client& client);
// The prize text: laid out (-1), a count-up step, or the final text (CountUpSteps or more).
void ShowPrizeText(Client& client, std::int16_t step);

// The width a text takes on screen: 2 for a character that GBK writes in two bytes, else 1.
std::int16_t TextDisplayWidth(const QString& text);

}  // namespace pexadu
