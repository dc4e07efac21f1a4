// The table window's keys: which handler passes which key to the item plug-in, the four forms of
// away mode as a table of what each closes, hides and sets, Esc and the exit dialog, and Alt with
// the letter c for the chat history.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "table/Form.h"
#include "table/FunctionButtons.h"
#include "table/Keys.h"
#include "table/Resets.h"
#include "table/WindowFrame.h"

namespace pexadu {
namespace {

using test::TableClient;

// Fixture for a laid-out table whose outward calls end in recorders. Window calls append a name to
// log in the order they come, keys handed to the plug-in go to plugin, and places for the chat
// history go to talkAt, so a test can compare order as well as counts.
class Keys : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::LayOutTable(t.client);
        ResetTable(t.client);
        InstallFunctionButtons(t.client);
        ConnectKeys(t.client);
        // Starting from Normal makes a later Minimised proof that a form of away mode ran to its
        // window step.
        Form(t.client).State = WindowState::Normal;
        // The recorders go in after the set-up calls above, so nothing those calls do can land in
        // the log of a test.
        TableSeams& s = t.client.table.seams;
        // A factory: given a name, it returns the handler that logs it. The handler keeps the bare
        // pointer, so only strings that outlive the fixture, such as literals, may be passed.
        auto logger = [this](const char* what) { return [this, what] { log.emplace_back(what); }; };
        s.closeInformation.replace(logger("close Information"));
        s.hideInformation.replace(logger("hide Information"));
        s.hideTalk.replace(logger("hide Talk"));
        s.hideHuifu.replace(logger("hide huifu"));
        s.closeVosSet.replace(logger("close VosSet"));
        s.hideVosSet.replace(logger("hide VosSet"));
        s.closeExitDialog.replace(logger("close frmExit"));
        s.hideExitDialog.replace(logger("hide frmExit"));
        s.hideHero.replace(logger("hide Hero"));
        s.hideScore.replace(logger("hide Score"));
        s.closeChuPai.replace(logger("close ChuPai"));
        s.hideChuPai.replace(logger("hide ChuPai"));
        s.hideMingXi.replace(logger("hide frmMingXi"));
        s.minimizeLobby.replace([this] {
            log.emplace_back("minimise lobby");
            ++lobbyMinimised;
        });
        s.toggleExitDialog.replace([this] { log.emplace_back("toggle frmExit"); });
        s.pluginSetBankState.replace([this](std::int16_t n) { log.push_back("bank " + std::to_string(n)); });
        // The key comes by reference. The value is recorded before it is changed, so with
        // rewriteBy at 1 the log holds 112 while the caller goes on with 113.
        s.pluginSetKeyDown.replace([this](std::int16_t& key) {
            plugin.push_back(key);
            key = static_cast<std::int16_t>(key + rewriteBy);
        });
        s.showTalkAt.replace([this](float left, float top) { talkAt.push_back({left, top}); });
    }

    void press(KeyTarget target, std::int16_t key) { RouteKeyDown(t.client, target, key, 0); }

    TableClient t;
    std::vector<std::string> log;
    std::vector<std::int16_t> plugin;
    std::vector<std::pair<float, float>> talkAt;
    int lobbyMinimised = 0;
    int rewriteBy = 0;
};

// One key press: focused to chatFocused, apart from pluginGets, are the state set before it, and
// the remaining fields are what must hold after it.
struct KeyCase {
    const char* name;
    KeyTarget focused;
    std::int16_t key;
    bool pluginLoaded;
    bool keyPreview;
    bool chatFocused;
    // Keys in the order the plug-in received them. Empty means it was not called; {112, 112} means
    // one press reached it twice.
    std::vector<std::int16_t> pluginGets;
    bool away;
    bool noTimeouts;
    bool quickPlay;
    int lobbyMinimised;
    int exitToggles;
};

