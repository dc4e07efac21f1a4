// The sound settings VosSet ("音效设置"): three sound switches and the table colour, each taking
// effect at once; OK keeps the changes, Cancel undoes every option toggled an odd number of times
// since the window was last closed. Made on first use, hidden between uses, unloaded by F1, the
// minimise button and the shutdown; a load shows the switches as they stand.
#pragma once

#include <array>
#include <cstdint>

#include "social/BoardList.h"
#include "social/SideWindow.h"
#include "table/Control.h"

namespace pexadu {

inline constexpr float kVosSetWidth = 220;
inline constexpr float kVosSetHeight = 310;
inline constexpr float kVosSetButtonWidth = 65;
inline constexpr float kVosSetButtonHeight = 30;

inline constexpr int kOptionMusic = 0;
inline constexpr int kOptionSystemSound = 1;
inline constexpr int kOptionFunctionSound = 2;
inline constexpr int kOptionTableColour = 3;

// DialogGifIds entries of the option buttons: what a click will do.
inline constexpr std::size_t kPictureOk = 0, kPictureCancel = 2, kPictureSwitchOff = 4, kPictureSwitchOn = 5,
                             kPictureBlueTable = 6, kPictureGreenTable = 7;

namespace vosset {
// The pictures of the option names, as the window's design places them.
inline constexpr std::array<BoardRect, 4> kImage1{{{20, 52, 100, 36}, {20, 100, 100, 36}, {20, 148, 100, 36},
                                                   {20, 196, 100, 36}}};
}  // namespace vosset

struct VosSetModel : SideWindow {
    std::array<Control, 4> Image1;    // the option names
    std::array<Control, 4> Command2;  // the option buttons
    std::array<Control, 2> Command1;  // OK and Cancel
    std::array<bool, 4> OptionChanged{};
    // The DialogGifIds entry each option button shows, for tests and the panel.
    std::array<std::size_t, 4> OptionPicture{};
};

// The window, loaded on first use (hidden).
VosSetModel& VosSetWindow(Client& client);
bool VosSetLoaded(const Client& client);
bool VosSetVisible(const Client& client);
// Shown where it stands, or at a screen position.
void ShowVosSet(Client& client);
void ShowVosSetAt(Client& client, float left, float top);
void HideVosSet(Client& client);
void UnloadVosSet(Client& client);

// Command2(index) and Command1(index: 0 OK, 1 Cancel).
void VosSetOptionClick(Client& client, std::int16_t index);
void VosSetButtonClick(Client& client, std::int16_t index);
// Pointer pressed on the window, in its pixels.
void VosSetMouseDown(Client& client, float x, float y);

}  // namespace pexadu
