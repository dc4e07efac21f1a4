// What counting a JPEG's scans costs a page's picture: the walk over its markers against the
// decode it comes before, on the same bytes. Pictures of a pane's size and of the largest a view
// takes (1,024 x 1,024), baseline and progressive, written by Qt's own JPEG writer (libjpeg) from
// a picture with detail in it. The ratio of the two times is the figure: walk / decode.
#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <cstdio>

#include <benchmark/benchmark.h>

#include "platform/page/pictures/JpegScans.h"

namespace {

QByteArray Jpeg(int side, bool progressive)
{
    QImage picture(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) picture.setPixel(x, y, qRgb((x * 7) ^ y, (y * 3) ^ (x >> 1), (x + y) * 5));
    QPainter painter(&picture);
    painter.drawText(picture.rect(), Qt::AlignCenter | Qt::TextWordWrap, QString("AD ").repeated(200));
    painter.end();
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(85);
    writer.setProgressiveScanWrite(progressive);
    writer.write(picture);
    return buffer.data();
}

void Walk(benchmark::State& state)
{
    const QByteArray bytes = Jpeg(int(state.range(0)), state.range(1) != 0);
    int scans = 0;
    for (auto _ : state) {
        const auto count = pexadu::jpeg::CountScans(bytes, 64);
        scans = count.scans;
        benchmark::DoNotOptimize(count);
    }
    state.counters["scans"] = scans;
    state.counters["bytes"] = double(bytes.size());
}

void Decode(benchmark::State& state)
{
    const QByteArray bytes = Jpeg(int(state.range(0)), state.range(1) != 0);
    for (auto _ : state) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        benchmark::DoNotOptimize(reader.read());
    }
}

// {side, progressive}
BENCHMARK(Walk)->Args({185, 0})->Args({185, 1})->Args({1024, 0})->Args({1024, 1});
BENCHMARK(Decode)->Args({185, 0})->Args({185, 1})->Args({1024, 0})->Args({1024, 1});

}  // namespace

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
