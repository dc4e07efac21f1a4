// The table window MainForm as a model: its own geometry and state, the table picture Pic1 with
// every control the window design and the layout place on it, and the real window once one is
// made. Element 0 of each array and each single control carries its design values; the layout
// creates the further elements and moves what it moves.
#pragma once

#include <QImage>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "table/Control.h"
#include "table/Keys.h"
#include "table/WindowFrame.h"

namespace pexadu {

class MainFormWindow;

enum class WindowState : std::uint8_t { Normal, Minimised };

// A picture of the window design that is decoded when it is first asked for: the blue table and
// the small background wait for a choice that most players never make, and decoding them costs
// more than the rest of the design together.
class DesignImage {
public:
    DesignImage() = default;
    explicit DesignImage(QString path) : path_(std::move(path)) {}
    const QImage& get() const;
    operator const QImage&() const { return get(); }
    bool isNull() const { return get().isNull(); }
    QSize size() const { return get().size(); }

private:
    mutable std::optional<QString> path_;
    mutable QImage image_;
};

struct MainFormModel {
    MainFormModel();
    ~MainFormModel();
    MainFormModel(const MainFormModel&) = delete;
    MainFormModel& operator=(const MainFormModel&) = delete;

    // The window itself, in pixels (the design measures it in twips, 15 to the pixel).
    float Left = 0;
    float Top = 0;
    float Width = 1024;
    float Height = 768;
    QString Caption = QStringLiteral("pexdu");
    float FontSize = 9.0f;
    WindowState State = WindowState::Minimised;
    bool Shown = false;

    // Pic1's place inside the window; everything on it is in Pic1 pixels.
    float Pic1Left = 0;
    float Pic1Top = 0;
    Surface Pic1;
    DesignImage Pic2;   // the small table background of the reduced scale; never shown
    ControlPicture GreenTable;  // pic3
    DesignImage BlueTable;  // pic4

    // Declared in the design's stacking order, bottom first.
    Control imgDinglan;  // top bar
    Control imgDilan;    // bottom bar
    ControlArray Tou;
    ControlArray Nid;
    ControlArray Cash;
    ControlArray Level;
    Control imgLocation;
    Control Location;
    Control imgword1;
    Control imgword2;
    ControlArray AnNiu;
    ControlArray OK;
    Control Bank;
    ControlArray Dianpai0;  // spades; element face - 1
    ControlArray Dianpai1;  // hearts
    ControlArray Dianpai2;  // clubs
    ControlArray Dianpai3;  // diamonds
    ControlArray kouPai;
    ControlArray shanImage;  // back-fans of RelSeat 1, 2, 3
    ControlArray cardImage0;
    ControlArray cardImage1;
    ControlArray cardImage2;
    ControlArray cardImage3;
    ControlArray imgVarlokuang;
    ControlArray Speak;
    ControlArray Operation;
    Control Time_Img;
    Control Number;
    Control Label2;
    Control Label3;
    Control Label4;
    ControlArray lbfont;
    Control Imgwealth;
    Control lbwealth;
    Control Bird;
    Control WebBrowser1;
    Control Lbchat;
    Control imgJishu;
    Control Proponeself;
    ControlArray Sysmsg;
    Control Chat;
    // The seat-change display: its picture, its caption and the page view below them.
    Control ImgShuffle;
    Control LblShuffle;
    Control WebBrowser2;

    // The painted frame and caption bar around Pic1, on a screen larger than the table.
    WindowFrameModel Frame;
    // A key pressed with the chat box or the table focused, as the game numbers keys.
    std::function<void(KeyTarget, std::int16_t key, std::int16_t shift)> onKeyDown;
    // The window's pointer events outside Pic1, in window pixels.
    std::function<void(FrameEvent, FramePart, std::int16_t button)> onFrameMouse;
    // The item plug-in's label and treasure-box pictures (element 0 from the start, the others
    // made by the plug-in's start).
    Control LbProp;
    ControlArray ImgProp;

    // The card pictures of a RelSeat 0..3; nullptr for any other seat.
    ControlArray* cardImages(int seat);
    // The suit column of a suit index 0..3 (0 diamonds .. 3 spades); nullptr otherwise.
    ControlArray* column(int suitIndex);

    // The real window, made on demand by CreateMainFormWindow; destroyed before the model.
    std::unique_ptr<MainFormWindow> window;
};

}  // namespace pexadu
