// Hostile advertisement pages against the real page view, served by our page server on
// 127.0.0.1: local picture names (absolute, relative, behind a 404, a FIFO), more pictures than a
// page may have, 10,000-deep tables and lists, huge pictures and a 50 MB page. For each: no local
// file is opened (inotify on the folders the names point into), the view completes its page, the
// page it lays out stays small and shallow, and its decoded pictures stay within the budget.
// Then a JPEG of a thousand scans, and the page browser asked for local files directly.
// Its own main() makes the widget application.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>
#include <functional>
#include <vector>

#include "PageServer.h"
#include "platform/page/QtWebView.h"

namespace pexadu {
namespace {

constexpr int kLimitMs = 60000;

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

void Picture(const QString& path, int width, int height)
{
    QImage picture(width, height, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(path, "PNG")) << path.toStdString();
}

QByteArray Repeat(const QByteArray& piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int k = 0; k < times; ++k) out += piece;
    return out;
}

// The local side: files and a FIFO that pages name, and the test's working folder below them,
// watched for any open while a page loads.
struct LocalFiles {
    QTemporaryDir root;
    QString work = root.path() + "/run/a/b";
    QString previous = QDir::currentPath();
    int watch = -1;

    LocalFiles()
    {
        QDir().mkpath(work);
        Picture(root.path() + "/local.png", 8, 8);
        Picture(root.path() + "/run/local.png", 8, 8);
        Picture(work + "/nothere.png", 8, 8);
        Picture(work + "/p17.png", 8, 8);
        mkfifo((root.path() + "/fifo").toLocal8Bit().constData(), 0600);
        // Relative picture names would be read from here.
        QDir::setCurrent(work);
        watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const QString& folder : {root.path(), root.path() + "/run", work})
            inotify_add_watch(watch, folder.toLocal8Bit().constData(), IN_OPEN | IN_ACCESS);
    }
    ~LocalFiles()
    {
        QDir::setCurrent(previous);
        if (watch >= 0) close(watch);
    }
    // The names of the files opened since the last call.
    QStringList opened()
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            const ssize_t n = read(watch, buffer, sizeof buffer);
            if (n <= 0) return names;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                names << (e->len ? QString::fromLocal8Bit(e->name) : QStringLiteral("(folder)"));
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        }
    }
};

struct HostileCase {
    const char* name;
    // Writes the page (and what it names) into the served folder; answers its path.
    std::function<QString(const QString& served, const QString& local)> page;
    // Requests that must not reach the server.
    const char* neverFetched = nullptr;
    // Decoded pictures the view may hold at most, together.
    qint64 pixelsAtMost = 0;
};

// Pictures of the page's store, decoded pixels together, and how many there are.
std::pair<qint64, int> Decoded(const PageBrowser& page)
{
    qint64 pixels = 0;
    int count = 0;
    for (const auto& [url, value] : page.store) {
        const QImage image = value.value<QImage>();
        if (image.isNull()) continue;
        pixels += qint64(image.width()) * image.height();
        ++count;
    }
    return {pixels, count};
}

// The deepest nesting of frames (tables and cells) in the laid-out document.
int FrameDepth(QTextDocument& document)
{
    int deepest = 0;
    std::vector<std::pair<QTextFrame*, int>> open{{document.rootFrame(), 0}};
    while (!open.empty()) {
        auto [frame, depth] = open.back();
        open.pop_back();
        deepest = std::max(deepest, depth);
        for (QTextFrame* child : frame->childFrames()) open.emplace_back(child, depth + 1);
    }
    return deepest;
}

class HostilePages : public ::testing::TestWithParam<HostileCase> {};

