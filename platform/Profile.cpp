#include "platform/Profile.h"

#include "platform/Gbk.h"
#include "platform/PlainFile.h"

#include <QByteArrayView>
#include <QFile>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace pexadu {

namespace {

// ---- reading the file -------------------------------------------------------------------

static_assert(kMaxProfileFileBytes == 4 * 1024 * 1024, "the log lines name the cap as 4 MiB");

std::string errorText(int error) { return std::strerror(error); }

// A file that could not be read (not a regular file, over the cap, unreadable) reads as
// missing and is never written: `refusal` says why, for the log line.
struct WholeFile {
    enum { Ok, Missing, Refused } result = Missing;
    std::string refusal;
};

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

// One line per refused read or failed write, so that a record lost to a full disk or a damaged
// file leaves a trace; the player is shown nothing, and the old file stays as it was.
void logNotRead(const QByteArray& path, const std::string& refusal)
{
    std::fprintf(stderr, "profile: %s not read: %s; taken as missing\n", path.constData(), refusal.c_str());
    std::fflush(stderr);
}

// A section name as the line shows it: control characters, which a refused name may hold, as "?".
QByteArray printable(const QString& name)
{
    QByteArray out = name.toUtf8();
    for (char& c : out)
        if ((c >= 0 && c < 0x20) || c == 0x7F) c = '?';
    return out;
}

const char* const kUnsafeName = "a section or key name holds CR, LF, NUL, [, ] or =, or a key starts with ;";
const char* const kWouldGrow = "would grow past 4 MiB";

bool logNotWritten(const QByteArray& path, const QString& section, const std::string& why)
{
    std::fprintf(stderr, "profile: [%s] not written to %s: %s; the file stays as it was\n", printable(section).constData(),
                 path.constData(), why.c_str());
    std::fflush(stderr);
    return false;
}

// ---- lines and what they hold -----------------------------------------------------------

struct Line {
    QByteArray text;  // without its terminator
    QByteArray eol;   // "\r\n", "\n" or "" for a last line without one
};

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

enum class LineKind { Other, Section, Entry };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QByteArray name;   // trimmed
    QByteArray value;  // trimmed, entries only
};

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

// The first section of that name: [header, end) spans its header and its lines.
struct SectionSpan {
    std::size_t header = 0;
    std::size_t end = 0;
};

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

// A line that something is written after must end in a line feed: the file's last line may
// have no terminator, or only a CR, which would join the new line to it.
void endLine(Line& line)
{
    if (!line.eol.endsWith('\n')) line.eol = "\r\n";
}

// Sets keys of one section in the lines, key after key, exactly as that many single writes
// would: the section is found once, and its entries' names are decoded once.
class SectionEdit {
public:
    SectionEdit(GbkCodec& codec, std::vector<Line>& lines, const QString& section)
        : codec_(codec), lines_(lines), section_(section), span_(findSection(codec, lines, section))
    {
        if (!span_) return;
        for (std::size_t i = span_->header + 1; i < span_->end; ++i) {
            ParsedLine p = parseLine(lines_[i].text);
            if (p.kind == LineKind::Entry) addName({codec_.decode(p.name), p.name, i});
        }
    }

