// A page's markup cut to what a pane can use, before the HTML parser sees it. libxml2's parser
// runs on the window's thread and does work that grows with the square of some shapes: many
// attributes on one tag (each checked against all before it), many open elements met by end
// tags that close none of them (each looked for through the whole stack). So one linear pass of
// ours reads the page first and writes it again plainly: each tag with its first 16 attributes of
// well-formed names and quoted values; at most 64 elements open, a start tag past them dropped;
// an end tag that closes nothing (or that the parser would refuse) dropped; comments, document
// types, scripts and style elements dropped; a stray "<" written as text; and the whole cut after
// 2,048 tags handed on, 8,192 tags read or 64 KiB. The parser and this pass then cost, whatever
// the page, about what a plain page of the same size costs. A page a pane shows well is far
// below each cut.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace pexadu {

namespace webview {
inline constexpr int kMaxMarkupBytes = 64 * 1024;
inline constexpr int kMaxMarkupTags = 2048;
// Tags read, handed on or dropped: past them a page holds nothing a pane would still show.
inline constexpr int kMaxMarkupTagsRead = 8192;
inline constexpr int kMaxOpenElements = 64;
inline constexpr int kMaxAttributes = 16;
// A longer value (a picture's address, a style) is dropped with its attribute.
inline constexpr int kMaxAttributeBytes = 2048;
}  // namespace webview

// The markup the parser gets of a page's UTF-8 text.
QByteArray BoundMarkup(QByteArrayView utf8);

}  // namespace pexadu
