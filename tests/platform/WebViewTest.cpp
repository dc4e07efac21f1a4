// The real page views against a web server of ours on 127.0.0.1: what a view fetches, what it
// refuses, and the events it reports. Its own main() makes the widget application.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <new>
#include <pthread.h>
#include <set>
#include <string_view>
#include <thread>
#include <unistd.h>

#include "platform/ExitProgramEnd.h"
#include "platform/Gbk.h"
#include "PageServer.h"
#include "platform/page/PageFetcher.h"
#include "platform/page/pictures/CancellableBytes.h"
#include "platform/page/pictures/PagePicture.h"
#include "platform/page/QtWebView.h"
#include "support/CraftedPictures.h"

namespace pexadu {
namespace {

constexpr int kLimitMs = 60000;

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The pages and pictures these tests fetch.
struct TestPages : PageServer {
    TestPages()
    {
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::red);
        picture.save(folder.path() + "/pic.png", "PNG");
        QImage held(3, 3, QImage::Format_RGB32);
        held.fill(Qt::blue);
        held.save(folder.path() + "/held.png", "PNG");
        Write(folder.path() + "/held.html", "<html><body><p>HELD</p><img src=\"held.png\"></body></html>");
        QImage other(5, 5, QImage::Format_RGB32);
        other.fill(Qt::green);
        other.save(folder.path() + "/other.png", "PNG");
        Write(folder.path() + "/two.html",
              "<html><body><p>HELD</p><img src=\"held.png\"><img src=\"other.png\"></body></html>");
        Write(folder.path() + "/one.html", "<html><body><p>ONE</p><img src=\"pic.png\"></body></html>");
        Write(folder.path() + "/page.html",
              "<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"style.css\"></head><body>"
              "<p>AD-TEXT</p><img src=\"pic.png\"><img src=\"file:///etc/hostname\">"
              "<img src=\"/missing.png\"><a href=\"http://127.0.0.1:1/elsewhere\">link</a></body></html>");
        Write(folder.path() + "/style.css", "p { color: red; }");
        GbkCodec gbk;
        Write(folder.path() + "/gbk.html",
              "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=gb2312\"></head><body>" +
                  gbk.encode(QStringLiteral("欢迎光临")) + "</body></html>");
        // The same markup with a NUL in its text, in UTF-8 and in GBK; and GBK text on both sides
        // of a NUL with no charset named, read as GBK because it is no UTF-8.
        const char markup[] = "<p>before\0after after after</p><img src=\"pic.png\">";
        const QByteArray nul(markup, sizeof markup - 1);
        Write(folder.path() + "/nul-utf8.html", "<html><head><meta charset=\"utf-8\"></head><body>" + nul);
        Write(folder.path() + "/nul-gbk.html", "<html><head><meta charset=\"gbk\"></head><body>" + nul);
        Write(folder.path() + "/nul-chinese.html",
              "<html><body><p>" + gbk.encode(QStringLiteral("中文")) + '\0' + gbk.encode(QStringLiteral("欢迎")) +
                  "</p></body></html>");
        start();
    }
};

struct WebViewTest : ::testing::Test {
    TestPages server;
    QtWebViews views;
    QtWebView& view = *static_cast<QtWebView*>(views.view(1));
    QStringList events;

    WebViewTest()
    {
        view.onDownloadComplete = [this] { events << "download"; };
        view.onDocumentComplete = [this] { events << "document"; };
        view.onNavigateError = [this] { events << "error"; };
    }

