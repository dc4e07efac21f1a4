// The audio output on Qt Multimedia: a QSoundEffect per buffer on the default output device.
// Qt pretends to play when the system has no output device, so the device list is checked first.
#pragma once

#include <QAudioDevice>

#include "platform/AudioOutput.h"

namespace pexadu {

class QtSound : public AudioOutput {
public:
    bool openDevice() override;
    std::unique_ptr<AudioBuffer> createBufferFromFile(const std::filesystem::path& file) override;

private:
    bool opened_ = false;
    QAudioDevice device_;
};

}  // namespace pexadu