    void set(const QString& key, const QByteArray& valueBytes)
    {
        if (const Entry* e = find(key)) {
            // Keep the key as the file spells it; only the value changes.
            Line& line = lines_[e->at];
            line.text = e->spelled + "=" + valueBytes;
            if (line.eol.isEmpty()) line.eol = "\r\n";
            return;
        }
        const QByteArray spelled = codec_.encode(key);
        Line newEntry{spelled + "=" + valueBytes, "\r\n"};
        std::size_t insertAt;
        if (span_) {
            // After the section's last non-blank line, so blank lines stay between sections.
            insertAt = span_->end;
            while (insertAt > span_->header + 1 && isBlankText(lines_[insertAt - 1].text)) --insertAt;
            if (insertAt > 0) endLine(lines_[insertAt - 1]);
            lines_.insert(lines_.begin() + std::ptrdiff_t(insertAt), std::move(newEntry));
            ++span_->end;
            // Only blank lines and comments followed the last entry, so no entry moved.
        } else {
            if (!lines_.empty()) endLine(lines_.back());
            lines_.push_back(Line{"[" + codec_.encode(section_) + "]", "\r\n"});
            lines_.push_back(std::move(newEntry));
            span_ = SectionSpan{lines_.size() - 2, lines_.size()};
            insertAt = lines_.size() - 1;
        }
        // Compared later as a single write would read it back: decoded from the file's bytes.
        addName({codec_.decode(spelled), spelled, insertAt});
    }

private:
    struct Entry {
        QString name;        // decoded, for the comparison without letter case
        QByteArray spelled;  // as the file spells it
        std::size_t at;      // its line
    };

    static std::string lowerAscii(const QString& name)
    {
        std::string out(static_cast<std::size_t>(name.size()), '\0');
        for (qsizetype i = 0; i < name.size(); ++i)
            out[static_cast<std::size_t>(i)] = asciiLower(static_cast<char>(name[i].unicode()));
        return out;
    }

    void addName(Entry e)
    {
        const std::size_t i = names_.size();
        if (isPlainAscii(e.name))
            firstAscii_.try_emplace(lowerAscii(e.name), i);
        else
            others_.push_back(i);
        names_.push_back(std::move(e));
    }

    // The first entry whose name equals key without letter case, as a scan of the entries in
    // their order would find it: among names in plain ASCII by their lower case, and the few
    // others one by one (a letter outside ASCII may still fold to an ASCII one).
    const Entry* find(const QString& key) const
    {
        if (!isPlainAscii(key)) {
            for (const Entry& e : names_)
                if (sameText(e.name, key)) return &e;
            return nullptr;
        }
        std::size_t best = names_.size();
        if (const auto it = firstAscii_.find(lowerAscii(key)); it != firstAscii_.end()) best = it->second;
        for (std::size_t i : others_) {
            if (i >= best) break;
            if (sameText(names_[i].name, key)) {
                best = i;
                break;
            }
        }
        return best < names_.size() ? &names_[best] : nullptr;
    }

    GbkCodec& codec_;
    std::vector<Line>& lines_;
    QString section_;
    std::optional<SectionSpan> span_;
    std::vector<Entry> names_;
    std::unordered_map<std::string, std::size_t> firstAscii_;  // lower-case name -> its first entry
    std::vector<std::size_t> others_;                          // entries not in plain ASCII, in order
};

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

// The bytes a write of one section needs to see: the first section of that name from its header
// to the next section (or the end), as findSection spans it over the whole file's lines. With no
// such section, the file's last line when it ends in no line feed (a new section gives it one),
// else the empty stretch at the end. Every byte outside stays as it is.
struct ByteSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
};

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

// ---- names and values on the way in -----------------------------------------------------

bool isSafeName(const QString& name)
{
    for (QChar c : name) {
        switch (c.unicode()) {
        case u'\r':
        case u'\n':
        case u'\0':
        case u'[':
        case u']':
        case u'=':
            return false;
        default:
            break;
        }
    }
    return true;
}

QString blankLineBreaks(QString value)
{
    for (QChar& c : value)
        if (c == u'\r' || c == u'\n' || c == u'\0') c = u' ';
    return value;
}

// ---- the atomic replace -----------------------------------------------------------------

