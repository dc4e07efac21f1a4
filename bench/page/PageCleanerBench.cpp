// The page cleaner on the pages whose parse grows with the square of their size, each at the
// body cap (1 MiB), against a plain page of the same size measured in the same iteration:
//   Clean/<shape>   the cleaner alone ("ratio": the shape's time over the plain page's; the goal
//                   at most 3);
//   Shown/<shape>   the cleaner, then the clean page shown in a pane's browser (185 x 70), laid
//                   out and painted, as the window's thread does it ("ratio" likewise);
//   PlainPage       what a plain page costs: the cleaner against a bare parse of the same bytes
//                   by libxml2 ("clean_to_parse"), showing and painting its clean page against
//                   that of a small banner ("shown_to_banner"; "laid_out_to_banner" without the
//                   cleaning: its clean page's layout and paint alone), and the most memory cleaning
//                   adds ("clean_peak_kib") beside what the bare parse adds.
// Run it on two trees to see what a change cost a plain page: the yardsticks stay the same.
#include <benchmark/benchmark.h>

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

#include "platform/page/QtWebView.h"
#include "platform/page/QtWebViewCleaner.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr qsizetype kPageBytes = 1 << 20;

double MsOf(const std::function<void()>& job)
{
    const auto start = Clock::now();
    job();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The most memory a job adds, in KiB: run in a child process, whose peak resident size is set
// against that of a child that does nothing (both start as copies of this process).
long PeakKibOf(const std::function<void()>& job)
{
    const auto childPeak = [](const std::function<void()>& work) -> long {
        const pid_t child = fork();
        if (child == 0) {
            work();
            _exit(0);
        }
        int status = 0;
        rusage usage{};
        if (child < 0 || wait4(child, &status, 0, &usage) != child) return 0;
        return usage.ru_maxrss;
    };
    return childPeak(job) - childPeak([] {});
}

QByteArray Filled(const QByteArray& head, const std::function<QByteArray(int)>& piece, const QByteArray& tail = {})
{
    QByteArray page = head;
    for (int k = 0; page.size() < kPageBytes - tail.size(); ++k) page += piece(k);
    page.truncate(kPageBytes - tail.size());
    return page + tail;
}

QByteArray PlainPage()
{
    return Filled("<html><body>", [](int k) {
        return "<p>Plain words of an advertisement, line " + QByteArray::number(k) + ", with <b>one</b> tag.</p>\n";
    });
}

// The shapes, each filled to the cap.
QByteArray OneTagAttributes()
{
    return Filled("<p", [](int k) { return " a" + QByteArray::number(k, 36); });
}
QByteArray PictureAttributes()
{
    return Filled("<img src=\"ad.gif\"", [](int k) { return " b" + QByteArray::number(k, 36) + "=1"; });
}
QByteArray BoldThenItalicEnds()
{
    const QByteArray half = Filled("", [](int) { return QByteArray("<b>"); }).left(kPageBytes / 7 * 3);
    return half + Filled("", [](int) { return QByteArray("</i>"); }).left(kPageBytes - half.size());
}
QByteArray DivisionsThenSpanEnds()
{
    const QByteArray half = Filled("", [](int) { return QByteArray("<div>"); }).left(kPageBytes / 12 * 5);
    return half + Filled("", [](int) { return QByteArray("</span>"); }).left(kPageBytes - half.size());
}
QByteArray PaddedCells()
{
    return Filled("<table>", [](int) { return QByteArray("<tr><td style=\"padding:40000000px\">AD</td></tr>"); });
}

QString Text(const QByteArray& bytes) { return QString::fromUtf8(bytes); }

const QUrl kBase("http://127.0.0.1/");

void Clean(benchmark::State& state, QByteArray (*shape)())
{
    const QString hostile = Text(shape());
    const QString plain = Text(PlainPage());
    double hostileMs = 0, plainMs = 0;
    for (auto _ : state) {
        hostileMs += MsOf([&] { benchmark::DoNotOptimize(pexadu::CleanHtml(hostile, kBase)); });
        plainMs += MsOf([&] { benchmark::DoNotOptimize(pexadu::CleanHtml(plain, kBase)); });
    }
    const double n = double(state.iterations());
    state.counters["shape_ms"] = hostileMs / n;
    state.counters["plain_ms"] = plainMs / n;
    state.counters["ratio"] = hostileMs / plainMs;
}

// Cleaned, shown, laid out and painted in a pane, as a page arrives on the window's thread.
double ShownMs(pexadu::PageBrowser& pane, const QString& page)
{
    return MsOf([&] {
        pane.showPage(pexadu::CleanHtml(page, kBase).html);
        benchmark::DoNotOptimize(pane.grab());
    });
}

void Shown(benchmark::State& state, QByteArray (*shape)())
{
    const QString hostile = Text(shape());
    const QString plain = Text(PlainPage());
    pexadu::PageBrowser pane;
    pane.resize(185, 70);
    double hostileMs = 0, plainMs = 0;
    for (auto _ : state) {
        hostileMs += ShownMs(pane, hostile);
        plainMs += ShownMs(pane, plain);
    }
    const double n = double(state.iterations());
    state.counters["shape_ms"] = hostileMs / n;
    state.counters["plain_ms"] = plainMs / n;
    state.counters["ratio"] = hostileMs / plainMs;
}

void BareParse(const QByteArray& bytes)
{
    htmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.initialized = XML_SAX2_MAGIC;
    htmlParserCtxtPtr context = htmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    htmlCtxtUseOptions(context, HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                    HTML_PARSE_IGNORE_ENC | HTML_PARSE_COMPACT);
    htmlParseChunk(context, bytes.constData(), int(bytes.size()), 1);
    htmlFreeParserCtxt(context);
}

void PlainPageCost(benchmark::State& state)
{
    const QByteArray bytes = PlainPage();
    const QString plain = Text(bytes);
    const QString banner = QStringLiteral(
        "<html><body bgcolor=\"#ffffff\"><center><table><tr><td style=\"padding: 2px; color: #cc0000\">"
        "<b>Welcome</b> to the table</td></tr></table></center></body></html>");
    pexadu::PageBrowser pane;
    pane.resize(185, 70);
    const QString clean = pexadu::CleanHtml(plain, kBase).html;
    double cleanMs = 0, parseMs = 0, shownMs = 0, bannerMs = 0, laidOutMs = 0;
    for (auto _ : state) {
        cleanMs += MsOf([&] { benchmark::DoNotOptimize(pexadu::CleanHtml(plain, kBase)); });
        parseMs += MsOf([&] { BareParse(bytes); });
        shownMs += ShownMs(pane, plain);
        bannerMs += ShownMs(pane, banner);
        laidOutMs += MsOf([&] {
            pane.showPage(clean);
            benchmark::DoNotOptimize(pane.grab());
        });
    }
    state.counters["clean_ms"] = cleanMs / double(state.iterations());
    state.counters["clean_to_parse"] = cleanMs / parseMs;
    state.counters["shown_to_banner"] = shownMs / bannerMs;
    state.counters["laid_out_to_banner"] = laidOutMs / bannerMs;
    state.counters["clean_peak_kib"] = double(PeakKibOf([&] { benchmark::DoNotOptimize(pexadu::CleanHtml(plain, kBase)); }));
    state.counters["bare_parse_peak_kib"] = double(PeakKibOf([&] { BareParse(bytes); }));
    state.counters["clean_html_chars"] = double(pexadu::CleanHtml(plain, kBase).html.size());
}

BENCHMARK_CAPTURE(Clean, OneTagAttributes, OneTagAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Clean, PictureAttributes, PictureAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Clean, BoldThenItalicEnds, BoldThenItalicEnds)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Clean, DivisionsThenSpanEnds, DivisionsThenSpanEnds)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Clean, PaddedCells, PaddedCells)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Shown, OneTagAttributes, OneTagAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Shown, PictureAttributes, PictureAttributes)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Shown, BoldThenItalicEnds, BoldThenItalicEnds)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Shown, DivisionsThenSpanEnds, DivisionsThenSpanEnds)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Shown, PaddedCells, PaddedCells)->Unit(benchmark::kMillisecond);
BENCHMARK(PlainPageCost)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
