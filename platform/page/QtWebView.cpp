#include "platform/page/QtWebView.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextObjectInterface>
#include <QTimer>
#include <algorithm>
#include <memory>
#include <system_error>

#include "platform/Gbk.h"
#include "platform/page/PageFetcher.h"
#include "platform/page/pictures/PagePicture.h"
#include "platform/page/PageStyle.h"
#include "platform/page/QtWebViewCleaner.h"

namespace pexadu {
namespace {

QByteArray CharsetOf(const QByteArray& text)
{
    static const QRegularExpression pattern(QStringLiteral("charset\\s*=\\s*[\"']?([A-Za-z0-9_:.\\-]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto match = pattern.match(QString::fromLatin1(text));
    return match.hasMatch() ? match.captured(1).toLower().toLatin1() : QByteArray();
}

bool IsGbkFamily(const QByteArray& charset)
{
    return charset == "gbk" || charset == "gb2312" || charset == "x-gbk" || charset == "gb18030" ||
           charset == "cp936" || charset == "gb_2312-80" || charset == "euc-cn";
}

// A page in GBK, NULs and all. The codec ends a text at its first NUL, as the wire's fixed fields
// end there; in a page a NUL is one more character, which the markup pass removes as it does from
// a page in UTF-8, so that the same markup shows the same whatever its charset.
QString Gbk(const QByteArray& bytes)
{
    GbkCodec codec;
    QString text;
    text.reserve(bytes.size());
    for (qsizetype start = 0;;) {
        const qsizetype nul = bytes.indexOf('\0', start);
        const qsizetype end = nul < 0 ? bytes.size() : nul;
        if (end > start) text += codec.decode(bytes.constData() + start, std::size_t(end - start));
        if (nul < 0) return text;
        text += QChar(u'\0');
        start = nul + 1;
    }
}

// The network layer reads at most this much of a reply ahead of the view.
constexpr qint64 kReadBufferBytes = 64 * 1024;

// Pictures of the page, drawn from the view's store and nowhere else: the text layout's own
// picture handler would load a picture's name as a file when the store has none.
class PictureHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)
public:
    explicit PictureHandler(PageBrowser& page) : QObject(&page), page_(page) {}

    QSizeF intrinsicSize(QTextDocument*, int, const QTextFormat& format) override
    {
        const QTextImageFormat f = format.toImageFormat();
        const QImage image = page_.picture(QUrl(f.name()));
        const qreal cap = webview::kMaxShownSize;
        qreal w = f.hasProperty(QTextFormat::ImageWidth) ? std::clamp(f.width(), 0.0, cap) : -1;
        qreal h = f.hasProperty(QTextFormat::ImageHeight) ? std::clamp(f.height(), 0.0, cap) : -1;
        if (image.isNull()) return QSizeF(std::max(w, 0.0), std::max(h, 0.0));
        if (w < 0 && h < 0) return QSizeF(std::min<qreal>(image.width(), cap), std::min<qreal>(image.height(), cap));
        if (w < 0) w = std::min(cap, h * image.width() / image.height());
        if (h < 0) h = std::min(cap, w * image.height() / image.width());
        return QSizeF(w, h);
    }

    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument*, int, const QTextFormat& format) override
    {
        const QImage image = page_.picture(QUrl(format.toImageFormat().name()));
        if (!image.isNull()) painter->drawImage(rect, image);
    }

private:
    PageBrowser& page_;
};

}  // namespace

QString DecodePage(const QByteArray& bytes, const QByteArray& contentType)
{
    QByteArray charset = CharsetOf(contentType);
    if (charset.isEmpty()) charset = CharsetOf(bytes.left(2048));
    if (IsGbkFamily(charset)) return Gbk(bytes);
    if (charset == "utf-8" || charset == "utf8") return QString::fromUtf8(bytes);
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii") return QString::fromLatin1(bytes);
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? Gbk(bytes) : text;
}

