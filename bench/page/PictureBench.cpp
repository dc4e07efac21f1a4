// A page's picture through the views' own path (DecodePagePicture): the costliest pictures we can
// make, each beside a plain picture of the same pixel size in the same run, so that the figures
// are ratios:
//   Worst/<shape>   "ratio": the shape's time over the plain picture's (the goal at most 3);
//                   "read_ms": one CRC-32 over the shape's bytes, the least any walk of them
//                   takes; "ratio_past_reading": the shape's time less that, over the plain's;
//                   "peak_kib" and "plain_peak_kib": the most memory each adds (in a child
//                   process, against one that does nothing); "peak_to_budget": the shape's peak
//                   over a page's whole pixel budget decoded (2,097,152 pixels of 4 bytes).
//   Reading/<shape> what one pass over the shape's bytes costs (a sum of them), against the
//                   plain picture's path ("read_to_plain"): the part of a shape's ratio over 3
//                   that its mere size accounts for.
//   Gate/<format>   what the gate costs a plain picture of 1,024 x 1,024: the walk alone over the
//                   whole path ("walk_to_decode"), and the whole path over Qt's decoder on the
//                   untouched file ("path_to_plain").
// The shapes: a PNG behind zTXt chunks up to the 1 MiB a view takes (each inflating to 7.9 MB
// if a decoder read it); a PNG of 16 bits a channel, interlaced, at the side limit; a JPEG of the
// most scans a view lets through at 1,024 and at 440 pixels a side, its last repeated; a GIF
// behind a megabyte of comment and application extensions; a PNG of 1 x 1 (and of 16 x 16) whose
// one zlib stream holds its rows and then 1,000 MiB of zeros, deflated to 1 MB, in one IDAT or
// over 4,000, beside the same picture without them; a GIF of 1 MiB whose LZW codes repeat the
// longest string the table holds (some 2.8 billion pixels if a decoder followed them all), on one
// pixel and on 16 x 16; a GIF of one pixel and 1 MiB whose empty control block Qt's decoder reads
// one byte apart, so that the next extension's sub-blocks are to it an image of the same codes; a
// PNG of 48 x 48 whose zlib header names a smaller window than its stream reaches, then 100 MiB of
// zeros; PNGs of one pixel behind or before empty deflate blocks (Worst for those the views show,
// WorstRefused, against a plain picture that shows, for those they refuse); the picture corpus's
// arithmetic-coded JPEG of 64 x 64 whose luma's AC band comes 13 times (refused), beside a plain
// JPEG of 64 x 64. Pictures are drawn here with Qt and ImageMagick (convert).
#include <benchmark/benchmark.h>

#include <malloc.h>
#include <sys/wait.h>
#include <zlib.h>
#include <unistd.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

#include "bench/page/ConvertedPicture.h"
#include "platform/page/pictures/GifBlocks.h"
#include "platform/page/pictures/JpegScans.h"
#include "platform/page/pictures/PagePicture.h"
#include "platform/page/pictures/PngChunks.h"
#include "platform/WebView.h"
#include "tests/support/CraftedPictures.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace pexadu::crafted;

constexpr qsizetype kPictureBytes = 1 << 20;
constexpr double kBudgetKib = 2.0 * 1024 * 1024 * 4 / 1024;

