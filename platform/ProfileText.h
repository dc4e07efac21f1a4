// The INI text: the file read whole, its lines split and parsed, names compared as the profile
// functions compare them, a section found among the lines or in the bytes, and a value as the
// caller's buffer takes it. For the profile functions and the snapshot alone.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/Gbk.h"

namespace pexadu::profile {

// A file that could not be read (not a regular file, over the cap, unreadable) reads as
// missing and is never written: `refusal` says why, for the log line.
struct WholeFile {
    enum { Ok, Missing, Refused } result = Missing;
    std::string refusal;
};

WholeFile readWholeFile(const QByteArray& path, QByteArray& out);
// One line per refused read, so that a damaged file leaves a trace.
void logNotRead(const QByteArray& path, const std::string& refusal);

struct Line {
    QByteArray text;  // without its terminator
    QByteArray eol;   // "\r\n", "\n" or "" for a last line without one
};

std::vector<Line> splitLines(const QByteArray& content);
QByteArray joinLines(const std::vector<Line>& lines);

bool isBlank(char c);
bool isBlankText(const QByteArray& s);
QByteArray trimBlanks(const QByteArray& s);
// Finds c outside double-byte characters: "[", "]" and "=" bytes can be GBK trail bytes.
qsizetype findOutsideCharacters(const QByteArray& s, char c, qsizetype from);

enum class LineKind { Other, Section, Entry };

struct ParsedLine {
    LineKind kind = LineKind::Other;
    QByteArray name;   // trimmed
    QByteArray value;  // trimmed, entries only
};

ParsedLine parseLine(const QByteArray& text);

bool isPlainAscii(const QByteArray& s);
bool isPlainAscii(const QString& s);
char asciiLower(char c);
// The comparison without letter case of two names, in ASCII where both are plain ASCII.
bool sameText(const QString& a, const QString& b);
bool sameName(GbkCodec& codec, const QByteArray& stored, const QString& wanted);
QString trimmedName(const QString& name);

// The first section of that name: [header, end) spans its header and its lines.
struct SectionSpan {
    std::size_t header = 0;
    std::size_t end = 0;
};

// Whether the line's first non-blank byte is "[", which every section header's is.
bool mayBeSection(const QByteArray& text);
bool isSection(const QByteArray& text);
std::optional<SectionSpan> findSection(GbkCodec& codec, const std::vector<Line>& lines, const QString& section);
std::optional<std::size_t> findEntry(GbkCodec& codec, const std::vector<Line>& lines, SectionSpan span,
                                     const QString& key, ParsedLine* found);

// The bytes a write of one section needs to see: the first section of that name from its header
// to the next section (or the end), as findSection spans it over the whole file's lines. With no
// such section, the file's last line when it ends in no line feed (a new section gives it one),
// else the empty stretch at the end. Every byte outside stays as it is.
struct ByteSpan {
    qsizetype begin = 0;
    qsizetype end = 0;
};

ByteSpan sectionBytes(GbkCodec& codec, const QByteArray& content, const QString& section);

// The longest prefix of bytes that holds at most limit bytes and ends between characters.
QByteArray cutBetweenCharacters(const QByteArray& bytes, std::size_t limit);
QByteArray stripQuotes(const QByteArray& v);
// What the caller's buffer takes of a value found, or of the default.
QString ProfileAnswer(GbkCodec& codec, const std::optional<QByteArray>& found, const QString& defaultValue,
                      std::size_t limit);

}  // namespace pexadu::profile
