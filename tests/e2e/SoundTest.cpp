// The client's sounds end to end, all on 127.0.0.1 and in a private folder: the lobby's
// stand-in starts the client against the development server for one quick hand, once with a
// PulseAudio daemon of the test's own whose only output is a null sink, and once with no sound
// server at all. The client logs every sound it starts or stops; the sink's monitor shows
// whether anything was heard.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "ProcessPeer.h"

namespace pexadu::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kStartLimit = 60s;
constexpr auto kHandLimit = 240s;
constexpr auto kSinkName = "pexadu_null";

// The client in <root>/bin beside <root>/common (the build's sound files), and a runtime folder
// of the run's own for the lobby link and the sound server.
struct SoundSandbox {
    QTemporaryDir root;
    QString programDir = root.path() + "/bin";
    QString client = programDir + "/pexadu";
    QString runtime = root.path() + "/run";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    SoundSandbox()
    {
        QDir().mkpath(programDir);
        QDir().mkpath(runtime);
        QFile::copy(BuildPath("app/pexadu"), client);
        QFile::setPermissions(client, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::link(BuildPath("common"), root.path() + "/common");
        environment.insert("XDG_RUNTIME_DIR", runtime);
        // The daemon keeps its cookie and state under HOME; nothing of the user's is touched.
        environment.insert("HOME", root.path());
        environment.insert("PULSE_SERVER", "unix:" + runtime + "/pulse/native");
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("PEXADU_DIALOGS", "log");
    }
};

QString PlayingLine(const QString& port)
{
    return QStringLiteral("tester$TICKET-123$127.0.0.1$%1$测试厅$0$$0$$$0$Varlo山庄$$0$0$").arg(port);
}

QStringList SoundLines(const ProcessPeer& lobby)
{
    return lobby.seenErrors().filter(QRegularExpression(QStringLiteral("^sound: ")));
}

struct SoundRun {
    SoundSandbox sandbox;
    std::unique_ptr<ProcessPeer> pulse;
    std::unique_ptr<ProcessPeer> recorder;
    std::unique_ptr<ProcessPeer> server;
    std::unique_ptr<ProcessPeer> lobby;
    QString recording = sandbox.root.path() + "/monitor.raw";
    QString seat;

    void startSoundServer()
    {
        pulse = std::make_unique<ProcessPeer>(
            "pulseaudio",
            QStringList{"-n", "--daemonize=no", "--exit-idle-time=-1", "--disable-shm=yes", "--log-target=stderr",
                        "--log-level=info", "-L", QStringLiteral("module-null-sink sink_name=%1").arg(kSinkName), "-L",
                        "module-native-protocol-unix"},
            sandbox.environment);
        ASSERT_TRUE(pulse->started());
        ASSERT_TRUE(pulse->waitForErrorLine("Daemon startup complete", kStartLimit)) << Dump(*pulse).toStdString();
        // Everything the sink plays, one channel of 16-bit samples.
        recorder = std::make_unique<ProcessPeer>(
            "parec",
            QStringList{"-d", QStringLiteral("%1.monitor").arg(kSinkName), "--raw", "--format=s16le", "--channels=1",
                        "--rate=22050", recording},
            sandbox.environment);
        ASSERT_TRUE(recorder->started());
    }

    void startHand()
    {
        // The server waits a minute past a turn before it plays for the client: the client's own
        // countdown answers first, however slowly a busy machine lets it take its frames.
        server = std::make_unique<ProcessPeer>(
            BuildPath("tools/devserver/devserver"),
            QStringList{"--port", "0", "--turn-seconds", "3", "--timeout-limit", "1", "--start-seconds", "1",
                        "--bot-ms", "50", "--grace-seconds", "60", "--hands", "1"},
            sandbox.environment);
        auto listening = server->waitForLine("listening", kStartLimit);
        ASSERT_TRUE(listening);
        const QString port = listening->section(u' ', 1, 1);
        lobby = std::make_unique<ProcessPeer>(
            BuildPath("tools/lobby/lobby"),
            QStringList{"--caption", QStringLiteral("Varlo山庄"), "--client", sandbox.client, "--", PlayingLine(port)},
            sandbox.environment);
        ASSERT_TRUE(lobby->started());
        auto seated = server->waitForLine(" client", kStartLimit);
        ASSERT_TRUE(seated) << dumps();
        seat = seated->section(u' ', 1, 1);
        ASSERT_TRUE(server->waitForLine("deal 1 ", kStartLimit)) << dumps();
        ASSERT_TRUE(server->waitForLine("hand-end 1", kHandLimit)) << dumps();
        for (const QString& line : server->seen()) EXPECT_FALSE(line.startsWith("illegal:")) << line.toStdString();
        EXPECT_EQ(server->seen().filter(QRegularExpression("^result ")).size(), 4) << dumps();
    }

