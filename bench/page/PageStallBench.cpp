// The window's loop while a real page view loads a page of 16 pictures from our page server on
// 127.0.0.1: the longest gap between ticks of a 50 ms timer on the window's thread, from the
// navigation to the document's completion, for a page of 16 addresses of each costly shape and,
// in the same run, a plain page of 16 banners as the yardstick. The view stands visible on a
// table, so that its pictures are laid out and painted as in the client.
//   Stall/<shape>   "longest_gap_ms" and "plain_longest_gap_ms": the longest gap of each page
//                   (one tick, 50 ms, when nothing stops the loop; the goal is a gap of at most
//                   two ticks, a loop never more than one tick late); "load_ms" and
//                   "plain_load_ms": navigation to document; "shown": the shape's pictures shown.
// A shape is one line of kShapes.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "bench/page/ConvertedPicture.h"
#include "platform/page/QtWebView.h"
#include "platform/WebView.h"
#include "tests/platform/PageServer.h"
#include "tests/support/CraftedPictures.h"

namespace {

using namespace pexadu::crafted;

constexpr int kPictures = 16;
constexpr int kTickMs = 50;


QByteArray Written(const QImage& picture, const char* format, bool progressive = false)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(85);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return buffer.data();
}

// A plain PNG of 1,024 x 1,024 behind as many zTXt chunks as fit in the 1 MiB a view takes.
QByteArray TextPng1024()
{
    const QByteArray plain = Written(AdvertBanner(1024, 1024), "PNG");
    const QByteArray text = TextChunk(7900 * 1000);
    QByteArray png = PngHead(plain);
    while (png.size() + text.size() + PngRest(plain).size() <= pexadu::webview::kMaxResourceBytes) png += text;
    return png + PngRest(plain);
}

// A progressive JPEG of 1,024 x 1,024 whose last scan comes again up to the twelve scans a view
// lets through at that size.
QByteArray ScansJpeg1024()
{
    const QByteArray jpeg = Written(AdvertBanner(1024, 1024).convertToFormat(QImage::Format_RGB32), "jpeg", true);
    const qsizetype last = jpeg.lastIndexOf("\xFF\xDA");
    if (last < 0) return {};
    const QByteArray scan = jpeg.mid(last, jpeg.size() - 2 - last);
    return jpeg.left(jpeg.size() - 2) + scan + scan + "\xFF\xD9";
}

// 16 bits a channel and Adam7: a slow decode of a legitimate picture.
QByteArray DeepInterlacedPng1024()
{
    return Converted(AdvertBanner(1024, 1024), {"-depth", "16", "-interlace", "PNG"}, "PNG64:deep.png");
}

// Decoded to its last row and then refused.
QByteArray LastRowMissingPng1024() { return PatternPng(1024, 1024, 8, 6, 1023); }
// A GIF of one pixel whose 1 MiB of LZW codes repeat the longest string: 2.8 billion pixels for a
// decoder that followed them all.
QByteArray LongestLzwStringsGif1() { return GifOfLongestLzwStrings(1, 1, 1 << 20); }

// One pixel whose zlib stream runs on with 1,000 MiB of zeros, deflated to about 1 MB.
QByteArray SurplusZerosPng1() { return PngWithSurplusZeros(1, 1, qint64(1000) << 20, 1); }

struct Shape {
    const char* name;
    QByteArray (*bytes)();
    const char* extension;
};

// The costly shapes, each on a page of 16 addresses.
const Shape kShapes[] = {
    {"PngTextChunks", TextPng1024, "png"},
    {"JpegTwelveScans1024", ScansJpeg1024, "jpg"},
    {"PngDeepInterlaced1024", DeepInterlacedPng1024, "png"},
    {"PngLastRowMissing1024", LastRowMissingPng1024, "png"},
    {"GifLongestLzwStrings1", LongestLzwStringsGif1, "gif"},
    {"PngSurplusZeros1", SurplusZerosPng1, "png"},
};

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write(bytes);
}

