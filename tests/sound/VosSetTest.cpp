// The sound settings window: each option takes at once, OK keeps, Cancel undoes what was toggled
// an odd number of times, the table colour only at full scale; and the settings button.
#include <gtest/gtest.h>

#include "../table/TableTestSupport.h"
#include "client/Client.h"
#include "social/ConnectSound.h"
#include "social/SocialState.h"
#include "social/SoundPlayer.h"
#include "social/VosSet.h"
#include "table/Form.h"
#include "table/FunctionButtons.h"

namespace pexadu::testing {
namespace {

using Calls = std::vector<std::string>;

// QImage's `==` treats pictures of different formats as unequal, so both go to one format before
// their pixels are compared.
bool SamePixels(const QImage& a, const QImage& b)
{
    return a.convertToFormat(QImage::Format_ARGB32) == b.convertToFormat(QImage::Format_ARGB32);
}

struct Settings : ::testing::Test {
    test::TableClient table;
    Client& client;
    RecordingSound& sound;

    // A scale below 1 gets an 800 x 600 screen instead of 1280 x 1024. The body leaves the music
    // playing and the record empty, and captures stderr for the whole test; gtest allows one
    // capture at a time, so a test here cannot start its own.
    explicit Settings(float scale = 1.0f)
        : table(scale, scale < 1.0f ? 800 : 1280, scale < 1.0f ? 600 : 1024),
          client(table.client),
          sound(table.fake.sound)
    {
        test::LayOutTable(client);
        ConnectSound(client);
        StartSound(client);
        sound.calls.clear();
        ::testing::internal::CaptureStderr();
    }
    // Ends the capture; left open, it would make the next fixture's `CaptureStderr` abort.
    ~Settings() override { ::testing::internal::GetCapturedStderr(); }