    // The settlement's sound, the win or the loss, which the client plays after the fourth result.
    std::optional<QString> waitForSettlementSound()
    {
        const QRegularExpression settled(QStringLiteral("^sound: play once pk/sys1(21|50)\\.wav$"));
        for (;;) {
            auto line = lobby->waitForErrorLine("sound: play once pk/sys1", kStartLimit);
            if (!line || settled.match(*line).hasMatch()) return line;
        }
    }

    // Samples of the recording louder than a whisper.
    qsizetype loudSamples() const
    {
        QFile file(recording);
        if (!file.open(QIODevice::ReadOnly)) return 0;
        const QByteArray bytes = file.readAll();
        qsizetype loud = 0;
        for (qsizetype i = 0; i + 1 < bytes.size(); i += 2) {
            const auto sample = static_cast<std::int16_t>(static_cast<std::uint8_t>(bytes[i]) |
                                                          (static_cast<std::uint8_t>(bytes[i + 1]) << 8));
            if (sample > 1000 || sample < -1000) ++loud;
        }
        return loud;
    }

    std::string dumps() const
    {
        QString all = Dump(*server) + "\n==\n" + Dump(*lobby);
        if (pulse) all += "\n== pulseaudio\n" + Dump(*pulse);
        return all.toStdString();
    }
};

TEST(Sound, AHandPlaysTheMusicTheEffectsTheWarningAndTheSettlementOnTheSoundServer)
{
    if (QStandardPaths::findExecutable("pulseaudio").isEmpty() || QStandardPaths::findExecutable("parec").isEmpty())
        GTEST_SKIP() << "pulseaudio and parec are installed by scripts/setup";
    SoundRun run;
    run.startSoundServer();
    if (::testing::Test::HasFatalFailure()) return;
    run.startHand();
    if (::testing::Test::HasFatalFailure()) return;
    ASSERT_TRUE(run.waitForSettlementSound()) << run.dumps();

    const QStringList sounds = SoundLines(*run.lobby);
    ASSERT_FALSE(sounds.isEmpty()) << run.dumps();
    // The music loops from start-up until the deal's sound cuts it off, for good.
    EXPECT_EQ(sounds.front(), "sound: play loop music/majiang.wav") << run.dumps();
    const qsizetype musicStop = sounds.indexOf("sound: stop music/majiang.wav");
    ASSERT_GT(musicStop, 0) << run.dumps();
    ASSERT_LT(musicStop + 1, sounds.size());
    EXPECT_EQ(sounds[musicStop + 1], "sound: play once voices/sys010.wav") << run.dumps();
    EXPECT_EQ(sounds.filter("music/majiang.wav").size(), 2) << run.dumps();
    // Cards laid on the table, and the warning in the last seconds of the client's own turns.
    EXPECT_TRUE(sounds.contains("sound: play once pk/sys070.wav")) << run.dumps();
    EXPECT_TRUE(sounds.contains("sound: play once music/tishi.wav")) << run.dumps();
    EXPECT_TRUE(sounds.filter("cannot").isEmpty()) << run.dumps();
    EXPECT_TRUE(sounds.filter("no audio output").isEmpty()) << run.dumps();
    // The sink heard it: at least a tenth of a second of samples above a whisper.
    EXPECT_GT(run.loudSamples(), 2205) << run.dumps();
}

TEST(Sound, WithoutASoundServerAHandIsPlayedInSilenceAndTheMissingDeviceLoggedOnce)
{
    SoundRun run;
    run.startHand();
    if (::testing::Test::HasFatalFailure()) return;
    // The continue countdown after the settlement readies the client: everything it logged for
    // the hand is in the pipe by then.
    ASSERT_TRUE(run.server->waitForLine("ready " + run.seat, kStartLimit)) << run.dumps();
    ASSERT_TRUE(run.lobby->waitForErrorLine("sound: no audio output device", kStartLimit)) << run.dumps();
    const QStringList sounds = SoundLines(*run.lobby);
    EXPECT_EQ(sounds, QStringList{"sound: no audio output device; the client plays no sound"}) << run.dumps();
}

}  // namespace
}  // namespace pexadu::e2e
