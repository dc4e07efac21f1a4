// The give confirmation frmGive: asks whether to give the raised card. It exists only while it
// is open; OK gives the card through judgechupai and closes, Cancel closes.
#pragma once

#include "social/BoardList.h"
#include "social/SideWindow.h"
#include "table/Control.h"

namespace pexadu {

inline constexpr float kGiveWidth = 217;
inline constexpr float kGiveHeight = 110;

namespace give {
inline constexpr BoardRect kImgOK{32, 72, 64, 25};
inline constexpr BoardRect kImgCancel{120, 72, 64, 25};
}  // namespace give

struct GiveConfirmModel : SideWindow {
    Control ImgOK;      // the dialog OK picture, stretched to its button
    Control imgCancel;  // the dialog Cancel picture
    std::uint64_t FrontOrder = 0;
};

// nullptr while closed.
GiveConfirmModel* GiveConfirmation(Client& client);

// The card input: closes an open confirmation, loads it anew (translucent on NT 5.x only, on the
// topmost band, centred on the table), shows it and brings it to the front.
void OpenGiveConfirmation(Client& client);
void CloseGiveConfirmation(Client& client);

void GiveOkClick(Client& client);
void GiveCancelClick(Client& client);
// Pointer pressed on the confirmation, in its pixels: on OK or Cancel.
void GiveMouseDown(Client& client, float x, float y);

}  // namespace pexadu
