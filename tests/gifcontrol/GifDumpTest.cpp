// tools/gifdump: the PAM files it writes are the composed frames, and it prints the counts.
#include "GiflibReference.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Runs the gifdump tool through the shell and checks what it leaves behind: printed text, exit
// status and image files. The helper collects the output and passes back the status from pclose;
// callers start it at -1, so a pipe that never opened does not look like success. Each test names
// its temporary directory after the process id, which keeps parallel runs apart, and removes it at
// the end. Expected pixels come from composing giflib's frames of the same file.
std::string run(const std::string& cmd, int& status)
{
    std::string out;
    std::FILE* pipe = ::popen(cmd.c_str(), "r");
    if (!pipe) return out;
    char buf[256];
    while (std::fgets(buf, sizeof buf, pipe)) out += buf;
    status = ::pclose(pipe);
    return out;
}

}  // namespace

TEST(GifDump, WritesOneRgbaPamPerComposedFrameAndPrintsTheCounts)
{
    const std::string dir = std::filesystem::temp_directory_path() / ("gifdump-" + std::to_string(::getpid()));
    // Files left under a reused process id could satisfy the reads below or break the check that
    // no eighth frame exists.
    std::filesystem::remove_all(dir);
    const std::string gif = std::string(PEXADU_GIF_FIXTURES) + "/gb-disposal-mix-0-1-2-3.gif";
    int status = -1;
    const std::string out = run(std::string(PEXADU_GIFDUMP) + " '" + gif + "' '" + dir + "'", status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(out, "frames 7\nloops 0\n");

    const gifref::File ref = gifref::readWithGiflib(gifref::readFile(gif));
    int cw = 0, ch = 0;
    const auto expected = gifref::composeByReference(ref, cw, ch);
    for (int k = 1; k <= 7; ++k) {
        char name[32];
        std::snprintf(name, sizeof name, "/frame-%04d.pam", k);
        const auto pam = gifref::readFile(dir + name);
        const std::string head = "P7\nWIDTH " + std::to_string(cw) + "\nHEIGHT " + std::to_string(ch) +
                                 "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
        ASSERT_GE(pam.size(), head.size());
        ASSERT_EQ(std::string(pam.begin(), pam.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
        ASSERT_EQ(pam.size(), head.size() + static_cast<std::size_t>(cw) * ch * 4);
        for (std::size_t i = 0; i < expected[k - 1].size(); ++i) {
            // The reference packs alpha in the top byte, then red, green, blue, while the file
            // stores R, G, B, A: 0xFF102030 must appear as 10 20 30 FF.
            const std::uint32_t p = expected[k - 1][i];
            const std::uint8_t* q = &pam[head.size() + i * 4];
            ASSERT_EQ(q[0], (p >> 16) & 255) << "frame " << k << " pixel " << i;
            ASSERT_EQ(q[1], (p >> 8) & 255);
            ASSERT_EQ(q[2], p & 255);
            ASSERT_EQ(q[3], p >> 24);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir + "/frame-0008.pam"));
    std::filesystem::remove_all(dir);
}

TEST(GifDump, ARefusedFileExitsWithOneAndSaysWhy)
{
    const std::string dir = std::filesystem::temp_directory_path() / ("gifdump-r-" + std::to_string(::getpid()));
    int status = -1;
    // popen captures standard output only, so the error stream is joined to it for the message
    // check.
    const std::string out = run(std::string(PEXADU_GIFDUMP) + " '" + PEXADU_GIF_FIXTURES +
                                    "/refuse-zero-width-frame.gif' '" + dir + "' 2>&1",
                                status);
    // pclose returns a wait status, not the exit code, which has to be extracted first.
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_NE(out.find("width or height 0"), std::string::npos) << out;
    std::filesystem::remove_all(dir);
}

TEST(GifDump, PrintsTheLoopCount)
{
    const std::string dir = std::filesystem::temp_directory_path() / ("gifdump-l-" + std::to_string(::getpid()));
    int status = -1;
    const std::string out =
        run(std::string(PEXADU_GIFDUMP) + " '" + PEXADU_GIF_FIXTURES + "/gs-loop-3.gif' '" + dir + "'", status);
    // The whole output is compared, so an extra line fails too.
    EXPECT_EQ(out, "frames 2\nloops 3\n");
    std::filesystem::remove_all(dir);
}