TEST_P(HostilePages, OpenNoLocalFileAndStaySmall)
{
    const HostileCase& c = GetParam();
    LocalFiles local;
    PageServer server;
    const QString path = c.page(server.folder.path(), local.root.path());
    if (::testing::Test::HasFatalFailure()) return;
    server.start();
    ASSERT_FALSE(server.base.isEmpty());
    local.opened();

    QtWebViews views;
    QtWebView& view = *static_cast<QtWebView*>(views.view(1));
    view.place(0, 0, 185, 70);
    QStringList events;
    view.onDownloadComplete = [&] { events << "download"; };
    view.onDocumentComplete = [&] { events << "document"; };
    view.onNavigateError = [&] { events << "error"; };
    view.navigate(server.base + path);
    QDeadlineTimer deadline(kLimitMs);
    while (!events.contains("document") && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ASSERT_TRUE(events.contains("document")) << events.join(' ').toStdString();

    // The page is laid out and painted, and the loop still answers.
    PageBrowser& page = view.browser();
    page.resize(185, 70);
    (void)page.grab();
    bool answered = false;
    QTimer::singleShot(0, [&] { answered = true; });
    while (!answered && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(answered);

    EXPECT_EQ(local.opened().join(' ').toStdString(), "") << c.name;
    EXPECT_LE(FrameDepth(*page.document()), 8) << c.name;
    EXPECT_LE(page.document()->blockCount(), 300) << c.name;
    EXPECT_LE(page.toPlainText().size(), 1100) << c.name;
    const auto [pixels, count] = Decoded(page);
    EXPECT_LE(pixels, c.pixelsAtMost) << c.name << ": " << count << " pictures";
    if (c.neverFetched) {
        EXPECT_EQ(server.requests().filter(c.neverFetched).join(' ').toStdString(), "") << c.name;
    }
    std::printf("%s: %s, %d pictures of %lld pixels, %d blocks, frames %d deep\n", c.name,
                events.join(' ').toUtf8().constData(), count, static_cast<long long>(pixels),
                page.document()->blockCount(), FrameDepth(*page.document()));
}

QString Served(const QString& served, const char* name, const QByteArray& html)
{
    Write(served + "/" + name, html);
    return QStringLiteral("/") + name;
}

QByteArray Pictures(const QString& served, int count, int side)
{
    QByteArray html = "<html><body>";
    for (int k = 1; k <= count; ++k) {
        const QByteArray name = "p" + QByteArray::number(k) + ".png";
        Picture(served + "/" + name, side, side);
        html += "<img src=\"" + name + "\">";
    }
    return html + "</body></html>";
}

INSTANTIATE_TEST_SUITE_P(
    Platform, HostilePages,
    ::testing::Values(
        HostileCase{"an absolute local picture name",
                    [](const QString& served, const QString& local) {
                        return Served(served, "absolute.html",
                                      "<html><body><p>AD</p><img src=\"" + local.toUtf8() +
                                          "/local.png\"><img src=\"file://" + local.toUtf8() +
                                          "/local.png\"></body></html>");
                    }},
        HostileCase{"a relative local picture name",
                    [](const QString& served, const QString&) {
                        return Served(served, "relative.html",
                                      "<html><body><img src=\"../../local.png\"></body></html>");
                    }},
        HostileCase{"a picture the server does not have (404)",
                    [](const QString& served, const QString&) {
                        return Served(served, "missing.html", "<html><body><img src=\"nothere.png\"></body></html>");
                    }},
        HostileCase{"a document type and entities naming local files",
                    [](const QString& served, const QString& local) {
                        return Served(served, "doctype.html",
                                      "<!DOCTYPE html SYSTEM \"" + local.toUtf8() +
                                          "/local.png\"><html><head><link rel=\"stylesheet\" href=\"file://" +
                                          local.toUtf8() + "/local.png\"></head><body style=\"background: url(" +
                                          local.toUtf8() + "/local.png)\">&local; &amp; &#65;</body></html>");
                    }},
        HostileCase{"a FIFO as a picture",
                    [](const QString& served, const QString& local) {
                        return Served(served, "fifo.html",
                                      "<html><body><img src=\"" + local.toUtf8() + "/fifo\"></body></html>");
                    }},
        HostileCase{"a 17th picture", [](const QString& served, const QString&) {
                        return Served(served, "seventeen.html", Pictures(served, 17, 8));
                    }, "GET /p17.png", 16 * 64},
        HostileCase{"tables 10,000 deep",
                    [](const QString& served, const QString&) {
                        return Served(served, "tables.html",
                                      "<html><body>" + Repeat("<table><tr><td>", 10000) + "DEEP" +
                                          Repeat("</td></tr></table>", 10000) + "</body></html>");
                    }},
        HostileCase{"tables 10,000 deep, never closed",
                    [](const QString& served, const QString&) {
                        return Served(served, "open-tables.html", Repeat("<table><tr><td>x", 10000));
                    }},
        HostileCase{"lists 10,000 deep",
                    [](const QString& served, const QString&) {
                        return Served(served, "lists.html",
                                      "<html><body>" + Repeat("<ul><li>item", 10000) +
                                          Repeat("</li></ul>", 10000) + "</body></html>");
                    }},
        HostileCase{"divisions 200,000 deep, a page of 1 MB",
                    [](const QString& served, const QString&) {
                        return Served(served, "divisions.html", Repeat("<div>", 200000));
                    }},
        HostileCase{"a picture of 4,096 x 4,096",
                    [](const QString& served, const QString&) {
                        Picture(served + "/huge.png", 4096, 4096);
                        return Served(served, "huge-picture.html", "<html><body><img src=\"huge.png\"></body></html>");
                    }},
        HostileCase{"16 pictures of 2,048 x 2,048",
                    [](const QString& served, const QString&) {
                        return Served(served, "big-pictures.html", Pictures(served, 16, 2048));
                    }},
        HostileCase{"16 pictures of 1,000 x 1,000",
                    [](const QString& served, const QString&) {
                        return Served(served, "many-pictures.html", Pictures(served, 16, 1000));
                    }, nullptr, 2 * 1000 * 1000},
        HostileCase{"a page of 50 MB", [](const QString&, const QString&) { return QStringLiteral("/huge/50/page.html"); }}),
    [](const ::testing::TestParamInfo<HostileCase>& info) { return "Case" + std::to_string(info.index); });

// A page longer than 1 MiB is never read to its end: the view stops the transfer after 1 MiB,
// and the network layer holds only a small buffer of it meanwhile.
TEST(HostilePage, A50MegabytePageIsCutOffEarly)
{
    PageServer server;
    server.start();
    ASSERT_FALSE(server.base.isEmpty());
    QtWebViews views;
    QtWebView& view = *static_cast<QtWebView*>(views.view(1));
    bool failed = false;
    view.onNavigateError = [&] { failed = true; };
    view.navigate(server.base + "/huge/50/page.html");
    QDeadlineTimer deadline(kLimitMs);
    while (!failed && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(failed);
    const auto sent = server.waitFor("huge sent ");
    ASSERT_TRUE(sent);
    const qint64 bytes = sent->section(u' ', 2, 2).toLongLong();
    std::printf("the server wrote %lld bytes of 52428800\n", static_cast<long long>(bytes));
    // The rest of what was written waits in the kernel's socket buffers (on loopback at most
    // 32 MiB of receive and 4 MiB of send buffer), not in the view.
    EXPECT_LT(bytes, 40 * 1024 * 1024);
}

// Navigates a view to the page and waits for its document; the events it saw.
QStringList Load(QtWebView& view, const QString& address)
{
    QStringList events;
    view.onDocumentComplete = [&] { events << "document"; };
    view.onNavigateError = [&] { events << "error"; };
    view.navigate(address);
    QDeadlineTimer deadline(kLimitMs);
    while (!events.contains("document") && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    view.onDocumentComplete = nullptr;
    view.onNavigateError = nullptr;
    return events;
}

// A page, and a picture of a page, in chunked framing whose one chunk is announced as 2^60 bytes
// and whose server writes 200 MB as fast as it can: the view stops each after 1 MiB, and the
// network layer holds only a small buffer of it meanwhile, so the server gets rid of little more
// than what the kernel's socket buffers take.
TEST(HostilePage, AnEndlessChunkIsCutOffEarly)
{
    PageServer server;
    Write(server.folder.path() + "/page.html", "<html><body><img src=\"/chunked/200/p.png\"></body></html>");
    server.start();
    ASSERT_FALSE(server.base.isEmpty());
    QtWebViews views;
    QtWebView& view = *static_cast<QtWebView*>(views.view(1));

    EXPECT_EQ(Load(view, server.base + "/chunked/200/page.html").join(' ').toStdString(), "error document");
    const auto page = server.waitFor("chunked sent ");
    ASSERT_TRUE(page);
    server.lines.removeAll(*page);
    EXPECT_EQ(Load(view, server.base + "/page.html").join(' ').toStdString(), "document");
    EXPECT_TRUE(view.browser().picture(QUrl(server.base + "/chunked/200/p.png")).isNull());
    const auto picture = server.waitFor("chunked sent ");
    ASSERT_TRUE(picture);
    for (const QString& line : {*page, *picture}) {
        const qint64 bytes = line.section(u' ', 2, 2).toLongLong();
        std::printf("the server wrote %lld bytes of 209715200\n", static_cast<long long>(bytes));
        // On loopback the kernel takes at most 32 MiB of receive and 4 MiB of send buffer.
        EXPECT_LT(bytes, 40 * 1024 * 1024);
    }
}

// A progressive JPEG from ImageMagick (libjpeg's own script of ten scans).
QByteArray ProgressiveJpeg(const QString& folder)
{
    const QString path = folder + "/made.jpg";
    QProcess convert;
    convert.start(PEXADU_CONVERT, {"-size", "256x192", "gradient:red-blue", "-interlace", "Plane", path});
    if (!convert.waitForFinished(60000) || convert.exitCode() != 0) return {};
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A progressive JPEG whose last scan comes a thousand times (a decoder's pass over the whole
// picture each) is drawn as a missing picture; the same picture with its ten scans still shows.
TEST(HostilePage, AJpegOfAThousandScansShowsAsMissing)
{
    PageServer server;
    const QByteArray jpeg = ProgressiveJpeg(server.folder.path());
    ASSERT_FALSE(jpeg.isEmpty());
    const qsizetype last = jpeg.lastIndexOf("\xFF\xDA");
    ASSERT_GT(last, 0);
    const QByteArray scan = jpeg.mid(last, jpeg.size() - 2 - last);
    Write(server.folder.path() + "/plain.jpg", jpeg);
    Write(server.folder.path() + "/scans.jpg", jpeg.left(jpeg.size() - 2) + Repeat(scan, 1000) + "\xFF\xD9");
    Write(server.folder.path() + "/page.html",
          "<html><body><img src=\"plain.jpg\"><img src=\"scans.jpg\"></body></html>");
    server.start();
    ASSERT_FALSE(server.base.isEmpty());

    QtWebViews views;
    QtWebView& view = *static_cast<QtWebView*>(views.view(1));
    ASSERT_EQ(Load(view, server.base + "/page.html").join(' ').toStdString(), "document");
    EXPECT_TRUE(server.waitFor("GET /scans.jpg 200"));
    const PageBrowser& page = view.browser();
    EXPECT_EQ(page.picture(QUrl(server.base + "/plain.jpg")).size(), QSize(256, 192));
    EXPECT_TRUE(page.picture(QUrl(server.base + "/scans.jpg")).isNull());
}

// Whatever local name the document asks the browser for, as a picture or a style sheet, nothing
// of that file comes back: the browser answers from its store or with an empty answer.
TEST(HostilePage, TheBrowserAnswersNoLocalNameFromItsFile)
{
    LocalFiles local;
    const QString folder = local.work;
    Write(folder + "/local.css", "p { color: red }");
    const QString picture = folder + "/p17.png";
    const QString sheet = folder + "/local.css";
    local.opened();
    PageBrowser page;
    const std::pair<int, const char*> types[] = {{QTextDocument::ImageResource, "picture"},
                                                  {QTextDocument::StyleSheetResource, "style sheet"}};
    for (const QUrl& pageUrl : {QUrl(), QUrl::fromLocalFile(folder + "/page.html"), QUrl("http://127.0.0.1:1/ad.html")}) {
        page.pageUrl = pageUrl;
        for (const auto& [type, what] : types) {
            const QString file = type == QTextDocument::ImageResource ? picture : sheet;
            const QString name = file.section(u'/', -1);
            for (const QUrl& url : {QUrl(name), QUrl("./" + name), QUrl(file), QUrl::fromLocalFile(file),
                                    QUrl("file:" + name)}) {
                const QVariant answer = page.loadResource(type, url);
                const std::string at = std::string(what) + " " + url.toString().toStdString() + " on " +
                                       pageUrl.toString().toStdString();
                EXPECT_TRUE(answer.isValid()) << at;
                EXPECT_TRUE(answer.toByteArray().isEmpty()) << at;
                EXPECT_TRUE(answer.toString().isEmpty()) << at;
                EXPECT_TRUE(answer.value<QImage>().isNull()) << at;
                EXPECT_TRUE(answer.value<QPixmap>().isNull()) << at;
            }
        }
    }
    EXPECT_EQ(local.opened().join(' ').toStdString(), "");
}

}  // namespace
}  // namespace pexadu

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
