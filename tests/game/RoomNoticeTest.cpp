// Room information and wealth marks, gold changes, gold-outs and the forced exit, driven through
// the dispatcher as the server's frames reach it.
#include <QDebug>

#include "GameFixture.h"
#include "core/ExitDialogs.h"
#include "core/Leave.h"
#include "game/UserInfo.h"
#include "platform/ProgramEnd.h"
#include "social/HeroBoard.h"
#include "social/ScoreBoard.h"
#include "platform/Gbk.h"
#include "table/Browsers.h"
#include "table/ConnectTable.h"
#include "table/FunctionButtons.h"
#include "game/RoomNotices.h"

namespace pexadu::testing {
namespace {

// Byte 15 stays 0, which sets room information apart from the other notices that share message 16.
// The multiple is signed and goes out as its 32-bit pattern, low byte first, so -3 travels as FD
// FF FF FF.
GameFrame RoomInfo(std::uint8_t arm, std::uint8_t now, std::int32_t multiple)
{
    GameFrame f{};
    f[frame::MsgNo] = 16;
    f[11] = arm;
    f[13] = now;
    frame::writeLittleEndian32(f, 16, static_cast<std::uint32_t>(multiple));
    return f;
}

// The seats are a mask of seat bits, 4 being the top seat. Byte 11, which arms a seat change in
// room information, is here a second mask: the seats told to change rooms. Kind 3 is the gold-out.
GameFrame GoldOut(std::uint8_t seats, std::uint8_t changeRoom = 0, std::uint8_t kind = 3)
{
    GameFrame f{};
    f[frame::MsgNo] = 16;
    f[6] = seats;
    f[11] = changeRoom;
    f[15] = kind;
    return f;
}

// The amount travels as a sign byte and an unsigned 64-bit magnitude, low byte first: 500 puts F4
// in byte 17 and 01 in byte 18. The account takes at most 16 bytes from byte 25, and a shorter one
// is ended by the zeros already in the frame.
GameFrame Gold(std::uint8_t msgNo, bool negative, std::uint64_t magnitude, const char* account = "")
{
    GameFrame f{};
    f[frame::MsgNo] = msgNo;
    f[16] = negative ? 1 : 0;
    for (std::size_t k = 0; k < 8; ++k) f[17 + k] = static_cast<std::uint8_t>(magnitude >> (8 * k));
    for (std::size_t i = 0; account[i] && i < 16; ++i) f[25 + i] = static_cast<std::uint8_t>(account[i]);
    return f;
}

// The bytes go in as given, so the caller chooses the encoding; text that would run past the end
// of the frame is cut.
GameFrame ForcedExit(const QByteArray& text, std::size_t at = 16)
{
    GameFrame f{};
    f[frame::MsgNo] = 22;
    for (qsizetype i = 0; i < text.size() && at + std::size_t(i) < FRAME_SIZE; ++i)
        f[at + std::size_t(i)] = static_cast<std::uint8_t>(text[i]);
    return f;
}

// A successful reply with the advertisement address from byte 16. It also makes the client expect
// room information, so tests feed it first when they want the next room information treated as the
// first.
GameFrame LoginReply(const char* adUrl = "")
{
    GameFrame f{};
    f[frame::MsgNo] = 18;
    f[frame::Result] = 1;
    f[11] = 10;
    for (std::size_t i = 0; adUrl[i]; ++i) f[16 + i] = static_cast<std::uint8_t>(adUrl[i]);
    return f;
}

// A fixture made afresh for each row of a table of cases.
template <class F>
struct Fresh : F {
    // The test framework leaves the body pure virtual, so a fixture created by hand inside a loop
    // needs an empty one.
    void TestBody() override {}
};

// Puts the browser views in place and replaces the plugin's exit call with a counter. The multiple
// starts at 1 because a table whose multiple is 0 hides the wealth marks whatever the frame says.
struct RoomFixture : GameFixture {
    int exitCalls = 0;
    RoomFixture()
    {
        ConnectBrowsers(client);
        client.items.ExitGameDll = [this](std::int16_t) { ++exitCalls; };
        // The wealth multiple in use at the table, as a MsgUserInfo would have set it.
        game().isWealthMutiple = 1;
    }
    FakeWebView& one() { return fakes.web.one; }
    FakeWebView& two() { return fakes.web.two; }
    QString caption() { return form().LblShuffle.Caption; }
    // What reached the lobby window: the error path of the dispatcher restores it.
    int lobbyCalls() { return int(fakes.lobby.receivedNumbers(kLobby).size()); }
};

// ---- the seat-change display ------------------------------------------------------------------

TEST_F(RoomFixture, TheSeatChangeCaptionStepsEveryThreeHundredMillisecondsAfterShowingTwoStopsTwice)
{
    // The caption is set by the show itself and then by a tick each 300 ms. Tick 1 repeats two
    // stops, ticks 2 to 4 add one each, and tick 5 at 1500 ms is back at two; tick 9 at 2700 ms
    // starts the third round.
    ShowSeatChangeDisplay(client);
    const QString base = QStringLiteral("正在随机换座中");
    // Each row is a moment after the show; the first tick shows the first text again.
    const struct {
        int atMs;
        int stops;
    } steps[] = {{0, 2}, {299, 2}, {300, 2}, {599, 2}, {600, 3}, {900, 4}, {1200, 5}, {1500, 2}, {1800, 3}, {2700, 2}};
    std::int64_t start = fakes.loop.nowMs();
    for (const auto& s : steps) {
        // Advances by what is left up to the row's moment, so the rows are absolute times: from
        // 300 to 599 the clock moves 299 ms.
        fakes.loop.advance(start + s.atMs - fakes.loop.nowMs());
        EXPECT_EQ(caption(), base + QString(s.stops, u'.')) << "at " << s.atMs << " ms";
    }
    EXPECT_TRUE(form().ImgShuffle.Visible);
    EXPECT_TRUE(form().LblShuffle.Visible);
    EXPECT_TRUE(form().WebBrowser2.Visible);
}

TEST_F(RoomFixture, HidingStopsTheCaptionWhereItStandsAndTheNextShowStartsAfresh)
{
    // Set directly because no login runs here; the show takes the address from this field.
    game().GameAdUrl = QStringLiteral("http://ads.example/a.html.gamead");
    ShowSeatChangeDisplay(client);
    fakes.loop.advance(900);  // three stops shown, four next
    const QString shown = caption();
    HideSeatChangeDisplay(client);
    // Ten more ticks. A timer still running would be at tick 13 and show two stops, not the four
    // of tick 3, so the comparison would catch it.
    fakes.loop.advance(3000);
    EXPECT_EQ(caption(), shown);
    EXPECT_FALSE(form().ImgShuffle.Visible);
    EXPECT_FALSE(form().WebBrowser2.Visible);
    EXPECT_FALSE(game().SeatChangePending);

    ShowSeatChangeDisplay(client);
    EXPECT_EQ(caption(), QStringLiteral("正在随机换座中.."));
    // Two ticks give three stops, just as after the first show, so the step count was started
    // again and not continued.
    fakes.loop.advance(600);
    EXPECT_EQ(caption(), QStringLiteral("正在随机换座中..."));
    // Each show navigates the page view to the game page.
    EXPECT_EQ(two().navigations, (std::vector<QString>{game().GameAdUrl, game().GameAdUrl}));
}

// ---- the advertisement views --------------------------------------------------------------------

TEST_F(RoomFixture, TheCornerPageIsPlacedOnTheBirdWhenItCompletes)
{
    // One address serves both views: the corner view goes to it as it stands, and the game page's
    // address is the same with .gamead added.
    feed(LoginReply("http://127.0.0.1:8000/ad.html"));
    EXPECT_EQ(one().navigations, (std::vector<QString>{QStringLiteral("http://127.0.0.1:8000/ad.html")}));
    EXPECT_EQ(game().GameAdUrl, QStringLiteral("http://127.0.0.1:8000/ad.html.gamead"));
    EXPECT_TRUE(form().WebBrowser1.Visible);
    // Moves the view away first, so that the place checked below can only come from the
    // completion.
    form().WebBrowser1.Left = 5;
    one().completePage();
    EXPECT_EQ(form().WebBrowser1.Left, form().Bird.Left + 2);
    EXPECT_EQ(form().WebBrowser1.Top, form().Bird.Top + 2);
    EXPECT_TRUE(form().WebBrowser1.Visible);
    EXPECT_TRUE(one().visible);
    EXPECT_GT(one().raises, 0);
}

TEST_F(RoomFixture, AFailingCornerPageStaysHiddenForTheRestOfTheRun)
{
    // The failure is remembered in Browser1Failed and nothing here clears it. Navigating shows the
    // view whatever the flag says; it is the completion that looks at the flag.
    feed(LoginReply("http://127.0.0.1:8000/ad.html"));
    // The failure, then the error page that the view completes.
    one().failPage();
    EXPECT_FALSE(form().WebBrowser1.Visible);
    EXPECT_FALSE(one().visible);
    EXPECT_TRUE(client.table.Browser1Failed);
    // An error page completes like any other page, and without the flag this would bring the view
    // back.
    one().completePage();
    EXPECT_FALSE(form().WebBrowser1.Visible);
    // A later login shows it while it loads; its completion does not.
    feed(LoginReply("http://127.0.0.1:8000/ad.html"));
    EXPECT_TRUE(form().WebBrowser1.Visible);
    // The second address loads without failing, yet the flag stays set: one failure counts for the
    // whole run.
    one().completePage();
    EXPECT_TRUE(client.table.Browser1Failed);
    EXPECT_EQ(one().navigations.size(), 2u);
}

TEST_F(RoomFixture, AnEmptyAddressLeavesTheCornerWithoutAPage)
{
    feed(LoginReply(""));
    EXPECT_TRUE(one().navigations.empty());
    // The suffix is not added to an empty address, so the game page has no address either.
    EXPECT_TRUE(game().GameAdUrl.isEmpty());
}

TEST_F(RoomFixture, TheGamePageShowsOnlyWhileTheSeatChangeDisplayIsUp)
{
    ShowSeatChangeDisplay(client);
    two().completePage();
    EXPECT_TRUE(form().WebBrowser2.Visible);
    HideSeatChangeDisplay(client);
    // Completion alone must not show the page, or it would lie over the table after the display
    // has gone.
    two().completePage();  // a page that completes late
    EXPECT_FALSE(form().WebBrowser2.Visible);

    ShowSeatChangeDisplay(client);
    two().failPage();
    EXPECT_FALSE(form().WebBrowser2.Visible);
    EXPECT_TRUE(client.table.Browser2Failed);
    // After a failure it shows only while a page loads.
    ShowSeatChangeDisplay(client);
    // As with the corner page, starting to load shows the view and only the completion respects
    // the failure.
    EXPECT_TRUE(form().WebBrowser2.Visible);
    two().completePage();
    EXPECT_FALSE(form().WebBrowser2.Visible);
}

// ---- room information ---------------------------------------------------------------------------

TEST_F(RoomFixture, TheFirstRoomInformationAfterALoginPlacesTheDisplayBesideTheWealthPicture)
{
    // The login reply sets RoomInfoExpected and the first room information clears it. Only that
    // first one places the display and arms or shows a seat change; later ones reach no further
    // than the wealth marks.
    feed(LoginReply("http://a.example/x"));
    ASSERT_TRUE(game().RoomInfoExpected);
    // Armed but not running: the seat change is noted as armed and pending, while the picture
    // waits for it to begin.
    feed(RoomInfo(1, 0, 5));
    EXPECT_FALSE(game().RoomInfoExpected);
    EXPECT_TRUE(client.core.SeatChangeArmed);
    EXPECT_TRUE(game().SeatChangePending);
    auto& f = form();
    // Placed beside the wealth picture (the places at both scales: RoomPlacement below).
    EXPECT_FLOAT_EQ(f.Time_Img.Left, 34);
    EXPECT_FLOAT_EQ(f.ImgShuffle.Left, 121);
    // Armed, not running: nothing shows yet, the wealth marks do.
    EXPECT_FALSE(f.ImgShuffle.Visible);
    EXPECT_TRUE(two().navigations.empty());
    EXPECT_TRUE(f.lbwealth.Visible);
    EXPECT_EQ(f.lbwealth.Caption, "5");

    // The second one moves nothing and shows nothing, but still updates the wealth marks.
    f.Time_Img.Left = 1;
    // Cleared by hand, as the clock was moved by hand above, so that a second placing or arming
    // would show.
    game().SeatChangePending = false;
    feed(RoomInfo(0, 1, 7));
    EXPECT_EQ(f.Time_Img.Left, 1);
    EXPECT_FALSE(game().SeatChangePending);
    EXPECT_FALSE(f.ImgShuffle.Visible);
    EXPECT_FALSE(f.lbwealth.Visible);  // a seat change runs: the marks go
    // The multiple of 7 came twice. The first time a seat change was running and the marks were
    // hidden; now they return with it.
    feed(RoomInfo(0, 0, 7));
    EXPECT_EQ(f.lbwealth.Caption, "7");
}

TEST_F(RoomFixture, ARoomInformationWithASeatChangeRunningShowsTheDisplayAtOnce)
{
    feed(LoginReply("http://a.example/x"));
    // Running but not armed: the display comes up with its first caption and its page, and
    // SeatChangeArmed stays false.
    feed(RoomInfo(0, 1, 5));
    EXPECT_TRUE(form().ImgShuffle.Visible);
    EXPECT_TRUE(form().LblShuffle.Visible);
    EXPECT_EQ(caption(), QStringLiteral("正在随机换座中.."));
    EXPECT_EQ(two().navigations, (std::vector<QString>{QStringLiteral("http://a.example/x.gamead")}));
    EXPECT_FALSE(form().Imgwealth.Visible);
    EXPECT_FALSE(client.core.SeatChangeArmed);
}

// For a watcher the first room information has both bytes set, which for a player would arm the
// change and show the display. The clock's place is compared as well, since the placing must be
// skipped too.
TEST_F(RoomFixture, AWatchersFirstRoomInformationOnlyClearsTheFlagAndUpdatesTheMarks)
{
    client.core.launch.Spectating = true;
    feed(LoginReply());
    const float clock = form().Time_Img.Left;
    feed(RoomInfo(1, 1, 9));
    EXPECT_FALSE(game().RoomInfoExpected);
    EXPECT_FALSE(client.core.SeatChangeArmed);
    EXPECT_FALSE(game().SeatChangePending);
    EXPECT_FALSE(form().ImgShuffle.Visible);
    EXPECT_EQ(form().Time_Img.Left, clock);
    // The marks follow the same rule for a watcher as for a player: hidden while the change ran,
    // shown by the next frame without one.
    feed(RoomInfo(0, 0, 9));
    EXPECT_EQ(form().lbwealth.Caption, "9");
}

TEST_F(RoomFixture, RoomNoticesOfKindOneAndTwoChangeNothing)
{
    feed(LoginReply());
    for (std::uint8_t kind : {1, 2}) {
        // All four seats are named in both masks, so a frame wrongly taken for a gold-out would
        // leave its ticker line. RoomInfoExpected still being set shows it was not taken for room
        // information either.
        GameFrame f = GoldOut(0x0F, 0x0F, kind);
        feed(f);
        EXPECT_TRUE(game().RoomInfoExpected);
        EXPECT_TRUE(sysmsg.filter("金币不够").isEmpty());
    }
}

// Expected places for one scale. The page's width and height are listed too because they come from
// the seat-change picture and do not shrink with the scale.
struct PlacementCase {
    float scale;
    // Time_Img, Number, ImgShuffle, LblShuffle: Left and Top; WebBrowser2: Left, Top, Width, Height.
    float clockLeft, clockTop, numberLeft, numberTop, shuffleLeft, shuffleTop, labelLeft, labelTop;
    float pageLeft, pageTop, pageWidth, pageHeight;
};

// The wealth picture stands at 4X, 517Y and is 80 x 29 pixels at both scales, the clock 81X wide,
// the seat-change picture 185 x 35 pixels.
TEST(RoomPlacement, TheFirstRoomInformationPlacesTheClockTheSeatChangePictureAndItsPageAtBothScales)
{
    // At full scale the wealth picture ends at 4 + 80 = 84; the clock starts 50 before that, at
    // 34, and the seat-change picture 37 after it, at 121. At the reduced scale distances shrink
    // but picture sizes do not: 3.125 + 80 - 39.0625 = 44.0625. The page lies one picture height,
    // 35, below the picture at both scales and is twice as high as it.
    const PlacementCase cases[] = {
        {1, 34, 397, 82, 402, 121, 404, 121, 410, 121, 439, 185, 70},
        {test::kReduced, 44.0625f, 310.15625f, 81.5625f, 314.0625f, 112.03125f, 315.625f, 112.03125f, 320.3125f,
         112.03125f, 350.625f, 185, 70},
    };
    for (const PlacementCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << k.scale);
        // The scale is fixed when the client is made, so each row builds its own and connects the
        // game flow and the room notices itself before dispatching.
        test::TableClient t(k.scale);
        test::LayOutTable(t.client);
        ConnectGameFlow(t.client);
        ConnectRoomNotices(t.client);
        t.client.game.RoomInfoExpected = true;  // as after a login reply
        GameFrame frame = RoomInfo(1, 0, 5);
        jiema(t.client, frame);
        // Shows that the branch for the first room information ran; without it the places below
        // would be those of the plain layout.
        ASSERT_FALSE(t.client.game.RoomInfoExpected);
        const auto& f = Form(t.client);
        EXPECT_FLOAT_EQ(f.Time_Img.Left, k.clockLeft);
        EXPECT_FLOAT_EQ(f.Time_Img.Top, k.clockTop);
        EXPECT_FLOAT_EQ(f.Number.Left, k.numberLeft);
        EXPECT_FLOAT_EQ(f.Number.Top, k.numberTop);
        EXPECT_FLOAT_EQ(f.ImgShuffle.Left, k.shuffleLeft);
        EXPECT_FLOAT_EQ(f.ImgShuffle.Top, k.shuffleTop);
        EXPECT_FLOAT_EQ(f.LblShuffle.Left, k.labelLeft);
        EXPECT_FLOAT_EQ(f.LblShuffle.Top, k.labelTop);
        EXPECT_FLOAT_EQ(f.WebBrowser2.Left, k.pageLeft);
        EXPECT_FLOAT_EQ(f.WebBrowser2.Top, k.pageTop);
        EXPECT_FLOAT_EQ(f.WebBrowser2.Width, k.pageWidth);
        EXPECT_FLOAT_EQ(f.WebBrowser2.Height, k.pageHeight);
    }
}

// What one room information does to the marks. Size and place count only in rows where they are
// shown.
struct WealthCase {
    float scale;
    std::int32_t inUse;  // isWealthMutiple before the frame
    std::uint8_t now;
    std::int32_t multiple;
    bool shown;
    float size, left, top;
};

TEST(RoomWealthMarks, TheMultipleIsShownByScaleAndSize)
{
    const float r = test::kReduced;
    // Values below 100 use size 18; 100 has a third digit and gets size 13, moved from 56 to 52
    // and from 518 to 522 to stay on the picture. The choice goes by value and not by length, but
    // -3 is short enough for the large size.
    const WealthCase cases[] = {
        {1, 1, 0, 5, true, 18, 56, 518},
        {1, 1, 0, 99, true, 18, 56, 518},
        {1, 1, 0, 100, true, 13, 52, 522},
        {1, 1, 0, -3, true, 18, 56, 518},
        {r, 1, 0, 5, true, 18, 56 * r + 8, (620 - 100) * r},
        {r, 1, 0, 100, true, 13, 56 * r - 4 * r + 10, (616 - 100) * r + 5 * r},
        {1, 0, 0, 5, false, 0, 0, 0},   // the room has no multiple
        {1, 1, 1, 5, false, 0, 0, 0},   // a seat change runs
    };
    for (const WealthCase& k : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << k.scale << " multiple " << k.multiple << " now " << int(k.now));
        test::TableClient t(k.scale);
        test::LayOutTable(t.client);
        ConnectGameFlow(t.client);
        ConnectRoomNotices(t.client);
        t.client.game.isWealthMutiple = k.inUse;
        auto& f = Form(t.client);
        // Both marks start visible, so the rows that expect them hidden prove that the frame hides
        // them.
        f.Imgwealth.Visible = true;
        f.lbwealth.Visible = true;
        GameFrame frame = RoomInfo(0, k.now, k.multiple);
        jiema(t.client, frame);
        EXPECT_EQ(f.lbwealth.Visible, k.shown);
        EXPECT_EQ(f.Imgwealth.Visible, k.shown);
        if (!k.shown) {
            // A frame that hides the marks does not store its multiple: the value in use stays at
            // 0 or 1 although the frame says 5.
            EXPECT_EQ(t.client.game.isWealthMutiple, k.inUse);
            continue;
        }
        EXPECT_EQ(t.client.game.isWealthMutiple, k.multiple);
        EXPECT_EQ(f.lbwealth.Caption, QString::number(k.multiple));
        EXPECT_FLOAT_EQ(f.lbwealth.FontSize, k.size);
        EXPECT_FLOAT_EQ(f.lbwealth.Left, k.left);
        EXPECT_FLOAT_EQ(f.lbwealth.Top, k.top);
    }
}

