// The real audio output against a PulseAudio daemon of the test's own in a private folder: a
// server whose only output is a null sink is a device, a server without any output and no server
// at all are none. The output finds its server through PULSE_SERVER, as every PulseAudio client.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtEndian>
#include <ostream>

#include "ProcessPeer.h"
#include "platform/PulseAudioOutput.h"

namespace pexadu {
namespace {

using namespace std::chrono_literals;

// A short tone: PCM, 16 bits, one channel, 22050 Hz.
QByteArray ToneWav()
{
    QByteArray samples;
    for (int i = 0; i < 2205; ++i) {
        const qint16 v = (i / 25) % 2 ? 8000 : -8000;
        samples.append(static_cast<char>(v & 0xFF)).append(static_cast<char>((v >> 8) & 0xFF));
    }
    auto u32 = [](quint32 v) {
        QByteArray b(4, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    auto u16 = [](quint16 v) {
        QByteArray b(2, '\0');
        qToLittleEndian(v, b.data());
        return b;
    };
    QByteArray wav = "RIFF" + u32(36 + quint32(samples.size())) + "WAVE";
    wav += "fmt " + u32(16) + u16(1) + u16(1) + u32(22050) + u32(44100) + u16(2) + u16(16);
    wav += "data" + u32(quint32(samples.size())) + samples;
    return wav;
}

struct ServerCase {
    const char* name;
    bool server;      // a daemon runs at all
    bool nullSink;    // it has a null sink as its one output
    bool device;      // what openDevice answers
};

void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.name; }

class PulseAudioOutputTest : public ::testing::TestWithParam<ServerCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root_.isValid());
        QDir().mkpath(runtime_);
        QFile::setPermissions(runtime_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString socket = runtime_ + "/pulse/native";
        previousServer_ = qgetenv("PULSE_SERVER");
        hadServer_ = qEnvironmentVariableIsSet("PULSE_SERVER");
        // The output looks for this server only, never for the user's.
        qputenv("PULSE_SERVER", ("unix:" + socket).toUtf8());
    }

    void TearDown() override
    {
        if (hadServer_) {
            qputenv("PULSE_SERVER", previousServer_);
        } else {
            qunsetenv("PULSE_SERVER");
        }
    }

    void startServer(bool nullSink)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("XDG_RUNTIME_DIR", runtime_);
        // The daemon keeps its state under HOME; nothing of the user's is touched.
        environment.insert("HOME", root_.path());
        QStringList arguments{"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--log-target=stderr",
                              "--log-level=info"};
        if (nullSink) arguments << "-L" << "module-null-sink sink_name=pexadu_test_null";
        arguments << "-L" << "module-native-protocol-unix auth-anonymous=1";
        daemon_ = std::make_unique<e2e::ProcessPeer>("pulseaudio", arguments, environment);
        ASSERT_TRUE(daemon_->started());
        ASSERT_TRUE(daemon_->waitForErrorLine("Daemon startup complete", 60s)) << daemon_->seenErrors().join('\n').toStdString();
    }

    QTemporaryDir root_;
    QString runtime_ = root_.path() + "/run";
    QByteArray previousServer_;
    bool hadServer_ = false;
    std::unique_ptr<e2e::ProcessPeer> daemon_;
};

TEST_P(PulseAudioOutputTest, ADeviceIsAServerWithAnOutput)
{
    const ServerCase& c = GetParam();
    if (c.server && QStandardPaths::findExecutable("pulseaudio").isEmpty())
        GTEST_SKIP() << "pulseaudio is installed by scripts/setup";
    if (c.server) {
        startServer(c.nullSink);
        if (HasFatalFailure()) return;
    }
    const QString file = root_.path() + "/tone.wav";
    {
        QFile wav(file);
        ASSERT_TRUE(wav.open(QIODevice::WriteOnly));
        wav.write(ToneWav());
    }

    PulseAudioOutput output;
    EXPECT_EQ(output.openDevice(), c.device);
    std::unique_ptr<AudioBuffer> buffer = output.createBufferFromFile(file.toStdString());
    if (!c.device) {
        // Without a device no sound can be made; asking again finds none again.
        EXPECT_EQ(buffer, nullptr);
        EXPECT_FALSE(output.openDevice());
        return;
    }
    ASSERT_NE(buffer, nullptr);
    EXPECT_TRUE(buffer->setVolume(-600));
    EXPECT_TRUE(buffer->play(false));
    EXPECT_TRUE(buffer->stop());
    // The device stays open for every later sound.
    EXPECT_TRUE(output.openDevice());
}

INSTANTIATE_TEST_SUITE_P(Servers, PulseAudioOutputTest,
                         ::testing::Values(ServerCase{"NullSink", true, true, true},
                                           ServerCase{"NoOutput", true, false, false},
                                           ServerCase{"NoServer", false, false, false}),
                         [](const ::testing::TestParamInfo<ServerCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pexadu
