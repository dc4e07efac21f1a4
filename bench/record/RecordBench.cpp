// The record file "info.varlo" at a settlement, in a folder beside the benchmark (a real disk,
// as the program's folder is):
//   SaveHandIntoAFileOf99Hands   saving hand 100 into a file that holds hands 1 to 99;
//   SaveWithoutTheFsync          the same save with its fsync left out (the save's own cost);
//   KeyByKeyLikeBefore           the same keys written one at a time, each a whole replacement;
//   SettlementTickOnTheMainLoop  the longest tick of the main loop while the four results of a
//                                hand arrive, are settled, the board written and the record saved.
// Each reports, beside its time, the yardstick measured in the same iteration: one plain
// write + fsync + rename of the bytes the save leaves, and the ratio to it.
#include <benchmark/benchmark.h>

#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>

#include "../../tests/settlement/RecordSequence.h"
#include "../../tests/settlement/SettlementFixture.h"
#include "../../tests/table/TableTestSupport.h"
#include "core/IniFile.h"
#include "platform/Profile.h"
#include "core/MainLoop.h"
#include "game/ConnectGameFlow.h"
#include "game/ConnectSettlement.h"
#include "game/Dispatcher.h"
#include "game/HandRecord.h"
#include "table/ConnectTable.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

QByteArray ReadAll(const fs::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const fs::path& file, const QByteArray& bytes)
{
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) std::abort();
}

// The yardstick: the least any whole replacement of the file can cost.
double PlainReplaceMs(const fs::path& folder, const QByteArray& bytes)
{
    const fs::path temp = folder / ".yardstick.tmp";
    const fs::path target = folder / "yardstick";
    const auto t = Clock::now();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) != bytes.size() ||
        ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0)
        std::abort();
    return MsSince(t);
}

struct Bench {
    pexadu::test::TableClient t;
    pexadu::Client& client = t.client;
    fs::path folder;
    QByteArray ninetyNine;  // the file holding hands 1 to 99

    Bench()
    {
        std::random_device rd;
        folder = fs::current_path() / ("record-bench-" + std::to_string(rd()));
        fs::create_directories(folder);
        t.fake.services.programDir = folder;
        for (int step = 1; step <= 99; ++step) pexadu::SaveHandRecord(client, pexadu::test::FillBoardForStep(client, step));
        ninetyNine = ReadAll(file());
    }
    ~Bench() { fs::remove_all(folder); }
    fs::path file() const { return folder / pexadu::kHandRecordFile; }
};

void Report(benchmark::State& state, double ms, double yardstickMs, double maxMs = -1)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["ms"] = ms / n;
    state.counters["yardstick_ms"] = yardstickMs / n;
    state.counters["ratio"] = ms / yardstickMs;
    if (maxMs >= 0) state.counters["max_tick_ms"] = maxMs;
}

void SaveHandIntoAFileOf99Hands(benchmark::State& state)
{
    Bench b;
    double ms = 0, yardstick = 0;
    for (auto _ : state) {
        WriteAll(b.file(), b.ninetyNine);
        const std::int16_t hand = pexadu::test::FillBoardForStep(b.client, 100);
        const auto t = Clock::now();
        pexadu::SaveHandRecord(b.client, hand);
        const double one = MsSince(t);
        ms += one;
        state.SetIterationTime(one / 1000.0);
        yardstick += PlainReplaceMs(b.folder, ReadAll(b.file()));
    }
    state.counters["file_kib"] = static_cast<double>(ReadAll(b.file()).size()) / 1024.0;
    Report(state, ms, yardstick);
}
BENCHMARK(SaveHandIntoAFileOf99Hands)->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();

int NoSync(int) { return 0; }

// The same save with the fsync left out: what the save itself costs beside the disk's flush.
void SaveWithoutTheFsync(benchmark::State& state)
{
    Bench b;
    pexadu::ProfileFileOps ops = pexadu::realProfileFileOps();
    ops.fsync = &NoSync;
    double ms = 0, yardstick = 0;
    for (auto _ : state) {
        WriteAll(b.file(), b.ninetyNine);
        const std::int16_t hand = pexadu::test::FillBoardForStep(b.client, 100);
        const auto t = Clock::now();
        pexadu::WritePrivateProfileKeys(QStringLiteral("juNum:%1").arg(hand), pexadu::HandRecordSection(b.client),
                                        QString::fromStdString(b.file().string()), ops);
        const double one = MsSince(t);
        ms += one;
        state.SetIterationTime(one / 1000.0);
        yardstick += PlainReplaceMs(b.folder, ReadAll(b.file()));
    }
    Report(state, ms, yardstick);
}
BENCHMARK(SaveWithoutTheFsync)->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();

