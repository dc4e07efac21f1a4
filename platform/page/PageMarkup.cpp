#include "platform/page/PageMarkup.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>
#include <vector>

namespace pexadu {
namespace {

using namespace webview;

constexpr int kMaxNameBytes = 64;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool Equal(QByteArrayView name, const char* word) { return name == QByteArrayView(word); }

template <std::size_t N>
bool OneOf(QByteArrayView name, const char* const (&words)[N])
{
    return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return Equal(name, w); });
}

// Elements the parser closes at once (its own list, so the two stacks agree).
constexpr const char* kEmpty[] = {"area", "base", "basefont", "br",    "col",  "frame",
                                  "hr",   "img",  "input",    "isindex", "link", "meta", "param"};

// Elements whose content the parser reads as raw text up to their end tag; the view drops them
// and all they hold.
constexpr const char* kRawText[] = {"script", "style"};

// The elements a start tag closes while one of them is the innermost open one, as the parser
// does it for the tags old pages leave unclosed (a subset of the parser's own list, so this
// stack is never shallower than the parser's).
constexpr const char* kFontStyles[] = {"b", "i", "u", "s", "strike", "tt", "big", "small"};
constexpr const char* kHeadings[] = {"h1", "h2", "h3", "h4", "h5", "h6"};
constexpr const char* kBlocks[] = {"div",  "table", "ul",     "ol",   "dl",  "pre", "blockquote",
                                   "form", "center", "address", "hr", "h1", "h2", "h3",
                                   "h4",   "h5",    "h6"};

bool Closes(QByteArrayView tag, QByteArrayView open)
{
    if (Equal(tag, "p")) return Equal(open, "p") || OneOf(open, kFontStyles) || OneOf(open, kHeadings);
    if (Equal(tag, "li")) return Equal(open, "li") || Equal(open, "p");
    if (Equal(tag, "dt") || Equal(tag, "dd")) return Equal(open, "dt") || Equal(open, "dd") || Equal(open, "p");
    if (Equal(tag, "td") || Equal(tag, "th")) return Equal(open, "td") || Equal(open, "th") || Equal(open, "p");
    if (Equal(tag, "tr")) return Equal(open, "td") || Equal(open, "th") || Equal(open, "tr") || Equal(open, "p");
    if (Equal(tag, "tbody") || Equal(tag, "tfoot"))
        return Equal(open, "td") || Equal(open, "th") || Equal(open, "tr") || Equal(open, "thead") ||
               Equal(open, "tbody") || Equal(open, "tfoot") || Equal(open, "p");
    if (Equal(tag, "option")) return Equal(open, "option");
    if (Equal(tag, "body")) return Equal(open, "head") || Equal(open, "title");
    if (OneOf(tag, kBlocks)) return Equal(open, "p");
    return false;
}

// The parser's rank of an element for end tags: an end tag closes nothing across an open
// element of higher rank (a stray </b> does not close the division opened inside the b).
int EndRank(QByteArrayView name)
{
    if (Equal(name, "div")) return 150;
    if (Equal(name, "td") || Equal(name, "th")) return 160;
    if (Equal(name, "tr")) return 170;
    if (Equal(name, "thead") || Equal(name, "tbody") || Equal(name, "tfoot")) return 180;
    if (Equal(name, "table")) return 190;
    if (Equal(name, "head") || Equal(name, "body")) return 200;
    if (Equal(name, "html")) return 220;
    return 100;
}

// A name the parser reads whole: a letter, underscore or colon, then letters, digits and ".-_:".
bool IsName(QByteArrayView name)
{
    if (name.isEmpty() || name.size() > kMaxNameBytes) return false;
    if (!IsLetter(name[0]) && name[0] != '_' && name[0] != ':') return false;
    return std::all_of(name.begin(), name.end(),
                       [](char c) { return IsLetter(c) || IsDigit(c) || c == '.' || c == '-' || c == '_' || c == ':'; });
}

