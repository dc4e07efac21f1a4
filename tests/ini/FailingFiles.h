// Files and disks that make a profile read or write fail for real, and the log a call leaves:
// - a file over the 4 MiB cap, filled with bytes or sparse (ftruncate: its size, not its blocks);
// - a limit on the size of any file this process writes (RLIMIT_FSIZE, with SIGXFSZ ignored so
//   that the write crossing it fails with EFBIG instead of ending the process), which needs no
//   privilege and holds for root as well.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

namespace pexadu::test {

// What `run` wrote to stderr.
inline std::string StderrOf(const std::function<void()>& run)
{
    ::testing::internal::CaptureStderr();
    run();
    return ::testing::internal::GetCapturedStderr();
}

// A file of `size` bytes that begins with `head`: the rest filled with ";" (comment bytes), or
// left as a hole when sparse.
inline void MakeFileOfSize(const std::filesystem::path& path, const std::string& head, off_t size, bool sparse)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, head.data(), head.size()), static_cast<ssize_t>(head.size()));
    if (sparse) {
        ASSERT_EQ(::ftruncate(fd, size), 0);
    } else {
        const std::string fill(static_cast<std::size_t>(size) - head.size(), ';');
        ASSERT_EQ(::write(fd, fill.data(), fill.size()), static_cast<ssize_t>(fill.size()));
    }
    ::close(fd);
}

// While it lives, no file of this process grows past `bytes`: a write that would fails with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        EXPECT_EQ(::getrlimit(RLIMIT_FSIZE, &old_), 0);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        EXPECT_EQ(::sigaction(SIGXFSZ, &ignore, &oldAction_), 0);
        rlimit limit = old_;
        limit.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &old_);
        ::sigaction(SIGXFSZ, &oldAction_, nullptr);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit old_{};
    struct sigaction oldAction_ {};
};

}  // namespace pexadu::test
