/*
 * Handles the table's keys: away mode on F1, the exit dialog on Esc, the chat history on Alt with
 * C, and F1 to F6 for the plug-in. RouteKeyDown lets the window's handler see a key first when
 * KeyPreview is set, then the focused control's handler, both sharing one key variable. Away mode
 * is a list of steps chosen by the place it was entered from and run in order by EnterAwayMode.
 * Guarded decides whether a failing step is skipped or ends the run, and HotkeyState remembers
 * half of the Alt and C pair between calls.
 */
#include "table/Keys.h"

#include <Qt>
#include <array>
#include <exception>
#include <initializer_list>

#include "client/Client.h"
#include "platform/ProgramEnd.h"
#include "table/Form.h"

namespace pexadu {
namespace {

constexpr std::int16_t kBankStateClosed = 2;
// Fractions of the window's size: a window 1000 wide and 700 high puts the chat history at left
// 300, top 462.
constexpr float kHotkeyTalkTop = 0.66f;
constexpr float kHotkeyTalkLeft = 0.3f;

// One step of entering away mode.
enum class Step : std::uint8_t {
    NoTimeouts,     // AwayNoTimeouts := true
    Flags,          // AwayMode := true, CountdownPreset := 0
    QuickPlay,      // AwayQuickPlay := true
    // Close and Hide steps for the same form call different seams; each list below uses one of the
    // two for a form, not both.
    CloseInformation,
    HideInformation,
    HideTalk,
    HideHuifu,
    CloseVosSet,
    HideVosSet,
    CloseExit,
    HideExit,
    HideHero,
    HideScore,
    CloseChuPai,
    HideChuPai,
    HideMingXi,
    TellPlugin,     // SetKeyDown(112) by value, while the plug-in is loaded
    Minimise,       // the table window
    MinimiseLobby,
};

struct AwayFormSteps {
    bool skipsFailures;  // the chat box's and the table's handlers go on after a failing step
    // An initializer_list only refers to its elements. They live on here because the lists are
    // written directly into static objects; filled in from a temporary list, the member would
    // dangle.
    std::initializer_list<Step> steps;
};

// The four forms in their own order. The chat box's and the window's handlers tell the plug-in
// F1 themselves, by reference, before they enter their form.
const AwayFormSteps& StepsOf(AwayForm form)
{
    using S = Step;
    static const AwayFormSteps table{true,
                                     {S::NoTimeouts, S::CloseInformation, S::HideTalk, S::HideHuifu, S::CloseVosSet,
                                      S::CloseExit, S::HideHero, S::HideScore, S::CloseChuPai, S::Flags,
                                      S::QuickPlay, S::HideMingXi, S::TellPlugin, S::Minimise, S::MinimiseLobby}};
    static const AwayFormSteps chatBox{true,
                                       {S::NoTimeouts, S::HideInformation, S::HideTalk, S::HideHuifu, S::HideVosSet,
                                        S::HideExit, S::HideHero, S::HideScore, S::HideChuPai, S::Flags,
                                        S::QuickPlay, S::Minimise, S::MinimiseLobby}};
    // A failure ends this list, so Flags stands first: AwayMode is set even if a later hide
    // throws. This form sets neither AwayNoTimeouts nor AwayQuickPlay.
    static const AwayFormSteps window{false,
                                      {S::Flags, S::HideInformation, S::HideTalk, S::HideVosSet, S::HideExit,
                                       S::HideHero, S::HideScore, S::HideHuifu, S::Minimise, S::MinimiseLobby}};
    // A failure ends this list too, but Flags comes late: if an earlier close throws,
    // AwayNoTimeouts is already set while AwayMode is not. The lobby is not minimised from here.
    static const AwayFormSteps minimiseButton{
        false,
        {S::NoTimeouts, S::CloseInformation, S::CloseVosSet, S::CloseExit, S::CloseChuPai, S::HideTalk, S::HideHuifu,
         S::HideHero, S::HideScore, S::HideMingXi, S::Flags, S::QuickPlay, S::TellPlugin, S::Minimise}};
    switch (form) {
    case AwayForm::Table:
        return table;
    case AwayForm::ChatBox:
        return chatBox;
    case AwayForm::Window:
        return window;
    case AwayForm::MinimiseButton:
        break;
    }
    // Placed after the switch, so a value outside the enumeration also gets a valid list.
    return minimiseButton;
}

void RunStep(Client& client, Step step)
{
    TableSeams& seams = client.table.seams;
    switch (step) {
    case Step::NoTimeouts:
        client.core.AwayNoTimeouts = true;
        break;
    case Step::Flags:
        client.core.AwayMode = true;
        client.core.CountdownPreset = 0;
        break;
    case Step::QuickPlay:
        client.core.AwayQuickPlay = true;
        break;
    case Step::CloseInformation:
        seams.closeInformation();
        break;
    case Step::HideInformation:
        seams.hideInformation();
        break;
    case Step::HideTalk:
        seams.hideTalk();
        break;
    case Step::HideHuifu:
        seams.hideHuifu();
        break;
    case Step::CloseVosSet:
        seams.closeVosSet();
        break;
    case Step::HideVosSet:
        seams.hideVosSet();
        break;
    case Step::CloseExit:
        seams.closeExitDialog();
        break;
    case Step::HideExit:
        seams.hideExitDialog();
        break;
    case Step::HideHero:
        seams.hideHero();
        break;
    case Step::HideScore:
        seams.hideScore();
        break;
    case Step::CloseChuPai:
        seams.closeChuPai();
        break;
    case Step::HideChuPai:
        seams.hideChuPai();
        break;
    case Step::HideMingXi:
        seams.hideMingXi();
        break;
    case Step::TellPlugin:
        if (client.items.loaded()) {
            std::int16_t f1 = kKeyF1;  // by value: the plug-in's changes stay with the copy
            seams.pluginSetKeyDown(f1);
        }
        break;
    case Step::Minimise:
        MinimiseMainForm(client);
        break;
    case Step::MinimiseLobby:
        seams.minimizeLobby();
        break;
    }
}

// Runs a step; in the handlers that go on after a failure, a failing step is skipped. The end
// of the program is no failure and always passes.
template <typename F>
void Guarded(bool skipsFailures, F&& step)
{
    // Without skipping, the exception leaves EnterAwayMode as well: steps already done keep their
    // effect and the remaining ones do not run.
    if (!skipsFailures) {
        step();
        return;
    }
    // ProgramEnded has its own handler, placed first, so it gets through even if it derives from
    // std::exception. Anything thrown that is not a std::exception passes as well.
    try {
        step();
    } catch (const ProgramEnded&) {
        throw;
    } catch (const std::exception&) {
    }
}

bool IsPluginKey(std::int16_t key) { return key >= kKeyF1 && key <= kKeyF6; }

void ToggleExitByEsc(Client& client)
{
    // The plug-in is told before the dialog changes. Both calls sit in one guarded step, so if the
    // plug-in call throws, the dialog is not toggled.
    if (client.items.loaded()) client.table.seams.pluginSetBankState(kBankStateClosed);
    client.table.seams.toggleExitDialog();
}

// Alt and the letter c, in either order, with nothing else between them: the chat history on
// the topmost band at fractions of the window's size (not offset by the window's place).
void HotkeyTest(Client& client)
{
    // Element 0 stands for Alt, element 1 for C. Alt then C gives {1, 0}, then {1, 1}, which
    // fires; Alt, X, C ends at {0, 1} and does not. Key releases are not looked at here, so Alt
    // need not still be held.
    auto& state = client.social.HotkeyState;
    if (state[0] != 1 || state[1] != 1) return;
    // Cleared before the call, so a failing showTalkAt does not leave the pair set and fire again
    // at the next key.
    state = {0, 0};
    const MainFormModel& f = Form(client);
    client.table.seams.showTalkAt(kHotkeyTalkLeft * f.Width, kHotkeyTalkTop * f.Height);
}

}  // namespace

std::int16_t GameKeyCode(int qtKey)
{
    // The function keys are consecutive in both numberings, so the offset carries over: F3 is 112
    // + 2 = 114.
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F24) return static_cast<std::int16_t>(kKeyF1 + (qtKey - Qt::Key_F1));
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) return static_cast<std::int16_t>(qtKey);  // 65 .. 90
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return static_cast<std::int16_t>(qtKey);  // 48 .. 57
    struct Pair {
        int qt;
        std::int16_t game;
    };
    // Qt gives most of these keys values far above the 16-bit range, so they need a table where
    // letters and digits pass unchanged.
    static constexpr Pair kKeys[] = {
        {Qt::Key_Backspace, 8}, {Qt::Key_Tab, 9},     {Qt::Key_Return, 13},  {Qt::Key_Enter, 13},
        {Qt::Key_Shift, 16},    {Qt::Key_Control, 17}, {Qt::Key_Alt, kKeyAltCode}, {Qt::Key_Pause, 19},
        {Qt::Key_CapsLock, 20}, {Qt::Key_Escape, kKeyEsc}, {Qt::Key_Space, 32}, {Qt::Key_PageUp, 33},
        {Qt::Key_PageDown, 34}, {Qt::Key_End, 35},     {Qt::Key_Home, 36},    {Qt::Key_Left, 37},
        {Qt::Key_Up, 38},       {Qt::Key_Right, 39},   {Qt::Key_Down, 40},    {Qt::Key_Insert, 45},
        {Qt::Key_Delete, 46},
    };
    for (const Pair& p : kKeys)
        if (p.qt == qtKey) return p.game;
    // 0 means that the key has no game code; the handlers here match no key with it.
    return 0;
}