    // Runs the loop until the view has completed a document (a failure completes its error page).
    bool load(const QString& address)
    {
        events.clear();
        view.navigate(address);
        QDeadlineTimer deadline(kLimitMs);
        while (!events.contains("document")) {
            if (deadline.hasExpired()) return false;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        }
        return true;
    }
    QString text() { return view.browser().toPlainText(); }
};

TEST_F(WebViewTest, APageIsShownWithItsPicturesAndStyleFetchedOverTheSameLink)
{
    ASSERT_FALSE(server.base.isEmpty());
    ASSERT_TRUE(load(server.base + "/page.html"));
    EXPECT_EQ(events, (QStringList{"download", "document"}));
    EXPECT_TRUE(text().contains("AD-TEXT"));
    ASSERT_TRUE(server.waitFor("GET /pic.png 200"));
    ASSERT_TRUE(server.waitFor("GET /style.css 200"));
    ASSERT_TRUE(server.waitFor("GET /missing.png 404"));
    const QVariant picture = view.browser().document()->resource(QTextDocument::ImageResource,
                                                                QUrl(server.base + "/pic.png"));
    EXPECT_EQ(picture.value<QImage>().size(), QSize(8, 8));
    // The local file named by the page is never read.
    const QVariant local =
        view.browser().document()->resource(QTextDocument::ImageResource, QUrl("file:///etc/hostname"));
    EXPECT_TRUE(local.value<QImage>().isNull());
    EXPECT_TRUE(local.value<QByteArray>().isEmpty());
    // No link of the page is followed, and the page has no context menu.
    EXPECT_FALSE(view.browser().openLinks());
    EXPECT_FALSE(view.browser().openExternalLinks());
    EXPECT_EQ(view.browser().contextMenuPolicy(), Qt::NoContextMenu);
    EXPECT_TRUE(server.requests().filter("elsewhere").isEmpty());
}

TEST_F(WebViewTest, AddressesThatAreNoWebPageAreRefusedWithoutAFetch)
{
    ASSERT_FALSE(server.base.isEmpty());
    const QString refused[] = {
        "file:///etc/passwd",
        "data:text/html,<p>hi</p>",
        "javascript:alert(1)",
        "ftp://127.0.0.1/x",
        "page.html",
        "",
        "http://",
        "qrc:/pictures/bird.gif",
    };
    for (const QString& address : refused) {
        SCOPED_TRACE(address.toStdString());
        ASSERT_TRUE(load(address));
        EXPECT_EQ(events, (QStringList{"error", "download", "document"}));
        EXPECT_TRUE(text().isEmpty());
    }
    EXPECT_TRUE(server.requests().isEmpty()) << server.requests().join('\n').toStdString();
}

TEST_F(WebViewTest, FailingPagesReportANavigationError)
{
    ASSERT_FALSE(server.base.isEmpty());
    const struct {
        const char* path;
        const char* why;
    } cases[] = {
        {"/status?code=404", "not found"},
        {"/status?code=500", "server error"},
        {"/big", "larger than a page may be"},
        {"/redirect?to=file:///etc/passwd", "moved to a local file"},
        {"/redirect?to=data:text/html,hi", "moved to a data address"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.why);
        ASSERT_TRUE(load(server.base + k.path));
        EXPECT_EQ(events.first(), "error");
        EXPECT_TRUE(text().isEmpty());
    }
    // A move to another web address is followed.
    ASSERT_TRUE(load(server.base + "/redirect?to=/page.html"));
    EXPECT_EQ(events, (QStringList{"download", "document"}));
    EXPECT_TRUE(text().contains("AD-TEXT"));
}

TEST_F(WebViewTest, APageInGbkIsReadByItsCharset)
{
    ASSERT_FALSE(server.base.isEmpty());
    ASSERT_TRUE(load(server.base + "/gbk.html"));
    EXPECT_TRUE(text().contains(QStringLiteral("欢迎光临"))) << text().toStdString();
}

TEST_F(WebViewTest, APageInGbkKeepsWhatFollowsANulAsThePageInUtf8Does)
{
    ASSERT_FALSE(server.base.isEmpty());
    const QUrl picture(server.base + "/pic.png");
    for (const char* path : {"/nul-utf8.html", "/nul-gbk.html"}) {
        SCOPED_TRACE(path);
        ASSERT_TRUE(load(server.base + path));
        EXPECT_EQ(text(), QStringLiteral("beforeafter after after\uFFFC"));
        EXPECT_EQ(view.browser().picture(picture).size(), QSize(8, 8));
    }
    ASSERT_TRUE(load(server.base + "/nul-chinese.html"));
    EXPECT_EQ(text(), QStringLiteral("中文欢迎"));
}

TEST_F(WebViewTest, ANewNavigationReplacesOneStillLoading)
{
    ASSERT_FALSE(server.base.isEmpty());
    view.navigate(server.base + "/big");
    ASSERT_TRUE(load(server.base + "/page.html"));
    EXPECT_EQ(events, (QStringList{"download", "document"}));
    EXPECT_TRUE(text().contains("AD-TEXT"));
}

// A decoder for a view's worker that holds its first pictures until the test lets them go (all,
// or the first few), then decodes each as a view does; the rest it decodes at once. A decoder that
// stays held 30 s lets go on its own, so that a view that waits for it fails its test instead of
// hanging it. It lives as long as the last worker that has it, which may be longer than its view.
struct HeldDecodes {
    std::mutex mutex;
    std::condition_variable changed;
    // Which decodes are held (counted from 0: holding of them from the first held one), and
    // whether one lets go at its cancel too (looked at every 10 ms: the cancel is a flag that
    // tells no one).
    int firstHeld = 0;
    int holding = 1;
    bool stopsAtCancel = false;
    int entered = 0;
    int returned = 0;
    // Held decodes whose picture was cancelled when they let go, those of them whose PNG walk still
    // wrote its rows, and decodes that gave nothing.
    int cancelledWhenLetGo = 0;
    int walkedWhenCancelled = 0;
    int missing = 0;
    bool released = false;
    // Held decodes numbered below it are let go, the later ones still held.
    int releasedBelow = 0;
    std::thread::id thread;
    std::set<std::thread::id> threads;
    // SIGTERM and SIGHUP both blocked on the worker, as the last decode found it.
    bool endSignalsBlocked = false;

