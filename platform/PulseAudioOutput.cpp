#include "platform/PulseAudioOutput.h"

#include <QFile>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "platform/WavFile.h"

namespace pexadu {

// The server connection and its mixing thread. Every PulseAudio call from the window's thread
// holds the thread's lock only for the call itself; the callbacks run on the mixing thread with
// the lock held, so the state they share with the buffers needs nothing more.
struct PulseAudioOutput::Engine {
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;

    ~Engine()
    {
        if (!loop) return;
        pa_threaded_mainloop_stop(loop);
        if (context) {
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        pa_threaded_mainloop_free(loop);
    }

    static void ContextChanged(pa_context*, void* engine)
    {
        pa_threaded_mainloop_signal(static_cast<Engine*>(engine)->loop, 0);
    }

    // Connects once; the wait ends when the server accepts or refuses, or at the library's own
    // time limit for a server that does not answer. The desktop's client settings decide, as for
    // every PulseAudio program, whether a server that is not running yet is started for us.
    bool connect()
    {
        loop = pa_threaded_mainloop_new();
        if (!loop) return false;
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "pexadu");
        if (!context) return false;
        pa_context_set_state_callback(context, ContextChanged, this);
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0) return false;
        if (pa_threaded_mainloop_start(loop) < 0) return false;
        pa_threaded_mainloop_lock(loop);
        pa_context_state_t state;
        while ((state = pa_context_get_state(context)) != PA_CONTEXT_READY && PA_CONTEXT_IS_GOOD(state))
            pa_threaded_mainloop_wait(loop);
        pa_threaded_mainloop_unlock(loop);
        return state == PA_CONTEXT_READY;
    }

    // The server's outputs (its sinks, a null sink among them), counted once; 0 when the list
    // cannot be had.
    int countOutputs()
    {
        struct Count {
            pa_threaded_mainloop* loop;
            int outputs = 0;
            bool done = false;
        } count{loop};
        const auto onSink = [](pa_context*, const pa_sink_info* info, int last, void* data) {
            auto* c = static_cast<Count*>(data);
            if (last == 0 && info) {
                ++c->outputs;
                return;
            }
            c->done = true;
            pa_threaded_mainloop_signal(c->loop, 0);
        };
        pa_threaded_mainloop_lock(loop);
        pa_operation* listing = pa_context_get_sink_info_list(context, onSink, &count);
        if (listing) {
            // The callback ends the list once (also on an error); a link that breaks meanwhile
            // cancels the operation, which the state shows.
            while (!count.done && pa_operation_get_state(listing) == PA_OPERATION_RUNNING) pa_threaded_mainloop_wait(loop);
            pa_operation_unref(listing);
        }
        pa_threaded_mainloop_unlock(loop);
        return count.done ? count.outputs : 0;
    }
};

namespace {

class Locked {
public:
    explicit Locked(pa_threaded_mainloop* loop) : loop_(loop) { pa_threaded_mainloop_lock(loop_); }
    ~Locked() { pa_threaded_mainloop_unlock(loop_); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

constexpr pa_usec_t kBufferUsec = 200 * 1000;

class PulseBuffer : public AudioBuffer {
public:
    PulseBuffer(std::shared_ptr<PulseAudioOutput::Engine> engine, WavSound sound)
        : engine_(std::move(engine)), sound_(std::move(sound))
    {
        spec_.format = sound_.bitsPerSample == 8 ? PA_SAMPLE_U8 : PA_SAMPLE_S16LE;
        spec_.rate = sound_.sampleRate;
        spec_.channels = static_cast<std::uint8_t>(sound_.channels);
    }
    ~PulseBuffer() override
    {
        Locked lock(engine_->loop);
        dropStream();
    }

    bool play(bool loop) override
    {
        Locked lock(engine_->loop);
        loop_ = loop;
        if (stream_) return true;  // already running; it goes on from its position
        if (pa_context_get_state(engine_->context) != PA_CONTEXT_READY) return false;
        stream_ = pa_stream_new(engine_->context, "pexadu", &spec_, nullptr);
        if (!stream_) return false;
        pa_stream_set_write_callback(stream_, Write, this);
        // A short buffer that starts at the first bytes: a click far shorter than the server's
        // usual pre-buffering would otherwise never be heard.
        pa_buffer_attr attr;
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kBufferUsec, &spec_));
        attr.prebuf = 0;
        attr.minreq = static_cast<std::uint32_t>(-1);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        if (pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr) < 0) {
            dropStream();
            return false;
        }
        return true;
    }
    bool stop() override
    {
        Locked lock(engine_->loop);
        dropStream();
        return true;
    }
    bool rewind() override
    {
        Locked lock(engine_->loop);
        position_ = 0;
        return true;
    }
    bool setVolume(int hundredthsOfDecibel) override
    {
        Locked lock(engine_->loop);
        gain_ = std::pow(10.0, hundredthsOfDecibel / 2000.0);
        return true;
    }

private:
    void dropStream()
    {
        if (!stream_) return;
        pa_stream_set_write_callback(stream_, nullptr, nullptr);
        pa_stream_disconnect(stream_);
        pa_stream_unref(stream_);
        stream_ = nullptr;
    }