// A tag's or an attribute's name in lower case, held without an allocation; one longer than any
// the pass keeps is empty.
class Name {
public:
    explicit Name(QByteArrayView text)
    {
        if (text.size() > kMaxNameBytes) return;
        size_ = text.size();
        std::transform(text.begin(), text.end(), chars_, Lower);
    }
    QByteArrayView view() const { return QByteArrayView(chars_, size_); }

private:
    char chars_[kMaxNameBytes];
    qsizetype size_ = 0;
};

struct Attribute {
    QByteArrayView name;
    QByteArrayView value;
    bool hasValue = false;
};

class Pass {
public:
    explicit Pass(QByteArrayView in) : in_(in) { out_.reserve(std::min<qsizetype>(in.size() + 64, kMaxMarkupBytes + 64)); }

    QByteArray run()
    {
        while (at_ < in_.size() && !done_) {
            const qsizetype lt = in_.indexOf('<', at_);
            text(in_.sliced(at_, (lt < 0 ? in_.size() : lt) - at_));
            if (lt < 0 || done_) break;
            at_ = lt;
            markup();
        }
        return std::move(out_);
    }

private:
    // Text as it is, without NUL characters (the parser would take one for the end of its input),
    // cut at a whole character when the budget ends.
    void text(QByteArrayView t)
    {
        if (t.isEmpty()) return;
        qsizetype room = kMaxMarkupBytes - out_.size();
        if (t.size() > room) {
            while (room > 0 && (static_cast<unsigned char>(t[room]) & 0xC0) == 0x80) --room;
            t = t.first(std::max<qsizetype>(room, 0));
            done_ = true;
        }
        for (qsizetype start = 0; start < t.size();) {
            const qsizetype nul = t.indexOf('\0', start);
            const qsizetype end = nul < 0 ? t.size() : nul;
            out_.append(t.sliced(start, end - start));
            start = end + 1;
        }
    }

    bool append(const QByteArray& markup)
    {
        if (tags_ >= kMaxMarkupTags || out_.size() + markup.size() > kMaxMarkupBytes) {
            done_ = true;
            return false;
        }
        ++tags_;
        out_.append(markup);
        return true;
    }

    // At a "<".
    void markup()
    {
        if (++read_ > kMaxMarkupTagsRead) {
            done_ = true;
            return;
        }
        const QByteArrayView rest = in_.sliced(at_);
        const char next = rest.size() > 1 ? rest[1] : '\0';
        if (rest.startsWith("<!--")) {
            skipPast("-->", 4);
        } else if (next == '!' || next == '?') {
            skipPast(">", 2);
        } else if (next == '/' && rest.size() > 2 && IsLetter(rest[2])) {
            endTag();
        } else if (IsLetter(next)) {
            startTag();
        } else {
            text("&lt;");
            ++at_;
        }
    }

    // Past the next needle from offset from at_; an unclosed one runs to the end of the page.
    void skipPast(const char* needle, qsizetype from)
    {
        const qsizetype end = in_.indexOf(QByteArrayView(needle), at_ + from);
        if (end < 0) {
            done_ = true;
            return;
        }
        at_ = end + qsizetype(std::strlen(needle));
    }

    qsizetype nameEnd(qsizetype i) const
    {
        while (i < in_.size() && !IsBlank(in_[i]) && in_[i] != '>' && in_[i] != '/' && in_[i] != '=') ++i;
        return i;
    }

    qsizetype blanks(qsizetype i) const
    {
        while (i < in_.size() && IsBlank(in_[i])) ++i;
        return i;
    }

    void endTag()
    {
        const qsizetype start = at_ + 2;
        const qsizetype end = nameEnd(start);
        const qsizetype gt = in_.indexOf('>', end);
        if (gt < 0) {
            done_ = true;
            return;
        }
        at_ = gt + 1;
        const Name lowered(in_.sliced(start, end - start));
        const QByteArrayView name = lowered.view();
        if (!IsName(name)) return;
        // The innermost open element of that name, unless one of higher rank stands inside it.
        const int rank = EndRank(name);
        const size_t hash = qHash(name);
        for (qsizetype k = qsizetype(open_.size()) - 1; k >= 0; --k) {
            const Open& element = open_[std::size_t(k)];
            if (element.hash == hash && element.name == name) {
                if (append("</" + element.name + '>')) open_.resize(std::size_t(k));
                return;
            }
            if (element.rank > rank) return;
        }
    }

