/*
 * Fetches a page over HTTP, shows it in a text browser widget, and then fetches the pictures and
 * style sheets it names. navigate() starts the page, pageArrived() decodes it and starts one
 * request for each resource, and resourceArrived() counts them down to complete(); fail() ends a
 * page that could not be had. abortAll() raises generation_, and callbacks that captured an older
 * value do nothing, so handlers may call navigate() again. Everything runs from the Qt event loop,
 * with one timer limiting the whole load.
 */
#include "platform/QtWebView.h"

#include <QBuffer>
#include <QImageReader>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTimer>
#include <set>

#include "platform/Gbk.h"

namespace pexadu {
namespace {

// The name comes back in lower case, which the comparisons in IsGbkFamily and DecodePage rely on:
// "text/html; charset=GB2312" gives "gb2312". Text without a charset gives an empty array.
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

QString Gbk(const QByteArray& bytes)
{
    GbkCodec codec;
    return codec.decode(bytes);
}

// A picture from the wire, refused when its size is beyond the cap before it is decoded.
QImage DecodePicture(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    // The product is taken in 64 bits, since 65536 by 65536 would overflow an int and could slip
    // under the cap. A format that cannot tell its size before decoding is refused as well.
    if (!size.isValid() || qint64(size.width()) * size.height() > webview::kMaxPicturePixels) return QImage();
    return reader.read();
}

}  // namespace

QString DecodePage(const QByteArray& bytes, const QByteArray& contentType)
{
    QByteArray charset = CharsetOf(contentType);
    // The header wins; the page's own first 2048 bytes are searched only when the header names no
    // charset.
    if (charset.isEmpty()) charset = CharsetOf(bytes.left(2048));
    if (IsGbkFamily(charset)) return Gbk(bytes);
    if (charset == "utf-8" || charset == "utf8") return QString::fromUtf8(bytes);
    if (charset == "iso-8859-1" || charset == "latin1" || charset == "us-ascii") return QString::fromLatin1(bytes);
    // A charset not listed above is treated like none. Stateless makes a character cut off at the
    // end count as an error too. The bytes C4 E3, for example, fail as UTF-8 because E3 cannot
    // follow C4, so they are read as GBK.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    return utf8.hasError() ? Gbk(bytes) : text;
}

PageBrowser::PageBrowser(QWidget* parent) : QTextBrowser(parent)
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

// Qt calls this while it parses or lays out the page. Names are resolved against pageUrl first, so
// that the keys match those pageArrived and resourceArrived put into the store.
QVariant PageBrowser::loadResource(int type, const QUrl& name)
{
    const QUrl url = pageUrl.resolved(name);
    if (auto it = store.find(url); it != store.end()) return it->second;
    if (type == QTextDocument::ImageResource || type == QTextDocument::StyleSheetResource) wanted.emplace_back(type, url);
    // Never an empty answer: the document would then look for a file of that name itself.
    if (type == QTextDocument::StyleSheetResource) return QVariant(QString());
    return QVariant(QImage());
}

QtWebView::QtWebView(QNetworkAccessManager& network) : network_(network), limit_(new QTimer(this))
{
    limit_->setSingleShot(true);
    limit_->setInterval(webview::kLoadLimitMs);
    // The timer is not started again for the resources, so both stages share one limit. A page
    // that is late fails, but late pictures are given up and the page completes with what has
    // come.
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
    abortAll();
    // A browser with a parent is deleted by that parent; deleting it here as well is needed only
    // while it has none.
    if (browser_ && !browser_->parent()) delete browser_.data();
}

void QtWebView::abortAll()
{
    // Callbacks already queued by later() compare this number with the one they captured, and drop
    // out.
    ++generation_;
    // The list is emptied first because abort() can emit signals at once. Disconnecting from this
    // view keeps the finished handlers from running, so deleteLater() has to be called here in
    // their place.
    auto replies = std::move(replies_);
    replies_.clear();
    for (auto& reply : replies) {
        if (!reply) continue;
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
    pendingResources_ = 0;
}

QNetworkReply* QtWebView::fetch(const QUrl& url, qint64 cap)
{
    QNetworkRequest request(url);
    // Under this policy a redirect waits until redirectAllowed is emitted, which lets the handler
    // below check each new address first.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setMaximumRedirectsAllowed(webview::kMaxRedirects);
    request.setTransferTimeout(webview::kLoadLimitMs);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = network_.get(request);
    replies_.emplace_back(reply);
    connect(reply, &QNetworkReply::redirected, reply, [reply](const QUrl& to) {
        // A page may move to another web address, never to a file or another scheme.
        if (webview::IsWebAddress(reply->url().resolved(to)))
            emit reply->redirectAllowed();
        else
            reply->abort();
    });
    // A declared length over the cap ends the transfer before the body is read. Replies without a
    // length, or with a false one, are caught by the count of received bytes below. Either way the
    // reply finishes with an error, which its finished handler deals with.
    connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, cap] {
        bool known = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&known);
        if (known && length > cap) reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply, cap](qint64 received, qint64) {
        if (received > cap) reply->abort();
    });
    return reply;
}

