// The folder where a picture passes through its temporary file: private to this process (mode
// 0700, made fresh under $XDG_RUNTIME_DIR or else the temp folder), so that no other user can
// read, swap or pre-plant a file there. Files are created exclusively, relative to the folder's
// own descriptor, and never through a link. The folder goes when the table's state does, or
// earlier by remove(), which the program's end calls: the process ends without destructors.
#pragma once

#include <QByteArray>
#include <memory>
#include <optional>
#include <string>

namespace pexadu {

class TempGifFolder {
public:
    // nullptr when no private folder can be made; then no picture can be shown.
    static std::shared_ptr<TempGifFolder> create();
    ~TempGifFolder();
    TempGifFolder(const TempGifFolder&) = delete;
    TempGifFolder& operator=(const TempGifFolder&) = delete;

    const std::string& path() const { return path_; }

    // Removes the folder and what failed writes left in it, by a few system calls on a buffer of
    // its own: it allocates nothing and cannot throw, so the program's end can call it. Nothing
    // can be written afterwards.
    void remove() noexcept;
    bool removed() const { return dirFd_ < 0; }

    // Writes bytes as a new file of that name, replacing a leftover of a failed earlier use.
    bool writeFile(const std::string& name, const QByteArray& bytes);
    // A picture's whole way through its file: written as a new file of that name (replacing a
    // leftover), read back from the file, and the file deleted. The bytes the file gave back, or
    // nothing when a step failed; the file is gone in every case. One descriptor serves the
    // write and the read.
    std::optional<QByteArray> passThrough(const std::string& name, const char* data, qsizetype size);

    // The largest picture file it reads back; the table's pictures are a few kilobytes.
    static constexpr long long kMaxFileBytes = 8 * 1024 * 1024;

private:
    TempGifFolder(int dirFd, std::string path) : dirFd_(dirFd), path_(std::move(path)) {}
    int dirFd_;
    std::string path_;
};

}  // namespace pexadu