double MsOf(const std::function<void()>& job)
{
    const auto start = Clock::now();
    job();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A field of /proc/self/status in kB.
long StatusKib(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').front().toLong();
    return -1;
}

// The most memory a job adds, in KiB: run in a child process that first gives back the memory
// the allocator holds free and resets its peak resident size, so that every page the job takes
// counts.
long PeakKibOf(const std::function<void()>& job)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        malloc_trim(0);
        QFile reset("/proc/self/clear_refs");
        const bool ok = reset.open(QIODevice::WriteOnly) && reset.write("5") == 1;
        reset.close();
        const long before = StatusKib("VmRSS:");
        job();
        const long grown = ok ? StatusKib("VmHWM:") - before : -1;
        (void)!write(pipeEnds[1], &grown, sizeof grown);
        _exit(0);
    }
    close(pipeEnds[1]);
    long grown = -1;
    if (child > 0 && read(pipeEnds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
    close(pipeEnds[0]);
    if (child > 0) waitpid(child, nullptr, 0);
    return grown;
}

QByteArray PlainPng(int side) { return Encoded(AdvertBanner(side, side, QImage::Format_ARGB32), "PNG"); }

// The plain PNG behind as many zTXt chunks as fit in what a view takes.
QByteArray TextPng()
{
    const QByteArray plain = PlainPng(1024);
    const QByteArray text = TextChunk(7900 * 1000);
    QByteArray png = PngHead(plain);
    while (png.size() + text.size() + PngRest(plain).size() <= kPictureBytes) png += text;
    return png + PngRest(plain);
}

// 16 bits a channel take 8 bytes a pixel decoded, which the allocation limit lets in up to the side
// limit.
constexpr int kDeepSide = 1024;

QByteArray DeepInterlacedPng()
{
    return Converted(AdvertBanner(kDeepSide, kDeepSide, QImage::Format_ARGB32), {"-depth", "16", "-interlace", "PNG"},
                     "PNG64:deep.png");
}

QByteArray Jpeg(int side, bool progressive)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.setProgressiveScanWrite(progressive);
    writer.write(AdvertBanner(side, side, QImage::Format_RGB32));
    return buffer.data();
}

QByteArray ProgressiveJpeg1024();

// The last scan of a JPEG with the tables defined right before it, from its first table to the
// end of its entropy-coded data: a piece that can come again as it is.
QByteArray LastScanWithTables(const QByteArray& jpeg)
{
    const auto* d = reinterpret_cast<const unsigned char*>(jpeg.constData());
    qsizetype at = 2, tables = -1, piece = -1, end = -1;
    while (at + 4 <= jpeg.size() && d[at] == 0xFF && d[at + 1] != 0xD9) {
        const unsigned char code = d[at + 1];
        qsizetype next = at + 2 + ((qsizetype(d[at + 2]) << 8) | d[at + 3]);
        if (code == 0xDA) {
            // Entropy-coded data up to the next marker that is neither stuffing nor a restart.
            while (next + 1 < jpeg.size() &&
                   !(d[next] == 0xFF && d[next + 1] != 0 && (d[next + 1] < 0xD0 || d[next + 1] > 0xD7)))
                ++next;
            piece = tables >= 0 ? tables : at;
            end = next;
        }
        tables = code == 0xC4 ? (tables >= 0 ? tables : at) : -1;
        at = next;
    }
    return piece < 0 ? QByteArray() : jpeg.mid(piece, end - piece);
}

// A progressive JPEG whose last scan comes again up to the most scans a view lets through at
// that size (the walk's 64, fewer where scans times pixels would pass the views' budget), or up to
// the 1 MiB a view takes.
QByteArray ScansJpeg(int side)
{
    const int most = int(std::min<qint64>(pexadu::webview::kMaxPictureScans,
                                          pexadu::webview::kMaxPictureScanPixels / (qint64(side) * side)));
    const QByteArray jpeg = Jpeg(side, true);
    const QByteArray scan = LastScanWithTables(jpeg);
    QByteArray out = jpeg.left(jpeg.size() - 2);
    for (int k = pexadu::jpeg::CountScans(jpeg, 1000).scans; k < most && out.size() + scan.size() + 2 <= kPictureBytes; ++k)
        out += scan;
    return out + "\xFF\xD9";
}
QByteArray ScansJpeg1024() { return ScansJpeg(1024); }
QByteArray ScansJpeg440() { return ScansJpeg(440); }
QByteArray ProgressiveJpeg440() { return Jpeg(440, true); }
QByteArray PlainJpeg64() { return Jpeg(64, false); }