// The check looks at the multiple in use before the new one is stored. The first frame finds 1,
// stores 0 and shows it; the second finds 0, hides the marks and drops its 4, so the marks cannot
// come back this way.
TEST_F(RoomFixture, AMultipleOfZeroShowsOnceAndThenSwitchesTheMarksOff)
{
    feed(RoomInfo(0, 0, 0));
    EXPECT_TRUE(form().lbwealth.Visible);
    EXPECT_EQ(form().lbwealth.Caption, "0");
    feed(RoomInfo(0, 0, 4));
    EXPECT_FALSE(form().lbwealth.Visible);
    EXPECT_EQ(game().isWealthMutiple, 0);
}

// ---- gold changes -------------------------------------------------------------------------------

struct GoldCase {
    const char* what;
    std::uint8_t msgNo;
    bool negative;
    std::uint64_t magnitude;
    const char* account;
    int seat;  // the seat whose gold changes, -1 for none
    double gold;
    const char* caption;
};

// Each seat starts with 1000 gold. Message 91 is for the player and carries no account; message 92
// finds its seat by exact account among the other three, so the player's own account matches
// nothing there.
TEST(RoomGold, GoldChangesAddASignedAmountAndNeverGoBelowZero)
{
    // The sum is kept as a double. The huge gain is 2^64 - 1, and with the 1000 already there it
    // rounds to 2^64, the number in the caption. A loss of 1001 from 1000 stops at 0.
    const GoldCase cases[] = {
        {"own gain", 91, false, 500, "", 0, 1500, "1500金币"},
        {"own loss", 91, true, 400, "", 0, 600, "600金币"},
        {"own loss past zero", 91, true, 1001, "", 0, 0, "0金币"},
        {"own huge gain", 91, false, ~std::uint64_t{0}, "", 0, 18446744073709551616.0, "18446744073709551616金币"},
        {"other seat's gain", 92, false, 250, "top", 2, 1250, "1250金币"},
        {"other seat's loss past zero", 92, true, 1u << 20, "left", 1, 0, "0金币"},
        {"the first of two seats with the account", 92, false, 5, "twin", 2, 1005, "1005金币"},
        {"an account no seat holds", 92, false, 5, "nobody", -1, 0, ""},
        {"an account differing in letter case", 92, false, 5, "TOP", -1, 0, ""},
        {"the own account by the other seats' message", 92, false, 5, "me", -1, 0, ""},
        {"no account", 92, false, 5, "", -1, 0, ""},
    };
    for (const GoldCase& k : cases) {
        SCOPED_TRACE(k.what);
        Fresh<RoomFixture> t;
        // The words of the row's name decide whether two seats get the same account, so renaming
        // that row changes what it tests.
        const bool twins = std::string(k.what).find("two seats") != std::string::npos;
        t.feed(UserInfoFrame(1, 1, "me"));
        t.feed(UserInfoFrame(1, 2, "left"));
        t.feed(UserInfoFrame(1, 4, twins ? "twin" : "top"));
        t.feed(UserInfoFrame(1, 8, twins ? "twin" : "right"));
        std::array<double, 4> before{};
        std::array<QString, 4> captions;
        for (int i = 0; i < 4; ++i) {
            before[std::size_t(i)] = t.game().UserInfo[std::size_t(i)].Gold;
            captions[std::size_t(i)] = t.form().Cash[i].Caption;
        }
        // The expected totals are all counted from this amount.
        ASSERT_EQ(before[0], 1000);
        const int lobbyBefore = t.lobbyCalls();
        t.feed(Gold(k.msgNo, k.negative, k.magnitude, k.account));
        for (int i = 0; i < 4; ++i) {
            const auto s = std::size_t(i);
            if (i == k.seat) {
                EXPECT_EQ(t.game().UserInfo[s].Gold, k.gold) << "seat " << i;
                EXPECT_EQ(t.form().Cash[i].Caption, QString::fromUtf8(k.caption)) << "seat " << i;
            } else {
                // The other seats are compared with their state before the frame, which also shows
                // that the second twin got nothing.
                EXPECT_EQ(t.game().UserInfo[s].Gold, before[s]) << "seat " << i;
                EXPECT_EQ(t.form().Cash[i].Caption, captions[s]) << "seat " << i;
            }
        }
        // An unknown account is not an error: the dispatcher's error path would have restored the
        // lobby window and raised this number.
        EXPECT_EQ(t.lobbyCalls(), lobbyBefore);
    }
}