    static PictureDecoder Decoder(const std::shared_ptr<HeldDecodes>& held)
    {
        return [held](const QByteArray& bytes, qint64& left, const std::atomic<bool>& cancelled) {
            {
                std::unique_lock lock(held->mutex);
                const int number = held->entered++;
                const bool holds = number >= held->firstHeld && number < held->firstHeld + held->holding;
                held->thread = std::this_thread::get_id();
                held->threads.insert(held->thread);
                sigset_t mask;
                pthread_sigmask(SIG_BLOCK, nullptr, &mask);
                held->endSignalsBlocked = sigismember(&mask, SIGTERM) == 1 && sigismember(&mask, SIGHUP) == 1;
                held->changed.notify_all();
                if (holds) {
                    const auto letGo = [&] {
                        return held->released || number < held->releasedBelow ||
                               (held->stopsAtCancel && cancelled.load());
                    };
                    const auto step = std::chrono::milliseconds(held->stopsAtCancel ? 10 : 30000);
                    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                    while (!letGo() && std::chrono::steady_clock::now() < limit) held->changed.wait_for(lock, step);
                    if (cancelled.load()) ++held->cancelledWhenLetGo;
                }
            }
            const bool cancelledBefore = cancelled.load();
            PictureWork work;
            QImage image = DecodePagePicture(bytes, left, &work, &cancelled);
            std::lock_guard lock(held->mutex);
            if (cancelledBefore && work.inflatedBytes > 0) ++held->walkedWhenCancelled;
            ++held->returned;
            if (image.isNull()) ++held->missing;
            held->changed.notify_all();
            return image;
        };
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
        changed.notify_all();
    }
    void releaseBelow(int number)
    {
        std::lock_guard lock(mutex);
        releasedBelow = number;
        changed.notify_all();
    }
    int count(int HeldDecodes::*field)
    {
        std::lock_guard lock(mutex);
        return this->*field;
    }
};

// Runs the loop until done holds; false when it did not within the limit.
bool RunUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(kLimitMs);
    while (!done()) {
        if (deadline.hasExpired()) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    }
    return true;
}

// A view of its own on a fetcher of its own, whose answers it has taken in are listed in order:
// the fetcher reports each one just before the view takes it, and the loop's next turn comes
// after both.
struct HeldView {
    std::shared_ptr<HeldDecodes> held = std::make_shared<HeldDecodes>();
    PageFetcher network;
    std::unique_ptr<QtWebView> view;
    QStringList events;
    QStringList fetched;

