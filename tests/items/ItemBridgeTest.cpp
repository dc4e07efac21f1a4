// The item plug-in bridge against a plug-in in the test's hands: its start and stop through the
// frames that drive them, the frames it takes, the hand result held for its end show, the relay
// of its requests, its label and the table events it hears of.
#include "ItemFixture.h"

#include <fstream>
#include <iterator>

#include "core/Leave.h"
#include "core/Startup.h"
#include "social/ChatDisplay.h"
#include "table/Control.h"
#include "table/Browsers.h"
#include "table/FunctionButtons.h"
#include "social/ScoreBoard.h"

namespace pexadu::testing {
namespace {

using ItemLifecycle = ItemFixture;

// One start takes several steps: the file is loaded, the object started with the launch values,
// and the seats are told. The counts of one load and one start hold although more than one user
// information arrives.
TEST_F(ItemLifecycle, TheFirstUserInformationStartsThePluginOnceWithTheLaunchValues)
{
    start();
    EXPECT_EQ(items().Prop_GameDllState, 1);
    EXPECT_TRUE(items().PluginReady);
    EXPECT_TRUE(form().Bank.Visible);
    ASSERT_EQ(script.starts.size(), 1u);
    const ItemPluginStart& s = script.starts[0];
    EXPECT_EQ(s.account, "me");
    EXPECT_EQ(s.ticket, "TICKET");
    EXPECT_EQ(s.kind, "DLL");
    EXPECT_EQ(s.game, "fourgame");
    EXPECT_EQ(s.tableSize, 1);
    EXPECT_EQ(s.option, 7);
    EXPECT_EQ(loader.loads, 1);
    EXPECT_EQ(form().ImgProp.size(), 15);
    // Every seat with gold is told to the plug-in, by relative seat.
    EXPECT_EQ(calls("SetUserinfo"), 4);
    ASSERT_GE(script.users.size(), 2u);
    // Each user carries two seat numbers. The left player has server seat 2, the bit used in the
    // frames, and relative seat 1, counted from the own seat.
    EXPECT_EQ(script.users[1].account, "left");
    EXPECT_EQ(script.users[1].relSeat, 1);
    EXPECT_EQ(script.users[1].serverSeat, 2);
    // The other seats are cleared before they are filled.
    EXPECT_EQ(calls("ClearUser"), 3);
}

// Scenarios of the start, each run through the user information that starts it.
struct StartCase {
    const char* name;
    // Runs before the first user information, so it can change the script, the loader or the
    // client while nothing has been started.
    std::function<void(ItemFixture&)> arrange;
    std::int16_t stateAfter;
    int initdlls;
    int loads;
    // May be null when the state and the counts already say everything.
    std::function<void(ItemFixture&)> check;
};

class StartScenarios : public ItemFixture, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartScenarios, EndInTheirState)
{
    const StartCase& c = GetParam();
    c.arrange(*this);
    // Two frames, because the second is what tells a start that may be tried again from one that
    // is off for good. State 0 allows another try at the second frame, while -1 does not.
    feed(UserInfoFrame(1, 1, "me"));
    feed(UserInfoFrame(1, 2, "left"));
    EXPECT_EQ(items().Prop_GameDllState, c.stateAfter) << c.name;
    EXPECT_EQ(calls("Initdll"), c.initdlls) << c.name;
    EXPECT_EQ(loader.loads, c.loads) << c.name;
    // The bank button shows in each scenario, also where no plug-in could be loaded.
    EXPECT_TRUE(form().Bank.Visible) << c.name;
    if (c.check) c.check(*this);
}

// The state tells how a start ended: 1 is running, 2 is running with treasure boxes, 0 is not
// started but open to another try, and -1 is off. A refusal by Initdll leaves 0, whereas a call
// that fails leaves -1, so `started` and the return value must be kept apart. The load count stays
// at 1 over two tries because the library is kept between them.
INSTANTIATE_TEST_SUITE_P(
    Items, StartScenarios,
    ::testing::Values(
        StartCase{"no plug-in file", [](ItemFixture& t) { t.loader.present = false; }, -1, 0, 1,
                  [](ItemFixture& t) {
                      EXPECT_EQ(t.script.created, 0);
                      EXPECT_FALSE(t.items().PluginReady);
                  }},
        StartCase{"Initdll refuses, then starts: the object is made again, the file loaded once",
                  [](ItemFixture& t) { t.script.initdll = {false, true}; }, 1, 2, 1,
                  [](ItemFixture& t) {
                      // A refused object is not used again: the first is destroyed, and the second
                      // try makes a new one.
                      EXPECT_EQ(t.script.created, 2);
                      EXPECT_EQ(t.script.destroyed, 1);
                      EXPECT_TRUE(t.items().PluginReady);
                  }},
        StartCase{"Initdll refuses every time", [](ItemFixture& t) { t.script.initdll = {false}; }, 0, 2, 1,
                  [](ItemFixture& t) {
                      // Both frames made an object and both objects were let go, so nothing half
                      // started stays behind.
                      EXPECT_EQ(t.script.destroyed, 2);
                      EXPECT_FALSE(t.items().plugin);
                      EXPECT_FALSE(t.items().PluginReady);
                  }},
        StartCase{"the object cannot be made yet", [](ItemFixture& t) { t.loader.library->makes = false; }, 0, 0, 1,
                  nullptr},
        StartCase{"GetBaoInfo says treasure boxes", [](ItemFixture& t) { t.script.withBoxes = true; }, 2, 1, 1, nullptr},
        StartCase{"not logged in", [](ItemFixture& t) { t.client.core.LoggedIn = false; }, -1, 0, 0, nullptr},
        StartCase{"the launch line does not allow it", [](ItemFixture& t) { t.client.core.launch.Prop_swicth = 0; }, -1,
                  0, 0, nullptr},
        StartCase{"Initdll fails: off for good", [](ItemFixture& t) { t.script.failing = {"Initdll"}; }, -1, 1, 1,
                  [](ItemFixture& t) { EXPECT_FALSE(t.items().PluginReady); }},
        StartCase{"GetBaoInfo fails: off for good", [](ItemFixture& t) { t.script.failing = {"GetBaoInfo"}; }, -1, 1, 1,
                  [](ItemFixture& t) { EXPECT_FALSE(t.items().PluginReady); }},
        StartCase{"SetUserinfo refuses: stopped and never started again",
                  [](ItemFixture& t) { t.script.setUserinfo = false; }, -1, 1, 1,
                  [](ItemFixture& t) {
                      // This refusal comes after Initdll has accepted, so the plug-in is told to
                      // exit. The state is then -1 and not the 0 of an ordinary stop, which keeps
                      // the second frame from starting it again.
                      EXPECT_EQ(t.calls("InitExit 0"), 1);
                      EXPECT_FALSE(t.items().PluginReady);
                  }}),
    [](const ::testing::TestParamInfo<StartCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(ItemLifecycle, ByteTwoFiftyFiveSwitchesItOffWithoutTellingItAndItsCallsStop)
{
    start();
    GameFrame off = UserInfoFrame(1, 2, "left");
    // Any user information can carry the switch; here it is the left seat's, sent a second time.
    off[255] = 1;
    feed(off);
    EXPECT_EQ(items().Prop_GameDllState, -1);
    // An ordinary stop sends InitExit; this one only changes the state.
    EXPECT_EQ(calls("InitExit"), 0);
    // Seats with gold are still told; item frames, bank clicks and the queue are not.
    EXPECT_EQ(calls("SetUserinfo"), 5);
    const int before = static_cast<int>(script.calls.size());
    feed(Frame(44));
    BankClick(client);
    // The waiting request matters: the fake does not record an empty poll, so only with something
    // in the queue would a poll show up as an added call.
    script.queue.push_back(Request(0, "x"));
    tick(2);
    EXPECT_EQ(static_cast<int>(script.calls.size()), before);
    // Nothing starts it again.
    feed(UserInfoFrame(1, 4, "top"));
    // The count is still the one from start(), although a further user information has arrived.
    EXPECT_EQ(calls("Initdll"), 1);
}

TEST_F(ItemLifecycle, AStopAtStateZeroOrOffCallsNothing)
{
    // No start() here. A stop is allowed in either state and must leave it alone: turning -1 into
    // 0 would open the way to a start that had been ruled out.
    for (std::int16_t state : {0, -1}) {
        items().Prop_GameDllState = state;
        ExitGameDll(client, 0);
        EXPECT_EQ(items().Prop_GameDllState, state);
    }
    EXPECT_TRUE(script.calls.empty());
}

TEST_F(ItemLifecycle, ASecondStartAfterAStopMakesTheBoxImagesAgainOnTheSameObject)
{
    start();
    ExitGameDll(client, 0);
    EXPECT_EQ(items().Prop_GameDllState, 0);
    // Of the fifteen box images only the first stays after the stop, and it is hidden. The next
    // start has to build the others again.
    EXPECT_EQ(form().ImgProp.size(), 1);
    EXPECT_FALSE(form().ImgProp[0].Visible);
    feed(UserInfoFrame(1, 2, "left"));
    EXPECT_EQ(items().Prop_GameDllState, 1);
    // After a stop the same object gets a second Initdll. That differs from a refused Initdll,
    // after which the object is thrown away and another made.
    EXPECT_EQ(calls("Initdll"), 2);
    EXPECT_EQ(script.created, 1);
    EXPECT_EQ(form().ImgProp.size(), 15);
}

TEST_F(ItemLifecycle, ItemFramesUnlistedNumbersAndTaggedChatReachThePluginWhole)
{
    start();
    // The chat's routing, which hands a chat frame with the item tag on to the plug-in.
    client.game.seams.chatFrame.replace([this](GameFrame& f) { RouteChatFrame(client, f); });
    // The two bytes give the tag with the high byte first: 1 * 256 + 16 = 272.
    GameFrame chat = Frame(19, {{frame::ItemTag + 2, 1}, {frame::ItemTag + 3, 16}});  // tag 272
    GameFrame other = Frame(200, {{100, 9}});
    for (GameFrame f : {Frame(44), Frame(45), other, chat}) feed(f);
    EXPECT_EQ(calls("Rec_MSG 44"), 1);
    EXPECT_EQ(calls("Rec_MSG 45"), 1);
    EXPECT_EQ(calls("Rec_MSG 200"), 1);
    EXPECT_EQ(calls("Rec_MSG 19"), 1);
    // Exactly four, so each frame reached the plug-in once, and the chat frame did not arrive by
    // two ways.
    ASSERT_EQ(script.frames.size(), 4u);
    // Index 2 is the frame numbered 200, third in the order fed. Its byte 100 shows that the
    // contents arrive and not only the number.
    EXPECT_EQ(script.frames[2][100], 9);
}

TEST_F(ItemLifecycle, ItemScoreSetsTheWaitOnlyWhileThePluginRuns)
{
    // The same frame is fed before and after the start. Waiting for a score with no plug-in
    // running would hold a result for an answer that nobody gives.
    feed(Frame(46));
    EXPECT_FALSE(items().ScoreInfoExpected);
    start();
    feed(Frame(46));
    EXPECT_TRUE(items().ScoreInfoExpected);
    EXPECT_EQ(calls("Rec_MSG 46"), 1);
}

TEST_F(ItemLifecycle, AFailingCallInTheDispatcherTakesTheErrorPathAndThePluginRunsOn)
{
    start();
    // Set only after the start, so that the start itself runs as usual.
    script.failing = {"Rec_MSG"};
    const std::size_t before = lobbyMessages();
    feed(Frame(44));
    // The lobby window is restored: the dispatcher's error path.
    EXPECT_EQ(lobbyMessages(), before + 1);
    EXPECT_EQ(items().Prop_GameDllState, 1);
    EXPECT_TRUE(items().PluginReady);
    EXPECT_EQ(calls("InitExit"), 0);
    // The next frame is handled as usual, and a message 44 still reaches the plug-in.
    script.failing.clear();
    feed(Frame(44, {{20, 7}}));
    EXPECT_EQ(lobbyMessages(), before + 1);
    // Two, because the fake records the failing call as well. Its frame is kept for the same
    // reason, so the second frame is at index 1.
    EXPECT_EQ(calls("Rec_MSG 44"), 2);
    ASSERT_EQ(script.frames.size(), 2u);
    EXPECT_EQ(script.frames[1][20], 7);
    // The main loop's relay still runs.
    script.queue.push_back(Request(0, "还在"));
    tick();
    EXPECT_TRUE(ticker().contains(QStringLiteral("还在")));
}

struct KeyCase {
    const char* name;
    std::function<void(ItemFixture&)> act;
    // The whole line with its argument, as the fake records it.
    const char* call;  // the failing call the act makes
};

TEST_F(ItemLifecycle, AFailingSetKeyDownOrSetbankstateOfAKeyOrButtonIsIgnoredAndThePluginRunsOn)
{
    const KeyCase cases[] = {
        {"Esc on the table", [](ItemFixture& t) { std::int16_t k = 27; Pic1KeyDown(t.client, k, 0); }, "setbankstate 2"},
        {"F2 in the chat box", [](ItemFixture& t) { std::int16_t k = 113; ChatKeyDown(t.client, k, 0); }, "SetKeyDown 113"},
        {"F3 in the window", [](ItemFixture& t) { std::int16_t k = 114; MainFormKeyDown(t.client, k, 0); }, "SetKeyDown 114"},
        {"F1 on the table", [](ItemFixture& t) { std::int16_t k = 112; Pic1KeyDown(t.client, k, 0); }, "SetKeyDown 112"},
        {"the settings button", [](ItemFixture& t) { AnNiuClick(t.client, 3); }, "setbankstate 2"},
        {"the scores button", [](ItemFixture& t) { AnNiuClick(t.client, 5); }, "setbankstate 2"},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a client of its own, so no state passes from one key to the next.
        // TestBody is pure in the base class and has to be defined for the object to be made.
        // GoogleTest runs neither SetUp nor TearDown on an object made by hand.
        struct Run : ItemFixture {
            void TestBody() override {}
        } t;
        // As the composed client wires the table's key calls to the bridge.
        t.client.table.seams.pluginSetKeyDown = [&t](std::int16_t& key) { t.client.items.SetKeyDown(key); };
        t.start();
        t.script.failing = {"setbankstate", "SetKeyDown"};
        c.act(t);
        // Shows that the failing call was really made. Without this the checks that follow would
        // also pass if the key never reached the plug-in.
        EXPECT_EQ(t.calls(c.call), 1);
        EXPECT_EQ(t.items().Prop_GameDllState, 1);
        EXPECT_TRUE(t.items().PluginReady);
        EXPECT_EQ(t.calls("InitExit"), 0);
    }
}

TEST_F(ItemLifecycle, AFailingCallFromTheMainLoopStopsThePluginAndTheLoopGoesOn)
{
    start();
    script.failing = {"CheckSendBuff"};
    tick();
    // State 0 and not -1: a failure in the main loop stops the plug-in but does not rule out a
    // later start. The failure of a key or a frame, in the tests above, does not stop it at all.
    EXPECT_EQ(items().Prop_GameDllState, 0);
    EXPECT_FALSE(items().PluginReady);
    EXPECT_EQ(calls("InitExit 0"), 1);
    tick(3);
    // Three more ticks add no poll, so the jobs are gone together with the plug-in.
    EXPECT_EQ(calls("CheckSendBuff"), 1);
}

// A job of the main loop that throws, here the handler a relayed request reaches, fails as a
// failing call does: logged once, the plug-in stopped, the loop going on.
TEST_F(ItemLifecycle, AMainLoopJobThatThrowsStopsThePluginLoggedOnceAndTheLoopGoesOn)
{
    start();
    client.items.seams.seatClick.replace([](std::int16_t) { throw std::runtime_error("no such portrait"); });
    // The first request is a seat click and reaches the handler that throws; the second stands
    // behind it to show whether fetching goes on.
    script.queue = {Request(3, "2"), Request(0, "never")};
    ::testing::internal::CaptureStderr();
    tick(5);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "item plug-in jobs: no such portrait; the plug-in is stopped\n");
    EXPECT_EQ(items().Prop_GameDllState, 0);
    EXPECT_FALSE(items().PluginReady);
    EXPECT_EQ(calls("InitExit 0"), 1);
    // The exception leaves the fetching at once, and the second request stays in the queue.
    EXPECT_EQ(calls("GetSendBuff"), 1);
    EXPECT_FALSE(ticker().contains("never"));
    // The timer that drives the loop must survive the exception, or everything else run from it
    // would stop with the plug-in.
    EXPECT_TRUE(client.core.TimerBong->enabled());
}

// The table window looks at the model after a tick of the main loop only when the tick called
// into the table: the plug-in's jobs count as such a call while they run, and a tick without them
// and without any other call counts nothing.
TEST_F(ItemLifecycle, TheMainLoopsTickCountsACallIntoTheTableOnlyWhileThePluginsJobsRun)
{
    std::uint64_t before = client.core.TableCalls;
    tick(3);
    EXPECT_EQ(client.core.TableCalls - before, 0u) << "no plug-in yet";
    start();
    // Read again after the start, because the start may make table calls of its own that are not
    // the subject here. The same is done after the tick that stops the plug-in.
    before = client.core.TableCalls;
    tick(3);
    EXPECT_EQ(client.core.TableCalls - before, 3u) << "its jobs on each tick";
    script.failing = {"CheckSendBuff"};
    // This tick still runs the jobs, up to the failing poll. It is therefore left out of the count
    // that has to be zero.
    tick();
    ASSERT_FALSE(items().PluginReady);
    before = client.core.TableCalls;
    tick(3);
    EXPECT_EQ(client.core.TableCalls - before, 0u) << "stopped";
}

TEST_F(ItemLifecycle, TheDealResetsTheItemDisplayAndTellsTheNextHand)
{
    start();
    // Leftovers of the hand before: a label, a box image and a board text. The deal has to clear
    // all three.
    form().LbProp.Visible = true;
    form().ImgProp[3].Visible = true;
    client.game.settle.PropBoardTexts[1] = "x";
    feed(DealFrame(1, 1, {{S, 7, 1}, {H, 2, 2}}));
    // The argument tells two moments apart: 1 at the deal of the next hand, and 0 when a held
    // result has been shown.
    EXPECT_EQ(calls("InitShowNext 1"), 1);
    EXPECT_FALSE(form().LbProp.Visible);
    EXPECT_FALSE(form().ImgProp[3].Visible);
    EXPECT_TRUE(client.game.settle.PropBoardTexts[1].isEmpty());
}

TEST_F(ItemLifecycle, ShutdownTellsItTheProgramEndsAndLetsGoOfIt)
{
    start();
    // ShutDown may end by throwing ProgramEnded, which is caught here so that the checks after it
    // can run.
    try {
        ShutDown(client);
    } catch (const ProgramEnded&) {
    }
    // Reason 1 is the end of the program; the other stops in these tests give 0.
    EXPECT_EQ(calls("InitExit 1"), 1);
    EXPECT_EQ(script.destroyed, 1);
}

using HeldResult = ItemFixture;

TEST_F(HeldResult, WithoutAnItemScoreTheFourthResultIsShownOnTheFirstTick)
{
    start();
    results();
    EXPECT_EQ(calls("InitShowEnd"), 1);
    // After the fourth result the hand is not counted yet: InitShowEnd was called and the result
    // is held. The board is filled on a tick of the main loop and not inside the frame's handler.
    EXPECT_EQ(client.core.HandNumber, 0);
    EXPECT_TRUE(items().PluginResultPending);
    tick();
    EXPECT_EQ(client.core.HandNumber, 1);
    // Sent once the held result has been shown.
    EXPECT_EQ(calls("InitShowNext 0"), 1);
    EXPECT_EQ(client.game.settle.EndShowState, 2);
}

TEST_F(HeldResult, AfterAnItemScoreItWaitsUntilTheScoreInformationIsReady)
{
    start();
    // One answer for each tick: not ready, not ready, ready. The result must therefore appear on
    // the third tick and no sooner.
    script.scoreReady = {0, 0, 1};
    script.score.boardTexts[1] = "道具00000255";
    // Of the four amounts only the 50 at index 1 is usable. The others are not a number, infinite,
    // or far too large for a total, and must not spoil the sums.
    script.score.bonusGold = {std::nan(""), 50, std::numeric_limits<double>::infinity(), 1e300};
    // Must come before the results: it is this frame that makes the held result wait for the score
    // information.
    feed(Frame(46));
    results();
    tick(2);
    EXPECT_EQ(client.core.HandNumber, 0);
    EXPECT_EQ(calls("GetScoreInfo"), 2);
    tick();
    EXPECT_EQ(calls("GetScoreInfo"), 3);
    EXPECT_EQ(client.core.HandNumber, 1);
    EXPECT_FALSE(items().ScoreInfoExpected);
    EXPECT_EQ(calls("InitShowNext 0"), 1);
    tick(3);
    // Three more ticks ask nothing further, because the wait ended with the answer that was ready.
    EXPECT_EQ(calls("GetScoreInfo"), 3);
    // The winner's final amount has the item gold in it; amounts that are no number are none.
    EXPECT_EQ(client.game.settle.RunningTotals[1], 50);
}

// Every way the plug-in can stop while a result is held shows that result, once.
struct StopCase {
    const char* name;
    // Must stop the plug-in directly or make it stop on one of the next ticks.
    std::function<void(ItemFixture&)> stop;
};

class StopWhileHeld : public ItemFixture, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StopWhileHeld, ShowsTheHeldResultExactlyOnce)
{
    start();
    feed(Frame(46));
    // Never ready, so the result cannot be shown in the normal way and only the stop can bring it
    // out.
    script.scoreReady = {0};
    results();
    tick();
    // Checks that the result is really being held; otherwise the count of 1 after the stop would
    // prove nothing.
    ASSERT_EQ(client.core.HandNumber, 0);
    GetParam().stop(*this);
    // Needed for the case where GetScoreInfo fails, since that failure only happens when a tick
    // asks. For the other cases the extra ticks would show a result counted twice.
    tick(3);
    EXPECT_EQ(client.core.HandNumber, 1) << GetParam().name;
    EXPECT_FALSE(items().PluginResultPending);
}

INSTANTIATE_TEST_SUITE_P(
    Items, StopWhileHeld,
    ::testing::Values(
        StopCase{"byte 255", [](ItemFixture& t) {
                     // This way sends no InitExit to the plug-in, yet the held result has to be
                     // shown all the same.
                     GameFrame off = UserInfoFrame(1, 2, "left");
                     off[255] = 1;
                     t.feed(off);
                 }},
        StopCase{"GetScoreInfo fails", [](ItemFixture& t) { t.script.failing = {"GetScoreInfo"}; }},
        StopCase{"SetUserinfo refuses", [](ItemFixture& t) {
                     // The refusal is met at the next user information, which is fed here while
                     // the result waits.
                     t.script.setUserinfo = false;
                     t.feed(UserInfoFrame(1, 2, "left"));
                 }},
        StopCase{"a stop from elsewhere", [](ItemFixture& t) { ExitGameDll(t.client, 0); }}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return "Case" + std::to_string(info.index); });

// The next hand dealt while the result still waits for the score information: the result is
// shown then, before the new hand's results begin, and nothing waits for it any more.
TEST_F(HeldResult, AFailingInitShowEndLeavesTheBoardAndTheRecordAsACleanRunAndShowsTheResultOnce)
{
    struct Run : ItemFixture {
        void TestBody() override {}
        // Both runs go through the same steps and differ only in whether InitShowEnd fails, so any
        // difference between their boards or records comes from that failure.
        void play(bool failing)
        {
            start();
            if (failing) script.failing = {"InitShowEnd"};
            // A room base of 300 in every result, so that no frame of zeros passes for one.
            const std::pair<std::uint8_t, std::uint8_t> seats[] = {{2, 1}, {4, 2}, {8, 3}, {1, 4}};
            for (const auto& [bit, place] : seats) {
                GameFrame f = ResultFor(bit, place);
                // The room base is two bytes, the high one first: 1 * 256 + 44 = 300.
                f[10] = 1;
                f[11] = 44;
                feed(f);
            }
            tick(3);
        }
        std::string record() const
        {
            std::ifstream in(dir / "info.varlo", std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    };
    Run clean, failing;
    clean.play(false);
    failing.play(true);

    EXPECT_EQ(failing.calls("InitShowEnd"), 1);
    // Unlike a failing GetScoreInfo, this failure does not stop the plug-in. The result is shown
    // without waiting for an end show.
    EXPECT_EQ(failing.items().Prop_GameDllState, 1);
    EXPECT_FALSE(failing.items().PluginResultPending);
    // Two empty records would be equal as well, so the clean one has to hold something, and the
    // room base in particular, before the comparison means anything.
    ASSERT_FALSE(clean.record().empty());
    EXPECT_NE(clean.record().find("300"), std::string::npos);
    EXPECT_EQ(failing.record(), clean.record());
    for (std::size_t list = 0; list < 8; ++list) {
        EXPECT_EQ(failing.client.social.Score->State[list].Items, clean.client.social.Score->State[list].Items) << list;
    }
    // Shown once: the set of four is complete, and no later frame was added to it.
    EXPECT_EQ(failing.client.game.settle.ResultCount, clean.client.game.settle.ResultCount);
    EXPECT_EQ(failing.client.game.settle.ResultFrames, clean.client.game.settle.ResultFrames);
    EXPECT_EQ(failing.client.core.UserInfoCount, 0);
}

TEST_F(HeldResult, ADealShowsAResultStillWaitingBeforeTheNewHandsResults)
{
    start();
    feed(Frame(46));
    // With no answer ever ready, only the deal can bring out the result that waits.
    script.scoreReady = {0};
    results();
    tick(2);
    ASSERT_EQ(client.core.HandNumber, 0);
    feed(DealFrame(1, 1, {{S, 7, 1}, {H, 2, 2}}));
    EXPECT_EQ(client.core.HandNumber, 1);
    EXPECT_FALSE(items().PluginResultPending);
    EXPECT_FALSE(items().ScoreInfoExpected);
    const std::vector<std::string> tail(script.calls.end() - 2, script.calls.end());
    // The order is the point: the held result is closed with 0 before the new hand is opened with
    // 1. The other way round, the old result would be counted into the new hand.
    EXPECT_EQ(tail, (std::vector<std::string>{"InitShowNext 0", "InitShowNext 1"}));
    // Taken after the deal, so that any question asked in the ticks below would raise the count.
    const int asked = calls("GetScoreInfo");
    tick(3);
    EXPECT_EQ(calls("GetScoreInfo"), asked);
    // The new hand's four results make its own board.
    results();
    tick();
    // The new hand had no item score frame, so its result is not made to wait and one tick is
    // enough.
    EXPECT_EQ(client.core.HandNumber, 2);
}

TEST_F(HeldResult, TheReturnToIdleDropsTheHeldResultWithTheOthers)
{
    start();
    feed(Frame(46));
    script.scoreReady = {0};
    results();
    // The reset stops the plug-in too, as InitExit 0 shows, but here the held result is dropped
    // and not shown: the hand number stays 0. The other stops, tested above, show it.
    ResetToIdle(client);
    EXPECT_FALSE(items().PluginResultPending);
    EXPECT_EQ(client.core.HandNumber, 0);
    EXPECT_EQ(calls("InitExit 0"), 1);
}

using Relay = ItemFixture;

TEST_F(Relay, ThreeRequestsInOneTickEachFetchedWithTheKindPreset)
{
    start();
    ItemPluginRequest label = Request(1, "限时道具");
    // The last two values are the place, left 200 and top 300.
    label.geometry = {120, 30, 200, 300};
    // The third value is the font size, the fourth the colour with red in its lowest byte, so
    // 0x0000FF is pure red, and the 2 at the end centres the text.
    label.style = {100, 30, 12, 0x0000FF, 2};
    ItemPluginRequest frame = Request(2);
    frame.frame[3] = 45;
    frame.frame[8] = 1;
    script.queue = {Request(0, "道具系统消息"), frame, label};
    sent();
    tick();
    EXPECT_EQ(calls("GetSendBuff"), 3);
    // The kind is set to -1 before each fetch. A plug-in that leaves it alone thus asks for
    // nothing, and the kind of the request before is not carried over as the text and the geometry
    // are.
    EXPECT_EQ(plugin()->presetKinds, (std::vector<std::int16_t>{-1, -1, -1}));
    EXPECT_TRUE(ticker().contains("道具系统消息"));
    const auto queued = sent();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0][3], 45);
    const Control& l = form().LbProp;
    EXPECT_TRUE(l.Visible);
    EXPECT_EQ(l.Caption, "限时道具");
    EXPECT_EQ(l.Left, 200);
    EXPECT_EQ(l.Top, 300);
    EXPECT_EQ(l.ForeColor, QColor(255, 0, 0));
    EXPECT_EQ(l.Alignment, TextAlign::Center);
    EXPECT_EQ(l.FontSize, 12);
}

// One request each, and what it may reach.
struct RequestCase {
    const char* name;
    ItemPluginRequest request;
    // The values expected at the three handlers, in order. An empty list means that the handler
    // must not be called.
    std::vector<std::int16_t> keys, clicks, hovers;
    bool label = false;
    // Whether the ticker changes, which is compared with its state just before the tick.
    bool text = false;
};

ItemPluginRequest Label(std::vector<std::int32_t> geometry, const std::string& text)
{
    ItemPluginRequest r = ItemFixture::Request(1, text);
    r.geometry = std::move(geometry);
    return r;
}

class Requests : public ItemFixture, public ::testing::WithParamInterface<RequestCase> {};

TEST_P(Requests, ReachWhatTheirKindNames)
{
    const RequestCase& c = GetParam();
    start();
    const QStringList before = ticker();
    script.queue = {c.request};
    tick();
    EXPECT_EQ(keys, c.keys) << c.name;
    EXPECT_EQ(clicks, c.clicks) << c.name;
    EXPECT_EQ(hovers, c.hovers) << c.name;
    EXPECT_EQ(form().LbProp.Visible, c.label) << c.name;
    EXPECT_EQ(ticker() != before, c.text) << c.name;
    // A request that makes no sense is passed over and does not cost the plug-in its place.
    EXPECT_TRUE(items().loaded()) << c.name;
}

// The number in a text is rounded half to even and then checked against what its kind accepts. For
// a seat click " 2.5" gives 2 and passes, while 0 and 4 do not. For a hover 0 passes, while "3.5"
// gives 4 and does not. For a key "F1" has no leading number and is sent as 0, but 70000 does not
// fit 16 bits and is not sent at all.
INSTANTIATE_TEST_SUITE_P(
    Items, Requests,
    ::testing::Values(
        RequestCase{"kind stays -1", ItemFixture::Request(-1, "1"), {}, {}, {}},
        RequestCase{"unknown kind", ItemFixture::Request(9, "1"), {}, {}, {}},
        RequestCase{"empty text", ItemFixture::Request(0, ""), {}, {}, {}},
        RequestCase{"a text", ItemFixture::Request(0, "hi"), {}, {}, {}, false, true},
        RequestCase{"label of three values", Label({1, 2, 3}, "x"), {}, {}, {}},
        RequestCase{"label without text", Label({1, 2, 3, 4}, ""), {}, {}, {}},
        RequestCase{"label", Label({1, 2, 3, 4}, "x"), {}, {}, {}, true},
        RequestCase{"seat click 0", ItemFixture::Request(3, "0"), {}, {}, {}},
        RequestCase{"seat click 2", ItemFixture::Request(3, "2"), {}, {2}, {}},
        RequestCase{"seat click 2.5 rounds to 2", ItemFixture::Request(3, " 2.5"), {}, {2}, {}},
        RequestCase{"seat click 4", ItemFixture::Request(3, "4"), {}, {}, {}},
        RequestCase{"key 112", ItemFixture::Request(4, "112"), {112}, {}, {}},
        RequestCase{"key of no number is 0", ItemFixture::Request(4, "F1"), {0}, {}, {}},
        RequestCase{"key past 16 bits", ItemFixture::Request(4, "70000"), {}, {}, {}},
        RequestCase{"key of infinity", ItemFixture::Request(4, "1e999"), {}, {}, {}},
        RequestCase{"hover 0", ItemFixture::Request(5, "0"), {}, {}, {0}},
        RequestCase{"hover 3.5 rounds to 4", ItemFixture::Request(5, "3.5"), {}, {}, {}},
        RequestCase{"hover -1", ItemFixture::Request(5, "-1"), {}, {}, {}}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return "Case" + std::to_string(info.index); });

TEST_F(Relay, TheTextAndTheGeometryCarryFromOneRequestToTheNextThatLeavesThemAlone)
{
    start();
    // A hover whose plug-in also filled the geometry.
    ItemPluginRequest hover = Request(5, "1");
    hover.geometry = {100, 20, 30, 40};
    // The second request sets only its kind, so it clicks again with the text "2" of the first.
    // The fourth also sets only its kind and makes a label from the hover before it, with the text
    // "1" at left 30 and top 40.
    script.queue = {Request(3, "2"), Request(3), hover, Request(1)};
    // The second and the fourth set their kind only.
    script.leavesAlone = {1, 3};
    tick();
    // A seat click of the last text; a label of the hover's text in the hover's geometry.
    EXPECT_EQ(clicks, (std::vector<std::int16_t>{2, 2}));
    EXPECT_EQ(hovers, (std::vector<std::int16_t>{1}));
    EXPECT_TRUE(form().LbProp.Visible);
    EXPECT_EQ(form().LbProp.Caption, QStringLiteral("1"));
    EXPECT_EQ(form().LbProp.Left, 30.0f);
    EXPECT_EQ(form().LbProp.Top, 40.0f);
    // The shown label took the text and the geometry with it.
    EXPECT_TRUE(items().PluginOutText.isEmpty());
    // Text and geometry are emptied once a label has used them, so a later request that sets only
    // its kind cannot show the same label again.
    EXPECT_TRUE(items().PluginOutGeometry.empty());
}

TEST_F(Relay, ARequestThatStopsThePluginEndsTheFetchingAndTheLoopGoesOn)
{
    start();
    // The handler stops the plug-in while the loop that fetches its requests is still running, so
    // the loop has to check again after each request and not rely on the count it got at the
    // start.
    client.items.seams.pic1KeyDown.replace([this](std::int16_t, std::int16_t) { ExitGameDll(client, 0); });
    script.queue = {Request(4, "27"), Request(0, "never"), Request(0, "never")};
    tick();
    // The poll had announced three requests, and only the first is fetched.
    EXPECT_EQ(calls("GetSendBuff"), 1);
    EXPECT_FALSE(ticker().contains("never"));
    const auto before = fakes.loop.nowMs();
    fakes.loop.advance(150);
    EXPECT_GT(fakes.loop.nowMs(), before);
    EXPECT_TRUE(client.core.TimerBong->enabled());
}

TEST_F(Relay, F1WithoutTheTablesKeyHandlerEntersAwayMode)
{
    start();
    // With no handler connected the key still has an effect of its own: 112 is F1, which enters
    // away mode.
    client.items.seams.pic1KeyDown.replace(nullptr);
    script.queue = {Request(4, "112")};
    tick();
    EXPECT_TRUE(client.core.AwayMode);
}

TEST(RequestNumber, ReadsTheLeadingNumberRoundedHalfToEven)
{
    // A text without a leading number gives 0, but a number that does not fit 16 bits gives no
    // value at all. The range is checked after rounding: 32767.4 becomes 32767 and fits, while
    // 32767.5 becomes 32768 and does not. The words "nan" and "inf" are not read as numbers and
    // give 0.
    const std::pair<const char*, std::optional<std::int16_t>> cases[] = {
        {"12", 12},       {"  7abc", 7},       {"abc", 0},           {"", 0},          {"2.5", 2},
        {"3.5", 4},       {"-0.5", 0},         {"-2.5", -2},         {"32767.4", 32767}, {"32767.5", std::nullopt},
        {"-32768", -32768}, {"-32769", std::nullopt}, {"1e3", 1000}, {"1e400", std::nullopt}, {"nan", 0},
        {"inf", 0},       {".5", 0},           {"1.5e1", 15},
    };
    for (const auto& [text, want] : cases) EXPECT_EQ(RequestNumber(QString::fromUtf8(text)), want) << text;
}

using ItemLabel = ItemFixture;

TEST_F(ItemLabel, ATimedLabelHidesAfterItsTicksOnTheClock)
{
    start();
    // The style begins with the tick length and the number of ticks: 100 ms * 30 = 3000 ms. The
    // label must still be there at 2999 and gone one millisecond later.
    ShowItemLabel(client, "x", {10, 10, 5, 5}, {100, 30, 9, 0, 0});
    EXPECT_TRUE(form().LbProp.Visible);
    fakes.loop.advance(2999);
    EXPECT_TRUE(form().LbProp.Visible);
    fakes.loop.advance(1);
    EXPECT_FALSE(form().LbProp.Visible);
    EXPECT_TRUE(form().LbProp.Caption.isEmpty());
}

TEST_F(ItemLabel, WithoutTicksItStaysAndAFontSizeOutOfReasonIsKeptInBounds)
{
    start();
    // A tick count of 0 means no time limit, not a label that hides at once. The huge font size is
    // brought down to at most 144, and the unlisted alignment 7 falls back to left.
    ShowItemLabel(client, "x", {10, 10, 5, 5}, {100, 0, 2000000000, 0, 7});
    fakes.loop.advance(60000);
    EXPECT_TRUE(form().LbProp.Visible);
    EXPECT_LE(form().LbProp.FontSize, 144);
    EXPECT_EQ(form().LbProp.Alignment, TextAlign::Left);
}

TEST_F(ItemLabel, ThreeSystemMessagesLeaveTheLastTwoInTheTickerAndLongOnesAreCut)
{
    start();
    client.core.table.addSysmsg.replace(nullptr);  // the real ticker of the table
    ConnectTable(client);
    InstallFunctionButtons(client);
    ConnectBrowsers(client);
    ShowSystemMessage(client, "一");
    ShowSystemMessage(client, "二");
    const QString sixty(60, QChar(u'长'));
    ShowSystemMessage(client, sixty);
    // The ticker has two places, the older message first. The third message pushes out the first
    // and moves the second up.
    EXPECT_EQ(form().Sysmsg[0].Items, std::vector<QString>{"二"});
    // Sixty characters are cut to 45, counted in characters and not in bytes.
    EXPECT_EQ(form().Sysmsg[1].Items, std::vector<QString>{sixty.left(45)});
}

using TableEvents = ItemFixture;

TEST_F(TableEvents, TheBankClickOpensTheStoreOnlyWhileThePluginRuns)
{
    // The click handler is already there before the plug-in runs, so it has to check for itself
    // that there is something to call.
    form().Bank.onClick();
    EXPECT_EQ(calls("setbankstate"), 0);
    start();
    form().Bank.onClick();
    EXPECT_EQ(calls("setbankstate 0"), 1);
}

TEST_F(TableEvents, TheOwnItemVideoShowsOncePerEntryAndEndsOverTheTable)
{
    start();
    Control& area = form().Proponeself;
    MouseEvent inside;
    inside.x = 5;
    inside.y = 5;
    area.onMouseMove(inside);
    // A second move inside the area makes no second call, since the video already shows.
    area.onMouseMove(inside);
    EXPECT_EQ(calls("ShowVarloVideo 0 1 0"), 1);
    MouseEvent outside = inside;
    // One past the width is outside the area. The move arrives at the table picture and not at the
    // area, and that is where the end of the video is noticed.
    outside.x = area.Width + 1;
    form().Pic1.onMouseMove(outside);
    EXPECT_EQ(calls("ShowVarloVideo 0 0 0"), 1);
    // The end over the table allows the video to be shown again, so a new entry makes a second
    // call.
    area.onMouseMove(inside);
    EXPECT_EQ(calls("ShowVarloVideo 0 1 0"), 2);
    MouseEvent edge;
    area.onMouseMove(edge);  // at 0, 0: not inside
    EXPECT_EQ(calls("ShowVarloVideo 0 1 0"), 2);
}

}  // namespace
}  // namespace pexadu::testing