PageBrowser* QtWebView::page()
{
    // Made once, when first needed; a browser its table has taken down is not made again.
    if (!made_) {
        made_ = true;
        browser_ = new PageBrowser(parent_);
        // An explicit hide, as a child that was never hidden would appear together with its
        // parent.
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
    // This must come before generation_ is captured below, or the new reply would be taken for an
    // outdated one.
    abortAll();
    limit_->start();
    stage_ = Stage::Page;
    const QUrl url(address, QUrl::StrictMode);
    if (!webview::IsWebAddress(url)) {
        // Put off to the event loop, so that the error events never reach the caller from inside
        // navigate().
        later(&QtWebView::fail);
        return;
    }
    QNetworkReply* reply = fetch(url, webview::kMaxPageBytes);
    const unsigned generation = generation_;
    connect(reply, &QNetworkReply::finished, this, [this, reply, generation] {
        reply->deleteLater();
        if (generation == generation_) pageArrived(reply);
    });
}

void QtWebView::later(void (QtWebView::*step)())
{
    const unsigned generation = generation_;
    QTimer::singleShot(0, this, [this, step, generation] {
        if (generation == generation_) (this->*step)();
    });
}

void QtWebView::pageArrived(QNetworkReply* reply)
{
    // A reply without an HTTP status gives 0 here and so fails the range test.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
    if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299 ||
        bytes.size() > webview::kMaxPageBytes) {
        fail();
        return;
    }
    if (!browser_) return;
    PageBrowser& page = *browser_;
    // This is the address after any redirects, so relative names resolve against where the page
    // was really found. It is set, and the store emptied, before setHtml(), which may already call
    // loadResource().
    page.pageUrl = reply->url();
    page.document()->setBaseUrl(page.pageUrl);
    page.store.clear();
    page.wanted.clear();
    const QString html = DecodePage(bytes, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray());
    page.setHtml(html);
    // Pictures are asked for when the text is laid out; walking the document finds them all now.
    for (QTextBlock block = page.document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                page.wanted.emplace_back(int(QTextDocument::ImageResource),
                                         page.pageUrl.resolved(QUrl(format.toImageFormat().name())));
        }
    }
    std::set<QUrl> seen;
    std::vector<std::pair<int, QUrl>> fetches;
    for (const auto& [type, url] : page.wanted) {
        // A picture used three times is fetched once.
        if (!seen.insert(url).second) continue;
        if (!webview::IsWebAddress(url) || int(fetches.size()) >= webview::kMaxResources) {
            // Addresses that are not fetched get an empty entry, so loadResource() answers them
            // from the store and does not note them as wanted again.
            page.store[url] = type == QTextDocument::StyleSheetResource ? QVariant(QString()) : QVariant(QImage());
            continue;
        }
        fetches.emplace_back(type, url);
    }
    page.wanted.clear();

    if (onDownloadComplete) {
        const unsigned generation = generation_;
        auto handler = onDownloadComplete;
        handler();
        // The handler may have called navigate(); the resources of this page must then not be
        // fetched into the new load.
        if (generation != generation_) return;
    }
    if (fetches.empty()) {
        complete();
        return;
    }
    stage_ = Stage::Resources;
    // Set to the full count before any request starts, so that an early reply cannot bring it to
    // zero too soon.
    pendingResources_ = int(fetches.size());
    const unsigned generation = generation_;
    for (const auto& [type, url] : fetches) {
        QNetworkReply* r = fetch(url, webview::kMaxResourceBytes);
        connect(r, &QNetworkReply::finished, this, [this, r, type = type, url = url, generation] {
            r->deleteLater();
            if (generation == generation_) resourceArrived(r, type, url);
        });
    }
}

// A failed or oversized resource is stored empty and still counted, so one bad picture does not
// hold up completion. With three pending, the count goes 2, 1, 0 and the third reply completes the
// page.
void QtWebView::resourceArrived(QNetworkReply* reply, int type, const QUrl& url)
{
    if (!browser_) return;
    PageBrowser& page = *browser_;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const bool ok = reply->error() == QNetworkReply::NoError && status >= 200 && status <= 299;
    const QByteArray bytes = ok ? reply->readAll() : QByteArray();
    if (type == QTextDocument::StyleSheetResource)
        page.store[url] = QVariant(ok && bytes.size() <= webview::kMaxResourceBytes ? DecodePage(bytes, {}) : QString());
    else
        page.store[url] = QVariant(ok && bytes.size() <= webview::kMaxResourceBytes ? DecodePicture(bytes) : QImage());
    // Ahead of what the document kept of its first, empty answer.
    page.document()->addResource(type, url, page.store[url]);
    if (--pendingResources_ > 0) return;
    complete();
}

void QtWebView::complete()
{
    limit_->stop();
    if (stage_ == Stage::Resources && browser_) {
        // Laid out again, now with the pictures.
        browser_->document()->markContentsDirty(0, browser_->document()->characterCount());
        browser_->viewport()->update();
    }
    // Idle is set before the handler runs; if the handler navigates, the stage of the new load
    // must not be overwritten.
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
    browser_->clear();
    // Taken after abortAll() has raised the number, so a difference later means that a handler
    // started another load, and the remaining events of this one are dropped.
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
    // Kept even without a browser, because page() applies it when the widget is made.
    geometry_ = QRect(left, top, width, height);
    placed_ = true;
    if (browser_) browser_->setGeometry(geometry_);
}

// Hiding never makes a browser; showing makes one only once there is a parent.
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

QtWebViews::QtWebViews() : network_(std::make_unique<QNetworkAccessManager>())
{
    network_->setProxy(QNetworkProxy::NoProxy);
    network_->setRedirectPolicy(QNetworkRequest::UserVerifiedRedirectPolicy);
    for (auto& view : views_) view = std::make_unique<QtWebView>(*network_);
}

QtWebViews::~QtWebViews() = default;

WebView* QtWebViews::view(int number)
{
    // Views are numbered from 1: with two of them, 1 and 2 give a view, while 0 and 3 give null.
    if (number < 1 || number > int(views_.size())) return nullptr;
    return views_[std::size_t(number - 1)].get();
}

void QtWebViews::attach(QWidget* parent)
{
    for (auto& view : views_) view->attachTo(parent);
}

}  // namespace pexadu
