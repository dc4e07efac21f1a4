#include "platform/QtSound.h"

#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>
#include <cmath>

namespace pexadu {
namespace {

// A RIFF file of the WAVE form; QSoundEffect reports anything else only later, from the loop.
bool LooksLikeWav(const std::filesystem::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = f.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}

class QtAudioBuffer : public AudioBuffer {
public:
    QtAudioBuffer(const QAudioDevice& device, const std::filesystem::path& file) : effect_(device)
    {
        effect_.setSource(QUrl::fromLocalFile(QString::fromStdString(file.string())));
    }
    ~QtAudioBuffer() override { effect_.stop(); }

    bool play(bool loop) override
    {
        // A play before the file is loaded starts once it is.
        effect_.setLoopCount(loop ? QSoundEffect::Infinite : 1);
        effect_.play();
        return effect_.status() != QSoundEffect::Error;
    }
    bool stop() override
    {
        effect_.stop();
        return true;
    }
    bool rewind() override
    {
        // A stopped effect starts from its beginning when played again.
        return true;
    }
    bool setVolume(int hundredthsOfDecibel) override
    {
        effect_.setVolume(static_cast<float>(std::pow(10.0, hundredthsOfDecibel / 2000.0)));
        return true;
    }

private:
    QSoundEffect effect_;
};

}  // namespace

bool QtSound::openDevice()
{
    const QList<QAudioDevice> outputs = QMediaDevices::audioOutputs();
    opened_ = !outputs.isEmpty();
    if (opened_) device_ = QMediaDevices::defaultAudioOutput().isNull() ? outputs.front() : QMediaDevices::defaultAudioOutput();
    return opened_;
}

std::unique_ptr<AudioBuffer> QtSound::createBufferFromFile(const std::filesystem::path& file)
{
    if (!opened_ || !LooksLikeWav(file)) return nullptr;
    return std::make_unique<QtAudioBuffer>(device_, file);
}

}  // namespace pexadu
