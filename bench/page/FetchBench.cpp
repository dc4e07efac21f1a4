// What the views' own reply costs a plain page against Qt's: one GET of a 20 KB page (a length,
// then the close) from a server in the same process on 127.0.0.1, read through readyRead as the
// view reads it, with Qt's QNetworkAccessManager as the yardstick. The ratio of the two times is
// the figure.
#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>

#include <benchmark/benchmark.h>

#include "platform/page/PageFetcher.h"

namespace {

// Answers every request with the page and closes.
struct PageServer {
    QTcpServer server;
    QByteArray answer;
    PageServer()
    {
        const QByteArray page = "<html><body>" + QByteArray("<p>AD</p>").repeated(2200) + "</body></html>";
        answer = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(page.size()) +
                 "\r\n\r\n" + page;
        server.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* socket = server.nextPendingConnection()) {
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    if (!socket->readAll().contains("\r\n\r\n")) return;
                    socket->write(answer);
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

void Get(QNetworkAccessManager& manager, const QUrl& url)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = manager.get(request);
    reply->setReadBufferSize(64 * 1024);
    QByteArray body;
    QEventLoop loop;
    QObject::connect(reply, &QIODevice::readyRead, reply, [&] { body += reply->readAll(); });
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    body += reply->readAll();
    benchmark::DoNotOptimize(body);
    delete reply;
}

void QtReply(benchmark::State& state)
{
    PageServer server;
    QNetworkAccessManager manager;
    manager.setProxy(QNetworkProxy::NoProxy);
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/ad.html").arg(server.server.serverPort()));
    for (auto _ : state) Get(manager, url);
}
BENCHMARK(QtReply)->Unit(benchmark::kMicrosecond);

void ViewsReply(benchmark::State& state)
{
    PageServer server;
    pexadu::PageFetcher manager;
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/ad.html").arg(server.server.serverPort()));
    for (auto _ : state) Get(manager, url);
}
BENCHMARK(ViewsReply)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
