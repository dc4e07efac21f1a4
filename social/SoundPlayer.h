// The one-buffer sound player: every sound of the client, the looping music included, goes
// through PlaySoundFile, which first stops and releases whatever played, so the music ends for
// good at the first effect. Sounds are WAV files in the common folder beside the program's
// folder. Every sound started or stopped is logged on stderr, named from the common folder.
#pragma once

#include <QString>
#include <cstdint>

namespace pexadu {

struct Client;

inline constexpr std::int32_t kFullVolume = 3000;

// SoundFiles(1) the music, SoundFiles(6) the countdown warning, and VoiceFolder.
void InitSoundPaths(Client& client);
// Opens the default device; without one FunctionSoundOn is cleared and everything stays silent.
void InitDirectSound(Client& client);
// Replaces the current sound by the file, looping when loop is not 0. A sound that cannot start
// is logged and the client goes on.
void PlaySoundFile(Client& client, const QString& path, std::int16_t loop);
// Stops the current sound and rewinds it; a failure clears FunctionSoundOn.
void StopSound(Client& client);
// 0 to 3000: the volume is level - 3000 hundredths of a decibel; other levels are ignored.
void SetSoundVolume(Client& client, std::int32_t level);
// The music segment; the client never makes one, so there is nothing to stop.
void StopMusic(Client& client);

// The start-up's sound step: the paths, then the device and the looping music.
void StartSound(Client& client);
// The shutdown's: the music while it is on, the sound while function sounds are on.
void StopSoundAtShutdown(Client& client);

// The file relative to the common folder, as the log names it.
QString SoundLogName(const Client& client, const QString& path);

}  // namespace pexadu
