// The card input's gates: which clicks raise or lower a card, and which reach judgechupai or
// the give confirmation, driven through the surface's routing as a pointer would.
#include <gtest/gtest.h>

#include "TableTestSupport.h"
#include "table/CardCode.h"
#include "table/Form.h"
#include "table/Input.h"
#include "table/Resets.h"

namespace pexadu {
namespace {

using test::TableClient;

// The answers the four seams give. The order matters: wire calls and the gate table fill these by
// position.
struct Flags {
    bool rightClickPlay, myTurn, loggedIn, giveMode;
};

struct Calls {
    int judge = 0, give = 0, timeoutCleared = 0, huifu = 0, talk = 0, mingXi = 0, score = 0, hero = 0, chuPaiHidden = 0;
    std::vector<QString> sounds;
};

// Three held cards lie on the baseline and the seams are replaced by counters, so a test sends
// clicks through the surface and then reads which seams were reached and where the cards stand. By
// default it is the player's turn, logged in, with right-click play on and give mode off.
class Input : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::LayOutTable(t.client);
        ResetTable(t.client);
        PlayerState& own = t.client.table.custom[0];
        own.CardCount = 3;
        for (int k = 0; k < 3; ++k) {
            own.Cards[static_cast<std::size_t>(k)] = {MakeCardCode(8, static_cast<std::uint8_t>(k + 3), 0), static_cast<std::int16_t>(k)};
            Control& card = Form(t.client).cardImage0[k];
            // Cards stand 30 pixels apart and overlap, so just a strip at the left of each but the
            // last is open to a click.
            card.Left = static_cast<float>(300 + 30 * k);
            card.Top = t.client.table.HandBaseline;
            card.Visible = true;
        }
        Form(t.client).cardImage0[5].Visible = true;  // a loaded picture of a card no longer held
        Form(t.client).cardImage0[5].Top = t.client.table.HandBaseline;
        wire({true, true, true, false});
    }
    // The replacements read the fixture's members at the moment they are called, so a test may
    // also assign flags, soundOn or chuPaiShown directly afterwards. Wiring again does not reset
    // the counts.
    void wire(Flags f)
    {
        flags = f;
        TableSeams& s = t.client.table.seams;
        s.rightClickPlay.replace([this] { return flags.rightClickPlay; });
        s.myTurn.replace([this] { return flags.myTurn; });
        s.loggedIn.replace([this] { return flags.loggedIn; });
        s.giveMode.replace([this] { return flags.giveMode; });
        s.systemSoundOn.replace([this] { return soundOn; });
        s.judgechupai.replace([this](std::int16_t n) {
            // Each way to the judgement must pass 0, so the check sits in the replacement and
            // covers every test.
            EXPECT_EQ(n, 0);
            ++calls.judge;
        });
        s.openGiveConfirmation.replace([this] { ++calls.give; });
        s.clearTimeoutCount.replace([this] { ++calls.timeoutCleared; });
        s.hideHuifu.replace([this] { ++calls.huifu; });
        s.hideTalk.replace([this] { ++calls.talk; });
        s.hideMingXi.replace([this] { ++calls.mingXi; });
        s.hideScore.replace([this] { ++calls.score; });
        s.hideHero.replace([this] { ++calls.hero; });
        s.chuPaiVisible.replace([this] { return chuPaiShown; });
        s.hideChuPai.replace([this] { ++calls.chuPaiHidden; });
        s.playSound.replace([this](const QString& path) { calls.sounds.push_back(path); });
    }
    Control& card(int i) { return Form(t.client).cardImage0[i]; }
    // A press and release near the left edge of a control (the later cards overlap the rest of
    // it), or at a bare spot of the table.
    void click(const Control& c, std::int16_t button)
    {
        // At most 10 pixels in, which stays inside the open 30-pixel strip of an overlapped card;
        // half the width serves controls narrower than 20.
        const float x = c.Left + std::min(10.0f, c.Width / 2);
        const float y = c.Top + c.Height / 2;
        Form(t.client).Pic1.mouseDown(x, y, button);
        Form(t.client).Pic1.mouseUp(x, y, button);
    }
    void clickTable(std::int16_t button)
    {
        Form(t.client).Pic1.mouseDown(5, 200, button);
        Form(t.client).Pic1.mouseUp(5, 200, button);
    }