PageBrowser::PageBrowser(QWidget* parent) : QTextBrowser(parent), pictures_(new PictureHandler(*this))
{
    setOpenLinks(false);
    setOpenExternalLinks(false);
    setContextMenuPolicy(Qt::NoContextMenu);
    setTextInteractionFlags(Qt::NoTextInteraction);
    setFocusPolicy(Qt::NoFocus);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUndoRedoEnabled(false);
}

QVariant PageBrowser::loadResource(int type, const QUrl& name)
{
    if (auto it = store.find(pageUrl.resolved(name)); it != store.end()) return it->second;
    // Never an invalid answer: the document would then look for a file of that name itself.
    if (type == QTextDocument::StyleSheetResource) return QVariant(QString());
    return QVariant(QImage());
}

QImage PageBrowser::picture(const QUrl& url) const
{
    const auto it = store.find(pageUrl.resolved(url));
    return it == store.end() ? QImage() : it->second.value<QImage>();
}

void PageBrowser::showPage(const QString& html)
{
    // Again at each page: the handler must be the layout's, whatever the browser did meanwhile.
    document()->documentLayout()->registerHandler(QTextFormat::ImageObject, pictures_);
    setHtml(html);
}

QtWebView::QtWebView(QNetworkAccessManager& network, PictureDecoder decoder)
    : network_(network),
      limit_(new QTimer(this)),
      decoder_(decoder ? std::move(decoder)
                       : [](const QByteArray& bytes, qint64& left, const std::atomic<bool>& cancelled) {
                             return DecodePagePicture(bytes, left, nullptr, &cancelled);
                         })
{
    // Named, so that a test can bring it forward.
    limit_->setObjectName(QStringLiteral("load limit"));
    limit_->setSingleShot(true);
    limit_->setInterval(webview::kLoadLimitMs);
    connect(limit_, &QTimer::timeout, this, [this] {
        if (stage_ == Stage::Page) {
            fail();
        } else if (stage_ == Stage::Resources) {
            abortAll();
            complete();
        }
    });
}

QtWebView::~QtWebView()
{
    // First: from here on no result of the worker reaches this view, and its picture is cancelled.
    worker_.reset();
    abortAll();
    if (browser_ && !browser_->parent()) delete browser_.data();
}

void QtWebView::abortAll()
{
    ++generation_;
    auto replies = std::move(replies_);
    replies_.clear();
    for (auto& reply : replies) {
        if (!reply) continue;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    pendingResources_ = 0;
    waiting_.clear();
    cancelDecode();
}

void QtWebView::cancelDecode()
{
    if (!decoding_ || !worker_) return;
    if (!worker_->cancel()) {
        decoding_ = false;
        return;
    }
    // The next page's pictures never wait for a cancelled decode: its worker is let go, to end at
    // its decoder's next read, and the next picture gets a fresh one. While a worker let go before
    // is still running, this one is kept instead and its next picture waits for the cancelled
    // decode to come back (to be dropped): so a view has at most two decoding threads.
    if (letGo_ && !letGo_->load()) return;
    letGo_ = worker_->ended();
    worker_.reset();
    decoding_ = false;
}

QNetworkReply* QtWebView::fetch(const QUrl& url, qint64 cap, std::function<void(QNetworkReply*, QByteArray)> done)
{
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(webview::kMaxRedirects);
    request.setTransferTimeout(webview::kLoadLimitMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = network_.get(request);
    reply->setReadBufferSize(kReadBufferBytes);
    replies_.emplace_back(reply);
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& to) {
        // A page may move to another web address, never to a file or another scheme.
        if (webview::IsWebAddress(reply->url().resolved(to)))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > cap) reply->abort();
    });
    // The body gathers here, one read buffer at a time; one byte over the cap ends the fetch.
    auto body = std::make_shared<QByteArray>();
    connect(reply, &QIODevice::readyRead, reply, [reply, body, cap] {
        if (body->size() > cap) return;
        body->append(reply->read(cap + 1 - body->size()));
        if (body->size() > cap) reply->abort();
    });
    const unsigned generation = generation_;
    connect(reply, &QNetworkReply::finished, this, [this, reply, body, cap, generation, done = std::move(done)] {
        reply->deleteLater();
        if (generation != generation_) return;
        if (reply->error() == QNetworkReply::NoError && body->size() <= cap)
            body->append(reply->read(cap + 1 - body->size()));
        QByteArray bytes = std::move(*body);
        *body = QByteArray();
        if (bytes.size() > cap) bytes = QByteArray();
        done(reply, std::move(bytes));
    });
    return reply;
}

