// The painted frame of the table window on a screen larger than the table: eight pieces of the
// skin picture around Pic1, and a caption bar of its own with the window icon, the caption text,
// a close and a minimise picture (normal, hover and pressed) and an invisible drag strip.
//
// Positions are window pixels; the window design measures them in twips, 15 to the pixel, and
// the constants below keep its twips. The frame is painted and placed from the window's final
// size, so the caption pictures always lie inside the window.
#pragma once

#include <QRectF>
#include <array>
#include <cstdint>

namespace pexadu {

struct Client;

inline constexpr float kTwipsPerPixel = 15.0f;

struct FramePiece {
    QRectF destination;  // on the window
    QRectF source;       // on the skin picture
};

enum class CaptionPicture : std::uint8_t { None, Normal, Hover, Pressed };

struct CaptionButton {
    QRectF rect;
    CaptionPicture picture = CaptionPicture::None;
};

enum class FramePart : std::uint8_t { Bare, Icon, Close, Minimise, Strip };

struct WindowFrameModel {
    bool Painted = false;
    // Top-left, top, top-right, left, right, bottom-left, bottom, bottom-right.
    std::array<FramePiece, 8> pieces{};
    bool HasIcon = true;
    QRectF ImgIcon;
    CaptionButton ImgClose;
    CaptionButton ImgMin;
    QRectF LbMove;
    QRectF lcaption;
    bool StripMoveCursor = false;  // the four-headed arrow over the strip while a drag starts
    // Set by a drag's press; the window then moves with the pointer until the button is released.
    bool DragRequested = false;
};

// Paints the eight pieces and places the caption controls for the window's present size.
void PaintWindowFrame(Client& client);

// The frame control under a window point; Bare where none is (Pic1 lies above all of them).
FramePart FrameHitTest(const WindowFrameModel& frame, float x, float y);

enum class FrameEvent : std::uint8_t { Down, Move, Up, Click };

// Makes the window's pointer events outside Pic1 reach the handlers below.
void InstallWindowFrame(Client& client);

// Pointer events on the window outside Pic1, with the desktop's button numbers.
void FrameMouseDown(Client& client, FramePart part, std::int16_t button);
void FrameMouseMove(Client& client, FramePart part);
void FrameMouseUp(Client& client, FramePart part, std::int16_t button);
// A left press and release on the same caption button.
void FrameClick(Client& client, FramePart part);

}  // namespace pexadu
