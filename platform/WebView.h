// The table's embedded page views. A view fetches an http or https page and shows it as static
// rich text: no script runs, no link is followed, the page has no context menu, and its pictures
// and style sheets come only through the same fetcher, never from a local file. A page's size
// (whatever its framing), its time to load, the scans of its JPEGs and the decoded pixels of its
// pictures are capped, and it is shown only as a clean, shallow copy of itself.
//
// Events, as the table's handlers expect them: downloadComplete when the page's body has arrived,
// documentComplete when the page (with what could be had of its pictures) is shown, and
// navigateError when an address is refused or its page cannot be had; a failed navigation then
// completes an empty error page, as an embedded browser does.
#pragma once

#include <QString>
#include <QUrl>
#include <functional>

namespace pexadu {

class WebView {
public:
    virtual ~WebView() = default;

    virtual void navigate(const QString& address) = 0;
    // Where the view stands, in the table's whole pixels, and whether it shows.
    virtual void place(int left, int top, int width, int height) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void raise() = 0;

    std::function<void()> onDownloadComplete;
    std::function<void()> onDocumentComplete;
    std::function<void()> onNavigateError;
};

// The two views of the table: 1 is WebBrowser1 in the corner, 2 is WebBrowser2 under the
// seat-change picture.
class WebViews {
public:
    virtual ~WebViews() = default;
    // nullptr for any number but 1 and 2.
    virtual WebView* view(int number) = 0;
};

// What a view accepts. Shared by the real view and its tests.
namespace webview {
inline constexpr qint64 kMaxPageBytes = 1 << 20;
inline constexpr qint64 kMaxResourceBytes = 1 << 20;
inline constexpr qint64 kMaxStyleSheetBytes = 64 * 1024;
inline constexpr int kMaxRedirects = 5;
inline constexpr int kLoadLimitMs = 15000;
// All the pictures of one page together, decoded; a picture wider or taller than a pane many
// times over is refused from its header, before it is decoded.
inline constexpr qint64 kPagePicturePixels = 2 * 1024 * 1024;
inline constexpr int kMaxPictureSide = 1024;
// Scans of one JPEG: its decoder makes a pass over the whole picture for each, and a scan sent
// again costs as much as the whole picture's others together. libjpeg's own progressive script
// has 10 for a colour picture (6 for a grey one), tuned encoders pick about as many; a picture
// with more than 16 is refused before it is decoded, and shows as a missing one. Scans times
// pixels are bounded too: twelve passes of the largest picture (libjpeg's 10 at 1024 x 1024, all
// 16 up to about 886 x 886), so that a picture of many scans costs no more than a few times one
// of the common script at its size.
inline constexpr int kMaxPictureScans = 16;
inline constexpr qint64 kMaxPictureScanPixels = 12 * qint64(kMaxPictureSide) * kMaxPictureSide;
// An absolute http or https address with a host; every other scheme (file, data, javascript,
// ftp ...) and every relative or malformed address is refused.
inline bool IsWebAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https") && !url.host().isEmpty();
}
inline bool IsWebAddress(const QString& address) { return IsWebAddress(QUrl(address, QUrl::StrictMode)); }
}  // namespace webview

}  // namespace pexadu
