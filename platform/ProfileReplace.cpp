#include "platform/ProfileReplace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>

namespace pexadu {
namespace profile {
namespace {

std::string errorText(int error) { return std::strerror(error); }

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

}  // namespace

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

}  // namespace profile

ProfileFileOps realProfileFileOps() { return ProfileFileOps{&::write, &::fsync, &::rename}; }

}  // namespace pexadu
