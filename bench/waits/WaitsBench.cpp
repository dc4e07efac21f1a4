// The CPU time a pumped wait uses on the real loop: it should block in the loop, not spin.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <ctime>

#include "core/Waits.h"
#include "platform/QtEventLoop.h"

namespace {

double ProcessCpuSeconds()
{
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Argument: the interval of a timer ticking meanwhile (the main loop's 50 ms), 0 for none.
void OneSecondWaitSeconds(benchmark::State& state)
{
    pexadu::QtEventLoop loop;
    auto timer = loop.createTimer();
    timer->onTick = [] {};
    timer->setInterval(static_cast<int>(state.range(0)));
    timer->setEnabled(true);
    double cpu = 0;
    for (auto _ : state) {
        const double before = ProcessCpuSeconds();
        pexadu::WaitSeconds(loop, 1.0f);
        cpu += ProcessCpuSeconds() - before;
    }
    state.counters["cpu_ms_per_wait"] = benchmark::Counter(cpu * 1000.0 / double(state.iterations()));
}
BENCHMARK(OneSecondWaitSeconds)->Arg(50)->Arg(0)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