    explicit HeldView(PictureDecoder decoder = nullptr)
        : view(std::make_unique<QtWebView>(network, decoder ? std::move(decoder) : HeldDecodes::Decoder(held)))
    {
        view->onDownloadComplete = [this] { events << "download"; };
        view->onDocumentComplete = [this] { events << "document"; };
        view->onNavigateError = [this] { events << "error"; };
        QObject::connect(&network, &QNetworkAccessManager::finished,
                         [this](QNetworkReply* reply) { fetched << reply->url().path(); });
    }
    ~HeldView()
    {
        held->release();
        view.reset();
        EXPECT_TRUE(PictureWorker::waitForLetGo(kLimitMs));
    }
    // Both pictures of two.html have reached the view, the first one held: the other waits.
    bool holdsTwo()
    {
        return RunUntil([&] {
            return held->count(&HeldDecodes::entered) == 1 && fetched.contains("/held.png") &&
                   fetched.contains("/other.png");
        });
    }
    QImage picture(const QString& url) { return view->browser().picture(QUrl(url)); }
};

struct HeldPictureTest : ::testing::Test {
    TestPages server;
    QString url(const char* path) const { return server.base + path; }
};

TEST_F(HeldPictureTest, PicturesAreDecodedOneAtATimeOffTheWindowThreadWhileItsTimersFire)
{
    ASSERT_FALSE(server.base.isEmpty());
    HeldView v;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    v.view->navigate(url("/two.html"));
    ASSERT_TRUE(v.holdsTwo());
    const int before = ticks;
    ASSERT_TRUE(RunUntil([&] { return ticks >= before + 5; }));
    EXPECT_EQ(v.events, (QStringList{"download"}));
    EXPECT_EQ(v.held->count(&HeldDecodes::entered), 1);
    EXPECT_NE(v.held->thread, std::this_thread::get_id());
    // The end signals reach the window's thread only, which has them as before the worker.
    EXPECT_TRUE(v.held->endSignalsBlocked);
    sigset_t mask;
    pthread_sigmask(SIG_BLOCK, nullptr, &mask);
    EXPECT_EQ(sigismember(&mask, SIGTERM), 0);
    EXPECT_EQ(sigismember(&mask, SIGHUP), 0);

    v.held->release();
    ASSERT_TRUE(RunUntil([&] { return v.events.contains("document"); }));
    EXPECT_EQ(v.events, (QStringList{"download", "document"}));
    // Each under its own address.
    EXPECT_EQ(v.picture(url("/held.png")).size(), QSize(3, 3));
    EXPECT_EQ(v.picture(url("/other.png")).size(), QSize(5, 5));
    EXPECT_EQ(v.held->count(&HeldDecodes::entered), 2);
    EXPECT_TRUE(v.view->browser().toPlainText().contains("HELD"));
}

