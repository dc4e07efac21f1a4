#include "table/TempGifFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace pexadu {
namespace {

// How many times the folder is listed while it is emptied: a listing read while its entries go
// may pass over some, which the next listing finds; a listing that removes nothing is the last.
constexpr int kRemovePasses = 4;

bool UsableBase(const char* dir)
{
    if (!dir || dir[0] != '/') return false;
    struct stat st {};
    if (lstat(dir, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    return access(dir, W_OK | X_OK) == 0;
}

std::string BaseFolder()
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (UsableBase(runtime)) return runtime;
    const char* tmp = std::getenv("TMPDIR");
    if (UsableBase(tmp)) return tmp;
    return "/tmp";
}

// A name of the folder's own making: digits and ".gif", nothing that could leave the folder.
bool PlainName(const std::string& name)
{
    if (name.empty() || name.size() > 32) return false;
    for (char ch : name)
        if (ch == '/' || ch == '\0') return false;
    return name != "." && name != "..";
}

bool WriteAll(int fd, const char* data, qsizetype left)
{
    while (left > 0) {
        const ssize_t n = write(fd, data, static_cast<std::size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        left -= n;
    }
    return true;
}

}  // namespace

std::shared_ptr<TempGifFolder> TempGifFolder::create()
{
    std::string pattern = BaseFolder();
    if (pattern.size() > 1 && pattern.back() == '/') pattern.pop_back();
    pattern += "/pexadu-gif-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes a new folder of mode 0700 under a name nobody else can have taken.
    if (!mkdtemp(buffer.data())) {
        std::fprintf(stderr, "pexadu: no private folder for pictures: %s\n", std::strerror(errno));
        return nullptr;
    }
    std::string path(buffer.data());
    const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || fstat(fd, &st) != 0 || st.st_uid != getuid() || (st.st_mode & 077) != 0) {
        if (fd >= 0) close(fd);
        rmdir(path.c_str());
        std::fprintf(stderr, "pexadu: the picture folder is not private\n");
        return nullptr;
    }
    return std::shared_ptr<TempGifFolder>(new TempGifFolder(fd, std::move(path)));
}

TempGifFolder::~TempGifFolder()
{
    remove();
}

void TempGifFolder::remove() noexcept
{
    if (dirFd_ < 0) return;
    // Only leftovers of failed writes can be here; each load deletes its own file at once.
    alignas(dirent64) char buffer[4096];
    for (int pass = 0; pass < kRemovePasses; ++pass) {
        if (lseek(dirFd_, 0, SEEK_SET) != 0) break;
        bool removedOne = false;
        ssize_t got;
        while ((got = getdents64(dirFd_, buffer, sizeof buffer)) > 0) {
            for (ssize_t at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
                if (entry->d_reclen == 0 || entry->d_reclen > got - at) break;
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
                if (unlinkat(dirFd_, name, 0) == 0) removedOne = true;
            }
        }
        if (!removedOne) break;
    }
    close(dirFd_);
    dirFd_ = -1;
    rmdir(path_.c_str());
}

bool TempGifFolder::writeFile(const std::string& name, const QByteArray& bytes)
{
    if (removed() || !PlainName(name)) return false;
    if (unlinkat(dirFd_, name.c_str(), 0) != 0 && errno != ENOENT) return false;
    const int fd = openat(dirFd_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, bytes.constData(), bytes.size());
    if (close(fd) != 0) ok = false;
    return ok;
}

std::optional<QByteArray> TempGifFolder::passThrough(const std::string& name, const char* data, qsizetype size)
{
    if (removed() || !PlainName(name) || size < 0 || size > kMaxFileBytes) return std::nullopt;
    const int flags = O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
    int fd = openat(dirFd_, name.c_str(), flags, 0600);
    // A leftover of a failed earlier use (or anything planted under the name) goes first.
    if (fd < 0 && errno == EEXIST && unlinkat(dirFd_, name.c_str(), 0) == 0) fd = openat(dirFd_, name.c_str(), flags, 0600);
    if (fd < 0) return std::nullopt;
    std::optional<QByteArray> back;
    if (WriteAll(fd, data, size)) {
        // Read back up to one byte more than was written, so that a file that is not what was
        // written is noticed.
        QByteArray bytes;
        bytes.resize(size + 1);
        qsizetype got = 0;
        while (got < bytes.size()) {
            const ssize_t n = pread(fd, bytes.data() + got, static_cast<std::size_t>(bytes.size() - got), got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += n;
        }
        if (got == size) {
            bytes.truncate(got);
            back = std::move(bytes);
        }
    }
    unlinkat(dirFd_, name.c_str(), 0);
    close(fd);
    return back;
}

}  // namespace pexadu
