// The record file "info.varlo" at a settlement, in a folder beside the benchmark (a real disk,
// as the program's folder is):
//   SaveHandIntoAFileOf99Hands   saving hand 100 into a file that holds hands 1 to 99;
//   SaveHandOverHand100          saving hand 100 again into the file that holds hands 1 to 100
//                                (a new sitting numbers its hands from 1 again);
//   SaveWithoutTheFsync          the first save with its fsync left out (the save's own cost);
//   KeyByKeyLikeBefore           the same keys written one at a time, each a whole replacement;
//   SettlementTickOnTheMainLoop  the longest tick of the main loop while the four results of a
//                                hand arrive, are settled, the board written and the record saved;
//   SettlementWithTheTableWindow the same with the real table window shown: the longest tick, and
//                                the longest catching up of the window with the model (the
//                                window's follow just before the loop waits, and the repaints).
// (The real client's settlement, as a whole process, is bench/record/settlement_bench; this
// program writes its record file of 100 hands with --write-record-file FOLDER.)
// Each reports, beside its time, two yardsticks measured in the same iteration: one plain
// write + fsync + rename of the bytes the save leaves ("yardstick"), and the fsync alone of a
// freshly written file of those bytes ("fsync"), and the ratios to them. Before each timed step
// the folder is synced, so no step pays for the flush of another's writes (the file on disk
// was written by the hand before, long since flushed).
#include <benchmark/benchmark.h>

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>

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
#include "social/ScoreBoard.h"
#include "table/ConnectTable.h"
#include "table/MainFormWindow.h"
#include "table/Browsers.h"
#include "table/FunctionButtons.h"
#include "table/Keys.h"
#include "game/RoomNotices.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

QByteArray ReadAll(const fs::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Everything written on the folder's file system so far reaches the disk, its journal included,
// so that the next timed step flushes only what it writes itself.
void SettleFolder(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0 || ::syncfs(fd) != 0 || ::fsync(fd) != 0 || ::close(fd) != 0) std::abort();
}

// The file as the hand before left it: written and flushed.
void WriteSettled(const fs::path& file, const QByteArray& bytes)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) != bytes.size() ||
        ::fsync(fd) != 0 || ::close(fd) != 0)
        std::abort();
    SettleFolder(file.parent_path());
}

// The yardstick: the least any whole replacement of the file can cost.
double PlainReplaceMs(const fs::path& folder, const QByteArray& bytes)
{
    SettleFolder(folder);
    const fs::path temp = folder / ".yardstick.tmp";
    const fs::path target = folder / "yardstick";
    const auto t = Clock::now();
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) != bytes.size() ||
        ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename(temp.c_str(), target.c_str()) != 0)
        std::abort();
    return MsSince(t);
}

// The disk's own part: the fsync alone of a new file holding the bytes.
double FsyncAloneMs(const fs::path& folder, const QByteArray& bytes)
{
    SettleFolder(folder);
    const fs::path file = folder / ".fsync.tmp";
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())) != bytes.size())
        std::abort();
    const auto t = Clock::now();
    if (::fsync(fd) != 0) std::abort();
    const double ms = MsSince(t);
    if (::close(fd) != 0 || ::unlink(file.c_str()) != 0) std::abort();
    return ms;
}

// Both yardsticks of one iteration, for the file the step left.
struct Yardsticks {
    double replaceMs = 0;
    double fsyncMs = 0;
    void measure(const fs::path& folder, const QByteArray& bytes)
    {
        replaceMs += PlainReplaceMs(folder, bytes);
        fsyncMs += FsyncAloneMs(folder, bytes);
    }
};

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

void Report(benchmark::State& state, double ms, const Yardsticks& y)
{
    const double n = static_cast<double>(state.iterations());
    state.counters["ms"] = ms / n;
    state.counters["yardstick_ms"] = y.replaceMs / n;
    state.counters["fsync_ms"] = y.fsyncMs / n;
    state.counters["ratio"] = ms / y.replaceMs;
    state.counters["ratio_fsync"] = ms / y.fsyncMs;
}

// A longest time against the iterations' mean yardsticks.
void ReportLongest(benchmark::State& state, const char* name, double maxMs, const Yardsticks& y)
{
    const double n = static_cast<double>(state.iterations());
    const std::string base(name);
    state.counters[base + "_ms"] = maxMs;
    state.counters[base + "_ratio"] = maxMs / (y.replaceMs / n);
    state.counters[base + "_ratio_fsync"] = maxMs / (y.fsyncMs / n);
}

// Each iteration puts the file back to bytes, fills the board for the step and times the save
// alone.
void TimeSaves(benchmark::State& state, Bench& b, const QByteArray& bytes, int step,
               int hands = pexadu::test::kRecordSequenceHands)
{
    double ms = 0;
    Yardsticks y;
    for (auto _ : state) {
        WriteSettled(b.file(), bytes);
        const std::int16_t hand = pexadu::test::FillBoardForStep(b.client, step, hands);
        const auto t = Clock::now();
        pexadu::SaveHandRecord(b.client, hand);
        const double one = MsSince(t);
        ms += one;
        state.SetIterationTime(one / 1000.0);
        y.measure(b.folder, ReadAll(b.file()));
    }
    state.counters["file_kib"] = static_cast<double>(ReadAll(b.file()).size()) / 1024.0;
    Report(state, ms, y);
}

void SaveHandIntoAFileOf99Hands(benchmark::State& state)
{
    Bench b;
    TimeSaves(state, b, b.ninetyNine, 100);
}
BENCHMARK(SaveHandIntoAFileOf99Hands)->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();