// Why the data could not be written whole; empty when it was.
std::string writeAll(int fd, QByteArrayView data, const ProfileFileOps& ops)
{
    const char* p = data.data();
    std::size_t left = static_cast<std::size_t>(data.size());
    while (left > 0) {  // every successful turn writes at least one byte
        const ssize_t n = ops.write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return "write failed (" + errorText(errno) + ")";
        if (n == 0) return "write failed (nothing written)";
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return {};
}

// "." + base + "." + 1 to 8 lowercase hex digits + ".tmp": the temp files replaceFile makes.
bool isOurTempName(const char* name, const QByteArray& base)
{
    const std::size_t n = std::strlen(name);
    const std::size_t head = static_cast<std::size_t>(base.size()) + 2;
    constexpr std::size_t tail = 4;  // ".tmp"
    if (n < head + 1 + tail || n > head + 8 + tail) return false;
    if (name[0] != '.' || std::memcmp(name + 1, base.constData(), head - 2) != 0 || name[head - 1] != '.') return false;
    if (std::memcmp(name + n - tail, ".tmp", tail) != 0) return false;
    for (std::size_t i = head; i < n - tail; ++i)
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'a' && name[i] <= 'f'))) return false;
    return true;
}

// Removes the temp files of this file that a killed writer left behind: only regular files of
// our own user, never what a link points to. The program is one instance per user and one
// thread, so no other write of ours is under way.
void removeStaleTempFiles(const QByteArray& folder, const QByteArray& base)
{
    DIR* dir = ::opendir(folder.constData());
    if (!dir) return;
    const int dfd = ::dirfd(dir);
    const uid_t self = ::geteuid();
    while (const dirent* e = ::readdir(dir)) {  // a folder lists each name once
        if (!isOurTempName(e->d_name, base)) continue;
        struct stat st {};
        if (::fstatat(dfd, e->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(st.st_mode) || st.st_uid != self) continue;
        ::unlinkat(dfd, e->d_name, 0);
    }
    ::closedir(dir);
}

// Writes the pieces, one after the other, beside path and renames the result over path, so a
// reader (or a crash) sees the old file or the new one, never a part of either. Temp files that a
// killed writer left go first. Returns why the file was not replaced; empty when it was.
std::string replaceFile(QByteArray path, std::initializer_list<QByteArrayView> pieces, const ProfileFileOps& ops)
{
    // Replace what a link points to, not the link itself.
    struct stat lst {};
    if (::lstat(path.constData(), &lst) == 0 && S_ISLNK(lst.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(path.constData(), resolved) == nullptr) return "the link cannot be followed (" + errorText(errno) + ")";
        path = resolved;
    }
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : (slash == 0 ? QByteArray("/") : path.left(slash));
    const QByteArray base = slash < 0 ? path : path.mid(slash + 1);

    struct stat st {};
    const bool existed = ::stat(path.constData(), &st) == 0;
    // Only a regular file is ever replaced (the read refuses anything else before this).
    if (existed && !S_ISREG(st.st_mode)) return "not a regular file";
    removeStaleTempFiles(folder, base);

    std::random_device rd;
    QByteArray temp;
    int fd = -1;
    int openError = EEXIST;
    for (int attempt = 0; attempt < 16 && fd < 0 && openError == EEXIST; ++attempt) {
        temp = folder + "/." + base + "." + QByteArray::number(rd(), 16) + ".tmp";
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) openError = errno;
    }
    if (fd < 0) return "the temp file cannot be made (" + errorText(openError) + ")";

    if (existed) ::fchmod(fd, st.st_mode & 07777);  // a failure here only loses the old mode
    std::string failure;
    for (QByteArrayView piece : pieces)
        if (failure.empty()) failure = writeAll(fd, piece, ops);
    if (failure.empty() && ops.fsync(fd) != 0) failure = "fsync failed (" + errorText(errno) + ")";
    if (::close(fd) != 0 && failure.empty()) failure = "close failed (" + errorText(errno) + ")";
    if (failure.empty() && ops.rename(temp.constData(), path.constData()) != 0)
        failure = "rename failed (" + errorText(errno) + ")";
    if (!failure.empty()) ::unlink(temp.constData());
    // The folder is not synced: the rename is atomic either way, and after a power cut the file
    // is the old one or the new one, whole, which is all a reader relies on. One fsync per write.
    return failure;
}

}  // namespace

