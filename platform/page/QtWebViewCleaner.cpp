#include "platform/page/QtWebViewCleaner.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <QRegularExpression>
#include <algorithm>
#include <cstring>
#include <set>

#include "platform/page/PageMarkup.h"
#include "platform/page/PageStyle.h"
#include "platform/WebView.h"

namespace pexadu {
namespace {

using namespace webview;

// What becomes of an element of the page.
enum class Kind : unsigned char {
    Kept,     // written again, with its checked attributes
    Unwrapped,  // the tag goes, its content stays (html, a, form, unknown tags, tags past a cut)
    Dropped,  // the tag and all it holds go (scripts, styles, embedded objects, forms' fields)
};

struct TagRule {
    const char* tag;
    bool isVoid;  // written without an end tag
};

constexpr TagRule kKeptTags[] = {
    {"body", false},  {"p", false},     {"div", false},   {"span", false}, {"br", true},     {"center", false},
    {"h1", false},    {"h2", false},    {"h3", false},    {"h4", false},   {"h5", false},    {"h6", false},
    {"hr", true},     {"b", false},     {"i", false},     {"u", false},    {"s", false},     {"strong", false},
    {"em", false},    {"small", false}, {"big", false},   {"font", false}, {"sub", false},   {"sup", false},
    {"table", false}, {"tbody", false}, {"thead", false}, {"tr", false},   {"td", false},    {"th", false},
    {"ul", false},    {"ol", false},    {"li", false},    {"img", true},
};

constexpr const char* kDroppedTags[] = {"script", "style",  "title", "textarea", "select", "option", "noscript",
                                        "iframe", "object", "embed", "applet",   "template", "svg", "math",
                                        "frameset", "frame", "button", "input", "audio", "video", "canvas"};

const TagRule* KeptRule(const char* tag)
{
    for (const TagRule& rule : kKeptTags)
        if (std::strcmp(rule.tag, tag) == 0) return &rule;
    return nullptr;
}

bool IsDropped(const char* tag)
{
    for (const char* d : kDroppedTags)
        if (std::strcmp(d, tag) == 0) return true;
    return false;
}

QRegularExpression Anchored(const char* pattern)
{
    return QRegularExpression(QRegularExpression::anchoredPattern(QLatin1String(pattern)));
}

// The forms an attribute's value may take, compiled once per page.
struct Patterns {
    QRegularExpression percent = Anchored("[0-9]{1,3}%");
    QRegularExpression pixels = Anchored("([0-9]{1,9})(px)?");
    QRegularExpression count = Anchored("[0-9]{1,4}");
    QRegularExpression word = Anchored("[A-Za-z]{1,10}");
    QRegularExpression colour = Anchored("#?[0-9A-Za-z]{1,20}");
    QRegularExpression fontSize = Anchored("[+-]?[1-7]");

    // A number of pixels (cut to the shown range) or a percentage; nothing else.
    QString length(const QString& value) const
    {
        if (percent.match(value).hasMatch()) return value.chopped(1).toInt() > 100 ? QStringLiteral("100%") : value;
        const auto m = pixels.match(value);
        if (m.hasMatch()) return QString::number(std::min(m.captured(1).toInt(), kMaxShownSize));
        return {};
    }

    QString number(const QString& value, int low, int high) const
    {
        return count.match(value).hasMatch() ? QString::number(std::clamp(value.toInt(), low, high)) : QString();
    }