TEST_F(RoomFixture, AGoldChangeForASeatThatWasEmptiedChangesNothing)
{
    seatFour();
    // The seat is emptied; its account stays in its record.
    client.table.custom[2].name.clear();
    // The account alone still matches, so it is the seat's empty name at the table that makes the
    // search pass over it.
    feed(Gold(92, false, 5, "top"));
    EXPECT_EQ(game().UserInfo[2].Gold, 1000);
}

TEST_F(RoomFixture, GoldBeforeTheOwnSeatIsKnownIsHandledWithTheOwnSeatAsBitIndexZero)
{
    // No user information has arrived, so the own seat is still 0. Message 91 then falls on index
    // 0, where 0 + 5 gives 5, and message 92 finds no account.
    const int before = lobbyCalls();
    feed(Gold(91, false, 5));
    feed(Gold(92, false, 5, "top"));
    EXPECT_EQ(lobbyCalls(), before);
    EXPECT_EQ(game().UserInfo[0].Gold, 5);
    EXPECT_EQ(form().Cash[0].Caption, QStringLiteral("5金币"));
    EXPECT_EQ(game().UserInfo[2].Gold, 0);
    // Seat bit 1 beside an own seat of 0 is the player's own seat.
    feed(GoldOut(1));
    // The line has nothing between its two parts because the seat has no name yet.
    EXPECT_EQ(sysmsg.filter(QStringLiteral("玩家金币不够，退出游戏！")).size(), 1);
}

