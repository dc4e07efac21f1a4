// The page views' own HTTP reply against a server on 127.0.0.1 that answers each connection with
// the bytes a case gives (after the request's head) and then closes or keeps the line open: the
// framings (a length, chunks, up to the close), interim answers, redirects, and answers that
// break the rules. Each case says what the reply must end with: its error, status, body and the
// request line the server saw.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <functional>
#include <map>
#include <memory>

#include "platform/page/PageFetcher.h"

namespace pexadu {
namespace {

constexpr int kLimitMs = 30000;

// Answers a request for a path with its bytes; "/open..." answers keep the connection open. With
// a certificate and its key it speaks TLS.
class ScriptedServer : public QTcpServer {
public:
    std::map<QByteArray, QByteArray> answers;
    QList<QByteArray> requests;

    explicit ScriptedServer(const QSslCertificate& certificate = QSslCertificate(), const QSslKey& key = QSslKey())
        : certificate_(certificate), key_(key)
    {
        listen(QHostAddress::LocalHost, 0);
    }
    QString base() const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(certificate_.isNull() ? "http" : "https").arg(serverPort());
    }

protected:
    void incomingConnection(qintptr descriptor) override
    {
        QTcpSocket* socket;
        if (certificate_.isNull()) {
            socket = new QTcpSocket(this);
            socket->setSocketDescriptor(descriptor);
        } else {
            auto* tls = new QSslSocket(this);
            tls->setSocketDescriptor(descriptor);
            tls->setLocalCertificate(certificate_);
            tls->setPrivateKey(key_);
            tls->startServerEncryption();
            socket = tls;
        }
        auto head = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, head] {
            *head += socket->readAll();
            if (!head->contains("\r\n\r\n")) return;
            requests << *head;
            const QByteArray path = head->split(' ').value(1);
            socket->write(answers.count(path) ? answers[path] : QByteArray("HTTP/1.1 404 Nope\r\n\r\n"));
            if (!path.startsWith("/open")) socket->disconnectFromHost();
            head->clear();
        });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }

private:
    QSslCertificate certificate_;
    QSslKey key_;
};

struct Outcome {
    QNetworkReply::NetworkError error = QNetworkReply::NoError;
    int status = 0;
    QByteArray body;
    QUrl url;
    QStringList redirects;
};