// Its held picture cancelled and the other one left waiting, by a navigation or by the load limit
// (brought forward): the next page's pictures decode at once and complete it, and the old page's
// held decode reads nothing more.
TEST_F(HeldPictureTest, APageEndedWhileItsPictureDecodesCancelsItAndTheNextPageDoesNotWaitForIt)
{
    ASSERT_FALSE(server.base.isEmpty());
    for (const bool byTheLimit : {false, true}) {
        SCOPED_TRACE(byTheLimit ? "the load limit" : "a navigation");
        HeldView v;
        v.view->navigate(url("/two.html"));
        ASSERT_TRUE(v.holdsTwo());
        if (byTheLimit) {
            QTimer* limit = v.view->findChild<QTimer*>("load limit");
            ASSERT_NE(limit, nullptr);
            const int interval = limit->interval();
            limit->start(0);
            ASSERT_TRUE(RunUntil([&] { return v.events.contains("document"); }));
            limit->setInterval(interval);
        }
        v.events.clear();
        v.view->navigate(url("/one.html"));
        ASSERT_TRUE(RunUntil([&] { return v.events.contains("document"); }));
        EXPECT_EQ(v.events, (QStringList{"download", "document"}));
        EXPECT_EQ(v.picture(url("/pic.png")).size(), QSize(8, 8));
        EXPECT_TRUE(v.picture(url("/other.png")).isNull());
        EXPECT_EQ(v.held->count(&HeldDecodes::entered), 2);
        EXPECT_EQ(v.held->count(&HeldDecodes::returned), 1);

        v.held->release();
        ASSERT_TRUE(PictureWorker::waitForLetGo(kLimitMs));
        EXPECT_EQ(v.held->count(&HeldDecodes::cancelledWhenLetGo), 1);
        EXPECT_EQ(v.held->count(&HeldDecodes::walkedWhenCancelled), 0);
        EXPECT_EQ(v.held->count(&HeldDecodes::missing), 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(v.events, (QStringList{"download", "document"}));
        EXPECT_EQ(v.picture(url("/pic.png")).size(), QSize(8, 8));
    }
}

// A view lets a worker with a cancelled picture go only once the one it let go before has ended,
// so that it never decodes on more than two threads. The first page's decode is cancelled by the
// second page, whose own is cancelled by the third while it reads on (held: a slow decoder between
// two reads). While the first still decodes, the third page's picture waits for the second's
// cancelled decode on its worker; once the first has ended, the third page is done with its picture
// before its load limit, on a fresh thread, and the second's decode goes on held.
TEST_F(HeldPictureTest, ACancelledDecodeIsWaitedForOnlyWhileTheWorkerLetGoBeforeStillDecodes)
{
    ASSERT_FALSE(server.base.isEmpty());
    for (const bool firstEnded : {false, true}) {
        SCOPED_TRACE(firstEnded ? "the first page's worker has ended" : "the first page's worker decodes");
        HeldView v;
        v.held->holding = 2;
        v.view->navigate(url("/held.html"));
        ASSERT_TRUE(RunUntil([&] { return v.held->count(&HeldDecodes::entered) == 1; }));
        v.view->navigate(url("/one.html"));
        ASSERT_TRUE(RunUntil([&] { return v.held->count(&HeldDecodes::entered) == 2; }));
        if (firstEnded) {
            v.held->releaseBelow(1);
            ASSERT_TRUE(PictureWorker::waitForLetGo(kLimitMs));
        }
        v.events.clear();
        v.view->navigate(url("/one.html"));
        if (!firstEnded) {
            ASSERT_TRUE(RunUntil([&] { return v.fetched.count("/pic.png") == 2; }));
            EXPECT_EQ(v.held->count(&HeldDecodes::entered), 2);
            EXPECT_FALSE(v.events.contains("document"));
            v.held->release();
        }
        ASSERT_TRUE(RunUntil([&] { return v.events.contains("document"); }));
        EXPECT_EQ(v.events, (QStringList{"download", "document"}));
        EXPECT_EQ(v.picture(url("/pic.png")).size(), QSize(8, 8));
        EXPECT_EQ(v.held->count(&HeldDecodes::entered), 3);
        if (firstEnded) {
            // Decoded while the second page's decode is held, so on a thread of its own (the first
            // one's has ended, and its id may be taken again).
            EXPECT_EQ(v.held->count(&HeldDecodes::returned), 2);
        } else {
            std::lock_guard lock(v.held->mutex);
            EXPECT_EQ(v.held->threads.size(), 2u);
        }
    }
}

TEST_F(HeldPictureTest, AViewDestroyedWhileItsPictureDecodesNeitherWaitsForItNorGetsIt)
{
    ASSERT_FALSE(server.base.isEmpty());
    HeldView v;
    v.view->navigate(url("/held.html"));
    ASSERT_TRUE(RunUntil([&] { return v.held->count(&HeldDecodes::entered) == 1; }));
    v.view.reset();
    EXPECT_EQ(v.held->count(&HeldDecodes::returned), 0);

    v.held->release();
    ASSERT_TRUE(PictureWorker::waitForLetGo(kLimitMs));
    EXPECT_EQ(v.held->count(&HeldDecodes::returned), 1);
    EXPECT_EQ(v.held->count(&HeldDecodes::cancelledWhenLetGo), 1);
    EXPECT_EQ(v.held->count(&HeldDecodes::walkedWhenCancelled), 0);
    EXPECT_EQ(v.held->count(&HeldDecodes::missing), 1);
    // Whatever was left for the view would be delivered now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(v.events, (QStringList{"download"}));
}

// Out of memory in Qt's containers, say: that picture is missing, the other shows.
TEST_F(HeldPictureTest, ADecoderThatThrowsGivesAMissingPicture)
{
    ASSERT_FALSE(server.base.isEmpty());
    auto decodes = std::make_shared<std::atomic<int>>(0);
    HeldView v([decodes](const QByteArray& bytes, qint64& left, const std::atomic<bool>& cancelled) {
        if (decodes->fetch_add(1) == 0) throw std::bad_alloc();
        return DecodePagePicture(bytes, left, nullptr, &cancelled);
    });
    v.view->navigate(url("/two.html"));
    ASSERT_TRUE(RunUntil([&] { return v.events.contains("document"); }));
    EXPECT_EQ(v.events, (QStringList{"download", "document"}));
    EXPECT_EQ(decodes->load(), 2);
    EXPECT_NE(v.picture(url("/held.png")).isNull(), v.picture(url("/other.png")).isNull());
}

// Bytes cancelled by their own reads once the reader has half of them: the reader is mid-picture.
class CancelledHalfway : public CancellableBytes {
public:
    CancelledHalfway() : CancellableBytes(&cancelled_) {}
    int readsAfterCancel = 0;
    qint64 bytesAfterCancel = 0;
    qint64 readWhenCancelled = -1;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (!cancelled_ && pos() >= size() / 2) {
            cancelled_ = true;
            readWhenCancelled = pos();
        }
        const qint64 got = CancellableBytes::readData(data, maxSize);
        if (cancelled_) {
            ++readsAfterCancel;
            bytesAfterCancel += std::max<qint64>(got, 0);
        }
        return got;
    }

private:
    std::atomic<bool> cancelled_{false};
};