// A page of 16 addresses, each a file of its own with the bytes `picture` makes for it.
QString Page(pexadu::PageServer& server, const QString& name, const std::function<QByteArray(int)>& picture,
             const char* extension)
{
    QByteArray html = "<html><body><p>AD</p>";
    for (int k = 0; k < kPictures; ++k) {
        const QString file = QStringLiteral("%1-%2.%3").arg(name).arg(k).arg(extension);
        Write(server.folder.path() + "/" + file, picture(k));
        html += "<img src=\"" + file.toUtf8() + "\">";
    }
    Write(server.folder.path() + "/" + name + ".html", html + "</body></html>");
    return "/" + name + ".html";
}

struct Load {
    double longestGapMs = 0;
    double loadMs = 0;
    int shown = 0;
};

// Navigates the view and runs the loop until its document, with a 50 ms timer ticking.
Load Measure(pexadu::QtWebView& view, const QString& address)
{
    QEventLoop loop;
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(kTickMs);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    bool done = false;
    view.onDocumentComplete = [&] {
        done = true;
        loop.quit();
    };
    clock.start();
    tick.start();
    view.navigate(address);
    if (!done) loop.exec();
    const qint64 end = clock.nsecsElapsed();
    longest = std::max(longest, end - last);
    view.onDocumentComplete = nullptr;
    Load load;
    load.longestGapMs = double(longest) / 1e6;
    load.loadMs = double(end) / 1e6;
    for (const auto& [url, value] : view.browser().store) load.shown += !value.value<QImage>().isNull();
    return load;
}

struct Bench {
    pexadu::PageServer server;
    QWidget table;
    pexadu::QtWebViews views;
    pexadu::QtWebView& view = *static_cast<pexadu::QtWebView*>(views.view(1));
    QString plain;

    Bench()
    {
        table.resize(800, 600);
        table.show();
        views.attach(&table);
        view.place(0, 0, 185, 70);
        view.setVisible(true);
        plain = Page(
            server, "plain",
            [](int k) {
                const QImage banner = AdvertBanner(185, 70 + k);
                return k % 2 ? Written(banner.convertToFormat(QImage::Format_RGB32), "jpeg") : Written(banner, "PNG");
            },
            "img");
        server.start();
    }
};

Bench* bench = nullptr;

void Stall(benchmark::State& state, const Shape* shape)
{
    const QByteArray bytes = shape->bytes();
    if (bytes.isEmpty() || bytes.size() > pexadu::webview::kMaxResourceBytes) {
        state.SkipWithError("the shape cannot be made within the bytes a view takes");
        return;
    }
    const QString page = Page(bench->server, shape->name, [&](int) { return bytes; }, shape->extension);
    Load worst, plainWorst;
    double loadMs = 0, plainLoadMs = 0;
    for (auto _ : state) {
        const Load load = Measure(bench->view, bench->server.base + page);
        const Load plain = Measure(bench->view, bench->server.base + bench->plain);
        worst.longestGapMs = std::max(worst.longestGapMs, load.longestGapMs);
        plainWorst.longestGapMs = std::max(plainWorst.longestGapMs, plain.longestGapMs);
        loadMs += load.loadMs;
        plainLoadMs += plain.loadMs;
        worst.shown = load.shown;
        plainWorst.shown = plain.shown;
    }
    const double n = double(state.iterations());
    state.counters["bytes"] = double(bytes.size());
    state.counters["longest_gap_ms"] = worst.longestGapMs;
    state.counters["plain_longest_gap_ms"] = plainWorst.longestGapMs;
    state.counters["load_ms"] = loadMs / n;
    state.counters["plain_load_ms"] = plainLoadMs / n;
    state.counters["shown"] = worst.shown;
    state.counters["plain_shown"] = plainWorst.shown;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    Bench shared;
    if (shared.server.base.isEmpty()) return 1;
    bench = &shared;
    for (const Shape& shape : kShapes)
        benchmark::RegisterBenchmark((std::string("Stall/") + shape.name).c_str(), Stall, &shape)
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
