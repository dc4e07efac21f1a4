// The sound player against the recorded audio output: what it asks of the device for each call,
// what a failure does to the function-sound switch, and the lines it logs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../table/TableTestSupport.h"
#include "client/Client.h"
#include "social/ConnectSound.h"
#include "social/SocialState.h"
#include "social/SoundPlayer.h"

namespace pexadu::testing {
namespace {

using Calls = std::vector<std::string>;

// `client` and `sound` are references into `table`, so `table` must stay declared first. The
// constructor only connects the sound: the device is not opened until a test starts it, which
// leaves room to set a fault such as `deviceMissing` beforehand.
struct Player : ::testing::Test {
    test::TableClient table;
    Client& client = table.client;
    RecordingSound& sound = table.fake.sound;

    Player() { ConnectSound(client); }

    // The tests compare this with the player's stored paths as text, so the `..` stays unresolved
    // here just as it does there. The recorded calls and the log show only the part below
    // `common`, such as pk/sys020.wav.
    QString common(const char* relative) const
    {
        return QString::fromStdString((client.sys.programDir / ".." / "common").string()) + "/" + relative;
    }
    // The start-up's step: paths, device and the looping music.
    void startUp()
    {
        StartSound(client);
        // Drops the four start-up calls from the record but leaves the music playing, so the first
        // effect of a test has a buffer to stop.
        sound.calls.clear();
    }
    void effect(const char* relative) { client.table.seams.playSound(common(relative)); }
};

TEST_F(Player, StartUpOpensTheDeviceAndLoopsTheMusicAtFullVolume)
{
    ::testing::internal::CaptureStderr();
    StartSound(client);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The volume is an attenuation in hundredths of a decibel: full level 3000 less 3000 gives 0.
    EXPECT_EQ(sound.calls, (Calls{"open", "create music/majiang.wav", "play loop", "volume 0"}));
    EXPECT_EQ(sound.playing, "music/majiang.wav");
    EXPECT_TRUE(sound.looping);
    EXPECT_TRUE(client.core.FunctionSoundOn);
    EXPECT_EQ(log, "sound: play loop music/majiang.wav\n");
    EXPECT_EQ(client.social.sound.SoundFiles[kWarningFile], common("music/tishi.wav"));
    EXPECT_EQ(client.social.sound.VoiceFolder, common("halsted/"));
}

TEST_F(Player, AnEffectStopsTheMusicForGoodAndTheNextEffectCutsTheFirstOff)
{
    startUp();
    ::testing::internal::CaptureStderr();
    effect("pk/sys020.wav");
    effect("pk/sys030.wav");
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The player holds one buffer: the old one is stopped and released before the next file is
    // created. Two effects thus make ten calls, five each, and no loop of the music follows.
    EXPECT_EQ(sound.calls, (Calls{"stop", "release", "create pk/sys020.wav", "play once", "volume 0", "stop", "release",
                                  "create pk/sys030.wav", "play once", "volume 0"}));
    EXPECT_EQ(sound.playing, "pk/sys030.wav");
    EXPECT_FALSE(sound.looping);
    EXPECT_EQ(client.social.sound.SoundPath, common("pk/sys030.wav"));
    EXPECT_EQ(log, "sound: stop music/majiang.wav\nsound: play once pk/sys020.wav\n"
                   "sound: stop pk/sys020.wav\nsound: play once pk/sys030.wav\n");
}

TEST_F(Player, VolumeOutsideZeroTo3000IsIgnoredAndZeroIsThirtyDecibelsDown)
{
    struct Case {
        std::int32_t level;
        Calls calls;
    };
    // A level from 0 to 3000 reaches the device as level - 3000, so 1500 gives -1500; 3001 and -1
    // make no call. The row with 3000 must stay last, since the check after the loop expects a
    // final volume of 0.
    const Case cases[] = {
        {3001, {}}, {-1, {}}, {0, {"volume -3000"}}, {1500, {"volume -1500"}}, {3000, {"volume 0"}},
    };
    startUp();
    for (const Case& c : cases) {
        sound.calls.clear();
        SetSoundVolume(client, c.level);
        EXPECT_EQ(sound.calls, c.calls) << c.level;
        EXPECT_TRUE(client.core.FunctionSoundOn) << c.level;
    }
    EXPECT_EQ(sound.volume, 0);
}

TEST_F(Player, WithoutABufferStopAndVolumeDoNothing)
{
    InitSoundPaths(client);
    InitDirectSound(client);
    sound.calls.clear();
    StopSound(client);
    SetSoundVolume(client, 3000);
    EXPECT_TRUE(sound.calls.empty());
    EXPECT_TRUE(client.core.FunctionSoundOn);
}

TEST_F(Player, AFailingDeviceCallClearsFunctionSoundOn)
{
    struct Case {
        const char* what;
        bool RecordingSound::*fault;
        void (*call)(Client&);
        Calls calls;
    };
    const Case cases[] = {
        {"stop", &RecordingSound::failStop, [](Client& c) { StopSound(c); }, {"stop"}},
        {"rewind", &RecordingSound::failRewind, [](Client& c) { StopSound(c); }, {"stop", "rewind"}},
        {"volume", &RecordingSound::failVolume, [](Client& c) { SetSoundVolume(c, 3000); }, {"volume 0"}},
        // The buffer that would not stop is kept (the caller's volume still reaches it), and no
        // new sound is made.
        {"stop before a new sound", &RecordingSound::failStop,
         [](Client& c) { c.table.seams.playSound(QStringLiteral("ignored")); }, {"stop", "volume 0"}},
    };
    for (const Case& c : cases) {
        // A new client for each row: the cleared switch and the set fault would otherwise carry
        // over into the next.
        test::TableClient fresh;
        ConnectSound(fresh.client);
        StartSound(fresh.client);
        RecordingSound& s = fresh.fake.sound;
        s.calls.clear();
        // Set after `StartSound`, which makes a volume call of its own and must succeed for the
        // row to begin with the switch on.
        s.*c.fault = true;
        ::testing::internal::CaptureStderr();
        c.call(fresh.client);
        ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(s.calls, c.calls) << c.what;
        EXPECT_FALSE(fresh.client.core.FunctionSoundOn) << c.what;
    }
}

TEST_F(Player, WithoutADeviceEverySoundIsSilentAndTheDeviceIsLoggedMissingOnce)
{
    sound.deviceMissing = true;
    ::testing::internal::CaptureStderr();
    StartSound(client);
    effect("voices/sys010.wav");
    client.game.seams.playWarningSound();
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(sound.calls, Calls{"open"});
    EXPECT_FALSE(client.core.FunctionSoundOn);
    EXPECT_EQ(log, "sound: no audio output device; the client plays no sound\n");
}

TEST_F(Player, AMissingFileLeavesSilenceAfterStoppingWhatPlayed)
{
    startUp();
    sound.filesMissing = true;
    ::testing::internal::CaptureStderr();
    effect("pk/sys070.wav");
    SetSoundVolume(client, 3000);
    StopSound(client);
    const std::string log = ::testing::internal::GetCapturedStderr();
    // The create is recorded although it fails. The music's buffer is gone by then, so the later
    // volume and stop have nothing to act on, and a missing file is no device failure: the switch
    // stays on.
    EXPECT_EQ(sound.calls, (Calls{"stop", "release", "create pk/sys070.wav"}));
    EXPECT_EQ(sound.playing, "");
    EXPECT_TRUE(client.core.FunctionSoundOn);
    EXPECT_EQ(log, "sound: stop music/majiang.wav\nsound: cannot play (missing or not a WAV file) pk/sys070.wav\n");
}

TEST_F(Player, ASoundThatWillNotStartIsLoggedAndTheClientGoesOn)
{
    startUp();
    sound.failPlay = true;
    ::testing::internal::CaptureStderr();
    effect("pk/sys110.wav");
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "sound: stop music/majiang.wav\nsound: cannot play pk/sys110.wav\n");
    // Unlike a failed stop, rewind or volume, a failed play leaves the switch on.
    EXPECT_TRUE(client.core.FunctionSoundOn);
}

TEST_F(Player, AFileOutsideTheCommonFolderIsNeverOpened)
{
    startUp();
    // The first two begin with the common folder's text and climb out through `..`, so comparing
    // prefixes alone would let them in; the third is absolute, and the last is the folder itself.
    const QString outside[] = {
        common("halsted/../../secret.wav"),
        common("../bin/info.varlo"),
        QStringLiteral("/etc/passwd"),
        common(""),
    };
    for (const QString& path : outside) {
        sound.calls.clear();
        ::testing::internal::CaptureStderr();
        PlaySoundFile(client, path, 0);
        const std::string log = ::testing::internal::GetCapturedStderr();
        for (const std::string& call : sound.calls) EXPECT_NE(call.rfind("create", 0), 0u) << path.toStdString();
        EXPECT_NE(log.find("refused"), std::string::npos) << path.toStdString();
    }
}

TEST_F(Player, TheShutdownStopsTheSoundOnlyWhileFunctionSoundsAreOn)
{
    startUp();
    client.core.table.stopSound();
    // No `release`: the buffer is kept, so the silence further down comes from the switch and not
    // from a lack of anything to stop.
    EXPECT_EQ(sound.calls, (Calls{"stop", "rewind"}));
    EXPECT_EQ(sound.playing, "");

    sound.calls.clear();
    client.core.FunctionSoundOn = false;
    client.core.table.stopSound();
    EXPECT_TRUE(sound.calls.empty());
}

}  // namespace
}  // namespace pexadu::testing
