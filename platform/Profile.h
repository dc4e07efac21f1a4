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

#include <QString>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace pexadu {

// Files larger than this are not read and not rewritten; no INI file of the game comes near.
inline constexpr std::size_t kMaxProfileFileBytes = 4 * 1024 * 1024;

// The value of key in section, or defaultValue (trailing blanks removed) when the file, the
// section or the key is missing. size counts the caller's buffer with its closing NUL, so at
// most size - 1 GBK bytes come back, never half a double-byte character; size <= 1 gives "".
QString GetPrivateProfileString(const QString& section, const QString& key, const QString& defaultValue,
                                int size, const QString& fileName);

// The steps of the atomic replace that can fail or be cut short; a test swaps one for a
// stand-in that fails, or that ends the process as a crash would.
struct ProfileFileOps {
    ssize_t (*write)(int fd, const void* data, std::size_t length);
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
ProfileFileOps realProfileFileOps();

// Sets key in section to value, creating what is missing. No key deletes the whole section, no
// value deletes the key. Returns false, leaving the file as it was, when a name holds CR, LF,
// NUL, "[", "]" or "=" (or a key starts with ";"), or the file cannot be read or replaced.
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
// Returns false, writing nothing, when a name is refused (as above), the file cannot be read or
// replaced, or it would grow past kMaxProfileFileBytes.
bool WritePrivateProfileKeys(const QString& section, const std::vector<std::pair<QString, QString>>& keys,
                             const QString& fileName);
bool WritePrivateProfileKeys(const QString& section, const std::vector<std::pair<QString, QString>>& keys,
                             const QString& fileName, const ProfileFileOps& ops);

}  // namespace pexadu