void QtWebView::decodeNext()
{
    if (decoding_ || waiting_.empty()) return;
    Arrived next = std::move(waiting_.front());
    waiting_.pop_front();
    if (!worker_) {
        try {
            worker_ = std::make_unique<PictureWorker>(
                *this, decoder_, [this](QImage image, qint64 left) { pictureDecoded(std::move(image), left); });
        } catch (const std::system_error&) {
            // No thread to be had: the picture shows as missing, never decoded here.
            decodeNext();
            resourceDone();
            return;
        }
    }
    decoding_ = true;
    decodingUrl_ = std::move(next.url);
    decodingGeneration_ = generation_;
    worker_->decode(std::move(next.bytes), pixelsLeft_);
}

void QtWebView::pictureDecoded(QImage image, qint64 pixelsLeft)
{
    decoding_ = false;
    if (decodingGeneration_ != generation_ || !browser_) {
        decodeNext();
        return;
    }
    pixelsLeft_ = pixelsLeft;
    if (!image.isNull()) browser_->store[decodingUrl_] = QVariant(std::move(image));
    decodeNext();
    resourceDone();
}

PageBrowser* QtWebView::page()
{
    // Made once, when first needed; a browser its table has taken down is not made again.
    if (!made_) {
        made_ = true;
        browser_ = new PageBrowser(parent_);
        browser_->hide();
        if (placed_) browser_->setGeometry(geometry_);
    }
    return browser_.data();
}

PageBrowser& QtWebView::browser() { return *page(); }

void QtWebView::attachTo(QWidget* parent)
{
    parent_ = parent;
    if (!browser_) return;
    browser_->setParent(parent);
    browser_->hide();
}

void QtWebView::navigate(const QString& address)
{
    page();
    abortAll();
    limit_->start();
    stage_ = Stage::Page;
    const QUrl url(address, QUrl::StrictMode);
    if (!webview::IsWebAddress(url)) {
        later(&QtWebView::fail);
        return;
    }
    fetch(url, webview::kMaxPageBytes,
          [this](QNetworkReply* reply, QByteArray bytes) { pageArrived(reply, std::move(bytes)); });
}

void QtWebView::later(void (QtWebView::*step)())
{
    const unsigned generation = generation_;
    QTimer::singleShot(0, this, [this, step, generation] {
        if (generation == generation_) (this->*step)();
    });
}

void QtWebView::pageArrived(QNetworkReply* reply, QByteArray bytes)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299 || bytes.isEmpty() ||
        bytes.size() > webview::kMaxPageBytes) {
        fail();
        return;
    }
    if (!browser_) return;
    PageBrowser& page = *browser_;
    page.pageUrl = reply->url();
    page.document()->setBaseUrl(page.pageUrl);
    page.store.clear();
    pixelsLeft_ = webview::kPagePicturePixels;
    styleArrived_ = false;
    CleanPage clean =
        CleanHtml(DecodePage(bytes, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()), page.pageUrl);
    // Only the clean page is kept.
    bytes = QByteArray();
    std::vector<std::pair<int, QUrl>> fetches;
    for (const QUrl& url : clean.pictures) {
        page.store[url] = QVariant(QImage());
        fetches.emplace_back(int(QTextDocument::ImageResource), url);
    }
    for (const QUrl& url : clean.styleSheets) {
        page.store[url] = QVariant(QString());
        fetches.emplace_back(int(QTextDocument::StyleSheetResource), url);
    }
    page.cleanHtml = std::move(clean.html);
    page.showPage(page.cleanHtml);

    if (onDownloadComplete) {
        const unsigned generation = generation_;
        auto handler = onDownloadComplete;
        handler();
        if (generation != generation_) return;
    }
    if (fetches.empty()) {
        complete();
        return;
    }
    stage_ = Stage::Resources;
    pendingResources_ = int(fetches.size());
    for (const auto& [type, url] : fetches) {
        const qint64 cap =
            type == QTextDocument::StyleSheetResource ? webview::kMaxStyleSheetBytes : webview::kMaxResourceBytes;
        fetch(url, cap, [this, type = type, url = url](QNetworkReply* reply, QByteArray bytes) {
            resourceArrived(reply, type, url, std::move(bytes));
        });
    }
}

