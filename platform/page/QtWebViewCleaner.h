// A page made safe before a view lays it out: cut first to what a pane can use (PageMarkup.h),
// then read by libxml2's HTML parser (packaged, fuzzed, with no network, no entity and no file
// loading) event by event, without building a tree, and a new page is written from what the view
// shows: a short list of tags and attributes, nesting cut at a small depth, inline styles read as
// a few checked properties (PageStyle.h), the text, the elements and the pictures counted and
// cut. Whatever a page holds, the rebuilt one is small and shallow, so laying it out takes
// milliseconds.
#pragma once

#include <QString>
#include <QUrl>
#include <vector>

namespace pexadu {

namespace webview {
// Nesting of the rebuilt page: the panes are at most 185 x 70 pixels.
inline constexpr int kMaxDepth = 8;
inline constexpr int kMaxElements = 256;
inline constexpr int kMaxTextChars = 1024;
inline constexpr int kMaxPictures = 16;
inline constexpr int kMaxStyleSheets = 4;
// A picture's or a cell's size as the page gives it, in pixels.
inline constexpr int kMaxShownSize = 512;
}  // namespace webview

struct CleanPage {
    QString html;
    // Resolved http or https addresses, each once, in the page's order.
    std::vector<QUrl> pictures;
    std::vector<QUrl> styleSheets;
};

// The clean page of a page's text; its addresses are resolved against base.
CleanPage CleanHtml(const QString& text, const QUrl& base);

}  // namespace pexadu
