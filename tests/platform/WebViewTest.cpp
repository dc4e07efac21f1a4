// The real page views against a web server of ours on 127.0.0.1: what a view fetches, what it
// refuses, and the events it reports. Its own main() makes the widget application.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>
#include <QWidget>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "platform/Gbk.h"
#include "PageServer.h"
#include "platform/page/pictures/PagePicture.h"
#include "platform/page/QtWebView.h"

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

// A decoder for a view's worker that holds each picture until the test lets them all go, then
// decodes it as a view does. A decoder that stays held 30 s lets go on its own, so that a view
// that waits for it fails its test instead of hanging it. It lives as long as the last worker
// that has it, which may be longer than its view.
struct HeldDecodes {
    std::mutex mutex;
    std::condition_variable changed;
    int entered = 0;
    int returned = 0;
    bool released = false;
    std::thread::id thread;

    static PictureDecoder Decoder(const std::shared_ptr<HeldDecodes>& held)
    {
        return [held](const QByteArray& bytes, qint64& left) {
            {
                std::unique_lock lock(held->mutex);
                ++held->entered;
                held->thread = std::this_thread::get_id();
                held->changed.notify_all();
                held->changed.wait_for(lock, std::chrono::seconds(30), [&] { return held->released; });
            }
            QImage image = DecodePagePicture(bytes, left);
            std::lock_guard lock(held->mutex);
            ++held->returned;
            return image;
        };
    }
    void release()
    {
        std::lock_guard lock(mutex);
        released = true;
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

struct HeldPictureTest : ::testing::Test {
    TestPages server;
    std::shared_ptr<HeldDecodes> held = std::make_shared<HeldDecodes>();
    std::unique_ptr<QtWebViews> views = std::make_unique<QtWebViews>(HeldDecodes::Decoder(held));
    QtWebView& view = *static_cast<QtWebView*>(views->view(1));
    QStringList events;

    HeldPictureTest()
    {
        view.onDownloadComplete = [this] { events << "download"; };
        view.onDocumentComplete = [this] { events << "document"; };
        view.onNavigateError = [this] { events << "error"; };
    }
    ~HeldPictureTest() override
    {
        held->release();
        views.reset();
        EXPECT_TRUE(QtWebView::waitForEndedWorkers(kLimitMs));
    }
    QUrl url(const char* path) const { return QUrl(server.base + path); }
};

TEST_F(HeldPictureTest, APictureIsDecodedOffTheWindowThreadWhileItsTimersFireAndTheDocumentWaitsForIt)
{
    ASSERT_FALSE(server.base.isEmpty());
    int ticks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start();
    view.navigate(server.base + "/held.html");
    ASSERT_TRUE(RunUntil([&] { return held->count(&HeldDecodes::entered) == 1; }));
    const int before = ticks;
    ASSERT_TRUE(RunUntil([&] { return ticks >= before + 5; }));
    EXPECT_EQ(events, (QStringList{"download"}));
    EXPECT_NE(held->thread, std::this_thread::get_id());
    EXPECT_TRUE(view.browser().picture(url("/held.png")).isNull());

    held->release();
    ASSERT_TRUE(RunUntil([&] { return events.contains("document"); }));
    EXPECT_EQ(events, (QStringList{"download", "document"}));
    EXPECT_EQ(view.browser().picture(url("/held.png")).size(), QSize(3, 3));
    EXPECT_TRUE(view.browser().toPlainText().contains("HELD"));
}

TEST_F(HeldPictureTest, APictureStillDecodingWhenTheViewNavigatesAgainIsDropped)
{
    ASSERT_FALSE(server.base.isEmpty());
    view.navigate(server.base + "/held.html");
    ASSERT_TRUE(RunUntil([&] { return held->count(&HeldDecodes::entered) == 1; }));
    events.clear();
    view.navigate(server.base + "/page.html");
    // The new page's picture is sent while the old one's decode is held: the loop runs meanwhile,
    // as the view's fetches need it.
    ASSERT_TRUE(RunUntil([&] { return !server.requests().filter("GET /pic.png 200").isEmpty(); }));
    EXPECT_EQ(events, (QStringList{"download"}));

    held->release();
    ASSERT_TRUE(RunUntil([&] { return events.contains("document"); }));
    EXPECT_EQ(events, (QStringList{"download", "document"}));
    EXPECT_TRUE(view.browser().toPlainText().contains("AD-TEXT"));
    EXPECT_TRUE(view.browser().picture(url("/held.png")).isNull());
    EXPECT_EQ(view.browser().picture(url("/pic.png")).size(), QSize(8, 8));
    EXPECT_EQ(held->count(&HeldDecodes::entered), 2);
}

TEST_F(HeldPictureTest, AViewDestroyedWhileItsPictureDecodesNeitherWaitsForItNorGetsIt)
{
    ASSERT_FALSE(server.base.isEmpty());
    view.navigate(server.base + "/held.html");
    ASSERT_TRUE(RunUntil([&] { return held->count(&HeldDecodes::entered) == 1; }));
    views.reset();
    EXPECT_EQ(held->count(&HeldDecodes::returned), 0);

    held->release();
    ASSERT_TRUE(QtWebView::waitForEndedWorkers(kLimitMs));
    EXPECT_EQ(held->count(&HeldDecodes::returned), 1);
    // Whatever was left for the view would be delivered now.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(events, (QStringList{"download"}));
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
