/*
 * Rewrites a page's CSS as a small subset, letting through just the selectors, properties and
 * values that one of the forms here recognises. CleanStyleSheet strips comments, cuts the text
 * into rules with PastBlock, and hands each prelude to Selectors and each flat block to
 * CleanDeclarations. That splits the block, and Declaration looks each name up with Kept and has
 * Value write the value again. An empty text means refusal all the way up: a bad token costs its
 * whole declaration, a bad selector its whole rule. No state is kept between calls, and the string
 * views point into the caller's text, which must outlive them.
 */
#include "platform/page/PageStyle.h"

#include <QStringList>
#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

namespace pexadu {
namespace {

using namespace pagestyle;

constexpr int kMaxFamilies = 4;
// Bounds a font family's name and also each type, class or id in a selector.
constexpr int kMaxNameChars = 64;
constexpr int kMaxSelectors = 16;
constexpr int kMaxCompounds = 8;

// The ASCII blanks alone; a no-break space is no separator here and stays part of its token.
bool IsSpace(QChar c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f'; }
bool IsDigit(QChar c) { return c >= u'0' && c <= u'9'; }
bool IsAsciiLetter(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }
bool IsHex(QChar c) { return IsDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F'); }

// Compares the whole token, so "BOLD" matches "bold" but "bolder" does not.
bool Is(QStringView token, const char* word) { return token.compare(QLatin1String(word), Qt::CaseInsensitive) == 0; }

template <std::size_t N>
bool OneOf(QStringView token, const char* const (&words)[N])
{
    return std::any_of(std::begin(words), std::end(words), [&](const char* w) { return Is(token, w); });
}

constexpr const char* kBorderStyles[] = {"none",   "hidden", "dotted", "dashed", "solid",
                                         "double", "groove", "ridge",  "inset",  "outset"};
constexpr const char* kBorderWidths[] = {"thin", "medium", "thick"};
constexpr const char* kFontSizes[] = {"xx-small", "x-small", "small",   "medium", "large",
                                      "x-large",  "xx-large", "smaller", "larger"};
constexpr const char* kFontWeights[] = {"normal", "bold", "bolder", "lighter", "100", "200", "300",
                                        "400",    "500",  "600",    "700",     "800", "900"};
constexpr const char* kFontStyles[] = {"normal", "italic", "oblique"};
constexpr const char* kTextAligns[] = {"left", "right", "center", "justify"};
constexpr const char* kVerticalAligns[] = {"baseline", "sub",    "super",    "top",
                                           "middle",   "bottom", "text-top", "text-bottom"};
constexpr const char* kDecorations[] = {"none", "underline", "overline", "line-through"};

// The index just past a quoted string that starts at i (the closing quote), or the end.
qsizetype PastString(QStringView s, qsizetype i)
{
    // The caller has already seen a quote at i, so this read is in range. The other kind of quote
    // does not end the string.
    const QChar quote = s[i];
    for (++i; i < s.size(); ++i)
        if (s[i] == quote) return i + 1;
    return s.size();
}

// A value split at white space outside parentheses; nothing when it has more than most tokens
// or its parentheses do not pair.
std::optional<std::vector<QStringView>> Tokens(QStringView value, int most)
{
    std::vector<QStringView> tokens;
    qsizetype start = -1;
    int depth = 0;
    // Runs one step past the end with a made-up blank, so that the last token is closed by the
    // same branch as the others. "1px rgb(1, 2, 3)" gives two tokens, as the blanks inside the
    // parentheses come at depth 1.
    for (qsizetype i = 0; i <= value.size(); ++i) {
        const bool end = i == value.size();
        const QChar c = end ? QChar(u' ') : value[i];
        if (c == u'(') ++depth;
        // A closing parenthesis before its opening one refuses the value at once; a later "(" must
        // not balance it.
        if (c == u')' && --depth < 0) return std::nullopt;
        if (IsSpace(c) && depth == 0) {
            if (start >= 0) {
                // Tested before the token is added, so one token too many refuses the value
                // instead of cutting it short.
                if (int(tokens.size()) >= most) return std::nullopt;
                tokens.push_back(value.mid(start, i - start));
                start = -1;
            }
        } else if (start < 0) {
            start = i;
        }
    }
    // An unclosed "(" keeps the depth above zero, so the made-up blank closed no token and the
    // value is refused here. Callers may therefore count on at least one token.
    if (depth != 0 || tokens.empty()) return std::nullopt;
    return tokens;
}

// A length written again with its number clamped to the shown range ("40000000px" is "512px",
// a bare number is pixels as old pages mean it); empty when the token is no length.
QString Length(QStringView token)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < token.size() && (token[i] == u'+' || token[i] == u'-')) negative = token[i++] == u'-';
    double value = 0;
    int digits = 0;
    // Digits past the limit are still stepped over and counted but no longer added: the value
    // stays below 1e8 however many there are, and i still ends where the unit starts.
    for (; i < token.size() && IsDigit(token[i]); ++i, ++digits)
        if (value < 1e7) value = value * 10 + (token[i].unicode() - u'0');
    if (i < token.size() && token[i] == u'.') {
        double scale = 0.1;
        // Far decimals are consumed without being added, for the same reason: the unit must be
        // read from the right place.
        for (++i; i < token.size() && IsDigit(token[i]); ++i, ++digits, scale /= 10)
            if (scale > 1e-4) value += scale * (token[i].unicode() - u'0');
    }
    // Counts digits on both sides of the point, so ".5em" and "5.px" are lengths while "px", "+"
    // and "." are not.
    if (digits == 0) return {};
    const QStringView unit = token.mid(i);
    double most = 0;
    QLatin1String written;
    if (unit.isEmpty() || Is(unit, "px")) {
        most = kMaxPixels;
        written = QLatin1String("px");
    } else if (Is(unit, "pt")) {
        // A point is 4/3 of a pixel, so this is the same limit in the other unit: 512 pixels are
        // 384 points.
        most = kMaxPixels * 3 / 4;
        written = QLatin1String("pt");
    } else if (Is(unit, "em") || Is(unit, "ex")) {
        most = 32;
        written = Is(unit, "em") ? QLatin1String("em") : QLatin1String("ex");
    } else if (unit == u"%") {
        most = 100;
        written = QLatin1String("%");
    } else {
        // Any other unit refuses the token, as does anything trailing the number, such as "12px)".
        return {};
    }
    // A negative length becomes zero and is not refused: "-5px" is written as "0px", and the rest
    // of its declaration survives.
    value = negative ? 0 : std::min(value, most);
    return QString::number(value) + written;
}

// Checks the shape of a colour, not its meaning: any word of up to 24 ASCII letters passes as a
// name, so a form that takes colours also takes unknown words.
bool IsColour(QStringView t)
{
    if (t.startsWith(u'#')) {
        // Digits without the '#': three or six for a colour, four or eight when it carries an
        // alpha value.
        const qsizetype n = t.size() - 1;
        return (n == 3 || n == 4 || n == 6 || n == 8) && std::all_of(t.begin() + 1, t.end(), IsHex);
    }
    for (const char* f : {"rgb(", "rgba(", "hsl(", "hsla("}) {
        if (!t.startsWith(QLatin1String(f), Qt::CaseInsensitive)) continue;
        const QStringView inside = t.mid(qsizetype(std::strlen(f)));
        // The test for ')' must come before the scan: for a bare "rgb(" the inside is empty, and
        // end() - 1 would point before its start. The scan admits no letters and no further
        // parentheses, so nothing can be nested in the call.
        return t.size() <= 48 && inside.endsWith(u')') &&
               std::all_of(inside.begin(), inside.end() - 1, [](QChar c) {
                   return IsDigit(c) || IsSpace(c) || c == u'.' || c == u',' || c == u'%' || c == u'-' || c == u'+';
               });
    }
    return t.size() <= 24 && std::all_of(t.begin(), t.end(), IsAsciiLetter);
}

// A font family list: up to four names, quoted or not, of letters (any script), digits, blanks,
// hyphens and underscores.
QString FontFamilies(QStringView value)
{
    QStringList families;
    // Splits at every comma, even between quotes. A quoted "a, b" falls into two halves that each
    // hold a lone quote, which the character test refuses.
    for (QStringView family : value.split(u',')) {
        family = family.trimmed();
        const bool quoted = family.size() >= 2 && (family.front() == u'"' || family.front() == u'\'') &&
                            family.back() == family.front();
        const QStringView name = quoted ? family.mid(1, family.size() - 2).trimmed() : family;
        // One empty or overlong name, or a fifth one, refuses the whole list.
        if (name.isEmpty() || name.size() > kMaxNameChars || int(families.size()) >= kMaxFamilies) return {};
        if (!std::all_of(name.begin(), name.end(), [](QChar c) {
                return c.isLetterOrNumber() || c == u' ' || c == u'-' || c == u'_';
            }))
            return {};
        // Quotes are always written as single ones. The name cannot close them early, since the
        // character test let no quote through.
        families << (quoted ? QLatin1Char('\'') + name.toString() + QLatin1Char('\'') : name.toString());
    }
    return families.join(QLatin1String(", "));
}

// What a property's value may be.
enum class Form {
    Colour,
    Background,  // colours, or none: never a picture
    FontFamily,
    FontSize,
    FontWeight,
    FontStyle,
    TextAlign,
    VerticalAlign,
    TextDecoration,
    Margin,  // lengths or auto
    Padding,
    Border,  // width, style and colour in any order
    BorderWidth,
    BorderStyle,
    BorderColour,
    BorderCollapse,
    Size,  // a width or a height: a length or auto
};

struct Property {
    Form form;
    // Zero for the font family, which Value sends to FontFamilies before this count is used.
    int tokens;  // at most
};

// The form of a property a pane keeps, or nothing.
std::optional<Property> Kept(QStringView name)
{
    // Names are in lower case and compared exactly, so the caller must lower the name first, as
    // Declaration does.
    static constexpr struct {
        const char* name;
        Form form;
        int tokens;
    } kProperties[] = {
        {"color", Form::Colour, 1},
        {"background-color", Form::Colour, 1},
        {"background", Form::Background, 2},
        {"font-family", Form::FontFamily, 0},
        {"font-size", Form::FontSize, 1},
        {"font-weight", Form::FontWeight, 1},
        {"font-style", Form::FontStyle, 1},
        {"text-align", Form::TextAlign, 1},
        {"vertical-align", Form::VerticalAlign, 1},
        {"text-decoration", Form::TextDecoration, 3},
        {"margin", Form::Margin, 4},
        {"padding", Form::Padding, 4},
        {"border", Form::Border, 3},
        {"border-width", Form::BorderWidth, 4},
        {"border-style", Form::BorderStyle, 4},
        {"border-color", Form::BorderColour, 4},
        {"border-collapse", Form::BorderCollapse, 1},
        {"width", Form::Size, 1},
        {"height", Form::Size, 1},
    };
    for (const auto& p : kProperties)
        if (name == QLatin1String(p.name)) return Property{p.form, p.tokens};
    // The one-side forms: margin-top, padding-left, border-bottom, border-right-width ...
    for (const char* side : {"-top", "-right", "-bottom", "-left"}) {
        const qsizetype at = name.indexOf(QLatin1String(side));
        // The side needs a box name before it; at 0 the name would begin with the side itself.
        if (at <= 0) continue;
        const QStringView box = name.left(at);
        // For "border-right-width" the box is "border" and the rest is "-width"; for "margin-top"
        // the rest is empty.
        const QStringView rest = name.mid(at + qsizetype(std::strlen(side)));
        if (rest.isEmpty()) {
            if (box == u"margin") return Property{Form::Margin, 1};
            if (box == u"padding") return Property{Form::Padding, 1};
            if (box == u"border") return Property{Form::Border, 3};
        } else if (box == u"border") {
            if (rest == u"-width") return Property{Form::BorderWidth, 1};
            if (rest == u"-style") return Property{Form::BorderStyle, 1};
            if (rest == u"-color") return Property{Form::BorderColour, 1};
        }
        // The first side found decides. "border-top-left-radius" leaves "-left-radius" after
        // "-top" and is refused without trying "-left".
        return std::nullopt;
    }
    return std::nullopt;
}

// One token of a value written again, or an empty text when the form does not take it.
QString Checked(Form form, QStringView t)
{
    switch (form) {
    case Form::Colour:
    case Form::BorderColour:
        return IsColour(t) ? t.toString() : QString();
    case Form::Background:
        return IsColour(t) || Is(t, "none") ? t.toString() : QString();
    case Form::FontSize:
        // Keywords are tried first because Length takes nothing that does not start with a number.
        return OneOf(t, kFontSizes) ? t.toString() : Length(t);
    case Form::FontWeight:
        return OneOf(t, kFontWeights) ? t.toString() : QString();
    case Form::FontStyle:
        return OneOf(t, kFontStyles) ? t.toString() : QString();
    case Form::TextAlign:
        return OneOf(t, kTextAligns) ? t.toString() : QString();
    case Form::VerticalAlign:
        return OneOf(t, kVerticalAligns) ? t.toString() : QString();
    case Form::TextDecoration:
        return OneOf(t, kDecorations) ? t.toString() : QString();
    case Form::Margin:
    case Form::Size:
        return Is(t, "auto") ? t.toString() : Length(t);
    case Form::Padding:
        return Length(t);
    case Form::BorderWidth:
        return OneOf(t, kBorderWidths) ? t.toString() : Length(t);
    case Form::BorderStyle:
        return OneOf(t, kBorderStyles) ? t.toString() : QString();
    case Form::Border:
        // Each token is judged without regard to its place, which is what allows any order. The
        // keywords come before the colour test, the loosest of the three.
        if (OneOf(t, kBorderWidths) || OneOf(t, kBorderStyles)) return t.toString();
        if (QString length = Length(t); !length.isEmpty()) return length;
        return IsColour(t) ? t.toString() : QString();
    case Form::BorderCollapse:
        return Is(t, "collapse") || Is(t, "separate") ? t.toString() : QString();
    // Never reached through Value, which handles families as a list and not token by token.
    case Form::FontFamily:
        break;
    }
    return {};
}

// A value written again, or an empty text when it does not read as the property's form.
QString Value(const Property& property, QStringView value)
{
    if (property.form == Form::FontFamily) return FontFamilies(value);
    const auto tokens = Tokens(value, property.tokens);
    if (!tokens) return {};
    QStringList written;
    for (QStringView t : *tokens) {
        QString checked = Checked(property.form, t);
        // One refused token drops the whole value: keeping three of four margins would move them
        // to other sides.
        if (checked.isEmpty()) return {};
        written << checked;
    }
    return written.join(u' ');
}

// Where each declaration of a block ends: at a semicolon outside strings and parentheses.
std::vector<QStringView> Declarations(QStringView block)
{
    std::vector<QStringView> out;
    qsizetype start = 0;
    int depth = 0;
    for (qsizetype i = 0; i < block.size();) {
        const QChar c = block[i];
        // Strings are jumped over whole, so a semicolon or parenthesis inside one does not count.
        if (c == u'"' || c == u'\'') {
            i = PastString(block, i);
            continue;
        }
        if (c == u'(') ++depth;
        // A stray ")" must not take the depth below zero, or no later semicolon would be at depth
        // 0 and the rest of the block would become one piece.
        if (c == u')' && depth > 0) --depth;
        if (c == u';' && depth == 0) {
            out.push_back(block.mid(start, i - start));
            start = i + 1;
        }
        ++i;
    }
    // The last declaration needs no semicolon. After a trailing one this piece is empty, and
    // Declaration refuses it for want of a colon.
    out.push_back(block.mid(start));
    return out;
}

// One declaration written again as "name: value" with the name in lower case, or an empty text.
// The order matters: unwanted characters are refused first, then the weight is cut off, and only
// then is the value matched against its property's form.
QString Declaration(QStringView text)
{
    const qsizetype colon = text.indexOf(u':');
    if (colon <= 0) return {};
    const QString name = text.left(colon).trimmed().toString().toLower();
    QStringView value = text.mid(colon + 1).trimmed();
    if (name.isEmpty() || !std::all_of(name.begin(), name.end(), [](QChar c) { return IsAsciiLetter(c) || c == u'-'; }))
        return {};
    // An escape could spell anything, an address or a new rule among them.
    if (value.contains(u'\\') || value.contains(u'{') || value.contains(u'}') || value.contains(u'<')) return {};
    // Kept without its weight: the clean page has no other sheet to win against.
    if (const qsizetype bang = value.lastIndexOf(u'!'); bang >= 0) {
        // Only "important" may follow the last '!', with blanks allowed between: "red ! IMPORTANT"
        // is left as "red", while "red !x" is refused.
        if (value.mid(bang + 1).trimmed().compare(QLatin1String("important"), Qt::CaseInsensitive) != 0) return {};
        value = value.left(bang).trimmed();
    }
    const auto property = Kept(name);
    // The value can be empty only now, when it held nothing but the weight.
    if (!property || value.isEmpty()) return {};
    const QString written = Value(*property, value);
    return written.isEmpty() ? QString() : name + QLatin1String(": ") + written;
}

// An identifier of a selector: ASCII letters, digits, hyphens and underscores, not a digit first.
qsizetype Identifier(QStringView s, qsizetype i)
{
    const qsizetype start = i;
    while (i < s.size() && (IsAsciiLetter(s[i]) || IsDigit(s[i]) || s[i] == u'-' || s[i] == u'_')) ++i;
    // Gives -1 for no identifier. The empty run is tested first, because start may equal the
    // text's size, as after the dot in "td.", and s[start] would then be out of range.
    if (i == start || IsDigit(s[start]) || i - start > kMaxNameChars) return -1;
    return i;
}

// One selector written again ("div > td.x"), or an empty text.
QString Selector(QStringView s)
{
    QString out;
    int compounds = 0;
    qsizetype i = 0;
    // What joins the next compound to the one before: empty while nothing is pending, " > " once
    // that sign was read, or a single blank for a descendant.
    QLatin1String combinator("");
    while (i < s.size()) {
        bool blank = false;
        while (i < s.size() && IsSpace(s[i])) ++i, blank = true;
        if (i >= s.size()) break;
        if (s[i] == u'>') {
            // Refuses a '>' with nothing before it and two in a row.
            if (compounds == 0 || combinator == QLatin1String(" > ")) return {};
            combinator = QLatin1String(" > ");
            ++i;
            continue;
        }
        if (compounds > 0 && combinator.isEmpty() && !blank) return {};
        // Blanks alone mean a descendant, so any run of them is written as one. After a '>' the
        // combinator is already set and the blanks around it are ignored.
        if (compounds > 0 && combinator.isEmpty()) combinator = QLatin1String(" ");
        if (++compounds > kMaxCompounds) return {};
        out += combinator;
        combinator = QLatin1String("");
        // A type (or every element), then classes and ids.
        const qsizetype start = i;
        if (s[i] == u'*') {
            ++i;
        } else if (IsAsciiLetter(s[i])) {
            const qsizetype end = Identifier(s, i);
            if (end < 0) return {};
            i = end;
        }
        while (i < s.size() && (s[i] == u'.' || s[i] == u'#')) {
            const qsizetype end = Identifier(s, i + 1);
            if (end < 0) return {};
            i = end;
        }
        // Refuses a compound that took no character, such as ":hover", and one followed by
        // anything but a blank, '>' or the end, such as "a:hover" or "a[href]". Pseudo-classes,
        // attributes and the other combinators all fail here.
        if (i == start || (i < s.size() && !IsSpace(s[i]) && s[i] != u'>')) return {};
        // Lowers classes and ids along with the type: ".Note" is written ".note", so a match
        // depends on the markup's names being in lower case or compared without regard to case.
        out += s.mid(start, i - start).toString().toLower();
    }
    // A combinator still pending means the text ended on '>', as in "div >".
    if (compounds == 0 || !combinator.isEmpty()) return {};
    return out;
}

// A comma-separated list written again. One refused selector refuses the list, as CSS itself does:
// "h1, a:hover" gives nothing, and so does a list with more than kMaxSelectors entries.
QString Selectors(QStringView prelude)
{
    QStringList written;
    for (QStringView s : prelude.split(u',')) {
        QString one = Selector(s);
        if (one.isEmpty() || int(written.size()) >= kMaxSelectors) return {};
        written << one;
    }
    return written.join(QLatin1String(", "));
}

// The sheet without its comments; an unclosed comment runs to the end.
QString WithoutComments(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1String("/*"), i);
        if (open < 0) {
            out += text.mid(i);
            break;
        }
        out += text.mid(i, open - i);
        out += u' ';
        const qsizetype close = text.indexOf(QLatin1String("*/"), open + 2);
        if (close < 0) break;
        i = close + 2;
    }
    return out;
}