void EnterAwayMode(Client& client, AwayForm form)
{
    const AwayFormSteps& steps = StepsOf(form);
    for (Step step : steps.steps) Guarded(steps.skipsFailures, [&] { RunStep(client, step); });
}

void ChatKeyDown(Client& client, std::int16_t& keyCode, std::int16_t /*shift*/)
{
    // The plug-in gets the key by reference and may change it. The F1 test below reads the result,
    // so a plug-in that replaces F1 keeps away mode from starting.
    Guarded(true, [&] {
        if (client.items.loaded() && IsPluginKey(keyCode)) client.table.seams.pluginSetKeyDown(keyCode);
    });
    if (keyCode == kKeyF1) EnterAwayMode(client, AwayForm::ChatBox);
}

void Pic1KeyDown(Client& client, std::int16_t& keyCode, std::int16_t /*shift*/)
{
    auto& state = client.social.HotkeyState;
    switch (keyCode) {
    case kKeyEsc:
        Guarded(true, [&] { ToggleExitByEsc(client); });
        return;  // Esc leaves the hotkey state as it is
    case kKeyF1:
        // The plug-in hears of F1 through the TellPlugin step of this list. F2 to F6 are not
        // passed on here and fall into the default case, which drops a half-entered hotkey.
        EnterAwayMode(client, AwayForm::Table);
        state = {0, 0};
        break;
    case kKeyAltCode:
        state[0] = 1;
        break;
    case kKeyLetterC:
        state[1] = 1;
        break;
    default:
        state = {0, 0};
        break;
    }
    // Reached after every key but Esc; only an Alt or C press can complete the pair, since the
    // other cases have just cleared it.
    Guarded(true, [&] { HotkeyTest(client); });
}