ProfileFileOps realProfileFileOps() { return ProfileFileOps{&::write, &::fsync, &::rename}; }

namespace {

// A name as the snapshot keys it: folded for the comparison without letter case; plain ASCII
// (nearly every name) folds to its lower case without the decoder.
QByteArray foldedName(GbkCodec& codec, QByteArrayView stored)
{
    bool ascii = true, lower = true;
    for (char c : stored) {
        ascii = ascii && c > 0 && c < 0x7F;
        lower = lower && !(c >= 'A' && c <= 'Z');
    }
    if (!ascii) return codec.decode(stored.toByteArray()).toCaseFolded().toUtf8();
    // Already folded (digits, as phrase keys are): the bytes where they lie, not a copy; the
    // snapshot keeps the content they lie in.
    if (lower) return QByteArray::fromRawData(stored.data(), stored.size());
    QByteArray out(stored.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < stored.size(); ++i) out[i] = asciiLower(stored[i]);
    return out;
}

QByteArray foldedName(const QString& wanted)
{
    if (!isPlainAscii(wanted)) return wanted.toCaseFolded().toUtf8();
    QByteArray out(wanted.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < wanted.size(); ++i) out[i] = asciiLower(static_cast<char>(wanted[i].unicode()));
    return out;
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

}  // namespace

namespace {

// One line of the content, [begin, end) without its line feed, trimmed of blanks (a CR too).
struct TrimmedLine {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;  // the start of the next line
};

TrimmedLine TrimmedLineAt(const QByteArray& content, qsizetype pos)
{
    qsizetype nl = content.indexOf('\n', pos);
    if (nl < 0) nl = content.size();
    TrimmedLine l{pos, nl, nl + 1};
    while (l.begin < l.end && isBlank(content[l.begin])) ++l.begin;
    while (l.end > l.begin && isBlank(content[l.end - 1])) --l.end;
    return l;
}

}  // namespace

ProfileSnapshot::ProfileSnapshot(const QString& fileName)
{
    if (fileName.isEmpty()) return;
    const QByteArray path = QFile::encodeName(fileName);
    const WholeFile read = readWholeFile(path, content_);
    if (read.result != WholeFile::Ok) {
        if (read.result == WholeFile::Refused) logNotRead(path, read.refusal);
        content_.clear();
        return;
    }
    exists_ = true;
    // Only the section headers are parsed now; a section's entries when a key of it is asked.
    struct Header {
        Span name;
        qsizetype next = 0;  // its first line
        qsizetype end = 0;
    };
    std::vector<Header> headers;
    qsizetype pos = 0;
    while (pos < content_.size()) {  // every turn consumes at least one byte
        const TrimmedLine l = TrimmedLineAt(content_, pos);
        const qsizetype start = pos;
        pos = l.next;
        if (l.begin == l.end || content_[l.begin] != '[') continue;
        const QByteArray t = QByteArray::fromRawData(content_.constData() + l.begin, l.end - l.begin);
        const qsizetype close = findOutsideCharacters(t, ']', 1);
        if (close < 0) continue;  // no header: one of the section's lines
        if (!headers.empty()) headers.back().end = start;
        qsizetype nb = 1, ne = close;
        while (nb < ne && isBlank(t[nb])) ++nb;
        while (ne > nb && isBlank(t[ne - 1])) --ne;
        headers.push_back(Header{Span{l.begin + nb, ne - nb}, std::min(pos, content_.size()), content_.size()});
    }
    GbkCodec codec;
    for (const Header& h : headers) {
        const QByteArrayView name(content_.constData() + h.name.at, h.name.length);
        bool ascii = true;
        for (char c : name) ascii = ascii && c > 0 && c < 0x7F;
        if (!ascii) {
            pending_.push_back(PendingHeader{h.name, h.next, h.end});
            continue;
        }
        // A later section of a name that came before is never looked in.
        const QByteArray folded = foldedName(codec, name);
        if (!sections_.contains(folded)) sections_.insert(folded, Section{h.next, h.end, {}});
    }
}

void ProfileSnapshot::foldPendingHeaders() const
{
    GbkCodec codec;
    for (const PendingHeader& h : pending_) {
        const QByteArray folded = foldedName(codec, QByteArrayView(content_.constData() + h.name.at, h.name.length));
        if (!sections_.contains(folded)) sections_.insert(folded, Section{h.next, h.end, {}});
    }
    pending_.clear();
}

QString ProfileSnapshot::get(const QString& section, const QString& key, const QString& defaultValue, int size) const
{
    if (size <= 1) return QString();
    GbkCodec codec;
    std::optional<QByteArray> found;
    const QByteArray sectionName = foldedName(trimmedName(section));
    bool ascii = true;
    for (char c : sectionName) ascii = ascii && c > 0 && c < 0x7F;
    if (!ascii && !pending_.empty()) foldPendingHeaders();
    const auto s = sections_.find(sectionName);
    if (s != sections_.end()) {
        Section& sec = *s;
        const QByteArray wanted = foldedName(trimmedName(key));
        auto k = sec.keys.constFind(wanted);
        // Read on in the section until the key turns up; each line is read once.
        while (k == sec.keys.constEnd() && sec.next < sec.end) {
            const TrimmedLine l = TrimmedLineAt(content_, sec.next);
            sec.next = std::min(l.next, sec.end);
            if (l.begin == l.end || content_[l.begin] == ';') continue;
            const QByteArray t = QByteArray::fromRawData(content_.constData() + l.begin, l.end - l.begin);
            const qsizetype eq = findOutsideCharacters(t, '=', 0);
            if (eq < 0) continue;
            qsizetype ke = eq;
            while (ke > 0 && isBlank(t[ke - 1])) --ke;
            qsizetype vb = eq + 1;
            while (vb < t.size() && isBlank(t[vb])) ++vb;
            const QByteArray name = foldedName(codec, QByteArrayView(t.constData(), ke));
            if (sec.keys.contains(name)) continue;
            const auto at = sec.keys.insert(name, Span{l.begin + vb, t.size() - vb});
            if (name == wanted) k = at;
        }
        if (k != sec.keys.constEnd()) found = stripQuotes(content_.mid(k->at, k->length));
    }
    return ProfileAnswer(codec, found, defaultValue, static_cast<std::size_t>(size - 1));
}

QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue, int size,
                                const QString& fileName)
{
    if (size <= 1) return QString();
    GbkCodec codec;
    std::optional<QByteArray> found;
    QByteArray content;
    const QByteArray path = QFile::encodeName(fileName);
    const WholeFile read = fileName.isEmpty() ? WholeFile{} : readWholeFile(path, content);
    if (read.result == WholeFile::Refused) logNotRead(path, read.refusal);
    if (read.result == WholeFile::Ok) {
        const std::vector<Line> lines = splitLines(content);
        if (auto span = findSection(codec, lines, trimmedName(section))) {
            ParsedLine entry;
            if (findEntry(codec, lines, *span, trimmedName(key), &entry)) found = stripQuotes(entry.value);
        }
    }
    return ProfileAnswer(codec, found, defaultValue, static_cast<std::size_t>(size - 1));
}

