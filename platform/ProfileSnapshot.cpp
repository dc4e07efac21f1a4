#include "platform/Profile.h"
#include "platform/ProfileText.h"

#include <QByteArrayView>
#include <QFile>

#include <algorithm>

namespace pexadu {
namespace {

using namespace profile;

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

}  // namespace pexadu
