// The real page views: QNetworkAccessManager fetches (with replies of our own that read no faster
// than the view, PageFetcher.h), libxml2 cleans (QtWebViewCleaner.h), a worker thread of the
// view's own decodes its pictures (PagePicture.h), QTextBrowser shows the clean page (see
// WebView.h). A view's browser widget is made when it is first shown or given a page; until
// attach() gives the views the table as parent they stay hidden.
#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTextBrowser>
#include <QUrl>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "platform/WebView.h"
#include "platform/page/PictureWorker.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace pexadu {

// The shown page, always a clean one (QtWebViewCleaner.h). Every resource the document asks for
// is answered from the view's own store, which holds only what the view's fetcher brought, and
// anything else with an empty answer of its type; pictures are drawn by a handler of the view's
// own that looks only in that store. So no path of the text browser reads a file.
class PageBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit PageBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;
    // Shows a clean page; its pictures are drawn from the store.
    void showPage(const QString& cleanHtml);
    // The stored picture of an address, or a null picture.
    QImage picture(const QUrl& url) const;

    QUrl pageUrl;
    QString cleanHtml;
    std::map<QUrl, QVariant> store;

private:
    QObject* pictures_;
};

// A view's pictures are decoded one at a time on a thread of its own (PictureWorker.h), so that
// whatever a decoder does the window's loop keeps its pace: the bytes go to it and the picture and
// the pixels left come back, the view's state stays on the window's thread. A navigation, the load
// limit and the view's end cancel the picture being decoded, and the next page's pictures do not
// wait for it; the document completes only once every picture of its page is decoded or dropped.
class QtWebView : public QObject, public WebView {
    Q_OBJECT
public:
    explicit QtWebView(QNetworkAccessManager& network, PictureDecoder decoder = nullptr);
    // Never waits for a decode: a worker still decoding ends on its own once it is done.
    ~QtWebView() override;

    void navigate(const QString& address) override;
    void place(int left, int top, int width, int height) override;
    void setVisible(bool visible) override;
    void raise() override;

    // The browser widget, made now if it was not yet.
    PageBrowser& browser();
    // Its browser, whenever it is made, stands on parent.
    void attachTo(QWidget* parent);

private:
    enum class Stage { Idle, Page, Resources };
    // A GET whose body is gathered here, a small read buffer at a time, and cut at cap: the
    // network layer never holds more of it. done gets the reply and the body.
    QNetworkReply* fetch(const QUrl& url, qint64 cap, std::function<void(QNetworkReply*, QByteArray)> done);
    void pageArrived(QNetworkReply* reply, QByteArray bytes);
    void resourceArrived(QNetworkReply* reply, int type, const QUrl& url, QByteArray bytes);
    void resourceDone();
    // The next waiting picture to the worker, when it has none.
    void decodeNext();
    void pictureDecoded(QImage image, qint64 pixelsLeft);
    void cancelDecode();
    void fail();
    void complete();
    void abortAll();
    void later(void (QtWebView::*step)());
    PageBrowser* page();

    QNetworkAccessManager& network_;
    // Owned by the parent widget once attached; the view deletes it while it has none.
    QPointer<PageBrowser> browser_;
    bool made_ = false;
    QPointer<QWidget> parent_;
    QRect geometry_;
    bool placed_ = false;
    std::vector<QPointer<QNetworkReply>> replies_;
    QTimer* limit_;
    Stage stage_ = Stage::Idle;
    unsigned generation_ = 0;
    int pendingResources_ = 0;
    bool styleArrived_ = false;
    // Decoded pixels the page's pictures may still take.
    qint64 pixelsLeft_ = 0;
    // Pictures of the page that have arrived and wait for the worker, and the one it decodes.
    struct Arrived {
        QUrl url;
        QByteArray bytes;
    };
    std::deque<Arrived> waiting_;
    bool decoding_ = false;
    QUrl decodingUrl_;
    unsigned decodingGeneration_ = 0;
    PictureDecoder decoder_;
    // Made with the first picture, and again after one was let go with its picture cancelled.
    std::unique_ptr<PictureWorker> worker_;
    // Whether the worker let go last has ended.
    std::shared_ptr<const std::atomic<bool>> letGo_;
};

class QtWebViews : public WebViews {
public:
    explicit QtWebViews(PictureDecoder decoder = nullptr);
    ~QtWebViews() override;
    WebView* view(int number) override;
    // The views become children of the table surface.
    void attach(QWidget* parent);

private:
    std::unique_ptr<QNetworkAccessManager> network_;
    std::array<std::unique_ptr<QtWebView>, 2> views_;
};

// The text of a page's bytes: the charset of the reply's header or of the page's own meta line,
// GBK and its relatives through the GBK codec; without one, UTF-8 when the bytes are valid
// UTF-8, else GBK.
QString DecodePage(const QByteArray& bytes, const QByteArray& contentType);

}  // namespace pexadu