    // The checked value of an attribute the view shows, or an empty text to leave it out.
    QString checked(const char* tag, const char* name, const QString& raw) const
    {
        const QString value = raw.trimmed();
        const bool cell = !std::strcmp(tag, "td") || !std::strcmp(tag, "th");
        const bool table = !std::strcmp(tag, "table");
        const bool picture = !std::strcmp(tag, "img");
        if (!std::strcmp(name, "align") || !std::strcmp(name, "valign"))
            return word.match(value).hasMatch() ? value : QString();
        if (!std::strcmp(name, "color") || !std::strcmp(name, "bgcolor"))
            return colour.match(value).hasMatch() ? value : QString();
        if (!std::strcmp(tag, "font")) {
            if (!std::strcmp(name, "size")) return fontSize.match(value).hasMatch() ? value : QString();
            if (!std::strcmp(name, "face")) return value.left(64);
        }
        if ((cell || table || picture) && (!std::strcmp(name, "width") || !std::strcmp(name, "height")))
            return picture && value.endsWith(u'%') ? QString() : length(value);
        if (cell && (!std::strcmp(name, "colspan") || !std::strcmp(name, "rowspan"))) return number(value, 1, 8);
        if (table &&
            (!std::strcmp(name, "border") || !std::strcmp(name, "cellpadding") || !std::strcmp(name, "cellspacing")))
            return number(value, 0, 16);
        // Inline style, read as declarations of the kept properties with their lengths clamped.
        if (!std::strcmp(name, "style")) return CleanDeclarations(value);
        return {};
    }
};

struct Cleaner {
    Patterns patterns;
    QUrl base;
    CleanPage page;
    QString body;
    std::set<QUrl> pictureSet;
    // One entry per open element of the page, however deep; what its end tag does, and the name
    // a kept one is closed with: the name of the kept tags' table, never the parser's, which is
    // freed with the parser while the page may still have elements open.
    std::vector<std::pair<Kind, const char*>> open;
    int dropping = 0;  // open elements inside a dropped one
    int depth = 0;     // kept elements open
    int elements = 0;
    int textChars = 0;

    static QString Text(const xmlChar* s) { return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString(); }

    QString attribute(const xmlChar** atts, const char* name) const
    {
        for (const xmlChar** a = atts; a && a[0]; a += 2)
            if (!std::strcmp(reinterpret_cast<const char*>(a[0]), name)) return Text(a[1]);
        return {};
    }

    // A resolved web address, or an invalid one.
    QUrl address(const QString& value) const
    {
        const QUrl url = base.resolved(QUrl(value.trimmed()));
        return IsWebAddress(url) ? url : QUrl();
    }

    void link(const xmlChar** atts)
    {
        if (!attribute(atts, "rel").contains(QLatin1String("stylesheet"), Qt::CaseInsensitive)) return;
        const QUrl url = address(attribute(atts, "href"));
        if (!url.isValid() || int(page.styleSheets.size()) >= kMaxStyleSheets) return;
        if (std::find(page.styleSheets.begin(), page.styleSheets.end(), url) == page.styleSheets.end())
            page.styleSheets.push_back(url);
    }

    // The picture's address when it may be shown: a web address among the first pictures.
    QUrl picture(const xmlChar** atts)
    {
        const QUrl url = address(attribute(atts, "src"));
        if (!url.isValid()) return {};
        if (pictureSet.count(url)) return url;
        if (int(pictureSet.size()) >= kMaxPictures) return {};
        pictureSet.insert(url);
        page.pictures.push_back(url);
        return url;
    }

    void start(const char* tag, const xmlChar** atts)
    {
        if (dropping > 0 || IsDropped(tag)) {
            ++dropping;
            open.emplace_back(Kind::Dropped, nullptr);
            return;
        }
        if (!std::strcmp(tag, "link")) link(atts);
        const TagRule* rule = KeptRule(tag);
        if (!rule || depth >= kMaxDepth || elements >= kMaxElements) {
            open.emplace_back(Kind::Unwrapped, nullptr);
            return;
        }
        QString written = QLatin1Char('<') + QLatin1String(tag);
        if (!std::strcmp(tag, "img")) {
            const QUrl url = picture(atts);
            if (!url.isValid()) {
                open.emplace_back(Kind::Unwrapped, nullptr);
                return;
            }
            written += QStringLiteral(" src=\"%1\"").arg(url.toString(QUrl::FullyEncoded).toHtmlEscaped());
        }
        for (const xmlChar** a = atts; a && a[0]; a += 2) {
            const char* name = reinterpret_cast<const char*>(a[0]);
            if (!std::strcmp(name, "src")) continue;
            const QString value = patterns.checked(tag, name, Text(a[1]));
            if (!value.isEmpty()) written += QStringLiteral(" %1=\"%2\"").arg(QLatin1String(name), value.toHtmlEscaped());
        }
        written += QLatin1Char('>');
        body += written;
        ++elements;
        if (rule->isVoid) {
            open.emplace_back(Kind::Unwrapped, nullptr);
            return;
        }
        ++depth;
        open.emplace_back(Kind::Kept, rule->tag);
    }

