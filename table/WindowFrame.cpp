/*
 * Lays out the table window's own frame in twips, turns every place into pixels and answers the
 * pointer over it. PaintWindowFrame fills the frame model from the form's present size, and
 * FrameHitTest reads the same rectangles back to name the part under a point, so hits depend on
 * painting having run. InstallWindowFrame sends the form's frame events to the four handlers,
 * which change pictures and flags in the model or pass the action on to the table's seams, the
 * exit button or the away mode. The handlers share CaptionPicturesNormal, which lets a hover light
 * a button once and lets leaving it restore both pictures once.
 */
#include "table/WindowFrame.h"

#include "client/Client.h"
#include "table/Form.h"
#include "table/FunctionButtons.h"
#include "table/Keys.h"

namespace pexadu {
namespace {

// The skin's regions and the caption bar's places, in twips as the window design has them.
constexpr float kSide = 120;        // left, right and bottom bands
constexpr float kCaption = 300;     // the caption bar
constexpr float kSkinRight = 570;   // the skin's right column starts here
constexpr float kSkinMiddleRow = 2880;
constexpr float kSkinBottomRow = 3180;
constexpr float kButton = 240;      // a caption button's side
constexpr float kButtonTop = 25;
constexpr float kCloseFromRight = 70;
constexpr float kButtonGap = 30;
constexpr float kStripLeft = 290;
constexpr float kStripBelowButtons = 50;
constexpr float kIconAt = 50;
constexpr float kCaptionTextLeft = 300;
constexpr float kCaptionTextTop = 25;
constexpr float kCaptionTextWidth = 675;
constexpr float kCaptionTextHeight = 210;

// Nothing is rounded here: the 300 twip caption becomes 20 pixels, while 70 twips become about
// 4.67.
QRectF Px(float x, float y, float w, float h)
{
    return QRectF(x / kTwipsPerPixel, y / kTwipsPerPixel, w / kTwipsPerPixel, h / kTwipsPerPixel);
}

FramePiece Piece(float dx, float dy, float dw, float dh, float sx, float sy, float sw, float sh)
{
    return FramePiece{Px(dx, dy, dw, dh), Px(sx, sy, sw, sh)};
}

// Null for the icon, the strip and the bare frame, so callers use the result both as a test and as
// access to the picture.
CaptionButton* ButtonOf(WindowFrameModel& frame, FramePart part)
{
    if (part == FramePart::Close) return &frame.ImgClose;
    if (part == FramePart::Minimise) return &frame.ImgMin;
    return nullptr;
}

// Both buttons back to their normal pictures, once after a button was lit.
void ResetCaptionPictures(Client& client)
{
    if (client.table.CaptionPicturesNormal) return;
    WindowFrameModel& frame = Form(client).Frame;
    frame.ImgClose.picture = CaptionPicture::Normal;
    frame.ImgMin.picture = CaptionPicture::Normal;
    client.table.CaptionPicturesNormal = true;
}

}  // namespace

void PaintWindowFrame(Client& client)
{
    MainFormModel& f = Form(client);
    WindowFrameModel& frame = f.Frame;
    const float W = f.Width * kTwipsPerPixel;
    const float H = f.Height * kTwipsPerPixel;
    const float s = kSide;
    const float c = kCaption;
    // The order must match the one given at WindowFrameModel::pieces. Corners keep their size and
    // the bands between them stretch: in a window 1024 pixels wide, W is 15360 and the top band is
    // 15120 twips (1008 pixels) drawn from a slice of 120 (8 pixels).
    frame.pieces = {
        Piece(0, 0, s, c, 0, 0, s, c),
        Piece(s, 0, W - 2 * s, c, s, 0, s, c),
        Piece(W - s, 0, s, c, kSkinRight, 0, s, c),
        Piece(0, c, s, H - c - s, 0, c, s, kSkinMiddleRow),
        Piece(W - s, c, s, H - c - s, kSkinRight, c, s, kSkinMiddleRow),
        Piece(0, H - s, s, s, 0, kSkinBottomRow, s, s),
        Piece(s, H - s, W - 2 * s, s, s, kSkinBottomRow, s, s),
        Piece(W - s, H - s, s, s, kSkinRight, kSkinBottomRow, s, s),
    };
    if (frame.HasIcon) frame.ImgIcon = Px(kIconAt, kIconAt, kButton, kButton);
    // Measured from the right edge: with W at 15360 the close button starts at 15050 twips and the
    // minimise button at 14780.
    const float closeLeft = W - kButton - kCloseFromRight;
    frame.ImgClose = {Px(closeLeft, kButtonTop, kButton, kButton), CaptionPicture::Normal};
    const float minLeft = closeLeft - kButton - kButtonGap;
    frame.ImgMin = {Px(minLeft, kButtonTop, kButton, kButton), CaptionPicture::Normal};
    // The strip ends where the minimise button begins, so it lies under neither button.
    frame.LbMove = Px(kStripLeft, 0, minLeft - kStripLeft, kButton + kStripBelowButtons);
    frame.lcaption = Px(kCaptionTextLeft, kCaptionTextTop, kCaptionTextWidth, kCaptionTextHeight);
    frame.Painted = true;
}

FramePart FrameHitTest(const WindowFrameModel& frame, float x, float y)
{
    if (!frame.Painted) return FramePart::Bare;
    const QPointF p(x, y);
    // The caption buttons were brought in front of the window's other controls.
    if (frame.ImgClose.rect.contains(p)) return FramePart::Close;
    if (frame.ImgMin.rect.contains(p)) return FramePart::Minimise;
    if (frame.HasIcon && frame.ImgIcon.contains(p)) return FramePart::Icon;
    if (frame.LbMove.contains(p)) return FramePart::Strip;
    return FramePart::Bare;
}

void InstallWindowFrame(Client& client)
{
    // The handler keeps this pointer, so the client must stay at its address for as long as frame
    // events can arrive.
    Client* c = &client;
    Form(client).onFrameMouse = [c](FrameEvent event, FramePart part, std::int16_t button) {
        switch (event) {
        case FrameEvent::Down:
            FrameMouseDown(*c, part, button);
            break;
        case FrameEvent::Move:
            FrameMouseMove(*c, part);
            break;
        case FrameEvent::Up:
            FrameMouseUp(*c, part, button);
            break;
        case FrameEvent::Click:
            FrameClick(*c, part);
            break;
        }
    };
}

void FrameMouseDown(Client& client, FramePart part, std::int16_t button)
{
    WindowFrameModel& frame = Form(client).Frame;
    // A press on a caption button returns here whatever the mouse button, so it can't start a
    // drag.
    if (CaptionButton* b = ButtonOf(frame, part)) {
        b->picture = CaptionPicture::Pressed;
        return;
    }
    if (part != FramePart::Strip || button != kLeftButton) return;
    client.table.seams.hideTalk();
    client.table.seams.hideHuifu();
    frame.StripMoveCursor = true;
    frame.DragRequested = true;
}

void FrameMouseMove(Client& client, FramePart part)
{
    WindowFrameModel& frame = Form(client).Frame;
    switch (part) {
    case FramePart::Close:
    case FramePart::Minimise:
        // A button lights only while both pictures are normal. Later moves over the lit button
        // therefore leave its picture alone, a Pressed one included.
        if (client.table.CaptionPicturesNormal) {
            ButtonOf(frame, part)->picture = CaptionPicture::Hover;
            client.table.CaptionPicturesNormal = false;
        }
        break;
    case FramePart::Strip:
        frame.StripMoveCursor = false;
        ResetCaptionPictures(client);
        break;
    case FramePart::Bare:
        ResetCaptionPictures(client);
        break;
    case FramePart::Icon:
        break;
    }
}

void FrameMouseUp(Client& client, FramePart part, std::int16_t /*button*/)
{
    // The pointer is still on the button, so it goes back to Hover; a later move onto the strip or
    // the bare frame restores Normal.
    if (CaptionButton* b = ButtonOf(Form(client).Frame, part)) b->picture = CaptionPicture::Hover;
}

void FrameClick(Client& client, FramePart part)
{
    if (part == FramePart::Close) AnNiuClick(client, kExitButton);
    if (part == FramePart::Minimise) EnterAwayMode(client, AwayForm::MinimiseButton);
}

}  // namespace pexadu