    TableClient t;
    Flags flags{};
    Calls calls;
    bool soundOn = true;
    bool chuPaiShown = false;
};

// The same click toggles: Top drops by 24, which is up on the screen, and the next click brings it
// back to the baseline. Selecting is kept apart from playing, so no left click on a card reaches
// judgechupai.
TEST_F(Input, LeftClickRaisesByAFifthAndLowersAgainWithTheirSounds)
{
    const float baseline = t.client.table.HandBaseline;
    click(card(1), kLeftButton);
    EXPECT_FLOAT_EQ(card(1).Top, baseline - 24);
    click(card(1), kLeftButton);
    EXPECT_FLOAT_EQ(card(1).Top, baseline);
    ASSERT_EQ(calls.sounds.size(), 2u);
    // Only the end of the path is compared, because the folder in front of it is not this test's
    // concern.
    EXPECT_TRUE(calls.sounds[0].endsWith("common/pk/sys020.wav")) << calls.sounds[0].toStdString();
    EXPECT_TRUE(calls.sounds[1].endsWith("common/pk/sys030.wav"));
    EXPECT_EQ(calls.judge, 0);
}

TEST_F(Input, ClicksThatChangeNoSelection)
{
    soundOn = false;
    const float baseline = t.client.table.HandBaseline;
    click(card(5), kLeftButton);  // loaded but not held
    click(card(0), kMiddleButton);
    // All four gates are shut, the login included, yet the left click on card 2 must still raise
    // it: selecting asks none of them.
    flags = {false, false, false, false};
    click(card(2), kLeftButton);  // left clicks work outside the turn, silently with sounds off
    EXPECT_EQ(card(5).Top, baseline);
    EXPECT_EQ(card(0).Top, baseline);
    EXPECT_FLOAT_EQ(card(2).Top, baseline - 24);
    EXPECT_TRUE(calls.sounds.empty());
    // Called directly, since no picture has these indexes and a click could not produce them. Both
    // calls must simply return.
    CardImageMouseDown(t.client, 200, kLeftButton);
    CardImageMouseDown(t.client, -7, kLeftButton);
}

TEST_F(Input, AHiddenOrDisabledCardPassesThePressToTheTable)
{
    card(0).Enabled = false;
    click(card(0), kLeftButton);
    EXPECT_EQ(card(0).Top, t.client.table.HandBaseline);
    // Hiding huifu is part of the table's own press handling, so the count shows that the press
    // went through the card to the table.
    EXPECT_EQ(calls.huifu, 1);
}

// One click under one set of gates, with the counts expected after it. scoreHidden stands for two
// seams, score and hero, which must be hidden together.
struct GateCase {
    const char* name;
    Flags flags;
    enum Where { Card, Table, PlayButton, GiveButton } where;
    int judge, give, timeoutCleared, scoreHidden;
};

// Adds the parameter to the plain fixture, so the table of cases and the ordinary tests share the
// same setup.
class Gates : public Input, public ::testing::WithParamInterface<GateCase> {};

TEST_P(Gates, ReachJudgementOrGiveOnlyWhenOpen)
{
    const GateCase& g = GetParam();
    // Replaces the open gates of the setup with those of the case before any click is sent.
    wire(g.flags);
    MainFormModel& f = Form(t.client);
    f.Operation[0].Visible = f.Operation[0].Enabled = true;
    f.Operation[2].Visible = f.Operation[2].Enabled = true;
    f.Operation[2].Left = 700;  // apart from the play button so that each click finds its own
    switch (g.where) {
    case GateCase::Card: click(card(1), kRightButton); break;
    case GateCase::Table: clickTable(kRightButton); break;
    case GateCase::PlayButton: click(f.Operation[0], kLeftButton); break;
    case GateCase::GiveButton: click(f.Operation[2], kLeftButton); break;
    }
    EXPECT_EQ(calls.judge, g.judge);
    EXPECT_EQ(calls.give, g.give);
    EXPECT_EQ(calls.timeoutCleared, g.timeoutCleared);
    if (g.where == GateCase::Table) {
        // A press on the table hides these three whatever the gates say, even when logged out.
        EXPECT_EQ(calls.huifu + calls.talk + calls.mingXi, 3);
        // Score and hero stay up in just one combination, on turn but logged out; the table cases
        // with any other mix of those two flags expect both to be hidden.
        EXPECT_EQ(calls.score + calls.hero, 2 * g.scoreHidden);
    }
    EXPECT_EQ(card(1).Top, t.client.table.HandBaseline);  // a right click never raises
}