    void end()
    {
        if (open.empty()) return;
        const auto [kind, tag] = open.back();
        open.pop_back();
        if (kind == Kind::Dropped) {
            --dropping;
        } else if (kind == Kind::Kept) {
            --depth;
            body += QStringLiteral("</%1>").arg(QLatin1String(tag));
        }
    }

    void text(const xmlChar* chars, int length)
    {
        if (dropping > 0 || length <= 0 || textChars >= kMaxTextChars) return;
        QString t = QString::fromUtf8(reinterpret_cast<const char*>(chars), length);
        if (t.size() > kMaxTextChars - textChars) t.truncate(kMaxTextChars - textChars);
        textChars += int(t.size());
        body += t.toHtmlEscaped();
    }
};

Cleaner& Of(void* context) { return *static_cast<Cleaner*>(static_cast<htmlParserCtxtPtr>(context)->_private); }

void OnStart(void* context, const xmlChar* name, const xmlChar** atts)
{
    Of(context).start(reinterpret_cast<const char*>(name), atts);
}
void OnEnd(void* context, const xmlChar*) { Of(context).end(); }
void OnText(void* context, const xmlChar* chars, int length) { Of(context).text(chars, length); }
void OnRawText(void*, const xmlChar*, int) {}
void OnError(void*, xmlErrorPtr) {}

}  // namespace

CleanPage CleanHtml(const QString& text, const QUrl& base)
{
    Cleaner cleaner;
    cleaner.base = base;
    // What the parser gets is cut first, so that its work stays in proportion to a plain page's.
    const QByteArray utf8 = BoundMarkup(text.toUtf8());

    // Only these events; without the tree builder's callbacks no tree is made, no entity is
    // looked up and no external file is asked for.
    htmlSAXHandler sax;
    std::memset(&sax, 0, sizeof sax);
    sax.startElement = OnStart;
    sax.endElement = OnEnd;
    sax.characters = OnText;
    sax.ignorableWhitespace = OnText;
    sax.cdataBlock = OnRawText;
    sax.initialized = XML_SAX2_MAGIC;
    sax.serror = OnError;

    htmlParserCtxtPtr context = htmlCreatePushParserCtxt(&sax, nullptr, nullptr, 0, nullptr, XML_CHAR_ENCODING_UTF8);
    if (!context) return {};
    context->_private = &cleaner;
    // The text is already decoded: a charset the page names is not applied a second time.
    htmlCtxtUseOptions(context, HTML_PARSE_RECOVER | HTML_PARSE_NONET | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING |
                                    HTML_PARSE_IGNORE_ENC | HTML_PARSE_COMPACT);
    htmlParseChunk(context, utf8.constData(), int(utf8.size()), 1);
    htmlFreeParserCtxt(context);

    // Elements the page left open are closed.
    while (!cleaner.open.empty()) cleaner.end();
    QString head;
    for (const QUrl& sheet : cleaner.page.styleSheets)
        head += QStringLiteral("<link rel=\"stylesheet\" type=\"text/css\" href=\"%1\">")
                    .arg(sheet.toString(QUrl::FullyEncoded).toHtmlEscaped());
    cleaner.page.html = QStringLiteral("<html><head>%1</head>%2</html>").arg(head, cleaner.body);
    return std::move(cleaner.page);
}

}  // namespace pexadu