void QtWebView::resourceArrived(QNetworkReply* reply, int type, const QUrl& url, QByteArray bytes)
{
    if (!browser_) return;
    PageBrowser& page = *browser_;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299 && !bytes.isEmpty();
    // What fails keeps its empty answer.
    if (ok && type == QTextDocument::StyleSheetResource) {
        // Kept only as the rules a pane can show, every length clamped (PageStyle.h).
        const QString sheet = CleanStyleSheet(DecodePage(bytes, {}));
        page.store[url] = QVariant(sheet);
        // Ahead of what the document kept of its first, empty answer.
        page.document()->addResource(type, url, QVariant(sheet));
        styleArrived_ = true;
    } else if (ok) {
        // Done once decoded (or dropped).
        waiting_.push_back(Arrived{url, std::move(bytes)});
        decodeNext();
        return;
    }
    resourceDone();
}

void QtWebView::resourceDone()
{
    if (--pendingResources_ > 0) return;
    complete();
}

void QtWebView::complete()
{
    limit_->stop();
    if (stage_ == Stage::Resources && browser_) {
        // Laid out again, now with the pictures; read again when style sheets came.
        if (styleArrived_) {
            browser_->showPage(browser_->cleanHtml);
        } else {
            browser_->document()->markContentsDirty(0, browser_->document()->characterCount());
            browser_->viewport()->update();
        }
    }
    stage_ = Stage::Idle;
    if (auto handler = onDocumentComplete) handler();
}

void QtWebView::fail()
{
    abortAll();
    limit_->stop();
    stage_ = Stage::Idle;
    if (!browser_) return;
    browser_->pageUrl = QUrl();
    browser_->store.clear();
    browser_->cleanHtml.clear();
    browser_->clear();
    const unsigned generation = generation_;
    if (auto handler = onNavigateError) handler();
    if (generation != generation_) return;
    // The browser then shows its own (here empty) error page, and completes it.
    if (auto handler = onDownloadComplete) handler();
    if (generation != generation_) return;
    if (auto handler = onDocumentComplete) handler();
}

void QtWebView::place(int left, int top, int width, int height)
{
    geometry_ = QRect(left, top, width, height);
    placed_ = true;
    if (browser_) browser_->setGeometry(geometry_);
}

void QtWebView::setVisible(bool visible)
{
    // A view without its table would show as a window of its own.
    if (visible && parent_) page();
    if (browser_ && browser_->parent()) browser_->setVisible(visible);
}

void QtWebView::raise()
{
    if (browser_) browser_->raise();
}

QtWebViews::QtWebViews(PictureDecoder decoder) : network_(std::make_unique<PageFetcher>())
{
    network_->setProxy(QNetworkProxy::NoProxy);
    network_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    for (auto& view : views_) view = std::make_unique<QtWebView>(*network_, decoder);
}

QtWebViews::~QtWebViews() = default;

WebView* QtWebViews::view(int number)
{
    if (number < 1 || number > int(views_.size())) return nullptr;
    return views_[std::size_t(number - 1)].get();
}

void QtWebViews::attach(QWidget* parent)
{
    for (auto& view : views_) view->attachTo(parent);
}

}  // namespace pexadu

#include "QtWebView.moc"
