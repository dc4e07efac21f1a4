// Things that are not plain files, put where the client expects a file: a FIFO, a folder, links
// to a FIFO, to a folder and to the devices /dev/zero and /dev/null, and a link to a regular
// file, which is read as that file. And a runner that proves a read returns at once: a read
// still blocked after the deadline fails the test, and the FIFO is then opened for writing so
// that the blocked read goes on and the test ends.
#pragma once

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <vector>

namespace pexadu::test {

enum class Special { Fifo, Folder, LinkToFifo, LinkToFolder, LinkToDevZero, LinkToDevNull, LinkToPlainFile };

struct SpecialCase {
    const char* name;
    Special kind;
    bool plain;  // a link to a regular file: read as the file
};

inline const std::vector<SpecialCase>& SpecialCases()
{
    static const std::vector<SpecialCase> cases = {
        {"a FIFO", Special::Fifo, false},
        {"a folder", Special::Folder, false},
        {"a link to a FIFO", Special::LinkToFifo, false},
        {"a link to a folder", Special::LinkToFolder, false},
        {"a link to /dev/zero", Special::LinkToDevZero, false},
        {"a link to /dev/null", Special::LinkToDevNull, false},
        {"a link to a regular file", Special::LinkToPlainFile, true},
    };
    return cases;
}

// Puts the thing at `path`; `plainBytes` fill the regular file a link may point to. Returns the
// FIFO that a blocked read waits on, if there is one.
inline std::filesystem::path MakeSpecial(const std::filesystem::path& path, Special kind, const std::string& plainBytes)
{
    namespace fs = std::filesystem;
    const fs::path aside = path.parent_path() / (".aside-" + path.filename().string());
    switch (kind) {
    case Special::Fifo:
        EXPECT_EQ(::mkfifo(path.c_str(), 0600), 0);
        return path;
    case Special::Folder: fs::create_directory(path); return {};
    case Special::LinkToFifo:
        EXPECT_EQ(::mkfifo(aside.c_str(), 0600), 0);
        fs::create_symlink(aside, path);
        return aside;
    case Special::LinkToFolder:
        fs::create_directory(aside);
        fs::create_symlink(aside, path);
        return {};
    case Special::LinkToDevZero: fs::create_symlink("/dev/zero", path); return {};
    case Special::LinkToDevNull: fs::create_symlink("/dev/null", path); return {};
    case Special::LinkToPlainFile: {
        const int fd = ::open(aside.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, plainBytes.data(), plainBytes.size()), static_cast<ssize_t>(plainBytes.size()));
        ::close(fd);
        fs::create_symlink(aside, path);
        return {};
    }
    }
    return {};
}

// Runs `read` on a thread of its own; true when it returned before the deadline, which only
// bounds a failure. A read blocked in the open of `fifo` is released before this returns.
inline bool ReturnsAtOnce(const std::function<void()>& read, const std::filesystem::path& fifo)
{
    auto done = std::async(std::launch::async, read);
    if (done.wait_for(std::chrono::seconds(60)) == std::future_status::ready) {
        done.get();
        return true;
    }
    if (!fifo.empty()) {
        // A writer lets the blocked open go on; the reader then sees the end of the file.
        const int fd = ::open(fifo.c_str(), O_WRONLY);
        done.wait();
        if (fd >= 0) ::close(fd);
    }
    done.wait();
    return false;
}

}  // namespace pexadu::test
