/*
 * Plays WAV files one at a time through a single buffer kept in the client's SoundState. The
 * device must be opened by InitDirectSound before PlaySoundFile can start anything, and StartSound
 * runs these steps in order. A failure to stop, rewind or set the volume clears FunctionSoundOn,
 * while a file that cannot be loaded or started is only logged.
 */
#include "social/SoundPlayer.h"

#include <cstdio>
#include <filesystem>

#include "client/Client.h"

namespace pexadu {
namespace {

std::filesystem::path CommonFolder(const Client& client)
{
    return (client.sys.programDir / ".." / "common").lexically_normal();
}

QString UnderProgram(const Client& client, const char* relative)
{
    return QString::fromStdString((client.sys.programDir / ".." / "common").string()) + QLatin1Char('/') +
           QLatin1String(relative);
}

std::filesystem::path PathOf(const QString& path) { return std::filesystem::path(path.toStdString()); }

// Whether the file lies inside the common folder once "." and ".." are resolved: a voice name
// built from a chat frame cannot reach another folder.
bool InsideCommon(const Client& client, const QString& path)
{
    const std::string base = CommonFolder(client).string();
    const std::string name = PathOf(path).lexically_normal().string();
    // The length test comes first so that the index is in range, and the slash test keeps out
    // folders that merely begin alike: for /g/common, /g/common/a.wav passes, but /g/common2/a.wav
    // and /g/common itself do not.
    return name.size() > base.size() + 1 && name.compare(0, base.size(), base) == 0 && name[base.size()] == '/';
}

void Log(const char* what, const QString& name)
{
    std::fprintf(stderr, "sound: %s %s\n", what, name.toUtf8().constData());
    std::fflush(stderr);
}

SoundState& State(Client& client) { return client.social.sound; }

}  // namespace

QString SoundLogName(const Client& client, const QString& path)
{
    if (!InsideCommon(client, path)) return path;
    const std::string base = CommonFolder(client).string();
    // The extra 1 skips the slash: /g/common/music/x.wav becomes music/x.wav.
    return QString::fromStdString(PathOf(path).lexically_normal().string().substr(base.size() + 1));
}

void InitSoundPaths(Client& client)
{
    SoundState& s = State(client);
    s.SoundFiles[kMusicFile] = UnderProgram(client, "music/majiang.wav");
    s.SoundFiles[kWarningFile] = UnderProgram(client, "music/tishi.wav");
    s.VoiceFolder = UnderProgram(client, "halsted/");
}

void InitDirectSound(Client& client)
{
    SoundState& s = State(client);
    // A client without a sound backend counts as one without a device.
    s.SoundDevice = client.sys.sound && client.sys.sound->openDevice();
    if (!s.SoundDevice) {
        client.core.FunctionSoundOn = false;
        std::fprintf(stderr, "sound: no audio output device; the client plays no sound\n");
        std::fflush(stderr);
    }
}

void PlaySoundFile(Client& client, const QString& path, std::int16_t loop)
{
    SoundState& s = State(client);
    if (s.SoundBuffer) {
        // When the old sound cannot be stopped, its buffer is kept and the new sound is not
        // started.
        if (!s.SoundBuffer->stop()) {
            client.core.FunctionSoundOn = false;
            Log("cannot stop", SoundLogName(client, s.BufferFile));
            return;
        }
        Log("stop", SoundLogName(client, s.BufferFile));
        s.SoundBuffer.reset();
        s.BufferFile.clear();
    }
    // Without a device every sound is silent; the missing device was logged when it was looked for.
    if (!s.SoundDevice || !client.sys.sound) return;
    const QString name = SoundLogName(client, path);
    if (!InsideCommon(client, path)) {
        Log("refused (outside the common folder)", path);
        return;
    }
    s.SoundBuffer = client.sys.sound->createBufferFromFile(PathOf(path));
    if (!s.SoundBuffer) {
        Log("cannot play (missing or not a WAV file)", name);
        return;
    }
    // Stored before play, so that the buffer, which stays even if play fails, has its name for the
    // next stop message.
    s.BufferFile = path;
    if (!s.SoundBuffer->play(loop != 0)) {
        Log("cannot play", name);
        return;
    }
    Log(loop != 0 ? "play loop" : "play once", name);
}

void StopSound(Client& client)
{
    SoundState& s = State(client);
    if (!s.SoundBuffer) return;
    // Rewinding is tried only after a successful stop. The buffer is kept here, unlike in
    // PlaySoundFile.
    if (!s.SoundBuffer->stop() || !s.SoundBuffer->rewind()) {
        client.core.FunctionSoundOn = false;
        Log("cannot stop", SoundLogName(client, s.BufferFile));
        return;
    }
    Log("stop", SoundLogName(client, s.BufferFile));
}

void SetSoundVolume(Client& client, std::int32_t level)
{
    SoundState& s = State(client);
    if (!s.SoundBuffer || level < 0 || level > kFullVolume) return;
    // Full level gives 0, no attenuation; level 2000 gives -1000, which is 10 decibels quieter.
    if (!s.SoundBuffer->setVolume(level - kFullVolume)) client.core.FunctionSoundOn = false;
}

void StopMusic(Client&) {}

void StartSound(Client& client)
{
    if (client.core.MusicOn) InitSoundPaths(client);
    if (!client.core.FunctionSoundOn) return;
    InitDirectSound(client);
    StopSound(client);
    PlaySoundFile(client, State(client).SoundFiles[kMusicFile], 1);
    // The volume belongs to the buffer, so it can be set only after PlaySoundFile has made one;
    // without a buffer the call does nothing.
    SetSoundVolume(client, kFullVolume);
}

void StopSoundAtShutdown(Client& client)
{
    if (client.core.MusicOn) StopMusic(client);
    if (client.core.FunctionSoundOn) StopSound(client);
}

}  // namespace pexadu
