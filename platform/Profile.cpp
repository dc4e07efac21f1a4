#include "platform/Profile.h"

#include "platform/Gbk.h"
#include "platform/ProfileReplace.h"
#include "platform/ProfileText.h"

#include <QByteArrayView>
#include <QFile>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace pexadu {

namespace {

using namespace profile;

static_assert(kMaxProfileFileBytes == 4 * 1024 * 1024, "the log lines name the cap as 4 MiB");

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

// One line per failed write, so that a record lost to a full disk leaves a trace; the player is
// shown nothing, and the old file stays as it was.
bool logNotWritten(const QByteArray& path, const QString& section, const std::string& why)
{
    std::fprintf(stderr, "profile: [%s] not written to %s: %s; the file stays as it was\n", printable(section).constData(),
                 path.constData(), why.c_str());
    std::fflush(stderr);
    return false;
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

}  // namespace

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
