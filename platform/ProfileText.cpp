#include "platform/ProfileText.h"

#include "platform/PlainFile.h"
#include "platform/Profile.h"

#include <cstdio>
#include <cstring>

namespace pexadu::profile {
namespace {

std::string errorText(int error) { return std::strerror(error); }

// ---- one section's lines in place --------------------------------------------------------

// The line that starts at begin: its text up to the line feed (or the end), and where the next
// line starts. Lines are split exactly as splitLines splits them.
struct LineAt {
    qsizetype textEnd = 0;
    qsizetype next = 0;
};

LineAt lineAt(const QByteArray& content, qsizetype begin)
{
    const char* data = content.constData();
    const qsizetype size = content.size();
    const void* nl = std::memchr(data + begin, '\n', static_cast<std::size_t>(size - begin));
    if (!nl) return LineAt{size, size};
    const qsizetype at = static_cast<const char*>(nl) - data;
    return LineAt{at, at + 1};
}

bool mayBeSectionAt(const QByteArray& content, qsizetype begin, qsizetype end)
{
    const char* data = content.constData();
    for (qsizetype i = begin; i < end; ++i)
        if (!isBlank(data[i])) return data[i] == '[';
    return false;
}

// The section's header is parsed from the line's bytes; a trailing CR is a blank to the parser,
// so the line need not be cut the way splitLines cuts it.
std::optional<QByteArray> sectionNameAt(const QByteArray& content, qsizetype begin, qsizetype end)
{
    if (!mayBeSectionAt(content, begin, end)) return std::nullopt;
    ParsedLine p = parseLine(content.mid(begin, end - begin));
    if (p.kind != LineKind::Section) return std::nullopt;
    return std::move(p.name);
}

}  // namespace

// ---- reading the file -------------------------------------------------------------------

static_assert(kMaxProfileFileBytes == 4 * 1024 * 1024, "the log lines name the cap as 4 MiB");

WholeFile readWholeFile(const QByteArray& path, QByteArray& out)
{
    int error = 0;
    switch (ReadPlainFile(path, kMaxProfileFileBytes, out, error)) {
    case PlainFileRead::Ok: return {WholeFile::Ok, {}};
    case PlainFileRead::Missing: return {WholeFile::Missing, {}};
    case PlainFileRead::NotPlain: return {WholeFile::Refused, "not a regular file"};
    case PlainFileRead::TooLarge: return {WholeFile::Refused, "larger than 4 MiB"};
    case PlainFileRead::Failed: break;
    }
    return {WholeFile::Refused, "cannot be read (" + errorText(error) + ")"};
}

// One line per refused read, so that a damaged file leaves a trace; the player is shown nothing.
void logNotRead(const QByteArray& path, const std::string& refusal)
{
    std::fprintf(stderr, "profile: %s not read: %s; taken as missing\n", path.constData(), refusal.c_str());
    std::fflush(stderr);
}

// ---- lines and what they hold -----------------------------------------------------------

std::vector<Line> splitLines(const QByteArray& content)
{
    std::vector<Line> lines;
    qsizetype pos = 0;
    const qsizetype size = content.size();
    while (pos < size) {  // every turn consumes at least one byte
        qsizetype nl = content.indexOf('\n', pos);
        Line line;
        if (nl < 0) {
            line.text = content.mid(pos);
            pos = size;
        } else {
            line.text = content.mid(pos, nl - pos);
            line.eol = "\n";
            pos = nl + 1;
        }
        if (line.text.endsWith('\r')) {
            line.text.chop(1);
            line.eol.prepend('\r');
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

QByteArray joinLines(const std::vector<Line>& lines)
{
    qsizetype total = 0;
    for (const Line& l : lines) total += l.text.size() + l.eol.size();
    QByteArray out;
    out.reserve(total);
    for (const Line& l : lines) {
        out.append(l.text);
        out.append(l.eol);
    }
    return out;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

bool isBlankText(const QByteArray& s)
{
    for (char c : s)
        if (!isBlank(c)) return false;
    return true;
}

QByteArray trimBlanks(const QByteArray& s)
{
    qsizetype b = 0;
    qsizetype e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.mid(b, e - b);
}

// Finds c outside double-byte characters: "[", "]" and "=" bytes can be GBK trail bytes.
qsizetype findOutsideCharacters(const QByteArray& s, char c, qsizetype from)
{
    const auto n = static_cast<std::size_t>(s.size());
    std::size_t i = static_cast<std::size_t>(from);
    while (i < n) {
        const std::size_t len = gbkCharLength(s.constData(), n, i);
        if (len == 1 && s[qsizetype(i)] == c) return qsizetype(i);
        i += len;
    }
    return -1;
}

ParsedLine parseLine(const QByteArray& text)
{
    ParsedLine p;
    const QByteArray t = trimBlanks(text);
    if (t.isEmpty() || t[0] == ';') return p;
    if (t[0] == '[') {
        const qsizetype close = findOutsideCharacters(t, ']', 1);
        if (close < 0) return p;
        p.kind = LineKind::Section;
        p.name = trimBlanks(t.mid(1, close - 1));
        return p;
    }
    const qsizetype eq = findOutsideCharacters(t, '=', 0);
    if (eq < 0) return p;
    p.kind = LineKind::Entry;
    p.name = trimBlanks(t.left(eq));
    p.value = trimBlanks(t.mid(eq + 1));
    return p;
}

bool isPlainAscii(const QByteArray& s)
{
    for (char c : s)
        if (c <= 0 || c >= 0x7F) return false;  // a NUL ends the name once decoded
    return true;
}

bool isPlainAscii(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() == 0 || c.unicode() >= 0x7F) return false;
    return true;
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The comparison without letter case of two names, in ASCII where both are plain ASCII.
bool sameText(const QString& a, const QString& b)
{
    if (isPlainAscii(a) && isPlainAscii(b)) {
        if (a.size() != b.size()) return false;
        for (qsizetype i = 0; i < a.size(); ++i)
            if (asciiLower(static_cast<char>(a[i].unicode())) != asciiLower(static_cast<char>(b[i].unicode())))
                return false;
        return true;
    }
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool sameName(GbkCodec& codec, const QByteArray& stored, const QString& wanted)
{
    // Plain ASCII on both sides (nearly every name) decodes to itself, and its comparison
    // without letter case is the ASCII one; anything else goes through the decoder.
    if (isPlainAscii(stored) && isPlainAscii(wanted)) {
        if (stored.size() != wanted.size()) return false;
        for (qsizetype i = 0; i < stored.size(); ++i)
            if (asciiLower(stored[i]) != asciiLower(static_cast<char>(wanted[i].unicode()))) return false;
        return true;
    }
    return codec.decode(stored).compare(wanted, Qt::CaseInsensitive) == 0;
}

QString trimmedName(const QString& name)
{
    qsizetype b = 0;
    qsizetype e = name.size();
    while (b < e && (name[b] == u' ' || name[b] == u'\t')) ++b;
    while (e > b && (name[e - 1] == u' ' || name[e - 1] == u'\t')) --e;
    return name.mid(b, e - b);
}

// Whether the line's first non-blank byte is "[", which every section header's is: most lines
// of a large file are entries, and this spares parsing them.
bool mayBeSection(const QByteArray& text)
{
    for (char c : text) {
        if (!isBlank(c)) return c == '[';
    }
    return false;
}

bool isSection(const QByteArray& text) { return mayBeSection(text) && parseLine(text).kind == LineKind::Section; }

std::optional<SectionSpan> findSection(GbkCodec& codec, const std::vector<Line>& lines, const QString& section)
{
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!mayBeSection(lines[i].text)) continue;
        const ParsedLine p = parseLine(lines[i].text);
        if (p.kind != LineKind::Section || !sameName(codec, p.name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !isSection(lines[end].text)) ++end;
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> findEntry(GbkCodec& codec, const std::vector<Line>& lines, SectionSpan span,
                                     const QString& key, ParsedLine* found)
{
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        ParsedLine p = parseLine(lines[i].text);
        if (p.kind == LineKind::Entry && sameName(codec, p.name, key)) {
            if (found) *found = std::move(p);
            return i;
        }
    }
    return std::nullopt;
}

ByteSpan sectionBytes(GbkCodec& codec, const QByteArray& content, const QString& section)
{
    const qsizetype size = content.size();
    for (qsizetype pos = 0; pos < size;) {  // every turn moves on by at least one byte
        const LineAt line = lineAt(content, pos);
        const auto name = sectionNameAt(content, pos, line.textEnd);
        if (name && sameName(codec, *name, section)) {
            qsizetype end = line.next;
            while (end < size) {
                const LineAt next = lineAt(content, end);
                if (sectionNameAt(content, end, next.textEnd)) break;
                end = next.next;
            }
            return ByteSpan{pos, end};
        }
        pos = line.next;
    }
    if (size == 0 || content[size - 1] == '\n') return ByteSpan{size, size};
    return ByteSpan{content.lastIndexOf('\n') + 1, size};
}

// The longest prefix of bytes that holds at most limit bytes and ends between characters.
QByteArray cutBetweenCharacters(const QByteArray& bytes, std::size_t limit)
{
    const auto n = static_cast<std::size_t>(bytes.size());
    std::size_t i = 0;
    while (i < n) {
        const std::size_t len = gbkCharLength(bytes.constData(), n, i);
        if (i + len > limit) break;
        i += len;
    }
    return bytes.left(qsizetype(i));
}

QByteArray stripQuotes(const QByteArray& v)
{
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

// What the caller's buffer takes of a value found, or of the default.
QString ProfileAnswer(GbkCodec& codec, const std::optional<QByteArray>& found, const QString& defaultValue,
                      std::size_t limit)
{
    QByteArray result;
    if (found) {
        result = *found;
    } else {
        result = codec.encode(defaultValue);
        while (!result.isEmpty() && (result.back() == ' ' || result.back() == '\t')) result.chop(1);
    }
    return codec.decode(cutBetweenCharacters(result, limit));
}

}  // namespace pexadu::profile
