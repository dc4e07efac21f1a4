// The nine function buttons, clicked through the table surface as a pointer would: the ready
// button's gates and its steps, the chat line it sends, and the windows the others toggle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TableTestSupport.h"
#include "core/Protocol.h"
#include "table/Form.h"
#include "table/FunctionButtons.h"
#include "table/Resets.h"

namespace pexadu {
namespace {

using test::TableClient;

// Differs from the local seat index 0, so a frame carrying the local index instead of the server's
// seat would be noticed.
constexpr std::uint8_t kOwnSeat = 4;

// Replaces the hooks the buttons call with recorders: calls go into log in order, window positions
// into placed and frames into sent. A test sets the state, clicks and compares the records.
class FunctionButtons : public ::testing::Test {
protected:
    void SetUp() override { prepare(t); }

    // Takes the client as a parameter because some tests need a second one, at another scale or
    // new for each pass. The hooks then record into the same fixture members.
    void prepare(TableClient& tc)
    {
        // Laying out comes first because clicks are aimed at the buttons' positions, and the state
        // below is set after the reset so that the reset cannot undo it.
        test::LayOutTable(tc.client);
        ResetTable(tc.client);
        InstallFunctionButtons(tc.client);
        Client& c = tc.client;
        c.table.custom[0].ServerSeat = kOwnSeat;
        c.game.UserInfo[0].Nickname = QStringLiteral("张三");
        // Being logged in and having the ready button enabled are the two gates of a ready click;
        // both are opened here, and tests close them as needed.
        c.core.LoggedIn = true;
        c.table.AnNiuDisabled[kReadyButton] = false;
        TableSeams& s = c.table.seams;
        s.sendFrame.replace([this, &c](GameFrame& f) {
            sent.push_back(f);
            chats.push_back(c.core.PendingChat);
            // Takes the pending chat out as it is recorded, so the next frame does not record the
            // same line again.
            c.core.PendingChat.clear();
            return true;
        });
        s.resetToIdle.replace([this, &c] {
            log.push_back("idle");
            // Read at the moment of the call, because afterwards nobody could tell whether the
            // timer stopped before or after the return to idle.
            timerOnAtIdle = c.core.TimerBong && c.core.TimerBong->enabled();
        });
        s.closeOtherExit.replace([this] { log.push_back("closeOtherExit"); });
        s.toggleExitDialog.replace([this] { log.push_back("exit"); });
        s.toggleScore.replace([this](std::int16_t hand) { log.push_back("score " + std::to_string(hand)); });
        s.toggleHero.replace([this] { log.push_back("hero"); });
        s.pluginSetBankState.replace([this](std::int16_t n) { log.push_back("bank " + std::to_string(n)); });
        s.hideMingXi.replace([this] { log.push_back("hideMingXi"); });
        s.hideScore.replace([this] { log.push_back("hideScore"); });
        s.hideHero.replace([this] { log.push_back("hideHero"); });
        s.hideTalk.replace([this] { log.push_back("hideTalk"); });
        s.hideVosSet.replace([this] { log.push_back("hideVosSet"); });
        // The visibility answers come from flags that the tests set; the show and hide recorders
        // do not change them.
        s.talkVisible.replace([this] { return talkShown; });
        s.showTalkAt.replace([this](float left, float top) { placed.push_back({left, top}); });
        s.vosSetVisible.replace([this] { return vosSetShown; });
        // Round sizes that make the expected position of the settings window easy to work out.
        s.vosSetWidth.replace([] { return 200.0f; });
        s.vosSetHeight.replace([] { return 100.0f; });
        s.showVosSetAt.replace([this](float left, float top) { placed.push_back({left, top}); });
        s.whisperPrefix.replace([this] { return prefix; });
        s.whisperSeat.replace([this] { return whisperSeat; });
        s.clearWhisperPrefix.replace([this] { prefix.clear(); });
        s.openWebPage.replace([this](const QString& address) { log.push_back(address.toStdString()); });
        c.game.seams.showSeatChangeDisplay.replace([this] { log.push_back("seatChange"); });
    }

    // A press and release in the middle of the button, through the surface's routing.
    void click(int button, TableClient& tc)
    {
        const Control& b = Form(tc.client).AnNiu[button];
        const float x = b.Left + b.Width / 2;
        const float y = b.Top + b.Height / 2;
        // The click is sent to the surface at the button's centre, so finding the right button is
        // tested along with its action.
        Form(tc.client).Pic1.mouseDown(x, y, kLeftButton);
        Form(tc.client).Pic1.mouseUp(x, y, kLeftButton);
    }
    void click(int button) { click(button, t); }