bool WritePrivateProfileString(const QString& section, const std::optional<QString>& key,
                               const std::optional<QString>& value, const QString& fileName)
{
    return WritePrivateProfileString(section, key, value, fileName, realProfileFileOps());
}

bool WritePrivateProfileString(const QString& sectionIn, const std::optional<QString>& keyIn,
                               const std::optional<QString>& valueIn, const QString& fileName,
                               const ProfileFileOps& ops)
{
    const QByteArray path = QFile::encodeName(fileName);
    const QString section = trimmedName(sectionIn);
    if (fileName.isEmpty()) return false;
    if (!isSafeName(section)) return logNotWritten(path, section, kUnsafeName);
    const QString key = keyIn ? trimmedName(*keyIn) : QString();
    // A key starting with ";" would be written and then read back as a comment.
    if (keyIn && (!isSafeName(key) || key.startsWith(u';'))) return logNotWritten(path, section, kUnsafeName);

    QByteArray content;
    const WholeFile read = readWholeFile(path, content);
    // Never overwrite what could not be read.
    if (read.result == WholeFile::Refused) return logNotWritten(path, section, read.refusal);

    GbkCodec codec;
    std::vector<Line> lines = splitLines(content);
    const std::optional<SectionSpan> span = findSection(codec, lines, section);
    bool changed = false;

    if (!keyIn) {
        if (span) {
            lines.erase(lines.begin() + std::ptrdiff_t(span->header), lines.begin() + std::ptrdiff_t(span->end));
            changed = true;
        }
    } else if (!valueIn) {
        if (span) {
            if (auto at = findEntry(codec, lines, *span, key, nullptr)) {
                lines.erase(lines.begin() + std::ptrdiff_t(*at));
                changed = true;
            }
        }
    } else {
        SectionEdit edit(codec, lines, section);
        edit.set(key, codec.encode(blankLineBreaks(*valueIn)));
        changed = true;
    }

    if (!changed) return true;
    const QByteArray out = joinLines(lines);
    if (static_cast<std::size_t>(out.size()) > kMaxProfileFileBytes) return logNotWritten(path, section, kWouldGrow);
    const std::string failure = replaceFile(path, {out}, ops);
    return failure.empty() || logNotWritten(path, section, failure);
}

