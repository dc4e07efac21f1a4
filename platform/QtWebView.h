// The real page views: QNetworkAccessManager fetches, QTextBrowser shows (see WebView.h). A view's
// browser widget is made when it is first shown or given a page; until attach() gives the views
// the table as parent they stay hidden.
#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QTextBrowser>
#include <QUrl>
#include <array>
#include <map>
#include <memory>
#include <vector>

#include "platform/WebView.h"

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace pexadu {

// The shown page. Every resource the document asks for is answered from the view's own store,
// so the text browser never reads a file; what is missing is noted for the fetcher.
class PageBrowser : public QTextBrowser {
    Q_OBJECT
public:
    explicit PageBrowser(QWidget* parent = nullptr);
    QVariant loadResource(int type, const QUrl& name) override;

    QUrl pageUrl;
    std::map<QUrl, QVariant> store;
    std::vector<std::pair<int, QUrl>> wanted;
};

class QtWebView : public QObject, public WebView {
    Q_OBJECT
public:
    explicit QtWebView(QNetworkAccessManager& network);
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
    QNetworkReply* fetch(const QUrl& url, qint64 cap);
    void pageArrived(QNetworkReply* reply);
    void resourceArrived(QNetworkReply* reply, int type, const QUrl& url);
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
};

class QtWebViews : public WebViews {
public:
    QtWebViews();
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