// The index just past the block or statement that starts at i: at a semicolon outside any
// block, or after the brace that closes the first block; nested tells whether a block held one.
qsizetype PastBlock(QStringView s, qsizetype i, bool statementEnds, bool* nested)
{
    int depth = 0;
    while (i < s.size()) {
        const QChar c = s[i];
        if (c == u'"' || c == u'\'') {
            i = PastString(s, i);
            continue;
        }
        // Steps on before the tests, so each return gives the index after the character that ended
        // the block.
        ++i;
        if (c == u';' && depth == 0 && statementEnds) return i;
        // The depth must be raised before nested is looked at: a null pointer then stops only the
        // report and not the counting.
        if (c == u'{' && ++depth > 1 && nested) *nested = true;
        // Also ends at a closing brace that has no opening one, where the depth falls below zero.
        if (c == u'}' && --depth <= 0) return i;
    }
    return s.size();
}

}  // namespace

// The kept declarations of one block, without its braces, joined by "; " with none at the end.
QString CleanDeclarations(QStringView text)
{
    QStringList kept;
    for (QStringView d : Declarations(text)) {
        // Only kept declarations count towards the limit; refused ones use none of it.
        if (int(kept.size()) >= kMaxDeclarations) break;
        QString one = Declaration(d);
        if (!one.isEmpty()) kept << one;
    }
    return kept.join(QLatin1String("; "));
}

