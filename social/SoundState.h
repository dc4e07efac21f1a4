// The sound player's state: the one sound buffer, the table of sound files and the voice folder.
// The three sound switches (MusicOn, SystemSoundOn, FunctionSoundOn) live with the session flags in
// the core's state, where every caller reads them.
#pragma once

#include <QString>
#include <array>
#include <memory>

#include "platform/AudioOutput.h"

namespace pexadu {

inline constexpr std::size_t kSoundFileCount = 101;  // SoundFiles(0) to (100)
inline constexpr std::size_t kMusicFile = 1;          // the background loop
inline constexpr std::size_t kWarningFile = 6;        // the countdown warning

struct SoundState {
    bool SoundDevice = false;  // the default device is open
    std::unique_ptr<AudioBuffer> SoundBuffer;
    QString BufferFile;  // the file SoundBuffer was made from, for the log
    std::array<QString, kSoundFileCount> SoundFiles;
    QString VoiceFolder;
    QString SoundPath;  // the effect the table's callers start
};

}  // namespace pexadu
