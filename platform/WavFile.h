// A WAV file read into memory: PCM samples of 8 or 16 bits, one or two channels. Every chunk
// length is checked against the file before anything is copied.
#pragma once

#include <QByteArray>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace pexadu {

inline constexpr qsizetype kWavFileMaxBytes = 64 * 1024 * 1024;

struct WavSound {
    std::uint32_t sampleRate = 0;
    std::uint16_t channels = 0;
    std::uint16_t bitsPerSample = 0;
    QByteArray samples;  // whole frames only
};

struct WavResult {
    std::optional<WavSound> sound;
    std::string refusal;  // why a file was refused
    bool missing = false;  // there was no file: nothing to log
};

WavResult ParseWav(const QByteArray& file);

// The file read and parsed: opened without blocking, refused (the reason in `refusal`, for the
// caller's log line) unless it is a regular file, as a missing file is; larger than
// kWavFileMaxBytes is refused too.
WavResult ReadWavFile(const std::filesystem::path& file);

}  // namespace pexadu
