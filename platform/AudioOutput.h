// The audio output: one default device and sound buffers made from WAV files, each played once
// or looping, stopped, rewound and turned down in hundredths of a decibel. Every call answers
// whether it worked; the sound player decides what a failure means.
#pragma once

#include <filesystem>
#include <memory>

namespace pexadu {

class AudioBuffer {
public:
    virtual ~AudioBuffer() = default;
    virtual bool play(bool loop) = 0;
    virtual bool stop() = 0;
    virtual bool rewind() = 0;  // the play position back to the start
    // 0 is the file's own loudness, -3000 is 30 dB quieter.
    virtual bool setVolume(int hundredthsOfDecibel) = 0;
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // The default output device; false when the system has none.
    virtual bool openDevice() = 0;
    // A buffer holding the whole file, on the opened device; nullptr when there is no device or
    // the file is missing or not a WAV file.
    virtual std::unique_ptr<AudioBuffer> createBufferFromFile(const std::filesystem::path& file) = 0;
};

}  // namespace pexadu
