// The control's GIF decoding against giflib's, side by side on the same files: bytes of GIF in,
// the colour indices of every frame out (no composition, no colours). Throughput is counted in
// bytes of GIF read per second and in pixels decoded. "control-kept" loads the file over and over
// with one decoder object, which keeps its buffers between loads (steady state); "control-fresh"
// makes a new decoder for every load, as a control that loads one picture once does; giflib
// allocates as it always does. "faults/load" beside each figure counts the page faults a load
// costs, so that a figure dominated by first-touch faults shows as such.
#include "GifAnimation.h"
#include "GifReader.h"

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<std::uint8_t> readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct Memory {
    const std::vector<std::uint8_t>* bytes;
    std::size_t pos;
};

int readMemory(GifFileType* gif, GifByteType* out, int n)
{
    auto* m = static_cast<Memory*>(gif->UserData);
    const std::size_t take = std::min<std::size_t>(m->bytes->size() - m->pos, static_cast<std::size_t>(n));
    std::memcpy(out, m->bytes->data() + m->pos, take);
    m->pos += take;
    return static_cast<int>(take);
}

// giflib's whole-file read: every frame's indices in SavedImages (de-interlaced).
std::size_t decodeWithGiflib(const std::vector<std::uint8_t>& bytes)
{
    Memory memory{&bytes, 0};
    int error = 0;
    GifFileType* gif = DGifOpen(&memory, readMemory, &error);
    if (!gif) return 0;
    std::size_t pixels = 0;
    if (DGifSlurp(gif) == GIF_OK) {
        for (int i = 0; i < gif->ImageCount; ++i) {
            const SavedImage& s = gif->SavedImages[i];
            pixels += static_cast<std::size_t>(s.ImageDesc.Width) * s.ImageDesc.Height;
            benchmark::DoNotOptimize(s.RasterBits[0]);
        }
    }
    DGifCloseFile(gif, &error);
    return pixels;
}

std::size_t countPixels(const pexadu::gif::GifAnimation& animation)
{
    std::size_t pixels = 0;
    for (int k = 1; k <= animation.frameCount(); ++k) {
        pixels += static_cast<std::size_t>(animation.frame(k).width) * animation.frame(k).height;
        benchmark::DoNotOptimize(animation.indices(k)[0]);
    }
    return pixels;
}

// The control's read and build: every frame's indices in the frame store, reading the caller's
// bytes in place, into the store of the previous load: one decoder reused between loads.
std::size_t decodeWithControl(const std::vector<std::uint8_t>& bytes)
{
    static pexadu::gif::GifAnimation animation;
    if (!animation.loadKept(std::span<const std::uint8_t>(bytes), {})) return 0;
    return countPixels(animation);
}

// The same with a new decoder for every load: nothing kept from the load before.
std::size_t decodeWithFreshControl(const std::vector<std::uint8_t>& bytes)
{
    pexadu::gif::GifAnimation animation;
    if (!animation.loadKept(std::span<const std::uint8_t>(bytes), {})) return 0;
    return countPixels(animation);
}

long minorFaults()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt;
}

template <std::size_t (*Decode)(const std::vector<std::uint8_t>&)>
void run(benchmark::State& state, const std::string& path)
{
    const auto bytes = readFile(path);
    if (bytes.empty()) {
        state.SkipWithError(("cannot read " + path).c_str());
        return;
    }
    // One load outside the measurement: the steady state starts with the buffers in place.
    std::size_t pixels = Decode(bytes);
    if (pixels == 0) {
        state.SkipWithError("the file did not decode");
        return;
    }
    pixels = 0;
    const long faultsBefore = minorFaults();
    for (auto _ : state) pixels += Decode(bytes);
    const long faults = minorFaults() - faultsBefore;
    state.counters["faults/load"] =
        benchmark::Counter(static_cast<double>(faults) / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(pixels), benchmark::Counter::kIsRate);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string dir = argc > 1 && argv[argc - 1][0] != '-' ? argv[--argc] : PEXADU_GIF_BENCH_FILES;
    const char* files[] = {"bench-photo-anim.gif", "bench-noise-256.gif", "bench-interlaced.gif",
                           "bench-flat-cartoon.gif", "bench-gifsicle-O3.gif"};
    for (const char* name : files) {
        const std::string path = dir + "/" + name;
        benchmark::RegisterBenchmark((std::string("giflib/") + name).c_str(), run<decodeWithGiflib>, path);
        benchmark::RegisterBenchmark((std::string("control-kept/") + name).c_str(), run<decodeWithControl>, path);
        benchmark::RegisterBenchmark((std::string("control-fresh/") + name).c_str(), run<decodeWithFreshControl>, path);
    }
    std::printf("control-kept: one decoder reused between loads (its buffers kept); control-fresh: a new decoder "
                "for every load\n");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
