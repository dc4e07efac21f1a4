// LoadAnimatedGIF_Remote: the download's checks and events, with a scripted loader and with the
// real QtRemoteLoader against a one-shot HTTP server on 127.0.0.1.
#include "GifBytes.h"

#include "AniGifControl.h"
#include "QtRemoteLoader.h"
#include "platform/fake/FakeEventLoop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

using namespace pexadu;
using namespace pexadu::gif;
using namespace gifbytes;

namespace {

// Reports a fixed inner size and ignores resize and repaint requests, so the tests look at the
// control's own state and events.
class Host : public AniGifHost {
public:
    QSize innerSizePixels() const override { return {50, 50}; }
    void setOuterSizePixels(QSize) override {}
    void requestRepaint(bool) override {}
};

// Downloads nothing: start records the address and stores the two callbacks, and the test calls
// fail or complete itself to end the download. A later start replaces the stored callbacks, so
// only the latest download can be finished.
class ScriptedLoader : public RemoteLoader {
public:
    struct Download : RemoteDownload {};
    std::unique_ptr<RemoteDownload> start(const QString& address, std::function<void()> onFailure,
                                          std::function<void(QByteArray)> onComplete) override
    {
        // Recorded before the refusal, so that a refused start also shows as an attempt.
        addresses.push_back(address);
        if (refuse) return nullptr;
        fail = std::move(onFailure);
        complete = std::move(onComplete);
        return std::make_unique<Download>();
    }
    bool refuse = false;
    std::vector<QString> addresses;
    std::function<void()> fail;
    std::function<void(QByteArray)> complete;
};

// Two frames of 6 x 3, so a successful load can be told by its frame count and its size. The
// QByteArray copies the bytes, which lets the local buffer go.
QByteArray gifBytes()
{
    Bytes b = header(6, 3);
    image(b, 0, 0, 6, 3);
    image(b, 0, 0, 6, 3, -1, 3, 2);
    trailer(b);
    return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}

// loop, host and loader are declared before gif, which is built from them, so they exist first and
// are destroyed after it.
struct Remote : ::testing::Test {
    FakeEventLoop loop;
    Host host;
    ScriptedLoader loader;
    AniGifControl gif{loop, host, &loader};
    int failures = 0;
    std::vector<std::pair<float, float>> completes;
    bool cancel = false;
    void SetUp() override
    {
        gif.onRemoteLoadFailure = [this] { ++failures; };
        gif.onRemoteLoadComplete = [this](float w, float h, bool& c) {
            completes.emplace_back(w, h);
            // Read when the event fires, so a test sets cancel before it calls complete.
            c = cancel;
        };
    }
};

}  // namespace

TEST_F(Remote, AnEmptyPathDoesNothingAndALoaderThatCannotStartFails)
{
    gif.loadAnimatedGIF_Remote("");
    EXPECT_TRUE(loader.addresses.empty());
    loader.refuse = true;
    gif.loadAnimatedGIF_Remote("http://127.0.0.1/a.gif");
    EXPECT_EQ(failures, 1);
}

TEST_F(Remote, ShortDownloadsAndWrongSignaturesFail)
{
    gif.loadAnimatedGIF_Remote("http://x/a.gif");
    loader.complete(QByteArray("GIF89a12345678"));  // 14 bytes
    gif.loadAnimatedGIF_Remote("http://x/b.gif");
    // Sixteen bytes, longer than the download above, with a wrong signature: a different cause of
    // failure from the length.
    loader.complete(QByteArray("PNG89a1234567890"));
    gif.loadAnimatedGIF_Remote("http://x/c.gif");
    loader.fail();
    EXPECT_EQ(failures, 3);
    EXPECT_TRUE(completes.empty());
}

TEST_F(Remote, AnUpperCaseSignaturePassesAndLoads)
{
    QByteArray bytes = gifBytes();
    bytes.replace(0, 6, "GIF89A");
    gif.loadAnimatedGIF_Remote("http://x/a.gif");
    loader.complete(bytes);
    ASSERT_EQ(completes.size(), 1u);
    EXPECT_EQ(completes[0], std::make_pair(6.0f, 3.0f));
    EXPECT_EQ(gif.frameCount(), 2);
    EXPECT_EQ(failures, 0);
}