    // On the mixing thread: as many bytes as the server asks for, from the position on, turned
    // down by the gain; a looping sound starts again at its end.
    static void Write(pa_stream* stream, size_t asked, void* self)
    {
        auto* b = static_cast<PulseBuffer*>(self);
        const QByteArray& data = b->sound_.samples;
        std::vector<std::uint8_t> out;
        out.reserve(asked);
        while (out.size() < asked && !data.isEmpty()) {
            if (b->position_ >= data.size()) {
                if (!b->loop_) break;
                b->position_ = 0;
            }
            const qsizetype take = std::min<qsizetype>(data.size() - b->position_, qsizetype(asked - out.size()));
            out.insert(out.end(), data.begin() + b->position_, data.begin() + b->position_ + take);
            b->position_ += take;
        }
        if (out.empty()) return;
        b->scale(out);
        pa_stream_write(stream, out.data(), out.size(), nullptr, 0, PA_SEEK_RELATIVE);
    }

    void scale(std::vector<std::uint8_t>& bytes) const
    {
        if (gain_ >= 1.0) return;
        if (sound_.bitsPerSample == 8) {
            for (auto& s : bytes) s = static_cast<std::uint8_t>(std::lround((int(s) - 128) * gain_) + 128);
            return;
        }
        for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
            const auto v = static_cast<std::int16_t>(bytes[i] | bytes[i + 1] << 8);
            const auto w = static_cast<std::int16_t>(std::lround(v * gain_));
            bytes[i] = static_cast<std::uint8_t>(w & 0xFF);
            bytes[i + 1] = static_cast<std::uint8_t>((w >> 8) & 0xFF);
        }
    }

    std::shared_ptr<PulseAudioOutput::Engine> engine_;
    WavSound sound_;
    pa_sample_spec spec_{};
    pa_stream* stream_ = nullptr;
    qsizetype position_ = 0;
    bool loop_ = false;
    double gain_ = 1.0;
};

}  // namespace

PulseAudioOutput::PulseAudioOutput() = default;
PulseAudioOutput::~PulseAudioOutput() = default;

bool PulseAudioOutput::openDevice()
{
    if (engine_) return true;
    auto engine = std::make_shared<Engine>();
    if (!engine->connect() || engine->countOutputs() == 0) return false;
    engine_ = std::move(engine);
    return true;
}

std::unique_ptr<AudioBuffer> PulseAudioOutput::createBufferFromFile(const std::filesystem::path& file)
{
    if (!engine_) return nullptr;
    WavResult wav = ReadWavFile(file);
    if (!wav.sound) {
        if (!wav.missing) std::fprintf(stderr, "sound: %s refused: %s\n", file.filename().c_str(), wav.refusal.c_str());
        return nullptr;
    }
    return std::make_unique<PulseBuffer>(engine_, std::move(*wav.sound));
}

}  // namespace pexadu
