/*
 * Carries out the clicks on the table's button array. One handler serves the whole array, and
 * AnNiuClick chooses the action by element index. The actions reach the side windows, the plug-in
 * and the connection through the callbacks in client.table.seams. Ready does the most: it also
 * keeps the flags in client.core, client.game and client.table that decide which resets run and
 * whether a ready frame is sent.
 */
#include "table/FunctionButtons.h"

#include "client/Client.h"
#include "core/Protocol.h"
#include "table/Form.h"
#include "table/Keys.h"
#include "table/Pictures.h"
#include "table/Resets.h"

namespace pexadu {
namespace {

constexpr std::size_t kContinuePicture = 6;  // AnNiuGifIds entry of the ready button's 继续
constexpr std::int16_t kF1 = 112;
constexpr std::int16_t kBankStateClosed = 2;

// The plug-in closes its bank panel whenever one of the side windows comes up or goes.
void CloseBank(Client& client)
{
    if (client.items.loaded()) client.table.seams.pluginSetBankState(kBankStateClosed);
}

void ToggleTalk(Client& client)
{
    TableSeams& seams = client.table.seams;
    if (seams.talkVisible()) {
        seams.hideTalk();
        return;
    }
    const MainFormModel& f = Form(client);
    // At a reduced scale the position comes from the window's size alone. Otherwise its corner is
    // added: with Left 100 and Width 1000 the panel goes to 400.
    if (client.core.ScaleY < 1.0f)
        seams.showTalkAt(0.22f * f.Width, 0.6f * f.Height);
    else
        seams.showTalkAt(f.Left + 0.3f * f.Width, f.Top + 0.66f * f.Height);
}

void SendReady(Client& client)
{
    GameFrame ready{};
    ready[frame::MsgNo] = MsgReady;
    ready[frame::SeatBit] = client.table.custom[0].ServerSeat;
    ready[frame::Result] = 1;
    client.table.seams.sendFrame(ready);
}

// A table the player had left is first taken back to idle, as if freshly started.
void ReturnToIdleFirst(Client& client)
{
    client.core.LeftTable = false;
    if (client.core.TimerBong) client.core.TimerBong->setEnabled(false);
    if (client.core.dialogs.frmOtherExit.loaded && client.core.dialogs.frmOtherExit.visible)
        client.table.seams.closeOtherExit();
    // Ready tests this flag next, so after a return to idle it also runs ResetTable and
    // ResetHandState before it marks the table prepared.
    client.core.TablePrepared = false;
    client.table.seams.resetToIdle();
    ResetHandStateFull(client);
    ResetTable(client);
}

void Ready(Client& client)
{
    GameState& game = client.game;
    TableState& table = client.table;
    client.core.FirstHand = false;
    // FirstHand is already cleared even when the click is ignored here. An accepted click sets the
    // disabled flag below, so further clicks stop at this test until the button is enabled again.
    if (table.AnNiuDisabled[kReadyButton] || !client.core.LoggedIn) return;

    MainFormModel& f = Form(client);
    if (f.AnNiu.has(kReadyButton))
        LoadGifIntoImage(client, f.AnNiu[kReadyButton], table.gif.AnNiuGifIds[kContinuePicture]);
    if (f.OK.has(0)) {
        f.OK[0].Visible = true;
        f.Pic1.bringToFront(f.OK[0]);
    }
    client.core.jobs.continueTimer.stop();
    f.Time_Img.Visible = false;
    f.Number.Visible = false;
    table.AnNiuDisabled[kReadyButton] = true;

    if (client.core.LeftTable) ReturnToIdleFirst(client);
    if (!client.core.TablePrepared) {
        ResetTable(client);
        ResetHandState(client);
        client.core.TablePrepared = true;
    }
    // During a hand no frame goes out, though the button is disabled and the table prepared all
    // the same.
    if (!client.core.InHand) SendReady(client);
    // A seat change that is not yet armed stays pending for a later click.
    if (game.SeatChangePending && client.core.SeatChangeArmed) {
        game.seams.showSeatChangeDisplay();
        game.SeatChangePending = false;
    }
}

void ToggleSettings(Client& client)
{
    TableSeams& seams = client.table.seams;
    // Done before the visibility test, so that both showing and hiding the settings close the
    // bank.
    CloseBank(client);
    if (seams.vosSetVisible()) {
        seams.hideVosSet();
        return;
    }
    const MainFormModel& f = Form(client);
    // The factors leave a margin of 0.1 of the panel's width and 0.35 of its height. With Left 0
    // and Width 1000, a panel 200 wide starts at 780 and ends at 980.
    seams.showVosSetAt(f.Left + f.Width - 1.1f * seams.vosSetWidth(), f.Top + f.Height - 1.35f * seams.vosSetHeight());
}

void Hide(Client& client)
{
    TableSeams& seams = client.table.seams;
    std::int16_t key = kF1;
    if (seams.mainFormKeyDown)
        seams.mainFormKeyDown(key, 0);
    else
        MainFormKeyDown(client, key, 0);
    MinimiseMainForm(client);
    seams.hideHero();
    seams.hideScore();
    seams.hideTalk();
    seams.hideVosSet();
    seams.hideMingXi();
}

void ToggleExit(Client& client)
{
    client.table.seams.hideMingXi();
    CloseBank(client);
    client.table.seams.toggleExitDialog();
}

}  // namespace

void InstallFunctionButtons(Client& client)
{
    // The handler holds a reference, so the client must outlive its use.
    Form(client).AnNiu.onClick = [&client](std::int16_t index) { AnNiuClick(client, index); };
}

void AnNiuClick(Client& client, std::int16_t index)
{
    TableSeams& seams = client.table.seams;
    switch (index) {
    case kSendButton:
        client.table.seams.sendChatLine();
        break;
    case kTalkButton:
        ToggleTalk(client);
        break;
    case kReadyButton:
        Ready(client);
        break;
    case kSettingsButton:
        ToggleSettings(client);
        break;
    case kHideButton:
        Hide(client);
        break;
    case kScoreButton:
        seams.toggleScore(client.core.HandNumber);
        CloseBank(client);
        break;
    case kHeroButton:
        seams.toggleHero();
        CloseBank(client);
        break;
    case kRulesButton:
        seams.openWebPage(QString::fromUtf8(GameInfoHost) + QString::fromUtf8(kGameInfoPath));
        break;
    case kExitButton:
        ToggleExit(client);
        break;
    default:
        break;
    }
}

}  // namespace pexadu