bool WritePrivateProfileKeys(const QString& section, const std::vector<std::pair<QString, QString>>& keys,
                             const QString& fileName)
{
    return WritePrivateProfileKeys(section, keys, fileName, realProfileFileOps());
}

bool WritePrivateProfileKeys(const QString& sectionIn, const std::vector<std::pair<QString, QString>>& keys,
                             const QString& fileName, const ProfileFileOps& ops)
{
    const QByteArray path = QFile::encodeName(fileName);
    const QString section = trimmedName(sectionIn);
    if (fileName.isEmpty()) return false;
    if (!isSafeName(section)) return logNotWritten(path, section, kUnsafeName);
    for (const auto& [key, value] : keys) {
        const QString k = trimmedName(key);
        if (!isSafeName(k) || k.startsWith(u';')) return logNotWritten(path, section, kUnsafeName);
    }
    if (keys.empty()) return true;

    QByteArray content;
    const WholeFile read = readWholeFile(path, content);
    // Never overwrite what could not be read.
    if (read.result == WholeFile::Refused) return logNotWritten(path, section, read.refusal);

    // Only the section's own lines are split and edited; the bytes before and after it stay as
    // they are.
    GbkCodec codec;
    const ByteSpan span = sectionBytes(codec, content, section);
    std::vector<Line> lines = splitLines(content.mid(span.begin, span.end - span.begin));
    SectionEdit edit(codec, lines, section);
    for (const auto& [key, value] : keys) edit.set(trimmedName(key), codec.encode(blankLineBreaks(value)));
    const QByteArray edited = joinLines(lines);

    // Written in three pieces straight from where they are: a copy of a large file into one new
    // buffer would cost more than the whole edit.
    const QByteArrayView before(content.constData(), span.begin);
    const QByteArrayView after(content.constData() + span.end, content.size() - span.end);
    const qsizetype total = before.size() + edited.size() + after.size();
    if (static_cast<std::size_t>(total) > kMaxProfileFileBytes) return logNotWritten(path, section, kWouldGrow);
    const std::string failure = replaceFile(path, {before, edited, after}, ops);
    return failure.empty() || logNotWritten(path, section, failure);
}

}  // namespace pexadu
