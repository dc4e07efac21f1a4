// The quick-phrase file "chat.ini" beside the program, loaded as the phrase window loads it:
//   LoadOf100000Keys       two sections of 50,000 phrases each (2.4 MB in GBK), the window's
//                          lists filled from them (at most 255 a list, as a frame numbers them);
//   LoadOf100000Sections   the two lists of three phrases after 100,000 other sections;
// against the yardstick measured in the same iteration: one plain read of the same bytes, their
// GBK decoding and their split into lines and keys ("ratio", the goal at most 2), and the read
// of the bytes alone ("ratio_to_read").
#include <benchmark/benchmark.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <vector>

#include "../../tests/table/TableTestSupport.h"
#include "client/Client.h"
#include "platform/Gbk.h"
#include "social/Huifu.h"

namespace {

using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

constexpr int kKeysPerList = 50000;

double MsSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

QByteArray ManyKeys()
{
    QString text;
    for (int list = 1; list <= 2; ++list) {
        text += QStringLiteral("[Phrase%1]\r\nnum=%2\r\n").arg(list).arg(kKeysPerList);
        for (int i = 1; i <= kKeysPerList; ++i) text += QStringLiteral("%1=第%1句快捷短语\r\n").arg(i);
    }
    return pexadu::toGbk(text);
}

QByteArray ManySections()
{
    QString text;
    for (int i = 1; i <= 100000; ++i) text += QStringLiteral("[其他%1]\r\n1=x\r\n").arg(i);
    for (int list = 1; list <= 2; ++list)
        text += QStringLiteral("[Phrase%1]\r\nnum=3\r\n1=你好\r\n2=快点\r\n3=谢谢\r\n").arg(list);
    return pexadu::toGbk(text);
}

std::size_t ReadOnly(const fs::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) std::abort();
    return static_cast<std::size_t>(f.readAll().size());
}

// The least a reader of every key can do: read the bytes, decode them, split lines and keys.
std::size_t PlainReadAndParse(const fs::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) std::abort();
    const QString text = pexadu::fromGbk(f.readAll());
    std::vector<std::pair<QStringView, QStringView>> keys;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0) keys.emplace_back(line.left(eq).trimmed(), line.mid(eq + 1).trimmed());
    }
    return keys.size();
}

void Load(benchmark::State& state, const QByteArray& bytes, int perList)
{
    pexadu::test::TableClient t;
    pexadu::Client& client = t.client;
    QTemporaryDir dir;
    client.sys.programDir = fs::path(dir.path().toStdString());
    const fs::path file = client.sys.programDir / pexadu::kPhraseFile;
    {
        QFile out(QString::fromStdString(file.string()));
        if (!out.open(QIODevice::WriteOnly)) std::abort();
        out.write(bytes);
    }
    double loadMs = 0, yardstickMs = 0, readMs = 0;
    for (auto _ : state) {
        client.social.huifu.reset();
        const auto t0 = Clock::now();
        const pexadu::HuifuModel& h = pexadu::HuifuWindow(client);
        const double load = MsSince(t0);
        if (h.List1.count() != perList || h.List2.count() != perList) std::abort();
        const auto t1 = Clock::now();
        benchmark::DoNotOptimize(PlainReadAndParse(file));
        yardstickMs += MsSince(t1);
        const auto t2 = Clock::now();
        benchmark::DoNotOptimize(ReadOnly(file));
        readMs += MsSince(t2);
        loadMs += load;
        state.SetIterationTime(load / 1000.0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["load_ms"] = loadMs / n;
    state.counters["yardstick_ms"] = yardstickMs / n;
    state.counters["read_ms"] = readMs / n;
    state.counters["ratio"] = loadMs / yardstickMs;
    state.counters["ratio_to_read"] = loadMs / readMs;
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(file));
}

void LoadOf100000Keys(benchmark::State& state) { Load(state, ManyKeys(), 255); }
BENCHMARK(LoadOf100000Keys)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void LoadOf100000Sections(benchmark::State& state) { Load(state, ManySections(), 3); }
BENCHMARK(LoadOf100000Sections)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

int main(int argc, char** argv)
{
    pexadu::test::EnsureApplication();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