// As committed: cjpeg wrote it (fuzz/picture/make-corpus), as Qt's writer has no arithmetic coding.
QByteArray ArithmeticJpeg64()
{
    QFile file(PEXADU_SOURCE_DIR "/fuzz/picture/corpus/jpeg-arithmetic-64x64-luma-sent-13-times.jpg");
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
QByteArray PlainJpeg440() { return Jpeg(440, false); }

QByteArray PlainGif(int side) { return Converted(AdvertBanner(side, side, QImage::Format_ARGB32), {}, "banner.gif"); }

QByteArray ExtendedGif()
{
    const QByteArray plain = PlainGif(1024);
    const QByteArray head = GifHead(plain);
    QByteArray gif = head;
    const qsizetype room = kPictureBytes - plain.size();
    gif += GifExtension('\xFE', QByteArray(room / 2 - 16, 'c'));
    gif += GifExtension('\xFF', "XMP DataXMP" + QByteArray(room / 2 - 64, 'x'));
    return gif + plain.mid(head.size());
}

QByteArray LongestStringsGif1() { return GifOfLongestLzwStrings(1, 1, kPictureBytes); }
QByteArray LongestStringsGif16() { return GifOfLongestLzwStrings(16, 16, kPictureBytes); }
QByteArray MisreadControlGif() { return GifOfMisreadControl(kPictureBytes); }
QByteArray PlainGif1() { return PlainGif(1); }
QByteArray PlainGif16() { return PlainGif(16); }

QImage DecodeOnAPage(const QByteArray& bytes)
{
    qint64 left = 2 * 1024 * 1024;
    return pexadu::DecodePagePicture(bytes, left);
}

void Measure(benchmark::State& state, const QByteArray& hostile, const QByteArray& yardstick, int side);

// The shape against the plain picture, alternately, through the views' path.
void Worst(benchmark::State& state, QByteArray (*shape)(), QByteArray (*plain)())
{
    const QByteArray hostile = shape();
    const QByteArray yardstick = plain();
    const QImage shown = DecodeOnAPage(hostile);
    const QImage plainShown = DecodeOnAPage(yardstick);
    if (shown.size() != plainShown.size()) {
        state.SkipWithError("the shape and the plain picture do not show alike");
        return;
    }
    Measure(state, hostile, yardstick, shown.width());
}

// The same for a shape the views refuse, against the plain picture that shows.
void WorstRefused(benchmark::State& state, QByteArray (*shape)(), QByteArray (*plain)())
{
    const QByteArray hostile = shape();
    const QByteArray yardstick = plain();
    const QImage plainShown = DecodeOnAPage(yardstick);
    if (!DecodeOnAPage(hostile).isNull() || plainShown.isNull()) {
        state.SkipWithError("the shape shows, or the plain picture does not");
        return;
    }
    Measure(state, hostile, yardstick, plainShown.width());
}

void Measure(benchmark::State& state, const QByteArray& hostile, const QByteArray& yardstick, int side)
{
    const auto decode = DecodeOnAPage;
    double hostileMs = 0, plainMs = 0;
    for (auto _ : state) {
        hostileMs += MsOf([&] { benchmark::DoNotOptimize(decode(hostile)); });
        plainMs += MsOf([&] { benchmark::DoNotOptimize(decode(yardstick)); });
    }
    const double n = double(state.iterations());
    // The reading of the shape's bytes alone, as a yardstick of its own: one CRC-32 over them, as
    // every walk takes of each chunk.
    double readMs = 0;
    for (int k = 0; k < state.iterations(); ++k)
        readMs += MsOf([&] {
            benchmark::DoNotOptimize(crc32(0, reinterpret_cast<const Bytef*>(hostile.constData()), uInt(hostile.size())));
        });
    const long peak = PeakKibOf([&] { benchmark::DoNotOptimize(decode(hostile)); });
    state.counters["bytes"] = double(hostile.size());
    state.counters["side"] = side;
    state.counters["shape_ms"] = hostileMs / n;
    state.counters["plain_ms"] = plainMs / n;
    state.counters["ratio"] = hostileMs / plainMs;
    state.counters["read_ms"] = readMs / n;
    state.counters["ratio_past_reading"] = std::max(0.0, hostileMs - readMs) / plainMs;
    state.counters["peak_kib"] = double(peak);
    state.counters["plain_peak_kib"] = double(PeakKibOf([&] { benchmark::DoNotOptimize(decode(yardstick)); }));
    state.counters["peak_to_budget"] = double(peak) / kBudgetKib;
}

// One pass over the shape's bytes against the plain picture's path, alternately.
void Reading(benchmark::State& state, QByteArray (*shape)(), QByteArray (*plain)())
{
    const QByteArray hostile = shape();
    const QByteArray yardstick = plain();
    double readMs = 0, plainMs = 0;
    for (auto _ : state) {
        readMs += MsOf([&] {
            unsigned sum = 0;
            for (const char c : hostile) sum += static_cast<unsigned char>(c);
            benchmark::DoNotOptimize(sum);
        });
        plainMs += MsOf([&] {
            qint64 left = 2 * 1024 * 1024;
            benchmark::DoNotOptimize(pexadu::DecodePagePicture(yardstick, left));
        });
    }
    const double n = double(state.iterations());
    state.counters["bytes"] = double(hostile.size());
    state.counters["read_ms"] = readMs / n;
    state.counters["plain_ms"] = plainMs / n;
    state.counters["read_to_plain"] = readMs / plainMs;
}

// The rows and then 1,000 MiB of zeros: a file of about 1 MB.
constexpr qint64 kSurplusZeros = qint64(1000) << 20;
QByteArray SurplusPng1() { return PngWithSurplusZeros(1, 1, kSurplusZeros, 1); }
QByteArray SurplusPng1Over4000() { return PngWithSurplusZeros(1, 1, kSurplusZeros, 4000); }
QByteArray SurplusPng16() { return PngWithSurplusZeros(16, 16, kSurplusZeros, 1); }
QByteArray PlainSurplusPng1() { return PngWithSurplusZeros(1, 1, 0, 1); }
QByteArray PlainSurplusPng16() { return PngWithSurplusZeros(16, 16, 0, 1); }

// The PNG of 48 x 48 whose zlib header names a window of 256 bytes and whose stream reaches 588
// back, then runs on with 100 MiB of zeros; and 1 x 1 PNGs whose streams hold empty blocks (that
// build full tables, or of fixed codes), 64 KiB or 1 MiB of them, ahead of the pixel (refused) or
// after it (shown).
QByteArray WindowPngSurplus() { return WindowPng(qint64(100) << 20); }
QByteArray PlainWindowPng() { return WindowPng(0); }
QByteArray EmptyTablesAhead64KiB()
{
    return PngOfEmptyBlocks(1, 1, EmptyBlock::Dynamic, EmptyBlocksIn(EmptyBlock::Dynamic, 64 << 10));
}
QByteArray EmptyTablesAhead1MiB()
{
    return PngOfEmptyBlocks(1, 1, EmptyBlock::Dynamic, EmptyBlocksIn(EmptyBlock::Dynamic, kPictureBytes - 128));
}
QByteArray EmptyFixedAhead1MiB()
{
    return PngOfEmptyBlocks(1, 1, EmptyBlock::Fixed, EmptyBlocksIn(EmptyBlock::Fixed, kPictureBytes - 128));
}
QByteArray EmptyTablesAfter1MiB()
{
    return PngOfEmptyBlocks(1, 1, EmptyBlock::Dynamic, EmptyBlocksIn(EmptyBlock::Dynamic, kPictureBytes - 128), true);
}

QByteArray PlainPng1024() { return PlainPng(1024); }
QByteArray PlainPngDeep() { return PlainPng(kDeepSide); }
QByteArray PlainJpeg1024() { return Jpeg(1024, false); }
QByteArray ProgressiveJpeg1024() { return Jpeg(1024, true); }
QByteArray PlainGif1024() { return PlainGif(1024); }

// The walk alone, the whole path and Qt's decoder on the untouched file, on a plain picture.
void Gate(benchmark::State& state, QByteArray (*plain)(), const char* format)
{
    const QByteArray bytes = plain();
    const auto walk = [&] {
        if (format == QByteArrayView("png")) return pexadu::pngwalk::WriteAfresh(bytes, 1024, 1 << 21).written.size();
        if (format == QByteArrayView("gif")) return pexadu::gifwalk::WriteAfresh(bytes).written.size();
        return pexadu::jpeg::KeepDrawingSegments(bytes, 64).kept.size();
    };
    double walkMs = 0, pathMs = 0, decodeMs = 0;
    for (auto _ : state) {
        walkMs += MsOf([&] { benchmark::DoNotOptimize(walk()); });
        pathMs += MsOf([&] {
            qint64 left = 2 * 1024 * 1024;
            benchmark::DoNotOptimize(pexadu::DecodePagePicture(bytes, left));
        });
        decodeMs += MsOf([&] { benchmark::DoNotOptimize(QImage::fromData(bytes, format)); });
    }
    state.counters["bytes"] = double(bytes.size());
    state.counters["walk_ms"] = walkMs / double(state.iterations());
    state.counters["walk_to_decode"] = walkMs / decodeMs;
    state.counters["path_to_plain"] = pathMs / decodeMs;
}

BENCHMARK_CAPTURE(Worst, PngTextChunks, TextPng, PlainPng1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Worst, PngDeepInterlaced, DeepInterlacedPng, PlainPngDeep)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Worst, JpegMostScans1024, ScansJpeg1024, PlainJpeg1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Worst, JpegMostScans1024AgainstProgressive, ScansJpeg1024, ProgressiveJpeg1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Worst, JpegMostScans440, ScansJpeg440, PlainJpeg440)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Worst, JpegMostScans440AgainstProgressive, ScansJpeg440, ProgressiveJpeg440)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WorstRefused, JpegArithmetic64, ArithmeticJpeg64, PlainJpeg64)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Worst, GifExtensions, ExtendedGif, PlainGif1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Worst, GifLongestLzwStrings1, LongestStringsGif1, PlainGif1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Worst, GifLongestLzwStrings16, LongestStringsGif16, PlainGif16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Worst, GifControlReadOneByteApart, MisreadControlGif, PlainGif1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Reading, GifControlReadOneByteApart, MisreadControlGif, PlainGif1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Worst, PngSurplus1, SurplusPng1, PlainSurplusPng1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Worst, PngSurplus1Over4000Idats, SurplusPng1Over4000, PlainSurplusPng1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Worst, PngSurplus16, SurplusPng16, PlainSurplusPng16)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Worst, PngWindow48, WindowPngSurplus, PlainWindowPng)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WorstRefused, PngEmptyTablesAhead64KiB, EmptyTablesAhead64KiB, PlainSurplusPng1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WorstRefused, PngEmptyTablesAhead1MiB, EmptyTablesAhead1MiB, PlainSurplusPng1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(WorstRefused, PngEmptyFixedAhead1MiB, EmptyFixedAhead1MiB, PlainSurplusPng1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Worst, PngEmptyTablesAfter1MiB, EmptyTablesAfter1MiB, PlainSurplusPng1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Gate, Png, PlainPng1024, "png")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Gate, Jpeg, PlainJpeg1024, "jpeg")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Gate, Gif, PlainGif1024, "gif")->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