void KeyByKeyLikeBefore(benchmark::State& state)
{
    Bench b;
    pexadu::classIniFile ini;
    ini.INIFileName(QString::fromStdString(b.file().string()));
    double ms = 0, yardstick = 0;
    for (auto _ : state) {
        WriteAll(b.file(), b.ninetyNine);
        const std::int16_t hand = pexadu::test::FillBoardForStep(b.client, 100);
        const auto keys = pexadu::HandRecordSection(b.client);
        const auto t = Clock::now();
        for (const auto& [k, v] : keys) ini.WriteIniKey(QStringLiteral("juNum:%1").arg(hand), k, v);
        const double one = MsSince(t);
        ms += one;
        state.SetIterationTime(one / 1000.0);
        yardstick += PlainReplaceMs(b.folder, ReadAll(b.file()));
    }
    state.counters["keys"] = static_cast<double>(pexadu::HandRecordSection(b.client).size());
    Report(state, ms, yardstick);
}
BENCHMARK(KeyByKeyLikeBefore)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

void SettlementTickOnTheMainLoop(benchmark::State& state)
{
    Bench b;
    pexadu::Client& client = b.client;
    pexadu::test::LayOutTable(client);
    pexadu::InstallMainLoop(client);
    pexadu::ConnectTable(client);
    pexadu::ConnectGameFlow(client);
    pexadu::ConnectSettlement(client);
    client.game.LoggedIn = true;
    for (std::uint8_t s : {1, 2, 4, 8}) {
        pexadu::GameFrame f{};
        f[pexadu::frame::MsgNo] = 20;
        f[6] = 1;
        f[16] = f[168] = static_cast<std::uint8_t>('a' + s);
        f[48] = 'm';
        f[49] = '3';
        f[64] = 1;
        f[226] = s;
        pexadu::jiema(client, f);
    }
    client.core.TimerBong->setEnabled(true);
    double ms = 0, yardstick = 0, maxTick = 0;
    for (auto _ : state) {
        WriteAll(b.file(), b.ninetyNine);
        client.game.HandNumber = 99;
        client.game.InHand = true;
        const std::uint8_t places[] = {1, 2, 3, 4};
        std::vector<std::uint8_t> bytes;
        for (std::size_t i = 0; i < 4; ++i) {
            pexadu::test::ResultFields r;
            r.seatBit = static_cast<std::uint8_t>(1u << i);
            r.place = places[i];
            r.won = i == 0;
            r.subtotal = 100.0 * static_cast<double>(i + 1);
            r.finalAmount = 100.0 * static_cast<double>(i + 1);
            r.level = 5;
            for (int c = 0; c < static_cast<int>(i) * 3; ++c) r.cards.push_back(20 + c);
            const pexadu::GameFrame f = pexadu::test::ResultFrame(r);
            bytes.insert(bytes.end(), f.begin(), f.end());
        }
        const auto whole = Clock::now();
        b.t.fake.socket.deliver(bytes);
        for (int tick = 0; tick < 40; ++tick) {
            const auto t = Clock::now();
            b.t.fake.loop.advance(pexadu::TICK_MS);
            maxTick = std::max(maxTick, MsSince(t));
        }
        const double one = MsSince(whole);
        ms += one;
        state.SetIterationTime(one / 1000.0);
        if (client.game.HandNumber != 100) std::abort();  // the settlement did not complete
        yardstick += PlainReplaceMs(b.folder, ReadAll(b.file()));
        client.core.jobs.continueTimer.stop();
    }
    Report(state, ms, yardstick, maxTick);
    state.counters["max_tick_ratio"] = maxTick / (yardstick / static_cast<double>(state.iterations()));
}
BENCHMARK(SettlementTickOnTheMainLoop)->Iterations(20)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    pexadu::test::EnsureApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