    void startTag()
    {
        const qsizetype start = at_ + 1;
        qsizetype i = nameEnd(start);
        const Name lowered(in_.sliced(start, i - start));
        const QByteArrayView name = lowered.view();
        std::vector<Attribute>& attributes = attributes_;
        attributes.clear();
        bool selfClosed = false;
        // The attributes, all read to find the tag's end; the first few well-formed ones kept.
        for (;;) {
            i = blanks(i);
            if (i >= in_.size()) {
                done_ = true;
                return;
            }
            if (in_[i] == '>') {
                ++i;
                break;
            }
            if (in_[i] == '/') {
                if (i + 1 < in_.size() && in_[i + 1] == '>') {
                    selfClosed = true;
                    i += 2;
                    break;
                }
                ++i;
                continue;
            }
            Attribute a;
            const qsizetype nameStart = i;
            i = std::max(nameEnd(i), i + 1);
            a.name = in_.sliced(nameStart, i - nameStart);
            const qsizetype eq = blanks(i);
            if (eq < in_.size() && in_[eq] == '=') {
                i = blanks(eq + 1);
                if (i >= in_.size()) {
                    done_ = true;
                    return;
                }
                a.hasValue = true;
                if (in_[i] == '"' || in_[i] == '\'') {
                    const qsizetype close = in_.indexOf(in_[i], i + 1);
                    if (close < 0) {
                        done_ = true;
                        return;
                    }
                    a.value = in_.sliced(i + 1, close - i - 1);
                    i = close + 1;
                } else {
                    const qsizetype valueStart = i;
                    while (i < in_.size() && !IsBlank(in_[i]) && in_[i] != '>') ++i;
                    a.value = in_.sliced(valueStart, i - valueStart);
                }
            }
            if (int(attributes.size()) < kMaxAttributes && IsName(a.name) && a.value.size() <= kMaxAttributeBytes &&
                !a.value.contains('\0'))
                attributes.push_back(a);
        }
        at_ = i;
        if (!IsName(name)) return;
        if (OneOf(name, kRawText)) {
            if (!selfClosed) skipRawText(name);
            return;
        }
        const bool empty = selfClosed || OneOf(name, kEmpty);
        while (!open_.empty() && Closes(name, open_.back().name)) open_.pop_back();
        if (!empty && int(open_.size()) >= kMaxOpenElements) return;

        QByteArray tag = '<' + name.toByteArray();
        for (const Attribute& a : attributes) {
            tag += ' ';
            tag += Name(a.name).view();
            if (!a.hasValue) continue;
            tag += "=\"";
            for (char c : a.value) {
                if (c == '"')
                    tag += "&quot;";
                else if (c == '<')
                    tag += "&lt;";
                else
                    tag += c;
            }
            tag += '"';
        }
        tag += selfClosed ? "/>" : ">";
        if (append(tag) && !empty) open_.push_back(Open{name.toByteArray(), qHash(name), EndRank(name)});
    }

    // Past the content of a script or a style element, to its end tag (left for endTag, which
    // drops it: the element was never opened here).
    void skipRawText(QByteArrayView name)
    {
        for (qsizetype i = at_;;) {
            const qsizetype close = in_.indexOf("</", i);
            if (close < 0) {
                done_ = true;
                return;
            }
            const QByteArrayView after = in_.sliced(close + 2);
            if (after.size() >= name.size() && Name(after.first(name.size())).view() == name) {
                at_ = close;
                return;
            }
            i = close + 2;
        }
    }

    QByteArrayView in_;
    qsizetype at_ = 0;
    QByteArray out_;
    int tags_ = 0;  // handed on
    int read_ = 0;  // read, handed on or not
    bool done_ = false;
    // The open elements as the parser will have them, innermost last.
    struct Open {
        QByteArray name;
        size_t hash;
        int rank;
    };
    std::vector<Open> open_;
    // The kept attributes of the tag being read.
    std::vector<Attribute> attributes_;
};

}  // namespace

QByteArray BoundMarkup(QByteArrayView utf8) { return Pass(utf8).run(); }

}  // namespace pexadu