// The picture shown is one 2 x 2 frame and the download has two 6 x 3 frames, so the count and the
// canvas width tell which of them is loaded. The event itself still fires once.
TEST_F(Remote, CancelInTheCompleteEventKeepsWhatWasShown)
{
    gif.setDelayAnimation(0);
    Bytes one = header(2, 2);
    image(one, 0, 0, 2, 2);
    trailer(one);
    ASSERT_TRUE(gif.loadAnimatedGIF_Array(QByteArray(reinterpret_cast<const char*>(one.data()), static_cast<qsizetype>(one.size()))));
    cancel = true;
    gif.loadAnimatedGIF_Remote("http://x/a.gif");
    loader.complete(gifBytes());
    EXPECT_EQ(completes.size(), 1u);
    EXPECT_EQ(gif.frameCount(), 1);
    EXPECT_EQ(gif.animation().canvasWidth(), 2);
}

TEST(RemoteQt, DownloadsFromAnHttpServer)
{
    int argc = 1;
    char name[] = "t";
    char* argv[] = {name, nullptr};
    QCoreApplication* app = QCoreApplication::instance();
    std::unique_ptr<QCoreApplication> own;
    // Qt allows one application object per process, so an existing one is used. own is declared
    // before the server and the loader and therefore outlives them.
    if (!app) own = std::make_unique<QCoreApplication>(argc, argv);

    QTcpServer server;
    // Port 0 lets the system choose a free port, which serverPort() reports below.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    const QByteArray body = gifBytes();
    // /a.gif is the GIF; any other file is missing, and its error page is a GIF all the same,
    // so that only the reply's status can tell the download failed.
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = server.nextPendingConnection();
        // The request may arrive in several pieces, so the buffer is shared across readyRead calls
        // until the blank line that ends the headers.
        auto request = std::make_shared<QByteArray>();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, body, request] {
            request->append(s->readAll());
            if (!request->contains("\r\n\r\n")) return;
            const QByteArray status = request->startsWith("GET /a.gif ") ? "200 OK" : "404 Not Found";
            s->write("HTTP/1.1 " + status + "\r\nContent-Type: image/gif\r\nConnection: close\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\n\r\n" + body);
            // Closes only after the pending reply has been written.
            s->disconnectFromHost();
        });
    });

    // Drives the control only; the sockets run on Qt's own event loop, which the waits below pump.
    FakeEventLoop loop;
    Host host;
    QtRemoteLoader loader;
    AniGifControl gif(loop, host, &loader);
    bool done = false, failed = false;
    gif.onRemoteLoadComplete = [&](float, float, bool&) { done = true; };
    // Also sets done, so that a failure ends the wait at once and not after ten seconds.
    gif.onRemoteLoadFailure = [&] { failed = done = true; };
    gif.loadAnimatedGIF_Remote(QString("http://127.0.0.1:%1/a.gif").arg(server.serverPort()));
    QElapsedTimer t;
    t.start();
    while (!done && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(done);
    EXPECT_FALSE(failed);
    EXPECT_EQ(gif.frameCount(), 2);

    // A missing file fails; nothing of its reply is loaded.
    done = failed = false;
    bool completed = false;
    // Only the complete handler is replaced; the failure handler from above still sets failed and
    // done.
    gif.onRemoteLoadComplete = [&](float, float, bool&) { completed = done = true; };
    gif.loadAnimatedGIF_Remote(QString("http://127.0.0.1:%1/b.gif").arg(server.serverPort()));
    t.restart();
    while (!done && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(failed);
    EXPECT_FALSE(completed);

    failed = false;
    // No events are processed between this call and the check, so the failure must be reported
    // before the call returns.
    gif.loadAnimatedGIF_Remote("ftp://127.0.0.1/a.gif");
    EXPECT_TRUE(failed);
}
