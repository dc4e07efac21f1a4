// What a frame's worth of text costs: a chat line of 100 characters (the most a frame carries)
// to GBK, a 244-byte body back to text, and one list line laid out; each with a codec kept for
// the run and with a codec opened for the one call.
#include "core/TextHelpers.h"
#include "platform/Gbk.h"

#include <benchmark/benchmark.h>

namespace {

QString chatLine()
{
    return QStringLiteral("欢迎进入 Pexadu! ") + QStringLiteral("中文字符").repeated(21);
}

void EncodeChatLineKeptCodec(benchmark::State& state)
{
    const QString text = chatLine().left(100);
    pexadu::GbkCodec codec;
    for (auto _ : state) benchmark::DoNotOptimize(codec.encode(text));
}
BENCHMARK(EncodeChatLineKeptCodec);

void EncodeChatLineCodecPerCall(benchmark::State& state)
{
    const QString text = chatLine().left(100);
    for (auto _ : state) benchmark::DoNotOptimize(pexadu::toGbk(text));
}
BENCHMARK(EncodeChatLineCodecPerCall);

void DecodeBodyKeptCodec(benchmark::State& state)
{
    const QByteArray body = pexadu::toGbk(chatLine()).left(244);
    pexadu::GbkCodec codec;
    for (auto _ : state) benchmark::DoNotOptimize(codec.decode(body));
}
BENCHMARK(DecodeBodyKeptCodec);

void DecodeBodyCodecPerCall(benchmark::State& state)
{
    const QByteArray body = pexadu::toGbk(chatLine()).left(244);
    for (auto _ : state) benchmark::DoNotOptimize(pexadu::fromGbk(body));
}
BENCHMARK(DecodeBodyCodecPerCall);

void OpenAndCloseCodec(benchmark::State& state)
{
    for (auto _ : state) {
        pexadu::GbkCodec codec;
        benchmark::DoNotOptimize(&codec);
    }
}
BENCHMARK(OpenAndCloseCodec);

void WrapChatLineAtWidth44(benchmark::State& state)
{
    const QString text = chatLine();
    for (auto _ : state) {
        std::vector<QString> lines;
        pexadu::WrapTextIntoList(lines, text, 44);
        benchmark::DoNotOptimize(lines.data());
    }
}
BENCHMARK(WrapChatLineAtWidth44);

}  // namespace