// The sheet's kept rules, one to a line, up to kMaxRules of them. Every branch of the loop moves i
// forward, so it ends on any input.
QString CleanStyleSheet(QStringView text)
{
    const QString sheet = WithoutComments(text);
    // A view into sheet, which therefore has to stay alive and unchanged throughout the loop.
    const QStringView s(sheet);
    QString out;
    int rules = 0;
    qsizetype i = 0;
    while (i < s.size() && rules < kMaxRules) {
        if (IsSpace(s[i])) {
            ++i;
        } else if (s.mid(i).startsWith(QLatin1String("<!--"))) {
            // The HTML comment marks that old pages put around a sheet are skipped by themselves;
            // the rules between them are read as usual.
            i += 4;
        } else if (s.mid(i).startsWith(QLatin1String("-->"))) {
            i += 3;
        } else if (s[i] == u'@' || s[i] == u'}' || s[i] == u';') {
            // Imports, media and font rules, and whatever stray closing brace: all dropped.
            i = s[i] == u'@' ? PastBlock(s, i, true, nullptr) : i + 1;
        } else {
            // A rule: its selectors, then its block.
            qsizetype open = i;
            while (open < s.size() && s[open] != u'{') {
                if (s[open] == u'"' || s[open] == u'\'')
                    open = PastString(s, open);
                else
                    ++open;
            }
            // No block follows, so what is left holds no rule.
            if (open >= s.size()) break;
            bool nested = false;
            const qsizetype end = PastBlock(s, open, false, &nested);
            // Leaves out the closing brace when there is one. For "p{a}" open is 1, end is 4 and
            // inner is 3, which leaves "a"; the unclosed "p{a" has end 3 and gives the same text.
            const qsizetype inner = std::max(open + 1, end - (end <= s.size() && s[end - 1] == u'}' ? 1 : 0));
            const QString selectors = Selectors(s.mid(i, open - i));
            // A block holding another is dropped whole, since splitting it at semicolons would mix
            // the inner rule's declarations with its own.
            const QString declarations = nested ? QString() : CleanDeclarations(s.mid(open + 1, inner - open - 1));
            if (!selectors.isEmpty() && !declarations.isEmpty()) {
                out += selectors + QLatin1String(" { ") + declarations + QLatin1String(" }\n");
                ++rules;
            }
            // Moves past the block even when the rule was refused, so its contents are never read
            // as selectors.
            i = end;
        }
    }
    return out;
}

}  // namespace pexadu
