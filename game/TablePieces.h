// Pieces of the table window that several branches of the hand set the same way: the count
// labels and back-fans of the other seats, the turn clock, sound paths and gold captions.
#pragma once

#include <QColor>
#include <QString>
#include <cstdint>

namespace pexadu {

struct Client;
class Control;

// Label2, Label3 or Label4 for RelSeat 1, 2 or 3.
Control& CountLabel(Client& client, int seat);
// "张数：" and the seat's count, in front.
void ShowCount(Client& client, int seat);

// The back-fan of RelSeat 1 .. 3 showing n backs (1 .. 13), shrunk at the reduced scale below 5,
// in front and shown; at full scale every fan takes its picture's size.
void ShowFan(Client& client, int seat, int n);

// Time_Img and Number placed for the seat that acts.
void PlaceTurnClock(Client& client, int seat);
// Number shows the seconds in the colour given.
void ShowSeconds(Client& client, std::int16_t seconds, const QColor& colour);
inline const QColor kGreen{0, 255, 0};
inline const QColor kRed{255, 0, 0};

// A sound file of the shared folder beside the program's, played when system sounds are on.
void PlaySystemSound(Client& client, const char* folder, const char* file);

// The gold as a plain decimal number followed by "金币".
QString GoldText(double gold);

// The picture's bounds of the own card pictures that gifts may create.
inline constexpr int kOwnPicturesMax = 128;

}  // namespace pexadu