void MainFormKeyDown(Client& client, std::int16_t& keyCode, std::int16_t /*shift*/)
{
    // F1 goes to the plug-in wherever the focus is; F2 to F6 are left to ChatKeyDown while the
    // chat box has it. Nothing is guarded here, so a throwing plug-in call also prevents away
    // mode.
    if ((keyCode == kKeyF1 || !client.table.ChatFocused) && client.items.loaded() && IsPluginKey(keyCode))
        client.table.seams.pluginSetKeyDown(keyCode);
    if (keyCode == kKeyF1) EnterAwayMode(client, AwayForm::Window);
}

void RouteKeyDown(Client& client, KeyTarget focused, std::int16_t keyCode, std::int16_t shift)
{
    // One copy serves both handlers: a key changed during the preview reaches the focused
    // control's handler changed. With the preview on, an unchanged F1 runs the window's away steps
    // first and then those of the focused control.
    std::int16_t key = keyCode;
    if (client.table.KeyPreview) MainFormKeyDown(client, key, shift);
    switch (focused) {
    case KeyTarget::Chat:
        ChatKeyDown(client, key, shift);
        break;
    case KeyTarget::Pic1:
        Pic1KeyDown(client, key, shift);
        break;
    case KeyTarget::None:
        break;
    }
}

void ConnectKeys(Client& client)
{
    Client* c = &client;
    // Away mode asked for by the game takes the path of a real F1 on the table, so it also clears
    // the hotkey state. The key is a local variable because the handler takes it by reference.
    client.game.seams.enterAwayMode = [c] {
        std::int16_t f1 = kKeyF1;
        Pic1KeyDown(*c, f1, 0);
    };
    // The key stays a reference through this seam, so the caller sees a change made by the
    // plug-in; the form's handler below takes it by value.
    client.table.seams.mainFormKeyDown = [c](std::int16_t& key, std::int16_t shift) { MainFormKeyDown(*c, key, shift); };
    Form(client).onKeyDown = [c](KeyTarget target, std::int16_t key, std::int16_t shift) {
        RouteKeyDown(*c, target, key, shift);
    };
}

}  // namespace pexadu