// A decoder's reads fail from the first after the cancel, whatever it read before: Qt's readers
// stop there (the JPEG reader included, which reads a QBuffer's bytes straight from memory).
TEST(CancelledPictures, AReaderGetsNoByteAfterTheCancelAndStopsWithinOneRead)
{
    std::atomic<bool> cancelled{false};
    CancellableBytes bytes(&cancelled);
    bytes.setData(QByteArray(100, 'x'));
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    EXPECT_EQ(bytes.read(10).size(), 10);
    cancelled = true;
    EXPECT_TRUE(bytes.read(10).isEmpty());
    EXPECT_TRUE(bytes.peek(10).isEmpty());
    EXPECT_TRUE(bytes.atEnd());

    std::vector<int> codes{4};
    for (int pixel = 0; pixel < 256 * 256; ++pixel) {
        if (pixel % 100 == 99) codes.push_back(4);
        codes.push_back((pixel * 7 + pixel / 256) % 4);
    }
    codes.push_back(5);
    const struct {
        const char* format;
        QByteArray bytes;
    } pictures[] = {
        {"png", crafted::Encoded(crafted::Banner(256, 256), "png")},
        {"jpeg", crafted::Encoded(crafted::Banner(256, 256), "jpeg")},
        {"gif", crafted::GifOfCodes(256, 256, 0, 0, 256, 256, codes)},
    };
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.format);
        CancelledHalfway device;
        device.setData(picture.bytes);
        ASSERT_TRUE(device.open(QIODevice::ReadOnly));
        QImageReader reader(&device, picture.format);
        reader.setAutoDetectImageFormat(false);
        reader.setDecideFormatFromContent(false);
        ASSERT_EQ(reader.size(), QSize(256, 256));
        reader.read();
        EXPECT_GE(device.readWhenCancelled, picture.bytes.size() / 2);
        EXPECT_EQ(device.bytesAfterCancel, 0);
        // The GIF reader asks once more, from a second place, and stops there too.
        EXPECT_GE(device.readsAfterCancel, 1);
        EXPECT_LE(device.readsAfterCancel, 2);
    }
}

// When the run that ends by exit() called it, and how long after that its end may come.
struct EndInTime {
    timespec exitCalled{};
    long boundMs = 0;
};