// ---- gold-outs ----------------------------------------------------------------------------------

struct GoldOutFixture : RoomFixture {
    // Four players, an open link and a hand under way, so a test can see which of these a notice
    // takes down. The ticker is emptied last, leaving only lines the test itself causes.
    GoldOutFixture()
    {
        seatFour();
        fakes.socket.connectTo("127.0.0.1", 1);
        fakes.socket.acceptConnection();
        client.core.TimerBong->setEnabled(true);
        client.core.InHand = true;
        client.core.TablePrepared = true;
        sysmsg.clear();
    }
};

// For another seat the hand ends but the table stays: the link is open, no dialog appears and the
// seat keeps its name.
TEST_F(GoldOutFixture, AnotherSeatsGoldOutLeavesOneTickerLineAndTheLinkUp)
{
    ShowSeatChangeDisplay(client);
    feed(GoldOut(4));
    EXPECT_EQ(sysmsg, QStringList{QStringLiteral("玩家top金币不够，退出游戏！")});
    EXPECT_FALSE(client.core.InHand);
    EXPECT_FALSE(client.core.TablePrepared);
    EXPECT_EQ(fakes.socket.state(), TcpSocket::Connected);
    EXPECT_TRUE(fakes.socket.sent.empty());
    EXPECT_FALSE(client.core.dialogs.frmOtherExit.visible);
    EXPECT_EQ(seat(2).name, "top");
    // The display goes, but its caption's timer runs on.
    EXPECT_FALSE(form().ImgShuffle.Visible);
    EXPECT_FALSE(form().WebBrowser2.Visible);
    EXPECT_TRUE(client.table.TimerShuffle->enabled());
}

