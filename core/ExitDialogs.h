// The exit dialog frmExit and the message dialog frmOtherExit, as models that the Qt panels
// (core/dialogs/) follow. Neither is modal; both are created on first use and destroyed when
// their buttons close them.
#pragma once

#include <QString>
#include <cstdint>

#include "core/Seam.h"
#include "platform/Screen.h"

namespace pexadu {

struct Core;

struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct DialogButton {
    int width = 0;
    int height = 0;
    std::int16_t picture = 0;  // a GIF resource number, 0 for none
};

// What both dialogs share. Positions are screen pixels.
struct DialogModel {
    bool loaded = false;
    bool visible = false;
    bool topmost = false;
    int alpha = 255;  // 200 where the system draws translucent windows
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ExitDialogModel : DialogModel {
    bool label2Visible = false;  // "游戏正在进行，逃跑会扣分！"
    DialogButton pbCloseMe;
    DialogButton pbCancel;
};

struct OtherExitDialogModel : DialogModel {
    QString Label1;  // set by the caller
    DialogButton ImgOK;
    DialogButton imgCancel;
};

// What the dialogs ask of their panels: where the table window is, and a call after every change
// of a model.
struct ExitDialogSeams {
    Seam<ScreenRect()> tableWindowRect;
    Seam<void()> changed;

    // Every seam of the record by name, for the check of the composed client.
    template <typename Visit>
    void forEachSeam(Visit&& visit)
    {
        visit("tableWindowRect", tableWindowRect);
        visit("changed", changed);
    }
};

struct ExitDialogs {
    ExitDialogModel frmExit;
    OtherExitDialogModel frmOtherExit;
    // Filled by the panels.
    ExitDialogSeams seams;
};

inline constexpr const char* kExitQuestion = "您真的要退出吗？";
inline constexpr const char* kEscapeWarning = "游戏正在进行，逃跑会扣分！";
inline constexpr int TRANSLUCENT_ALPHA = 200;

// The dialogs are drawn translucent on systems of the NT family, versions 5 and 6.
bool DrawsTranslucent(const SystemVersion& version);

// The exit button, the frame's close picture and Esc: shows the dialog centred (with the escape
// warning while the player takes part in a hand), or hides it when it is visible.
void ToggleExitDialog(Core& client);
void UnloadExitDialog(Core& client);
// Hidden, keeping its state; nothing when it is not shown.
void HideExitDialog(Core& client);
// pbCloseMe: leaves the table and hands the desktop back to the lobby window.
void ExitDialogConfirm(Core& client);
// pbCancel.
void ExitDialogCancel(Core& client);

// The caller's text; loads the dialog when it is not loaded.
void SetOtherExitText(Core& client, const QString& text);
// On the topmost band, centred over the table window, visible.
void ShowOtherExitCentred(Core& client);
void UnloadOtherExit(Core& client);
// ImgOK: leaves the table as the exit dialog's confirm does.
void OtherExitOk(Core& client);
// imgCancel: marks the table as left and closes.
void OtherExitCancel(Core& client);

}  // namespace pexadu