// The end hook of that run: only system calls, as in the client. It says it ran, and how long
// after exit() where that is past the bound.
void SayEndHookRan(void* inTime) noexcept
{
    const auto& end = *static_cast<const EndInTime*>(inTime);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const long ms = (now.tv_sec - end.exitCalled.tv_sec) * 1000 + (now.tv_nsec - end.exitCalled.tv_nsec) / 1000000;
    char said[64] = "end hook ran";
    std::size_t length = std::strlen(said);
    if (ms > end.boundMs) {
        char digits[20];
        std::size_t count = 0;
        for (long left = ms; count == 0 || left > 0; left /= 10) digits[count++] = char('0' + left % 10);
        said[length++] = ' ';
        while (count > 0) said[length++] = digits[--count];
        for (const char c : std::string_view(" ms after exit()")) said[length++] = c;
    }
    said[length++] = '\n';
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, said, length);
}

// A handler of exit() registered before any view exists, so that it runs after the globals Qt's
// image readers made have gone: it says whether the held decode was over by then, lets it go and
// waits for it.
void LetTheHeldDecodeGoAtExit(int, void* decodes)
{
    auto& held = *static_cast<HeldDecodes*>(decodes);
    if (held.count(&HeldDecodes::returned) == 2) {
        static constexpr char kSaid[] = "the decode was over before Qt's globals went\n";
        [[maybe_unused]] const ssize_t said = ::write(STDERR_FILENO, kSaid, sizeof kSaid - 1);
    }
    held.release();
    std::unique_lock lock(held.mutex);
    held.changed.wait_for(lock, std::chrono::seconds(30), [&] { return held.returned == 2; });
}

// Qt's X platform ends the process by exit(1) on the window's thread when the display goes; a
// decode is in flight, the page's second: the first was decoded on the worker. Its decoder stops
// at the cancel, or holds on past the end's wait. Nothing before makes Qt's image readers'
// globals (the page's pictures are made byte by byte, never by Qt's writer): they are made once
// the view has its first picture, after the handler above. The end hook says how late it ran
// where that is over boundMs after exit().
[[noreturn]] void EndByExitWhileDecoding(bool stopsAtCancel, long boundMs)
{
    PageServer server;
    for (const char* name : {"/first.png", "/second.png"})
        Write(server.folder.path() + name, crafted::PngOfStream(3, 3, crafted::Deflated(crafted::PngRows(3, 3))));
    Write(server.folder.path() + "/two.html", "<html><body><img src=\"first.png\"><img src=\"second.png\"></body></html>");
    server.start();
    auto held = std::make_shared<HeldDecodes>();
    held->firstHeld = 1;
    held->stopsAtCancel = stopsAtCancel;
    EndInTime inTime{{}, boundMs};
    ExitProgramEnd end;
    end.setEndHook(&SayEndHookRan, &inTime);
    on_exit(&LetTheHeldDecodeGoAtExit, held.get());
    QtWebViews views(HeldDecodes::Decoder(held));
    views.view(1)->navigate(server.base + "/two.html");
    if (!RunUntil([&] { return held->count(&HeldDecodes::entered) == 2; })) std::_Exit(3);
    clock_gettime(CLOCK_MONOTONIC, &inTime.exitCalled);
    std::exit(1);
}

// Run in a process of its own that does nothing before (the death test's threadsafe style runs the
// test program again for it).
TEST(PictureDecodersAtExit, AnEndByExitWhileAPictureDecodesRunsTheEndHookAndNoDecoderAmongDestroyedGlobals)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const struct {
        const char* decoder;
        bool stopsAtCancel;
        // The longest the end may take after exit(), in ms: loose for a busy machine, and short of
        // the end's wait of 5 s where the decode stops at its cancel (its end wakes the wait).
        long boundMs;
        const char* said;
    } rows[] = {
        // exit() goes on once the decode is over, and runs the end hook last.
        {"stops at its cancel", true, 2000, "the decode was over before Qt's globals went\nend hook ran\n"},
        // The wait for it ends the process at once, after the end hook.
        {"holds on", false, 7000, "a page picture still decoding at exit\\(\\); ending at once\nend hook ran\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.decoder);
        EXPECT_EXIT(EndByExitWhileDecoding(row.stopsAtCancel, row.boundMs), ::testing::ExitedWithCode(1), row.said);
    }
}