TEST_F(GoldOutFixture, AGoldOutNamingNoSeatOnlyTakesTheDisplayDown)
{
    // Only the display goes. With no bit set there is no seat to report, so the hand is not ended
    // either.
    ShowSeatChangeDisplay(client);
    feed(GoldOut(0));
    EXPECT_FALSE(form().ImgShuffle.Visible);
    EXPECT_TRUE(sysmsg.isEmpty());
    EXPECT_TRUE(client.core.InHand);
}

TEST(RoomGoldOut, TheOwnGoldOutDropsTheLinkWithoutALeaveFrameAndShowsItsText)
{
    // The text depends on the player's own bit in the second mask: 2 lacks bit 1 and gives the
    // text about the relief payment, while 0x0F contains it and gives the one about changing
    // rooms.
    const struct {
        std::uint8_t changeRoom;
        const char* text;
    } cases[] = {
        {0, "您的金币不够，请领取低保或充值后继续游戏！"},
        {2, "您的金币不够，请领取低保或充值后继续游戏！"},
        {1, "您的金币不够，请更换房间或充值后继续游戏！"},
        {0x0F, "您的金币不够，请更换房间或充值后继续游戏！"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(int(k.changeRoom));
        Fresh<GoldOutFixture> t;
        auto& game = t.game();
        game.UserInfo[2].Title = QStringLiteral("老手");
        const std::int64_t start = t.fakes.loop.nowMs();
        t.feed(GoldOut(1, k.changeRoom));
        const auto& dialog = t.client.core.dialogs.frmOtherExit;
        EXPECT_EQ(dialog.Label1, QString::fromUtf8(k.text));
        EXPECT_TRUE(dialog.visible);
        EXPECT_NE(t.fakes.socket.state(), TcpSocket::Connected);
        // The link is closed from this side and nothing is written first, unlike an ordinary
        // leave.
        EXPECT_TRUE(t.fakes.socket.sent.empty()) << "a leave frame went out";
        EXPECT_TRUE(t.client.core.LeftTable);
        EXPECT_FALSE(t.client.core.InHand);
        EXPECT_FALSE(t.client.core.TimerKeepAlive->enabled());
        EXPECT_FALSE(t.client.core.jobs.continueTimer.flag);
        // The drop's blocking pause and the leave's pause have passed on the clock.
        EXPECT_GE(t.fakes.loop.nowMs() - start, 2400);
        // The other seats are empty, their last accounts and titles kept; the own seat stays.
        for (std::size_t i = 1; i < 4; ++i) {
            EXPECT_TRUE(t.seat(int(i)).name.isEmpty());
            EXPECT_TRUE(game.UserInfo[i].Nickname.isEmpty());
            EXPECT_EQ(game.UserInfo[i].Gold, 0);
            EXPECT_TRUE(t.form().Nid[int(i)].Caption.isEmpty());
            EXPECT_TRUE(HeroBoard(t.client).ID[i].isEmpty());
            EXPECT_TRUE(ScoreBoard(t.client).ID[i].isEmpty());
        }
        // Accounts outlive their seats, which is why a gold change has to check that the seat is
        // still taken.
        EXPECT_EQ(game.UserInfo[2].Account, "top");
        EXPECT_EQ(game.UserInfo[2].Title, QStringLiteral("老手"));
        EXPECT_EQ(t.seat(0).name, "me");
        EXPECT_EQ(game.UserInfo[0].Nickname, "me");
        EXPECT_EQ(t.seat(2).ServerSeat, 4);
        EXPECT_TRUE(ScoreBoard(t.client).Visible);
    }
}

// With no end show running the plugin is stopped at once. During the show the exit is only noted
// in PluginExitDeferred and the call is not made.
TEST(RoomGoldOut, TheOwnGoldOutStopsThePluginOrDefersItDuringTheEndShow)
{
    for (const std::int16_t endShow : {0, 1}) {
        SCOPED_TRACE(endShow);
        Fresh<GoldOutFixture> t;
        t.client.items.Prop_GameDllState = 1;
        t.game().settle.EndShowState = endShow;
        t.feed(GoldOut(1));
        EXPECT_EQ(t.exitCalls, endShow ? 0 : 1);
        EXPECT_EQ(t.game().settle.PluginExitDeferred, endShow == 1);
    }
}

TEST_F(GoldOutFixture, TheOwnGoldOutWhileMinimisedShowsTheDialogOnlyAfterTheDrop)
{
    form().State = WindowState::Minimised;
    // The core asks this hook and not the form, so both are set to agree.
    client.core.table.isMinimised.replace([] { return true; });
    std::vector<std::pair<bool, std::int64_t>> shown;  // socket open, time
    const std::int64_t start = fakes.loop.nowMs();
    // Records the state of the link and the time at the moment of showing, then calls the real
    // function so that the rest runs as usual.
    client.core.table.showOtherExitCentred.replace([&] {
        shown.emplace_back(fakes.socket.state() == TcpSocket::Connected, fakes.loop.nowMs() - start);
        ShowOtherExitCentred(client);
    });
    feed(GoldOut(1));
    ASSERT_EQ(shown.size(), 1u);
    // The order matters: the link is already closed and the drop's 2000 ms have passed when the
    // dialog appears, and it appears once.
    EXPECT_FALSE(shown[0].first);
    EXPECT_GE(shown[0].second, 2000);
}

// For a watcher another seat's gold-out is the end: the message is shown first and then the
// program ends, which here arrives as an exception. Reaching the line after the feed means that it
// did not end.
TEST_F(GoldOutFixture, AWatchersGoldOutNoticeEndsTheProgramAfterItsMessage)
{
    client.core.launch.Spectating = true;
    try {
        feed(GoldOut(4));
        FAIL() << "the program went on";
    } catch (const ProgramEnded& ended) {
        EXPECT_EQ(ended.reason, EndReason::WatchingEnded);
    }
    ASSERT_EQ(fakes.dialogs.shown.size(), 1u);
    EXPECT_EQ(fakes.dialogs.shown[0].text, "有用户退出，旁观结束！");
}

// ---- the forced exit ----------------------------------------------------------------------------

TEST_F(GoldOutFixture, AForcedExitShowsItsTextAsItStandsAndKeepsTheLink)
{
    // The markup has to come out in the label letter for letter; nothing in the server's text may
    // be taken as formatting or as a link.
    const QByteArray text = QStringLiteral("<b>您已被请出</b> <a href=\"file:///etc/passwd\">x</a>").toUtf8();
    // The frame carries GBK; ASCII markup reads the same.
    const std::int64_t start = fakes.loop.nowMs();
    GbkCodec gbk;
    feed(ForcedExit(gbk.encode(QString::fromUtf8(text))));
    EXPECT_EQ(client.core.dialogs.frmOtherExit.Label1, QString::fromUtf8(text));
    EXPECT_TRUE(client.core.dialogs.frmOtherExit.visible);
    EXPECT_TRUE(client.core.dialogs.frmOtherExit.topmost);
    // Here the server's notice does not drop the link or empty the seats, as the player's own
    // gold-out does; that waits for the dialog's OK.
    EXPECT_EQ(fakes.socket.state(), TcpSocket::Connected);
    EXPECT_TRUE(client.core.TimerBong->enabled());
    EXPECT_EQ(seat(2).name, "top");
    EXPECT_FALSE(client.core.InHand);
    EXPECT_GE(fakes.loop.nowMs() - start, 2000);
    EXPECT_TRUE(HeroBoard(client).Visible);
    EXPECT_TRUE(fakes.socket.sent.empty());

    // Its OK leaves the table: the link closes and the lobby comes back.
    const int lobbyBefore = lobbyCalls();
    OtherExitOk(client);
    EXPECT_NE(fakes.socket.state(), TcpSocket::Connected);
    EXPECT_FALSE(client.core.dialogs.frmOtherExit.loaded);
    EXPECT_GT(lobbyCalls(), lobbyBefore);
}

TEST_F(GoldOutFixture, AForcedExitTextIsReadByTheServersTextRule)
{
    // A first byte 0 reads as empty; a lead byte at 215 takes its second byte from 216.
    feed(ForcedExit(QByteArray(1, '\0')));
    EXPECT_TRUE(client.core.dialogs.frmOtherExit.Label1.isEmpty());

    GbkCodec gbk;
    const QByteArray zhong = gbk.encode(QStringLiteral("中"));
    // The text has 200 bytes, 16 to 215. The 199 letters fill it up to byte 214, so the first half
    // of the last character falls on the final byte and its second half just outside; the reader
    // must still join them.
    GameFrame f = ForcedExit(QByteArray(199, 'a'));
    f[215] = static_cast<std::uint8_t>(zhong[0]);
    f[216] = static_cast<std::uint8_t>(zhong[1]);
    feed(f);
    EXPECT_EQ(client.core.dialogs.frmOtherExit.Label1, QString(199, u'a') + QStringLiteral("中"));
}

// Away mode leaves the hero board hidden, where the same frame otherwise shows it. The deferral
// during the end show works as for a gold-out.
TEST_F(GoldOutFixture, AForcedExitInAwayModeShowsNoBoardAndDefersThePluginDuringTheEndShow)
{
    client.core.AwayQuickPlay = true;
    client.items.Prop_GameDllState = 1;
    game().settle.EndShowState = 1;
    feed(ForcedExit("bye"));
    EXPECT_FALSE(HeroBoard(client).Visible);
    EXPECT_EQ(exitCalls, 0);
    EXPECT_TRUE(game().settle.PluginExitDeferred);
    EXPECT_EQ(client.core.dialogs.frmOtherExit.Label1, "bye");
}

// ---- the seats on the return to idle ------------------------------------------------------------

TEST_F(RoomFixture, TheReturnToIdleEmptiesEverySeatsInformationButItsAccountAndTitle)
{
    seatFour();
    game().UserInfo[3].Title = QStringLiteral("老手");
    game().UserInfo[3].VoiceSlot = QStringLiteral("v1");
    ConnectTable(client);
    InstallFunctionButtons(client);
    ResetToIdle(client);
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_TRUE(game().UserInfo[i].Nickname.isEmpty());
        EXPECT_EQ(game().UserInfo[i].Gold, 0);
        EXPECT_TRUE(seat(int(i)).name.isEmpty());
        EXPECT_EQ(seat(int(i)).ServerSeat, 0);
        EXPECT_TRUE(form().Nid[int(i)].Caption.isEmpty());
        EXPECT_TRUE(form().Cash[int(i)].Caption.isEmpty());
    }
    // These three are what is left of a seat's record: its account, title and voice slot.
    EXPECT_EQ(game().UserInfo[3].Account, "right");
    EXPECT_EQ(game().UserInfo[3].Title, QStringLiteral("老手"));
    EXPECT_EQ(game().UserInfo[3].VoiceSlot, "v1");
}

}  // namespace
}  // namespace pexadu::testing
