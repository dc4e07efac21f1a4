// The chat history: where each way of opening it puts it, the Alt-then-c shortcut in its list,
// its close strip, its lines, and the return to idle emptying it.
#include <gtest/gtest.h>

#include "../table/TableTestSupport.h"
#include "core/TextHelpers.h"
#include "social/ConnectSideWindows.h"
#include "social/SocialState.h"
#include "social/Talk.h"
#include "table/Form.h"

namespace pexadu {
namespace {

struct TalkCase {
    float scale;
    float left, top;  // where the chat-window button puts it
};

class TalkPlacement : public ::testing::TestWithParam<TalkCase> {};

// The reference is taken once and read after the second toggle: closing hides the window and keeps
// the object.
TEST_P(TalkPlacement, TheChatButtonOpensAndClosesItAtTheScalesPlace)
{
    test::TableClient t(GetParam().scale);
    Client& client = t.client;
    MainFormModel& f = Form(client);
    f.Left = 100;
    f.Top = 50;
    f.Width = 1000;
    f.Height = 700;
    ToggleTalk(client);
    const TalkModel& talk = TalkWindow(client);
    EXPECT_TRUE(talk.Visible);
    EXPECT_TRUE(talk.Topmost);
    EXPECT_FLOAT_EQ(talk.Left, GetParam().left);
    EXPECT_FLOAT_EQ(talk.Top, GetParam().top);
    ToggleTalk(client);
    EXPECT_FALSE(talk.Visible);
}

// At full scale the window's place counts: 100 + 300 = 400 and 50 + 462 = 512. At the reduced
// scale it does not, which leaves 220 and 420.
INSTANTIATE_TEST_SUITE_P(Scales, TalkPlacement,
                         ::testing::Values(TalkCase{1.0f, 100 + 0.3f * 1000, 50 + 0.66f * 700},
                                           TalkCase{test::kReduced, 0.22f * 1000, 0.6f * 700}));

// The window stands away from the screen's corner, so a test can tell a place counted from the
// window from one counted from the corner.
class Talk : public ::testing::Test {
protected:
    Talk()
    {
        MainFormModel& f = Form(client);
        f.Left = 100;
        f.Top = 50;
        f.Width = 1000;
        f.Height = 700;
    }
    test::TableClient t;
    Client& client = t.client;
};

// Even a call to hide loads the window, which then stands unseen at 300, 462.
TEST_F(Talk, HidingItBeforeItExistsLoadsItBelowTheMiddleFromTheScreensCorner)
{
    HideTalk(client);
    const TalkModel& talk = TalkWindow(client);
    EXPECT_FALSE(talk.Visible);
    EXPECT_FLOAT_EQ(talk.Left, 0.3f * 1000);
    EXPECT_FLOAT_EQ(talk.Top, 0.66f * 700);
}

// The same window size as in the button's full-scale case, yet the result is 300, 462 instead of
// 400, 512, because the 100, 50 of the window is not added.
TEST_F(Talk, TheShortcutOnTheTableIgnoresTheWindowsPlace)
{
    ShowTalkByHotkey(client);
    EXPECT_TRUE(TalkVisible(client));
    EXPECT_FLOAT_EQ(TalkWindow(client).Left, 0.3f * 1000);
    EXPECT_FLOAT_EQ(TalkWindow(client).Top, 0.66f * 700);
}

TEST_F(Talk, AltThenCInTheListClosesItAndAnyOtherKeyBetweenCancels)
{
    constexpr std::int16_t kF2 = 113;
    struct Case {
        std::vector<std::int16_t> keys;
        bool closes;
    };
    // The two keys count in either order, and holding Alt down, which repeats it, does no harm. F2
    // between them breaks the pair, and c alone does nothing.
    const Case cases[] = {
        {{kKeyAlt, kKeyC}, true},
        {{kKeyC, kKeyAlt}, true},
        {{kKeyAlt, kKeyAlt, kKeyC}, true},
        {{kKeyAlt, kF2, kKeyC}, false},
        {{kKeyC}, false},
    };
    for (const Case& c : cases) {
        // Some cases end with the list open and perhaps half of the shortcut noted, so each one
        // starts with both halves cleared.
        client.social.HotkeyState = {0, 0};
        ShowTalkByHotkey(client);
        for (std::int16_t key : c.keys) TalkKeyDown(client, key);
        EXPECT_EQ(!TalkVisible(client), c.closes) << c.keys.size() << " keys, first " << c.keys.front();
    }
    // A close leaves no half of the shortcut behind.
    client.social.HotkeyState = {0, 0};
    ShowTalkByHotkey(client);
    TalkKeyDown(client, kKeyC);
    TalkKeyDown(client, kKeyAlt);
    EXPECT_EQ(client.social.HotkeyState, (std::array<std::int16_t, 2>{0, 0}));
}

TEST_F(Talk, OnlyTheStripAcrossTheTopCloses)
{
    ShowTalkByHotkey(client);
    // A click among the lines comes first and must leave the history open; only then is the strip
    // tried.
    TalkMouseDown(client, talk::kText1.left + 5, talk::kText1.top + 5);
    EXPECT_TRUE(TalkVisible(client));
    TalkMouseDown(client, talk::kLabel1.left + 1, talk::kLabel1.top + 1);
    EXPECT_FALSE(TalkVisible(client));
}

TEST_F(Talk, TextsAreWrappedAtTheHistorysWidthAndTheListShowsItsEnd)
{
    const QString longText(100, QLatin1Char('a'));
    std::vector<QString> wrapped;
    // The expected rows come from the same helper the history uses, so this checks the width
    // passed to it and not the wrapping itself.
    WrapTextIntoList(wrapped, longText, kTalkColumns);
    // Guards the test's own text: if it fitted in one row, the comparison below would hold even
    // without wrapping.
    ASSERT_GT(wrapped.size(), 1u);
    AddTalkText(client, longText);
    const BoardList& list = TalkWindow(client).Text1;
    EXPECT_EQ(list.Items, wrapped);
    EXPECT_EQ(list.TopIndex, 0);
    for (int i = 0; i < 20; ++i) AddTalkText(client, QStringLiteral("行%1").arg(i));
    // Whole rows only, as the cast drops a part row. With TopIndex at count minus rows the newest
    // line stands in the last whole row.
    const int rows = int(talk::kText1.height / kTalkRowHeight);
    EXPECT_EQ(list.TopIndex, list.count() - rows);
    EXPECT_EQ(list.Items.back(), QStringLiteral("行19"));
}

TEST_F(Talk, TheReturnToIdleEmptiesTheListAfterTheTablesOwnClearing)
{
    std::vector<int> order;
    // Stands in for the table's own clearing and notes how many lines the history holds when it
    // runs. It must be set before ConnectSideWindows, which adds the emptying to whatever is
    // there; replacing it later would drop that emptying.
    client.core.table.clearSeatsForIdle.replace([&] { order.push_back(TalkWindow(client).Text1.count()); });
    ConnectSideWindows(client);
    AddTalkText(client, QStringLiteral("你好"));
    client.core.table.clearSeatsForIdle();
    // The one line was still there when the table's clearing ran, so the history was emptied after
    // it.
    EXPECT_EQ(order, (std::vector<int>{1}));
    EXPECT_EQ(TalkWindow(client).Text1.count(), 0);
}

TEST_F(Talk, TheTablesButtonPlacesItThroughItsSeams)
{
    ConnectSideWindows(client);
    EXPECT_FALSE(client.table.seams.talkVisible());
    // The seam takes screen coordinates as they are: 12 and 34 come back unchanged although the
    // window stands at 100, 50.
    client.table.seams.showTalkAt(12, 34);
    EXPECT_TRUE(client.table.seams.talkVisible());
    EXPECT_TRUE(TalkWindow(client).Topmost);
    EXPECT_FLOAT_EQ(TalkWindow(client).Left, 12);
    EXPECT_FLOAT_EQ(TalkWindow(client).Top, 34);
}

TEST_F(Talk, LbchatTogglesIt)
{
    ConnectSideWindows(client);
    // Checks that connecting gave the label a handler, so a lost connection stops the test here
    // and not inside the call below.
    ASSERT_TRUE(Form(client).Lbchat.onClick);
    Form(client).Lbchat.onClick();
    EXPECT_TRUE(TalkVisible(client));
    Form(client).Lbchat.onClick();
    EXPECT_FALSE(TalkVisible(client));
}

}  // namespace
}  // namespace pexadu