    int count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }

    TableClient t;
    std::vector<GameFrame> sent;
    std::vector<QString> chats;
    std::vector<std::string> log;
    std::vector<std::pair<float, float>> placed;
    // timerOnAtIdle starts as true, so a false value shows that the idle hook ran and found the
    // timer off.
    bool talkShown = false, vosSetShown = false, timerOnAtIdle = true;
    QString prefix;
    std::int16_t whisperSeat = 0;
};

TEST_F(FunctionButtons, RefusedReadyClickOnlyClearsFirstHand)
{
    struct Case {
        bool disabled, loggedIn;
    } cases[] = {{true, true}, {false, false}, {true, false}};
    for (const Case& k : cases) {
        Client& c = t.client;
        // Set again for each case, because even a refused click clears it.
        c.core.FirstHand = true;
        c.table.AnNiuDisabled[kReadyButton] = k.disabled;
        c.core.LoggedIn = k.loggedIn;
        c.core.TablePrepared = false;
        Form(c).OK[0].Visible = false;
        // The count of pictures loaded so far; a refused click must not change the button's
        // picture either.
        const std::size_t pictures = t.picked->numbers.size();
        AnNiuClick(c, kReadyButton);
        EXPECT_FALSE(c.core.FirstHand);
        EXPECT_TRUE(sent.empty());
        EXPECT_FALSE(c.core.TablePrepared);
        EXPECT_FALSE(Form(c).OK[0].Visible);
        EXPECT_EQ(t.picked->numbers.size(), pictures);
    }
}

TEST_F(FunctionButtons, FirstReadyClickResetsTheTableAndQueuesOneReadyFrame)
{
    Client& c = t.client;
    // The countdown, its two images and an old card are set up as leftovers of the last hand, so
    // that the click has something to clear.
    c.core.jobs.continueTimer.start();
    Form(c).Time_Img.Visible = true;
    Form(c).Number.Visible = true;
    Form(c).cardImage0[3].Visible = true;  // a card left from the last hand
    click(kReadyButton);

    EXPECT_FALSE(c.core.FirstHand);
    EXPECT_EQ(t.picked->numbers.back(), c.table.gif.AnNiuGifIds[6]);
    // The number is also spelled out, so a wrong id table would not pass by agreeing with itself:
    // 150 + 6 at full scale.
    EXPECT_EQ(t.picked->numbers.back(), 156);
    EXPECT_TRUE(Form(c).OK[0].Visible);
    EXPECT_FALSE(c.core.jobs.continueTimer.flag);
    EXPECT_FALSE(Form(c).Time_Img.Visible);
    EXPECT_FALSE(Form(c).Number.Visible);
    EXPECT_TRUE(c.table.AnNiuDisabled[kReadyButton]);
    EXPECT_TRUE(c.core.TablePrepared);
    EXPECT_FALSE(Form(c).cardImage0[3].Visible);
    ASSERT_EQ(sent.size(), 1u);
    // Starts with all fields zero and is compared as a whole, so a stray value in any other field
    // of the sent frame fails too.
    GameFrame expected{};
    expected[frame::MsgNo] = MsgReady;
    expected[frame::SeatBit] = kOwnSeat;
    expected[frame::Result] = 1;
    EXPECT_EQ(sent[0], expected);
    // The return to idle belongs to a player who had left the table, which is not the case here.
    EXPECT_EQ(count("idle"), 0);

    // The button now refuses until someone enables it again.
    click(kReadyButton);
    EXPECT_EQ(sent.size(), 1u);
}

TEST_F(FunctionButtons, ReadyAfterLeavingReturnsToIdleWithTheMainLoopStoppedFirst)
{
    for (bool otherExitShown : {false, true}) {
        // Each pass gets a new client, but the records belong to the fixture and are therefore
        // emptied by hand.
        TableClient tc;
        sent.clear();
        log.clear();
        prepare(tc);
        Client& c = tc.client;
        c.core.TimerBong = c.sys.loop.createTimer();
        c.core.TimerBong->setEnabled(true);
        c.core.LeftTable = true;
        // Already prepared before the click; the ready frame must go out all the same.
        c.core.TablePrepared = true;
        c.core.dialogs.frmOtherExit.loaded = otherExitShown;
        c.core.dialogs.frmOtherExit.visible = otherExitShown;
        click(kReadyButton, tc);

        EXPECT_FALSE(c.core.LeftTable);
        EXPECT_FALSE(c.core.TimerBong->enabled());
        // The timer was off when the idle hook was called, not just at the end of the click.
        EXPECT_FALSE(timerOnAtIdle);
        EXPECT_EQ(count("idle"), 1);
        EXPECT_EQ(count("closeOtherExit"), otherExitShown ? 1 : 0);
        EXPECT_TRUE(c.core.TablePrepared);
        EXPECT_EQ(sent.size(), 1u);
    }
}

TEST_F(FunctionButtons, AcceptedReadyClickInAHandQueuesNothing)
{
    // During a hand the click is still accepted, with the mark shown and the button disabled, but
    // no frame goes out.
    t.client.core.InHand = true;
    click(kReadyButton);
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(Form(t.client).OK[0].Visible);
    EXPECT_TRUE(t.client.table.AnNiuDisabled[kReadyButton]);
}

TEST_F(FunctionButtons, SeatChangeDisplayNeedsPendingAndArmed)
{
    struct Case {
        bool pending, armed, shown;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}, {false, false, false}};
    for (const Case& k : cases) {
        log.clear();
        Client& c = t.client;
        // The accepted click of the case before disabled the button, so it is enabled again.
        c.table.AnNiuDisabled[kReadyButton] = false;
        c.game.SeatChangePending = k.pending;
        c.core.SeatChangeArmed = k.armed;
        AnNiuClick(c, kReadyButton);
        EXPECT_EQ(count("seatChange"), k.shown ? 1 : 0);
        // Showing the display uses up the pending flag; if it is not shown, the flag keeps its
        // value. The armed flag is left alone in all four cases.
        EXPECT_EQ(c.game.SeatChangePending, k.pending && !k.shown);
        EXPECT_EQ(c.core.SeatChangeArmed, k.armed);
    }
}