void SaveHandOverHand100(benchmark::State& state)
{
    Bench b;
    pexadu::SaveHandRecord(b.client, pexadu::test::FillBoardForStep(b.client, 100));
    const QByteArray hundred = ReadAll(b.file());
    TimeSaves(state, b, hundred, 200, 100);  // hand 100 again, with other lines of other lengths
}
BENCHMARK(SaveHandOverHand100)->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();

int NoSync(int) { return 0; }

// The same save with the fsync left out: what the save itself costs beside the disk's flush.
void SaveWithoutTheFsync(benchmark::State& state)
{
    Bench b;
    pexadu::ProfileFileOps ops = pexadu::realProfileFileOps();
    ops.fsync = &NoSync;
    double ms = 0;
    Yardsticks y;
    for (auto _ : state) {
        WriteSettled(b.file(), b.ninetyNine);
        const std::int16_t hand = pexadu::test::FillBoardForStep(b.client, 100);
        const auto t = Clock::now();
        pexadu::WritePrivateProfileKeys(QStringLiteral("juNum:%1").arg(hand), pexadu::HandRecordSection(b.client),
                                        QString::fromStdString(b.file().string()), ops);
        const double one = MsSince(t);
        ms += one;
        state.SetIterationTime(one / 1000.0);
        y.measure(b.folder, ReadAll(b.file()));
    }
    Report(state, ms, y);
}
BENCHMARK(SaveWithoutTheFsync)->Iterations(30)->Unit(benchmark::kMillisecond)->UseManualTime();

void KeyByKeyLikeBefore(benchmark::State& state)
{
    Bench b;
    pexadu::classIniFile ini;
    ini.INIFileName(QString::fromStdString(b.file().string()));
    double ms = 0;
    Yardsticks y;
    for (auto _ : state) {
        WriteSettled(b.file(), b.ninetyNine);
        const std::int16_t hand = pexadu::test::FillBoardForStep(b.client, 100);
        const auto keys = pexadu::HandRecordSection(b.client);
        const auto t = Clock::now();
        for (const auto& [k, v] : keys) ini.WriteIniKey(QStringLiteral("juNum:%1").arg(hand), k, v);
        const double one = MsSince(t);
        ms += one;
        state.SetIterationTime(one / 1000.0);
        y.measure(b.folder, ReadAll(b.file()));
    }
    state.counters["keys"] = static_cast<double>(pexadu::HandRecordSection(b.client).size());
    Report(state, ms, y);
}
BENCHMARK(KeyByKeyLikeBefore)->Iterations(3)->Unit(benchmark::kMillisecond)->UseManualTime();

// Hands 100 and on settled on the main loop of a seated client: each iteration the four results
// arrive in one read and the loop runs 40 ticks. With the window, the table window is shown and,
// after each tick, catches up as the real loop makes it: its follow of the model just before the
// loop waits, then the posted repaints.
void RunSettlements(benchmark::State& state, bool window)
{
    Bench b;
    pexadu::Client& client = b.client;
    pexadu::test::LayOutTable(client);
    pexadu::InstallMainLoop(client);
    pexadu::ConnectTable(client);
    pexadu::InstallFunctionButtons(client);
    pexadu::ConnectKeys(client);
    pexadu::ConnectBrowsers(client);
    pexadu::ConnectGameFlow(client);
    pexadu::ConnectRoomNotices(client);
    pexadu::ConnectSettlement(client);
    if (window) pexadu::ShowMainForm(client);
    QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
    const auto catchUp = [&] {
        if (!window) return;
        emit dispatcher->aboutToBlock();
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    };
    catchUp();
    client.core.LoggedIn = true;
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
    catchUp();
    double ms = 0, maxTick = 0, maxFollow = 0, maxBoth = 0;
    Yardsticks y;
    for (auto _ : state) {
        WriteSettled(b.file(), b.ninetyNine);
        client.core.HandNumber = 99;
        client.core.InHand = true;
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
            const double tickMs = MsSince(t);
            const auto f = Clock::now();
            catchUp();
            const double followMs = MsSince(f);
            maxTick = std::max(maxTick, tickMs);
            maxFollow = std::max(maxFollow, followMs);
            maxBoth = std::max(maxBoth, tickMs + followMs);
        }
        const double one = MsSince(whole);
        ms += one;
        state.SetIterationTime(one / 1000.0);
        if (client.core.HandNumber != 100) std::abort();  // the settlement did not complete
        y.measure(b.folder, ReadAll(b.file()));
        client.core.jobs.continueTimer.stop();
        pexadu::HideScore(client);
        catchUp();
    }
    Report(state, ms, y);
    ReportLongest(state, "max_tick", maxTick, y);
    if (window) {
        ReportLongest(state, "max_follow", maxFollow, y);
        ReportLongest(state, "max_tick_and_follow", maxBoth, y);
    }
}

void SettlementTickOnTheMainLoop(benchmark::State& state) { RunSettlements(state, false); }
BENCHMARK(SettlementTickOnTheMainLoop)->Iterations(20)->Unit(benchmark::kMillisecond)->UseManualTime();

void SettlementWithTheTableWindow(benchmark::State& state) { RunSettlements(state, true); }
BENCHMARK(SettlementWithTheTableWindow)->Iterations(20)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

int main(int argc, char** argv)
{
    pexadu::test::EnsureApplication();
    // --write-record-file FOLDER: the record file of hands 1 to 100 written into FOLDER by the
    // client's own writer, for the settlement benchmark of the real client.
    if (argc == 3 && std::string(argv[1]) == "--write-record-file") {
        pexadu::test::TableClient t;
        t.fake.services.programDir = fs::path(argv[2]);
        for (int step = 1; step <= 100; ++step) pexadu::SaveHandRecord(t.client, pexadu::test::FillBoardForStep(t.client, step, 100));
        return fs::exists(fs::path(argv[2]) / pexadu::kHandRecordFile) ? 0 : 1;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
