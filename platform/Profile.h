// INI files in GBK, read and written by section and key:
// names compared without letter case, values trimmed of blanks and of one pair of enclosing
// quotes, every line the write does not touch kept byte for byte, a missing file, section or
// key created by the write.
//
// Hardened against damage: a write replaces the file atomically (a
// crash leaves the old file or the new one, and the next write removes the temp file it left), CR, LF and NUL in a value are stored as blanks, a
// name that could break the file's structure is refused, a value cut at the length limit
// is cut between characters, and a line written after a last line that ends in a bare CR (or in
// nothing) starts on a line of its own.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace pexadu {

// Files larger than this are not read and not rewritten; no INI file of the game comes near.
//
// Every refusal and failure goes to stderr as one line with the file's name and the reason, and
// to nothing else (the player is shown nothing): a read of a file that is there but is refused
// (over this size, not a regular file, unreadable) as "profile: <path> not read: <reason>; taken
// as missing", a write that is skipped or fails as "profile: [<section>] not written to <path>:
// <reason>; the file stays as it was", the reason the errno's text where there is one.
inline constexpr std::size_t kMaxProfileFileBytes = 4 * 1024 * 1024;

// The value of key in section, or defaultValue (trailing blanks removed) when the file, the
// section or the key is missing. size counts the caller's buffer with its closing NUL, so at
// most size - 1 GBK bytes come back, never half a double-byte character; size <= 1 gives "".
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                int size, const QString& fileName);

// An INI file read and parsed once, for a caller that asks it many keys (the phrase file): each
// answer is what GetPrivateProfileString would give from the same bytes, without reading the
// file again. A file that is missing, not a regular file or unreadable answers every key with
// its default, as GetPrivateProfileString does; a refused one is logged once, here.
class ProfileSnapshot {
public:
    explicit ProfileSnapshot(const QString& fileName);
    // True when the file was read.
    bool exists() const { return exists_; }
    QString get(const QString& section, const QString& key, const QString& defaultValue, int size) const;

private:
    struct Span {
        qsizetype at = 0;
        qsizetype length = 0;
    };
    // The first section of a name, as the lookup of a single key finds it: its lines, and the
    // first entry of each key among the lines read so far. Its lines are read as far as the
    // keys asked need, each line once.
    struct Section {
        qsizetype next = 0;  // the first line not read yet
        qsizetype end = 0;   // where the section's lines end
        QHash<QByteArray, Span> keys;
    };
    // A header whose name holds characters beyond ASCII: such a name never folds to a plain
    // ASCII one in GBK, so it is decoded and folded only when such a name is asked for.
    struct PendingHeader {
        Span name;
        qsizetype next = 0;
        qsizetype end = 0;
    };
    void foldPendingHeaders() const;

    QByteArray content_;
    // By section name, names and keys folded for the comparison without letter case.
    mutable QHash<QByteArray, Section> sections_;
    mutable std::vector<PendingHeader> pending_;
    bool exists_ = false;
};

// The steps of the atomic replace that can fail or be cut short; a test swaps one for a
// stand-in that fails, or that ends the process as a crash would.
struct ProfileFileOps {
    ssize_t (*write)(int fd, const void* data, std::size_t length);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
ProfileFileOps realProfileFileOps();

// Sets key in section to value, creating what is missing. No key deletes the whole section, no
// value deletes the key. Returns false, leaving the file as it was and logging why, when a name
// holds CR, LF, NUL, "[", "]" or "=" (or a key starts with ";"), or the file cannot be read or
// replaced.
bool WritePrivateProfileString(const QString& section, const std::optional<QString>& key,
                               const std::optional<QString>& value, const QString& fileName);
bool WritePrivateProfileString(const QString& section, const std::optional<QString>& key,
                               const std::optional<QString>& value, const QString& fileName,
                               const ProfileFileOps& ops);

// Sets every key of the list in section, in order, leaving the file exactly as that many
// WritePrivateProfileString calls would, but in one replacement: one read, one write of the new
// text (the bytes before the section, the section, the bytes after it), one fsync and one
// rename, so a crash leaves the file without any of the keys or with all of them. Only the
// section's own lines are parsed and edited; its cost beside the disk's is a scan of the file
// for section headers.
// Returns false, writing nothing and logging why, when a name is refused (as above), the file
// cannot be read or replaced, or it would grow past kMaxProfileFileBytes.
bool WritePrivateProfileKeys(const QString& section, const std::vector<std::pair<QString, QString>>& keys,
                             const QString& fileName);
bool WritePrivateProfileKeys(const QString& section, const std::vector<std::pair<QString, QString>>& keys,
                             const QString& fileName, const ProfileFileOps& ops);

}  // namespace pexadu
