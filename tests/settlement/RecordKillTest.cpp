// A process killed (SIGKILL) inside a save of hands leaves the record file as it was before the
// save or as it is after it, byte for byte, and the next save removes the temp file the kill left
// behind. The saver holds at a point inside the save and is killed there: half way through its
// first write, before the fsync, before the rename, and after the rename.
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <string>

#include "RecordSequence.h"
#include "SettlementFixture.h"
#include "game/HandRecord.h"

namespace pexadu {
namespace {

constexpr int kBaseSteps = 100;  // the file holds 100 hands when the killed saver starts
constexpr int kTries = 30;
constexpr int kReadDeadlineMs = 60000;  // only bounds a failure

QByteArray ReadAll(const std::filesystem::path& file)
{
    QFile f(QString::fromStdString(file.string()));
    if (!f.open(QIODevice::ReadOnly)) return QByteArray("<missing>");
    return f.readAll();
}

QStringList TempFiles(const std::filesystem::path& folder)
{
    return QDir(QString::fromStdString(folder.string()))
        .entryList({QStringLiteral(".info.varlo.*.tmp")}, QDir::Files | QDir::Hidden | QDir::System);
}

// The saver's stdout, line by line.
class Saver {
public:
    Saver(const std::filesystem::path& folder, int first, int last, int holdStep, const char* point)
    {
        // Everything the child needs is made before the fork: after it, with other threads in this
        // process, the child may only call what is safe in a signal handler.
        const std::string a = std::to_string(first), b = std::to_string(last), f = folder.string();
        const std::string h = std::to_string(holdStep);
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::dup2(fds[1], 1);
            ::execl(RECORD_SAVER, RECORD_SAVER, f.c_str(), a.c_str(), b.c_str(), h.c_str(), point,
                    static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        fd_ = fds[0];
    }
    ~Saver()
    {
        if (pid_ > 0 && !reaped_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) ::close(fd_);
    }

    bool started() const { return pid_ > 0 && fd_ >= 0; }
    // Why line() last gave "", and how the saver ended if it has.
    std::string why()
    {
        int status = 0;
        if (!reaped_ && pid_ > 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            why_ += WIFEXITED(status) ? "; exited with " + std::to_string(WEXITSTATUS(status))
                                      : "; ended by signal " + std::to_string(WTERMSIG(status));
        }
        return why_;
    }

    // The next line, or "" at the end of the output or when the deadline passes.
    std::string line()
    {
        while (true) {
            const auto nl = buffer_.find('\n');
            if (nl != std::string::npos) {
                std::string l = buffer_.substr(0, nl);
                buffer_.erase(0, nl + 1);
                return l;
            }
            // A signal (a child's end, say) interrupts poll and read; neither is the end of the output.
            pollfd p{fd_, POLLIN, 0};
            const int ready = ::poll(&p, 1, kReadDeadlineMs);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) {
                why_ = ready == 0 ? "no output within the deadline" : std::string("poll: ") + std::strerror(errno);
                return {};
            }
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                why_ = n == 0 ? "end of output" : std::string("read: ") + std::strerror(errno);
                return {};
            }
            buffer_.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // Kills the saver at once, then reads what it printed before it died. Returns whether SIGKILL
    // ended it.
    bool killAndDrain(int& lastSaved)
    {
        ::kill(pid_, SIGKILL);
        for (std::string l = line(); !l.empty(); l = line())
            if (l.rfind("saved ", 0) == 0) lastSaved = std::stoi(l.substr(6));
        int status = 0;
        ::waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    bool reaped_ = false;
    std::string buffer_;
    std::string why_;
};

class RecordKill : public test::SettlementTest {
protected:
    // The record file after steps 1..n, saved in this process.
    const QByteArray& After(int n)
    {
        while (static_cast<int>(snapshots_.size()) <= n) {
            const int step = static_cast<int>(snapshots_.size());
            if (step > 0) SaveHandRecord(client, test::FillBoardForStep(client, step));
            snapshots_.push_back(ReadAll(dir / kHandRecordFile));
        }
        return snapshots_[static_cast<std::size_t>(n)];
    }

    std::vector<QByteArray> snapshots_;
};

TEST_F(RecordKill, AKillDuringSavesLeavesTheOldFileOrTheNewOneWhole)
{
    // Where the saver is held, and whether the file is then the new one and the temp file gone.
    const struct {
        const char* point;
        bool renamed;
    } points[] = {{"write", false}, {"fsync", false}, {"rename", false}, {"renamed", true}};
    const std::filesystem::path folder = dir / "killed";
    std::mt19937 rng(11);
    for (int attempt = 0; attempt < kTries; ++attempt) {
        const auto& hold = points[static_cast<std::size_t>(attempt) % std::size(points)];
        SCOPED_TRACE(::testing::Message() << "attempt " << attempt << ", held at " << hold.point);
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        {
            QFile f(QString::fromStdString((folder / kHandRecordFile).string()));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(After(kBaseSteps));
        }
        // The saver is killed inside save `at`, a step whose hand's section some saves before it
        // have already written, or not yet.
        const int at = kBaseSteps + 2 + static_cast<int>(rng() % 4);
        Saver saver(folder, kBaseSteps + 1, kBaseSteps + 400, at, hold.point);
        ASSERT_TRUE(saver.started());
        ASSERT_EQ(saver.line(), "ready") << saver.why();
        int lastSaved = kBaseSteps;
        std::string l;
        while ((l = saver.line()).rfind("held ", 0) != 0) {
            ASSERT_FALSE(l.empty()) << "the saver ended before it was held in step " << at << saver.why();
            if (l.rfind("saved ", 0) == 0) lastSaved = std::stoi(l.substr(6));
        }
        EXPECT_EQ(l, std::string("held ") + hold.point);
        EXPECT_EQ(lastSaved, at - 1);
        ASSERT_TRUE(saver.killAndDrain(lastSaved));
        EXPECT_EQ(lastSaved, at - 1) << "the saver went on after it was held";

        const QByteArray left = ReadAll(folder / kHandRecordFile);
        const QByteArray& expected = After(hold.renamed ? at : at - 1);
        EXPECT_TRUE(left == expected) << "the file is not step " << (hold.renamed ? at : at - 1) << " (" << left.size()
                                      << " bytes, " << expected.size() << " expected)";
        EXPECT_EQ(TempFiles(folder).size(), hold.renamed ? 0 : 1);

        // The next save takes the temp file the kill left with it.
        t.fake.services.programDir = folder;
        SaveHandRecord(client, 1);
        t.fake.services.programDir = dir;
        EXPECT_EQ(TempFiles(folder), QStringList());
    }
}

}  // namespace
}  // namespace pexadu