// The chat composes and queues the line (its cases are the chat's own tests); the button only
// hands it over, once per click.
TEST_F(FunctionButtons, SendButtonHandsTheLineToTheChat)
{
    int sends = 0;
    t.client.table.seams.sendChatLine.replace([&sends] { ++sends; });
    click(kSendButton);
    EXPECT_EQ(sends, 1);
    click(kSendButton);
    EXPECT_EQ(sends, 2);
    EXPECT_TRUE(sent.empty());
}

TEST_F(FunctionButtons, ChatHistoryShowsPlacedThenHides)
{
    MainFormModel& f = Form(t.client);
    // Nonzero offsets, so that leaving the form's position out of the sum would show.
    f.Left = 100;
    f.Top = 50;
    click(kTalkButton);
    ASSERT_EQ(placed.size(), 1u);
    EXPECT_FLOAT_EQ(placed[0].first, 100 + 0.3f * f.Width);
    EXPECT_FLOAT_EQ(placed[0].second, 50 + 0.66f * f.Height);
    // The second click hides the window because the hook now reports it as visible; no new
    // position is recorded.
    talkShown = true;
    click(kTalkButton);
    EXPECT_EQ(count("hideTalk"), 1);
    EXPECT_EQ(placed.size(), 1u);
}

TEST_F(FunctionButtons, ChatHistoryAtTheReducedScaleIsMeasuredFromTheScreenCorner)
{
    TableClient small(test::kReduced, 800, 600);
    prepare(small);
    MainFormModel& f = Form(small.client);
    f.Left = 100;
    f.Top = 50;
    AnNiuClick(small.client, kTalkButton);
    ASSERT_EQ(placed.size(), 1u);
    // The form's 100 and 50 are set but do not appear in the expected position, and the fractions
    // differ from those at full scale.
    EXPECT_FLOAT_EQ(placed[0].first, 0.22f * f.Width);
    EXPECT_FLOAT_EQ(placed[0].second, 0.6f * f.Height);
}