// A view's browser is made when it is first shown or given a page, on the table it was attached
// to and where it was last placed; a view that stays hidden costs no widget.
TEST(PageViews, ABrowserIsMadeWhenItsViewIsFirstShownOrGivenAPage)
{
    QWidget table;
    QtWebViews views;
    views.attach(&table);
    const auto browsers = [&] { return table.findChildren<PageBrowser*>().size(); };
    for (int number : {1, 2}) {
        views.view(number)->place(10 * number, 20, 185, 70);
        views.view(number)->setVisible(false);
        views.view(number)->raise();
    }
    EXPECT_EQ(browsers(), 0);

    views.view(1)->setVisible(true);
    ASSERT_EQ(browsers(), 1);
    PageBrowser* one = table.findChildren<PageBrowser*>().front();
    EXPECT_EQ(one->geometry(), QRect(10, 20, 185, 70));
    EXPECT_TRUE(one->isVisibleTo(&table));

    // A refused address still makes the page, which then shows the view's empty error page.
    bool failed = false;
    views.view(2)->onNavigateError = [&] { failed = true; };
    views.view(2)->navigate(QStringLiteral("file:///etc/hostname"));
    ASSERT_EQ(browsers(), 2);
    QDeadlineTimer deadline(kLimitMs);
    while (!failed && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    EXPECT_TRUE(failed);
    PageBrowser& two = static_cast<QtWebView*>(views.view(2))->browser();
    EXPECT_EQ(two.geometry(), QRect(20, 20, 185, 70));
    EXPECT_FALSE(two.isVisibleTo(&table));
    views.view(2)->setVisible(true);
    EXPECT_TRUE(two.isVisibleTo(&table));
    EXPECT_EQ(browsers(), 2);
}

TEST(PageText, TheCharsetDecidesHowAPageIsRead)
{
    GbkCodec gbk;
    const QByteArray gbkBytes = gbk.encode(QStringLiteral("中文"));
    const QByteArray utf8Bytes = QStringLiteral("中文").toUtf8();
    EXPECT_EQ(DecodePage(gbkBytes, "text/html; charset=GBK"), QStringLiteral("中文"));
    EXPECT_EQ(DecodePage(utf8Bytes, "text/html; charset=utf-8"), QStringLiteral("中文"));
    EXPECT_EQ(DecodePage("<meta charset=\"gb2312\">" + gbkBytes, ""), QStringLiteral("<meta charset=\"gb2312\">中文"));
    // Without a charset: UTF-8 when the bytes are valid UTF-8, else GBK.
    EXPECT_EQ(DecodePage(utf8Bytes, "text/html"), QStringLiteral("中文"));
    EXPECT_EQ(DecodePage(gbkBytes, "text/html"), QStringLiteral("中文"));
}

// A NUL is a character of the page like any other, whichever way its charset is found; the
// markup pass removes it later.
TEST(PageText, ANulIsKeptWhateverTheCharset)
{
    GbkCodec gbk;
    const QByteArray gbkBytes = gbk.encode(QStringLiteral("中文")) + '\0' + gbk.encode(QStringLiteral("欢迎"));
    const QString withNul = QStringLiteral("中文") + QChar(u'\0') + QStringLiteral("欢迎");
    const struct {
        const char* how;
        QByteArray bytes;
        QByteArray contentType;
        QString text;
    } cases[] = {
        {"utf-8 named", QStringLiteral("中文").toUtf8() + '\0' + QStringLiteral("欢迎").toUtf8(),
         "text/html; charset=utf-8", withNul},
        {"gbk named", gbkBytes, "text/html; charset=GBK", withNul},
        {"gb2312 in the page", "<meta charset=gb2312>" + gbkBytes, "",
         QStringLiteral("<meta charset=gb2312>") + withNul},
        {"no utf-8, so gbk", gbkBytes, "text/html", withNul},
        {"a lead byte before the nul", QByteArray("a\xD6\0b", 4), "text/html; charset=gbk",
         QStringLiteral("a?") + QChar(u'\0') + QStringLiteral("b")},
        {"nuls only", QByteArray(3, '\0'), "text/html; charset=gbk", QString(3, QChar(u'\0'))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        EXPECT_EQ(DecodePage(c.bytes, c.contentType), c.text);
    }
}

}  // namespace
}  // namespace pexadu

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
