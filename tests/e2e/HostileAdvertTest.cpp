// Hostile advertisement pages against the whole client, all on 127.0.0.1: our page server serves
// the corner page that the login reply names, the lobby's stand-in starts the client against the
// development server. For each page: no local file it names is opened (inotify on each file),
// the client's loop goes on after the page came (keep-alives, and a leave frame when the lobby
// asks: it neither crashed nor hangs), and its peak memory stays near that of a run with a
// plain page. For the endless answers (one chunk announced as 2^60 bytes), the page server also
// says how much it got rid of before the client stopped reading. Pages that cost the parser, the
// layout or the picture decoder much work must not stop the table: the lobby's requests are
// answered all the while the client takes the page in.
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <map>

#include "ProcessPeer.h"
#include "support/CraftedPictures.h"

namespace pexadu::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kLimit = 90s;

QByteArray Repeat(const QByteArray& piece, int times)
{
    QByteArray out;
    out.reserve(piece.size() * times);
    for (int k = 0; k < times; ++k) out += piece;
    return out;
}

void Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

void Picture(const QString& path, int side)
{
    QImage picture(side, side, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ASSERT_TRUE(picture.save(path, "PNG")) << path.toStdString();
}

// The peak resident memory of a process in kB, from /proc.
qint64 PeakKb(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
    return -1;
}

// The client: the lobby's child.
qint64 ChildOf(qint64 parent)
{
    for (const QString& entry : QDir("/proc").entryList(QDir::Dirs)) {
        QFile stat("/proc/" + entry + "/stat");
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // pid (name) state ppid ...: the name may hold spaces, so count from its closing bracket.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == parent) return entry.toLongLong();
    }
    return -1;
}

struct HostileRun {
    QTemporaryDir runtime, programDir, pages, local;
    QString client = programDir.path() + "/pexadu";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    std::unique_ptr<ProcessPeer> pageServer, server, lobby;
    int watch = -1;
    // The watched files by their watch.
    std::map<int, QString> watched;
    int seat = -1;
    qint64 clientPid = -1;

    HostileRun()
    {
        QFile::copy(BuildPath("app/pexadu"), client);
        QFile::setPermissions(client, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        environment.insert("XDG_RUNTIME_DIR", runtime.path());
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        environment.insert("PEXADU_DIALOGS", "log");
        Picture(local.path() + "/local.png", 8);
        mkfifo((local.path() + "/fifo").toLocal8Bit().constData(), 0600);
    }
    ~HostileRun()
    {
        if (watch >= 0) close(watch);
    }
    std::string dumps() const
    {
        return (Dump(*pageServer) + "\n==\n" + Dump(*server) + "\n==\n" + Dump(*lobby)).toStdString();
    }
    QStringList opened() const
    {
        QStringList names;
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                const auto file = watched.find(e->wd);
                if (!(e->mask & IN_IGNORED)) names << (file != watched.end() ? file->second : QStringLiteral("(unknown)"));
                at += ssize_t(sizeof(inotify_event) + e->len);
            }
        return names;
    }

    // Seats the client with the corner page at adPath; true when it is seated.
    void start(const QString& adPath)
    {
        pageServer = std::make_unique<ProcessPeer>(
            "python3", QStringList{QStringLiteral(PEXADU_SOURCE_DIR "/tools/pageserver/pageserver.py"), pages.path()});
        auto port = pageServer->waitForLine("port ", kLimit);
        ASSERT_TRUE(port) << Dump(*pageServer).toStdString();
        const QString base = "http://127.0.0.1:" + port->section(u' ', 1, 1);
        // The files, not their folder: a folder's watch counts every process that lists it.
        watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        for (const char* name : {"local.png", "fifo"}) {
            const QString path = local.path() + "/" + name;
            const int file = inotify_add_watch(watch, path.toLocal8Bit().constData(), IN_OPEN | IN_ACCESS);
            ASSERT_GE(file, 0) << name;
            watched[file] = QString::fromLatin1(name);
        }
        server = std::make_unique<ProcessPeer>(
            BuildPath("tools/devserver/devserver"),
            QStringList{"--port", "0", "--ad-url", base + adPath, "--start-seconds", "3600"},
            environment);
        auto listening = server->waitForLine("listening", kLimit);
        ASSERT_TRUE(listening);
        const QString line = QStringLiteral("tester$TICKET-123$127.0.0.1$%1$测试厅$0$$0$$$0$Varlo山庄$$0$0$")
                                 .arg(listening->section(u' ', 1, 1));
        lobby = std::make_unique<ProcessPeer>(
            BuildPath("tools/lobby/lobby"),
            QStringList{"--caption", QStringLiteral("Varlo山庄"), "--client", client, "--", line}, environment);
        ASSERT_TRUE(lobby->started());
        auto seated = server->waitForLine(" client", kLimit);
        ASSERT_TRUE(seated) << dumps();
        seat = seated->section(u' ', 1, 1).toInt();
        clientPid = ChildOf(lobby->processId());
        ASSERT_GT(clientPid, 0);
    }
};

struct HostileAdvert {
    const char* name;
    // Writes the page into the served folder (local: the folder of the local files); its path.
    std::function<QString(const QString& served, const QString& local)> page;
    // The page server's line that says the page and what it names were taken.
    const char* fetched;
    // For a page server's endless answer: the most it may have written ("... sent BYTES") when
    // the client stopped it. On loopback the kernel takes at most 32 MiB of receive and 4 MiB
    // of send buffer; a client that reads on writes it all.
    qint64 sentAtMost = 0;
};

// A run: the page and what it names fetched, the client's keep-alives going on, and then the
// lobby's leave request answered by a leave frame; answers the client's peak memory in kB.
qint64 RunClient(const HostileAdvert& c)
{
    HostileRun run;
    const QString path = c.page(run.pages.path(), run.local.path());
    if (::testing::Test::HasFatalFailure()) return -1;
    run.start(path);
    if (::testing::Test::HasFatalFailure()) return -1;
    const auto fetched = run.pageServer->waitForLine(c.fetched, kLimit);
    EXPECT_TRUE(fetched) << c.name << "\n" << run.dumps();
    if (fetched && c.sentAtMost > 0) {
        const qint64 sent = fetched->section(u' ', 2, 2).toLongLong();
        std::printf("%s: the page server wrote %lld bytes\n", c.name, static_cast<long long>(sent));
        EXPECT_LT(sent, c.sentAtMost) << c.name;
    }
    // The loop goes on: keep-alives, five seconds apart, while no hand is dealt.
    for (int k = 0; k < 3; ++k)
        EXPECT_TRUE(run.server->waitForLine("frame 24", kLimit)) << c.name << "\n" << run.dumps();
    const qint64 peak = PeakKb(run.clientPid);
    run.lobby->write("post 0x400");
    EXPECT_TRUE(run.server->waitForLine("frame 16", kLimit)) << c.name << "\n" << run.dumps();
    EXPECT_EQ(run.opened().join(' ').toStdString(), "") << c.name;
    EXPECT_GT(peak, 0) << c.name;
    std::printf("%s: the client's peak memory %lld kB\n", c.name, static_cast<long long>(peak));
    return peak;
}

QString Served(const QString& served, const char* name, const QByteArray& html)
{
    Write(served + "/" + name, html);
    return QStringLiteral("/") + name;
}

TEST(HostileAdvert, NoPageOpensALocalFileStopsTheTableOrCostsMuchMemory)
{
    const HostileAdvert plain{"a plain page",
                              [](const QString& served, const QString&) {
                                  Picture(served + "/plain.png", 8);
                                  return Served(served, "ad.html",
                                                "<html><body><p>AD</p><img src=\"plain.png\"></body></html>");
                              },
                              "GET /plain.png 200"};
    const qint64 yardstick = RunClient(plain);
    ASSERT_GT(yardstick, 0);

    const HostileAdvert cases[] = {
        {"local pictures and a FIFO",
         [](const QString& served, const QString& local) {
             return Served(served, "ad.html",
                           "<html><body><img src=\"" + local.toUtf8() + "/local.png\"><img src=\"" + local.toUtf8() +
                               "/fifo\"><img src=\"file://" + local.toUtf8() + "/local.png\"></body></html>");
         },
         "/fifo 404"},
        {"tables and lists 10,000 deep",
         [](const QString& served, const QString&) {
             return Served(served, "ad.html",
                           "<html><body>" + Repeat("<table><tr><td>", 10000) + Repeat("<ul><li>item", 10000) +
                               "</body></html>");
         },
         "GET /ad.html 200"},
        {"16 pictures of 2,048 x 2,048",
         [](const QString& served, const QString&) {
             QByteArray html = "<html><body>";
             for (int k = 1; k <= 16; ++k) {
                 Picture(served + QStringLiteral("/p%1.png").arg(k), 2048);
                 html += "<img src=\"p" + QByteArray::number(k) + ".png\">";
             }
             return Served(served, "ad.html", html + "</body></html>");
         },
         "GET /p16.png 200"},
        {"a page of 50 MB", [](const QString&, const QString&) { return QStringLiteral("/huge/50/ad.html"); },
         "huge sent "},
        {"a page of one chunk announced as 2^60 bytes",
         [](const QString&, const QString&) { return QStringLiteral("/chunked/500/ad.html"); }, "chunked sent ",
         40 * 1024 * 1024},
        {"a picture of one chunk announced as 2^60 bytes",
         [](const QString& served, const QString&) {
             return Served(served, "ad.html", "<html><body><img src=\"/chunked/500/p.png\"></body></html>");
         },
         "chunked sent ", 40 * 1024 * 1024},
    };
    for (const HostileAdvert& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 peak = RunClient(c);
        // Within 64 MB of the plain page's run.
        EXPECT_LT(peak, yardstick + 64 * 1024) << c.name;
    }
}


// The lobby's release request, answered while idle with 0x400: one round trip through the
// client's loop.
bool Answers(HostileRun& run, std::chrono::milliseconds limit)
{
    run.lobby->write("post 0x465");
    return bool(run.lobby->waitForLine("0x400", limit));
}

// A progressive JPEG of side x side from ImageMagick, its last scan repeated up to about
// `bytes`: a picture the decoder would pass over every block of once per scan.
QByteArray ManyScanJpeg(const QString& folder, int side, qsizetype bytes)
{
    const QString path = folder + "/progressive.jpg";
    QProcess convert;
    convert.start(PEXADU_CONVERT, {"-size", QStringLiteral("%1x%1").arg(side), "xc:green", "-interlace", "Plane", path});
    if (!convert.waitForFinished(120000) || convert.exitCode() != 0) return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray jpeg = file.readAll();
    const qsizetype last = jpeg.lastIndexOf("\xFF\xDA");
    if (last < 0 || !jpeg.endsWith("\xFF\xD9")) return {};
    const QByteArray scan = jpeg.mid(last, jpeg.size() - 2 - last);
    const int times = int(std::max<qsizetype>(1, (bytes - jpeg.size()) / scan.size()));
    return jpeg.left(jpeg.size() - 2) + Repeat(scan, times) + "\xFF\xD9";
}

// Names of a few letters, all distinct: "a", "b", ..., "aa", "ab", ...
QByteArray DistinctAttributes(int count)
{
    QByteArray out;
    for (int k = 0; k < count; ++k) {
        QByteArray name;
        for (int n = k; ; n = n / 26 - 1) {
            name.prepend(char('a' + n % 26));
            if (n < 26) break;
        }
        out += ' ' + name;
    }
    return out;
}

struct HeavyPage {
    const char* name;
    // Writes the page (and what it names) into the served folder; its path.
    std::function<QString(const QString& served)> page;
    // The page server's last line for what the page names; the page's own when it names nothing.
    const char* fetched;
};

// Every page is a megabyte at most: what the view takes of a page or a picture.
TEST(HostileAdvert, NoPageStopsTheTableWhileItIsTakenIn)
{
    const HeavyPage cases[] = {
        {"a page that ends inside a tag with elements open",
         [](const QString& served) { return Served(served, "ad.html", "<html><body><table><tr><td><b><"); },
         "GET /ad.html 200"},
        {"a cell padded 40,000,000 pixels",
         [](const QString& served) {
             Picture(served + "/done.png", 8);
             return Served(served, "ad.html",
                           "<html><body><table><tr><td style=\"padding:40000000px\">AD</td></tr></table>"
                           "<img src=\"done.png\"></body></html>");
         },
         "GET /done.png 200"},
        {"a style sheet that pads cells 40,000,000 pixels",
         [](const QString& served) {
             Write(served + "/pad.css", "td{padding:40000000px} th{padding:40000000px}");
             return Served(served, "ad.html",
                           "<html><head><link rel=\"stylesheet\" href=\"pad.css\"></head><body><table><tr><th>A</th>"
                           "<td>D</td></tr></table></body></html>");
         },
         "GET /pad.css 200"},
        {"200,000 distinct attributes on one tag",
         [](const QString& served) {
             Picture(served + "/done.png", 8);
             return Served(served, "ad.html",
                           "<html><body><img src=\"done.png\"><p" + DistinctAttributes(200000) + ">AD</p></body></html>");
         },
         "GET /done.png 200"},
        {"a picture with 150,000 attributes",
         [](const QString& served) {
             Picture(served + "/done.png", 8);
             return Served(served, "ad.html",
                           "<html><body><img src=\"done.png\"" + DistinctAttributes(150000) + "></body></html>");
         },
         "GET /done.png 200"},
        {"145,000 open b elements met by as many i end tags",
         [](const QString& served) {
             Picture(served + "/done.png", 8);
             return Served(served, "ad.html",
                           "<img src=\"done.png\">" + Repeat("<b>", 145000) + Repeat("</i>", 145000));
         },
         "GET /done.png 200"},
        {"85,000 divisions met by as many span end tags",
         [](const QString& served) {
             Picture(served + "/done.png", 8);
             return Served(served, "ad.html",
                           "<img src=\"done.png\">" + Repeat("<div>", 85000) + Repeat("</span>", 85000));
         },
         "GET /done.png 200"},
        {"four JPEGs of 1,024 x 1,024 whose one scan is repeated to a megabyte",
         [](const QString& served) {
             const QByteArray jpeg = ManyScanJpeg(served, 1024, 1000 * 1000);
             EXPECT_FALSE(jpeg.isEmpty());
             QByteArray html = "<html><body>";
             for (int k = 1; k <= 4; ++k) {
                 Write(served + QStringLiteral("/s%1.jpg").arg(k), jpeg);
                 html += "<img src=\"s" + QByteArray::number(k) + ".jpg\">";
             }
             return Served(served, "ad.html", html + "</body></html>");
         },
         "GET /s4.jpg 200"},
        {"a PNG behind 128 zTXt chunks of 7.9 MB each, and the same PNG inside an ICO",
         [](const QString& served) {
             const QByteArray png = crafted::TextPng(64, 128);
             Write(served + "/text.png", png);
             Write(served + "/text.ico", crafted::InIco(png, 64));
             return Served(served, "ad.html", "<html><body><img src=\"text.png\"><img src=\"text.ico\"></body></html>");
         },
         "GET /text.ico 200"},
    };
    // A page that costs the window thread no more than a plain one is answered over in a few
    // milliseconds; one that stops it for seconds is no banner.
    constexpr auto kAnswerLimit = 5s;
    // Each case on a client of its own, to its end or its first failure.
    const auto take = [&](const HeavyPage& c) {
        HostileRun run;
        const QString path = c.page(run.pages.path());
        run.start(path);
        // Seated (a failure of a case before stays with the test, so it is no sign here).
        if (run.clientPid <= 0) return;
        ASSERT_TRUE(run.pageServer->waitForLine("GET /ad.html 200", kLimit)) << run.dumps();
        // From the page's arrival to the last thing it names, and a while after (the layout and
        // the pictures' decoding come after their fetch), every request is answered in time.
        bool named = QByteArray(c.fetched) == "GET /ad.html 200";
        int after = 0;
        for (int trips = 0; after < 20; ++trips) {
            ASSERT_TRUE(Answers(run, kAnswerLimit)) << c.name << ": no answer after " << trips << " answers\n"
                                                    << run.dumps();
            if (!named) named = bool(run.pageServer->waitForLine(c.fetched, 0ms));
            if (named) ++after;
            ASSERT_LT(trips, 5000) << c.name << ": the page's last fetch never came\n" << run.dumps();
        }
        // The loop goes on and the lobby's leave request is answered with a leave frame.
        EXPECT_TRUE(run.server->waitForLine("frame 24", kLimit)) << c.name << "\n" << run.dumps();
        run.lobby->write("post 0x400");
        EXPECT_TRUE(run.server->waitForLine("frame 16", kLimit)) << c.name << "\n" << run.dumps();
    };
    for (const HeavyPage& c : cases) {
        SCOPED_TRACE(c.name);
        take(c);
    }
}

}  // namespace
}  // namespace pexadu::e2e