TEST_F(FunctionButtons, SidePanelsToggleAndCloseTheBankOnlyWithThePlugin)
{
    struct Case {
        int button;
        std::vector<std::string> calls;
    } cases[] = {
        {kScoreButton, {"score 7"}},
        {kHeroButton, {"hero"}},
        {kExitButton, {"hideMingXi", "exit"}},
        {kSettingsButton, {}},
    };
    t.client.core.HandNumber = 7;
    // Only a state above 0 counts as the plugin being there. States 1 and 2 both expect "bank 2",
    // so the argument is fixed and not the state passed on.
    for (std::int16_t state : {0, -1, 1, 2}) {
        t.client.items.Prop_GameDllState = state;
        for (const Case& k : cases) {
            log.clear();
            click(k.button);
            std::vector<std::string> expected = k.calls;
            const auto bank = std::string("bank 2");
            if (state > 0) {
                // The place of the bank call differs by button: for exit it comes between hiding
                // and opening, for settings before anything else, and for the others after their
                // own action.
                if (k.button == kExitButton)
                    expected.insert(expected.begin() + 1, bank);
                else if (k.button == kSettingsButton)
                    expected.insert(expected.begin(), bank);
                else
                    expected.push_back(bank);
            }
            EXPECT_EQ(log, expected) << "button " << k.button << " state " << state;
        }
    }
}

TEST_F(FunctionButtons, SettingsShowAtTheLowerRightThenHide)
{
    MainFormModel& f = Form(t.client);
    f.Left = 10;
    f.Top = 20;
    click(kSettingsButton);
    ASSERT_EQ(placed.size(), 1u);
    // With a window of 200 x 100 this is 220 left of the form's right edge and 135 above its
    // bottom edge.
    EXPECT_FLOAT_EQ(placed[0].first, 10 + f.Width - 1.1f * 200);
    EXPECT_FLOAT_EQ(placed[0].second, 20 + f.Height - 1.35f * 100);
    vosSetShown = true;
    click(kSettingsButton);
    EXPECT_EQ(count("hideVosSet"), 1);
}

TEST_F(FunctionButtons, HideRunsTheWindowsF1ThenMinimisesAndHidesTheBoards)
{
    std::vector<std::int16_t> keys;
    // The key arrives by reference, so a handler could change it; this one only records it and
    // checks that no shift state is passed.
    t.client.table.seams.mainFormKeyDown.replace([&](std::int16_t& key, std::int16_t shift) {
        keys.push_back(key);
        EXPECT_EQ(shift, 0);
        log.push_back("key");
    });
    Form(t.client).State = WindowState::Normal;
    click(kHideButton);
    EXPECT_EQ(keys, std::vector<std::int16_t>{112});
    EXPECT_EQ(Form(t.client).State, WindowState::Minimised);
    // The key handler runs before any board is hidden, and the five boards are then hidden in this
    // order.
    EXPECT_EQ(log, (std::vector<std::string>{"key", "hideHero", "hideScore", "hideTalk", "hideVosSet", "hideMingXi"}));
}

TEST_F(FunctionButtons, HideWithoutAKeyHandlerStillEntersAwayModeWithoutQuickPlay)
{
    Client& c = t.client;
    int lobby = 0;
    c.table.seams.minimizeLobby.replace([&] { ++lobby; });
    Form(c).State = WindowState::Normal;
    // No key handler is installed here, so away mode and the minimised lobby come from the default
    // action.
    AnNiuClick(c, kHideButton);
    EXPECT_TRUE(c.core.AwayMode);
    EXPECT_EQ(c.core.CountdownPreset, 0);
    EXPECT_FALSE(c.core.AwayQuickPlay);
    EXPECT_EQ(lobby, 1);
    EXPECT_EQ(Form(c).State, WindowState::Minimised);
}

TEST_F(FunctionButtons, RulesOpenTheGameInformationPage)
{
    click(kRulesButton);
    // The whole log is compared, so opening the page has to be the only recorded call.
    EXPECT_EQ(log, std::vector<std::string>{"www.pexadu.example/gameinfo/pexdu/index.php"});
}

TEST_F(FunctionButtons, OtherIndexesDoNothing)
{
    // The nine buttons have indexes 0 to 8, so -1 and 9 are the nearest values outside.
    for (std::int16_t index : {-1, 9, 100}) AnNiuClick(t.client, index);
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(sent.empty());
    // A ready click clears this flag even when refused, so its staying set shows that the ready
    // branch was not entered.
    EXPECT_TRUE(t.client.core.FirstHand);
}

}  // namespace
}  // namespace pexadu
