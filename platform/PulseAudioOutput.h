// The audio output on PulseAudio, the desktop's sound server. The device is there when the server
// answers and has at least one output (a sink); the sounds play through PulseAudio's asynchronous
// interface on its own mixing thread, so the table window's thread never waits for the server: a
// stream that fails or a server that stalls gives silence, never a hang. (Qt 6.4's own sink waits
// without end for a stream that fails to come up.)
#pragma once

#include <memory>

#include "platform/AudioOutput.h"

namespace pexadu {

class PulseAudioOutput : public AudioOutput {
public:
    PulseAudioOutput();
    ~PulseAudioOutput() override;
    bool openDevice() override;
    std::unique_ptr<AudioBuffer> createBufferFromFile(const std::filesystem::path& file) override;

    struct Engine;

private:
    std::shared_ptr<Engine> engine_;
};

}  // namespace pexadu