// GETs the address under the views' own settings (redirects verified by the caller, here all
// allowed within five) and reads the body through readyRead.
Outcome Fetch(const QString& address, qint64 readBuffer = 64 * 1024)
{
    PageFetcher fetcher;
    QNetworkRequest request{QUrl(address)};
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(5);
    request.setTransferTimeout(kLimitMs);
    QNetworkReply* reply = fetcher.get(request);
    reply->setReadBufferSize(readBuffer);
    Outcome outcome;
    bool done = false;
    QObject::connect(reply, &QNetworkReply::redirected, reply, [&, reply](const QUrl& to) {
        outcome.redirects << to.path();
        emit reply->redirectAllowed();
    });
    QObject::connect(reply, &QIODevice::readyRead, reply, [&, reply] { outcome.body += reply->readAll(); });
    QObject::connect(reply, &QNetworkReply::finished, reply, [&, reply] {
        outcome.body += reply->readAll();
        done = true;
    });
    QDeadlineTimer deadline(kLimitMs);
    while (!done && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    EXPECT_TRUE(done) << address.toStdString();
    outcome.error = reply->error();
    outcome.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    outcome.url = reply->url();
    delete reply;
    return outcome;
}

struct Case {
    const char* name;
    QByteArray answer;
    QNetworkReply::NetworkError error;
    int status;
    QByteArray body;
};

class Answers : public ::testing::TestWithParam<Case> {};

TEST_P(Answers, EndAsTheirFramingSays)
{
    const Case& c = GetParam();
    ScriptedServer server;
    server.answers["/x"] = c.answer;
    const Outcome outcome = Fetch(server.base() + "/x");
    EXPECT_EQ(outcome.error, c.error) << c.name;
    EXPECT_EQ(outcome.status, c.status) << c.name;
    EXPECT_EQ(outcome.body.toStdString(), c.body.toStdString()) << c.name;
    ASSERT_EQ(server.requests.size(), 1) << c.name;
    EXPECT_TRUE(server.requests[0].startsWith("GET /x HTTP/1.1\r\nHost: 127.0.0.1:")) << c.name;
}

const QByteArray kOk = "HTTP/1.1 200 OK\r\n";
const QByteArray kChunked = kOk + "Transfer-Encoding: chunked\r\n\r\n";

// Header (or trailer) lines "X-Fill: aaa" of exactly the bytes given, line ends included, none
// longer than 4 KiB: a case reaches a cap on the total without meeting the one on a line.
QByteArray FillLines(qsizetype bytes)
{
    QByteArray lines;
    while (bytes > 0) {
        const qsizetype line = bytes > 4096 ? 2048 : bytes;
        lines += "X-Fill: " + QByteArray(line - 10, 'a') + "\r\n";
        bytes -= line;
    }
    return lines;
}

// A chunk-size line of exactly the bytes given, line end included: the size, then an extension.
QByteArray SizeLine(const QByteArray& size, qsizetype bytes)
{
    const QByteArray head = size + ";e=";
    return head + QByteArray(bytes - head.size() - 2, 'a') + "\r\n";
}

INSTANTIATE_TEST_SUITE_P(
    Platform, Answers,
    ::testing::Values(
        Case{"length", kOk + "Content-Length: 5\r\n\r\nhello", QNetworkReply::NoError, 200, "hello"},
        Case{"length-then-more-bytes", kOk + "Content-Length: 5\r\n\r\nhello world", QNetworkReply::NoError, 200,
             "hello"},
        Case{"length-cut-short", kOk + "Content-Length: 50\r\n\r\nhello", QNetworkReply::RemoteHostClosedError, 200,
             "hello"},
        Case{"length-zero", kOk + "Content-Length: 0\r\n\r\n", QNetworkReply::NoError, 200, ""},
        Case{"length-not-a-number", kOk + "Content-Length: 5x\r\n\r\nhello", QNetworkReply::ProtocolFailure, 200,
             ""},
        Case{"length-below-zero", kOk + "Content-Length: -5\r\n\r\nhello", QNetworkReply::ProtocolFailure, 200, ""},
        // A length is digits alone: no sign, however small, nor a space, a base or nothing at all.
        Case{"length-with-a-plus-sign", kOk + "Content-Length: +5\r\n\r\nhello", QNetworkReply::ProtocolFailure, 200,
             ""},
        Case{"length-of-minus-zero", kOk + "Content-Length: -0\r\n\r\nhello", QNetworkReply::ProtocolFailure, 200,
             ""},
        Case{"length-with-a-space-inside", kOk + "Content-Length: 1 0\r\n\r\nhello", QNetworkReply::ProtocolFailure,
             200, ""},
        Case{"length-in-hexadecimal", kOk + "Content-Length: 0x5\r\n\r\nhello", QNetworkReply::ProtocolFailure, 200,
             ""},
        Case{"length-empty", kOk + "Content-Length:\r\n\r\nhello", QNetworkReply::ProtocolFailure, 200, ""},
        Case{"length-of-spaces", kOk + "Content-Length:   \r\n\r\nhello", QNetworkReply::ProtocolFailure, 200, ""},
        Case{"length-with-leading-zeros", kOk + "Content-Length: 005\r\n\r\nhello", QNetworkReply::NoError, 200,
             "hello"},
        Case{"length-with-spaces-around", kOk + "Content-Length: \t 5 \t\r\n\r\nhello world", QNetworkReply::NoError,
             200, "hello"},
        // The largest length 63 bits hold, cut short by the close, and one more.
        Case{"length-of-63-bits", kOk + "Content-Length: 9223372036854775807\r\n\r\nhello",
             QNetworkReply::RemoteHostClosedError, 200, "hello"},
        Case{"length-past-63-bits", kOk + "Content-Length: 9223372036854775808\r\n\r\nhello",
             QNetworkReply::ProtocolFailure, 200, ""},
        Case{"two-lengths", kOk + "Content-Length: 5\r\nContent-Length: 6\r\n\r\nhello",
             QNetworkReply::ProtocolFailure, 200, ""},
        Case{"up-to-the-close", kOk + "\r\nall of it", QNetworkReply::NoError, 200, "all of it"},
        Case{"http-1.0", "HTTP/1.0 200 OK\r\n\r\nold", QNetworkReply::NoError, 200, "old"},
        Case{"chunks", kOk + "Transfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n1;name=v\r\n \r\nA\r\n0123456789\r\n0\r\n\r\n",
             QNetworkReply::NoError, 200, "hello 0123456789"},
        Case{"chunks-with-trailers", kOk + "Transfer-Encoding: chunked\r\n\r\n2\r\nab\r\n0\r\nX-A: 1\r\nX-B: 2\r\n\r\n",
             QNetworkReply::NoError, 200, "ab"},
        Case{"chunks-cut-short", kOk + "Transfer-Encoding: chunked\r\n\r\n5\r\nhel",
             QNetworkReply::RemoteHostClosedError, 200, "hel"},
        Case{"chunk-size-not-hexadecimal", kOk + "Transfer-Encoding: chunked\r\n\r\nzz\r\nhello\r\n0\r\n\r\n",
             QNetworkReply::ProtocolFailure, 200, ""},
        Case{"chunk-size-past-64-bits", kOk + "Transfer-Encoding: chunked\r\n\r\n10000000000000000\r\nab\r\n",
             QNetworkReply::ProtocolFailure, 200, ""},
        Case{"chunk-without-its-end", kOk + "Transfer-Encoding: chunked\r\n\r\n2\r\nabcd\r\n0\r\n\r\n",
             QNetworkReply::ProtocolFailure, 200, "ab"},
        // 1 MiB of chunk framing at most: 209,715 chunks of one byte (5 bytes of framing each) pass.
        Case{"chunk-framing-past-1-mib",
             kOk + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray("1\r\nx\r\n").repeated(220000) + "0\r\n\r\n",
             QNetworkReply::ProtocolFailure, 200, QByteArray(209715, 'x')},
        // The same 1 MiB in 128 chunks whose size lines run to 8 KiB each (8,194 bytes of framing a
        // chunk, 7,938 in the last size line), and a byte more.
        Case{"chunk-framing-of-1-mib",
             kChunked + (SizeLine("1", 8192) + "x\r\n").repeated(127) + SizeLine("0", 7938) + "\r\n",
             QNetworkReply::NoError, 200, QByteArray(127, 'x')},
        Case{"chunk-framing-a-byte-past-1-mib",
             kChunked + (SizeLine("1", 8192) + "x\r\n").repeated(127) + SizeLine("0", 7939) + "\r\n",
             QNetworkReply::ProtocolFailure, 200, QByteArray(127, 'x')},
        // The header cap is not the framing's: 25,000 size lines of 3 bytes come to 75,000.
        Case{"chunk-size-lines-past-64-kib-in-all", kChunked + QByteArray("1\r\nx\r\n").repeated(25000) + "0\r\n\r\n",
             QNetworkReply::NoError, 200, QByteArray(25000, 'x')},
        Case{"a-chunk-size-line-of-8-kib", kChunked + SizeLine("2", 8192) + "ab\r\n0\r\n\r\n", QNetworkReply::NoError,
             200, "ab"},
        Case{"a-chunk-size-line-a-byte-past-8-kib", kChunked + SizeLine("2", 8193) + "ab\r\n0\r\n\r\n",
             QNetworkReply::ProtocolFailure, 200, ""},
        // The trailers, their empty line included, are held to 64 KiB as the headers are.
        Case{"trailers-of-64-kib", kChunked + "2\r\nab\r\n0\r\n" + FillLines(65534) + "\r\n", QNetworkReply::NoError,
             200, "ab"},
        Case{"trailers-a-byte-past-64-kib", kChunked + "2\r\nab\r\n0\r\n" + FillLines(65535) + "\r\n",
             QNetworkReply::ProtocolFailure, 200, "ab"},
        Case{"chunked-wins-over-a-length",
             kOk + "Content-Length: 2\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n",
             QNetworkReply::NoError, 200, "abc"},
        Case{"chunked-not-the-last-coding", kOk + "Transfer-Encoding: chunked, identity\r\n\r\n3\r\nabc\r\n",
             QNetworkReply::NoError, 200, "3\r\nabc\r\n"},
        Case{"interim-answers-skipped", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early\r\nLink: x\r\n\r\n" + kOk +
                                            "Content-Length: 2\r\n\r\nok",
             QNetworkReply::NoError, 200, "ok"},
        Case{"eight-interim-answers", QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(8) + kOk +
                                          "Content-Length: 2\r\n\r\nok",
             QNetworkReply::NoError, 200, "ok"},
        Case{"nine-interim-answers", QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(9) + kOk +
                                         "Content-Length: 2\r\n\r\nok",
             QNetworkReply::ProtocolFailure, 100, ""},
        Case{"switching-protocols-refused", "HTTP/1.1 101 Switching\r\n\r\n", QNetworkReply::ProtocolFailure, 101, ""},
        Case{"not-found", "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", QNetworkReply::ContentNotFoundError,
             404, "gone"},
        Case{"server-error", "HTTP/1.1 500 Oops\r\nContent-Length: 0\r\n\r\n", QNetworkReply::InternalServerError, 500,
             ""},
        Case{"no-content", "HTTP/1.1 204 No Content\r\n\r\n", QNetworkReply::NoError, 204, ""},
        Case{"not-modified-has-no-body", "HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\n",
             QNetworkReply::NoError, 304, ""},
        Case{"not-http", "SSH-2.0-OpenSSH\r\n\r\n", QNetworkReply::ProtocolFailure, 0, ""},
        Case{"another-protocols-status-line", "RTSP/1.0 200 OK\r\n\r\nx", QNetworkReply::ProtocolFailure, 0, ""},
        Case{"status-below-100", "HTTP/1.1 099 Odd\r\n\r\nx", QNetworkReply::ProtocolFailure, 0, ""},
        Case{"status-of-two-digits", "HTTP/1.1 20 OK\r\n\r\n", QNetworkReply::ProtocolFailure, 0, ""},
        Case{"header-without-a-colon", kOk + "Broken\r\n\r\n", QNetworkReply::ProtocolFailure, 200, ""},
        Case{"header-without-a-name", kOk + ": nameless\r\n\r\n", QNetworkReply::ProtocolFailure, 200, ""},
        Case{"a-header-line-of-9-kib", kOk + "X-Long: " + QByteArray(9 * 1024, 'a') + "\r\n\r\n",
             QNetworkReply::ProtocolFailure, 200, ""},
        Case{"a-header-line-of-8-kib", kOk + "X-Long: " + QByteArray(8182, 'a') + "\r\nContent-Length: 2\r\n\r\nok",
             QNetworkReply::NoError, 200, "ok"},
        Case{"a-header-line-a-byte-past-8-kib",
             kOk + "X-Long: " + QByteArray(8183, 'a') + "\r\nContent-Length: 2\r\n\r\nok",
             QNetworkReply::ProtocolFailure, 200, ""},
        // The status line (17 bytes), a length (19), the fill and the empty line: 64 KiB, and a byte more.
        Case{"headers-of-64-kib", kOk + "Content-Length: 2\r\n" + FillLines(65498) + "\r\nok", QNetworkReply::NoError,
             200, "ok"},
        Case{"headers-a-byte-past-64-kib", kOk + "Content-Length: 2\r\n" + FillLines(65499) + "\r\nok",
             QNetworkReply::ProtocolFailure, 200, ""},
        // An interim answer's head counts towards the final one's: 32 KiB each, then a byte more.
        Case{"interim-and-final-heads-of-64-kib-together",
             "HTTP/1.1 103 Early\r\n" + FillLines(32746) + "\r\n" + kOk + "Content-Length: 2\r\n" +
                 FillLines(32730) + "\r\nok",
             QNetworkReply::NoError, 200, "ok"},
        Case{"interim-and-final-heads-a-byte-past-64-kib-together",
             "HTTP/1.1 103 Early\r\n" + FillLines(32747) + "\r\n" + kOk + "Content-Length: 2\r\n" +
                 FillLines(32730) + "\r\nok",
             QNetworkReply::ProtocolFailure, 200, ""},
        Case{"headers-of-70-kib", kOk + QByteArray("X-Many: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n").repeated(1500) +
                                      "\r\n",
             QNetworkReply::ProtocolFailure, 200, ""},
        Case{"nothing-at-all", "", QNetworkReply::RemoteHostClosedError, 0, ""}),
    [](const ::testing::TestParamInfo<Case>& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (ch == '-' || ch == '.') ch = '_';
        return name;
    });

TEST(PageFetcher, RedirectsAreToldAndFollowedWithinFive)
{
    ScriptedServer server;
    server.answers["/a"] = "HTTP/1.1 302 Found\r\nLocation: /b\r\nContent-Length: 1000000\r\n\r\nnever read";
    server.answers["/b"] = "HTTP/1.1 301 Moved\r\nLocation: " + server.base().toUtf8() + "/c?q=1\r\n\r\n";
    server.answers["/c?q=1"] = kOk + "Content-Length: 4\r\n\r\nhere";
    const Outcome followed = Fetch(server.base() + "/a");
    EXPECT_EQ(followed.error, QNetworkReply::NoError);
    EXPECT_EQ(followed.status, 200);
    EXPECT_EQ(followed.body.toStdString(), "here");
    EXPECT_EQ(followed.redirects.join(' ').toStdString(), "/b /c");
    EXPECT_EQ(followed.url.toString().toStdString(), (server.base() + "/c?q=1").toStdString());

    for (int k = 0; k < 7; ++k)
        server.answers["/loop" + QByteArray::number(k)] =
            "HTTP/1.1 307 Again\r\nLocation: /loop" + QByteArray::number(k + 1) + "\r\n\r\n";
    const Outcome looped = Fetch(server.base() + "/loop0");
    EXPECT_EQ(looped.error, QNetworkReply::TooManyRedirectsError);
    EXPECT_EQ(looped.redirects.size(), 5);
}

// Nothing but a web GET goes out: a file or data address fails in the reply itself.
TEST(PageFetcher, OnlyWebAddressesAreFetched)
{
    EXPECT_EQ(Fetch("file:///etc/passwd").error, QNetworkReply::ProtocolUnknownError);
    EXPECT_EQ(Fetch("data:text/html,hi").error, QNetworkReply::ProtocolUnknownError);
    EXPECT_TRUE(Fetch("file:///etc/passwd").body.isEmpty());
}

// While the reader takes nothing, the reply holds at most its read buffer and the socket its
// own: the rest of a long body waits in the kernel and the server, and all of it comes, in order,
// once the reader reads.
TEST(PageFetcher, TheReplyReadsOnlyAsFastAsItsReader)
{
    ScriptedServer server;
    QByteArray body;
    for (int k = 0; k < 200000; ++k) body += QByteArray::number(k) + ' ';
    server.answers["/long"] = kOk + "Transfer-Encoding: chunked\r\n\r\n" + QByteArray::number(body.size(), 16) +
                              "\r\n" + body + "\r\n0\r\n\r\n";
    PageFetcher fetcher;
    QNetworkReply* reply = fetcher.get(QNetworkRequest(QUrl(server.base() + "/long")));
    reply->setReadBufferSize(4096);
    QDeadlineTimer settle(kLimitMs);
    while (reply->bytesAvailable() < 4096 && !settle.hasExpired())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    // More rounds of the loop bring nothing more while nobody reads.
    for (int k = 0; k < 20; ++k) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(reply->bytesAvailable(), 4096);
    EXPECT_FALSE(reply->isFinished());

    QByteArray got;
    QDeadlineTimer deadline(kLimitMs);
    while (!reply->isFinished() && !deadline.hasExpired()) {
        got += reply->readAll();
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    got += reply->readAll();
    EXPECT_EQ(reply->error(), QNetworkReply::NoError);
    EXPECT_EQ(got.size(), body.size());
    EXPECT_TRUE(got == body);
    delete reply;
}

// https: a server whose certificate nobody vouches for is refused at the handshake; once the
// certificate is among the trusted ones, the same page comes.
TEST(PageFetcher, HttpsTakesOnlyATrustedCertificate)
{
    QTemporaryDir folder;
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                              "-addext", "subjectAltName=IP:127.0.0.1", "-keyout", folder.path() + "/key.pem",
                              "-out", folder.path() + "/cert.pem"});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    QFile certFile(folder.path() + "/cert.pem"), keyFile(folder.path() + "/key.pem");
    ASSERT_TRUE(certFile.open(QIODevice::ReadOnly) && keyFile.open(QIODevice::ReadOnly));
    const QSslCertificate certificate(&certFile, QSsl::Pem);
    const QSslKey key(&keyFile, QSsl::Rsa, QSsl::Pem);
    ASSERT_FALSE(certificate.isNull());

    ScriptedServer server(certificate, key);
    server.answers["/ad.html"] = kOk + "Content-Length: 6\r\n\r\nsecret";
    const Outcome refused = Fetch(server.base() + "/ad.html");
    EXPECT_EQ(refused.error, QNetworkReply::SslHandshakeFailedError);
    EXPECT_TRUE(refused.body.isEmpty());
    EXPECT_TRUE(server.requests.isEmpty());

    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificate(certificate);
    QSslConfiguration::setDefaultConfiguration(trusting);
    const Outcome taken = Fetch(server.base() + "/ad.html");
    QSslConfiguration::setDefaultConfiguration(before);
    EXPECT_EQ(taken.error, QNetworkReply::NoError);
    EXPECT_EQ(taken.status, 200);
    EXPECT_EQ(taken.body.toStdString(), "secret");
}

}  // namespace
}  // namespace pexadu

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