    VosSetModel& window() { return VosSetWindow(client); }
    std::size_t picture(int option) { return window().OptionPicture[static_cast<std::size_t>(option)]; }
    void option(std::int16_t i) { VosSetOptionClick(client, i); }
    void ok() { VosSetButtonClick(client, 0); }
    void cancel() { VosSetButtonClick(client, 1); }
    // Presses two units inside the control's upper left corner, so the window must find the
    // control itself, which the direct calls above skip.
    void clickOn(const Control& c) { VosSetMouseDown(client, c.Left + 2, c.Top + 2); }
};

struct ReducedSettings : Settings {
    ReducedSettings() : Settings(test::kReduced) {}
};

TEST_F(Settings, TheMusicSwitchedOffAndCancelledStartsAgainFromTheBeginning)
{
    option(kOptionMusic);
    EXPECT_FALSE(client.core.MusicOn);
    EXPECT_EQ(sound.playing, "");
    // The picture shows what a click would do next: with the music off, the button offers to
    // switch it on.
    EXPECT_EQ(picture(kOptionMusic), kPictureSwitchOn);
    sound.calls.clear();
    cancel();
    EXPECT_TRUE(client.core.MusicOn);
    EXPECT_FALSE(VosSetVisible(client));
    // Switching off had kept the buffer, hence the stop and release; a new one is then created,
    // which is why the music begins again.
    EXPECT_EQ(sound.calls, (Calls{"stop", "release", "create music/majiang.wav", "play loop", "volume 0"}));
    EXPECT_EQ(sound.playing, "music/majiang.wav");
    EXPECT_EQ(picture(kOptionMusic), kPictureSwitchOff);
}

TEST_F(Settings, TwoTogglesBeforeCancelLeaveTheOptionAsItWas)
{
    option(kOptionMusic);
    option(kOptionMusic);
    option(kOptionSystemSound);
    option(kOptionSystemSound);
    // The second music toggle has already restarted the music. Clearing here shows that Cancel
    // adds no call of its own, since an even number of toggles leaves nothing to undo.
    sound.calls.clear();
    cancel();
    EXPECT_TRUE(client.core.MusicOn);
    EXPECT_TRUE(client.core.SystemSoundOn);
    EXPECT_TRUE(sound.calls.empty());
    EXPECT_EQ(sound.playing, "music/majiang.wav");
}

TEST_F(Settings, OkKeepsTheChangesAndTheNextCancelUndoesNothingOfThem)
{
    option(kOptionSystemSound);
    option(kOptionFunctionSound);
    ok();
    EXPECT_FALSE(VosSetVisible(client));
    ShowVosSet(client);
    cancel();
    EXPECT_FALSE(client.core.SystemSoundOn);
    EXPECT_FALSE(client.core.FunctionSoundOn);
    EXPECT_EQ(picture(kOptionSystemSound), kPictureSwitchOn);
    EXPECT_EQ(picture(kOptionFunctionSound), kPictureSwitchOn);
}

TEST_F(Settings, TheSoundSwitchesReachTheTablesCardClicksAndTheCountdown)
{
    option(kOptionSystemSound);
    option(kOptionFunctionSound);
    EXPECT_FALSE(client.table.seams.systemSoundOn());
    EXPECT_FALSE(client.core.FunctionSoundOn);
    EXPECT_EQ(picture(kOptionSystemSound), kPictureSwitchOn);
    // Neither switch starts or stops a sound.
    EXPECT_TRUE(sound.calls.empty());
    option(kOptionSystemSound);
    EXPECT_TRUE(client.table.seams.systemSoundOn());
}

TEST_F(Settings, TheColourButtonPaintsTheBlueTableAndCancelTheGreenOne)
{
    MainFormModel& f = Form(client);
    ASSERT_FALSE(f.BlueTable.isNull());
    EXPECT_EQ(picture(kOptionTableColour), kPictureBlueTable);
    clickOn(window().Command2[kOptionTableColour]);
    EXPECT_TRUE(client.core.BlueTable);
    EXPECT_EQ(picture(kOptionTableColour), kPictureGreenTable);
    EXPECT_TRUE(SamePixels(f.Pic1.Picture, f.BlueTable));
    // Guards the line above: were both tables the same picture, the match would prove nothing.
    EXPECT_FALSE(SamePixels(f.Pic1.Picture, f.GreenTable));
    clickOn(window().Command1[1]);
    EXPECT_FALSE(client.core.BlueTable);
    EXPECT_EQ(picture(kOptionTableColour), kPictureBlueTable);
    EXPECT_TRUE(SamePixels(f.Pic1.Picture, f.GreenTable));
}

TEST_F(ReducedSettings, TheColourButtonChangesNothingAndCancelNothingForIt)
{
    MainFormModel& f = Form(client);
    const QImage before = f.Pic1.Picture;
    option(kOptionTableColour);
    EXPECT_FALSE(client.core.BlueTable);
    EXPECT_EQ(picture(kOptionTableColour), kPictureBlueTable);
    // The click is still noted as a change, so Cancel meets a marked option and must leave the
    // picture alone as well.
    EXPECT_TRUE(window().OptionChanged[kOptionTableColour]);
    cancel();
    EXPECT_FALSE(client.core.BlueTable);
    // Equal cache keys mean the picture was neither replaced nor drawn on, which is stricter than
    // equal pixels.
    EXPECT_EQ(f.Pic1.Picture.cacheKey(), before.cacheKey());
}

TEST_F(Settings, AWindowLoadedAfterADeviceFailureShowsFunctionSoundsOff)
{
    ShowVosSet(client);
    EXPECT_EQ(picture(kOptionFunctionSound), kPictureSwitchOff);
    sound.failVolume = true;
    // The failure comes from a sound's volume call, not from a click in the window, so the picture
    // can only be right if loading reads the switch anew.
    client.game.seams.playWarningSound();
    ASSERT_FALSE(client.core.FunctionSoundOn);
    UnloadVosSet(client);
    EXPECT_FALSE(VosSetLoaded(client));
    ShowVosSet(client);
    EXPECT_EQ(picture(kOptionFunctionSound), kPictureSwitchOn);
}

TEST_F(Settings, TheSettingsButtonShowsTheWindowAtTheTablesLowerRightAndHidesItAgain)
{
    MainFormModel& f = Form(client);
    AnNiuClick(client, 3);
    ASSERT_TRUE(VosSetVisible(client));
    // The factor 1.1 leaves a tenth of the window's width free at the table's right edge, and 1.35
    // leaves 0.35 of its height below.
    EXPECT_FLOAT_EQ(window().Left, f.Left + f.Width - 1.1f * kVosSetWidth);
    EXPECT_FLOAT_EQ(window().Top, f.Top + f.Height - 1.35f * kVosSetHeight);
    // The buttons stand where the design puts them and inside the window.
    for (const Control* c : {&window().Command1[0], &window().Command1[1], &window().Command2[3]}) {
        EXPECT_LE(c->Left + c->Width, kVosSetWidth);
        EXPECT_LE(c->Top + c->Height, kVosSetHeight);
        EXPECT_FALSE(c->Picture.isNull());
    }
    EXPECT_FLOAT_EQ(window().Command1[1].Left, 119);
    AnNiuClick(client, 3);
    EXPECT_FALSE(VosSetVisible(client));
}

TEST_F(Settings, TheShutdownUnloadsTheWindow)
{
    ShowVosSet(client);
    option(kOptionMusic);
    // Closing this way is not a Cancel: the toggled music option is not undone.
    client.core.table.closeAllWindows();
    EXPECT_FALSE(VosSetLoaded(client));
    // The switches outlive the window.
    EXPECT_FALSE(client.core.MusicOn);
}

}  // namespace
}  // namespace pexadu::testing