// Runs each row as a press on a freshly reset client. The rows with key preview show that one F1
// can enter two forms: the lobby is minimised twice, and both extra flags end up true although the
// window form alone leaves them false.
TEST_F(Keys, EachHandlerPassesItsKeysAndEntersItsForm)
{
    const KeyCase cases[] = {
        {"F1 on the table, no plug-in", KeyTarget::Pic1, 112, false, false, false, {}, true, true, true, 1, 0},
        {"F1 in the chat box, no plug-in", KeyTarget::Chat, 112, false, false, true, {}, true, true, true, 1, 0},
        // With key preview the window's form runs first, then the chat box's: the union of both.
        {"F1 in the chat box with the plug-in", KeyTarget::Chat, 112, true, true, true, {112, 112}, true, true, true, 2, 0},
        {"F1 on the table with the plug-in", KeyTarget::Pic1, 112, true, true, false, {112, 112}, true, true, true, 2, 0},
        {"F1 on the table, plug-in before key preview", KeyTarget::Pic1, 112, true, false, false, {112}, true, true, true, 1, 0},
        {"F3 in the chat box with the plug-in", KeyTarget::Chat, 114, true, true, true, {114}, false, false, false, 0, 0},
        {"F3 on the table with the plug-in", KeyTarget::Pic1, 114, true, true, false, {114}, false, false, false, 0, 0},
        {"F3 on the table before the plug-in", KeyTarget::Pic1, 114, false, false, false, {}, false, false, false, 0, 0},
        {"F6 in the chat box, plug-in not loaded", KeyTarget::Chat, 117, false, true, true, {}, false, false, false, 0, 0},
        {"F7 in the chat box with the plug-in", KeyTarget::Chat, 118, true, true, true, {}, false, false, false, 0, 0},
        {"Esc on the table", KeyTarget::Pic1, 27, false, false, false, {}, false, false, false, 0, 1},
        {"Esc in the chat box", KeyTarget::Chat, 27, false, false, true, {}, false, false, false, 0, 0},
        {"Esc with nothing focused", KeyTarget::None, 27, true, true, false, {}, false, false, false, 0, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        Client& cl = t.client;
        // Without these two resets, the away flags set by the F1 rows would still be there in the
        // F3 and Esc rows. The cast assigns only the SessionFlags part of core and leaves its
        // other members alone.
        cl.game = GameState{};
        static_cast<SessionFlags&>(cl.core) = SessionFlags{};
        cl.items.Prop_GameDllState = c.pluginLoaded ? 1 : 0;
        cl.table.KeyPreview = c.keyPreview;
        cl.table.ChatFocused = c.chatFocused;
        plugin.clear();
        log.clear();
        lobbyMinimised = 0;
        Form(cl).State = WindowState::Normal;
        press(c.focused, c.key);
        EXPECT_EQ(plugin, c.pluginGets);
        EXPECT_EQ(cl.core.AwayMode, c.away);
        EXPECT_EQ(cl.core.AwayNoTimeouts, c.noTimeouts);
        EXPECT_EQ(cl.core.AwayQuickPlay, c.quickPlay);
        // Away mode puts the preset at 0; a row that enters no form must still have the 10 it
        // holds after the reset.
        EXPECT_EQ(cl.core.CountdownPreset, c.away ? 0 : 10);
        EXPECT_EQ(Form(cl).State, c.away ? WindowState::Minimised : WindowState::Normal);
        EXPECT_EQ(lobbyMinimised, c.lobbyMinimised);
        // Counts one entry instead of comparing the whole log, because the F1 rows also log the
        // windows they close or hide.
        EXPECT_EQ(std::count(log.begin(), log.end(), "toggle frmExit"), c.exitToggles);
    }
}

TEST_F(Keys, EscClosesTheBankOnlyWhileThePluginIsLoadedAndLeavesTheHotkeyState)
{
    // A state with one half set, so that a handler clearing or overwriting it on Esc would show in
    // the last check.
    t.client.social.HotkeyState = {1, 0};
    press(KeyTarget::Pic1, 27);
    EXPECT_EQ(log, (std::vector<std::string>{"toggle frmExit"}));
    log.clear();
    t.client.items.Prop_GameDllState = 2;
    press(KeyTarget::Pic1, 27);
    // The order matters here: the bank call comes before the exit dialog is toggled.
    EXPECT_EQ(log, (std::vector<std::string>{"bank 2", "toggle frmExit"}));
    EXPECT_EQ(t.client.social.HotkeyState, (std::array<std::int16_t, 2>{1, 0}));
}

// The key is passed on as changed, from the plug-in to the handler and from the window's handler
// to the chat box's. Neither then sees 112, so neither enters away mode.
TEST_F(Keys, HandlersTestForF1OnTheKeyAsThePluginLeftIt)
{
    Client& c = t.client;
    c.items.Prop_GameDllState = 1;
    c.table.KeyPreview = true;
    rewriteBy = 1;  // the plug-in turns F1 into F2
    press(KeyTarget::Chat, 112);
    // The first handler passes 112 and gets 113 back; the second passes that 113.
    EXPECT_EQ(plugin, (std::vector<std::int16_t>{112, 113}));
    EXPECT_FALSE(c.core.AwayMode);
    EXPECT_EQ(Form(c).State, WindowState::Normal);
}

// What one form must do. The windows are compared in order, and lobby says whether minimising the
// lobby follows as the last step.
struct AwayCase {
    AwayForm form;
    const char* name;
    std::vector<std::string> windows;  // in order
    bool noTimeouts;
    bool quickPlay;
    bool lobby;
};

TEST_F(Keys, TheFourFormsOfAwayModeCloseHideAndSetTheirOwnWindowsAndFlags)
{
    const AwayCase cases[] = {
        {AwayForm::Table,
         "table",
         {"close Information", "hide Talk", "hide huifu", "close VosSet", "close frmExit", "hide Hero", "hide Score",
          "close ChuPai", "hide frmMingXi"},
         true,
         true,
         true},
        {AwayForm::ChatBox,
         "chat box",
         {"hide Information", "hide Talk", "hide huifu", "hide VosSet", "hide frmExit", "hide Hero", "hide Score",
          "hide ChuPai"},
         true,
         true,
         true},
        {AwayForm::Window,
         "window",
         {"hide Information", "hide Talk", "hide VosSet", "hide frmExit", "hide Hero", "hide Score", "hide huifu"},
         false,
         false,
         true},
        {AwayForm::MinimiseButton,
         "minimise button",
         {"close Information", "close VosSet", "close frmExit", "close ChuPai", "hide Talk", "hide huifu",
          "hide Hero", "hide Score", "hide frmMingXi"},
         true,
         true,
         false},
    };
    for (const AwayCase& c : cases) {
        SCOPED_TRACE(c.name);
        Client& cl = t.client;
        cl.game = GameState{};
        static_cast<SessionFlags&>(cl.core) = SessionFlags{};
        // Set after the reset, so the check for 2 below proves that no form touches the count.
        cl.core.TimeoutCount = 2;
        cl.items.Prop_GameDllState = 1;
        log.clear();
        plugin.clear();
        Form(cl).State = WindowState::Normal;
        // The window form sets its flags before its windows; the others after.
        bool awayBeforeWindows = false;
        // In every row the first window call is either hide or close Information, so these two
        // recorders catch AwayMode as it stood when the windows began. They hold a variable of
        // this round by reference and must therefore be installed again in each round before the
        // form runs.
        cl.table.seams.hideInformation.replace([&] {
            log.emplace_back("hide Information");
            awayBeforeWindows = cl.core.AwayMode;
        });
        cl.table.seams.closeInformation.replace([&] {
            log.emplace_back("close Information");
            awayBeforeWindows = cl.core.AwayMode;
        });
        EnterAwayMode(cl, c.form);
        std::vector<std::string> expected = c.windows;
        if (c.lobby) expected.emplace_back("minimise lobby");
        EXPECT_EQ(log, expected);
        EXPECT_EQ(awayBeforeWindows, c.form == AwayForm::Window);
        EXPECT_TRUE(cl.core.AwayMode);
        EXPECT_EQ(cl.core.CountdownPreset, 0);
        EXPECT_EQ(cl.core.AwayNoTimeouts, c.noTimeouts);
        EXPECT_EQ(cl.core.AwayQuickPlay, c.quickPlay);
        EXPECT_EQ(cl.core.TimeoutCount, 2);
        EXPECT_EQ(Form(cl).State, WindowState::Minimised);
        // The table form and the minimise button tell the plug-in F1 by value themselves.
        const bool tells = c.form == AwayForm::Table || c.form == AwayForm::MinimiseButton;
        EXPECT_EQ(plugin, tells ? std::vector<std::int16_t>{112} : std::vector<std::int16_t>{});
    }
}

// Talk is the second window in both forms, so the failure comes early. The table form still
// reaches the lobby, the flags and the minimising; in the window form the exception leaves
// EnterAwayMode before the window is minimised.
TEST_F(Keys, ATableFormStepThatFailsIsSkippedButTheWindowFormStops)
{
    Client& c = t.client;
    c.table.seams.hideTalk.replace([] { throw std::runtime_error("window gone"); });
    EnterAwayMode(c, AwayForm::Table);
    EXPECT_EQ(Form(c).State, WindowState::Minimised);
    EXPECT_EQ(lobbyMinimised, 1);
    EXPECT_TRUE(c.core.AwayQuickPlay);

    // The table form has just minimised the window; without going back to Normal the last check
    // could not tell whether the second form stopped.
    Form(c).State = WindowState::Normal;
    c.game = GameState{};
    static_cast<SessionFlags&>(c.core) = SessionFlags{};
    EXPECT_THROW(EnterAwayMode(c, AwayForm::Window), std::runtime_error);
    EXPECT_EQ(Form(c).State, WindowState::Normal);
}

// Both extra flags staying false is what sets the window form apart, since the other three forms
// turn them on.
TEST_F(Keys, TheHideButtonEntersOnlyTheWindowForm)
{
    Client& c = t.client;
    AnNiuClick(c, kHideButton);
    EXPECT_TRUE(c.core.AwayMode);
    EXPECT_FALSE(c.core.AwayQuickPlay);
    EXPECT_FALSE(c.core.AwayNoTimeouts);
    EXPECT_EQ(lobbyMinimised, 1);
}

TEST_F(Keys, TheGameFlowsTimeOutLimitRunsTheTablesF1)
{
    Client& c = t.client;
    // Calls the seam as the set-up connected it. Closing ChuPai happens in the table form and the
    // minimise button's form, and of those two only the table form minimises the lobby, so the
    // checks together single it out.
    c.game.seams.enterAwayMode();
    EXPECT_TRUE(c.core.AwayQuickPlay);
    EXPECT_TRUE(c.core.AwayNoTimeouts);
    EXPECT_EQ(std::count(log.begin(), log.end(), "close ChuPai"), 1);
    EXPECT_EQ(lobbyMinimised, 1);
}

// A sequence of keys pressed on the table and how often the chat history must open during it.
struct HotkeyCase {
    const char* name;
    std::vector<std::int16_t> keys;
    int opens;
};

// Either order of the two keys works, and opening uses the pair up: in Alt, c, c the second c
// finds no Alt and opens nothing, while Alt, c, Alt, c opens twice. Another key such as F2 or a
// breaks the pair, but Esc does not.
TEST_F(Keys, AltAndTheLetterCOpenTheChatHistoryWithNothingElseBetween)
{
    const HotkeyCase cases[] = {
        {"Alt then c", {18, 67}, 1},
        {"c then Alt", {67, 18}, 1},
        {"Alt twice then c", {18, 18, 67}, 1},
        {"Alt, c, c", {18, 67, 67}, 1},
        {"Alt, Esc, c: Esc leaves the state", {18, 27, 67}, 1},
        {"Alt, F2, c", {18, 113, 67}, 0},
        {"Alt, a, c", {18, 65, 67}, 0},
        {"Alt, c, Alt, c", {18, 67, 18, 67}, 2},
        {"c alone", {67}, 0},
    };
    MainFormModel& f = Form(t.client);
    // A place other than 0, 0 makes a wrong offset visible: with a width of 1000 the left value
    // must be 300, not 400.
    f.Left = 100;
    f.Top = 50;
    for (const HotkeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Half a pair left by one row could otherwise join the first key of the next row.
        t.client.social.HotkeyState = {0, 0};
        talkAt.clear();
        for (std::int16_t key : c.keys) press(KeyTarget::Pic1, key);
        ASSERT_EQ(static_cast<int>(talkAt.size()), c.opens);
        for (const auto& at : talkAt) {
            // Fractions of the window's size, not offset by the window's place.
            EXPECT_FLOAT_EQ(at.first, 0.3f * f.Width);
            EXPECT_FLOAT_EQ(at.second, 0.66f * f.Height);
        }
    }
}

// The same two presses open the history on the table, so the empty list comes from the chat box as
// target.
TEST_F(Keys, AltAndCInTheChatBoxOpenNothing)
{
    press(KeyTarget::Chat, 18);
    press(KeyTarget::Chat, 67);
    EXPECT_TRUE(talkAt.empty());
}

// Letters and digits have the same number in Qt and in the game, while F1, Esc, Alt, Return and
// Backspace need translating. AltGr gives 0, so it does not count as the Alt of the chat history's
// key pair.
TEST(KeyCodes, QtKeysBecomeTheGamesNumbers)
{
    const std::pair<int, int> cases[] = {
        {Qt::Key_F1, 112}, {Qt::Key_F6, 117}, {Qt::Key_Escape, 27}, {Qt::Key_Alt, 18}, {Qt::Key_C, 67},
        {Qt::Key_A, 65},   {Qt::Key_0, 48},   {Qt::Key_Return, 13}, {Qt::Key_Backspace, 8}, {Qt::Key_AltGr, 0},
    };
    for (const auto& [qt, game] : cases) EXPECT_EQ(GameKeyCode(qt), game) << qt;
}

}  // namespace
}  // namespace pexadu
