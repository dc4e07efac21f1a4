/*
 * Runs two dialogs as plain models: the functions change position, text and visibility, then
 * report through the changed seam. A dialog is loaded on first use, and unloading resets it to a
 * default model, which makes a second unload do nothing. frmExit asks before leaving and sends the
 * leave on confirmation; frmOtherExit carries a text set beforehand and sends none. Confirming
 * either resets the hand and table and returns to the lobby.
 */
#include "core/ExitDialogs.h"

#include <cstdio>

#include "core/Core.h"
#include "core/Leave.h"
#include "core/Lobby.h"
#include "core/Waits.h"

namespace pexadu {
namespace {

constexpr int TWIPS_PER_PIXEL = 15;
constexpr int EXIT_WIDTH = 4800 / TWIPS_PER_PIXEL;         // 320
constexpr int EXIT_HEIGHT = 2700 / TWIPS_PER_PIXEL;        // 180
constexpr int OTHER_EXIT_WIDTH = 4785 / TWIPS_PER_PIXEL;   // 319
constexpr int OTHER_EXIT_HEIGHT = 2700 / TWIPS_PER_PIXEL;  // 180
constexpr float ITEM_PLUGIN_PAUSE_SECONDS = 0.25f;

void Changed(Core& client)
{
    client.core.dialogs.seams.changed();
}

std::int16_t DialogPicture(const Core& client, std::size_t index)
{
    return client.core.table.dialogPicture(index);
}

// Starts from an empty model, so earlier text, position and visibility are gone; callers must set
// them again.
void LoadCommon(Core& client, DialogModel& dialog, int width, int height)
{
    dialog = {};
    dialog.loaded = true;
    dialog.width = width;
    dialog.height = height;
    dialog.alpha = DrawsTranslucent(client.sys.screen.systemVersion()) ? TRANSLUCENT_ALPHA : 255;
}

// Needs width and height already loaded. A 320-wide dialog over a table at left 100 and 1024 wide
// lands at 100 + 704 / 2 = 452.
void CentreOverTable(Core& client, DialogModel& dialog)
{
    const ScreenRect table = client.core.dialogs.seams.tableWindowRect();
    dialog.left = table.left + (table.width - dialog.width) / 2;
    dialog.top = table.top + (table.height - dialog.height) / 2;
}

bool WarnsOfEscape(const Core& client)
{
    return client.core.InHand && !client.core.launch.Spectating;
}

void LoadExitDialog(Core& client)
{
    auto& dialog = client.core.dialogs.frmExit;
    LoadCommon(client, dialog, EXIT_WIDTH, EXIT_HEIGHT);
    dialog.pbCloseMe = {65, 30, DialogPicture(client, 0)};
    dialog.pbCancel = {65, 30, DialogPicture(client, 2)};
    dialog.label2Visible = WarnsOfEscape(client);
}

void LoadOtherExit(Core& client)
{
    auto& dialog = client.core.dialogs.frmOtherExit;
    LoadCommon(client, dialog, OTHER_EXIT_WIDTH, OTHER_EXIT_HEIGHT);
    dialog.ImgOK = {70, 30, DialogPicture(client, 0)};
    dialog.imgCancel = {70, 30, DialogPicture(client, 2)};
}

// The end of a confirmed leave: the table window makes way for the lobby window, or the
// program ends when there is none to go back to.
void BackToLobby(Core& client)
{
    // Comes first because it may end the program; the table is minimised only when there is a
    // lobby to restore.
    EndUnlessLobbyExists(client);
    client.core.table.minimise();
    RestoreLobby(client);
}

}  // namespace

// Platform 2 is the Windows NT family; a reported major version of 10 fails the test and gets the
// opaque alpha of 255.
bool DrawsTranslucent(const SystemVersion& version)
{
    return version.platformId == 2 && (version.major == 5 || version.major == 6);
}

void ToggleExitDialog(Core& client)
{
    auto& dialog = client.core.dialogs.frmExit;
    if (dialog.loaded && dialog.visible) {
        dialog.visible = false;
    } else {
        if (!dialog.loaded) LoadExitDialog(client);
        CentreOverTable(client, dialog);
        // Worked out again on each showing, since a dialog that was only hidden stays loaded while
        // a hand may start or end.
        dialog.label2Visible = WarnsOfEscape(client);
        dialog.visible = true;
    }
    Changed(client);
}

void UnloadExitDialog(Core& client)
{
    auto& dialog = client.core.dialogs.frmExit;
    if (!dialog.loaded) return;
    dialog = {};
    Changed(client);
}

void HideExitDialog(Core& client)
{
    auto& dialog = client.core.dialogs.frmExit;
    if (!dialog.loaded || !dialog.visible) return;
    dialog.visible = false;
    Changed(client);
}

void ExitDialogCancel(Core& client)
{
    UnloadExitDialog(client);
}

void ExitDialogConfirm(Core& client)
{
    auto& core = client.core;
    client.core.InHand = false;
    if (core.table.pluginLoaded()) {
        core.table.pluginUpdataMyProp(false);
        // The pause runs the event loop, so other handlers can run here and already see InHand
        // false; the socket state is read only afterwards.
        WaitSeconds(client.sys.loop, ITEM_PLUGIN_PAUSE_SECONDS);
    }
    if (client.sys.socket.state() == TcpSocket::Connected) {
        core.jobs.linkCheck.stop();
        // stop() clears only the flag, so the counter is zeroed separately.
        core.jobs.linkCheck.ticks = 0;
        SendLeave(client);
    }
    client.core.TablePrepared = false;
    ResetToIdle(client);
    core.table.resetHandStateFull();
    core.table.resetTable();
    BackToLobby(client);
    UnloadExitDialog(client);
}

// Doesn't show the dialog; the text survives until ShowOtherExitCentred because that loads only an
// unloaded dialog.
void SetOtherExitText(Core& client, const QString& text)
{
    auto& dialog = client.core.dialogs.frmOtherExit;
    if (!dialog.loaded) LoadOtherExit(client);
    dialog.Label1 = text;
    Changed(client);
}

void ShowOtherExitCentred(Core& client)
{
    auto& dialog = client.core.dialogs.frmOtherExit;
    if (!dialog.loaded) LoadOtherExit(client);
    dialog.topmost = true;
    CentreOverTable(client, dialog);
    dialog.visible = true;
    // Logged like the message boxes: what the player is told when the table ends.
    std::fprintf(stderr, "dialog frmOtherExit: %s\n", dialog.Label1.toUtf8().constData());
    std::fflush(stderr);
    Changed(client);
}

void UnloadOtherExit(Core& client)
{
    auto& dialog = client.core.dialogs.frmOtherExit;
    if (!dialog.loaded) return;
    dialog = {};
    Changed(client);
}

// Marks the table as left but resets nothing and stays out of the lobby, unlike OtherExitOk.
void OtherExitCancel(Core& client)
{
    client.core.LeftTable = true;
    UnloadOtherExit(client);
}

void OtherExitOk(Core& client)
{
    auto& core = client.core;
    client.core.LeftTable = true;
    client.core.TablePrepared = false;
    ResetToIdle(client);
    core.table.resetHandStateFull();
    core.table.resetTable();
    UnloadOtherExit(client);
    BackToLobby(client);
}

}  // namespace pexadu