// A right click on a card or the table needs right-click play, the turn and the login, and give
// mode then decides between judgement and give. The buttons do not ask for right-click play, and
// the give button opens the confirmation even with give mode off. The timeout count is cleared
// exactly in those cases where one of the two is reached.
const GateCase kGates[] = {
    {"card_on_turn_plays", {true, true, true, false}, GateCase::Card, 1, 0, 1, 0},
    {"card_on_give_turn_opens_give", {true, true, true, true}, GateCase::Card, 0, 1, 1, 0},
    {"card_without_right_click_play", {false, true, true, false}, GateCase::Card, 0, 0, 0, 0},
    {"card_off_turn", {true, false, true, false}, GateCase::Card, 0, 0, 0, 0},
    {"card_logged_out", {true, true, false, false}, GateCase::Card, 0, 0, 0, 0},
    {"table_on_turn_plays", {true, true, true, false}, GateCase::Table, 1, 0, 1, 1},
    {"table_on_give_turn_opens_give", {true, true, true, true}, GateCase::Table, 0, 1, 1, 1},
    {"table_off_turn_only_hides", {true, false, true, false}, GateCase::Table, 0, 0, 0, 1},
    {"table_logged_out_keeps_boards", {true, true, false, false}, GateCase::Table, 0, 0, 0, 0},
    {"table_logged_out_off_turn_hides_boards", {true, false, false, false}, GateCase::Table, 0, 0, 0, 1},
    {"play_button_on_turn", {false, true, true, false}, GateCase::PlayButton, 1, 0, 1, 0},
    {"play_button_off_turn", {true, false, true, false}, GateCase::PlayButton, 0, 0, 0, 0},
    {"play_button_logged_out", {true, true, false, false}, GateCase::PlayButton, 0, 0, 0, 0},
    {"give_button_ignores_give_mode", {false, true, true, false}, GateCase::GiveButton, 0, 1, 1, 0},
    {"give_button_off_turn", {false, false, true, true}, GateCase::GiveButton, 0, 0, 0, 0},
};

// The case name becomes part of the test's name, so it must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(Input, Gates, ::testing::ValuesIn(kGates), [](const auto& info) { return std::string(info.param.name); });

// The notice goes away once the login is checked but before the turn is, so off turn it is hidden
// and nothing is played. The replacement only counts and leaves chuPaiShown true, so the
// logged-out click would raise the count to 2 if it got that far.
TEST_F(Input, PlayButtonHidesTheIllegalPlayNoticeFirst)
{
    chuPaiShown = true;
    wire({true, false, true, false});
    OperationClick(t.client, 0);
    EXPECT_EQ(calls.chuPaiHidden, 1);
    EXPECT_EQ(calls.judge, 0);
    EXPECT_EQ(calls.timeoutCleared, 0);
    wire({true, true, false, false});
    OperationClick(t.client, 0);
    EXPECT_EQ(calls.chuPaiHidden, 1);  // logged out: nothing at all
}

TEST_F(Input, ResetSelectionButtonLowersEveryRaisedCard)
{
    // Raised by hand and not by clicks, with card 1 left down, so the test covers raised and
    // lowered cards alike.
    card(0).Top -= 24;
    card(2).Top -= 24;
    OperationClick(t.client, 5);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(card(k).Top, t.client.table.HandBaseline);
    // Neither button 1 nor an index without a button may lead to a judgement.
    OperationClick(t.client, 1);
    OperationClick(t.client, 77);
    EXPECT_EQ(calls.judge, 0);
}

TEST_F(Input, HiddenButtonsTakeNoClicks)
{
    MainFormModel& f = Form(t.client);
    // The test rests on the reset having hidden the button; were it visible, the click below would
    // prove nothing.
    ASSERT_FALSE(f.Operation[0].Visible);
    click(f.Operation[0], kLeftButton);
    EXPECT_EQ(calls.judge, 0);
}

}  // namespace
}  // namespace pexadu
